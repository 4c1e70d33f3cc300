#pragma once

#include "levels/ceremony/HaldiScene.h"

// Level 8, the groom's haldi: the bride's scene with his figure and points.
class BoyHaldiView : public HaldiScene {
public:
    BoyHaldiView();
    static eng::Ptr<eng::Scene> createScene();
};
