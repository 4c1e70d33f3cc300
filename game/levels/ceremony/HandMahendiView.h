#pragma once

#include "levels/ceremony/HennaScene.h"

// Level 9, henna on the hand.
class HandMahendiView : public HennaScene {
public:
    HandMahendiView();
    static eng::Ptr<eng::Scene> createScene();
};
