// Levels 16, 17 and 19, the card, the palanquin and the car, on the
// decoration scene: each level's table, the strip's window, and the reveals
// the hair flowers do not have (the magic flight, the pop-ins, the
// squash-in, the swap, the fly-in) with their fixed burst points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DecorationLevelFixture.h"
#include "engine/Director.h"
#include "levels/decoration/CarDecorationView.h"
#include "levels/decoration/CardDecorationView.h"
#include "levels/decoration/DolliDecorationView.h"

namespace {

using eng::Vec2;

using CardTest = DecorationTest<CardDecorationView>;
using DolliTest = DecorationTest<DolliDecorationView>;
using CarTest = DecorationTest<CarDecorationView>;

// ---------------------------------------------------------------- the tables

TEST_F(CardTest, TheCardsTableIsBuilt) {
    // Entry k - 1 of each list belongs to category k. Layer k has z-order k here, and the wipe
    // tests below count on that when they compare a timer's z-order with its category number.
    // Category 7 is the one with five variants.
    expectTable(level, {.analyticsName = "CardDecorationView",
                        .variants = {10, 9, 9, 9, 10, 15, 5, 9},
                        .panelAt = {326, 114},
                        .panelZ = 5,
                        .contentWidth = 1200,
                        .firstX = 80,
                        .stepX = 150,
                        .layerAt = {{325, 611}, {325, 611}, {330, 622}, {330, 843}, {321, 322}, {330, 432},
                                    {328, 623}, {324, 612}},
                        .layerZ = {1, 2, 3, 4, 5, 6, 7, 8},
                        .startImage = images("CardDeco_UseItems_", {0, 0, 0, 0, 0, 0, 0, 0}),
                        .startShown = std::vector<bool>(8, true)});
    // Assert here, as the next lines read through the pointer. Until a tap sends it off, the
    // sparkle waits switched off at the park point.
    ASSERT_NE(level->magicParticle(), nullptr);
    EXPECT_FALSE(level->magicParticle()->isActive());
    EXPECT_EQ(level->magicParticle()->getPosition(), LevelScene::kParkPoint);
    EXPECT_TRUE(logged("CardDecorationViewStart"));
}

TEST_F(DolliTest, ThePalanquinsTableIsBuiltAndItsFrontLayersDrawOverItsFront) {
    // All nine layers share this one point. The bursts do not all follow it: categories 3, 6 and 9
    // have points of their own, tested further down.
    const Vec2 p{320, 646};
    expectTable(level, {.analyticsName = "DoliDecorationView",
                        .variants = {10, 10, 10, 10, 5, 10, 10, 10, 10},
                        .panelAt = {326, 100},
                        .panelZ = 5,
                        .contentWidth = 1170,
                        .firstX = 75,
                        .stepX = 130,
                        .layerAt = std::vector<Vec2>(9, p),
                        .layerZ = {4, 3, 2, 1, 1, 1, 2, 5, 5},
                        .startImage = images("Dolli_UseItm_", {0, 1, 1, 1, 1, 1, 1, 1, 1}),
                        .startShown = {true, false, false, false, false, false, false, false, false}});
    EXPECT_EQ(level->magicParticle(), nullptr);
    EXPECT_TRUE(logged("DoliDecorationViewStart"));
    // Given their z-order after every layer was added: 4, 5, 6 in order at
    // z 1, and 8 and 9 over the front of the palanquin at z 5.
    auto arrival = [this](int k) { return level->itemLayer(k)->arrival(); };
    EXPECT_LT(arrival(4), arrival(5));
    EXPECT_LT(arrival(5), arrival(6));
    eng::Node* front = nullptr;
    // The front is picked out by its image name, so renaming that picture means changing this line
    // too.
    for (auto& child : level->getGameLayer()->getChildren())
        if (auto* s = dynamic_cast<eng::Sprite*>(child.get()); s && s->getFileName() == "Dolli_FrontPart.png") front = s;
    ASSERT_NE(front, nullptr);
    EXPECT_GT(arrival(8), front->arrival());
    EXPECT_LT(arrival(8), arrival(9));
}

TEST_F(CarTest, TheCarsTableIsBuilt) {
    expectTable(level, {.analyticsName = "CarDecorationView",
                        .variants = {19, 11, 10, 10, 15, 11, 10, 10},
                        .panelAt = {326, 100},
                        .panelZ = 10,
                        .contentWidth = 1040,
                        .firstX = 60,
                        .stepX = 130,
                        .layerAt = std::vector<Vec2>(8, {311, 571}),
                        .layerZ = {2, 3, 0, 0, 7, 5, 5, 5},
                        .startImage = images("CarDeco_UseItm_", {0, 0, 0, 0, 0, 0, 0, 0}),
                        .startShown = std::vector<bool>(8, true)});
    EXPECT_EQ(level->magicParticle(), nullptr);
    // Layers 6 to 8 were given z 5 after the car's front was built.
    for (auto& child : level->getGameLayer()->getChildren())
        if (auto* s = dynamic_cast<eng::Sprite*>(child.get()); s && s->getFileName() == "CarDeco_CarFront.png")
            EXPECT_GT(level->itemLayer(6)->arrival(), s->arrival());
}

// ---------------------------------------------------------------- the strip

TEST_F(CardTest, APartOfAThumbnailOutsideTheWindowTakesNoTap) {
    open();
    // Thumbnail 4 stands across the window's right edge (x 577 on screen).
    Vec2 mid = thumbPoint(4);
    // While the strip is unscrolled, thumbnail 4 stands 80 + 3 * 150 = 530 into it. With the
    // window's left edge at 75 on screen that makes 605, past the right edge at 577.
    ASSERT_GT(mid.x, 577);
    tap({mid.x, mid.y});
    EXPECT_EQ(clicks(), 0);
    // The same height, but 7 units inside the edge, where the thumbnail's left part can still be
    // seen. The click count stays at 0 for the first tap and goes to 1 here.
    tap({570, mid.y});
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(level->cycle().lastCategory(), 4);
}

TEST_F(CardTest, EachCategoryLocksInputForItsOwnTime) {
    open();
    struct Case {
        int k;
        float lock;
    };
    for (Case c : {Case{1, 1.5f}, Case{3, 0.8f}, Case{4, 1.5f}, Case{5, 0.8f}, Case{7, 1.5f}, Case{8, 0.8f}}) {
        SCOPED_TRACE(c.k);
        // The counts below are taken from the records, so each row clears them and starts from
        // zero.
        records.clear();
        tapThumb(c.k);
        // The second tap comes 0.1 s before the lock ends and must not count; the third comes once
        // it has ended and must. For category 1 that is a tap at about 1.4 s and another at about
        // 1.5 s.
        seconds(c.lock - 0.1);
        tapThumb(c.k);
        EXPECT_EQ(clicks(), 1);
        seconds(0.1);
        tapThumb(c.k);
        EXPECT_EQ(clicks(), 2);
        // Longer than the longest lock in the list, 1.5 s, so the lock set by the third tap is
        // over before the next row taps.
        seconds(1.6);
    }
}

// ---------------------------------------------------------------- the card's reveals

TEST_F(CardTest, TheCardKeepsItsBaseUnderTheWipeAndBurstsWhenTheSparkleHasFlown) {
    open();
    tapThumb(1);
    eng::Sprite* layer = level->itemLayer(1);
    EXPECT_TRUE(layer->isVisible());
    EXPECT_EQ(layer->getOpacity(), 255);
    // The layer keeps its start image, variant 0, while the picked variant 2 is drawn by the timer
    // above it. Reading the layer's image would not show which variant was picked.
    EXPECT_EQ(layerImage(1), "CardDeco_UseItems_1_0.png");
    eng::ProgressTimer* timer = level->revealTimer(1);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->getSprite()->getFileName(), "CardDeco_UseItems_1_2.png");
    // The change rate (0, 1) lets only the height grow and the midpoint's y of 1 holds the top
    // edge, so the picture is uncovered downwards, the way the sparkle flies.
    EXPECT_EQ(timer->getMidpoint(), (Vec2{1, 1}));
    EXPECT_EQ(timer->getBarChangeRate(), (Vec2{0, 1}));
    // Layer 1 has z-order 1 in the table, so the wipe sits in the same place among the layers as
    // its base.
    EXPECT_EQ(timer->getLocalZOrder(), 1);
    EXPECT_EQ(plays("particle 1.mp3"), 1);
    eng::ParticleSystem* magic = level->magicParticle();
    EXPECT_TRUE(magic->isActive());
    EXPECT_NEAR(magic->getPositionX(), 320, 1e-3);
    EXPECT_GT(magic->getPositionY(), 900);
    // The sparkle drops from above y 900 to below 400 in the first 0.9 s. It is still in flight
    // then, so there must be no burst yet.
    seconds(0.9);
    EXPECT_EQ(bursts(), 0);
    EXPECT_LT(magic->getPositionY(), 400);
    // At about 1.05 s in all the sparkle has reached its end point and is switched off, and the
    // burst and the praise have come once each.
    seconds(0.15);
    EXPECT_EQ(magic->getPosition(), (Vec2{320, 228}));
    EXPECT_FALSE(magic->isActive());
    EXPECT_EQ(bursts(), 1);
    EXPECT_EQ(praises(), 1);
    // The burst is at the layer's own position from the table, not at (320, 228) where the sparkle
    // stopped.
    EXPECT_TRUE(burstAt({325, 611}));
}

TEST_F(CardTest, ThePanelHidesItsBaseForGoodUnderItsWipe) {
    open();
    tapThumb(2);
    // Category 1 leaves its base visible under the wipe, category 2 does not. The opacity stays at
    // 255, so the base is hidden by its visible flag and not by a fade.
    EXPECT_FALSE(level->itemLayer(2)->isVisible());
    EXPECT_EQ(level->itemLayer(2)->getOpacity(), 255);
    EXPECT_EQ(plays("particle 1.mp3"), 1);
    seconds(1.05);
    EXPECT_EQ(bursts(), 1);
    // Checked again after the burst, because the end of the wipe must not bring the base back.
    EXPECT_FALSE(level->itemLayer(2)->isVisible());
}

TEST_F(CardTest, TheBorderPopsInAcrossAndBurstsAtTheEnd) {
    open();
    tapThumb(3);
    eng::Sprite* layer = level->itemLayer(3);
    EXPECT_EQ(plays("Tool Entry & Exit 1.mp3"), 1);
    // A pop-in uses no timer: the layer itself takes the new picture at the tap and then grows to
    // full size.
    EXPECT_EQ(layerImage(3), "CardDeco_UseItems_3_2.png");
    EXPECT_LT(layer->getScaleX(), 0.2f);
    // Only the width is scaled for the border, while the height stays at 1 from the start. The
    // palanquin's pop-ins do it the other way round.
    EXPECT_EQ(layer->getScaleY(), 1);
    // The two waits bracket the end of the pop: no burst at 0.75 s, then full width and one burst
    // by 0.8 s. That is also the time category 3 locks input.
    seconds(0.75);
    EXPECT_EQ(bursts(), 0);
    seconds(0.05);
    EXPECT_EQ(layer->getScaleX(), 1);
    EXPECT_EQ(bursts(), 1);
    EXPECT_TRUE(burstAt({330, 622}));
}

TEST_F(CardTest, TheOrnamentsAndMotifWipeInTheirDirectionsThenSquash) {
    open();
    struct Case {
        int k;
        Vec2 midpoint, rate;
    };
    // The change rate picks the axis: category 4 grows in height from the bottom edge, category 7
    // in width from the left edge.
    for (Case c : {Case{4, {0, 0}, {0, 1}}, Case{7, {0, 0}, {1, 0}}}) {
        SCOPED_TRACE(c.k);
        records.clear();
        tapThumb(c.k);
        EXPECT_FALSE(level->itemLayer(c.k)->isVisible());
        eng::ProgressTimer* timer = level->revealTimer(c.k);
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->getMidpoint(), c.midpoint);
        EXPECT_EQ(timer->getBarChangeRate(), c.rate);
        EXPECT_EQ(timer->getLocalZOrder(), c.k);
        // These two wipes play no particle sound, unlike categories 1 and 2, which play it once at
        // the tap.
        EXPECT_EQ(plays("particle 1.mp3"), 0);
        seconds(1.05);
        EXPECT_EQ(bursts(), 1);
        // The squash follows the burst. About 1.15 s after the tap the timer is out of shape, and
        // 0.5 s later it is back at scale 1, by which time the 1.5 s lock has also run out for the
        // next row.
        seconds(0.1);
        EXPECT_NE(timer->getScaleX(), 1);
        seconds(0.5);
        EXPECT_EQ(timer->getScale(), 1);
    }
}

TEST_F(CardTest, TheSquashInsAndTheSwapBurstAtTheTap) {
    open();
    for (int k : {5, 6, 8}) {
        SCOPED_TRACE(k);
        records.clear();
        tapThumb(k);
        EXPECT_EQ(bursts(), 1);
        EXPECT_EQ(praises(), 1);
        // Each tap is on another category than the one before, so the shared counter starts over
        // and the variant is 2 every time.
        EXPECT_EQ(layerImage(k), "CardDeco_UseItems_" + std::to_string(k) + "_2.png");
        EXPECT_TRUE(level->itemLayer(k)->isVisible());
        // One comparison covers both reveals: 5 and 6 start squashed to under half their width,
        // while 8 swaps its picture at full width.
        EXPECT_EQ(level->itemLayer(k)->getScaleX() < 0.5f, k != 8);
        seconds(0.85);
        EXPECT_EQ(level->itemLayer(k)->getScaleX(), 1);
    }
}

TEST_F(CardTest, TheMotifCyclesItsFiveVariants) {
    open();
    std::vector<std::string> shown;
    // Six taps on five variants go through the whole cycle and one step more: 2, 3, 4, 5, 1, 2.
    for (int i = 0; i < 6; ++i) {
        tapThumb(7);
        // Category 7 hides its layer and shows the variant in the timer, so the timer's picture is
        // the one to read.
        shown.push_back(level->revealTimer(7)->getSprite()->getFileName());
        // Just over this category's 1.5 s lock. With a shorter wait the next tap would be lost and
        // the list would come out wrong.
        seconds(1.55);
    }
    std::vector<std::string> expected;
    for (int v : {2, 3, 4, 5, 1, 2}) expected.push_back("CardDeco_UseItems_7_" + std::to_string(v) + ".png");
    EXPECT_EQ(shown, expected);
}

TEST_F(CardTest, TheCardEndsAtTheFirstFullCoverAndTapsGoOnAfter) {
    open();
    tapThumbs({1, 2, 3, 4, 5, 6, 7});
    // Seven of the eight categories are covered, which must not end the level. The tap on the
    // eighth ends it at once, without waiting for a reveal to finish.
    EXPECT_FALSE(level->isLevelCompleted());
    tapThumb(8);
    EXPECT_TRUE(level->isLevelCompleted());
    EXPECT_TRUE(logged("CardDecorationViewEnd"));
    // The tap that ends the level locks input for longer than category 8's usual 0.8 s: a tap at
    // about 2.4 s is still ignored, and one at about 2.55 s counts.
    seconds(2.4);
    records.clear();
    tapThumb(8);
    EXPECT_EQ(clicks(), 0);
    seconds(0.15);
    tapThumb(8);
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(bursts(), 1);
    // The records were cleared after the first end, so this shows that a later tap, with
    // everything still covered, does not log the end again.
    EXPECT_FALSE(logged("CardDecorationViewEnd"));
}

// ---------------------------------------------------------------- the palanquin's reveals

TEST_F(DolliTest, ThePopInsBurstAtOnceAtTheirOwnPointsAndTheSixthAfterItsWipe) {
    open();
    struct Case {
        int k;
        Vec2 burst;
        float after;
    };
    // A time of 0 stands for a burst at the tap itself. Category 6 is a wipe, and its burst comes
    // after 1 s.
    for (Case c : {Case{3, {310, 743}, 0}, Case{9, {325, 1016}, 0}, Case{6, {327, 974}, 1.0f}}) {
        SCOPED_TRACE(c.k);
        records.clear();
        tapThumb(c.k);
        // The pop-ins show their layer at the tap, but for category 6 the layer stays hidden and
        // the timer carries the picture.
        EXPECT_TRUE(level->itemLayer(c.k)->isVisible() == (c.k != 6));
        if (c.after > 0) {
            EXPECT_EQ(bursts(), 0);
            // The extra 0.02 s is a little more than one frame at 60 frames a second, so the burst
            // has had a frame to happen in.
            seconds(c.after + 0.02);
        } else {
            // These layers grow in height only, starting below half, with the width left at 1.
            EXPECT_LT(level->itemLayer(c.k)->getScaleY(), 0.5f);
            EXPECT_EQ(level->itemLayer(c.k)->getScaleX(), 1);
        }
        EXPECT_EQ(bursts(), 1);
        EXPECT_EQ(praises(), 1);
        EXPECT_TRUE(burstAt(c.burst));
        seconds(1.1);
    }
}

TEST_F(DolliTest, TheFifthCategoryCyclesItsFiveVariants) {
    open();
    std::vector<std::string> shown;
    for (int i = 0; i < 5; ++i) {
        tapThumb(5);
        shown.push_back(level->revealTimer(5)->getSprite()->getFileName());
        seconds(1.1);
    }
    // Category 5 is the only one here with five variants, so its fifth tap in a row is already
    // back at 1.
    std::vector<std::string> expected;
    for (int v : {2, 3, 4, 5, 1}) expected.push_back("Dolli_UseItm_5_" + std::to_string(v) + ".png");
    EXPECT_EQ(shown, expected);
}

TEST_F(DolliTest, AWipeTappedAgainAfterTheLockLosesItsRunningTimer) {
    open();
    tapThumb(4);
    seconds(0.85);
    // This reference keeps the first timer alive once the level has dropped it, so that its parent
    // can still be read below.
    eng::Ptr<eng::ProgressTimer> first(level->revealTimer(4));
    tapThumb(4);
    // The second tap comes while the first wipe is still running, and it takes the old timer out
    // of the scene instead of leaving two on top of each other.
    EXPECT_EQ(first->getParent(), nullptr);
    // The new wipe starts from nothing and does not go on from where the first had got to.
    EXPECT_LT(level->revealTimer(4)->getPercentage(), 5);
    // Long enough for the second wipe to end. The records are not cleared between the two taps, so
    // a total of one burst shows that the first wipe's burst was dropped with it.
    seconds(2);
    EXPECT_EQ(bursts(), 1);
}

TEST_F(DolliTest, TheCurtainsSwapAtTheTap) {
    open();
    tapThumb(2);
    // Layer 2 is hidden at the start, so the tap has to show it as well as change its picture. No
    // timer is made, and the burst comes at once.
    EXPECT_TRUE(level->itemLayer(2)->isVisible());
    EXPECT_EQ(layerImage(2), "Dolli_UseItm_2_2.png");
    EXPECT_EQ(level->revealTimer(2), nullptr);
    EXPECT_EQ(bursts(), 1);
    EXPECT_TRUE(burstAt({320, 646}));
}

// ---------------------------------------------------------------- the car's reveals

TEST_F(CarTest, TheTapLeavesTheCarsPicturesAndTheWipeKeepsTheBase) {
    open();
    tapThumb(1);
    EXPECT_TRUE(level->itemLayer(1)->isVisible());
    // The layer still has its start image after the tap. The picked variant is only in the timer,
    // which has layer 1's z-order of 2.
    EXPECT_EQ(layerImage(1), "CarDeco_UseItm_1_0.png");
    eng::ProgressTimer* timer = level->revealTimer(1);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->getSprite()->getFileName(), "CarDeco_UseItm_1_2.png");
    EXPECT_EQ(timer->getMidpoint(), (Vec2{0, 1}));
    EXPECT_EQ(timer->getLocalZOrder(), 2);
}

TEST_F(CarTest, ACopyFliesFromTheFingerInTheWindowAndTheLayerChangesWhenItLands) {
    open();
    struct Case {
        int k;
        float offset;
        Vec2 target;
        Vec2 burst;
    };
    // The offset shifts the point where the copy starts, and only category 5 has one. Category 4
    // bursts at a point of its own, the other two at the layers' position.
    for (Case c : {Case{5, 250, {292, 623}, {311, 571}}, Case{3, 0, {300, 670}, {311, 571}},
                   Case{4, 0, {376, 563}, {185, 647}}}) {
        SCOPED_TRACE(c.k);
        records.clear();
        bringIntoView(c.k);
        // Asked for after the strip was brought round, because scrolling moves the thumbnail on
        // screen.
        Vec2 p = thumbPoint(c.k);
        tap(p);
        // The copy is the one picture at z 8.
        eng::Sprite* copy = nullptr;
        for (auto& child : level->getGameLayer()->getChildren())
            if (child->getLocalZOrder() == 8) copy = dynamic_cast<eng::Sprite*>(child.get());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getFileName(), "CarDeco_UseItm_" + std::to_string(c.k) + "_2.png");
        EXPECT_EQ(copy->getLocalZOrder(), 8);
        // Where it started: the finger's x in the window (75 on screen is
        // its left edge), plus the offset, at the panel's y.
        eng::Ptr<eng::Sprite> held(copy);
        // With a finger at x 335 on screen, category 5 would start at 335 - 75 + 250 = 510.
        float startX = p.x - 75 + c.offset;
        // The share of the flight already done, worked out from the height: for category 5, a y of
        // 126.15 gives 26.15 / 523 = 0.05. The x must then be the same share of the way to the
        // target, whatever the exact time since the tap.
        float flown = (copy->getPositionY() - 100) / (c.target.y - 100);
        EXPECT_GE(flown, 0);
        // The frames run by the tap may already have moved the copy a little, so it is allowed up
        // to a tenth of the way.
        EXPECT_LT(flown, 0.1f);
        EXPECT_NEAR(copy->getPositionX(), startX + (c.target.x - startX) * flown, 0.5f);
        EXPECT_EQ(layerImage(c.k), "CarDeco_UseItm_" + std::to_string(c.k) + "_0.png");
        seconds(0.45);
        // At 0.45 s the copy is still in the air, so the layer must keep its start image and there
        // is no burst. Both change by 0.5 s, together with the removal of the copy.
        EXPECT_EQ(layerImage(c.k), "CarDeco_UseItm_" + std::to_string(c.k) + "_0.png");
        EXPECT_EQ(bursts(), 0);
        seconds(0.05);
        EXPECT_EQ(layerImage(c.k), "CarDeco_UseItm_" + std::to_string(c.k) + "_2.png");
        EXPECT_EQ(held->getParent(), nullptr);
        EXPECT_EQ(bursts(), 1);
        EXPECT_EQ(praises(), 1);
        EXPECT_TRUE(burstAt(c.burst));
        // It jumps on the spot and comes back where it stood.
        seconds(0.1);
        // The layer rests at y 571, so a y above 575 shows that it is in the middle of its jump.
        // By 0.4 s after the landing it must be back exactly, or repeated taps would make it
        // drift.
        EXPECT_GT(level->itemLayer(c.k)->getPositionY(), 575);
        seconds(0.3);
        EXPECT_NEAR(level->itemLayer(c.k)->getPositionX(), 311, 1e-3);
        EXPECT_NEAR(level->itemLayer(c.k)->getPositionY(), 571, 1e-3);
    }
}

}  // namespace
