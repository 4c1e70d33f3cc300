// Level 18, the mandap, on the decoration scene: its table, the floor in
// front of the layers behind the stage, the couple in front of the chair
// and the fire, each category's reveal (the sixth with its back piece, the
// eighth with the side sparkles in place of a burst), and its end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DecorationLevelFixture.h"
#include "engine/ParticleSystem.h"
#include "frame/Globals.h"
#include "levels/decoration/MandapDecorationView.h"

namespace {

using eng::Vec2;

// Adds to the shared decoration fixture the lookups this scene needs: pictures by file name, a
// snapshot of the couple and a count of played sounds.
class MandapTest : public DecorationTest<MandapDecorationView> {
protected:
    // The game layer's child showing `image`; nullptr for none.
    eng::Sprite* picture(const std::string& image) const {
        // Looks at direct children only and returns the first match in child order. The layer
        // keeps ownership of the sprite.
        for (auto& child : level->getGameLayer()->getChildren())
            if (auto* s = dynamic_cast<eng::Sprite*>(child.get()); s && s->getFileName() == image) return s;
        return nullptr;
    }
    // Every picture of both figures, with whether it shows and where.
    std::vector<std::string> coupleLook() const {
        // Plain strings let two snapshots be compared with ==, and a mismatch prints which picture
        // changed. The order of the entries counts too.
        std::vector<std::string> look;
        for (const eng::Node* figure : {static_cast<const eng::Node*>(level->couple().groom.body),
                                        static_cast<const eng::Node*>(level->couple().bride.figure)}) {
            // The figure's own position comes first, then its direct sprite children; anything
            // nested deeper is left out.
            look.push_back(std::to_string(figure->getPositionX()) + "," + std::to_string(figure->getPositionY()));
            for (auto& child : figure->getChildren())
                if (auto* s = dynamic_cast<const eng::Sprite*>(child.get()))
                    look.push_back(s->getFileName() + (s->isVisible() ? " shown" : " hidden"));
        }
        return look;
    }
    // Every sound played since the records were cleared.
    int soundsPlayed() const {
        // Counts plays of any file, so a result of 1 after a tap means that the click was the only
        // sound.
        int n = 0;
        for (auto& r : records) n += r.ev == "sound" && textOf(r, "op") == "play";
        return n;
    }
    // Category first, then variant: variant(6, 2) is Mandap_UseItm_6_2.png, and variant 0 is the
    // picture a layer starts with.
    std::string variant(int k, int v) const { return "Mandap_UseItm_" + std::to_string(k) + "_" + std::to_string(v) + ".png"; }
};

// ---------------------------------------------------------------- the build

TEST_F(MandapTest, TheMandapsTableIsBuilt) {
    const Vec2 c{320, 568};
    // The entries are in category order, starting with category 1. The tenth thumbnail lies at 60
    // + 9 * 130 = 1230, inside the content width of 1300.
    expectTable(level, {.analyticsName = "MandapDecorationView",
                        .variants = {11, 11, 10, 10, 10, 10, 10, 10, 10, 10},
                        .panelAt = {326, 100},
                        .panelZ = 10,
                        .contentWidth = 1300,
                        .firstX = 60,
                        .stepX = 130,
                        .layerAt = {c, c, {319, 678}, {323, 1126}, c, {322, 1021}, {315, 360}, {316, 56}, {327, 143},
                                    {324, 228}},
                        .layerZ = {0, 1, 2, 4, 2, 4, 4, 6, 6, 4},
                        .startImage = images("Mandap_UseItm_", std::vector<int>(10, 0)),
                        .startShown = std::vector<bool>(10, true)});
    // The strip starts scrolled towards its last thumbnails: the tenth, at 1230, appears at 1230 -
    // 798 = 432 in the view.
    EXPECT_EQ(level->strip().view()->getContentOffset(), (Vec2{-798, 0}));
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        // The valance hangs from a point near its top, the columns stand on their bottom edge, and
        // the rest are placed by their centres. The unfolding of category 4 depends on its anchor.
        Vec2 anchor = k == 4 ? Vec2{0.5f, 0.8f} : k == 8 ? Vec2{0.5f, 0} : Vec2{0.5f, 0.5f};
        EXPECT_EQ(level->itemLayer(k)->getAnchorPoint(), anchor);
    }
    EXPECT_EQ(level->magicParticle(), nullptr);
    EXPECT_TRUE(logged("MandapDecorationViewStart"));
    EXPECT_EQ(ExitName, "MandapDecorationViewExit");
}

// Drawing goes by z first and by arrival among equals. The floor shares z 4 with layers 4, 6, 7
// and 10, so it is behind them only because it arrived earlier; a change in the build order would
// break this without touching a z.
TEST_F(MandapTest, TheFloorDrawsInFrontOfTheLayersBehindTheStageAndUnderTheStars) {
    eng::Sprite* floor = level->getBackground();
    EXPECT_EQ(floor->getFileName(), "Mandap_BottomFloor.png");
    EXPECT_EQ(floor->getLocalZOrder(), 4);
    EXPECT_EQ(floor->getPosition(), (Vec2{320, 568}));
    int floorAt = drawingIndex(floor);
    // Layers 1, 2, 3 and 5 behind it, the rest in front.
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        // These four have z 0, 1, 2 and 2, all below the floor's 4.
        bool behind = k == 1 || k == 2 || k == 3 || k == 5;
        EXPECT_EQ(drawingIndex(level->itemLayer(k)) < floorAt, behind);
    }
    // Given their z in the order 1, 2, 5, 3, 4, 6, 7, 8, 9, 10: the round
    // screen covers the drapes at z 2, and the top floor at z 0 lies under
    // the back curtain.
    std::vector<int> order = {1, 2, 5, 3, 4, 6, 7, 8, 9, 10};
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(level->itemLayer(order[i - 1])->arrival(), level->itemLayer(order[i])->arrival()) << order[i];
    // Both are at z 2, so the earlier arrival of layer 5 alone puts it behind layer 3.
    EXPECT_LT(drawingIndex(level->itemLayer(5)), drawingIndex(level->itemLayer(3)));
    eng::Sprite* top = picture("Mandap_TopFloor.png");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->getLocalZOrder(), 0);
    EXPECT_LT(drawingIndex(top), drawingIndex(level->itemLayer(1)));
    // One sparkle at the centre, the stars right after the floor: no bubbles.
    std::vector<eng::ParticleSystem*> atCentre;
    // Collects all particle systems at the centre, not just the first, so that an extra one there
    // would fail the size check.
    for (auto& child : level->getGameLayer()->getChildren())
        if (auto* p = dynamic_cast<eng::ParticleSystem*>(child.get()); p && p->getPosition() == Vec2{320, 568})
            atCentre.push_back(p);
    ASSERT_EQ(atCentre.size(), 1u);
    // The next index exactly: nothing may be drawn between the floor and its stars.
    EXPECT_EQ(drawingIndex(atCentre[0]), floorAt + 1);
    EXPECT_EQ(atCentre[0]->getLocalZOrder(), 4);
    EXPECT_TRUE(atCentre[0]->isActive());
}

// Chair, fire and both figures share z 5, so only their order of arrival keeps the couple in
// front.
TEST_F(MandapTest, TheCoupleSitsInFrontOfTheChairAndTheFire) {
    eng::Sprite* chair = picture("Mandap_Chair.png");
    ASSERT_NE(chair, nullptr);
    EXPECT_EQ(chair->getLocalZOrder(), 5);
    const Couple& couple = level->couple();
    eng::Sprite* fire = level->mandap().fire;
    EXPECT_EQ(fire->getLocalZOrder(), 5);
    for (const eng::Node* figure : {static_cast<const eng::Node*>(couple.groom.body),
                                    static_cast<const eng::Node*>(couple.bride.figure)}) {
        EXPECT_EQ(figure->getLocalZOrder(), 5);
        EXPECT_FLOAT_EQ(figure->getScaleX(), 0.5f);
        EXPECT_GT(drawingIndex(figure), drawingIndex(chair));
        EXPECT_GT(drawingIndex(figure), drawingIndex(fire));
    }
    EXPECT_EQ(couple.groom.body->getPosition(), (Vec2{170, 505}));
    EXPECT_EQ(couple.bride.figure->getPosition(), (Vec2{464, 504}));
    // The set after the item layers, the couple after the set, the strip after the couple.
    EXPECT_GT(level->itemBackLayer()->arrival(), level->itemLayer(10)->arrival());
    EXPECT_GT(couple.groom.body->arrival(), level->mandap().flowerBowl->arrival());
    EXPECT_GT(level->strip().panel()->arrival(), couple.bride.figure->arrival());
    // The side sparkles wait at their places.
    const Vec2 sides[] = {{584, 214}, {49, 214}};
    // Side particles are numbered from 1 and the array from 0, hence the i - 1.
    for (int i = 1; i <= 2; ++i) {
        eng::ParticleSystem* side = level->sideParticle(i);
        ASSERT_NE(side, nullptr);
        EXPECT_EQ(side->getPosition(), sides[i - 1]);
        // Above the strip's panel, which is at z 10, so the sparkles are drawn over it.
        EXPECT_EQ(side->getLocalZOrder(), 20);
        EXPECT_FALSE(side->isActive());
        EXPECT_GT(side->arrival(), level->strip().panel()->arrival());
    }
}

// ---------------------------------------------------------------- the reveals

TEST_F(MandapTest, TheWipesRunDownFromTheTopAndBurstAtTheirEnd) {
    // The wiped picture belongs to a timer, not to the item layer. With keepsBase the starting
    // picture stays visible beneath it; otherwise the layer is hidden at the tap and the timer
    // alone shows the category.
    struct Case {
        int k;
        bool keepsBase;
        Vec2 at;
        int z;
    };
    const Case cases[] = {
        {1, true, {320, 568}, 0},
        {2, true, {320, 568}, 1},
        {5, false, {320, 568}, 2},
        {6, false, {322, 1021}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        // A fresh level for each case, so the first tap brings variant 2 and the sounds and bursts
        // of the previous case don't count.
        rebuild();
        open();
        tapThumb(c.k);
        eng::Sprite* layer = level->itemLayer(c.k);
        EXPECT_EQ(layer->getOpacity(), 255);
        EXPECT_EQ(layer->isVisible(), c.keepsBase);
        if (c.keepsBase) {
            EXPECT_EQ(layerImage(c.k), variant(c.k, 0));
        }
        eng::ProgressTimer* timer = level->revealTimer(c.k);
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->getSprite()->getFileName(), variant(c.k, 2));
        // The midpoint at the top and a change rate along y only make the bar grow from the upper
        // edge downward at full width.
        EXPECT_EQ(timer->getMidpoint(), (Vec2{1, 1}));
        EXPECT_EQ(timer->getBarChangeRate(), (Vec2{0, 1}));
        EXPECT_EQ(timer->getPosition(), c.at);
        EXPECT_EQ(timer->getLocalZOrder(), c.z);
        // The timer has the z of its layer, so it covers the layer only by having arrived later.
        EXPECT_GT(drawingIndex(timer), drawingIndex(layer));
        // The tap's click and nothing else until the wipe is done.
        EXPECT_EQ(clicks(), 1);
        seconds(0.95);
        // At 0.95 s the click is still the only sound; burst and praise come between here and 1.05
        // s.
        EXPECT_EQ(soundsPlayed(), 1);
        seconds(0.1);
        EXPECT_EQ(timer->getPercentage(), 100);
        EXPECT_EQ(bursts(), 1);
        EXPECT_EQ(praises(), 1);
        EXPECT_TRUE(burstAt(c.at));
        // The end of the wipe doesn't hand the picture back to the layer: for 5 and 6 it stays
        // hidden.
        EXPECT_EQ(layer->isVisible(), c.keepsBase);
    }
}

TEST_F(MandapTest, TheSixthChangesItsBackPieceAtTheTap) {
    open();
    EXPECT_EQ(level->itemBackLayer()->getFileName(), "Mandap_UseItm_6_Back_1.png");
    EXPECT_EQ(level->itemBackLayer()->getPosition(), (Vec2{325, 991}));
    // One below layer 6 at z 4, so the back piece lies behind both the front piece and the floor.
    EXPECT_EQ(level->itemBackLayer()->getLocalZOrder(), 3);
    for (int v : {2, 3}) {
        tapThumb(6);
        EXPECT_EQ(level->itemBackLayer()->getFileName(), "Mandap_UseItm_6_Back_" + std::to_string(v) + ".png");
        // The wipe has barely begun while the back piece is already the new one, so the change
        // doesn't wait for the wipe.
        EXPECT_LT(level->revealTimer(6)->getPercentage(), 5);
        // Long enough for the wipe to finish and the input lock to lift before the next tap.
        seconds(1.05);
    }
}

TEST_F(MandapTest, TheSwapsShowTheirVariantAndBurstAtTheTap) {
    // Indexed by category number, so slot 0 and the categories that don't swap are empty fillers.
    const Vec2 at[] = {{}, {}, {}, {319, 678}, {}, {}, {}, {315, 360}, {}, {327, 143}, {324, 228}};
    for (int k : {3, 7, 9, 10}) {
        SCOPED_TRACE(k);
        rebuild();
        open();
        tapThumb(k);
        EXPECT_EQ(layerImage(k), variant(k, 2));
        EXPECT_TRUE(level->itemLayer(k)->isVisible());
        // No timer means no wipe: the layer itself takes the new picture, and burst and praise
        // come with no time passing.
        EXPECT_EQ(level->revealTimer(k), nullptr);
        EXPECT_EQ(bursts(), 1);
        EXPECT_EQ(praises(), 1);
        EXPECT_TRUE(burstAt(at[k]));
    }
}

TEST_F(MandapTest, TheValanceUnfoldsDownFromNearItsTopAndBurstsWhenItHasUnfolded) {
    open();
    tapThumb(4);
    eng::Sprite* valance = level->itemLayer(4);
    EXPECT_EQ(layerImage(4), variant(4, 2));
    EXPECT_EQ(valance->getAnchorPoint(), (Vec2{0.5f, 0.8f}));
    // It starts nearly flat, and only in height; the width is full from the start.
    EXPECT_LT(valance->getScaleY(), 0.2f);
    EXPECT_EQ(valance->getScaleX(), 1);
    EXPECT_EQ(bursts(), 0);
    // It hangs from near its top edge: nearly all of it grows downward, and
    // past its full height before it settles.
    float h = valance->getContentSize().height;
    // The lower edge is 0.8 of the current height below 1126. With a scale under 0.2 that is less
    // than 0.16 of h, hence the tolerance of 0.2.
    EXPECT_NEAR(valance->getBoundingBox().minY(), 1126, 0.2f * h);
    seconds(0.3);
    EXPECT_GT(valance->getScaleY(), 1);
    // While the scale is over 1 the lower edge dips under its resting place, though the position
    // itself doesn't move.
    EXPECT_LT(valance->getBoundingBox().minY(), 1126 - 0.8f * h);
    EXPECT_EQ(valance->getPosition(), (Vec2{323, 1126}));
    EXPECT_EQ(bursts(), 0);
    seconds(0.2);
    EXPECT_EQ(valance->getScaleY(), 1);
    // At rest the 0.8 anchor leaves four fifths of the picture below 1126 and one fifth above.
    EXPECT_NEAR(valance->getBoundingBox().minY(), 1126 - 0.8f * h, 1e-3);
    EXPECT_NEAR(valance->getBoundingBox().maxY(), 1126 + 0.2f * h, 1e-3);
    EXPECT_EQ(bursts(), 1);
    EXPECT_EQ(praises(), 1);
    EXPECT_TRUE(burstAt({323, 1126}));
}

TEST_F(MandapTest, TheColumnsSendUpBothSideSparklesAndAPraiseWithNoBurst) {
    open();
    tapThumb(8);
    EXPECT_EQ(layerImage(8), variant(8, 2));
    EXPECT_TRUE(level->sideParticle(1)->isActive());
    EXPECT_TRUE(level->sideParticle(2)->isActive());
    EXPECT_EQ(praises(), 1);
    // Longer than the valance and the wipes take to reach their burst, so one that came late would
    // be caught as well.
    seconds(1.5);
    EXPECT_EQ(bursts(), 0);
    EXPECT_EQ(plays("PARTICLE1.mp3"), 0);
    // The sound alone wouldn't prove it, so the four particle systems of a burst are checked too.
    for (eng::ParticleSystem* s : {level->bursts().goldStars(), level->bursts().pinkStars(), level->bursts().ring(),
                                   level->bursts().confetti()})
        EXPECT_FALSE(s->isActive());
}

TEST_F(MandapTest, EveryCategoryLocksInputForEightTenths) {
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        rebuild();
        open();
        tapThumb(k);
        seconds(0.7);
        // Refused at 0.7 s, so the click count stays at 1; the same tap at 0.8 s is taken.
        tapThumb(k);
        EXPECT_EQ(clicks(), 1);
        seconds(0.1);
        tapThumb(k);
        EXPECT_EQ(clicks(), 2);
    }
}

TEST_F(MandapTest, TheFirstTwoCycleElevenVariantsAndTheRestTen) {
    open();
    struct Case {
        int k;
        int variants;
    };
    // One category from each group: 1 shows its variants through a wipe, 3 through a swap.
    for (Case c : {Case{1, 11}, Case{3, 10}}) {
        SCOPED_TRACE(c.k);
        std::vector<std::string> shown, expected;
        // One tap more than there are variants, to see the cycle wrap and go on.
        for (int i = 0; i < c.variants + 1; ++i) {
            tapThumb(c.k);
            eng::ProgressTimer* timer = level->revealTimer(c.k);
            // For a wipe the new picture is the timer's, since the layer beneath still has its
            // starting one.
            shown.push_back(timer ? timer->getSprite()->getFileName() : layerImage(c.k));
            // The first tap brings variant 2, so variant 1 comes last. With 11 variants, i from 0
            // to 9 gives 2 to 11, i = 10 gives 1 and i = 11 gives 2 again.
            expected.push_back(variant(c.k, i < c.variants - 1 ? i + 2 : i - c.variants + 2));
            // Just over the 0.8 s lock but short of a full wipe, so for category 1 the next tap
            // comes while the wipe is still running.
            seconds(0.85);
        }
        EXPECT_EQ(shown, expected);
    }
}

// ---------------------------------------------------------------- the end

TEST_F(MandapTest, TheMandapEndsAtTheTenthFirstShowingAndTapsNeverTouchTheCouple) {
    open();
    // Taken before the first tap, to be compared once all the categories have been used.
    std::vector<std::string> couple = coupleLook();
    tapThumbs({1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Repeats don't count towards the end: twelve taps have been made, but only nine different
    // categories shown.
    tapThumbs({1, 9, 3});
    EXPECT_FALSE(level->isLevelCompleted());
    EXPECT_FALSE(logged("MandapDecorationViewEnd"));
    tapThumb(10);
    EXPECT_TRUE(level->isLevelCompleted());
    EXPECT_TRUE(logged("MandapDecorationViewEnd"));
    seconds(2.6);
    // Clears the first end event, so the check below can tell whether a later tap logs it again.
    records.clear();
    tapThumb(8);
    // The strip still takes taps after the end; only the end event isn't repeated.
    EXPECT_EQ(clicks(), 1);
    EXPECT_FALSE(logged("MandapDecorationViewEnd"));
    EXPECT_EQ(coupleLook(), couple);
    // The fire and the flames go on.
    EXPECT_TRUE(level->mandap().fireParticle->isActive());
    EXPECT_GT(level->mandap().fire->getNumberOfRunningActions(), 0);
    // Lamps are numbered from 1 up to and including kLamps.
    for (int j = 1; j <= MandapSet::kLamps; ++j) EXPECT_GT(level->mandap().lampFlame(j)->getNumberOfRunningActions(), 0);
}

}  // namespace
