// The bride's figure in both layerings: what each choice entry shows, the
// hair style the jewellery level chose, and the drawing order of every layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolLevelFixture.h"
#include "frame/Globals.h"
#include "levels/dressup/BuildBride.h"

namespace {

// Builds the bride on the test layer through BuildBride and reads back the file name, visibility,
// place and order of the layers it returns. The choices reach the figure only through the global
// arrays GirlDPMainTain, MaintainMKToDP and MaintainJwelery, so a test must write its entries
// before it calls build(). Tests that write nothing rely on those arrays being zero when they
// start.
class BuildBrideTest : public LayerTest {
protected:
    // Place and scale stay fixed here, so tests that use this helper vary only the arrays and the
    // layering.
    BrideFigure build(const BrideLayering& layering) { return BuildBride(layer, {250, 568}, 1, 1, layering); }

    // The figure's children in drawing order, named after the layers.
    static std::vector<std::string> drawingOrder(const BrideFigure& b) {
        // Layers are matched by node address, since their file names change with the choices and
        // would not identify a layer.
        std::vector<std::pair<const eng::Node*, std::string>> names = {
            {b.shadow, "shadow"},       {b.whitePart, "white"},      {b.hand, "hand"},
            {b.dressBack, "dressBack"}, {b.dressFront, "dressFront"}, {b.hairFront, "hairFront"},
            {b.earringSet, "earringSet"}};
        // The layer arrays are indexed by category number from 1, which is why these loops include
        // their upper bound.
        for (int c = 1; c <= BrideFigure::kItemLayers; ++c) names.push_back({b.itemLayer[c], "item" + std::to_string(c)});
        for (int c = 1; c <= BrideFigure::kMakeupLayers; ++c)
            names.push_back({b.makeupLayer[c], "makeup" + std::to_string(c)});
        // The jewel layers begin at kFirstJewel, not 1: entry 1 of the jewellery array holds a
        // hair style and has no layer of its own.
        for (int c = BrideFigure::kFirstJewel; c <= BrideFigure::kLastJewel; ++c)
            names.push_back({b.jewelLayer[c], "jewel" + std::to_string(c)});
        std::vector<std::string> out;
        for (auto& child : b.figure->getChildren()) {
            // A child that matches no known layer keeps the name "?", so an extra layer makes the
            // order comparison fail instead of passing unnoticed.
            std::string name = "?";
            for (auto& [node, n] : names)
                if (node == child.get()) name = n;
            out.push_back(name);
        }
        return out;
    }
};

// Entry 0 is a picture in its own right, ending in _0, and not a missing layer. The hair front is
// the exception: style 0 has none, so that node exists but is hidden.
TEST_F(BuildBrideTest, BareArraysShowEveryBasePictureAndNoFrontPiece) {
    // The first figure stays on the layer while the second is built, so building must not depend
    // on an empty parent.
    for (const BrideLayering* layering : {&kDressUpBride, &kCoupleBride}) {
        BrideFigure b = build(*layering);
        EXPECT_EQ(b.figure->getParent(), layer);
        for (int c = 1; c <= BrideFigure::kItemLayers; ++c)
            EXPECT_EQ(b.itemLayer[c]->getFileName(), "DP_UseItms_" + std::to_string(c) + "_0.png");
        for (int c = 1; c <= BrideFigure::kMakeupLayers; ++c)
            EXPECT_EQ(b.makeupLayer[c]->getFileName(), "GirlMK_Maintain_UseItm_" + std::to_string(c) + "_0.png");
        for (int c = BrideFigure::kFirstJewel; c <= BrideFigure::kLastJewel; ++c)
            EXPECT_EQ(b.jewelLayer[c]->getFileName(), "Jwelery_Maintain_UseItm_" + std::to_string(c) + "_0.png");
        EXPECT_EQ(b.dressBack->getFileName(), "DP_Dress_Back_0.png");
        EXPECT_EQ(b.dressFront->getFileName(), "DP_Dress_Front_0.png");
        EXPECT_EQ(b.earringSet->getFileName(), "Jwelery_Set_Earing_Maintain_0.png");
        EXPECT_FALSE(b.hairFront->isVisible());
    }
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(BuildBrideTest, EachEntryPicksItsLayersPicture) {
    // Entry 1 feeds three layers at once: 4 gives DP_UseItms_1_4, DP_Dress_Back_4 and
    // DP_Dress_Front_4. If one of them missed the choice, the dress would be put together from two
    // different outfits.
    GirlDPMainTain[1] = 4;
    GirlDPMainTain[3] = 12;
    GirlDPMainTain[5] = 7;
    MaintainMKToDP[6] = 9;
    MaintainJwelery[2] = 3;
    MaintainJwelery[7] = 5;  // the set: its necklace and its earrings
    BrideFigure b = build(kCoupleBride);
    EXPECT_EQ(b.itemLayer[1]->getFileName(), "DP_UseItms_1_4.png");
    EXPECT_EQ(b.dressBack->getFileName(), "DP_Dress_Back_4.png");
    EXPECT_EQ(b.dressFront->getFileName(), "DP_Dress_Front_4.png");
    EXPECT_EQ(b.itemLayer[3]->getFileName(), "DP_UseItms_3_12.png");
    EXPECT_EQ(b.itemLayer[5]->getFileName(), "DP_UseItms_5_7.png");
    // Entry 2 was left at 0 between two that were set, so a choice that slipped to a neighbouring
    // layer would show up here.
    EXPECT_EQ(b.itemLayer[2]->getFileName(), "DP_UseItms_2_0.png");
    EXPECT_EQ(b.makeupLayer[6]->getFileName(), "GirlMK_Maintain_UseItm_6_9.png");
    EXPECT_EQ(b.jewelLayer[2]->getFileName(), "Jwelery_Maintain_UseItm_2_3.png");
    // Jewel 3 has its own entry, still 0, and the set chosen in entry 7 must not change it.
    EXPECT_EQ(b.jewelLayer[3]->getFileName(), "Jwelery_Maintain_UseItm_3_0.png");
    EXPECT_EQ(b.jewelLayer[7]->getFileName(), "Jwelery_Maintain_UseItm_7_5.png");
    EXPECT_EQ(b.earringSet->getFileName(), "Jwelery_Set_Earing_Maintain_5.png");
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(BuildBrideTest, OnlyHairStylesOneTwoThreeAndTenBringAFrontPiece) {
    // The styles 0, 4, 9 and 11 border on the accepted ones, so a range such as 1 to 4, or 9 and
    // up, would fail.
    for (int style : {0, 1, 2, 3, 4, 9, 10, 11}) {
        GirlDPMainTain[6] = style;
        BrideFigure b = build(kCoupleBride);
        bool front = style == 1 || style == 2 || style == 3 || style == 10;
        EXPECT_EQ(b.itemLayer[6]->getFileName(), "DP_UseItms_6_" + std::to_string(style) + ".png");
        EXPECT_EQ(b.hairFront->isVisible(), front) << "style " << style;
        // The picture is checked only for a visible piece; what a hidden one holds is left open.
        if (front) {
            EXPECT_EQ(b.hairFront->getFileName(), "DP_UseHair_" + std::to_string(style) + "_Front.png");
        }
    }
}

// The front piece has to follow the style shown, not her own entry. With own hair 2 and jewellery
// hair 5 the dress-up shows 5, and although style 2 has a front piece, none appears.
TEST_F(BuildBrideTest, TheJewelleryLevelsHairWinsOnlyInTheDressUp) {
    struct Case {
        int ownHair, jewelleryHair;
        const BrideLayering* layering;
        // The style expected on item layer 6 once the layering has picked between the two sources.
        int shown;
        bool front;
    };
    const Case cases[] = {
        {2, 5, &kCoupleBride, 2, true},    // the couple ignores the jewellery level's style
        {2, 5, &kDressUpBride, 5, false},  // the dress-up shows it, without a front piece
        {0, 10, &kDressUpBride, 10, true},
        {4, 0, &kDressUpBride, 4, false},  // no style there: her own
        {0, 3, &kCoupleBride, 0, false},
    };
    for (const Case& c : cases) {
        GirlDPMainTain[6] = c.ownHair;
        MaintainJwelery[1] = c.jewelleryHair;
        BrideFigure b = build(*c.layering);
        EXPECT_EQ(b.itemLayer[6]->getFileName(), "DP_UseItms_6_" + std::to_string(c.shown) + ".png")
            << c.ownHair << "/" << c.jewelleryHair;
        EXPECT_EQ(b.hairFront->isVisible(), c.front) << c.ownHair << "/" << c.jewelleryHair;
        EXPECT_EQ(GirlDPMainTain[6], c.ownHair);  // the build writes no entry
    }
}

TEST_F(BuildBrideTest, TheDressUpLayersTheHairAndEarringsOverTheDressFront) {
    BrideFigure b = build(kDressUpBride);
    // The complete list is compared, so a layer that is moved, missing or added twice fails. The
    // hair, item6, comes after the makeup here, and only the dress front, jewel3, the earring set
    // and the hair front are drawn over it.
    EXPECT_EQ(drawingOrder(b),
              (std::vector<std::string>{"dressBack", "white", "shadow", "makeup1", "item5", "item1", "item3", "item4",
                                        "hand", "item2", "makeup4", "makeup5", "makeup6", "makeup7", "jewel2",
                                        "jewel4", "jewel5", "jewel6", "jewel7", "makeup2", "makeup3", "item6",
                                        "dressFront", "jewel3", "earringSet", "hairFront"}));
    EXPECT_EQ(b.hairFront->getLocalZOrder(), 9);
    EXPECT_EQ(b.makeupLayer[7]->getPosition(), (eng::Vec2{322, 894}));
    // One step below full opacity cannot be told by eye, but it differs from the 255 of the
    // couple's layers, and code that compares with 255 will see the difference.
    for (int c = 1; c <= BrideFigure::kItemLayers; ++c) EXPECT_EQ(b.itemLayer[c]->getOpacity(), 254);
}

TEST_F(BuildBrideTest, TheCoupleKeepsTheHairAmongTheClothesAndTheEarringsWithTheJewels) {
    BrideFigure b = build(kCoupleBride);
    // Compared with the dress-up, item6 and hairFront move down to before the hand, jewel3 falls
    // back into number order, and earringSet follows jewel7. That leaves dressFront as the topmost
    // layer, so it covers the hair and jewels where they overlap.
    EXPECT_EQ(drawingOrder(b),
              (std::vector<std::string>{"dressBack", "white", "shadow", "makeup1", "item5", "item1", "item3", "item4",
                                        "item6", "hairFront", "hand", "item2", "makeup4", "makeup5", "makeup6",
                                        "makeup7", "jewel2", "jewel3", "jewel4", "jewel5", "jewel6", "jewel7",
                                        "earringSet", "makeup2", "makeup3", "dressFront"}));
    // Only this makeup layer is checked for a shift between the layerings, 323 here against 322 in
    // the dress-up; makeup layer 1 stays at 322.
    EXPECT_EQ(b.makeupLayer[7]->getPosition(), (eng::Vec2{323, 894}));
    EXPECT_EQ(b.makeupLayer[1]->getPosition(), (eng::Vec2{322, 894}));
    for (int c = 1; c <= BrideFigure::kItemLayers; ++c) EXPECT_EQ(b.itemLayer[c]->getOpacity(), 255);
}

// The children are placed in the figure's unscaled coordinates and the parent's scale is applied
// on top. The hair therefore stays at {324, 845} with a scale of 0.85; multiplying it in advance
// would shrink the offset twice.
TEST_F(BuildBrideTest, LayersSitInTheBodysOwnUnitsWhateverItsPlaceAndScale) {
    BrideFigure b = BuildBride(layer, {216, 563}, 0, 0.85f, kCoupleBride);
    EXPECT_EQ(b.figure->getPosition(), (eng::Vec2{216, 563}));
    EXPECT_FLOAT_EQ(b.figure->getScaleX(), 0.85f);
    EXPECT_FLOAT_EQ(b.figure->getScaleY(), 0.85f);
    // The content size does not include the node's scale, so half of it is the body's centre in
    // the same units the layers use.
    eng::Size body = b.figure->getContentSize();
    EXPECT_EQ(b.shadow->getPosition(), (eng::Vec2{body.width / 2, body.height / 2}));
    EXPECT_EQ(b.hand->getPosition(), b.shadow->getPosition());
    EXPECT_EQ(b.itemLayer[6]->getPosition(), (eng::Vec2{324, 845}));
    EXPECT_EQ(b.hairFront->getPosition(), (eng::Vec2{324, 845}));
    EXPECT_EQ(b.jewelLayer[4]->getPosition(), (eng::Vec2{348, 873}));
    EXPECT_EQ(b.earringSet->getPosition(), (eng::Vec2{321, 850}));
}

// Both methods change a finished figure in place, so a new choice needs no rebuild.
TEST_F(BuildBrideTest, DressPiecesAndTheHairFrontFollowALaterChoice) {
    BrideFigure b = build(kDressUpBride);
    b.showDressPieces(7);
    EXPECT_EQ(b.dressBack->getFileName(), "DP_Dress_Back_7.png");
    EXPECT_EQ(b.dressFront->getFileName(), "DP_Dress_Front_7.png");
    // Going back to 0 must bring back the base pictures and not leave the pieces of dress 7.
    b.showDressPieces(0);
    EXPECT_EQ(b.dressFront->getFileName(), "DP_Dress_Front_0.png");
    b.showHairFront(10);
    EXPECT_TRUE(b.hairFront->isVisible());
    EXPECT_EQ(b.hairFront->getFileName(), "DP_UseHair_10_Front.png");
    // Style 6 has no front piece, so the one shown for style 10 has to be hidden again, or it
    // would stay over the new hair.
    b.showHairFront(6);
    EXPECT_FALSE(b.hairFront->isVisible());
}

}  // namespace
