/*
 * Holds the mandap's table of part places and builds its standing pieces. BuildMandapSet() adds
 * the sprites to the layer, starts their endless actions and returns plain pointers to them, while
 * partPlace() gives each level the place for its own decoration layers. Parts and lamps are
 * numbered from 1 outside and stored from 0.
 */
#include "levels/decoration/MandapSet.h"

#include <string>
#include <vector>

#include "engine/Action.h"
#include "levels/LevelHelpers.h"

using level_helpers::design;
using level_helpers::numbered;

namespace {

using eng::Vec2;

constexpr Vec2 kCentreAnchor{0.5f, 0.5f};

// Row k - 1 is part k. Parts 3 and 5 share z 2, parts 4, 6, 7 and 10 share z 4, and parts 8 and 9
// share z 6, so the table alone does not settle what covers what within a group.
const MandapPartPlace kPartPlaces[MandapSet::kParts] = {
    {{320, 568}, kCentreAnchor, 0},
    {{320, 568}, kCentreAnchor, 1},
    {{319, 678}, kCentreAnchor, 2},
    {{323, 1126}, {0.5f, 0.8f}, 4},  // the top piece unfolds down from near its top edge
    {{320, 568}, kCentreAnchor, 2},
    {{322, 1021}, kCentreAnchor, 4},
    {{315, 360}, kCentreAnchor, 4},
    {{316, 56}, {0.5f, 0}, 6},  // stands on the bottom edge
    {{327, 143}, kCentreAnchor, 6},
    {{324, 228}, kCentreAnchor, 4},
};

constexpr Vec2 kBackPieceAt{325, 991};
// One below the sixth part's z of 4, which keeps this piece behind it.
constexpr int kBackPieceZ = 3;
constexpr Vec2 kFireAt{314, 435};
constexpr int kFireZ = 5;
constexpr const char* kFireFrame = "Mandap_fire_%d.png";
constexpr const char* kFireParticle = "MandapFirePart.plist";
constexpr Vec2 kFireParticleAt{314, 434};
constexpr int kFireParticleZ = 4;
constexpr const char* kFlowerBowl = "Mandap_FlowerBowl.png";
constexpr int kFlowerBowlZ = 4;

constexpr const char* kLampFlame = "Mandap_UseItm_9_Fire.png";
const Vec2 kLampsAt[MandapSet::kLamps] = {{23, 103}, {103, 166}, {255, 185}, {388, 190}, {517, 179}, {632, 115}};
constexpr int kLampZ = 6;
// Each flame rests j tenths of a second between swings, so the six drift
// out of step.
constexpr float kLampRestStep = 0.1f;
constexpr float kLampSwingSeconds = 0.3f;
constexpr float kLampSwingScale = 1.1f;
constexpr float kLampSwingDegrees = 5;

eng::Sprite* addPicture(eng::Node* parent, const std::string& image, Vec2 at, int z) {
    auto sprite = eng::Sprite::create(image);
    sprite->setPosition(design(at));
    parent->addChild(sprite, z);
    // The local Ptr ends here, so the returned pointer is good for as long as the parent holds the
    // sprite.
    return sprite.get();
}

eng::Ptr<eng::Action> fireBurning() {
    std::vector<std::string> frames;
    // Frames are numbered 1 to 11; at 0.1 s each the fire repeats every 1.1 s.
    for (int f = 1; f <= MandapSet::kFireFrames; ++f) frames.push_back(numbered(kFireFrame, f));
    return eng::Forever(eng::Animate::create(std::move(frames), MandapSet::kFireFrameSeconds));
}

eng::Ptr<eng::Action> lampSwing(int j) {
    // Flame 1 repeats every 0.1 + 0.6 = 0.7 s and flame 6 every 1.2 s. The second half turns back
    // the same 5 degrees and returns to scale 1, so no tilt builds up over the rounds.
    return eng::Forever(eng::Seq(eng::Delay(kLampRestStep * float(j)),
                                 eng::Together(eng::ScaleTo::create(kLampSwingSeconds, kLampSwingScale),
                                               eng::RotateBy::create(kLampSwingSeconds, kLampSwingDegrees)),
                                 eng::Together(eng::ScaleTo::create(kLampSwingSeconds, 1),
                                               eng::RotateBy::create(kLampSwingSeconds, -kLampSwingDegrees))));
}

}  // namespace

const MandapPartPlace& MandapSet::partPlace(int k) {
    // Static because a reference to it is returned. A k outside 1 to 10 gets this place at the
    // origin instead of a read past the table.
    static const MandapPartPlace nowhere{{0, 0}, kCentreAnchor, 0};
    return k >= 1 && k <= kParts ? kPartPlaces[k - 1] : nowhere;
}

eng::Sprite* MandapSet::lampFlame(int j) const { return level_helpers::at(lampFlames, j); }

MandapSet BuildMandapSet(eng::Node* gameLayer) {
    MandapSet set;
    set.backPiece = addPicture(gameLayer, numbered(MandapSet::kBackPieceImage, 1), kBackPieceAt, kBackPieceZ);

    set.fire = addPicture(gameLayer, numbered(kFireFrame, 1), kFireAt, kFireZ);
    set.fire->runAction(fireBurning().get());
    set.fireParticle = level_helpers::addParticle(gameLayer, kFireParticle, design(kFireParticleAt), kFireParticleZ);

    for (int j = 1; j <= MandapSet::kLamps; ++j) {
        eng::Sprite* flame = addPicture(gameLayer, kLampFlame, kLampsAt[j - 1], kLampZ);
        // The foot of the flame becomes its fixed point: it stands on the lamp's position, and the
        // swing and growth turn about it.
        flame->setAnchorPoint({0.5f, 0});
        flame->runAction(lampSwing(j).get());
        set.lampFlames[size_t(j - 1)] = flame;
    }

    // Shares z 4 with the sparks and is added after them, so it is drawn over them.
    set.flowerBowl = addPicture(gameLayer, kFlowerBowl, MandapSet::kCentre, kFlowerBowlZ);
    return set;
}
