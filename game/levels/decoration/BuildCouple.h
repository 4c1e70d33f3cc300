// The dressed couple of the mandap, the wedding and the photo shoot: the
// groom and the bride rebuilt from the four choice arrays, as the player
// dressed them, made them up and adorned them in the earlier levels. Each
// calling scene has its own placement; the build is the same for all.
#pragma once

#include "engine/Node.h"
#include "engine/Types.h"
#include "levels/dressup/BuildBride.h"
#include "levels/dressup/BuildGroom.h"

// Where one scene puts the couple in its content layer.
struct CouplePlacement {
    eng::Vec2 groomAt;  // design points
    eng::Vec2 brideAt;
    int z;              // both figures
    float scale;        // both figures, across and up
    float groomEyeY;    // the groom's eyes on his body
};

enum class CoupleScene { Mandap, Wedding, Photo };

const CouplePlacement& couplePlacement(CoupleScene scene);

struct Couple {
    GroomFigure groom;
    BrideFigure bride;
};

// Adds the groom and then the bride to `gameLayer`. Nothing is written to
// the choice arrays, and nothing rebuilds the figures afterwards.
Couple BuildCouple(eng::Node* gameLayer, const CouplePlacement& placement);
