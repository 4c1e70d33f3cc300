#pragma once

#include "levels/spa/BackSpaScene.h"

// Level 4, the bride's back.
class GirlBackSpaView : public BackSpaScene {
public:
    GirlBackSpaView();
    static eng::Ptr<eng::Scene> createScene();
};
