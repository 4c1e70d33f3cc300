// Level 13: flowers for the bride's hair. The bride is seen from behind;
// four categories of flowers (a ring round the bun, two sprays on it, a
// string down the braid) come onto the hair tap by tap from the strip below.
#pragma once

#include "engine/Node.h"
#include "levels/dressup/VariantScene.h"

class GajaraDecoView : public VariantScene {
public:
    GajaraDecoView();
    static eng::Ptr<eng::Scene> createScene();
};
