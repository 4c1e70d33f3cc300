// Levels 7 and 8, the two haldi scenes: each test runs on the bride's and
// on the groom's level, with the numbers their tables give.
#include <gtest/gtest.h>

#include <string>

#include "Pixels.h"
#include "ToolLevelFixture.h"
#include "engine/Director.h"
#include "frame/Globals.h"
#include "frame/SettingPanel.h"
#include "levels/ceremony/BoyHaldiView.h"
#include "levels/ceremony/CeremonyTools.h"
#include "levels/ceremony/GirlHaldiView.h"
#include "levels/ceremony/LeafPopup.h"
#include "levels/ceremony/PastePopup.h"

namespace {

using eng::TouchPhase;
using eng::Vec2;

// A haldi level that can jump to a tool, past the popups when asked.
template <class View>
class HaldiLevel : public JumpingLevel<View> {
public:
    // With this flag set, the next tap on the open bowl picks up the leaf. While it is unset, that
    // tap starts the paste popup and nothing is held.
    void skipPopups() { this->pasteStarted = true; }
};

// Runs the same bodies on both levels, taking the expected counts from look() so that no test has
// to name a level. The base class depends on the template parameter, so its members are not found
// by plain name: level and touch are brought in by using-declarations, and the rest are reached
// through this->.
template <class View>
class HaldiTest : public ToolLevelTest<HaldiLevel<View>> {
protected:
    using Base = ToolLevelTest<HaldiLevel<View>>;
    using Base::level;
    using Base::touch;

    // A fresh visit of the level, for a test that runs a table of cases.
    void restart() {
        // The level is taken to be the new scene's first child, and the static_cast rests on that
        // order. Pointers and references obtained earlier, such as a popup or a sprite, belong to
        // the former level, so a test must fetch them again after this call.
        auto scene = LevelScene::createLevelScene<HaldiLevel<View>>();
        level = static_cast<HaldiLevel<View>*>(scene->getChildren().front().get());
        // Kept in step with level, since the fixture holds the two pointers separately; with only
        // one of them replaced they would name different visits.
        this->touchedLevel = level;
        this->runScene(scene);
        // Drops what was recorded up to here, so that the sound counts of the next case start from
        // zero.
        this->records.clear();
    }
    const HaldiLook& look() const { return level->look(); }
    int points() const { return int(look().points.size()); }
    // Moves the probe onto node `target`, the finger standing where the
    // held tool's probe offset puts it there.
    void moveProbeOnto(const eng::Node* target) {
        // The probe stands at the finger plus the offset, so the finger must go to the target
        // minus the offset. With an offset of {-50, 100}, for instance, a target at {300, 600}
        // needs the finger at {350, 500}. A result below the level's floor would be raised to the
        // floor and the probe would miss.
        Vec2 offset = level->toolSpec(level->getCurrentTool())->probeOffset;
        touch(TouchPhase::Moved, target->getPosition() - offset);
    }
    // Picks tool t at its slot; `narrow` shrinks the probe so that each
    // move meets one target at most.
    void pick(int t, bool narrow) {
        // Picking happens at touch-down, so no Ended is sent and the tool stays in hand for the
        // moves that follow. A failed ASSERT leaves only this helper, not the test that called it.
        touch(TouchPhase::Began, this->slot(t));
        ASSERT_TRUE(level->isHeld()) << "tool " << t;
        // Must come after the pick, because picking sets the probe's scale itself: the leaf's, for
        // one, is 3 right after it.
        if (narrow) level->getHitProbe()->setScale(0.01f);
    }
    int shownDrops() const {
        int n = 0;
        // Drops are numbered from 1 to the count inclusive. The bool from isVisible adds 1 for a
        // shown drop and 0 for a hidden one.
        for (int k = 1; k <= level->targets().waterDropCount(); ++k) n += level->targets().waterDrop(k)->isVisible();
        return n;
    }
    int metPoints() const {
        int n = 0;
        // A check point carries its state in its opacity: kMet means the probe has counted it, and
        // it keeps that value until the points are reset.
        for (int i = 1; i <= level->targets().checkPointCount(); ++i)
            n += level->targets().checkPoint(i)->getOpacity() == ToolTargets::kMet;
        return n;
    }
    // The bowl's tool with the popups behind it, open.
    void startAtLeaf() {
        level->skipPopups();
        // The flag is set before the bowl can be tapped; otherwise the first pick would open the
        // paste popup and leave the hand empty.
        this->startAt(HaldiScene::kLeaf, 2);
    }
    // The paste popup opened by the bowl's tap and slid in.
    void openPastePopup() {
        this->startAt(HaldiScene::kLeaf, 2);
        this->tap(this->slot(HaldiScene::kLeaf));
        // The first item opens between 1.35 s and 1.55 s after the tap, so 1.6 s is just enough
        // for it to be ready to drag.
        this->seconds(1.6);
    }
    PastePopup& paste() const { return level->pastePopup(); }
    LeafPopup& leaves() const { return level->leafPopup(); }
    // Drags paste item k from its home onto the bowl, one move at a time.
    void dragOntoBowl(int k) {
        // The item's own position is used as the touch point, with no layer position added. That
        // suits a popup that has finished sliding in; the test that touches one still on its way
        // adds the layer's position.
        Vec2 from = paste().item(k)->getPosition();
        touch(TouchPhase::Began, from);
        // A five-unit nudge shows the item in hand but still short of the bowl. Reaching the bowl
        // is left to the caller, because that move starts the pour.
        touch(TouchPhase::Moved, from + Vec2{0, -5});
    }
    // n moves with the spoon's probe on the bowl, one unit apart.
    void stir(int n) {
        Vec2 onBowl = paste().bowlBack()->getPosition() + Vec2{30, 40};
        // The offset alternates between 0 and 1, so the probe stays on the bowl however large n
        // is. The mix counts move events rather than distance, which makes n the exact number of
        // steps.
        for (int i = 0; i < n; ++i) touch(TouchPhase::Moved, onBowl + Vec2{float(i % 2), 0});
    }
    // The three pours done and the spoon open.
    void pourAll() {
        openPastePopup();
        // The items pour in order, as only the current one can be picked. The move onto the bowl
        // starts the pour and the Ended after it has no effect. The next item opens between 4.55 s
        // and 4.65 s later, hence the wait of 4.7 s.
        for (int k = 1; k <= PastePopup::kPourPoints; ++k) {
            dragOntoBowl(k);
            touch(TouchPhase::Moved, paste().bowlBack()->getPosition());
            touch(TouchPhase::Ended, paste().bowlBack()->getPosition());
            this->seconds(4.7);
        }
        // After the last pour the current item has moved on to the spoon. The ASSERT ends this
        // helper alone, so a caller would still go on to its own steps.
        ASSERT_EQ(paste().currentItem(), PastePopup::kSpoon);
    }
};

using Levels = ::testing::Types<GirlHaldiView, BoyHaldiView>;
// Each test body is compiled and run once for every type in Levels, so a third haldi level would
// join all these tests by being added to that list.
TYPED_TEST_SUITE(HaldiTest, Levels);

// ---------------------------------------------------------------- shower and towel

TYPED_TEST(HaldiTest, TheShowerIsDoneAtItsDropAndThenEveryDropShows) {
    this->startAt(HaldiScene::kShower, 1);
    auto* level = this->level;
    this->pick(HaldiScene::kShower, true);
    // Stops one drop short of the threshold. The narrow probe wets one drop per move, so the count
    // after the loop is exactly dropsShown - 1.
    for (int k = 1; k < this->look().dropsShown; ++k) this->moveProbeOnto(level->targets().waterDrop(k));
    EXPECT_EQ(this->shownDrops(), this->look().dropsShown - 1);
    EXPECT_TRUE(level->isHeld());

    // The completing move does the whole handover in one step: the tool changes to the towel, the
    // drops not reached yet are shown as well, and the progress goes back to 0 so that the towel
    // counts from the start.
    this->moveProbeOnto(level->targets().waterDrop(this->look().dropsShown));
    EXPECT_EQ(level->getCurrentTool(), HaldiScene::kTowel);
    EXPECT_EQ(this->shownDrops(), this->points());
    EXPECT_EQ(level->getProgress(), 0);
    eng::Sprite* icon = level->panelTool(HaldiScene::kShower);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(icon->getOpacity(), ToolScene::kOpacityUsed);
    EXPECT_EQ(level->panelTool(HaldiScene::kTowel)->getOpacity(), ToolScene::kOpacityOpen);
    EXPECT_EQ(level->moveTool(HaldiScene::kShower)->getPosition(), ToolScene::kParkPoint);
    EXPECT_EQ(this->plays("PARTICLE1.mp3"), 1);
}

TYPED_TEST(HaldiTest, TheTowelWipesEveryDropRubbingAtMostOncePerGapAndLeavesHidden) {
    this->startAt(HaldiScene::kTowel, 1);
    auto* level = this->level;
    // Starting directly at the towel leaves the drops hidden, since it is the end of the shower
    // that shows them. Without this call the towel would find nothing to wipe.
    level->targets().showAllDrops();
    this->pick(HaldiScene::kTowel, true);
    this->records.clear();
    // One drop every 1/60 s: the rub sound keeps its 0.7 s gap.
    for (int k = 1; k < this->points(); ++k) this->moveProbeOnto(level->targets().waterDrop(k));
    EXPECT_EQ(this->shownDrops(), 1);
    EXPECT_TRUE(level->isHeld());
    // Each touch takes one frame, so the drops last points / 60 seconds, rounded up here by the +
    // 1. With 90 points that is 2 s, and int(2 / 0.7) + 1 allows 3 rubs: one at the start and one
    // after each full gap.
    int seconds = this->points() / 60 + 1;
    EXPECT_LE(this->plays("towel.mp3"), int(seconds / 0.7f) + 1);
    EXPECT_GE(this->plays("towel.mp3"), 1);

    // The towel, unlike the shower, needs every drop. The last one ends the stage at once, and the
    // towel's icon stays hidden with its opacity already set to used.
    this->moveProbeOnto(level->targets().waterDrop(this->points()));
    EXPECT_EQ(this->shownDrops(), 0);
    EXPECT_EQ(level->getToolStage(), 2);
    eng::Sprite* icon = level->panelTool(HaldiScene::kTowel);
    EXPECT_FALSE(icon->isVisible());
    EXPECT_EQ(icon->getOpacity(), ToolScene::kOpacityUsed);
}

TYPED_TEST(HaldiTest, TheTowelRubsOnlyWhereItWipesADrop) {
    this->startAt(HaldiScene::kTowel, 1);
    this->pick(HaldiScene::kTowel, false);
    this->records.clear();
    // The probe keeps its usual size here, so the silence comes from the drops being hidden and
    // not from a probe too small to meet them.
    this->rub({320, 200}, 90);  // nothing to wipe there: the drops are all hidden
    EXPECT_EQ(this->plays("towel.mp3"), 0);
}

// ---------------------------------------------------------------- leaf and cotton

TYPED_TEST(HaldiTest, TheLeafIsDoneAtItsPointAndTheScanStopsThere) {
    this->startAtLeaf();
    auto* level = this->level;
    this->pick(HaldiScene::kLeaf, true);
    // Meets one point per move and stops one short of pointsMet, leaving the tool held with its
    // count intact.
    for (int i = 1; i < this->look().pointsMet; ++i) this->moveProbeOnto(level->targets().checkPoint(i));
    EXPECT_EQ(level->getProgress(), this->look().pointsMet - 1);
    EXPECT_TRUE(level->isHeld());

    // A probe over every point at once: only the completing one counts.
    level->getHitProbe()->setScale(40);
    this->touch(TouchPhase::Moved, {320, 600});
    // The tool is let go by the completing move itself, with no Ended sent. Had the scan run on,
    // the points after the completing one would be met again after the reset, and the two zeros
    // below would fail.
    EXPECT_FALSE(level->isHeld());
    EXPECT_EQ(level->getProgress(), 0);
    EXPECT_EQ(this->metPoints(), 0);  // every point unmet again for the cotton
    EXPECT_EQ(level->panelTool(HaldiScene::kLeaf)->getOpacity(), ToolScene::kOpacityUsed);
}

TYPED_TEST(HaldiTest, TheCottonNeedsItsOwnPointsAndEndsTheLevelOnceHome) {
    this->startAt(HaldiScene::kCotton, 3);
    auto* level = this->level;
    this->pick(HaldiScene::kCotton, true);
    // The level is opened straight at the cotton, with no point met. The count therefore has to be
    // built up from 0 to pointsMet by the cotton alone.
    for (int i = 1; i < this->look().pointsMet; ++i) this->moveProbeOnto(level->targets().checkPoint(i));
    EXPECT_TRUE(level->isHeld());
    EXPECT_FALSE(this->logged(this->look().className + "End"));
    this->moveProbeOnto(level->targets().checkPoint(this->look().pointsMet));
    EXPECT_FALSE(level->isHeld());
    // The level ends between 0.45 s and 0.55 s after the last point, when the cotton lands. Its
    // part of the icon stays hidden during the flight, so that two cottons are not seen at once.
    this->seconds(0.45);
    EXPECT_FALSE(this->logged(this->look().className + "End"));  // still flying home
    EXPECT_FALSE(level->iconPart(HaldiScene::kCotton)->isVisible());
    this->seconds(0.1);
    EXPECT_TRUE(this->logged(this->look().className + "End"));
    EXPECT_TRUE(level->iconPart(HaldiScene::kCotton)->isVisible());
    EXPECT_TRUE(NextBtnShow);
    EXPECT_TRUE(level->getSettingPanel()->isOpen());
    EXPECT_EQ(this->plays("cheer.mp3"), 1);
    EXPECT_EQ(level->moveTool(HaldiScene::kCotton)->getPosition(), ToolScene::kParkPoint);
}

TYPED_TEST(HaldiTest, TheLeafPaintsThePasteOnAndTheCottonWipesItOff) {
    this->startAtLeaf();
    auto* level = this->level;
    eng::RenderTexture* mask = level->scratch().maskTexture();
    // A point on the figure's body and one of the empty background.
    Vec2 onFigure = level->haldiFigure()->getPosition() + Vec2{0, -150};
    // Reads the mask anew at each call, so the same point can be compared before the pick, after
    // it and after the finish. Alpha 0 means that the mask covers nothing there and what lies
    // beneath shows through.
    auto pixel = [&](Vec2 p) { return at(mask->canvas(), int(p.x), int(p.y)); };
    // The mask is empty until a tool is picked; it is the pick that fills it with a snapshot.
    EXPECT_EQ(pixel(onFigure).a, 0);

    this->pick(HaldiScene::kLeaf, false);
    // The snapshot is the bare figure, over the paste now shown beneath.
    EXPECT_TRUE(level->scratch().snapshotTaken);
    // The paste layer is shown under the mask, so wiping the mask away looks like putting the
    // paste on. The leaf in the bowl is hidden meanwhile, as it is now in the hand.
    EXPECT_TRUE(level->haldiLayer()->isVisible());
    EXPECT_FALSE(level->bowlLeaf()->isVisible());
    EXPECT_FLOAT_EQ(level->getHitProbe()->getScale(), 3);
    // Kept for the end of the test, where the cotton's snapshot must have another colour at this
    // same point.
    Rgba bare = pixel(onFigure);
    EXPECT_EQ(bare.a, 255);
    EXPECT_EQ(pixel({20, 1100}).a, 0);

    level->getHitProbe()->setScale(40);
    this->touch(TouchPhase::Moved, {320, 600});
    this->touch(TouchPhase::Ended, {320, 600});
    EXPECT_EQ(pixel(onFigure).a, 0);  // cleared at the finish: the paste shows whole
    EXPECT_TRUE(level->scratch().snapshotTaken);
    this->seconds(0.55);
    // The flag outlasts the finish and drops with the change to stage 3. It has to be down before
    // the cotton is picked, so that the mask is filled with the paste instead of staying empty.
    EXPECT_FALSE(level->scratch().snapshotTaken);
    EXPECT_TRUE(level->bowlLeaf()->isVisible());
    EXPECT_EQ(level->getToolStage(), 3);

    this->seconds(2.5);
    // The layers swap roles for the second brush: the paste moves into the mask and its own layer
    // is hidden, so erasing the mask uncovers the bare figure.
    this->pick(HaldiScene::kCotton, false);
    // The snapshot is the paste alone, over the bare figure.
    EXPECT_FALSE(level->haldiLayer()->isVisible());
    Rgba paste = pixel(onFigure);
    EXPECT_GT(paste.a, 0);
    EXPECT_FALSE(near(paste, bare));
}

// Stamping and counting are independent parts of a move. A step of two units is too short for a
// stamp, yet the probe is still checked against the points and the brush's last position still
// advances.
TYPED_TEST(HaldiTest, AShortMoveStampsNothingButStillCountsPoints) {
    this->startAtLeaf();
    auto* level = this->level;
    this->pick(HaldiScene::kLeaf, true);
    eng::Sprite* point = level->targets().checkPoint(1);
    this->moveProbeOnto(point);
    int before = level->getProgress();
    Vec2 last = level->scratch().brushLast;
    // Two units on, with the next point under the probe.
    eng::Sprite* next = level->targets().checkPoint(2);
    // The point is brought to the probe rather than the finger to the point, which keeps the step
    // at two units wherever the level's table puts point 2.
    next->setPosition(level->getHitProbe()->getPosition() + Vec2{2, 0});
    this->touch(TouchPhase::Moved, last + Vec2{2, 0});
    EXPECT_EQ(level->getProgress(), before + 1);
    EXPECT_EQ(level->scratch().brushLast, (last + Vec2{2, 0}));
    EXPECT_TRUE(ScratchReveal::stampPoints(last, last + Vec2{2, 0}, {-50, 50}).empty());
}

TYPED_TEST(HaldiTest, TheLeafRubsOnlyOverTheFigure) {
    this->startAtLeaf();
    auto* level = this->level;
    this->pick(HaldiScene::kLeaf, false);
    this->records.clear();
    // The probe just above the figure's head.
    Vec2 off{320, level->haldiFigure()->getBoundingBox().maxY() + 20};
    // Points do not matter for this sound, only whether the probe is over the figure: ninety moves
    // above the head stay silent.
    this->rub(off, 90);
    EXPECT_EQ(this->plays("cotton rub.mp3"), 0);
    // Two moves over the figure give one sound: the first plays it, and the second falls within
    // the gap that must pass before it may play again.
    this->rub(level->haldiFigure()->getPosition(), 2);
    EXPECT_EQ(this->plays("cotton rub.mp3"), 1);
}

// ---------------------------------------------------------------- picking and letting go

TYPED_TEST(HaldiTest, TheBowlOpensThePastePopupAtItsFirstOpenTapAndThenGivesTheLeaf) {
    this->startAt(HaldiScene::kLeaf, 2);
    auto* level = this->level;
    eng::Sprite* bowl = level->panelTool(HaldiScene::kLeaf);
    // The opacity is what tells an open tool from a closed one. Setting it by hand shows that the
    // tap is refused for that reason alone, without a click sound.
    bowl->setOpacity(ToolScene::kOpacityIdle);
    this->tap(this->slot(HaldiScene::kLeaf));
    EXPECT_FALSE(level->isPasteStarted());
    EXPECT_EQ(this->plays("click_btn.mp3"), 0);

    bowl->setOpacity(ToolScene::kOpacityOpen);
    // Touch-down is enough to open the popup. The bowl's pulse stops and its scale returns to 1,
    // but its opacity stays open because the bowl is needed again for the leaf.
    this->touch(TouchPhase::Began, this->slot(HaldiScene::kLeaf));
    EXPECT_TRUE(level->isPasteStarted());
    EXPECT_TRUE(level->popupsOpen());
    EXPECT_FALSE(level->isHeld());
    EXPECT_FALSE(level->hints().headClick()->isVisible());
    EXPECT_EQ(bowl->getNumberOfRunningActions(), 0);
    EXPECT_FLOAT_EQ(bowl->getScale(), 1);
    EXPECT_EQ(bowl->getOpacity(), ToolScene::kOpacityOpen);
    EXPECT_EQ(level->moveTool(HaldiScene::kLeaf)->getPosition(), ToolScene::kParkPoint);
    EXPECT_EQ(this->plays("click_btn.mp3"), 1);
    this->touch(TouchPhase::Ended, this->slot(HaldiScene::kLeaf));

    // While the popups are open the panel takes nothing.
    this->seconds(2);
    // The bowl still looks open, so it is the open popups that turn this tap away. The click count
    // staying at 1 proves that the tap was not even taken as a press.
    this->tap(this->slot(HaldiScene::kLeaf));
    EXPECT_FALSE(level->isHeld());
    EXPECT_EQ(this->plays("click_btn.mp3"), 1);
}

// One drop or point is done with each tool before it is let go. The count must survive the
// release, the tool must be parked at once, and the lock must hold while the icon snaps back.
TYPED_TEST(HaldiTest, ALetGoLocksThenSnapsBackKeepingWhatWasDone) {
    struct Case {
        int tool;
        bool stopsEffects;
    };
    // The two tools of the first stage stop the running sound effects when they are let go; the
    // leaf and the cotton leave them alone.
    for (Case c : {Case{HaldiScene::kShower, true}, Case{HaldiScene::kTowel, true}, Case{HaldiScene::kLeaf, false},
                   Case{HaldiScene::kCotton, false}}) {
        SCOPED_TRACE(c.tool);
        this->restart();
        auto* level = this->level;
        level->skipPopups();
        // The shower and the towel share stage 1. After them each tool has a stage to itself, one
        // less than its number: 3 - 1 = 2 for the leaf and 4 - 1 = 3 for the cotton.
        this->startAt(c.tool, c.tool <= 2 ? 1 : c.tool - 1);
        if (c.tool == HaldiScene::kTowel) level->targets().showAllDrops();
        this->pick(c.tool, true);
        eng::Node* target = c.tool == HaldiScene::kShower || c.tool == HaldiScene::kTowel
                                ? static_cast<eng::Node*>(level->targets().waterDrop(1))
                                : level->targets().checkPoint(1);
        // One target is enough to tell a kept count from a reset one, as the progress is 1 before
        // the release, after it and after the second pick.
        this->moveProbeOnto(target);
        ASSERT_EQ(level->getProgress(), 1);
        eng::Sprite* eyes = level->eyes()->eyeBlink();
        // No action runs on the eyes while a tool is held. The release starts their blinking
        // again, which the check further down looks for.
        EXPECT_EQ(eyes->getNumberOfRunningActions(), 0);
        this->records.clear();
        this->touch(TouchPhase::Ended, target->getPosition());

        eng::Sprite* icon = level->panelTool(c.tool);
        EXPECT_TRUE(level->isInputLocked());
        EXPECT_FALSE(level->isHeld());
        EXPECT_EQ(level->moveTool(c.tool)->getPosition(), ToolScene::kParkPoint);
        EXPECT_GT(eyes->getNumberOfRunningActions(), 0);
        EXPECT_EQ(this->plays("Panel Exit.mp3"), 1);
        bool stopped = false;
        // Every sound record is expected to have an "op" field holding a string, as the pointer is
        // dereferenced and the value taken without a test.
        for (auto& r : this->records)
            if (r.ev == "sound" && std::get<std::string>(r.field("op")->storage()) == "stopall") stopped = true;
        EXPECT_EQ(stopped, c.stopsEffects);
        EXPECT_TRUE(icon->isVisible());
        EXPECT_GT(icon->getNumberOfRunningActions(), 0);  // the pulse
        if (eng::Sprite* part = level->iconPart(c.tool)) {
            EXPECT_TRUE(part->isVisible());
        }
        EXPECT_EQ(level->getProgress(), 1);

        // The lock is over by 0.85 s. Before that a new pick would be refused, so the wait must
        // come ahead of the next Began.
        this->seconds(0.85);
        EXPECT_FALSE(level->isInputLocked());
        // Picked again: the work goes on from there, the brush from the finger.
        this->touch(TouchPhase::Began, this->slot(c.tool));
        EXPECT_TRUE(level->isHeld());
        EXPECT_EQ(level->getProgress(), 1);
        if (c.tool >= HaldiScene::kLeaf) {
            EXPECT_TRUE(level->scratch().snapshotTaken);
            // Starting from the slot matters: if the brush kept its old place, the first move
            // would draw a stroke from where the tool was let go to the new finger position.
            EXPECT_EQ(level->scratch().brushLast, this->slot(c.tool));
        }
        this->touch(TouchPhase::Ended, this->slot(c.tool));
    }
}

TYPED_TEST(HaldiTest, EveryToolShutsTheEyesAndTheFinishOpensThem) {
    this->startAt(HaldiScene::kShower, 1);
    auto* level = this->level;
    eng::Sprite* eyes = level->eyes()->eyeBlink();
    this->pick(HaldiScene::kShower, false);
    // The wait of four seconds with the tool held gives a blink that was still pending the time to
    // show itself.
    this->seconds(4);
    EXPECT_TRUE(eyes->isVisible());
    EXPECT_EQ(eyes->getNumberOfRunningActions(), 0);
    level->getHitProbe()->setScale(40);
    this->touch(TouchPhase::Moved, {320, 600});
    ASSERT_EQ(level->getCurrentTool(), HaldiScene::kTowel);
    EXPECT_GT(eyes->getNumberOfRunningActions(), 0);
}

TYPED_TEST(HaldiTest, MovesBelowTheFloorPlaceTheToolAsAtTheFloor) {
    this->startAt(HaldiScene::kTowel, 1);
    auto* level = this->level;
    this->pick(HaldiScene::kTowel, false);
    // The finger's height of 40 is raised to the floor at 200, while x passes through unchanged.
    // The towel and its probe end at the same point, so this tool's offset adds nothing.
    this->touch(TouchPhase::Moved, {300, 40});
    EXPECT_EQ(level->moveTool(HaldiScene::kTowel)->getPosition(), (Vec2{300, 200}));
    EXPECT_EQ(level->getHitProbe()->getPosition(), (Vec2{300, 200}));
}

// ---------------------------------------------------------------- timeline

TYPED_TEST(HaldiTest, TheBowlsStageLocksInputUntilItsHintShows) {
    this->startAt(HaldiScene::kTowel, 1);
    auto* level = this->level;
    // The stage is advanced directly, skipping the wiping. The lock ends and the hint appears
    // between 1.6 s and 1.75 s later.
    level->NextStage(1.0f);
    this->seconds(1.6);
    EXPECT_TRUE(level->isInputLocked());
    EXPECT_FALSE(level->hints().headClick()->isVisible());
    EXPECT_EQ(level->panelTool(HaldiScene::kLeaf)->getOpacity(), ToolScene::kOpacityOpen);
    // The bowl's opacity is already open, so it is the lock that makes this tap fail. Without the
    // lock the popup could start before the hint was shown.
    this->tap(this->slot(HaldiScene::kLeaf));
    EXPECT_FALSE(level->isPasteStarted());
    this->seconds(0.15);
    EXPECT_FALSE(level->isInputLocked());
    EXPECT_TRUE(level->hints().headClick()->isVisible());
    EXPECT_EQ(level->hints().headClick()->getPosition(), HaldiScene::kBowlHintAt);
    // The towel's and the shower's icons leave at their own slots' heights.
    EXPECT_FLOAT_EQ(level->panelTool(HaldiScene::kTowel)->getPositionY(), ceremony::kTowelSlot.y);
    EXPECT_FLOAT_EQ(level->panelTool(HaldiScene::kShower)->getPositionY(), ceremony::kShowerSlot.y);
    EXPECT_FLOAT_EQ(level->panelTool(HaldiScene::kTowel)->getPositionX(), ToolScene::kExitX);
}

TYPED_TEST(HaldiTest, TheBurstsAndTheFallingStarsStandWhereTheFigureSays) {
    auto* level = this->level;
    EXPECT_EQ(level->bursts().goldStars()->getParent(), level);
    eng::Node* stars = level->bursts().fallingStars()->getParent();
    // The look decides which node carries the falling stars, while the gold stars are on the level
    // itself in both cases.
    EXPECT_EQ(stars, this->look().starsOnLevelLayer ? static_cast<eng::Node*>(level) : level->getGameLayer());
    EXPECT_EQ(level->moveTool(HaldiScene::kShower)->getLocalZOrder(), 4);
    EXPECT_EQ(level->moveTool(HaldiScene::kTowel)->getLocalZOrder(), 15);
}

// ---------------------------------------------------------------- paste popup

TYPED_TEST(HaldiTest, ThePastePopupsItemsComeInOneByOneAndOnlyThenTheFirstOpens) {
    this->startAt(HaldiScene::kLeaf, 2);
    this->touch(TouchPhase::Began, this->slot(HaldiScene::kLeaf));
    this->records.clear();
    auto& paste = this->paste();
    // Times from the tap.
    double now = 1.0 / 60;
    auto until = [&](double t) {
        this->seconds(t - now);
        now = t;
    };
    until(0.45);
    EXPECT_EQ(this->plays("Panel Entry.mp3"), 0);
    until(0.55);
    EXPECT_EQ(this->plays("Panel Entry.mp3"), 1);
    for (int k = 1; k <= PastePopup::kItems; ++k) {
        SCOPED_TRACE(k);
        // Item k arrives at 0.5 + 0.2 * k seconds, checked 0.05 s to either side: item 1 at 0.7 s
        // and item 4 at 1.3 s, one entry sound apiece.
        until(0.45 + 0.2 * k);
        EXPECT_EQ(this->plays("Tool Entry & Exit 1.mp3"), k - 1);
        until(0.55 + 0.2 * k);
        EXPECT_EQ(this->plays("Tool Entry & Exit 1.mp3"), k);
    }
    // At 1.35 s the popup is still sliding in: nothing can be picked.
    this->touch(TouchPhase::Began, paste.item(1)->getPosition() + paste.layer()->getPosition());
    EXPECT_FALSE(paste.isHeld());
    this->touch(TouchPhase::Ended, {0, 0});
    EXPECT_EQ(paste.item(1)->getOpacity(), ToolScene::kOpacityIdle);
    // The Began and the Ended above took a frame each. They are added to the clock so that the
    // next wait still ends at 1.55 s after the tap.
    now += 2.0 / 60;
    until(1.55);
    EXPECT_EQ(paste.layer()->getPosition(), (Vec2{GameLayerPositionX, 3 * LongdeviceScaleYDiff}));
    EXPECT_EQ(paste.item(1)->getOpacity(), ToolScene::kOpacityOpen);
    EXPECT_EQ(paste.item(2)->getOpacity(), ToolScene::kOpacityIdle);
    EXPECT_LT(paste.dim()->getOpacity(), 255);  // the dim comes in until 2 s
    until(2.05);
    EXPECT_EQ(paste.dim()->getOpacity(), 255);
}

TYPED_TEST(HaldiTest, AnItemPoursAsSoonAsItMeetsTheBowlAndTheNextOpensAfterThePour) {
    this->openPastePopup();
    auto& paste = this->paste();
    // The second item is not open yet.
    this->touch(TouchPhase::Began, paste.item(2)->getPosition());
    EXPECT_FALSE(paste.isHeld());
    this->touch(TouchPhase::Ended, paste.item(2)->getPosition());

    const char* loops[] = {"washing powder.mp3", "Pour water.mp3", "Pour water.mp3"};
    for (int k = 1; k <= PastePopup::kPourPoints; ++k) {
        SCOPED_TRACE(k);
        // Leaves the item just short of the bowl, so that the recorded sounds and the clock can
        // start with the very move that reaches it.
        this->dragOntoBowl(k);
        ASSERT_TRUE(paste.isHeld());
        EXPECT_TRUE(paste.arrow()->isVisible());
        this->records.clear();
        this->touch(TouchPhase::Moved, paste.bowlBack()->getPosition());
        // Times from the move that reached the bowl.
        double now = 1.0 / 60;
        auto until = [&](double t) {
            this->seconds(t - now);
            now = t;
        };
        eng::Sprite* item = paste.item(k);
        // The item gives up its tag and its open opacity as soon as it touches the bowl. This
        // keeps the same item from being picked a second time while it pours.
        EXPECT_EQ(item->getTag(), 0);
        EXPECT_EQ(item->getOpacity(), ToolScene::kOpacityIdle);
        EXPECT_FALSE(paste.arrow()->isVisible());
        Vec2 at = item->getPosition();
        // The rest of the drag and its end do nothing; nor does a new pick.
        this->touch(TouchPhase::Moved, {100, 900});
        this->touch(TouchPhase::Ended, {100, 900});
        this->touch(TouchPhase::Began, item->getPosition());
        this->touch(TouchPhase::Ended, item->getPosition());
        // Four touches were sent since the clock was set, one frame each.
        now += 4.0 / 60;
        until(0.6);
        EXPECT_NE(item->getPosition(), at);  // on its way to the pour, not to the finger
        EXPECT_EQ(this->plays(loops[k - 1]), 1);
        EXPECT_TRUE(paste.stream(k)->isActive());
        until(3.45);
        EXPECT_EQ(this->plays("PARTICLE1.mp3"), 0);
        until(3.55);  // the pour ends
        EXPECT_EQ(this->plays("PARTICLE1.mp3"), 1);
        EXPECT_FALSE(paste.stream(k)->isActive());
        eng::Sprite* fill = paste.bowlFill(k);
        // The first filling appears by growing to full scale, the other two by fading in, so each
        // is checked by the property that changes.
        if (k == 1) EXPECT_FLOAT_EQ(fill->getScale(), 1);
        else EXPECT_EQ(fill->getOpacity(), 255);
        // The pour stops near 3.5 s, but the next item opens only near 4.6 s. The second in
        // between leaves the current item unchanged.
        until(4.55);
        EXPECT_EQ(paste.currentItem(), k);
        until(4.65);
        EXPECT_EQ(paste.currentItem(), k + 1);
        EXPECT_EQ(paste.item(k + 1)->getOpacity(), ToolScene::kOpacityOpen);
        EXPECT_EQ(item->getPosition(), paste.item(k)->getPosition());
        EXPECT_FLOAT_EQ(item->getRotation(), 0);
    }
}

TYPED_TEST(HaldiTest, AnItemLetGoAwayFromTheBowlFliesHomeAndOpensAgain) {
    this->openPastePopup();
    auto& paste = this->paste();
    eng::Sprite* item = paste.item(1);
    Vec2 home = item->getPosition();
    this->touch(TouchPhase::Began, home);
    this->touch(TouchPhase::Moved, {500, 900});
    // The item is carried 50 units above the finger: a finger at y = 900 puts it at 950.
    EXPECT_EQ(item->getPosition(), (Vec2{500, 950}));
    this->records.clear();
    this->touch(TouchPhase::Ended, {500, 900});
    EXPECT_FALSE(paste.isHeld());
    EXPECT_FALSE(paste.arrow()->isVisible());
    EXPECT_TRUE(this->level->isInputLocked());
    // A popup item goes home silently, whereas a panel tool let go plays "Panel Exit.mp3".
    EXPECT_EQ(this->plays("Panel Exit.mp3") + this->plays("Panel Entry.mp3"), 0);
    this->seconds(0.55);
    EXPECT_EQ(item->getPosition(), home);
    EXPECT_EQ(item->getOpacity(), ToolScene::kOpacityOpen);
    EXPECT_GT(item->getNumberOfRunningActions(), 0);
    // The item is home and open again by 0.55 s, but input stays locked a little longer. It can be
    // picked only once the lock has gone too.
    this->seconds(0.3);
    EXPECT_FALSE(this->level->isInputLocked());
    this->touch(TouchPhase::Began, home);
    EXPECT_TRUE(paste.isHeld());
}

TYPED_TEST(HaldiTest, TheStirCountsFromTheCrossFadesEndAndTheMixIsDoneAtThe174thMove) {
    this->pourAll();
    auto& paste = this->paste();
    auto* level = this->level;
    this->touch(TouchPhase::Began, paste.item(PastePopup::kSpoon)->getPosition());
    ASSERT_TRUE(paste.isHeld());
    // Moves away from the bowl count nothing.
    this->rub({560, 900}, 10);
    EXPECT_EQ(paste.swirl()->getOpacity(), 0);
    struct Step {
        int moves;  // move events over the bowl so far
        int swirl, fills, stirs;
    };
    int done = 0;
    // Each move adds 2 to the swirl and takes 2 from the fillings: 124 moves give 248 and 255 -
    // 248 = 7. The 125th ends the fade at 255 and 5 and counts as the first stir. From there the
    // stirs are moves - 124, so 173 gives 49 and the 174th reaches 50.
    for (Step s : {Step{1, 2, 253, 0}, Step{124, 248, 7, 0}, Step{125, 255, 5, 1}, Step{126, 255, 5, 2},
                   Step{173, 255, 5, 49}}) {
        SCOPED_TRACE(s.moves);
        // The rows hold running totals, so only the difference from the last row is sent.
        this->stir(s.moves - done);
        done = s.moves;
        EXPECT_EQ(paste.swirl()->getOpacity(), s.swirl);
        for (int k = 1; k <= PastePopup::kPourPoints; ++k) EXPECT_EQ(paste.bowlFill(k)->getOpacity(), s.fills);
        EXPECT_EQ(level->getProgress(), s.stirs);
        EXPECT_FALSE(paste.isDone());
    }
    this->records.clear();
    this->stir(1);
    EXPECT_TRUE(paste.isDone());
    EXPECT_FALSE(paste.isHeld());
    EXPECT_EQ(paste.item(PastePopup::kSpoon)->getOpacity(), ToolScene::kOpacityIdle);
    EXPECT_EQ(paste.sparkle()->getPosition(), ToolScene::kParkPoint);
    EXPECT_EQ(paste.swirl()->getNumberOfRunningActions(), 0);
    EXPECT_EQ(this->plays("PARTICLE1.mp3"), 1);
    EXPECT_TRUE(level->popupsOpen());

    // +1 s: the count goes, the popup closes; +1.5 s it is up and the
    // leaves' popup starts coming.
    this->seconds(0.95);
    // The count stays at its full value for about a second after the mix is done. The closing step
    // clears it, so the leaf's own points later start from 0.
    EXPECT_EQ(level->getProgress(), PastePopup::kStirs);
    this->seconds(0.1);
    EXPECT_EQ(level->getProgress(), 0);
    EXPECT_EQ(this->plays("close_popup.mp3"), 1);
    EXPECT_GT(level->panelTool(HaldiScene::kLeaf)->getNumberOfRunningActions(), 0);
    this->seconds(0.5);
    // The paste popup has left the screen, yet popupsOpen stays true because the leaves' popup
    // follows. The panel must not react in the gap between the two.
    EXPECT_FLOAT_EQ(paste.layer()->getPositionY(), 1500);
    EXPECT_TRUE(level->popupsOpen());
    // Touches on the panel still do nothing.
    this->tap(this->slot(HaldiScene::kLeaf));
    EXPECT_FALSE(level->isHeld());
}

TYPED_TEST(HaldiTest, LettingGoOfTheSpoonKeepsTheMixAndTheCount) {
    // A cancelled touch must act like a lifted finger. Each case restarts the level, so the second
    // does not begin with the first one's mix.
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        this->restart();
        this->pourAll();
        auto& paste = this->paste();
        auto* level = this->level;
        Vec2 home = paste.item(PastePopup::kSpoon)->getPosition();
        this->touch(TouchPhase::Began, home);
        this->stir(130);
        // Of the 130 moves 124 go into the cross-fade, which leaves 130 - 124 = 6 stirs.
        ASSERT_EQ(level->getProgress(), 6);
        EXPECT_GT(paste.swirl()->getNumberOfRunningActions(), 0);
        this->records.clear();
        this->touch(cancel ? TouchPhase::Cancelled : TouchPhase::Ended, {345, 300});
        EXPECT_FALSE(paste.isHeld());
        EXPECT_EQ(paste.swirl()->getNumberOfRunningActions(), 0);
        EXPECT_EQ(paste.sparkle()->getPosition(), ToolScene::kParkPoint);
        EXPECT_EQ(paste.swirl()->getOpacity(), 255);
        EXPECT_EQ(paste.bowlFill(1)->getOpacity(), 5);
        EXPECT_EQ(level->getProgress(), 6);
        EXPECT_TRUE(level->isInputLocked());
        this->seconds(0.9);
        this->touch(TouchPhase::Began, home);
        ASSERT_TRUE(paste.isHeld());
        // 130 + 43 = 173 moves in all, one short of done. A fade or a count that restarted at the
        // release would need far more than the one extra move below.
        this->stir(43);
        EXPECT_FALSE(paste.isDone());
        this->stir(1);  // the 174th move over the bowl
        EXPECT_TRUE(paste.isDone());
        this->touch(TouchPhase::Ended, {345, 300});
    }
}

// ---------------------------------------------------------------- leaf popup

TYPED_TEST(HaldiTest, TheLeavesComeInAnnouncedOnlyForTheGroom) {
    this->pourAll();
    auto* level = this->level;
    this->touch(TouchPhase::Began, this->paste().item(PastePopup::kSpoon)->getPosition());
    this->stir(174);
    this->seconds(1.5);  // the paste popup has gone up
    this->records.clear();
    auto& leaves = this->leaves();
    // Before the leaves have come in, a tap on a leaf's place chooses nothing.
    this->seconds(0.6);
    // The layer's position is added because the leaves are still on their way in. The tap really
    // falls on leaf 10, and it is refused because the leaf is not open yet.
    this->tap(leaves.leaf(10)->getPosition() + leaves.layer()->getPosition());
    EXPECT_EQ(leaves.chosen(), 0);
    this->seconds(2);
    EXPECT_EQ(this->plays("Panel Entry.mp3"), 1);
    // The look says whether the leaves are announced: then there is one entry sound per leaf,
    // otherwise none. The popup's own entry sound plays once in both cases.
    EXPECT_EQ(this->plays("Tool Entry & Exit 1.mp3"), this->look().leavesAnnounce ? LeafPopup::kLeaves : 0);
    EXPECT_EQ(leaves.layer()->getPosition(), (Vec2{GameLayerPositionX, 3 * LongdeviceScaleYDiff}));
    EXPECT_EQ(leaves.dim()->getOpacity(), 255);
    EXPECT_TRUE(level->popupsOpen());
}

TYPED_TEST(HaldiTest, TheFirstOpenLeafUnderTheTapIsChosenAndTheBowlOpensAfterTheLock) {
    this->pourAll();
    auto* level = this->level;
    this->touch(TouchPhase::Began, this->paste().item(PastePopup::kSpoon)->getPosition());
    this->stir(174);
    this->touch(TouchPhase::Ended, {0, 0});
    // Long enough for the paste popup to leave and for the leaves to come in and open.
    this->seconds(5);
    auto& leaves = this->leaves();
    // Between two leaves: nothing.
    this->tap({236, 625});
    EXPECT_EQ(leaves.chosen(), 0);
    this->records.clear();
    this->tap(leaves.leaf(5)->getPosition());
    EXPECT_EQ(leaves.chosen(), 5);
    EXPECT_EQ(this->plays("click_btn.mp3"), 1);
    // All the leaves close with the choice, the chosen one included. That is why the second tap
    // below cannot replace leaf 5 with leaf 6.
    for (int i = 1; i <= LeafPopup::kLeaves; ++i) EXPECT_EQ(leaves.leaf(i)->getOpacity(), ToolScene::kOpacityIdle);
    EXPECT_TRUE(leaves.tick()->isVisible());
    // The chosen number must reach both the leaf in the hand and the leaf in the bowl. Comparing
    // their sizes with the expected image shows that both took it.
    eng::Size brush = eng::Sprite::create("GirlHaldi_Move_Leaf_5.png")->getContentSize();
    EXPECT_EQ(level->moveTool(HaldiScene::kLeaf)->getContentSize(), brush);
    EXPECT_EQ(level->bowlLeaf()->getContentSize(), brush);
    // A second tap does nothing; input is locked a second.
    this->tap(leaves.leaf(6)->getPosition());
    EXPECT_EQ(leaves.chosen(), 5);
    EXPECT_TRUE(level->isInputLocked());
    EXPECT_TRUE(level->popupsOpen());
    // The popups count as open until the lock of one second ends. Only then does the bowl open
    // again, and the closing slide runs on after that.
    this->seconds(1.05);
    EXPECT_FALSE(level->popupsOpen());
    EXPECT_EQ(this->plays("close_popup.mp3"), 1);
    EXPECT_EQ(level->panelTool(HaldiScene::kLeaf)->getOpacity(), ToolScene::kOpacityOpen);
    this->seconds(1);
    EXPECT_FLOAT_EQ(leaves.layer()->getPositionY(), 2000);
    // The same tap on the bowl now gives the leaf.
    this->touch(TouchPhase::Began, this->slot(HaldiScene::kLeaf));
    EXPECT_TRUE(level->isHeld());
    EXPECT_FALSE(level->bowlLeaf()->isVisible());
}

TYPED_TEST(HaldiTest, ALeafSpinsAndHopsEveryFourSecondsAllTheVisitLong) {
    auto& leaves = this->leaves();
    // Adds up the turns of all the leaves, so the check holds whichever leaf spins. One full spin
    // raises the sum by 360.
    auto turned = [&] {
        float sum = 0;
        for (int i = 1; i <= LeafPopup::kLeaves; ++i) sum += leaves.leaf(i)->getRotation();
        return sum;
    };
    // The popup is not opened here, so the leaves also move while it is out of sight. Spins are
    // complete at 2.05 s, 6.05 s and 10.05 s, giving 360, 720 and 1080.
    this->seconds(2.05);
    EXPECT_FLOAT_EQ(turned(), 360);
    this->seconds(4);  // the second spin is done
    EXPECT_FLOAT_EQ(turned(), 720);
    this->seconds(4);
    EXPECT_FLOAT_EQ(turned(), 1080);
    for (int i = 1; i <= LeafPopup::kLeaves; ++i) {
        Vec2 home = leaves.leaf(i)->getPosition();
        // The leaves stand in rows, three each in the first three: 1 to 3 at 796, 4 to 6 at 625, 7
        // to 9 at 448 and the rest at 289. A hop that did not return fully would show as a
        // different height.
        EXPECT_NEAR(home.y, i <= 3 ? 796 : i <= 6 ? 625 : i <= 9 ? 448 : 289, 0.01) << i;  // back down from the hop
    }
}

}  // namespace
