// Level 1, the bride's face spa, played through touches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolLevelFixture.h"
#include "engine/Director.h"
#include "frame/AppDelegate.h"
#include "frame/Globals.h"
#include "frame/LevelTable.h"
#include "levels/spa/SpaView.h"

namespace {

using eng::TouchPhase;
using eng::Vec2;

using SpaAt = JumpingLevel<SpaView>;

// Plays the spa level by touch, mostly jumping straight to one tool and stage so that a test need
// not play what comes before. A tool is picked up at its icon's slot, and its probe, which sits
// away from the finger, is what meets the targets, so the finger points here are chosen for where
// the probe lands. Repeated moves fill or wipe a target by small opacity steps, progress counts
// finished targets, and finishing them moves on the tool or stage. State that skipped stages would
// have left behind is set by hand where a test needs it.
class SpaViewTest : public ToolLevelTest<SpaAt> {};

// Goes through the level table and not the fixture's own level. The two frames let the new scene
// take over, and the empty check must come before front() is used.
TEST_F(SpaViewTest, RowOneOfTheLevelTableStartsTheSpa) {
    ASSERT_TRUE(startLevel(1));
    frames(2);
    eng::Scene* running = director().getRunningScene();
    ASSERT_NE(running, nullptr);
    ASSERT_FALSE(running->getChildren().empty());
    EXPECT_EQ(running->getChildren().front()->getName(), "SpaView");
}

TEST_F(SpaViewTest, OpensWithOnlyTheHeadTowelSlidingInSilentlyAndNothingPickableBeforeItOpens) {
    EXPECT_TRUE(logged("SpaViewStart"));
    // At 1.05 s the first icon is on the move and the other fourteen are idle. At about 1.4 s it
    // still refuses a tap, and roughly a second later it can be picked up.
    seconds(1.05);
    EXPECT_NE(level->panelTool(1)->getNumberOfRunningActions(), 0);
    for (int t = 2; t <= 15; ++t) EXPECT_EQ(level->panelTool(t)->getNumberOfRunningActions(), 0) << t;
    seconds(0.35);
    tap(level->panelTool(1)->getPosition());  // on the icon, before it opens
    EXPECT_FALSE(level->isHeld());
    EXPECT_EQ(plays("Panel Entry.mp3"), 0);
    seconds(1);
    touch(TouchPhase::Began, slot(1));
    EXPECT_TRUE(level->isHeld());
}

TEST_F(SpaViewTest, TheHeadTowelLetGoRestoresItsIconAndOnTheHeadAdvancesTheStage) {
    seconds(2.5);
    touch(TouchPhase::Began, slot(1));
    // An arrow that is not wanted is parked out of sight, not hidden, so its x tells whether it is
    // showing. Letting go sends it back to the park point.
    EXPECT_LT(level->hints().arrowIndication(1)->getPositionX(), 640);
    EXPECT_TRUE(level->panelTool(1)->isVisible());
    touch(TouchPhase::Ended, slot(1));
    EXPECT_EQ(level->hints().arrowIndication(1)->getPositionX(), ToolScene::kParkPoint.x);
    touch(TouchPhase::Began, slot(1));
    // Reaching the head ends the hold during the move itself, without waiting for the finger to
    // lift.
    touch(TouchPhase::Moved, {325, 900});
    EXPECT_FALSE(level->isHeld());
    seconds(2.5);
    // The towel and the hair trade places by opacity, so both ends of the change are checked.
    EXPECT_EQ(level->headTowel()->getOpacity(), 255);
    EXPECT_EQ(level->brideHair()->getOpacity(), 0);
    EXPECT_EQ(level->getToolStage(), 2);
    EXPECT_EQ(level->getCurrentTool(), 2);
}

TEST_F(SpaViewTest, ATrimmerOnBothArrowsTrimsOnlyTheFirstAndLocksInputUntilItsPathEnds) {
    startAt(2, 2);
    touch(TouchPhase::Began, slot(2));
    ASSERT_TRUE(level->isHeld());
    touch(TouchPhase::Moved, {318.5f, 705});  // the probe covers both arrows
    // Opacity 254 marks an arrow as used. It looks the same as 255 on screen, so the mark does not
    // show. The second arrow stays at 255 although the probe covers it too: one move starts one
    // path.
    EXPECT_EQ(level->hints().arrowIndication(1)->getOpacity(), 254);
    EXPECT_EQ(level->hints().arrowIndication(2)->getOpacity(), 255);
    EXPECT_TRUE(level->isInputLocked());
    // The path ends between 6.7 and 6.9 s. Input is locked until then, so the second brow cannot
    // be started meanwhile.
    seconds(6.7);
    EXPECT_TRUE(level->isInputLocked());
    EXPECT_GT(plays("HairCutter.mp3"), 20);
    seconds(0.2);
    EXPECT_FALSE(level->isInputLocked());
    seconds(0.6);
    // Hairs 1 to 10 belong to the trimmed brow, and 11 is the first of the other one.
    for (int k = 1; k <= 10; ++k) EXPECT_FALSE(level->browHair(k)->isVisible()) << k;
    EXPECT_TRUE(level->browHair(11)->isVisible());
    EXPECT_EQ(level->panelTool(2)->getOpacity(), 255);  // the other brow is still to do
    EXPECT_EQ(level->getCurrentTool(), 2);
}

TEST_F(SpaViewTest, TheLaidStripLocksTwoSecondsThenOnlyATapOnItPullsIt) {
    startAt(3, 2);
    touch(TouchPhase::Began, slot(3));
    EXPECT_FALSE(level->stripInsert()->isVisible());
    // Laying the strip takes it out of the hand during the move, so the Ended that follows has
    // nothing to drop.
    touch(TouchPhase::Moved, {318, 606});  // the probe on the nose
    EXPECT_TRUE(level->noseStrip()->isVisible());
    EXPECT_FALSE(level->isHeld());
    touch(TouchPhase::Ended, {318, 606});
    // Samples on both sides of the two-second lock. The click hint appears as the lock ends,
    // showing that the strip can now be tapped.
    seconds(1.9);
    EXPECT_TRUE(level->isInputLocked());
    EXPECT_FALSE(level->hints().headClick()->isVisible());
    seconds(0.2);
    EXPECT_TRUE(level->hints().headClick()->isVisible());
    tap({318, 760});  // beside the strip
    EXPECT_EQ(level->noseStrip()->getOpacity(), 255);
    tap({318, 656});
    // Again 254 is the mark, here for a strip that has been pulled. The tap beside it left 255.
    EXPECT_EQ(level->noseStrip()->getOpacity(), 254);
    seconds(2.1);
    EXPECT_EQ(plays("Bandage.mp3"), 1);
    EXPECT_EQ(level->getToolStage(), 3);
    EXPECT_FALSE(level->stripInsert()->isVisible());
}

TEST_F(SpaViewTest, TheJarKeepsItsCreamAcrossALetGoAndFillsAnAreaIn84Moves) {
    startAt(4, 3);
    touch(TouchPhase::Began, slot(4));
    touch(TouchPhase::Ended, slot(4));
    seconds(1);
    Vec2 stand = SpaView::kJarStand;
    EXPECT_EQ(level->jar()->getPosition(), stand);
    tap(stand);  // a tap takes the jar and lets it go at once
    seconds(1.5);
    touch(TouchPhase::Began, stand);
    ASSERT_TRUE(level->isJarHeld());
    Vec2 overArea1{540, 560};  // the probe sits on cream area 1 only
    rub(overArea1, 40);
    touch(TouchPhase::Ended, overArea1);
    // Each move adds 3, so 40 moves give 120. The cream stays on the face when the jar is let go,
    // and the next hold goes on from there.
    EXPECT_EQ(level->creamArea(1)->getOpacity(), 120);
    EXPECT_TRUE(level->isInputLocked());
    seconds(0.85);
    EXPECT_FALSE(level->isInputLocked());
    touch(TouchPhase::Began, stand);
    // 83 moves in all give 249, which is not yet full. The 84th would give 252 but sets 255
    // outright and counts the area, so a filled area ends fully opaque.
    rub(overArea1, 43);
    EXPECT_EQ(level->creamArea(1)->getOpacity(), 249);
    EXPECT_EQ(level->getProgress(), 0);
    rub(overArea1, 1);
    EXPECT_EQ(level->creamArea(1)->getOpacity(), 255);
    EXPECT_EQ(level->getProgress(), 1);
    // More moves over a full area must not count it again.
    rub(overArea1, 5);
    EXPECT_EQ(level->getProgress(), 1);
}

TEST_F(SpaViewTest, TheShowerRinsesOnlyAboveTheLineAndTheTowelWipesTheFourteenDrops) {
    startAt(6, 4);
    // Foam comes from the tool before this one, which the jump skipped, so it is laid by hand.
    for (int k = 1; k <= 5; ++k) level->foamArea(k)->setOpacity(255);
    touch(TouchPhase::Began, slot(6));
    // The probe is 150 above the finger: y 349 puts it at 499, under the line, and y 350 puts it
    // on 500, where rinsing starts.
    rub({300, 349}, 20);  // probe just under y 500
    EXPECT_EQ(level->foamArea(1)->getOpacity(), 255);
    // 81 moves take off 3 each, 255 - 243 = 12. The next one clears the foam to 0 instead of
    // leaving 9, and only then do the drops appear.
    rub({300, 350}, 81);
    EXPECT_EQ(level->foamArea(1)->getOpacity(), 12);
    EXPECT_FALSE(level->targets().waterDrop(1)->isVisible());
    rub({300, 350}, 1);
    EXPECT_EQ(level->foamArea(1)->getOpacity(), 0);
    // There are 16 drop sprites, but this stage shows the first 14.
    for (int k = 1; k <= 16; ++k) EXPECT_EQ(level->targets().waterDrop(k)->isVisible(), k <= 14) << k;
    touch(TouchPhase::Ended, {300, 350});
    seconds(1.2);
    ASSERT_EQ(level->getCurrentTool(), 7);
    EXPECT_EQ(level->panelTool(7)->getOpacity(), 255);

    touch(TouchPhase::Began, slot(7));
    ASSERT_TRUE(level->isHeld());
    Vec2 drop1 = level->targets().waterDrop(1)->getPosition();
    // Two moves over the same drop count it once.
    touch(TouchPhase::Moved, {drop1.x, drop1.y - 50});
    touch(TouchPhase::Moved, {drop1.x + 1, drop1.y - 50});
    EXPECT_EQ(level->getProgress(), 1);
    // Wiping the last drop takes the tool out of the hand, so the loop also stops on that and
    // sends no moves without a tool.
    for (int k = 2; k <= 14 && level->isHeld(); ++k) {
        Vec2 drop = level->targets().waterDrop(k)->getPosition();
        touch(TouchPhase::Moved, {drop.x, drop.y - 50});
    }
    EXPECT_FALSE(level->isHeld());
    EXPECT_FALSE(level->panelTool(7)->isVisible());
    EXPECT_EQ(level->getToolStage(), 5);
}

TEST_F(SpaViewTest, TheTubeIsSetDownOnlyOnARingedPimpleAndATapTreatsIt) {
    startAt(8, 5);
    touch(TouchPhase::Began, slot(8));
    EXPECT_TRUE(level->hints().roundIndicator(1)->isVisible());
    Vec2 overPimple1{411, 826};  // the probe sits on pimple 1's ring
    touch(TouchPhase::Moved, overPimple1);
    EXPECT_FALSE(level->isHeld());
    // The icon stays marked at 254 while the tube lies on the face and returns to 255 once the
    // pimple is treated.
    EXPECT_EQ(level->panelTool(8)->getOpacity(), 254);
    Vec2 tube = level->moveTool(8)->getPosition();
    // The tube snaps to a fixed place beside the pimple, (456, 901), not to the finger at (411,
    // 826). The later tap has to go to that place.
    EXPECT_EQ(tube, Vec2(321 + 135, 836 + 65));
    touch(TouchPhase::Ended, overPimple1);
    tap(tube);
    EXPECT_TRUE(level->isInputLocked());
    seconds(1.2);
    EXPECT_FALSE(level->pimple(1)->isVisible());
    EXPECT_EQ(level->pimpleCream(1)->getScale(), 1);
    EXPECT_EQ(level->getProgress(), 1);
    EXPECT_EQ(level->panelTool(8)->getOpacity(), 255);
    EXPECT_EQ(plays("cream.mp3"), 1);

    touch(TouchPhase::Began, slot(8));
    EXPECT_FALSE(level->hints().roundIndicator(1)->isVisible());
    touch(TouchPhase::Moved, overPimple1);
    EXPECT_TRUE(level->isHeld());  // a treated pimple takes no tube
}

TEST_F(SpaViewTest, TheMaskIconFirstOpensItsPopupAndAfterAChoiceIsOpenWithoutAPulse) {
    startAt(11, 5);
    ChoicePopup* masks = level->popup(1);
    // A closed popup waits far above the screen.
    EXPECT_EQ(masks->layer()->getPosition(), Vec2(0, 2000));
    // Until a choice is made the icon opens the popup and puts no tool in the hand. After the
    // choice the same press picks the tool up.
    touch(TouchPhase::Began, slot(11));
    touch(TouchPhase::Ended, slot(11));
    EXPECT_FALSE(level->isHeld());
    EXPECT_TRUE(level->isPopupOpen());
    seconds(1.5);
    tap({320, 1000});  // on no choice
    EXPECT_TRUE(level->isPopupOpen());
    tap({315, 410});  // choice 5
    seconds(1.1);
    EXPECT_FALSE(level->isPopupOpen());
    EXPECT_EQ(level->panelTool(11)->getOpacity(), 255);
    EXPECT_EQ(level->panelTool(11)->getNumberOfRunningActions(), 0);
    EXPECT_TRUE(level->brushInsert()->isVisible());
    touch(TouchPhase::Began, slot(11));
    EXPECT_TRUE(level->isHeld());
    EXPECT_TRUE(level->fruitMask()->isVisible());
    // The scratch layer has its picture by now, which the strokes that follow erase.
    EXPECT_TRUE(level->scratch().snapshotTaken);
}

TEST_F(SpaViewTest, EachStageSlidesItsIconsInAfterTheirDelaysWithTheEntrySound) {
    struct Case {
        int stage, tool;
        std::vector<float> delays;  // of the entries with sound
    };
    // The delays count from the jump. Stages 6 and 8 have empty lists because their icons come in
    // without the sound.
    const Case cases[] = {{2, 2, {0.8f, 1.2f}}, {3, 4, {0.4f, 0.8f}}, {4, 6, {0.4f, 0.8f}},
                          {5, 8, {0.4f, 0.8f, 1.2f, 1.6f}}, {6, 12, {}}, {7, 13, {0.4f, 0.8f}}, {8, 15, {}}};
    seconds(2);  // past the level's own first entry
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        level->jumpTo(c.tool, c.stage);
        records.clear();
        float at = 0;
        for (size_t i = 0; i < c.delays.size(); ++i) {
            // Looks 0.05 s before and after each delay. For stage 2 that is 0.75 and 0.85 s, then
            // 0.3 s more to 1.15 and on to 1.25 s.
            seconds(c.delays[i] - at - 0.05f);
            EXPECT_EQ(plays("Panel Entry.mp3"), int(i));
            seconds(0.1);
            EXPECT_EQ(plays("Panel Entry.mp3"), int(i) + 1);
            at = c.delays[i] + 0.05f;
        }
        // Leaves room for the slides to finish and for a sound too many to show up.
        seconds(3);
        EXPECT_EQ(plays("Panel Entry.mp3"), int(c.delays.size()));
        EXPECT_EQ(level->panelTool(c.tool)->getPosition(), slot(c.tool));
    }
}

TEST_F(SpaViewTest, OnlyTheIconsLeavingStageFiveSquashAfterTheirSlideOut) {
    seconds(2);
    // The comparison case: an icon leaving another stage has its plain scale at the same moment at
    // which those of stage five are squashed.
    level->jumpTo(5, 4);  // tools 4 and 5 leave plainly
    seconds(1.1);
    EXPECT_EQ(level->panelTool(4)->getScaleX(), 1.0f);
    level->jumpTo(12, 6);
    seconds(1.1);
    for (int t = 8; t <= 11; ++t) EXPECT_NE(level->panelTool(t)->getScaleX(), 1.0f) << t;
    seconds(1);
    // The squash is passing: the icons rest at the exit with scale 1, ready to be shown again
    // undistorted.
    for (int t = 8; t <= 11; ++t) {
        EXPECT_EQ(level->panelTool(t)->getPositionX(), ToolScene::kExitX) << t;
        EXPECT_EQ(level->panelTool(t)->getScaleX(), 1.0f) << t;
    }
}

TEST_F(SpaViewTest, OneCottonMoveOverTwoCreamsWipesBoth) {
    startAt(9, 5);
    // The creams are put on by hand, since the jump skipped the tool that leaves them.
    for (int k = 1; k <= SpaView::kPimples; ++k) level->pimpleCream(k)->setScale(1);
    touch(TouchPhase::Began, slot(9));
    ASSERT_TRUE(level->isHeld());
    Vec2 between2And3{225.5f, 581};  // the probe overlaps creams 2 and 3
    // Both creams lose 3 a move, so 81 moves leave 12 on each and the 82nd clears both. Unlike the
    // trimmer, one move may work on more than one target, and progress rises by 2.
    rub(between2And3, 81);
    EXPECT_EQ(level->pimpleCream(2)->getOpacity(), 12);
    EXPECT_EQ(level->pimpleCream(3)->getOpacity(), 12);
    rub(between2And3, 1);
    EXPECT_EQ(level->pimpleCream(2)->getOpacity(), 0);
    EXPECT_EQ(level->pimpleCream(3)->getOpacity(), 0);
    EXPECT_EQ(level->getProgress(), 2);
}

TEST_F(SpaViewTest, PadsLeaveTheIconInOrderWhicheverEyeIsFirstAndTheShowerKnocksThemOff) {
    startAt(12, 6);
    tap(slot(12));
    ASSERT_TRUE(level->isPopupOpen());
    seconds(1.5);
    tap({502, 410});
    seconds(1.1);
    touch(TouchPhase::Began, slot(12));
    // Picking the tool up takes a pad off the icon at once, as it is now in the hand.
    EXPECT_FALSE(level->iconPad(1)->isVisible());
    touch(TouchPhase::Moved, {413, 682});  // the right eye first
    EXPECT_TRUE(level->eyePad(2)->isVisible());
    // The pad went to eye 2, yet the icon has used up its pad 1. Icon pads go by order of use,
    // face pads by eye.
    EXPECT_EQ(level->iconPad(1)->getScale(), 0);
    EXPECT_EQ(level->iconPad(2)->getScale(), 1);
    touch(TouchPhase::Ended, {413, 682});
    touch(TouchPhase::Began, slot(12));
    touch(TouchPhase::Moved, {222, 682});
    EXPECT_EQ(level->iconPad(2)->getScale(), 0);
    // With both pads used the icon is dimmed to 150.
    EXPECT_EQ(level->panelTool(12)->getOpacity(), 150);
    touch(TouchPhase::Ended, {222, 682});
    seconds(2.5);
    ASSERT_EQ(level->getCurrentTool(), 13);

    // The mask tool was skipped by the jump, so there is a mask to rinse only because it is shown
    // here.
    level->fruitMask()->setVisible(true);
    touch(TouchPhase::Began, slot(13));
    rub({300, 349}, 5);  // under the line: nothing falls
    EXPECT_EQ(level->eyePad(1)->getNumberOfRunningActions(), 0);
    rub({300, 350}, 1);
    // One move on the line is enough to knock both pads off, long before the mask is gone.
    EXPECT_NE(level->eyePad(1)->getNumberOfRunningActions(), 0);
    EXPECT_NE(level->eyePad(2)->getNumberOfRunningActions(), 0);
    // With the move above this makes 81, leaving 12. The next move clears the mask, takes the face
    // dirt with it and ends the hold.
    rub({300, 350}, 80);
    EXPECT_EQ(level->fruitMask()->getOpacity(), 12);
    rub({300, 350}, 1);
    EXPECT_EQ(level->fruitMask()->getOpacity(), 0);
    EXPECT_FALSE(level->faceDirt(1)->isVisible());
    EXPECT_FALSE(level->isHeld());
}

TEST_F(SpaViewTest, FillingToolsNeedTheirMovesPerTarget) {
    struct Case {
        int tool, stage;
        Vec2 finger;  // the probe on one target only
        int moves;
    };
    const Case cases[] = {{5, 3, {470, 530}, 63}, {10, 5, {299, 575}, 84}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        startAt(c.tool, c.stage);
        touch(TouchPhase::Began, slot(c.tool));
        ASSERT_TRUE(level->isHeld());
        // One move short of the full count must not score, so the expected number is exact. The
        // jar test reaches its area in 84 moves as well.
        rub(c.finger, c.moves - 1);
        EXPECT_EQ(level->getProgress(), 0);
        rub(c.finger, 1);
        EXPECT_EQ(level->getProgress(), 1);
        // Lifts the finger so that the next row starts with nothing in the hand.
        touch(TouchPhase::Ended, c.finger);
    }
}

TEST_F(SpaViewTest, TheEyesFollowAMoveAndGoHomeWhenTheFingerLifts) {
    seconds(2.5);
    Vec2 home = level->eyeBall()->getPosition();
    touch(TouchPhase::Began, {320, 300});
    touch(TouchPhase::Moved, {520, 300});
    // The eyes move very little: 200 units of finger travel to the right shift them by 1. No tool
    // is held, so any touch on the screen can lead them.
    EXPECT_NEAR(level->eyeBall()->getPositionX(), home.x + 1, 0.01);
    touch(TouchPhase::Ended, {520, 300});
    EXPECT_EQ(level->eyeBall()->getPosition(), home);
}

TEST_F(SpaViewTest, TheSteamerCountsSeventyHighMovesAndEndsTheLevelASecondLater) {
    startAt(15, 8);
    touch(TouchPhase::Began, slot(15));
    ASSERT_TRUE(level->isHeld());
    Vec2 probeAt = level->getHitProbe()->getPosition();
    // Moves at y 445 are too low: they do not count and do not even carry the probe along. From
    // 446 they count, and the 70th ends the hold.
    rub({320, 445}, 10);
    EXPECT_EQ(level->getProgress(), 0);
    EXPECT_EQ(level->getHitProbe()->getPosition(), probeAt);
    rub({320, 446}, 69);
    EXPECT_TRUE(level->isHeld());
    rub({320, 446}, 1);
    EXPECT_FALSE(level->isHeld());
    // The level end comes about a second after the last move, so it is looked for at 0.9 s and
    // again at 1.1 s.
    seconds(0.9);
    EXPECT_FALSE(logged("SpaViewEnd"));
    seconds(0.2);
    EXPECT_TRUE(logged("SpaViewEnd"));
    EXPECT_EQ(plays("cheer.mp3"), 1);
}

// The pads and the closed eyes share one z, so z alone does not say which is on top. The drawing
// index is compared as well, because at equal z the order among siblings decides.
TEST_F(SpaViewTest, TheClosedEyesDrawOverTheFaceAndUnderTheEyePadsAtTheirOwnZ) {
    eng::Sprite* eyes = level->eyes()->eyeBlink();
    EXPECT_GT(drawingIndex(eyes), drawingIndex(level->brideFace()));
    for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(level->eyePad(k)->getLocalZOrder(), eyes->getLocalZOrder()) << k;
        EXPECT_GT(drawingIndex(level->eyePad(k)), drawingIndex(eyes)) << k;
    }
}

}  // namespace
