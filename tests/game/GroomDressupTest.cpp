// Level 15 and the item-selection skeleton under it: taps within the slop
// in the list window, applying and taking off items with the sparkle's
// flight, the end once every category had an item, the groom's own rules,
// the item locks and the rewarded unlock through the video popup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "DressUpFixture.h"
#include "engine/Store.h"
#include "frame/AdNetworkBridge.h"
#include "frame/Globals.h"
#include "frame/RewardedAdListener.h"
#include "frame/SettingPanel.h"
#include "levels/dressup/BoyDressupView.h"
#include "platform/NativeCalls.h"

namespace {

using eng::TouchPhase;
using eng::Vec2;

using GroomDressupTest = DressUpTest<BoyDressupView>;

// ---------------------------------------------------------------- taps

TEST_F(GroomDressupTest, ATapMustEndLessThanTheSlopFromWhereItBegan) {
    struct Case {
        float moved;
        bool applies;
    };
    // The limit is strict: 9.9 is still a tap and 10 is not.
    for (Case k : {Case{0, true}, Case{9.9f, true}, Case{10, false}, Case{60, false}}) {
        SCOPED_TRACE(k.moved);
        // The choice array is global and outlives the scene. Without the reset, the 2 written by
        // the 9.9 case would still be there when the case of 10 expects 0.
        BoyDPMainTain[1] = 0;
        start();
        Vec2 p = centreOf(panel().thumb(2));
        touch(TouchPhase::Began, p);
        touch(TouchPhase::Ended, {p.x, p.y + k.moved});
        EXPECT_EQ(level->getSelectedItem(1), k.applies ? 2 : 0);
        EXPECT_EQ(BoyDPMainTain[1], k.applies ? 2 : 0);
        EXPECT_EQ(plays("click_btn.mp3"), k.applies ? 1 : 0);
    }
}

TEST_F(GroomDressupTest, AListDragSelectsNothingAndACancelIsNeverATap) {
    start();
    Vec2 p = centreOf(panel().thumb(1));
    touch(TouchPhase::Began, p);
    for (int i = 1; i <= 10; ++i) touch(TouchPhase::Moved, {p.x, p.y + 10 * i});
    touch(TouchPhase::Ended, {p.x, p.y + 100});
    // The second touch does not move at all, so its distance would pass as a tap; the cancel is
    // the one thing that rules it out.
    touch(TouchPhase::Began, p);
    // The director's queue takes UI coordinates, so the point goes from the game node to the world
    // and from there to the UI.
    director().queueTouch(TouchPhase::Cancelled, director().convertToUI(game()->convertToWorldSpace(p)));
    frames(1);
    EXPECT_EQ(level->getSelectedItem(1), 0);
    EXPECT_EQ(plays("click_btn.mp3"), 0);
}

TEST_F(GroomDressupTest, TheListsOffsetDecidesTheItemAndOnlyTheWindowTakesTaps) {
    start();
    Vec2 p = centreOf(panel().thumb(1));
    tap(p);
    EXPECT_EQ(level->getSelectedItem(1), 1);
    // An apply locks item taps for 1.5 s; the next tap has to come after that or it would be
    // ignored for the wrong reason.
    seconds(1.6);
    // One step further down the list the same spot holds item 2.
    panel().list()->setContentOffset(panel().topOffset() + Vec2{0, 250});
    tap(p);
    EXPECT_EQ(level->getSelectedItem(1), 2);
    seconds(1.6);
    // Item 3 hangs out below the window at the top of the list: its part
    // out there takes no tap.
    panel().list()->setContentOffset(panel().topOffset());
    Vec2 below = centreOf(panel().thumb(3));
    eng::Rect window = panel().list()->viewRectInWorld();
    // Keeps the x of item 3 but moves the point to 10 below the window's lower edge.
    below.y = game()->convertToNodeSpace({0, window.minY() - 10}).y;
    // Makes sure that the point really lies on item 3. Otherwise the tap could fail for missing
    // the item, and the window rule would not be tested.
    ASSERT_TRUE(panel().thumb(3)->getBoundingBox().containsPoint(
        panel().list()->contentPoint(game()->convertToWorldSpace(below))));
    records.clear();
    tap(below);
    EXPECT_EQ(level->getSelectedItem(1), 2);
    EXPECT_EQ(plays("click_btn.mp3"), 0);
}

TEST_F(GroomDressupTest, ItemTapsWaitForTheLockButCategoryTapsDoNot) {
    start(true);
    // The opening lock: 1.2 s.
    EXPECT_FALSE(level->isInputLocked());
    tapItem(1);
    EXPECT_TRUE(level->isInputLocked());  // 1.5 s after an apply
    tapItem(2);
    EXPECT_EQ(level->getSelectedItem(1), 1);
    tap(centreOf(level->categoryThumb(2)));  // taken at once
    EXPECT_EQ(level->getCurrentCategory(), 2);
    tap(centreOf(level->categoryThumb(3)));  // also during the 2 s lock of a change
    EXPECT_EQ(level->getCurrentCategory(), 3);
    // 1.95 s is already past the 1.5 s lock of the apply, so what still holds the input here is
    // the 2 s lock of the category change.
    seconds(1.95);
    EXPECT_TRUE(level->isInputLocked());
    seconds(0.1);
    EXPECT_FALSE(level->isInputLocked());
}

// ---------------------------------------------------------------- categories

TEST_F(GroomDressupTest, TheCurrentCategoryWigglesAtIdleAndIgnoresTaps) {
    start();
    // On the category thumbs 254 marks the current category and 255 the others. On the item layers
    // the same two values mean something else: 254 is a category without an item so far, 255 one
    // that has had one.
    EXPECT_EQ(level->categoryThumb(1)->getOpacity(), 254);
    EXPECT_GT(level->categoryThumb(1)->getNumberOfRunningActions(), 0);
    tap(centreOf(level->categoryThumb(1)));
    EXPECT_EQ(plays("click_btn.mp3"), 0);
    // A tap on the current category must not start the 2 s lock of a change either.
    EXPECT_FALSE(level->isInputLocked());

    tap(centreOf(level->categoryThumb(4)));
    EXPECT_EQ(plays("click_btn.mp3"), 1);
    for (int c = 1; c <= 5; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(level->categoryThumb(c)->getOpacity(), c == 4 ? 254 : 255);
        if (c == 4) continue;
        // The wiggle turns the thumb, so stopping its action is not enough: the rotation has to go
        // back to 0, or the old category would stay tilted.
        EXPECT_EQ(level->categoryThumb(c)->getRotationX(), 0);
        EXPECT_EQ(level->categoryThumb(c)->getNumberOfRunningActions(), 0);
    }
    EXPECT_EQ(level->getCurrentCategory(), 4);
    frames(2);
    // The list jumps to its bottom, shows category 4 and glides to its top
    // in 1 s without dragging; dragging comes back after 1.05 s.
    EXPECT_EQ(panel().thumb(7)->getFileName(), "BoyDP_SubThumb_4_7.png");
    EXPECT_EQ(panel().list()->getContentSize().height, 1200);
    EXPECT_EQ(panel().thumb(1)->getPosition(), (Vec2{panel().list()->getContentSize().width / 2 + 3, 1138}));
    // Items of this category are 120 apart: 1138 - 120 = 1018.
    EXPECT_EQ(panel().thumb(2)->getPositionY(), 1018);
    EXPECT_FALSE(panel().list()->isTouchEnabled());
    // Offset 0 is the bottom of the list and -520 the top. A value still above -100 shows that the
    // jump to the bottom took place and the glide has barely begun.
    EXPECT_GT(panel().list()->getContentOffset().y, -100);
    seconds(0.95);
    EXPECT_EQ(panel().list()->getContentOffset(), (Vec2{0, -520}));
    EXPECT_FALSE(panel().list()->isTouchEnabled());
    seconds(0.1);
    EXPECT_TRUE(panel().list()->isTouchEnabled());
}

// The ten thumbs are shared by the categories and get new pictures at a change, so the wiggle has
// to be stopped and started again from the choice of the category on show.
TEST_F(GroomDressupTest, BackOnACategoryTheAppliedItemWigglesAgain) {
    start();
    apply(2, 3);
    chooseCategory(1);
    EXPECT_EQ(panel().thumb(3)->getNumberOfRunningActions(), 0);
    chooseCategory(2);
    EXPECT_GT(panel().thumb(3)->getNumberOfRunningActions(), 0);
    EXPECT_EQ(panel().thumb(2)->getNumberOfRunningActions(), 0);
}

// ---------------------------------------------------------------- applying and removing

TEST_F(GroomDressupTest, ApplyThenRemoveThenApplyAgain) {
    start();
    chooseCategory(2);
    records.clear();
    tapItem(4);
    // At the tap: the choice is written, the input locks, the sparkle sets off.
    EXPECT_EQ(BoyDPMainTain[2], 4);
    EXPECT_EQ(level->getSelectedItem(2), 4);
    EXPECT_TRUE(level->isInputLocked());
    EXPECT_TRUE(level->magicParticle()->isActive());
    EXPECT_EQ(plays("spa_glitter.mp3"), 1);
    // The layer is marked as having had an item when the sparkle lands, not at the tap, although
    // the choice itself is already written.
    EXPECT_EQ(level->itemLayer(2)->getOpacity(), 254);
    seconds(0.5);
    EXPECT_EQ(level->magicParticle()->getPosition(), (Vec2{226, 1029}));
    EXPECT_FALSE(level->magicParticle()->isActive());
    EXPECT_EQ(layerImage(2), "BoyDP_UseItms_2_4.png");
    EXPECT_EQ(level->itemLayer(2)->getOpacity(), 255);
    EXPECT_EQ(plays("PARTICLE1.mp3"), 1);
    // Together with the 0.5 s above this makes 1.6 s, just past the 1.5 s lock that began at the
    // tap.
    seconds(1.1);
    EXPECT_FALSE(level->isInputLocked());

    records.clear();
    // A tap on the item already applied takes it off: the choice goes to 0 and the picture to the
    // bare one at once, with no flight and no lock.
    tapItem(4);
    EXPECT_EQ(BoyDPMainTain[2], 0);
    EXPECT_EQ(level->getSelectedItem(2), 0);
    EXPECT_EQ(layerImage(2), "BoyDP_UseItms_2_0.png");
    EXPECT_EQ(level->itemLayer(2)->getOpacity(), 255);  // it still counts
    EXPECT_FALSE(level->isInputLocked());
    EXPECT_FALSE(level->magicParticle()->isActive());
    // Longer than a flight, so that a burst wrongly set off by the removal would have landed and
    // been counted.
    seconds(0.6);
    EXPECT_EQ(plays("click_btn.mp3"), 1);
    EXPECT_EQ(plays("spa_glitter.mp3"), 0);
    EXPECT_EQ(plays("PARTICLE1.mp3"), 0);

    // No wait is needed before this tap, since a removal does not lock the input.
    tapItem(4);
    EXPECT_TRUE(level->isInputLocked());
    EXPECT_EQ(plays("spa_glitter.mp3"), 1);
    seconds(0.5);
    EXPECT_EQ(layerImage(2), "BoyDP_UseItms_2_4.png");
    EXPECT_EQ(plays("PARTICLE1.mp3"), 1);
}

TEST_F(GroomDressupTest, TheSparkleStartsAtThePanelAtTheTouchsListHeight) {
    start();
    Vec2 p = centreOf(panel().thumb(1));
    tap(p);
    // The start height is measured inside the list view, not in the scene, so the touch point is
    // converted to the world and then to the list.
    float listY = panel().list()->convertToNodeSpace(game()->convertToWorldSpace(p)).y;
    Vec2 at = level->magicParticle()->getPosition();
    // One frame of the 0.5 s flight towards (215, 647) has passed.
    Vec2 from{566, listY + 335};
    // A flight of 0.5 s is 30 frames, so one frame covers a thirtieth of the way: across, (215 -
    // 566) / 30 = -11.7.
    Vec2 step = (Vec2{215, 647} - from) * (1.0f / 30);
    // The tolerance is a full step plus 0.6, so the test holds whether the sparkle has moved by no
    // frame, one or two.
    EXPECT_NEAR(at.x, from.x + step.x, 0.6f + std::abs(step.x));
    EXPECT_NEAR(at.y, from.y, std::abs(step.y) + 0.6f);
}

// The flight has to remember the category it was started for. If the landing used the current one,
// item 2 would end up on category 4's layer and category 2 would stay bare.
TEST_F(GroomDressupTest, ACategoryTapDuringTheFlightLeavesTheItemOnItsOwnCategory) {
    start();
    chooseCategory(2);
    tapItem(2);
    seconds(0.2);
    tap(centreOf(level->categoryThumb(4)));
    // 0.2 s and 0.4 s together pass the 0.5 s flight, so the sparkle has landed by now, with
    // category 4 on show.
    seconds(0.4);
    EXPECT_EQ(layerImage(2), "BoyDP_UseItms_2_2.png");
    EXPECT_EQ(level->itemLayer(2)->getOpacity(), 255);
    EXPECT_EQ(level->itemLayer(4)->getOpacity(), 254);
    EXPECT_EQ(layerImage(4), "BoyDP_UseItms_4_0.png");
    EXPECT_EQ(BoyDPMainTain[2], 2);
    EXPECT_EQ(BoyDPMainTain[4], 0);
    EXPECT_EQ(level->getSelectedItem(2), 2);
    EXPECT_EQ(level->getCurrentCategory(), 4);
    EXPECT_EQ(panel().thumb(2)->getFileName(), "BoyDP_SubThumb_4_2.png");
}

TEST_F(GroomDressupTest, TheLevelEndsOnceEveryCategoryHadAnItemEvenAfterRemovals) {
    start();
    apply(1, 2);
    // The removal sets the choice back to 0, but the layer keeps its opacity of 255, and that is
    // why category 1 is not needed again for the end.
    tapItem(2);  // taken off again: still counts
    seconds(0.1);
    for (int c = 2; c <= 4; ++c) apply(c, 1);
    EXPECT_FALSE(logged("BoyDressupViewEnd"));
    EXPECT_FALSE(NextBtnShow);
    // The fifth and last category. The end comes with this item although category 1 is bare at the
    // moment.
    apply(5, 2);
    EXPECT_TRUE(level->isLevelDone());
    EXPECT_TRUE(NextBtnShow);
    EXPECT_TRUE(level->getSettingPanel()->isOpen());
    EXPECT_EQ(plays("cheer.mp3"), 1);

    // The scene stays usable, with bursts and praise, but ends only once.
    records.clear();
    apply(5, 1);
    tapItem(1);
    seconds(0.6);
    apply(5, 2);
    EXPECT_FALSE(logged("BoyDressupViewEnd"));
    EXPECT_EQ(plays("cheer.mp3"), 0);
    // Three changes but two bursts: the removal in the middle has none.
    EXPECT_EQ(plays("PARTICLE1.mp3"), 2);
    EXPECT_EQ(layerImage(5), "BoyDP_UseItms_5_2.png");
}

TEST_F(GroomDressupTest, AChoiceWrittenAtTheTapOutlivesASceneLeftDuringTheFlight) {
    start();
    chooseCategory(5);
    tapItem(2);
    // Leaves about half a second too early for the landing. The choice must not depend on the
    // flight's callback, and the callback must not touch a scene that is gone.
    runEmptyScene();
    seconds(1);
    EXPECT_EQ(BoyDPMainTain[5], 2);
    EXPECT_EQ(errorCount(), 0);
}

// ---------------------------------------------------------------- the groom

TEST_F(GroomDressupTest, OutfitSixBringsItsFrontPieceAndOnlyItDoes) {
    start();
    scrollTo(6);
    apply(1, 6);
    EXPECT_EQ(layerImage(1), "BoyDP_UseItms_1_6.png");
    EXPECT_TRUE(level->groom().front->isVisible());
    // The front piece has to go in two cases, which are tested apart: another outfit takes its
    // place, or outfit 6 itself is taken off.
    apply(1, 2);
    EXPECT_FALSE(level->groom().front->isVisible());
    apply(1, 6);
    tapItem(6);  // taken off
    EXPECT_FALSE(level->groom().front->isVisible());
    EXPECT_EQ(layerImage(1), "BoyDP_UseItms_1_0.png");
    EXPECT_EQ(BoyDPMainTain[1], 0);
}

TEST_F(GroomDressupTest, TheFootwearStartsAtItemOneAndGoesBackToIt) {
    start();
    EXPECT_EQ(layerImage(3), "BoyDP_UseItms_3_1.png");
    // Item 1 is shown from the start, but the 254 says that it is not a choice yet, so the level's
    // end still waits for this category.
    EXPECT_EQ(level->itemLayer(3)->getOpacity(), 254);
    chooseCategory(3);
    records.clear();
    apply(3, 1);  // the same picture, but a choice that counts
    EXPECT_EQ(level->itemLayer(3)->getOpacity(), 255);
    EXPECT_EQ(plays("spa_glitter.mp3"), 1);
    EXPECT_EQ(plays("PARTICLE1.mp3"), 1);
    apply(3, 5);
    EXPECT_EQ(layerImage(3), "BoyDP_UseItms_3_5.png");
    tapItem(5);
    EXPECT_EQ(layerImage(3), "BoyDP_UseItms_3_1.png");
    // After a removal the two records differ on purpose: the array holds 1, the footwear that is
    // shown, while the selected item is 0. For the other categories both go to 0.
    EXPECT_EQ(BoyDPMainTain[3], 1);
    EXPECT_EQ(level->getSelectedItem(3), 0);
    records.clear();
    seconds(0.1);
    // Because the selected item is 0, this tap applies item 1. Judged by the array's 1 it would
    // count as a tap on the applied item and take it off.
    tapItem(1);  // a new choice again
    EXPECT_EQ(plays("spa_glitter.mp3"), 1);
    EXPECT_EQ(level->getSelectedItem(3), 1);
}

TEST_F(GroomDressupTest, EveryVisitStartsBareWhateverTheChoiceArrayHolds) {
    // Indexed by category from 1; the 0 in front is filler. Each value differs from the bare
    // state, so a layer that took its picture from the array would show up below.
    const int earlier[] = {0, 6, 3, 5, 2, 4};
    for (int c = 1; c <= 5; ++c) BoyDPMainTain[c] = earlier[c];
    start();
    EXPECT_EQ(layerImage(1), "BoyDP_UseItms_1_0.png");
    EXPECT_EQ(layerImage(2), "BoyDP_UseItms_2_0.png");
    EXPECT_EQ(layerImage(3), "BoyDP_UseItms_3_1.png");
    EXPECT_EQ(layerImage(4), "BoyDP_UseItms_4_0.png");
    EXPECT_EQ(layerImage(5), "BoyDP_UseItms_5_0.png");
    EXPECT_FALSE(level->groom().front->isVisible());
    for (int c = 1; c <= 5; ++c) EXPECT_EQ(level->getSelectedItem(c), 0);
    apply(1, 2);
    // Only the category touched in this visit changes.
    EXPECT_EQ(BoyDPMainTain[1], 2);
    for (int c = 2; c <= 5; ++c) EXPECT_EQ(BoyDPMainTain[c], earlier[c]);
}

// ---------------------------------------------------------------- locks

class GroomLocksTest : public GroomDressupTest {
protected:
    void SetUp() override {
        GroomDressupTest::SetUp();
        // Has to be set before start(), since the scene decides at its opening whether there are
        // locks for the visit.
        LockManage = true;
    }
    // Taps locked item k of category 1 and lets the popup open.
    void openPopupOn(int k) {
        tapItem(k);
        seconds(0.5);
    }
    // The store lines from the records, as "set KEY" and "flush".
    std::vector<std::string> keyOps() const {
        // Keeps the flush lines among the key writes, in their order, so a test can check that the
        // flush comes after the last write.
        std::vector<std::string> out;
        for (const std::string& op : storeOps())
            if (op == "flush" || op.find("boydressup_") != std::string::npos) out.push_back(op);
        return out;
    }
};

TEST_F(GroomLocksTest, KeysAreSetUpAtEveryVisitWithoutAFlush) {
    eng::Store& store = eng::Store::get();
    // Four earlier states: a free item stored as 0, a locked one, an unlocked one, and an odd
    // value that is neither 0 nor 1.
    store.setInt("boydressup_2_2", 0);
    store.setInt("boydressup_2_4", 0);
    store.setInt("boydressup_2_5", 1);
    store.setInt("boydressup_2_6", 7);
    records.clear();
    start(true);
    struct Case {
        const char* key;
        int value;
        bool written;
    };
    // Items 1 and 2 are written as 1 even over a stored 0. From item 3 on, a missing key or a 0 is
    // written as 0, and any other value is left alone, so 7 stays 7.
    const Case cases[] = {
        {"boydressup_1_1", 1, true},  {"boydressup_2_2", 1, true}, {"boydressup_2_3", 0, true},
        {"boydressup_2_4", 0, true},  {"boydressup_2_5", 1, false}, {"boydressup_2_6", 7, false},
        {"boydressup_5_10", 0, true},
    };
    std::vector<std::string> ops = storeOps();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        // The default of -1 tells a missing key from one that holds 0.
        EXPECT_EQ(store.getInt(k.key, -1), k.value);
        EXPECT_EQ(std::count(ops.begin(), ops.end(), std::string("set ") + k.key), k.written ? 1 : 0);
    }
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "flush"), 0);
}

TEST_F(GroomLocksTest, BadgesShowOnItemsThreeToTenOfLockedKeysOfTheCategoryOnShow) {
    // Stored before the scene opens, so the set-up keeps the 1 and item 5 starts unlocked.
    eng::Store::get().setInt("boydressup_1_5", 1);
    start();
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(badge(1, k)->isVisible(), k >= 3 && k != 5);
        // A badge is a child of the thumb, so it scrolls with the list and needs no moving of its
        // own.
        EXPECT_EQ(badge(1, k)->getParent(), panel().thumb(k));
        EXPECT_FALSE(badge(2, k)->isVisible());
    }
    EXPECT_EQ(badge(1, 5)->getOpacity(), 0);
    eng::Size big = panel().thumb(1)->getContentSize();
    EXPECT_EQ(badge(1, 4)->getPosition(), (Vec2{big.width / 2, big.height / 2}));
    // Category 2's badges sit 50 lower than category 1's on the same thumbs.
    EXPECT_EQ(badge(2, 4)->getPosition(), (Vec2{big.width / 2, big.height / 2 - 50}));
    chooseCategory(2);
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(badge(2, k)->isVisible(), k >= 3);
        EXPECT_FALSE(badge(1, k)->isVisible());
    }
    // Items 1 and 2 are free: they apply at once.
    apply(2, 2);
    EXPECT_EQ(BoyDPMainTain[2], 2);
}

TEST_F(GroomLocksTest, WithoutAVideoAtTheStartEveryItemIsFreeForTheWholeVisit) {
    LockManage = false;
    start();
    platform::callNative("nativeRewardAdLoaded");
    frames(1);
    // Proves that the flag did change in the middle of the visit. Without it the checks below
    // would pass simply because locks were still off.
    ASSERT_TRUE(LockManage);
    chooseCategory(2);
    for (int c = 1; c <= 5; ++c)
        for (int k = 1; k <= 10; ++k) EXPECT_FALSE(badge(c, k)->isVisible()) << c << "," << k;
    // Item 8 has a locked key and would open the popup in a visit with locks.
    apply(2, 8);
    EXPECT_EQ(BoyDPMainTain[2], 8);
    EXPECT_EQ(plays("popup_open.mp3"), 0);
}

TEST_F(GroomLocksTest, ALockedItemOpensThePopupAndNoClosesIt) {
    start();
    openPopupOn(4);
    VideoPopup& popup = level->videoPopup();
    EXPECT_EQ(plays("popup_open.mp3"), 1);
    // A locked item makes no click and writes no choice; the popup's own sound is the one that is
    // heard.
    EXPECT_EQ(plays("click_btn.mp3"), 0);
    EXPECT_EQ(level->getSelectedItem(1), 0);
    EXPECT_EQ(BoyDPMainTain[1], 0);
    EXPECT_EQ(popup.shade()->getPosition(), (Vec2{384, 512}));
    EXPECT_EQ(popup.shade()->getOpacity(), 255);
    EXPECT_FLOAT_EQ(popup.popup()->getScaleX(), 1);

    // The shade takes the touches: a category under it stays as it is.
    tap(centreOf(level->categoryThumb(3)));
    EXPECT_EQ(level->getCurrentCategory(), 1);

    records.clear();
    press(popup.noButton());
    // No locks the input for a while, so that taps cannot reach the scene while the popup shrinks.
    EXPECT_TRUE(level->isInputLocked());
    seconds(0.4);
    // Closed, the shade is parked far off the screen, at ten times its open position. Left in
    // place it would go on taking the touches meant for the scene.
    EXPECT_EQ(popup.shade()->getPosition(), (Vec2{3840, 5120}));
    EXPECT_EQ(popup.shade()->getOpacity(), 0);
    EXPECT_FLOAT_EQ(popup.popup()->getScaleX(), 0);
    EXPECT_EQ(rewardListener, nullptr);
    EXPECT_EQ(javaCalls("RewardVideoAD"), 0);
    EXPECT_TRUE(keyOps().empty());
    seconds(0.6);
    EXPECT_FALSE(level->isInputLocked());
    // The badge stays: the same item opens the popup again.
    openPopupOn(4);
    EXPECT_EQ(plays("popup_open.mp3"), 1);
}

TEST_F(GroomLocksTest, APopupClosedWhileItStillGrowsStaysClosed) {
    start();
    tapItem(4);
    VideoPopup& popup = level->videoPopup();
    // Past the shade's fade, in the first part of the popup's growth.
    seconds(0.25);
    // Both bounds make sure that the growth has begun and is not over, which is the moment this
    // test is about.
    ASSERT_GT(popup.popup()->getScaleX(), 0);
    ASSERT_LT(popup.popup()->getScaleX(), 1);
    // A quick finger on No, on the small, growing button.
    level->OnButtonClickVideoAd(popup.noButton(), eng::TouchEventType::Ended);
    ASSERT_TRUE(level->isInputLocked());
    // Long enough for the growth to finish if closing had not stopped it; the scale would then be
    // back at 1 and the popup open again.
    seconds(1);
    EXPECT_FLOAT_EQ(popup.popup()->getScaleX(), 0);
    EXPECT_EQ(popup.shade()->getPosition(), (Vec2{3840, 5120}));
    EXPECT_EQ(popup.shade()->getOpacity(), 0);
}

TEST_F(GroomLocksTest, OnlyAReleaseOnAButtonCountsAndNotWhileInputIsLocked) {
    start();
    openPopupOn(3);
    VideoPopup& popup = level->videoPopup();
    eng::Size s = popup.yesButton()->getContentSize();
    Vec2 yes = popup.yesButton()->convertToWorldSpace({s.width / 2, s.height / 2});
    touchWorld(TouchPhase::Began, yes);
    // Moved 300 to the side before the release, so the touch begins on Yes and ends off it.
    touchWorld(TouchPhase::Moved, {yes.x + 300, yes.y});
    touchWorld(TouchPhase::Ended, {yes.x + 300, yes.y});  // let go off the button
    touchWorld(TouchPhase::Began, yes);
    director().queueTouch(TouchPhase::Cancelled, director().convertToUI(yes));
    frames(1);
    EXPECT_EQ(javaCalls("RewardVideoAD"), 0);
    EXPECT_FLOAT_EQ(popup.popup()->getScaleX(), 1);

    // Yes checks the lock as well: the press below is a full one on the button and still asks for
    // no video.
    level->LockInput(1);
    press(popup.yesButton());
    EXPECT_EQ(javaCalls("RewardVideoAD"), 0);
    EXPECT_EQ(rewardListener, nullptr);
    seconds(1);
    press(popup.yesButton());
    EXPECT_EQ(javaCalls("RewardVideoAD"), 1);
}

TEST_F(GroomLocksTest, TheRewardUnlocksTheCategoryAskedForAndIsFlushedOnce) {
    // Gives category 2 an unlocked item of its own, so that the checks after the reward can tell
    // its badges from those of category 1.
    eng::Store::get().setInt("boydressup_2_7", 1);
    start();
    openPopupOn(3);
    records.clear();
    press(level->videoPopup().yesButton());
    // The scene registers itself when Yes is pressed, which is how the reward finds its way back.
    EXPECT_EQ(rewardListener, static_cast<RewardedAdListener*>(level));
    ASSERT_EQ(javaCalls("RewardVideoAD"), 1);
    seconds(1.1);
    // The category on show is now 2, but the reward has to go to category 1, which was on show
    // when Yes was pressed.
    chooseCategory(2);  // while the video plays
    records.clear();
    platform::callNative("nativeUserEarnedReward");
    frames(1);
    std::vector<std::string> expected;
    // The whole category is unlocked, not just the item that was tapped, in item order and with
    // one flush after the tenth key.
    for (int k = 1; k <= 10; ++k) expected.push_back("set boydressup_1_" + std::to_string(k));
    expected.push_back("flush");
    EXPECT_EQ(keyOps(), expected);
    // The registration is dropped with the reward, so a second reward call would not reach this
    // scene.
    EXPECT_EQ(rewardListener, nullptr);
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(eng::Store::get().getInt("boydressup_1_" + std::to_string(k)), 1);
        EXPECT_EQ(badge(1, k)->getOpacity(), 0);
        EXPECT_FALSE(badge(1, k)->isVisible());
        EXPECT_EQ(badge(2, k)->isVisible(), k >= 3 && k != 7);
    }
    chooseCategory(1);
    for (int k = 1; k <= 10; ++k) EXPECT_FALSE(badge(1, k)->isVisible());
    apply(1, 3);
    EXPECT_EQ(BoyDPMainTain[1], 3);

    // A later visit: category 1 is free, category 2 still locked.
    start();
    // The scene is new, so this comes from the stored keys: the set-up leaves a 1 as it is.
    for (int k = 3; k <= 10; ++k) EXPECT_FALSE(badge(1, k)->isVisible());
    chooseCategory(2);
    EXPECT_TRUE(badge(2, 3)->isVisible());
}

TEST_F(GroomLocksTest, NoLeavesAnEarlierRecordedCategoryAlone) {
    start();
    openPopupOn(3);
    press(level->videoPopup().yesButton());
    seconds(1.1);
    chooseCategory(4);
    openPopupOn(5);
    press(level->videoPopup().noButton());
    seconds(1.1);
    // Yes records the category and No does not. If No or the mere opening of the popup recorded
    // it, this would be 4.
    EXPECT_EQ(level->getRewardCategory(), 1);
    // Stands for the first video's reward arriving late, after the player has declined a second
    // one.
    level->onUserEarnedReward();
    EXPECT_EQ(eng::Store::get().getInt("boydressup_1_3"), 1);
    EXPECT_EQ(eng::Store::get().getInt("boydressup_4_5"), 0);
    EXPECT_TRUE(badge(4, 5)->isVisible());
}

// Does nothing; the tests need a listener that is not the scene, to see whose registration
// survives.
class OtherListener : public RewardedAdListener {
public:
    void onRewardAdLoaded() override {}
    void onRewardAdFailedToLoad() override {}
    void onUserEarnedReward() override {}
};

TEST_F(GroomLocksTest, ALeavingSceneClearsTheRegistrationOnlyWhileItHoldsIt) {
    start();
    openPopupOn(3);
    press(level->videoPopup().yesButton());
    ASSERT_EQ(rewardListener, static_cast<RewardedAdListener*>(level));
    runEmptyScene();
    frames(1);
    EXPECT_EQ(rewardListener, nullptr);
    // The scene is gone by now. A registration left behind would make this call run on a destroyed
    // object.
    platform::callNative("nativeUserEarnedReward");  // reaches nobody
    frames(1);

    OtherListener other;
    start();
    openPopupOn(3);
    press(level->videoPopup().yesButton());
    // Takes the place of the scene, which is still running and now leaves without holding the
    // registration.
    AdNetworkBridge::setRewardListener(&other);
    runEmptyScene();
    frames(1);
    // A scene that cleared the registration without comparing it with itself would have removed
    // the other listener here.
    EXPECT_EQ(rewardListener, &other);
    // The listener is a local of this test, so the global pointer has to be cleared before it goes
    // out of scope, or later tests would find a dangling one.
    AdNetworkBridge::removeRewardListener();
    EXPECT_EQ(errorCount(), 0);
}

}  // namespace
