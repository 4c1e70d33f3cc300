#pragma once

#include "levels/ceremony/HennaScene.h"

// Level 10, henna on the foot.
class LegMahendiView : public HennaScene {
public:
    LegMahendiView();
    static eng::Ptr<eng::Scene> createScene();
};
