// The couple rebuilt for the mandap, the wedding and the photo: where each
// scene puts the figures, what the groom's entries show, and that entries the
// couple does not read change nothing.
#include <gtest/gtest.h>

#include <string>

#include "ToolLevelFixture.h"
#include "frame/Globals.h"
#include "levels/decoration/BuildCouple.h"

namespace {

using eng::Vec2;

// Builds groom and bride together with BuildCouple from the placement of a CoupleScene and
// inspects the two figures it returns. The figures are dressed from the global choice arrays,
// which a test fills before the build and which the build must leave as they were.
class BuildCoupleTest : public LayerTest {
protected:
    // Looks through the direct children only and returns the first sprite with this picture, or
    // null if there is none. The checked cast skips children that are not sprites, which have no
    // file name to compare.
    static const eng::Node* childNamed(const eng::Node* figure, const std::string& file) {
        for (auto& child : figure->getChildren())
            if (auto* sprite = dynamic_cast<const eng::Sprite*>(child.get()); sprite && sprite->getFileName() == file)
                return sprite;
        return nullptr;
    }
};

// Mandap and wedding share one placement. The photo sets the figures larger, at z order 0, with
// the groom to the right of the bride and his eyes one unit lower.
TEST_F(BuildCoupleTest, EachSceneHasItsOwnPlacement) {
    struct Case {
        CoupleScene scene;
        Vec2 groom, bride;
        int z;
        float scale, eyeY;
    };
    const Case cases[] = {
        {CoupleScene::Mandap, {170, 505}, {464, 504}, 5, 0.5f, 919},
        {CoupleScene::Wedding, {170, 505}, {464, 504}, 5, 0.5f, 919},
        {CoupleScene::Photo, {327, 597}, {216, 563}, 0, 0.85f, 918},
    };
    for (const Case& c : cases) {
        // Empties the layer so that each case starts without the couple of the one before.
        layer->removeAllChildren();
        Couple couple = BuildCouple(layer, couplePlacement(c.scene));
        // The casts give the braced list a single element type, which the loop needs to deduce it.
        for (const eng::Node* figure : {static_cast<const eng::Node*>(couple.groom.body),
                                        static_cast<const eng::Node*>(couple.bride.figure)}) {
            EXPECT_EQ(figure->getParent(), layer);
            EXPECT_EQ(figure->getLocalZOrder(), c.z);
            EXPECT_FLOAT_EQ(figure->getScaleX(), c.scale);
            EXPECT_FLOAT_EQ(figure->getScaleY(), c.scale);
        }
        EXPECT_EQ(couple.groom.body->getPosition(), c.groom);
        EXPECT_EQ(couple.bride.figure->getPosition(), c.bride);
        const eng::Node* eyes = childNamed(couple.groom.body, "BoyDP_EyeBall.png");
        // Stops the test here if the eyes are not found, since the next line dereferences the
        // pointer.
        ASSERT_NE(eyes, nullptr);
        // The height is in the body's own units, so it is 919 even where the body is scaled to
        // 0.5.
        EXPECT_EQ(eyes->getPosition(), (Vec2{168, c.eyeY}));
    }
}

TEST_F(BuildCoupleTest, TheGroomAfterTheOtherArtAndTheBrideAfterHim) {
    auto earlier = eng::Sprite::create("Dummy.png");
    layer->addChild(earlier.get());
    // The photo is the useful scene here: its z order 0 equals the default of the earlier sprite,
    // so only the order of adding decides who is drawn first.
    Couple couple = BuildCouple(layer, couplePlacement(CoupleScene::Photo));
    auto later = eng::Sprite::create("Dummy.png");
    // With z order 8 this sprite sorts behind the couple in the list, which leaves the indices 0
    // to 2 to the earlier sprite, the groom and the bride.
    layer->addChild(later.get(), 8);
    const auto& children = layer->getChildren();
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[0].get(), earlier.get());
    EXPECT_EQ(children[1].get(), couple.groom.body);
    EXPECT_EQ(children[2].get(), couple.bride.figure);
}

TEST_F(BuildCoupleTest, BareArraysGiveTheBareCoupleWithTheGroomsFootwearAtItemOne) {
    Couple couple = BuildCouple(layer, couplePlacement(CoupleScene::Mandap));
    EXPECT_EQ(couple.groom.itemLayer[1]->getFileName(), "BoyDP_UseItms_1_0.png");
    // Entry 3 is 0 like the others, yet it shows picture 1, because the groom's footwear has no
    // bare state.
    EXPECT_EQ(couple.groom.itemLayer[3]->getFileName(), "BoyDP_UseItms_3_1.png");
    EXPECT_FALSE(couple.groom.front->isVisible());
    EXPECT_FALSE(couple.bride.hairFront->isVisible());
    EXPECT_EQ(couple.bride.itemLayer[6]->getFileName(), "DP_UseItms_6_0.png");
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(BuildCoupleTest, TheGroomsEntriesDressHimAndOnlyOutfitSixBringsItsFront) {
    // Outfit 0 follows the bare rule, while 2 and 10 are ordinary outfits on either side of 6, the
    // one with a front piece.
    for (int outfit : {0, 2, 6, 10}) {
        BoyDPMainTain[1] = outfit;
        BoyDPMainTain[3] = 4;
        BoyDPMainTain[5] = 2;
        Couple couple = BuildCouple(layer, couplePlacement(CoupleScene::Photo));
        EXPECT_EQ(couple.groom.itemLayer[1]->getFileName(), "BoyDP_UseItms_1_" + std::to_string(outfit) + ".png");
        EXPECT_EQ(couple.groom.front->isVisible(), outfit == 6) << outfit;
        EXPECT_EQ(couple.groom.itemLayer[3]->getFileName(), "BoyDP_UseItms_3_4.png");
        EXPECT_EQ(couple.groom.itemLayer[5]->getFileName(), "BoyDP_UseItms_5_2.png");
    }
}

TEST_F(BuildCoupleTest, TheJewelleryLevelsHairStyleAndTheArraysStayUntouched) {
    // The couple ignores this style: her own entry 6 is 0, so hair 0 is shown and not 5. Entry 7
    // of the same array is read, and its 3 picks both the necklace and the earrings.
    MaintainJwelery[1] = 5;
    GirlDPMainTain[6] = 0;
    MaintainJwelery[7] = 3;
    Couple couple = BuildCouple(layer, couplePlacement(CoupleScene::Wedding));
    EXPECT_EQ(couple.bride.itemLayer[6]->getFileName(), "DP_UseItms_6_0.png");
    EXPECT_FALSE(couple.bride.hairFront->isVisible());
    EXPECT_EQ(couple.bride.jewelLayer[7]->getFileName(), "Jwelery_Maintain_UseItm_7_3.png");
    EXPECT_EQ(couple.bride.earringSet->getFileName(), "Jwelery_Set_Earing_Maintain_3.png");
    EXPECT_EQ(MaintainJwelery[1], 5);
    EXPECT_EQ(GirlDPMainTain[6], 0);
}

}  // namespace
