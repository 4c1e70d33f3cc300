// Level 19: the wedding car. Eight categories (paint, windows, roof
// garland, side ribbon, bonnet bow, front garland, bumper ribbon, a star)
// go onto the car; the paint and windows wipe in over their base, the rest
// fly up from the strip and land on the car.
#pragma once

#include "engine/Node.h"
#include "levels/decoration/DecorationScene.h"

class CarDecorationView : public DecorationScene {
public:
    CarDecorationView();
    static eng::Ptr<eng::Scene> createScene();
};
