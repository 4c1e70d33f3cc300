/*
 * Declares the leg level, which adds a constructor and a scene factory to ManicureScene.
 */
#pragma once

#include "levels/spa/ManicureScene.h"

// Level 3, the leg.
class LegPedicureView : public ManicureScene {
public:
    LegPedicureView();
    static eng::Ptr<eng::Scene> createScene();
};
