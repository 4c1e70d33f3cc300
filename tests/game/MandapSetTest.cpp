// The mandap's set as both mandap levels build it: the pieces in their
// order of adding, the fire's frames and sparks, and the six lamp flames
// swinging, each on its own beat.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ToolLevelFixture.h"
#include "levels/decoration/MandapSet.h"

namespace {

using eng::Vec2;

class MandapSetTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        set = BuildMandapSet(layer);
    }
    MandapSet set;
};

TEST_F(MandapSetTest, ThePiecesStandInTheirPlacesInTheirOrder) {
    struct Piece {
        const eng::Node* node;
        std::string image;  // "" for the sparks
        Vec2 at;
        int z;
    };
    const Piece pieces[] = {
        {set.backPiece, "Mandap_UseItm_6_Back_1.png", {325, 991}, 3},
        {set.fire, "Mandap_fire_1.png", {314, 435}, 5},
        {set.fireParticle, "", {314, 434}, 4},
        {set.lampFlame(1), "Mandap_UseItm_9_Fire.png", {23, 103}, 6},
        {set.lampFlame(2), "Mandap_UseItm_9_Fire.png", {103, 166}, 6},
        {set.lampFlame(3), "Mandap_UseItm_9_Fire.png", {255, 185}, 6},
        {set.lampFlame(4), "Mandap_UseItm_9_Fire.png", {388, 190}, 6},
        {set.lampFlame(5), "Mandap_UseItm_9_Fire.png", {517, 179}, 6},
        {set.lampFlame(6), "Mandap_UseItm_9_Fire.png", {632, 115}, 6},
        {set.flowerBowl, "Mandap_FlowerBowl.png", {320, 568}, 4},
    };
    const eng::Node* previous = nullptr;
    for (const Piece& p : pieces) {
        SCOPED_TRACE(p.image.empty() ? "sparks" : p.image);
        ASSERT_NE(p.node, nullptr);
        EXPECT_EQ(p.node->getParent(), layer);
        EXPECT_EQ(p.node->getPosition(), p.at);
        EXPECT_EQ(p.node->getLocalZOrder(), p.z);
        if (auto* sprite = dynamic_cast<const eng::Sprite*>(p.node)) {
            EXPECT_EQ(sprite->getFileName(), p.image);
        }
        if (previous) {
            EXPECT_GT(p.node->arrival(), previous->arrival());
        }
        previous = p.node;
    }
    EXPECT_EQ(set.lampFlame(0), nullptr);
    EXPECT_EQ(set.lampFlame(7), nullptr);
    for (int j = 1; j <= MandapSet::kLamps; ++j) EXPECT_EQ(set.lampFlame(j)->getAnchorPoint(), (Vec2{0.5f, 0}));
    EXPECT_TRUE(set.fireParticle->isActive());
}

TEST_F(MandapSetTest, TheFireShowsItsElevenFramesATenthOfASecondEachForEver) {
    // Looked at halfway through each frame's tenth, over two rounds and more.
    seconds(0.05);
    for (int shown = 0; shown < 25; ++shown) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(set.fire->getFileName(), "Mandap_fire_" + std::to_string(shown % 11 + 1) + ".png");
        seconds(0.1);
    }
    EXPECT_TRUE(set.fireParticle->isActive());
}

// Flame j rests j tenths of a second, then swings to 1.1 and 5 degrees in
// 0.3 s and back in 0.3 s, again and again.
struct Swing {
    float degrees, scale;
};
Swing swingOf(int j, double t) {
    double rest = 0.1 * j;
    double u = std::fmod(t, rest + 0.6) - rest;
    double share = u <= 0 ? 0 : u < 0.3 ? u / 0.3 : 1 - (u - 0.3) / 0.3;
    return {float(5 * share), float(1 + 0.1 * share)};
}

TEST_F(MandapSetTest, TheSixLampFlamesSwingEachOnItsOwnBeat) {
    // Over ten seconds, every tenth of a second: the six periods (0.7 s to
    // 1.2 s) never add up to a common swing.
    for (int tenth = 1; tenth <= 100; ++tenth) {
        seconds(0.1);
        int atTheTop = 0;
        for (int j = 1; j <= MandapSet::kLamps; ++j) {
            SCOPED_TRACE("flame " + std::to_string(j) + " at tenth " + std::to_string(tenth));
            Swing want = swingOf(j, tenth * 0.1);
            eng::Sprite* flame = set.lampFlame(j);
            EXPECT_NEAR(flame->getRotation(), want.degrees, 0.35f);
            EXPECT_NEAR(flame->getScaleX(), want.scale, 0.01f);
            EXPECT_NEAR(flame->getScaleY(), want.scale, 0.01f);
            atTheTop += want.degrees > 4.9f;
        }
        EXPECT_LT(atTheTop, MandapSet::kLamps);
    }
}

}  // namespace
