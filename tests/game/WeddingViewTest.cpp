// Level 20, the wedding ceremony: the opening and its two garlands, the
// touch rules (only touch-ended waits for the lock), the garlands on the
// groom and the bride in either order, the item, the three ceremony
// pictures on their timelines and the Setho tap, the showers and Done, and
// the scene the mandap and the couple make.
#include <gtest/gtest.h>

#include <string>

#include "ToolLevelFixture.h"
#include "engine/ParticleSystem.h"
#include "levels/CompletionBursts.h"
#include "frame/Globals.h"
#include "levels/decoration/CeremonyPopups.h"
#include "levels/decoration/WeddingView.h"

namespace {

using eng::TouchPhase;
using eng::Vec2;

// The three pictures follow each other from this tool number, after the two garlands and the item.
constexpr int kFirstPopup = WeddingView::kHastMelap;
// The array counts from 0 and garlandPlace() from 1: place 1 is the groom's, place 2 the bride's.
const Vec2 kGroomPlace = WeddingView::kGarlandPlaceAt[0];
const Vec2 kBridePlace = WeddingView::kGarlandPlaceAt[1];
// The held picture and its probe ride this far above the finger, so a test that wants the probe at
// p touches p - kLift.
const Vec2 kLift{0, WeddingView::kHandLift};
const Vec2 kInTheSethoRect{450, 1000};

// Plays the wedding level in three ways: from its real opening through openGarlands(), from a
// chosen tool through openTool(), or by the full road through reachTheFirstPicture(). Timed tests
// start their clock with timedTap() and step along it with justBefore() and justAfter(), in rising
// order of time.
class WeddingTest : public ToolLevelTest<JumpingLevel<WeddingView>> {
protected:
    // Both garlands have landed and opened.
    void openGarlands() {
        seconds(3);
        // Forgets the sounds of the opening, so that a test counts just what its own touches
        // cause.
        records.clear();
    }
    eng::Sprite* icon(int t) const { return level->panelTool(t); }
    // Picks garland t at its slot and drags it until its probe stands on
    // `probeAt`.
    void placeGarland(int t, Vec2 probeAt) {
        touch(TouchPhase::Began, slot(t));
        // The garland is placed by the move, not by the release. If the probe met no free place,
        // the release below lets the garland go instead.
        touch(TouchPhase::Moved, probeAt - kLift);
        touch(TouchPhase::Ended, probeAt - kLift);
    }
    void placeBothGarlands() {
        placeGarland(WeddingView::kGroomGarland, kGroomPlace);
        placeGarland(WeddingView::kBrideGarland, kBridePlace);
    }
    // Tool t of the popups or the showers open on the panel.
    void openTool(int t) {
        // The two garlands share stage 1, so from the item on a tool's stage is its number less
        // one: tool 3 in stage 2, tool 7 in stage 6.
        startAt(t, t - 1);
        ASSERT_EQ(icon(t)->getOpacity(), LevelScene::kOpacityOpen);
    }
    eng::Sprite* popup(int t) const { return level->popups().popup(t); }
    eng::Sprite* setho() const { return popup(WeddingView::kSetho); }
    // The Setho picture has landed and waits for its tap.
    void openSetho() {
        openTool(WeddingView::kSetho);
        tap(slot(WeddingView::kSetho));
        // The tap has already used two frames, so this ends just past the landing at 0.8 s.
        seconds(0.8);
        records.clear();
    }
    bool ended() const { return logged("WeddingViewEnd"); }
    // A tool burst has just fired at p: whichever of the three patterns it
    // drew, one of these three systems stands there.
    bool burstAt(Vec2 p) const {
        const CompletionBursts& b = level->bursts();
        // The position must match exactly as well as the system being active, so a burst fired
        // elsewhere does not pass for this one.
        for (const eng::ParticleSystem* system : {b.goldStars(), b.ring(), b.confetti()})
            if (system->isActive() && system->getPosition() == p) return true;
        return false;
    }
    // Plays on to two frames before (or after) `s` seconds from the touch
    // that started `sinceTouch`, so that a step due at s is judged on
    // either side of it whatever frame it lands on.
    void justBefore(double s) { playTo(s - 2.0 / 60); }
    void justAfter(double s) { playTo(s + 2.0 / 60); }
    void playTo(double s) {
        // Rounds to whole frames since the touch began. For a step at 0.3 s, justBefore stops at
        // frame 16 and justAfter at frame 20; after a tap, which used two, that means 14 more
        // frames and then 4.
        const int target = int(s * 60 + 0.5);
        frames(target - sinceTouch);
        sinceTouch = target;
    }
    // A tap whose began starts the clock of justBefore and justAfter.
    void timedTap(Vec2 p) {
        tap(p);
        // A tap runs two frames, one for the began and one for the ended. Touches made later on
        // the same clock have to be added to sinceTouch by hand, or the next playTo runs that much
        // too far.
        sinceTouch = 2;
    }
    // The real road to the first ceremony picture: both garlands, then the item.
    void reachTheFirstPicture() {
        openGarlands();
        placeBothGarlands();
        // Waits for the item's icon to slide in and for the lock of the new stage to pass, since a
        // release is dropped while the input is locked.
        seconds(1.1);
        touch(TouchPhase::Began, slot(WeddingView::kItem));
        // The probe stands 55 higher, at y 495, inside the target rectangle from 458 to 538, so
        // this move places the item.
        touch(TouchPhase::Moved, {320, 440});
        touch(TouchPhase::Ended, {320, 440});
        seconds(1.1);
        ASSERT_EQ(icon(kFirstPopup)->getOpacity(), LevelScene::kOpacityOpen);
        records.clear();
    }

    // Frames run since the timed touch began, that touch's own frame included.
    int sinceTouch = 0;
};

// ---------------------------------------------------------------- the opening

TEST_F(WeddingTest, TheIconsWaitOffToTheRightAtUsedOpacityOnThePanelsZ) {
    EXPECT_EQ(level->getBottomPanel()->getPosition(), (Vec2{320, 42}));
    EXPECT_EQ(level->getBottomPanel()->getLocalZOrder(), 15);
    for (int t = 1; t <= 7; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(icon(t)->getPosition(), (slot(t) + Vec2{1500, 0}));
        EXPECT_EQ(icon(t)->getOpacity(), LevelScene::kOpacityUsed);
        EXPECT_EQ(icon(t)->getLocalZOrder(), 15);
        // Garlands and item are carried and have a held picture. The ceremony pictures and the
        // showers are only tapped, so moveTool() is null for them.
        EXPECT_EQ(level->moveTool(t) != nullptr, t <= WeddingView::kItem);
    }
    EXPECT_EQ(level->getHitProbe()->getPosition(), LevelScene::kParkPoint);
    EXPECT_EQ(level->getHitProbe()->getLocalZOrder(), -10);
}

TEST_F(WeddingTest, TheFirstGarlandOpensWhileItSlidesAndBothOpenOnceTheyHaveLanded) {
    seconds(1.5);
    // Opened by the first-tool timer before it has landed.
    EXPECT_EQ(icon(1)->getOpacity(), LevelScene::kOpacityOpen);
    // Open and still moving: the opacity says it can be picked although it is not on its slot yet.
    // AGarlandPickedWhileItSlidesInIsPutOnItsSlotAndComesBackThere builds on this.
    EXPECT_NE(icon(1)->getPosition(), slot(1));
    EXPECT_NE(icon(1)->getActionByTag(ToolScene::kOpenPulseTag), nullptr);
    EXPECT_EQ(icon(2)->getOpacity(), LevelScene::kOpacityUsed);
    seconds(1.2);  // 2.7 s: icon 2 has landed and still squashes
    EXPECT_EQ(icon(2)->getPosition(), slot(2));
    // Standing on the slot is not enough; the second icon opens once its squash has ended too,
    // between 2.7 and 2.8 s.
    EXPECT_EQ(icon(2)->getOpacity(), LevelScene::kOpacityUsed);
    seconds(0.1);
    EXPECT_EQ(icon(2)->getOpacity(), LevelScene::kOpacityOpen);
    EXPECT_EQ(icon(1)->getPosition(), slot(1));
    // Both icons are open, yet the current tool stays 1 until a pick says otherwise.
    EXPECT_EQ(level->getCurrentTool(), 1);
}

// ---------------------------------------------------------------- the touch rules

TEST_F(WeddingTest, TouchBeganAndMovedActDuringTheLockAndOnlyTouchEndedWaitsForIt) {
    openGarlands();
    // Ten seconds outlast the whole test, so everything below happens under the lock.
    level->LockInput(10);
    ASSERT_TRUE(level->isInputLocked());
    touch(TouchPhase::Began, slot(1));
    EXPECT_TRUE(level->isHeld());
    EXPECT_FALSE(icon(1)->isVisible());
    touch(TouchPhase::Moved, {300, 400});
    // 400 + 55 = 455: the picture follows the finger at its lift, locked or not.
    EXPECT_EQ(level->moveTool(1)->getPosition(), (Vec2{300, 455}));
    // A release and a system cancel while locked are dropped: still in hand.
    touch(TouchPhase::Ended, {300, 400});
    EXPECT_TRUE(level->isHeld());
    // A new touch while the garland is still in hand: it picks nothing else, and its cancel is
    // dropped just as the release was.
    touch(TouchPhase::Began, {300, 400});
    touch(TouchPhase::Cancelled, {300, 400});
    EXPECT_TRUE(level->isHeld());
    // The next touch's move drags it on and places it, lock or not.
    touch(TouchPhase::Began, {300, 400});
    touch(TouchPhase::Moved, {310, 420});
    EXPECT_EQ(level->moveTool(1)->getPosition(), (Vec2{310, 475}));
    touch(TouchPhase::Moved, kGroomPlace - kLift);
    EXPECT_TRUE(level->garlandPlace(1)->isVisible());
    // Placing ends the hold inside the move, so no release is needed for it and the lock does not
    // matter.
    EXPECT_FALSE(level->isHeld());
}

TEST_F(WeddingTest, ALetGoOrACancelSnapsTheToolBackQuietlyAndLocksNothing) {
    for (TouchPhase end : {TouchPhase::Ended, TouchPhase::Cancelled}) {
        SCOPED_TRACE(end == TouchPhase::Ended ? "released" : "cancelled");
        // Each ending gets a fresh level, so the single click counted at the end belongs to one
        // pick.
        rebuild();
        openGarlands();
        touch(TouchPhase::Began, slot(2));
        touch(TouchPhase::Moved, {400, 400});
        touch(end, {400, 400});
        EXPECT_FALSE(level->isHeld());
        EXPECT_TRUE(icon(2)->isVisible());
        EXPECT_EQ(icon(2)->getPosition(), slot(2));
        EXPECT_EQ(icon(2)->getOpacity(), LevelScene::kOpacityOpen);
        EXPECT_NE(icon(2)->getActionByTag(ToolScene::kOpenPulseTag), nullptr);
        EXPECT_EQ(level->moveTool(2)->getPosition(), LevelScene::kParkPoint);
        // With no flight there is nothing to wait for, and the next pick can follow at once.
        EXPECT_FALSE(level->isInputLocked());
        EXPECT_EQ(plays("Panel Exit.mp3"), 0);
        EXPECT_EQ(plays("click_btn.mp3"), 1);  // the pick's only
    }
}

TEST_F(WeddingTest, ACancelOnDoneOrInTheSethoPictureIsNoTap) {
    openSetho();
    // A cancel comes without an ended, and pictures and Done must take neither a tap nor a click
    // from it.
    touch(TouchPhase::Cancelled, kInTheSethoRect);
    EXPECT_EQ(setho()->getOpacity(), LevelScene::kOpacityOpen);
    EXPECT_EQ(plays("click_btn.mp3"), 0);

    openTool(WeddingView::kShowers);
    // The first shower is what brings up the Done button that the cancel is then aimed at.
    tap(slot(WeddingView::kShowers));
    records.clear();
    touch(TouchPhase::Cancelled, WeddingView::kDoneAt);
    // Done would end the level after 1.5 s, so two seconds without an end show that nothing was
    // started.
    seconds(2);
    EXPECT_EQ(level->getDoneButton()->getOpacity(), LevelScene::kOpacityOpen);
    EXPECT_FALSE(ended());
}

// ---------------------------------------------------------------- garlands

TEST_F(WeddingTest, TheGarlandRidesAboveTheFingerWithAFloorOnMovesButNotAtThePick) {
    openGarlands();
    const Vec2 low{234, 130};  // the icon's lower part
    touch(TouchPhase::Began, low);
    ASSERT_TRUE(level->isHeld());
    // 130 + 55 = 185, which is under the floor of 205. The pick lets it stand there; the first
    // move does not.
    EXPECT_EQ(level->moveTool(1)->getPosition(), low + kLift);
    touch(TouchPhase::Moved, {240, 20});
    // 20 + 55 = 75 is raised to the floor of 205. Further up, 300 + 55 = 355 passes unchanged.
    EXPECT_EQ(level->moveTool(1)->getPosition(), (Vec2{240, 205}));
    EXPECT_EQ(level->getHitProbe()->getPosition(), (Vec2{240, 205}));
    touch(TouchPhase::Moved, {250, 300});
    EXPECT_EQ(level->moveTool(1)->getPosition(), (Vec2{250, 355}));
}

TEST_F(WeddingTest, EitherGarlandGoesOnEitherPersonInEitherOrderAndTheStageEndsWithBoth) {
    struct Case {
        const char* name;
        int first;
        Vec2 firstAt;
        int second;
        Vec2 secondAt;
        int toolBetween;  // currentTool once the first is placed
    };
    // toolBetween is 2 in all three cases: after garland 1 the next tool is 2, and after garland 2
    // the number simply stays. The number alone therefore does not tell which garland is left; the
    // icons do.
    const Case cases[] = {
        {"groom's, then bride's", 1, kGroomPlace, 2, kBridePlace, 2},
        {"second garland on the groom first", 2, kGroomPlace, 1, kBridePlace, 2},
        {"first garland on the bride", 1, kBridePlace, 2, kGroomPlace, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rebuild();
        openGarlands();
        placeGarland(c.first, c.firstAt);
        // The place comes from where the garland was put, not from which garland it was, since
        // either may go to either person.
        const int firstPlace = c.firstAt == kGroomPlace ? 1 : 2;
        EXPECT_TRUE(level->garlandPlace(firstPlace)->isVisible());
        EXPECT_FALSE(level->garlandPlace(3 - firstPlace)->isVisible());
        // A placed garland is gone for good: its icon goes to 0, not to the dimmed value of a tool
        // that waits.
        EXPECT_EQ(icon(c.first)->getOpacity(), 0);
        EXPECT_EQ(level->moveTool(c.first)->getPosition(), LevelScene::kParkPoint);
        EXPECT_EQ(level->getCurrentTool(), c.toolBetween);
        // The other garland is open and pulsing, whichever went first.
        EXPECT_EQ(icon(c.second)->getOpacity(), LevelScene::kOpacityOpen);
        EXPECT_NE(icon(c.second)->getActionByTag(ToolScene::kOpenPulseTag), nullptr);
        EXPECT_EQ(plays("PARTICLE1.mp3"), 1);
        EXPECT_TRUE(burstAt(c.firstAt));
        EXPECT_EQ(praises(), 1);
        // One garland does not end the stage. It takes both, in whatever order, to bring up the
        // item.
        EXPECT_EQ(level->getToolStage(), 1);

        placeGarland(c.second, c.secondAt);
        EXPECT_EQ(icon(c.second)->getOpacity(), 0);
        EXPECT_EQ(level->getCurrentTool(), WeddingView::kItem);
        EXPECT_EQ(level->getToolStage(), 2);
        EXPECT_EQ(praises(), 2);
    }
}

TEST_F(WeddingTest, PlacingTheFirstGarlandAfterTheSecondDoesNotReopenTheSecond) {
    openGarlands();
    placeGarland(2, kBridePlace);
    EXPECT_EQ(level->getCurrentTool(), 2);
    touch(TouchPhase::Began, slot(1));
    // A pick among the two open garlands makes the picked one current, so the number can go back
    // from 2 to 1.
    EXPECT_EQ(level->getCurrentTool(), 1);
    touch(TouchPhase::Moved, kGroomPlace - kLift);
    // Tool 2 for a moment, with its icon left at 0 and still, then the stage.
    EXPECT_EQ(icon(2)->getOpacity(), 0);
    EXPECT_EQ(icon(2)->getActionByTag(ToolScene::kOpenPulseTag), nullptr);
    EXPECT_EQ(level->getToolStage(), 2);
    EXPECT_EQ(level->getCurrentTool(), WeddingView::kItem);
    seconds(0.5);
    EXPECT_EQ(icon(WeddingView::kItem)->getOpacity(), LevelScene::kOpacityOpen);
}

TEST_F(WeddingTest, AProbeOverBothFreePlacesPutsTheGarlandOnTheGroom) {
    openGarlands();
    touch(TouchPhase::Began, slot(2));
    level->getHitProbe()->setScale(10);  // 400 wide: over both places at once
    // (320, 581) lies between the two places. Place 1 is tried first and takes the garland, and
    // one move fills one place.
    touch(TouchPhase::Moved, Vec2{320, 581} - kLift);
    EXPECT_TRUE(level->garlandPlace(1)->isVisible());
    EXPECT_FALSE(level->garlandPlace(2)->isVisible());
}

TEST_F(WeddingTest, AHiddenPlaceIsATargetAndAShownOneIsPassedOver) {
    openGarlands();
    ASSERT_FALSE(level->garlandPlace(1)->isVisible());
    placeGarland(1, kGroomPlace);
    // Garland 2 over the groom's place, now shown: nothing; then the bride's.
    touch(TouchPhase::Began, slot(2));
    // Visibility doubles as the mark of a place: hidden means free, shown means taken. The garland
    // stays in hand over a taken one and can still be carried on.
    touch(TouchPhase::Moved, kGroomPlace - kLift);
    EXPECT_TRUE(level->isHeld());
    EXPECT_EQ(praises(), 1);
    touch(TouchPhase::Moved, kBridePlace - kLift);
    EXPECT_TRUE(level->garlandPlace(2)->isVisible());
    EXPECT_FALSE(level->isHeld());
}

TEST_F(WeddingTest, APlacedGarlandDropsOntoItsPlaceFromAHundredAbove) {
    openGarlands();
    placeGarland(1, kGroomPlace);
    eng::Sprite* place = level->garlandPlace(1);
    // It starts falling in the frame it is placed.
    EXPECT_EQ(place->getPositionX(), kGroomPlace.x);
    // The placing move and the release have run a frame each, so the fall has begun but is still
    // within 10 of its start.
    EXPECT_GT(place->getPositionY(), kGroomPlace.y + 90);
    EXPECT_LE(place->getPositionY(), kGroomPlace.y + 100);
    seconds(0.5);
    EXPECT_EQ(place->getPosition(), kGroomPlace);
}

TEST_F(WeddingTest, AGarlandPickedWhileItSlidesInIsPutOnItsSlotAndComesBackThere) {
    seconds(1.6);  // icon 1 is open and still on its way in
    const Vec2 onTheWay = icon(1)->getPosition();
    ASSERT_NE(onTheWay, slot(1));
    ASSERT_EQ(icon(1)->getOpacity(), LevelScene::kOpacityOpen);
    touch(TouchPhase::Began, onTheWay);
    ASSERT_TRUE(level->isHeld());
    // The pick ends the slide and sets the icon on its slot. Were it left where it was caught, a
    // later snap-back would show it there.
    EXPECT_EQ(icon(1)->getPosition(), slot(1));
    touch(TouchPhase::Moved, {300, 400});
    seconds(1);  // the opening lock is over
    touch(TouchPhase::Ended, {300, 400});
    EXPECT_TRUE(icon(1)->isVisible());
    EXPECT_EQ(icon(1)->getPosition(), slot(1));
    // Time enough for a slide that had merely been paused to show itself by moving the icon again.
    seconds(2);
    EXPECT_EQ(icon(1)->getPosition(), slot(1));
}

// The later icons open as their slide starts; one taken on its way (here in
// its overshoot) stops on its slot, not where the slide was cut off.
TEST_F(WeddingTest, AnIconTakenWhileItSlidesInStopsOnItsSlot) {
    for (int t : {WeddingView::kItem, WeddingView::kShowers}) {
        SCOPED_TRACE(t);
        rebuild();
        if (t == WeddingView::kItem) {
            openGarlands();
            placeBothGarlands();
        } else {
            // Starts one tool early and lets NextStage() bring the showers in, because openTool()
            // would not show their icon on its way.
            startAt(WeddingView::kSetho, 5);
            level->NextStage(0.5f);
        }
        // Late in the slide, where the icon has run past its slot but is already open.
        seconds(0.7);
        const Vec2 onTheWay = icon(t)->getPosition();
        ASSERT_NE(onTheWay, slot(t));
        ASSERT_EQ(icon(t)->getOpacity(), LevelScene::kOpacityOpen);
        touch(TouchPhase::Began, onTheWay);
        EXPECT_EQ(icon(t)->getPosition(), slot(t));
        // The release comes at the point of the touch, not at the slot, and must not move the icon
        // from there.
        touch(TouchPhase::Ended, onTheWay);
        seconds(2);
        EXPECT_EQ(icon(t)->getPosition(), slot(t));
        EXPECT_EQ(icon(t)->getOpacity(), LevelScene::kOpacityOpen);
    }
}

// ---------------------------------------------------------------- the item

TEST_F(WeddingTest, TheItemIconTakesItsHeldPictureWhileHeldAndItsOwnWhenLetGo) {
    openTool(WeddingView::kItem);
    touch(TouchPhase::Began, slot(WeddingView::kItem));
    ASSERT_TRUE(level->isHeld());
    eng::Sprite* item = icon(WeddingView::kItem);
    // Unlike the garlands, the item's icon stays on the panel during the hold and just changes its
    // picture.
    EXPECT_TRUE(item->isVisible());
    EXPECT_EQ(item->getFileName(), "Wedding_PnlTool_2_1.png");
    seconds(0.5);
    EXPECT_NEAR(item->getScaleX(), 0.9f, 0.01f);  // the squeeze
    // Far from the target rectangle, so the release is a let-go and not a placing.
    touch(TouchPhase::Moved, {100, 900});
    touch(TouchPhase::Ended, {100, 900});
    EXPECT_EQ(item->getFileName(), "Wedding_PnlTool_2.png");
    EXPECT_EQ(level->moveTool(WeddingView::kItem)->getPosition(), LevelScene::kParkPoint);
    EXPECT_EQ(plays("Panel Exit.mp3"), 0);
}

TEST_F(WeddingTest, TheItemIsPlacedWhenItsProbeMeetsTheTargetRectangleEdgesIncluded) {
    // The probe (40 x 40) stands 55 above the finger: its box meets the
    // rectangle (255, 458)-(385, 538) from a centre at y 438, y 558 or x 405,
    // judged half a unit either side.
    struct Case {
        Vec2 finger;
        bool placed;
    };
    // One trace for the lower edge: finger y 382.5 puts the probe's centre at 437.5 and its top at
    // 457.5, short of 458. At 383.5 the top is at 458.5 and the item is placed.
    const Case cases[] = {
        {{320, 382.5f}, false}, {{320, 383.5f}, true}, {{405.5f, 440}, false},
        {{404.5f, 440}, true},  {{320, 503.5f}, false}, {{320, 502.5f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.finger.x << ", " << c.finger.y);
        rebuild();
        openTool(WeddingView::kItem);
        touch(TouchPhase::Began, slot(WeddingView::kItem));
        touch(TouchPhase::Moved, c.finger);
        touch(TouchPhase::Ended, c.finger);
        EXPECT_EQ(level->getItemPlace()->isVisible(), c.placed);
        // A miss ends here; the checks below hold for a placed item.
        if (!c.placed) continue;
        EXPECT_EQ(level->getItemPlace()->getPosition(), WeddingView::kItemPlaceAt);
        EXPECT_EQ(icon(WeddingView::kItem)->getOpacity(), 0);
        EXPECT_FALSE(level->isHeld());
        EXPECT_TRUE(burstAt(WeddingView::kItemPlaceAt));
        EXPECT_EQ(praises(), 1);
        EXPECT_EQ(level->getCurrentTool(), kFirstPopup);
    }
}

// ---------------------------------------------------------------- the ceremony pictures

TEST_F(WeddingTest, TheTwoPicturesThatPlayByThemselvesKeepTheirTimeline) {
    // Both pictures run the same course from the tap: in from 0.3 s, landed by 0.8, burst at 1.8,
    // closing at 2.8, next stage at 3.3.
    for (int t : {WeddingView::kHastMelap, WeddingView::kMangalFera}) {
        SCOPED_TRACE(t);
        rebuild();
        openTool(t);
        timedTap(slot(t));
        const int stage = level->getToolStage();
        eng::Sprite* board = popup(t);
        // Taken after the tap: the board does not stir before 0.3 s, so this is still its waiting
        // place.
        const Vec2 waiting = board->getPosition();
        // The icon drops below the open value at once, so a second tap cannot start the picture
        // again.
        EXPECT_EQ(icon(t)->getOpacity(), LevelScene::kOpacityIdle);
        EXPECT_EQ(plays("click_btn.mp3"), 1);
        justBefore(0.3);
        EXPECT_EQ(plays("Panel Entry.mp3"), 0);
        EXPECT_EQ(board->getPosition(), waiting);
        justAfter(0.3);
        EXPECT_EQ(plays("Panel Entry.mp3"), 1);
        EXPECT_LT(board->getPositionY(), waiting.y);
        justAfter(0.8);
        EXPECT_EQ(board->getPosition(), CeremonyPopups::kShownAt);
        justAfter(1.0);
        EXPECT_EQ(level->popups().dim()->getOpacity(), 255);
        justBefore(1.8);
        EXPECT_EQ(plays("PARTICLE1.mp3"), 0);
        justAfter(1.8);
        EXPECT_EQ(plays("PARTICLE1.mp3"), 1);
        EXPECT_TRUE(burstAt(CeremonyPopups::kShownAt));
        EXPECT_EQ(praises(), 1);
        justBefore(2.8);
        EXPECT_EQ(plays("close_popup.mp3"), 0);
        // The picture stands still for the second between the burst and its closing, so the burst
        // is seen on it.
        EXPECT_EQ(board->getPosition(), CeremonyPopups::kShownAt);
        justAfter(2.8);
        EXPECT_EQ(plays("close_popup.mp3"), 1);
        justBefore(3.3);
        EXPECT_EQ(level->getToolStage(), stage);
        justAfter(3.3);
        EXPECT_EQ(board->getPosition(), (Vec2{320, 2668}));
        EXPECT_EQ(level->popups().dim()->getOpacity(), 0);
        // The stage changes when the board has left, not when it starts to leave, so the next icon
        // does not slide in under the picture.
        EXPECT_EQ(level->getToolStage(), stage + 1);
        EXPECT_EQ(level->getCurrentTool(), t + 1);
        EXPECT_EQ(plays("Tool Entry & Exit 1.mp3"), 1);
    }
}

TEST_F(WeddingTest, WhileAPictureRunsNoIconReacts) {
    reachTheFirstPicture();
    tap(slot(kFirstPopup));
    seconds(1);
    records.clear();
    // Nine taps in all take 18 frames, 0.3 s, so the last one still falls long before the picture
    // closes at 2.8 s.
    for (int t = 1; t <= 7; ++t) tap(slot(t));
    tap(WeddingView::kDoneAt);
    tap(kInTheSethoRect);
    EXPECT_EQ(plays("click_btn.mp3"), 0);
    EXPECT_FALSE(level->isHeld());
    EXPECT_FALSE(level->getDoneButton()->isVisible());
    EXPECT_EQ(level->getCurrentTool(), kFirstPopup);
    EXPECT_EQ(icon(kFirstPopup + 1)->getOpacity(), LevelScene::kOpacityUsed);
}

TEST_F(WeddingTest, TheSethoPictureLandsAndOpensWithItsHintShowing) {
    openTool(WeddingView::kSetho);
    timedTap(slot(WeddingView::kSetho));
    justBefore(0.8);
    // Idle until it has landed. The picture takes its tap by the same rule as an icon, at the open
    // opacity, so this value is what refuses the early tap.
    EXPECT_EQ(setho()->getOpacity(), LevelScene::kOpacityIdle);
    EXPECT_FALSE(level->popups().headMove()->isVisible());
    // Too early: no tap.
    tap(kInTheSethoRect);
    // Adds the early tap's two frames to the clock, so that justAfter(0.8) still means 0.8 s from
    // the icon's tap.
    sinceTouch += 2;
    EXPECT_FALSE(level->getSethoMark()->isVisible());
    justAfter(0.8);
    EXPECT_EQ(setho()->getOpacity(), LevelScene::kOpacityOpen);
    EXPECT_EQ(setho()->getPosition(), CeremonyPopups::kShownAt);
    EXPECT_TRUE(level->popups().headMove()->isVisible());
    EXPECT_EQ(plays("click_btn.mp3"), 1);  // the icon's only
    // The hint bobs from its place up 30 and back, for ever.
    for (int i = 0; i < 90; ++i) {
        frames(1);
        const float y = level->popups().headMove()->getPositionY();
        // 90 frames are a second and a half of bobbing. Both bounds are checked in every frame, so
        // a hint that drifted a little further each round would be caught.
        EXPECT_GE(y, 703);
        EXPECT_LE(y, 733);
    }
}

TEST_F(WeddingTest, TheSethoTapCountsAnywhereInItsRectangleAndNowhereElse) {
    const Vec2 corner = CeremonyPopups::SethoTapRect.origin;
    const Vec2 far{CeremonyPopups::SethoTapRect.maxX(), CeremonyPopups::SethoTapRect.maxY()};
    struct Case {
        Vec2 at;
        bool taken;
    };
    // The two opposite corners belong to the rectangle, and a single unit outside an edge is
    // already a miss.
    const Case cases[] = {
        {corner, true}, {far, true}, {{corner.x - 1, 900}, false}, {{400, corner.y - 1}, false},
        {{far.x + 1, 900}, false}, {{337 + 20, 390 + 228}, false},  // on the fill, below the rectangle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y);
        rebuild();
        openSetho();
        tap(c.at);
        // A taken tap dims the picture to the idle value, which also closes it to further taps; a
        // missed one leaves it open for another try.
        EXPECT_EQ(setho()->getOpacity(), c.taken ? LevelScene::kOpacityIdle : LevelScene::kOpacityOpen);
        EXPECT_EQ(level->getSethoMark()->isVisible(), c.taken);
    }
}

TEST_F(WeddingTest, TheSethoTapFillsThePictureMarksTheBrideAndEndsTheStage) {
    openSetho();
    const int stage = level->getToolStage();
    touch(TouchPhase::Began, kInTheSethoRect);
    // One frame only, as the finger is still down: the tap acts at touch-began and the clock
    // starts there.
    sinceTouch = 1;
    EXPECT_EQ(setho()->getOpacity(), LevelScene::kOpacityIdle);
    EXPECT_EQ(plays("click_btn.mp3"), 1);
    EXPECT_FALSE(level->popups().headMove()->isVisible());
    EXPECT_TRUE(level->getSethoMark()->isVisible());
    // A second tap is no tap.
    touch(TouchPhase::Ended, kInTheSethoRect);
    tap(kInTheSethoRect);
    // One frame for the release and two for the second tap.
    sinceTouch += 3;
    EXPECT_EQ(plays("click_btn.mp3"), 1);
    justBefore(0.5);
    // The fill fades in over half a second, so it is short of 255 just before that and full just
    // after.
    EXPECT_LT(level->popups().sethoFill()->getOpacity(), 255);
    justAfter(0.5);
    EXPECT_EQ(level->popups().sethoFill()->getOpacity(), 255);
    justBefore(1);
    EXPECT_EQ(plays("PARTICLE1.mp3"), 0);
    EXPECT_EQ(level->popups().dim()->getOpacity(), 255);
    justAfter(1);
    EXPECT_EQ(plays("PARTICLE1.mp3"), 1);
    EXPECT_TRUE(burstAt(CeremonyPopups::kSethoBurstAt));
    EXPECT_EQ(praises(), 1);
    justBefore(2);
    EXPECT_EQ(plays("close_popup.mp3"), 0);
    EXPECT_EQ(setho()->getPosition(), CeremonyPopups::kShownAt);
    justAfter(2);
    EXPECT_EQ(plays("close_popup.mp3"), 1);
    // The dim is gone as the picture starts to leave, half a second before the stage changes.
    EXPECT_EQ(level->popups().dim()->getOpacity(), 0);
    justBefore(2.5);
    EXPECT_EQ(level->getToolStage(), stage);
    justAfter(2.5);
    EXPECT_EQ(setho()->getPosition(), (Vec2{320, 1668}));
    EXPECT_EQ(level->getToolStage(), stage + 1);
    EXPECT_EQ(level->getCurrentTool(), WeddingView::kShowers);
    // The mark stays on the bride, at her scale, and the fill in the picture.
    seconds(5);
    EXPECT_TRUE(level->getSethoMark()->isVisible());
    // As a child of the bride's figure the mark takes her scale and moves with her, and it does
    // not depend on the picture that has left.
    EXPECT_EQ(level->getSethoMark()->getParent(), level->couple().bride.figure);
    EXPECT_EQ(level->popups().sethoFill()->getOpacity(), 255);
}

// ---------------------------------------------------------------- showers and Done

TEST_F(WeddingTest, ShowersRunInTurnOneAtATimeAndTheFirstBringsUpDone) {
    openTool(WeddingView::kShowers);
    EXPECT_FALSE(level->getDoneButton()->isVisible());
    // Three showers in a ring: after the third comes the first again.
    const int expected[] = {1, 2, 3, 1, 2};
    int taps = 0;
    for (int shower : expected) {
        tap(slot(WeddingView::kShowers));
        ++taps;
        EXPECT_EQ(level->getFlowerIndex(), shower);
        // Checks every shower after each tap, so one that went on running beside the next would
        // show up.
        for (int k = 1; k <= WeddingView::kFlowerShowers; ++k)
            EXPECT_EQ(level->flowerShower(k)->isActive(), k == shower) << "tap " << taps << ", shower " << k;
        EXPECT_TRUE(level->getDoneButton()->isVisible());
        // The icon stays open, as showers may be repeated until Done is tapped.
        EXPECT_EQ(icon(WeddingView::kShowers)->getOpacity(), LevelScene::kOpacityOpen);
        EXPECT_EQ(plays("spa_glitter.mp3"), taps);
    }
}

TEST_F(WeddingTest, DoneEndsTheLevelOnceOneAndAHalfSecondsLater) {
    openTool(WeddingView::kShowers);
    tap(slot(WeddingView::kShowers));
    records.clear();
    eng::Sprite* done = level->getDoneButton();
    touch(TouchPhase::Began, WeddingView::kDoneAt);
    EXPECT_EQ(done->getOpacity(), LevelScene::kOpacityIdle);
    // The showers close together with Done, so no new shower can start while the level is ending.
    EXPECT_EQ(icon(WeddingView::kShowers)->getOpacity(), LevelScene::kOpacityIdle);
    EXPECT_EQ(plays("click_btn.mp3"), 1);
    touch(TouchPhase::Ended, WeddingView::kDoneAt);
    // Done again, and the showers: nothing.
    tap(WeddingView::kDoneAt);
    tap(slot(WeddingView::kShowers));
    EXPECT_EQ(plays("click_btn.mp3"), 1);
    EXPECT_EQ(level->getFlowerIndex(), 1);
    // The touches since the began have used six frames, and 26 more make 32: two frames past 0.5
    // s. The two waits below keep that margin for 1 s and 1.5 s.
    seconds(0.5 - 4.0 / 60);
    EXPECT_EQ(done->getOpacity(), 0);
    seconds(0.5);  // 1 s
    EXPECT_EQ(plays("Panel Exit.mp3"), 1);
    EXPECT_FALSE(ended());
    // The panel leaves at 1 s but Next is not offered until the end itself, half a second later.
    EXPECT_FALSE(NextBtnShow);
    seconds(0.5);  // 1.5 s
    EXPECT_TRUE(ended());
    EXPECT_TRUE(NextBtnShow);
    EXPECT_EQ(icon(WeddingView::kShowers)->getPositionX(), ToolScene::kExitX);
    seconds(3);
    int ends = 0;
    // Adds 1 for each end event. The three seconds before it give a second end, from the repeated
    // tap on Done, time to appear.
    for (auto& r : records) ends += r.ev == "event" && textOf(r, "name") == "WeddingViewEnd";
    EXPECT_EQ(ends, 1);
}

TEST_F(WeddingTest, TheBackKeyDoesNothingAndNextOnlyFollowsDone) {
    openGarlands();
    director().queueKey(6, false);
    // Runs the queued key through the level before the checks.
    frames(2);
    EXPECT_FALSE(NextBtnShow);
    // The level's own scene is still the one running, so the key has not led out of it.
    EXPECT_EQ(director().getRunningScene(), level->getParent());
}

// ---------------------------------------------------------------- the scene

TEST_F(WeddingTest, TheMandapPartsTakeTheirZInPartOrderOverTheFloorAndTheStars) {
    for (int c = 1; c <= WeddingView::kMandapParts; ++c) {
        SCOPED_TRACE(c);
        const MandapPartPlace& place = MandapSet::partPlace(c);
        eng::Sprite* part = level->mandapPart(c);
        EXPECT_EQ(part->getFileName(), "Mandap_UseItm_" + std::to_string(c) + "_0.png");
        EXPECT_EQ(part->getPosition(), place.at);
        EXPECT_EQ(part->getAnchorPoint(), place.anchor);
        EXPECT_EQ(part->getLocalZOrder(), place.z);
        EXPECT_EQ(part->getOpacity(), LevelScene::kOpacityIdle);
    }
    // Equal z: the later part draws over the earlier one.
    EXPECT_GT(drawingIndex(level->mandapPart(5)), drawingIndex(level->mandapPart(3)));
    // Parts 7 and 10 are such a pair too. Their order rests on the order in which they were added,
    // so building the parts in another order would change the picture without changing any z.
    EXPECT_GT(drawingIndex(level->mandapPart(10)), drawingIndex(level->mandapPart(7)));

    // The floor at z 4 with the stars after it, and no bubbles.
    eng::Sprite* floor = level->getBackground();
    EXPECT_EQ(floor->getLocalZOrder(), 4);
    int sparkles = 0;
    for (auto& child : level->getGameLayer()->getChildren()) {
        auto* system = dynamic_cast<eng::ParticleSystem*>(child.get());
        // The stars are told from other particle systems by standing at the middle of the screen;
        // the flower showers, at y 1150, are skipped.
        if (!system || system->getPosition() != Vec2{320, 568}) continue;
        ++sparkles;
        EXPECT_EQ(system->getLocalZOrder(), 4);
        EXPECT_GT(drawingIndex(system), drawingIndex(floor));
    }
    // Exactly one system there: a second one in the middle, such as bubbles, would make it two.
    EXPECT_EQ(sparkles, 1);
}

TEST_F(WeddingTest, TheCoupleSitsAtTheWeddingRowWithTheSethoMarkHiddenOnTheBride) {
    const Couple& couple = level->couple();
    EXPECT_EQ(couple.groom.body->getPosition(), (Vec2{170, 505}));
    EXPECT_EQ(couple.bride.figure->getPosition(), (Vec2{464, 504}));
    // The groom is placed by his body and the bride by her figure, so both are reached through
    // their common base for the same checks.
    const eng::Node* figures[] = {couple.groom.body, couple.bride.figure};
    for (const eng::Node* figure : figures) {
        EXPECT_EQ(figure->getLocalZOrder(), 5);
        EXPECT_FLOAT_EQ(figure->getScaleX(), 0.5f);
    }
    // Drawn over the chair and the fire (equal z, added later).
    EXPECT_GT(drawingIndex(couple.groom.body), drawingIndex(level->mandap().fire));
    eng::Sprite* mark = level->getSethoMark();
    EXPECT_EQ(mark->getParent(), couple.bride.figure);
    // In the bride's own coordinates, not the screen's, since she is its parent and is drawn at
    // half size.
    EXPECT_EQ(mark->getPosition(), (Vec2{339, 928}));
    EXPECT_EQ(mark->getLocalZOrder(), 5);
    EXPECT_FALSE(mark->isVisible());
    for (int k = 1; k <= 2; ++k) {
        EXPECT_FALSE(level->garlandPlace(k)->isVisible());
        EXPECT_EQ(level->garlandPlace(k)->getLocalZOrder(), 10);
    }
    EXPECT_FALSE(level->getItemPlace()->isVisible());
}

TEST_F(WeddingTest, TheShowersWaitStoppedAtTheTopAndDonePulsesHiddenFromTheStart) {
    for (int k = 1; k <= WeddingView::kFlowerShowers; ++k) {
        EXPECT_FALSE(level->flowerShower(k)->isActive());
        EXPECT_EQ(level->flowerShower(k)->getPosition(), (Vec2{320, 1150}));
        // Above the couple at 5 and the garland places at 10, so petals fall in front of them, but
        // under the panel at 15.
        EXPECT_EQ(level->flowerShower(k)->getLocalZOrder(), 14);
    }
    eng::Sprite* done = level->getDoneButton();
    EXPECT_FALSE(done->isVisible());
    EXPECT_EQ(done->getLocalZOrder(), 20);
    seconds(0.5);
    // The pulse runs from the start although the button is hidden: up to 1.1 at half a second and
    // back to 1.0 at one. Showing the button later needs no new action.
    EXPECT_NEAR(done->getScaleX(), 1.1f, 0.01f);
    seconds(0.5);
    EXPECT_NEAR(done->getScaleX(), 1.0f, 0.01f);
}

}  // namespace
