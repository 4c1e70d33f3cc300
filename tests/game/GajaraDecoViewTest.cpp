// Level 13, the hair flowers, and the variant scene and strip under it: the
// strip's intro, which touches count as taps, each category's reveal, a
// reveal tapped again, where a late burst lands, and the level's end.
#include <gtest/gtest.h>

#include <vector>

#include "VariantLevelFixture.h"
#include "engine/Director.h"
#include "frame/Globals.h"
#include "frame/SettingPanel.h"
#include "levels/dressup/GajaraDecoView.h"

namespace {

using eng::Vec2;

// The helpers count what has been recorded since the last records.clear(), so a test that wants
// just the effect of a later tap clears first and then expects small totals.
class GajaraTest : public VariantLevelTest<GajaraDecoView> {
protected:
    int clicks() const { return plays("click_btn.mp3"); }
    int bursts() const { return plays("PARTICLE1.mp3"); }
    int ends() const {
        int n = 0;
        // Both names are compared as JSON text, which is why the expected one goes through
        // jsonEscape before the comparison.
        for (auto& r : records)
            if (r.ev == "event" && r.field("name")->toJson() == eng::jsonEscape("GajaraDecorationViewEnd")) ++n;
        return n;
    }
    // The x of every tool burst now running.
    std::vector<float> burstXs() const {
        // The x tells which layer a burst landed on, but not fully: the layers of categories 1 and
        // 4 stand at 397, those of 2 and 3 both at 395.
        std::vector<float> xs;
        CompletionBursts& b = level->bursts();
        for (eng::ParticleSystem* s : {b.goldStars(), b.pinkStars(), b.ring(), b.confetti()})
            if (s->isActive()) xs.push_back(s->getPositionX());
        return xs;
    }
};

TEST_F(GajaraTest, TheStripStartsAtItsFarEndGlidesHomeAndIsDraggableOnlyOnceThere) {
    ThumbStrip& strip = level->strip();
    EXPECT_EQ(strip.panel()->getContentSize().width, 900);
    EXPECT_EQ(strip.panel()->getPosition(), (Vec2{320, 30}));
    EXPECT_EQ(strip.view()->getPosition(), (Vec2{0, 35}));
    EXPECT_EQ(strip.view()->getViewSize(), (eng::Size{900, 270}));
    EXPECT_EQ(strip.view()->getContentSize(), (eng::Size{1300, 180}));
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(strip.thumb(k)->getPosition(), (Vec2{190 + 300.0f * float(k - 1), 70}));
        EXPECT_EQ(strip.thumb(k)->getAnchorPoint(), (Vec2{0.5f, 0}));
        EXPECT_EQ(strip.thumb(k)->getOpacity(), 255);
    }
    // The far end follows from the sizes: a window 900 wide over content 1300 wide gives 900 -
    // 1300 = -400. Home is offset 0.
    EXPECT_EQ(strip.view()->getContentOffset(), (Vec2{-400, 0}));
    EXPECT_FALSE(strip.view()->isTouchEnabled());
    // The glide starts on the first frame the level runs.
    seconds(1);
    // One frame beyond the second makes up for the frame on which the glide starts. Home is
    // reached here, yet dragging stays off for a moment longer, so a drag cannot cut into the
    // glide.
    frames(1);
    EXPECT_EQ(strip.view()->getContentOffset(), (Vec2{0, 0}));
    EXPECT_FALSE(strip.view()->isTouchEnabled());
    seconds(0.05);
    EXPECT_TRUE(strip.view()->isTouchEnabled());
}

// The lock ends between the two taps. The early tap must leave no trace, so both the click sound
// and the last category are checked.
TEST_F(GajaraTest, TapsCountFromTheEndOfTheOpeningLock) {
    seconds(1.1);
    tap(thumbPoint(1));
    EXPECT_EQ(clicks(), 0);
    EXPECT_EQ(level->cycle().lastCategory(), 0);
    seconds(0.1);
    tap(thumbPoint(1));
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(level->cycle().lastCategory(), 1);
}

// Opacity 254 marks a category that has not been tapped yet; its first tap turns the layer to 255.
// The two values look alike on screen, so the mark does not show.
TEST_F(GajaraTest, EveryLayerStartsHiddenAndPendingOnItsFirstPicture) {
    const Vec2 at[] = {{397, 982}, {395, 991}, {395, 991}, {397, 609}};
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        eng::Sprite* layer = level->itemLayer(k);
        EXPECT_FALSE(layer->isVisible());
        EXPECT_EQ(layer->getOpacity(), 254);
        EXPECT_EQ(layer->getPosition(), at[k - 1]);
        EXPECT_EQ(layer->getLocalZOrder(), k);
        EXPECT_EQ(layerImage(k), "Gajara_UseItm_" + std::to_string(k) + "_1.png");
        EXPECT_EQ(level->revealTimer(k), nullptr);
    }
}

TEST_F(GajaraTest, OnlyATouchThatEndsNearItsStartOnAThumbnailAfterTheLockIsATap) {
    struct Case {
        const char* what;
        Vec2 endOffset;
        bool cancelled;
        bool taken;
    };
    // The limit is a straight-line distance of 10, and 10 itself is already a drag. The diagonal
    // case proves it: 8 and 6 are each under 10, but the root of 64 + 36 is 10.
    const std::vector<Case> cases = {
        {"a touch that ends 9 away", {9, 0}, false, true},
        {"a drag of 10", {0, 10}, false, false},
        {"a drag of 8 across and 6 up", {8, 6}, false, false},
        {"a touch the system cancels", {0, 0}, true, false},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        records.clear();
        // A tap that counts moves the variant on, so each case compares with the variant just
        // before it instead of a fixed number.
        int before = level->cycle().currentVariant();
        Vec2 p = thumbPoint(2);
        touch(eng::TouchPhase::Began, p);
        touch(c.cancelled ? eng::TouchPhase::Cancelled : eng::TouchPhase::Ended, p + c.endOffset);
        EXPECT_EQ(clicks(), c.taken ? 1 : 0);
        EXPECT_EQ(level->cycle().currentVariant() != before, c.taken);
        // Waits out the tap lock. Without this a later case could be refused by the lock and not
        // by its distance.
        seconds(1);
    }
    // Off every thumbnail, on the panel: nothing.
    records.clear();
    tap({240, 20});
    EXPECT_EQ(clicks(), 0);
}

// The scene opens on variant 1, so the first tap gives 2, the one 0.7 s later changes nothing, and
// the one after a further 0.1 s gives 3.
TEST_F(GajaraTest, ATapWithinTheTapLockIsIgnored) {
    open();
    tap(thumbPoint(2));
    seconds(0.7);
    tap(thumbPoint(2));
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(level->cycle().currentVariant(), 2);
    seconds(0.1);
    tap(thumbPoint(2));
    EXPECT_EQ(clicks(), 2);
    EXPECT_EQ(level->cycle().currentVariant(), 3);
}

TEST_F(GajaraTest, ATouchThatBeganDuringTheLockStillMeasuresFromWhereItBegan) {
    open();
    tap(thumbPoint(2));
    // Down during the lock, moved 40 while held, up after it: a drag.
    Vec2 p = thumbPoint(2);
    // The start must be noted even while taps are locked. A start left over from the earlier tap,
    // at p itself, would give a distance of 0 and turn this release into a tap.
    touch(eng::TouchPhase::Began, p + Vec2{40, 0});
    seconds(0.9);
    touch(eng::TouchPhase::Ended, p);
    EXPECT_EQ(clicks(), 1);
}

TEST_F(GajaraTest, TheRadialCategoriesHideTheLayerAndSweepTheVariantInOverOneSecond) {
    open();
    tap(thumbPoint(2));
    eng::Sprite* layer = level->itemLayer(2);
    EXPECT_FALSE(layer->isVisible());
    EXPECT_EQ(layer->getOpacity(), 255);
    EXPECT_EQ(layerImage(2), "Gajara_UseItm_2_2.png");
    eng::ProgressTimer* timer = level->revealTimer(2);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->getType(), eng::ProgressTimer::Type::Radial);
    EXPECT_EQ(timer->getSprite()->getFileName(), "Gajara_UseItm_2_2.png");
    EXPECT_EQ(timer->getPosition(), layer->getPosition());
    EXPECT_EQ(timer->getLocalZOrder(), 2);
    // Layer and timer share z order 2, so the later arrival is what puts the timer in front.
    EXPECT_GT(timer->arrival(), layer->arrival());
    EXPECT_LT(timer->getPercentage(), 5);
    seconds(0.9);
    EXPECT_EQ(bursts(), 0);
    seconds(0.15);
    EXPECT_EQ(timer->getPercentage(), 100);
    EXPECT_EQ(bursts(), 1);
    EXPECT_EQ(praises(), 1);
    // Without this check an empty list would equal the empty expected list below and the position
    // would go untested.
    ASSERT_FALSE(burstXs().empty());
    EXPECT_EQ(burstXs(), std::vector<float>(burstXs().size(), 395));
}

TEST_F(GajaraTest, ASecondTapDuringARevealRemovesTheRunningTimerAndItsBurst) {
    open();
    tap(thumbPoint(1));
    seconds(0.85);
    // The Ptr holds on to the first timer, so that it can still be asked for its parent and
    // actions after the level has dropped it.
    eng::Ptr<eng::ProgressTimer> first(level->revealTimer(1));
    ASSERT_TRUE(first);
    tap(thumbPoint(1));
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(first->getNumberOfRunningActions(), 0);
    eng::ProgressTimer* second = level->revealTimer(1);
    ASSERT_NE(second, first.get());
    EXPECT_EQ(second->getSprite()->getFileName(), "Gajara_UseItm_1_3.png");
    EXPECT_LT(second->getPercentage(), 5);
    // Long enough for both reveals. The first would have burst about 0.15 s after the second tap,
    // so a count of 1 shows that its callback went away with it.
    seconds(3);
    EXPECT_EQ(bursts(), 1);
    EXPECT_EQ(praises(), 1);
}

TEST_F(GajaraTest, ARevealThatOutlastsItsLockBurstsOnTheCategoryTappedAfterIt) {
    open();
    tap(thumbPoint(1));
    seconds(0.85);
    tapThumb(3);
    // The first reveal ends here, 1 s after its tap. The third category's own burst needs more
    // than 0.4 s, so the one counted below can only be the ring's.
    seconds(0.2);
    // The ring's burst, late, lands on the marigold's layer.
    ASSERT_EQ(bursts(), 1);
    EXPECT_EQ(praises(), 1);
    ASSERT_FALSE(burstXs().empty());
    EXPECT_EQ(burstXs(), std::vector<float>(burstXs().size(), 395));
}

TEST_F(GajaraTest, TheThirdCategoryGrowsInThroughAnEasedSquashAndBurstsAtItsEnd) {
    open();
    bringIntoView(3);
    tap(thumbPoint(3));
    eng::Sprite* layer = level->itemLayer(3);
    EXPECT_EQ(plays("Tool Entry & Exit 1.mp3"), 1);
    EXPECT_TRUE(layer->isVisible());
    EXPECT_EQ(layerImage(3), "Gajara_UseItm_3_2.png");
    EXPECT_LT(layer->getScaleX(), 0.5f);
    // This category scales its own layer, so there is no timer and the layer is visible from the
    // tap on.
    EXPECT_EQ(level->revealTimer(3), nullptr);
    seconds(0.4);
    EXPECT_EQ(bursts(), 0);
    seconds(0.1);
    EXPECT_EQ(layer->getScaleX(), 1);
    EXPECT_EQ(layer->getScaleY(), 1);
    EXPECT_EQ(bursts(), 1);
    EXPECT_EQ(praises(), 1);
}

TEST_F(GajaraTest, TheFourthCategoryWipesDownFromTheTopThenSquashes) {
    open();
    bringIntoView(4);
    tap(thumbPoint(4));
    EXPECT_FALSE(level->itemLayer(4)->isVisible());
    eng::ProgressTimer* timer = level->revealTimer(4);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->getType(), eng::ProgressTimer::Type::Bar);
    // Midpoint y 1 with a change rate of 0 across and 1 up makes the bar grow in height alone,
    // from the top edge down.
    EXPECT_EQ(timer->getMidpoint(), (Vec2{1, 1}));
    EXPECT_EQ(timer->getBarChangeRate(), (Vec2{0, 1}));
    EXPECT_EQ(timer->getPosition(), (Vec2{397, 609}));
    EXPECT_EQ(timer->getLocalZOrder(), 4);
    seconds(1.05);
    EXPECT_EQ(bursts(), 1);
    // The burst comes at the end of the wipe, before the squash. The squash runs on the timer, as
    // the layer itself is hidden.
    seconds(0.1);
    EXPECT_NE(timer->getScaleX(), 1);
    seconds(0.4);
    EXPECT_EQ(timer->getScaleX(), 1);
    EXPECT_EQ(timer->getScaleY(), 1);
}

TEST_F(GajaraTest, TheLevelEndsAtTheTapThatFirstShowsTheLastCategoryAndOnlyOnce) {
    open();
    // Four taps but three categories: the second tap on 2 shows another variant and brings the end
    // no nearer.
    tapThumbs({1, 2, 2, 3});
    EXPECT_FALSE(level->isLevelCompleted());
    records.clear();
    tapThumb(4);
    EXPECT_TRUE(level->isLevelCompleted());
    EXPECT_EQ(ends(), 1);
    EXPECT_EQ(plays("cheer.mp3"), 1);
    EXPECT_TRUE(NextBtnShow);
    EXPECT_TRUE(level->getSettingPanel()->isOpen());
    // The tap's own reveal is still running.
    EXPECT_LT(level->revealTimer(4)->getPercentage(), 10);
    // 2.5 s of lock.
    seconds(2.4);
    // Still inside the longer lock, so the count stays at the one click of the tap that ended the
    // level.
    tap(thumbPoint(4));
    EXPECT_EQ(clicks(), 1);
    seconds(0.1);
    records.clear();
    tap(thumbPoint(4));
    EXPECT_EQ(clicks(), 1);
    // Category 4 went from 1 to 2 with the ending tap and goes to 3 now. Taps after the end still
    // reveal, burst and praise, but send no second end event and no second cheer.
    EXPECT_EQ(level->cycle().currentVariant(), 3);
    seconds(1.1);
    EXPECT_EQ(bursts(), 1);
    EXPECT_EQ(praises(), 1);
    EXPECT_EQ(ends(), 0);
    EXPECT_EQ(plays("cheer.mp3"), 0);
}

}  // namespace
