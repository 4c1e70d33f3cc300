#pragma once

#include "levels/spa/BackSpaScene.h"

// Level 5, the groom's back (the bride's art but for his background and body).
class BoyBackSpaView : public BackSpaScene {
public:
    BoyBackSpaView();
    static eng::Ptr<eng::Scene> createScene();
};
