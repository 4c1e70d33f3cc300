#pragma once

#include "levels/ceremony/HaldiScene.h"

// Level 7, the bride's haldi.
class GirlHaldiView : public HaldiScene {
public:
    GirlHaldiView();
    static eng::Ptr<eng::Scene> createScene();
};
