/*
 * Declares the arm level, which adds a constructor and a scene factory to ManicureScene.
 */
#pragma once

#include "levels/spa/ManicureScene.h"

// Level 2, the arm.
class HandManicureView : public ManicureScene {
public:
    HandManicureView();
    static eng::Ptr<eng::Scene> createScene();
};
