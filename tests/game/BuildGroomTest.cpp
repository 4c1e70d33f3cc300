// The groom's figure: its layer table, the choices that dress it, the
// footwear that never goes bare and the outfit's front piece.
#include <gtest/gtest.h>

#include "ToolLevelFixture.h"
#include "frame/Globals.h"
#include "levels/dressup/BuildGroom.h"

namespace {

using eng::Vec2;

// Builds the groom with BuildGroom from a placement and an optional list of choices, then checks
// his layers by picture, place and z order. Unlike the couple's tests, these pass the choices in
// directly and do not touch the global arrays. Later changes go through wear(), which swaps a
// picture and settles whether the front piece shows.
class BuildGroomTest : public LayerTest {
protected:
    // The body's children in drawing order, by picture name.
    std::vector<std::string> drawingOrder(const GroomFigure& g) const {
        std::vector<std::string> names;
        // The unchecked cast holds only while all children of the body are sprites; a child of
        // another type would need a checked cast here.
        for (auto& child : g.body->getChildren())
            names.push_back(static_cast<eng::Sprite*>(child.get())->getFileName());
        return names;
    }
};

TEST_F(BuildGroomTest, ABareGroomShowsTheBasePicturesAndItemOneOfTheFootwear) {
    GroomFigure g = BuildGroom(layer, {{217, 547}, 1, 1});
    EXPECT_EQ(g.body->getPosition(), (Vec2{217, 547}));
    EXPECT_EQ(g.body->getLocalZOrder(), 1);
    // Slot 0 in both tables is filler, because categories count from 1.
    const Vec2 at[] = {{}, {166, 495}, {172, 969}, {158, 18}, {173, 971}, {167, 919}};
    const int z[] = {0, 3, 2, 2, 2, 2};
    for (int c = 1; c <= kGroomCategories; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(g.itemLayer[c]->getPosition(), at[c]);
        EXPECT_EQ(g.itemLayer[c]->getLocalZOrder(), z[c]);
        EXPECT_TRUE(g.itemLayer[c]->isVisible());
    }
    // The outfit, category 1, has z order 3 and so comes after categories 2 to 5, which share z
    // order 2 and keep their number order. The front piece is last and is in the list even while
    // hidden, with its picture already set.
    EXPECT_EQ(drawingOrder(g), (std::vector<std::string>{
                                   "BoyDP_WhitePart.png", "BoyDP_EyeBall.png", "BoyDP_UseItms_2_0.png",
                                   "BoyDP_UseItms_3_1.png", "BoyDP_UseItms_4_0.png", "BoyDP_UseItms_5_0.png",
                                   "BoyDP_UseItms_1_0.png", "BoyDP_UseItms_1_6_Front.png"}));
    EXPECT_FALSE(g.front->isVisible());
    eng::Size body = g.body->getContentSize();
    EXPECT_EQ(g.body->getChildren()[0]->getPosition(), (Vec2{body.width / 2, body.height / 2}));
    // This placement names no eye height, so the default of 919 applies.
    EXPECT_EQ(g.body->getChildren()[1]->getPosition(), (Vec2{168, 919}));
}

TEST_F(BuildGroomTest, ThePlacementSetsScaleZAndTheEyesHeight) {
    // The fourth value of the placement is the height of the eyes and moves them alone, here from
    // 919 to 918.
    GroomFigure g = BuildGroom(layer, {{327, 597}, 0, 0.85f, 918});
    EXPECT_FLOAT_EQ(g.body->getScaleX(), 0.85f);
    EXPECT_FLOAT_EQ(g.body->getScaleY(), 0.85f);
    EXPECT_EQ(g.body->getLocalZOrder(), 0);
    EXPECT_EQ(g.body->getChildren()[1]->getPosition(), (Vec2{168, 918}));
}

TEST_F(BuildGroomTest, ChoicesPickEachLayersPicture) {
    struct Case {
        int choices[kChoiceSlots];
        const char* layer[kGroomCategories + 1];
        bool front;
    };
    // Slot 0 of the choices is unused. In the first case outfit 6 brings the front piece and
    // footwear 0 turns into picture 1; in the third, footwear 1 gives that same picture by choice.
    const Case cases[] = {
        {{0, 6, 2, 0, 4, 5},
         {"", "BoyDP_UseItms_1_6.png", "BoyDP_UseItms_2_2.png", "BoyDP_UseItms_3_1.png", "BoyDP_UseItms_4_4.png",
          "BoyDP_UseItms_5_5.png"},
         true},
        {{0, 3, 0, 7, 0, 10},
         {"", "BoyDP_UseItms_1_3.png", "BoyDP_UseItms_2_0.png", "BoyDP_UseItms_3_7.png", "BoyDP_UseItms_4_0.png",
          "BoyDP_UseItms_5_10.png"},
         false},
        {{0, 0, 0, 1, 0, 0},
         {"", "BoyDP_UseItms_1_0.png", "BoyDP_UseItms_2_0.png", "BoyDP_UseItms_3_1.png", "BoyDP_UseItms_4_0.png",
          "BoyDP_UseItms_5_0.png"},
         false},
    };
    for (const Case& k : cases) {
        GroomFigure g = BuildGroom(layer, {{170, 505}, 5, 0.5f}, k.choices);
        for (int c = 1; c <= kGroomCategories; ++c) EXPECT_EQ(g.itemLayer[c]->getFileName(), k.layer[c]) << c;
        EXPECT_EQ(g.front->isVisible(), k.front);
    }
}

TEST_F(BuildGroomTest, WearingChangesThePictureAndOnlyOutfitSixShowsTheFront) {
    GroomFigure g = BuildGroom(layer, {{217, 547}, 1, 1});
    // A value other than the default, so that a wear() which reset the opacity would be noticed.
    g.itemLayer[1]->setOpacity(254);
    g.wear(1, 6);
    EXPECT_TRUE(g.front->isVisible());
    EXPECT_EQ(g.itemLayer[1]->getOpacity(), 254);  // state stays the caller's
    g.wear(1, 2);
    EXPECT_FALSE(g.front->isVisible());
    // Puts the front piece back on first, so that the step to 0 really has something to hide.
    g.wear(1, 6);
    g.wear(1, 0);
    EXPECT_FALSE(g.front->isVisible());
    EXPECT_EQ(g.itemLayer[1]->getFileName(), "BoyDP_UseItms_1_0.png");
    // The rule that footwear 0 means picture 1 holds for later changes too, not just for the
    // build.
    g.wear(3, 0);
    EXPECT_EQ(g.itemLayer[3]->getFileName(), "BoyDP_UseItms_3_1.png");
    // Item 6 of another category must not bring the front piece; it belongs to category 1 alone.
    g.wear(2, 6);
    EXPECT_FALSE(g.front->isVisible());
}

}  // namespace
