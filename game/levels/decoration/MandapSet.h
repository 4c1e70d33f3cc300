// The mandap as both of its levels show it, the decoration and the wedding
// ceremony: its floors, chair and flower bowl about the stage's centre, the
// places of its ten decoration layers, the back piece of the sixth, the fire
// burning in the middle with its sparks, and the six lamp flames swinging
// along the front. Each level adds the pieces among its own art in its own
// order, and gives the decoration layers their z-orders in its own order
// (which decides how the layers of equal z cover one another).
#pragma once

#include <array>

#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "engine/Sprite.h"
#include "engine/Types.h"

// Where decoration layer k of the mandap stands (a design point), about
// which point of it, and its z-order once placed.
struct MandapPartPlace {
    eng::Vec2 at;
    eng::Vec2 anchor;
    int z;
};

struct MandapSet {
    static constexpr eng::Vec2 kCentre{320, 568};  // the floors, the chair and the bowl
    // The lower floor is the level's background, above the layers behind
    // the stage.
    static constexpr const char* kBottomFloor = "Mandap_BottomFloor.png";
    static constexpr int kBottomFloorZ = 4;
    static constexpr const char* kTopFloor = "Mandap_TopFloor.png";
    static constexpr int kTopFloorZ = 0;
    static constexpr const char* kChair = "Mandap_Chair.png";
    static constexpr int kChairZ = 5;
    static constexpr int kParts = 10;
    static constexpr const char* kPartImage = "Mandap_UseItm_%d_%d.png";  // part, variant (0 the bare base)
    static constexpr const char* kBackPieceImage = "Mandap_UseItm_6_Back_%d.png";
    static constexpr int kFireFrames = 11;
    static constexpr float kFireFrameSeconds = 0.1f;
    static constexpr int kLamps = 6;

    // Part k, 1 to kParts.
    static const MandapPartPlace& partPlace(int k);

    eng::Sprite* backPiece = nullptr;  // behind the sixth part, on its first variant
    eng::Sprite* fire = nullptr;
    eng::ParticleSystem* fireParticle = nullptr;
    std::array<eng::Sprite*, kLamps> lampFlames{};
    eng::Sprite* flowerBowl = nullptr;

    // Flame j, 1 to kLamps; nullptr outside.
    eng::Sprite* lampFlame(int j) const;
};

// Adds to `gameLayer`, in this order: the back piece, the fire, its sparks,
// the six lamp flames and the flower bowl. The fire burns and the flames
// swing, each in its own time, until the scene goes.
MandapSet BuildMandapSet(eng::Node* gameLayer);
