// Level 6, the groom's face spa, played through touches.
#include <gtest/gtest.h>

#include <string>

#include "ToolLevelFixture.h"
#include "engine/Director.h"
#include "frame/AppDelegate.h"
#include "frame/LevelTable.h"
#include "levels/spa/BoySpaView.h"

namespace {

using eng::TouchPhase;
using eng::Vec2;

using BoySpaAt = JumpingLevel<BoySpaView>;

class BoySpaViewTest : public ToolLevelTest<BoySpaAt> {
protected:
    // Only puts the finger down on the tool's slot. The tool stays in the hand until a test sends
    // Ended or the work finishes.
    void pickAt(int t) { touch(TouchPhase::Began, level->toolSpec(t)->slot); }
    // A check point carries its state in its opacity, so counting the met ones needs no access to
    // the level's own counter.
    int metCheckPoints() const {
        int n = 0;
        for (int i = 1; i <= level->targets().checkPointCount(); ++i)
            if (level->targets().checkPoint(i)->getOpacity() == ToolTargets::kMet) ++n;
        return n;
    }
    int shownDrops() const {
        int n = 0;
        for (int k = 1; k <= level->targets().waterDropCount(); ++k)
            if (level->targets().waterDrop(k)->isVisible()) ++n;
        return n;
    }
};

TEST_F(BoySpaViewTest, RowSixStartsTheLevelAndOnlyTheClothSlidesIn) {
    EXPECT_TRUE(logged("BoySpaViewStart"));
    seconds(1.05);
    EXPECT_NE(level->panelTool(1)->getNumberOfRunningActions(), 0);
    for (int t = 2; t <= 17; ++t) {
        EXPECT_EQ(level->panelTool(t)->getNumberOfRunningActions(), 0) << t;
        // Icons that have not entered wait 1500 to the right of their slots. Being exactly there,
        // without an action, means they have not started.
        EXPECT_EQ(level->panelTool(t)->getPositionX(), level->toolSpec(t)->slot.x + 1500) << t;
    }
    seconds(0.5);
    EXPECT_EQ(level->panelTool(1)->getOpacity(), 255);

    ASSERT_TRUE(startLevel(6));
    frames(2);
    eng::Scene* running = director().getRunningScene();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->getChildren().front()->getName(), "BoySpaView");
}

TEST_F(BoySpaViewTest, StageThreeBringsSprayAndCreamTogetherAndTheRazorLater) {
    // Stage 2 is entered first so that tools 2 and 3 are on the panel and can be seen leaving when
    // stage 3 begins.
    startAt(3, 2);
    level->jumpTo(4, 3);
    // Leaves only the entry sounds of stage 3 to be counted, one for each icon that slides in.
    records.clear();
    frames(3);
    EXPECT_EQ(plays("Panel Entry.mp3"), 2);
    EXPECT_LT(level->panelTool(4)->getPositionX(), level->toolSpec(4)->slot.x + 1500);
    EXPECT_LT(level->panelTool(5)->getPositionX(), level->toolSpec(5)->slot.x + 1500);
    // The razor has not moved yet. Its sound, the third, comes within the next 0.45 seconds.
    EXPECT_EQ(level->panelTool(6)->getPositionX(), level->toolSpec(6)->slot.x + 1500);
    seconds(0.45);
    EXPECT_EQ(plays("Panel Entry.mp3"), 3);
    seconds(1);
    for (int t : {2, 3}) EXPECT_EQ(level->panelTool(t)->getPosition(), (Vec2{-1000, 71})) << t;
}

TEST_F(BoySpaViewTest, TheNewClothShowsOnlyWhileHeldAndLandsOnlyOnTheChest) {
    seconds(2.5);
    EXPECT_FALSE(level->newCloth()->isVisible());
    EXPECT_NE(level->newCloth()->getNumberOfRunningActions(), 0);  // blinking all along
    pickAt(1);
    EXPECT_TRUE(level->newCloth()->isVisible());
    rub({300, 700}, 4);  // off the chest
    EXPECT_TRUE(level->isHeld());
    touch(TouchPhase::Ended, {300, 700});
    EXPECT_FALSE(level->newCloth()->isVisible());
    // Letting go off the chest costs nothing: the cloth can be picked again, and this time the
    // move to y 400 lands it.
    pickAt(1);
    touch(TouchPhase::Moved, {300, 400});
    EXPECT_FALSE(level->isHeld());
    seconds(2.5);
    EXPECT_EQ(level->newCloth()->getOpacity(), 255);
    EXPECT_EQ(level->oldCloth()->getOpacity(), 0);
    EXPECT_EQ(level->getToolStage(), 2);
}

TEST_F(BoySpaViewTest, AScratchToolLetGoHalfwayGoesOnOnTheSameSnapshotAndEndsAt23) {
    startAt(2, 2);
    pickAt(2);
    ASSERT_TRUE(level->isHeld());
    EXPECT_FALSE(level->beardLayer(1)->isVisible());  // only its photograph is left
    // The probe of this tool sits 150 above the finger, so y 486 puts it at 636.
    rub({269, 486}, 4);  // the probe on the first check points
    int metBefore = metCheckPoints();
    int progress = level->getProgress();
    EXPECT_GT(progress, 0);
    // Each check point adds one to the progress when it is first met, so the two counts agree.
    EXPECT_EQ(metBefore, progress);
    touch(TouchPhase::Ended, {269, 486});
    EXPECT_EQ(level->getProgress(), progress);
    EXPECT_TRUE(level->scratch().snapshotTaken);

    pickAt(2);
    EXPECT_FALSE(level->beardLayer(1)->isVisible());
    EXPECT_TRUE(level->beardLayer(2)->isVisible());
    // Starts again from the first check point. The points met before the break are not counted
    // twice, and the loop ends when the tool finishes and leaves the hand.
    for (int i = 1; i <= level->targets().checkPointCount() && level->isHeld(); ++i) {
        Vec2 at = level->targets().checkPoint(i)->getPosition();
        touch(TouchPhase::Moved, {at.x, at.y - 150});
        touch(TouchPhase::Moved, {at.x + 1, at.y - 150});
    }
    EXPECT_FALSE(level->isHeld());
    EXPECT_EQ(level->getProgress(), 0);
    EXPECT_EQ(metCheckPoints(), 0);  // every point ready for the next tool
    seconds(0.6);
    // The snapshot outlives a let-go but not the end of the tool, so the next scratch tool starts
    // with a new one.
    EXPECT_FALSE(level->scratch().snapshotTaken);
    EXPECT_EQ(level->getCurrentTool(), 3);
}

TEST_F(BoySpaViewTest, TheSprayShowsTheDropsItMeetsAndDriesThemAfterASecond) {
    startAt(4, 3);
    pickAt(4);
    ASSERT_TRUE(level->isHeld());
    for (int k = 1; k <= 30 && level->isHeld(); ++k) {
        Vec2 at = level->targets().waterDrop(k)->getPosition();
        // The spray's probe is 140 to the left of the finger and 200 above it. For a drop at (300,
        // 600) the finger goes to (440, 400).
        touch(TouchPhase::Moved, {at.x + 140, at.y - 200});
        // The last drop ends the hold, so progress and shown drops are compared only while the
        // spray is still held.
        if (level->isHeld()) {
            EXPECT_EQ(shownDrops(), level->getProgress());
        }
    }
    EXPECT_FALSE(level->isHeld());
    EXPECT_EQ(shownDrops(), 30);
    // Input stays locked while the drops dry, which keeps the next tool from being taken too
    // early.
    EXPECT_TRUE(level->isInputLocked());
    seconds(1.6);
    EXPECT_EQ(shownDrops(), 0);
    EXPECT_FALSE(level->isInputLocked());
    EXPECT_EQ(level->getCurrentTool(), 5);
    EXPECT_EQ(level->panelTool(5)->getOpacity(), 255);
}

struct ShowerCase {
    int tool;
    int stage;
    float lowestFingerY;  // the shower washes from here up
};

// Joins the helpers of the level fixture with a parameter, so one body covers both showers.
class BoySpaShowerTest : public BoySpaViewTest, public ::testing::WithParamInterface<ShowerCase> {};

TEST_P(BoySpaShowerTest, WashesOnlyWithTheProbeAboveItsLine) {
    const ShowerCase c = GetParam();
    startAt(c.tool, c.stage);
    // Tool 8 washes off the soap foam, tool 14 the face mask.
    eng::Sprite* washed = c.tool == 8 ? level->soapFoam() : level->faceMask();
    // The jump skips the tool that would have put this layer on, so it is shown at full opacity by
    // hand.
    washed->setVisible(true);
    washed->setOpacity(255);
    if (c.tool == 14)
        for (int k = 1; k <= 2; ++k) level->eyePad(k)->setVisible(true);
    pickAt(c.tool);
    rub({300, c.lowestFingerY - 1}, 10);
    EXPECT_EQ(washed->getOpacity(), 255);
    rub({300, c.lowestFingerY}, 10);
    // Ten moves at 3 each: 255 - 30 = 225. The ten moves one unit lower took nothing.
    EXPECT_EQ(washed->getOpacity(), 225);
    if (c.tool == 14) {
        EXPECT_EQ(plays("Panel Entry.mp3"), 1);  // the pads tumble off once
        EXPECT_LT(level->eyePad(1)->getOpacity(), 255);
    }
    // At 3 a move the remaining 225 need 75 moves, so 80 are enough to finish.
    rub({300, c.lowestFingerY}, 80);
    EXPECT_FALSE(level->isHeld());
    EXPECT_EQ(washed->getOpacity(), 0);
    EXPECT_EQ(shownDrops(), 30);
}

INSTANTIATE_TEST_SUITE_P(BothShowers, BoySpaShowerTest,
                         ::testing::Values(ShowerCase{8, 5, 350}, ShowerCase{14, 8, 550}));

TEST_F(BoySpaViewTest, TheNoseTrimmerCutsOneHairPerPauseAndHintsOnlyBeforeTheFirstCut) {
    startAt(11, 6);
    pickAt(11);
    EXPECT_TRUE(level->hints().roundIndicator(1)->isVisible());
    // The trimmer's probe is 60 to the left of the finger and 135 above it, so the finger at (343,
    // 531) puts it on (283, 666).
    Vec2 hairs{283 + 60, 666 - 135};  // the probe over the left hairs
    // Six moves in a row cut only one hair, because the next cut has to wait. After 0.35 seconds
    // two more moves again give just one.
    rub(hairs, 6);
    EXPECT_EQ(level->getProgress(), 1);
    seconds(0.35);
    rub(hairs, 2);
    EXPECT_EQ(level->getProgress(), 2);
    EXPECT_TRUE(level->isNoseCut());
    touch(TouchPhase::Ended, hairs);
    EXPECT_FALSE(level->hints().roundIndicator(1)->isVisible());
    pickAt(11);
    // The first cut has been made, so a new pick no longer brings up the hints.
    EXPECT_FALSE(level->hints().roundIndicator(1)->isVisible());
    EXPECT_FALSE(level->hints().roundIndicator(2)->isVisible());
}

TEST_F(BoySpaViewTest, TheEyePadPopupWaitsAboveThenLaysOnePadPerPick) {
    startAt(13, 7);
    ChoicePopup* board = level->popup(1);
    EXPECT_EQ(board->layer()->getPosition(), (Vec2{0, 2000}));
    // Until a design is chosen, touching the icon opens the popup and puts nothing in the hand.
    pickAt(13);
    touch(TouchPhase::Ended, level->toolSpec(13)->slot);
    EXPECT_FALSE(level->isHeld());
    EXPECT_TRUE(level->isPopupOpen());
    seconds(1.5);
    touch(TouchPhase::Began, {315, 674});  // design 2
    touch(TouchPhase::Ended, {315, 674});
    EXPECT_TRUE(level->eyePad(2)->getTexture()->path().ends_with("sv_move_tool_11_2.png"));
    seconds(2.5);
    EXPECT_FALSE(level->isPopupOpen());
    EXPECT_TRUE(level->padsChosen());
    EXPECT_EQ(board->layer()->getPositionY(), 2000);
    EXPECT_EQ(level->panelTool(13)->getOpacity(), 255);
    // Each pick lays the next pad in turn. The finger goes 50 below the pad's place because the
    // held pad sits 50 above the finger.
    for (int pad = 1; pad <= 2; ++pad) {
        pickAt(13);
        ASSERT_TRUE(level->isHeld()) << pad;
        Vec2 at = level->eyePad(pad)->getPosition();
        touch(TouchPhase::Moved, {at.x, at.y - 50});
        EXPECT_TRUE(level->eyePad(pad)->isVisible());
        touch(TouchPhase::Ended, {at.x, at.y - 50});
    }
    // One past the last pad, which means that both are laid.
    EXPECT_EQ(level->getNextPad(), 3);
    EXPECT_EQ(level->getToolStage(), 8);
}

TEST_F(BoySpaViewTest, TheClosedEyesDrawOverTheFaceAndUnderTheEyePads) {
    eng::Sprite* eyes = level->eyes()->eyeBlink();
    // A higher index is drawn later and so lies on top.
    EXPECT_GT(drawingIndex(eyes), drawingIndex(level->darkCircle(2)));  // over the face and its dark circles
    for (int k = 1; k <= 2; ++k) EXPECT_GT(drawingIndex(level->eyePad(k)), drawingIndex(eyes)) << k;
}

TEST_F(BoySpaViewTest, EveryHeldToolSitsFiftyAboveTheFingerButTheShowers) {
    struct Case {
        int tool, stage;
    };
    for (const Case& c : {Case{1, 1}, Case{4, 3}, Case{8, 5}, Case{9, 5}, Case{10, 6}, Case{11, 6}, Case{13, 7},
                          Case{14, 8}, Case{15, 8}, Case{16, 9}, Case{17, 9}}) {
        SCOPED_TRACE(c.tool);
        rebuild();
        startAt(c.tool, c.stage);
        // Without a chosen design the pick below would only open the popup and the tool would not
        // be held.
        if (c.tool == 13) {  // the pads' design first
            tap(slot(13));
            seconds(1.5);
            tap({315, 674});
            seconds(2.5);
        }
        pickAt(c.tool);
        ASSERT_TRUE(level->isHeld());
        const bool shower = c.tool == 8 || c.tool == 14;
        // The showers are placed by an offset of their own, 50 to the right and 700 down from the
        // finger.
        EXPECT_EQ(level->moveTool(c.tool)->getPosition(), slot(c.tool) + (shower ? Vec2{50, -700} : Vec2{0, 50}));
        touch(TouchPhase::Ended, slot(c.tool));
    }
}

TEST_F(BoySpaViewTest, LettingGoOfTheNoseTrimmerRestartsTheBlink) {
    startAt(11, 6);
    eng::Sprite* eyes = level->eyes()->eyeBlink();
    // The blink has to be in its hidden phase here, or the eyes being visible after the let-go
    // would prove nothing.
    ASSERT_FALSE(eyes->isVisible());  // between two blinks
    pickAt(11);
    ASSERT_TRUE(level->isHeld());
    seconds(0.1);
    touch(TouchPhase::Ended, slot(11));
    EXPECT_TRUE(eyes->isVisible());  // a blink starts the cycle again
    seconds(0.25);
    EXPECT_FALSE(eyes->isVisible());
    // The eyes are hidden again but the action goes on, so this is the repeating cycle and not a
    // single blink.
    EXPECT_GT(eyes->getNumberOfRunningActions(), 0);
}

}  // namespace
