// Levels 9 and 10, henna on the hand and on the foot, played through
// touches: the shower and the towel, the design book and its Done button,
// the cone and the lemon that reveal the design, and the cotton.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Pixels.h"
#include "ToolLevelFixture.h"
#include "engine/Director.h"
#include "frame/Globals.h"
#include "frame/LevelTable.h"
#include "frame/SettingPanel.h"
#include "levels/ceremony/HandMahendiView.h"
#include "levels/ceremony/LegMahendiView.h"
#include "levels/LevelHelpers.h"

namespace {

using eng::TouchPhase;
using eng::Vec2;
using T = HennaScene::Tool;

constexpr Vec2 kDoneTap{270, 60};  // on Done, clear of the book
constexpr Vec2 kOffDesign{0, 150};  // every probe here misses both limbs' designs

// A level that can jump to a tool and that records its snapshots.
template <class Level>
class Henna : public JumpingLevel<Level> {
public:
    // Counts the calls to scratchLook. The tests read it as the number of snapshots, so a second
    // pick that keeps the old mask must leave it unchanged.
    int snapshots = 0;
    // Borrowed pointers to the level's own nodes, in the order the level listed them. They are
    // valid only as long as the level is.
    std::vector<eng::Node*> lastSnapshot;

protected:
    // Passes the level's own answer on unchanged, so watching it does not alter what is drawn.
    typename Level::ScratchLook scratchLook(int t) override {
        ++snapshots;
        auto look = Level::scratchLook(t);
        lastSnapshot = look.before;
        return look;
    }
};

template <class Level>
class HennaTest : public ToolLevelTest<Henna<Level>> {
protected:
    // Gives the level by its common base, which does not depend on the template parameter. What
    // Henna adds, the snapshot records, is not visible through it; tests that need those use
    // this->level.
    HennaScene* henna() const { return this->level; }
    // Two tools to a stage: shower and towel in 1, book and cone in 2, lemon and cotton in 3.
    int stage(int t) const { return t <= T::Towel ? 1 : t <= T::Cone ? 2 : 3; }
    // Tool t open and input free, the tools before it skipped.
    void openTool(int t) {
        this->startAt(t, stage(t));
        this->seconds(0.2);
        // Cleared after the wait, so the sounds of the tool coming in are not counted in the test.
        this->records.clear();
    }
    void pick(int t) { this->touch(TouchPhase::Began, this->slot(t)); }
    void release() { this->touch(TouchPhase::Ended, {320, 600}); }
    // Moves the finger so that the probe of the held tool sits on `target`.
    void probeOn(Vec2 target) {
        // Undoes the offset of the tool in use. The cone's probe stands at {-50, 100} from the
        // finger, so a target at {300, 600} needs the finger at {350, 500}. The target must be
        // high enough for that finger position to stay above the floor.
        const ToolSpec* spec = henna()->toolSpec(henna()->getCurrentTool());
        this->touch(TouchPhase::Moved, target - spec->probeOffset);
    }
    // Picks tool t and finishes it with one move of a probe that meets
    // everything.
    void finish(int t) {
        // When the test jumps straight to the towel the drops are still hidden, and the towel only
        // wipes drops that show. After a real shower they are shown already and this changes
        // nothing.
        if (t == T::Towel) henna()->targets().showAllDrops();
        pick(t);
        ASSERT_TRUE(henna()->isHeld()) << t;
        // Enlarged only after the pick, which sets the probe's scale to the tool's own value. At
        // 60 a single move covers all the targets, wherever the level puts them.
        henna()->getHitProbe()->setScale(60);
        this->touch(TouchPhase::Moved, {320, 600});
        release();
    }
    void turnPage() { this->tap(this->slot(T::Book)); }
    // Counts sound records by operation instead of by file, for checks such as whether a loop was
    // stopped. Each sound record must have a string "op" field.
    int soundOps(const std::string& op) const {
        int n = 0;
        for (auto& r : this->records)
            if (r.ev == "sound" && std::get<std::string>(r.field("op")->storage()) == op) ++n;
        return n;
    }
    int events(const std::string& name) const {
        int n = 0;
        for (auto& r : this->records)
            if (r.ev == "event")
                if (auto* f = r.field("name"); f && f->toJson() == eng::jsonEscape(name)) ++n;
        return n;
    }
    const std::string& name() const { return henna()->look().className; }
    std::string page(const std::string& pattern, int k) const { return level_helpers::numbered(pattern, k); }
};

using Levels = ::testing::Types<HandMahendiView, LegMahendiView>;
// Each body runs for the hand and for the foot. Where the two differ, the tests take the value
// from look() or choose it by the class name.
TYPED_TEST_SUITE(HennaTest, Levels);

TYPED_TEST(HennaTest, ItsRowOfTheLevelTableStartsIt) {
    const std::string name = this->name();  // the fixture's level goes with its scene
    // Row 9 is the hand and row 10 the foot. The scene it starts replaces the fixture's own, so
    // from here on the level may be reached only through the director.
    ASSERT_TRUE(startLevel(name == "HandMahendiView" ? 9 : 10));
    this->frames(2);
    eng::Scene* running = this->director().getRunningScene();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->screenName(), name);
    EXPECT_TRUE(this->logged(name + "Start"));
    EXPECT_EQ(ExitName, name + "Exit");
}

TYPED_TEST(HennaTest, SixToolsInThreeStagesOpenInTurnAndTheCottonEndsTheLevelOnce) {
    HennaScene* level = this->henna();
    for (int t = 1; t <= 6; ++t) {
        // Opacity 254 marks a tool that is still closed, 255 an open one and 150 a used one. The
        // first two look alike on the screen, so the numbers and not the picture tell them apart.
        EXPECT_EQ(level->panelTool(t)->getOpacity(), 254) << t;
        // The icons start 1000 units to the right of their slots and slide in from there.
        EXPECT_FLOAT_EQ(level->panelTool(t)->getPositionX(), level->toolSpec(t)->slot.x + 1000) << t;
    }
    this->seconds(1.45);
    EXPECT_EQ(level->panelTool(T::Shower)->getOpacity(), 254);
    this->seconds(1.2);
    ASSERT_EQ(level->panelTool(T::Shower)->getOpacity(), 255);

    struct Step {
        int tool, stage;
        float wait;  // until the next tool is open and input is free
    };
    // The waits differ with what follows. The shower hands over within the stage, so 0.1 s will
    // do; the towel's 2.6 s covers the lock of about 2.5 s at the start of stage 2. The cone's 1.6
    // s is its flight home of about 0.5 s and the second until the lemon opens.
    for (const Step& s : {Step{T::Shower, 1, 0.1f}, Step{T::Towel, 1, 2.6f}, Step{T::Book, 2, 0}, Step{T::Cone, 2, 1.6f},
                          Step{T::Lemon, 3, 0.6f}}) {
        SCOPED_TRACE(s.tool);
        EXPECT_EQ(level->getCurrentTool(), s.tool);
        EXPECT_EQ(level->getToolStage(), s.stage);
        EXPECT_EQ(level->panelTool(s.tool)->getOpacity(), 255);
        if (s.tool == T::Book) {
            // The book is tapped, not held, so it cannot go through finish(). A page must be
            // turned first to bring up Done, and the 1.05 s lets the turn's lock run out before
            // Done is tapped.
            this->turnPage();
            this->seconds(1.05);
            this->tap(kDoneTap);
            // Covers the level in which Done lingers about half a second before it hands over to
            // the cone.
            this->seconds(0.55);
            EXPECT_EQ(level->panelTool(T::Book)->getOpacity(), 255);  // the book is never dimmed
        } else {
            this->finish(s.tool);
            EXPECT_EQ(level->panelTool(s.tool)->getOpacity(), 150);
            this->seconds(s.wait);
        }
    }
    ASSERT_EQ(level->getCurrentTool(), T::Cotton);
    this->records.clear();
    this->finish(T::Cotton);
    // The last point alone does not end the level; that happens within the next 0.55 s. The count
    // of exactly one shows that the end is not reported twice.
    EXPECT_EQ(this->events(this->name() + "End"), 0);  // not before the cotton is home
    this->seconds(0.55);
    EXPECT_EQ(this->events(this->name() + "End"), 1);
    EXPECT_TRUE(NextBtnShow);
    EXPECT_EQ(this->plays("cheer.mp3"), 1);

    // After the end every touch and the back key change nothing.
    this->seconds(1);
    this->records.clear();
    // Goes over all six slots, used and unused, and then Done. A level that has ended must not
    // start a tool or report its end again.
    for (int t = 1; t <= 6; ++t) this->tap(this->slot(t));
    this->tap(kDoneTap);
    this->director().queueKey(6, false);
    this->frames(2);
    EXPECT_EQ(this->plays("click_btn.mp3"), 0);
    EXPECT_FALSE(level->isHeld());
    EXPECT_EQ(this->events(this->name() + "End"), 0);
    EXPECT_EQ(this->director().getRunningScene()->screenName(), this->name());
}

TYPED_TEST(HennaTest, TheShowerWetsToItsThresholdThenAllDropsShowAndTheTowelWipesEveryOne) {
    HennaScene* level = this->henna();
    ToolTargets& targets = level->targets();
    const int drops = targets.waterDropCount();
    // The threshold and the number of drops are separate values: the hand needs 29 of its 29
    // drops, the foot 45 of 50.
    const int shower = level->look().showerThreshold;
    EXPECT_EQ(drops, this->name() == "HandMahendiView" ? 29 : 50);
    EXPECT_EQ(shower, this->name() == "HandMahendiView" ? 29 : 45);

    this->openTool(T::Shower);
    this->pick(T::Shower);
    EXPECT_FALSE(level->panelTool(T::Shower)->isVisible());
    level->getHitProbe()->setScale(0.1f);  // one drop at a time
    // Stops one short of the threshold, at 28 on the hand and 44 on the foot. The last drop must
    // still be hidden, as the probe has not touched it.
    for (int k = 1; k < shower; ++k) this->probeOn(targets.waterDrop(k)->getPosition());
    EXPECT_EQ(level->getProgress(), shower - 1);
    EXPECT_EQ(level->getCurrentTool(), T::Shower);
    EXPECT_FALSE(targets.waterDrop(drops)->isVisible());
    this->probeOn(targets.waterDrop(shower)->getPosition());
    EXPECT_EQ(level->getCurrentTool(), T::Towel);
    // On the foot, drops 46 to 50 were never under the probe, so seeing them here proves that the
    // finish shows the remaining drops.
    for (int k = 1; k <= drops; ++k) EXPECT_TRUE(targets.waterDrop(k)->isVisible()) << k;
    EXPECT_GE(this->soundOps("stopall"), 1);  // the shower's loop ends
    EXPECT_TRUE(level->panelTool(T::Shower)->isVisible());
    EXPECT_EQ(level->moveTool(T::Shower)->getPosition(), ToolScene::kParkPoint);
    this->release();

    this->pick(T::Towel);
    level->getHitProbe()->setScale(0.1f);
    // The towel has no lower threshold: with one drop left it is still the current tool, and the
    // last one moves the level to stage 2.
    for (int k = 1; k < drops; ++k) this->probeOn(targets.waterDrop(k)->getPosition());
    EXPECT_EQ(level->getCurrentTool(), T::Towel);
    EXPECT_GE(this->plays("towel.mp3"), 1);
    this->probeOn(targets.waterDrop(drops)->getPosition());
    EXPECT_EQ(level->getCurrentTool(), T::Book);
    EXPECT_EQ(level->getToolStage(), 2);
    // The towel's icon leaves the panel unseen.
    EXPECT_FALSE(level->panelTool(T::Towel)->isVisible());
    EXPECT_EQ(level->panelTool(T::Towel)->getOpacity(), 150);
}

TYPED_TEST(HennaTest, TheSecondStageKeepsInputLockedUntilTheHintIsOverTheBook) {
    HennaScene* level = this->henna();
    this->openTool(T::Towel);
    this->finish(T::Towel);
    ASSERT_EQ(level->getToolStage(), 2);
    eng::Sprite* hint = level->hints().headClick();
    this->seconds(0.95);
    EXPECT_EQ(level->panelTool(T::Book)->getOpacity(), 254);
    this->seconds(0.1);
    EXPECT_EQ(level->panelTool(T::Book)->getOpacity(), 255);
    // By now the first stage's icons have left to the far left and rest at a common height.
    for (int t : {T::Shower, T::Towel}) EXPECT_EQ(level->panelTool(t)->getPosition(), (Vec2{-1000, 82})) << t;
    this->seconds(1.2);  // the book has landed, the lock still runs
    // The book is already open here, so only the lock refuses the tap. The page must still be 1,
    // and the hint may not show before a tap would work.
    this->turnPage();
    EXPECT_EQ(level->getDesignPage(), 1);
    EXPECT_TRUE(level->isInputLocked());
    EXPECT_FALSE(hint->isVisible());
    this->seconds(0.25);  // 2.55 s in
    EXPECT_FALSE(level->isInputLocked());
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->getPosition(), HennaScene::kBookHintAt);
}

TYPED_TEST(HennaTest, TenTurnsShowEveryPageAndComeBackToTheFirst) {
    HennaScene* level = this->henna();
    const HennaLook& look = level->look();
    this->openTool(T::Book);
    EXPECT_EQ(level->pageLabel()->getString(), "1 / 10");
    EXPECT_EQ(level->designLayer(1)->getFileName(), this->page(look.designPattern1, 1));
    EXPECT_FALSE(level->doneButton()->isVisible());
    EXPECT_FALSE(level->pageTurnBurst()->isActive());
    for (int turn = 1; turn <= 10; ++turn) {
        // Pages run from 1 to 10 and wrap: turn 1 gives 1 % 10 + 1 = 2, turn 9 gives 10 and turn
        // 10 gives 10 % 10 + 1 = 1.
        const int expected = turn % 10 + 1;
        SCOPED_TRACE(expected);
        this->turnPage();
        EXPECT_TRUE(level->isInputLocked());
        this->seconds(0.55);
        EXPECT_EQ(level->getDesignPage(), expected);
        EXPECT_EQ(level->bookThumb()->getFileName(), this->page(look.thumbPattern, expected));
        EXPECT_EQ(level->pageLabel()->getString(), std::to_string(expected) + " / 10");
        EXPECT_EQ(level->designLayer(1)->getFileName(), this->page(look.designPattern1, expected));
        EXPECT_EQ(level->designLayer(2)->getFileName(), this->page(look.designPattern2, expected));
        // The turn already loads both layers with the new page's images but keeps them hidden.
        // They are shown later, when the cone and the lemon are picked.
        EXPECT_FALSE(level->designLayer(1)->isVisible());
        EXPECT_FALSE(level->designLayer(2)->isVisible());
        EXPECT_TRUE(level->doneButton()->isVisible());
        EXPECT_TRUE(level->pageTurnBurst()->isActive());
        // The book is tapped, never held, and pulses on.
        EXPECT_FALSE(level->isHeld());
        EXPECT_GT(level->panelTool(T::Book)->getNumberOfRunningActions(), 0);
        // The page has turned after half a second, but the lock lasts about a second. With the
        // 0.55 s above this makes 1.05 s, so the next tap is accepted.
        this->seconds(0.5);
    }
    EXPECT_EQ(this->plays("spa_glitter.mp3"), 10);
    EXPECT_EQ(this->plays("click_btn.mp3"), 10);
    EXPECT_EQ(level->moveTool(T::Book)->getPosition(), ToolScene::kParkPoint);
}

TYPED_TEST(HennaTest, TapsInsideATurnsLockChangeNothingNotEvenDone) {
    HennaScene* level = this->henna();
    this->openTool(T::Book);
    this->turnPage();
    this->seconds(0.3);
    // Falls inside the first turn's lock and must be dropped, not stored: the page is still 2 when
    // the lock ends.
    this->turnPage();
    this->seconds(0.3);  // Done is up, the turn's lock still runs
    ASSERT_TRUE(level->doneButton()->isVisible());
    this->tap(kDoneTap);
    EXPECT_EQ(level->getDesignPage(), 2);
    // Opacity 255 means that Done has not been used, so the refused tap has not spent it.
    EXPECT_EQ(level->doneButton()->getOpacity(), 255);
    EXPECT_EQ(level->getCurrentTool(), T::Book);
    EXPECT_EQ(this->plays("click_btn.mp3"), 1);
    // 0.3 + 0.3 + 0.45 = 1.05 s since the first turn, just past its lock. The next tap then gives
    // page 3.
    this->seconds(0.45);
    this->turnPage();
    this->seconds(0.55);
    EXPECT_EQ(level->getDesignPage(), 3);
}

TYPED_TEST(HennaTest, DoneWorksOnlyOnceShownAndOpensTheConeWithoutALock) {
    HennaScene* level = this->henna();
    eng::Sprite* done = level->doneButton();
    eng::Sprite* book = level->panelTool(T::Book);
    this->openTool(T::Book);
    this->tap(kDoneTap);  // still hidden
    EXPECT_EQ(this->plays("click_btn.mp3"), 0);
    EXPECT_EQ(level->getCurrentTool(), T::Book);

    this->turnPage();
    this->seconds(1.05);
    this->records.clear();
    this->tap(kDoneTap);
    EXPECT_EQ(this->plays("click_btn.mp3"), 1);
    EXPECT_EQ(book->getNumberOfRunningActions(), 0);
    EXPECT_FLOAT_EQ(book->getScale(), 1);
    EXPECT_EQ(book->getOpacity(), 255);
    // Done is set aside by its opacity as soon as it is tapped, even in the level where it stays
    // visible for a while. It can therefore not fire twice.
    EXPECT_EQ(done->getOpacity(), 254);
    EXPECT_FALSE(level->isInputLocked());
    // The look chooses between two handovers: Done hides and the cone opens in the same step, or
    // both happen together about 0.5 s later. Input is free in either case, so a player can act
    // during the delay.
    if (level->look().doneHidesAtOnce) {
        EXPECT_FALSE(done->isVisible());
        EXPECT_EQ(level->getCurrentTool(), T::Cone);
    } else {
        EXPECT_TRUE(done->isVisible());
        EXPECT_EQ(level->getCurrentTool(), T::Book);
        this->seconds(0.45);
        EXPECT_EQ(level->getCurrentTool(), T::Book);
        this->seconds(0.1);
        EXPECT_FALSE(done->isVisible());
        EXPECT_EQ(level->getCurrentTool(), T::Cone);
    }
    EXPECT_EQ(level->panelTool(T::Cone)->getOpacity(), 255);
    EXPECT_GT(level->panelTool(T::Cone)->getNumberOfRunningActions(), 0);
    // The book no longer turns.
    this->seconds(0.1);
    // The book keeps its open opacity of 255, so it is the change of the current tool that makes
    // this tap do nothing. The page stays at 2.
    this->turnPage();
    this->seconds(0.6);
    EXPECT_EQ(level->getDesignPage(), 2);
}

TYPED_TEST(HennaTest, TheConeSnapshotsTheBareLimbOnceAndStrokesFromWhereTheFingerWentDown) {
    HennaScene* level = this->henna();
    auto* henna = this->level;
    this->openTool(T::Cone);
    const Vec2 box = this->slot(T::Cone);
    // The cone that is lifted draws over the box's other cones, above the box.
    const auto& inBox = level->panelTool(T::Cone)->getChildren();
    // An ASSERT and not an EXPECT, because back() and front() below must not be called on an empty
    // list.
    ASSERT_EQ(inBox.size(), 2u);
    EXPECT_EQ(inBox.back().get(), level->coneInBox());
    EXPECT_GE(inBox.front()->getLocalZOrder(), 0);
    this->pick(T::Cone);
    ASSERT_TRUE(level->isHeld());
    EXPECT_EQ(henna->snapshots, 1);
    // The list is compared in order as well as in content: the first design layer, then the limb.
    EXPECT_EQ(henna->lastSnapshot, (std::vector<eng::Node*>{level->designLayer(1), level->limbFigure()}));
    EXPECT_TRUE(level->designLayer(1)->isVisible());
    EXPECT_FALSE(level->coneInBox()->isVisible());
    EXPECT_TRUE(level->panelTool(T::Cone)->isVisible());
    EXPECT_FLOAT_EQ(level->getHitProbe()->getScale(), 3);
    // The box is below the lowest move: the pick point itself starts the stroke.
    EXPECT_EQ(level->scratch().brushLast, box);
    const Vec2 limb = level->limbFigure()->getPosition();
    const eng::Canvas& mask = level->scratch().maskTexture()->canvas();
    EXPECT_GT(at(mask, int(limb.x), int(limb.y)).a, 0);  // the bare limb covers the design

    this->touch(TouchPhase::Moved, {box.x, 100});
    EXPECT_EQ(level->scratch().brushLast, (Vec2{box.x, 150}));
    EXPECT_EQ(level->moveTool(T::Cone)->getPosition(), (Vec2{box.x, 150}));
    // The floor of 150 applies to the finger before the offset is added. The probe therefore
    // stands at {-50, 100} from the raised point, which gives 250, and not from the touch at 100.
    EXPECT_EQ(level->getHitProbe()->getPosition(), (Vec2{box.x - 50, 250}));
    // A stroke over the limb's centre erases the snapshot under the tip.
    this->touch(TouchPhase::Moved, limb - Vec2{-50, 100});
    this->touch(TouchPhase::Moved, limb - Vec2{-40, 100});
    EXPECT_EQ(at(mask, int(limb.x), int(limb.y)).a, 0);
    const int progress = level->getProgress();

    this->release();
    EXPECT_TRUE(level->coneInBox()->isVisible());
    this->pick(T::Cone);
    EXPECT_EQ(henna->snapshots, 1);  // the snapshot and its erasures stay
    EXPECT_EQ(level->getProgress(), progress);
    EXPECT_EQ(level->scratch().brushLast, box);

    // The 35th point finishes it: the whole first layer shows at once.
    level->getHitProbe()->setScale(60);
    this->touch(TouchPhase::Moved, {320, 600});
    EXPECT_EQ(level->getProgress(), 0);
    for (int i = 1; i <= 40; ++i) EXPECT_EQ(level->targets().checkPoint(i)->getOpacity(), 255) << i;
    // Neither of these two points lay on the short stroke above, so their being empty shows that
    // the finish clears the whole mask.
    EXPECT_EQ(at(mask, 320, 800).a, 0);
    EXPECT_EQ(at(mask, int(limb.x), int(limb.y) + 150).a, 0);
    EXPECT_EQ(level->panelTool(T::Cone)->getOpacity(), 150);
    this->release();
    // The stage changes and the cone returns to its box between 0.45 s and 0.55 s, together with
    // the end of the flight.
    this->seconds(0.45);
    EXPECT_FALSE(level->coneInBox()->isVisible());
    EXPECT_EQ(level->getToolStage(), 2);
    this->seconds(0.1);
    EXPECT_TRUE(level->coneInBox()->isVisible());
    EXPECT_EQ(level->getToolStage(), 3);
    EXPECT_EQ(level->moveTool(T::Cone)->getPosition(), ToolScene::kParkPoint);
    // The lemon opens a second after the stage change.
    this->seconds(0.85);
    EXPECT_EQ(level->panelTool(T::Lemon)->getOpacity(), 254);
    this->seconds(0.2);
    EXPECT_EQ(level->panelTool(T::Lemon)->getOpacity(), 255);
}

// Of the 40 points 34 are met one by one, which leaves six for the last move. The first of these
// makes 35 and ends the cone. If the scan went on, the other five would be marked after the reset
// and would no longer read 255.
TYPED_TEST(HennaTest, TheScanStopsAtTheThirtyFifthPoint) {
    HennaScene* level = this->henna();
    this->openTool(T::Cone);
    this->pick(T::Cone);
    level->getHitProbe()->setScale(0.1f);
    for (int i = 1; i < 35; ++i) this->probeOn(level->targets().checkPoint(i)->getPosition());
    EXPECT_EQ(level->getProgress(), 34);
    EXPECT_EQ(level->getCurrentTool(), T::Cone);
    level->getHitProbe()->setScale(60);  // meets all six left in one move
    this->touch(TouchPhase::Moved, {320, 600});
    EXPECT_EQ(level->getProgress(), 0);
    for (int i = 1; i <= 40; ++i) EXPECT_EQ(level->targets().checkPoint(i)->getOpacity(), 255) << i;
}

TYPED_TEST(HennaTest, TheLemonSnapshotsTheFirstLayerAndSqueezesEachTimeItsRubPlays) {
    HennaScene* level = this->henna();
    auto* henna = this->level;
    this->openTool(T::Lemon);
    this->pick(T::Lemon);
    ASSERT_TRUE(level->isHeld());
    // The second layer is the one to be revealed, so the snapshot's list now has the first layer
    // as well as the limb.
    EXPECT_EQ(henna->lastSnapshot, (std::vector<eng::Node*>{level->designLayer(2), level->limbFigure(),
                                                            level->designLayer(1)}));
    EXPECT_TRUE(level->designLayer(2)->isVisible());
    EXPECT_FALSE(level->lemonHalf()->isVisible());
    eng::Sprite* lemon = level->moveTool(T::Lemon);

    this->touch(TouchPhase::Moved, kOffDesign);  // beside the design: no rub
    // The squeeze is tied to the sound and not to the movement: where no rub plays, the lemon has
    // no action running either.
    EXPECT_EQ(this->plays("cotton rub.mp3"), 0);
    EXPECT_EQ(lemon->getNumberOfRunningActions(), 0);
    const Vec2 design = level->designLayer(1)->getPosition();
    this->touch(TouchPhase::Moved, design);
    EXPECT_EQ(this->plays("cotton rub.mp3"), 1);
    EXPECT_EQ(lemon->getNumberOfRunningActions(), 1);
    // Half a second is enough for the squeeze to finish and the width to return to 1, but not for
    // the sound's gap to pass. So the next move gives neither sound nor squeeze.
    this->seconds(0.5);
    EXPECT_FLOAT_EQ(lemon->getScaleX(), 1);
    this->touch(TouchPhase::Moved, design + Vec2{5, 0});  // inside the gap
    EXPECT_EQ(this->plays("cotton rub.mp3"), 1);
    EXPECT_EQ(lemon->getNumberOfRunningActions(), 0);
    // Together with the 0.5 s before, this passes the gap, and the next move over the design plays
    // and squeezes again.
    this->seconds(0.2);
    this->touch(TouchPhase::Moved, design);
    EXPECT_EQ(this->plays("cotton rub.mp3"), 2);
    EXPECT_EQ(lemon->getNumberOfRunningActions(), 1);

    level->getHitProbe()->setScale(60);
    this->touch(TouchPhase::Moved, {320, 600});
    this->release();
    this->seconds(0.55);
    EXPECT_TRUE(level->lemonHalf()->isVisible());
    EXPECT_EQ(level->getCurrentTool(), T::Cotton);
    // The cotton shares stage 3 with the lemon, so it opens as soon as the lemon is home, without
    // icons having to slide in.
    EXPECT_EQ(level->panelTool(T::Cotton)->getOpacity(), 255);
}

TYPED_TEST(HennaTest, TheCottonOnlyCountsAndItsBubblesFollowIt) {
    HennaScene* level = this->henna();
    auto* henna = this->level;
    this->openTool(T::Cotton);
    this->pick(T::Cotton);
    ASSERT_TRUE(level->isHeld());
    // The cotton has no mask to erase: no snapshot is asked for, and the brush stays where it was
    // while the points are still counted.
    EXPECT_EQ(henna->snapshots, 0);
    EXPECT_FALSE(level->cottonBall()->isVisible());
    EXPECT_FLOAT_EQ(level->getHitProbe()->getScale(), 2.5f);
    const Vec2 brush = level->scratch().brushLast;
    const Vec2 design = level->designLayer(1)->getPosition();
    this->touch(TouchPhase::Moved, design);
    // The bubbles stand 50 units above the finger and must move along with it.
    EXPECT_EQ(level->cottonBubbles()->getPosition(), (design + Vec2{0, 50}));
    EXPECT_EQ(level->scratch().brushLast, brush);  // it draws nothing
    EXPECT_EQ(this->plays("sponge rub.mp3"), 1);
    EXPECT_EQ(level->moveTool(T::Cotton)->getNumberOfRunningActions(), 1);
    EXPECT_GT(level->getProgress(), 0);
}

TYPED_TEST(HennaTest, LettingGoTakesNoLockKeepsTheCountAndPutsBackWhatThePickLifted) {
    HennaScene* level = this->henna();
    // The same level serves all ten passes, without a restart. What one pass leaves behind has to
    // be undone by hand before the next pick.
    for (int t : {T::Shower, T::Towel, T::Cone, T::Lemon, T::Cotton}) {
        for (bool cancelled : {false, true}) {
            SCOPED_TRACE(std::to_string(t) + (cancelled ? " cancelled" : " lifted"));
            this->openTool(t);
            // Every drop dry but for the towel's, every point unmet.
            level->targets().resetCheckPoints();
            for (int k = 1; k <= level->targets().waterDropCount(); ++k)
                level->targets().waterDrop(k)->setVisible(t == T::Towel);
            this->pick(t);
            ASSERT_TRUE(level->isHeld());
            // One drop or one check point under the probe.
            level->getHitProbe()->setScale(0.1f);
            // The first two tools work on drops, the others on check points. The small probe meets
            // one target, so the count is exactly 1 before the release.
            this->probeOn(t <= T::Towel ? level->targets().waterDrop(1)->getPosition()
                                        : level->targets().checkPoint(1)->getPosition());
            const int progress = level->getProgress();
            EXPECT_EQ(progress, 1);
            this->records.clear();
            this->touch(cancelled ? TouchPhase::Cancelled : TouchPhase::Ended, {320, 600});

            eng::Sprite* icon = level->panelTool(t);
            EXPECT_FALSE(level->isHeld());
            // Unlike in the haldi levels, a released tool can be picked up again straight away,
            // with no lock to wait for.
            EXPECT_FALSE(level->isInputLocked());
            EXPECT_EQ(this->plays("Panel Exit.mp3"), 1);
            EXPECT_TRUE(icon->isVisible());
            EXPECT_EQ(icon->getOpacity(), 255);
            EXPECT_GT(icon->getNumberOfRunningActions(), 0);
            EXPECT_EQ(level->moveTool(t)->getPosition(), ToolScene::kParkPoint);
            EXPECT_EQ(level->getProgress(), progress);
            EXPECT_EQ(this->soundOps("stopall") > 0, t <= T::Towel);
            // All three parts are checked after every tool. This covers the one the pick had
            // hidden and also shows that no release hides another tool's part.
            for (eng::Sprite* child : {level->coneInBox(), level->lemonHalf(), level->cottonBall()})
                EXPECT_TRUE(child->isVisible());
            EXPECT_EQ(level->cottonBubbles()->getPosition(), ToolScene::kParkPoint);
            // Nothing is turned or pressed by a touch that ends.
            EXPECT_EQ(level->getDesignPage(), 1);
            EXPECT_EQ(this->plays("click_btn.mp3"), 0);
        }
    }
}

// The page turn is the same in both levels: shown on the hand.
using HandTest = HennaTest<HandMahendiView>;

// The anchor at {0.5, 1} lies on the page's top edge, so a turn about the x axis hinges there
// instead of at the middle.
TEST_F(HandTest, ThePageFlipsOverItsTopEdgeInHalfASecond) {
    eng::Sprite* page = level->pageTurn();
    EXPECT_EQ(page->getAnchorPoint(), (Vec2{0.5f, 1}));
    EXPECT_FALSE(page->isVisible());
    openTool(T::Book);
    touch(TouchPhase::Began, slot(T::Book));
    // The touch used one frame, so 15 frames have passed, half of the turn's 30. At an even 180
    // degrees in 30 frames each frame is 6 degrees, and the tolerance of 7 allows about one frame
    // either way.
    frames(14);  // 0.25 s from the tap
    EXPECT_TRUE(page->isVisible());
    EXPECT_NEAR(page->getRotationX(), -90, 7);
    EXPECT_FLOAT_EQ(page->getRotationY(), 0);
    EXPECT_EQ(level->getDesignPage(), 2);  // counted at the tap
    EXPECT_FALSE(level->doneButton()->isVisible());
    // Now 31 frames in, just past the half second. The page is hidden and its rotation put back to
    // 0, ready for the next turn.
    frames(16);
    EXPECT_FALSE(page->isVisible());
    EXPECT_FLOAT_EQ(page->getRotationX(), 0);
    EXPECT_FLOAT_EQ(page->getRotationY(), 0);
    EXPECT_TRUE(level->doneButton()->isVisible());
}

// Covers the overlap of two delays. Done waits about 0.5 s before it opens the cone, and a book
// tap in that time starts a turn that ends after the cone has opened.
TEST_F(HandTest, ABookTapWhileDoneLingersTurnsThePageAndThatPageIsTheOneDrawn) {
    openTool(T::Book);
    turnPage();
    seconds(1.05);
    tap(kDoneTap);
    seconds(0.3);
    turnPage();  // Done has not handed over to the cone yet
    EXPECT_EQ(level->getDesignPage(), 3);
    // 0.3 s + 0.25 s since Done was tapped: the handover has happened, while the late turn is only
    // half way through.
    seconds(0.25);
    EXPECT_FALSE(level->doneButton()->isVisible());
    EXPECT_EQ(level->getCurrentTool(), T::Cone);
    seconds(0.3);
    // The late turn shows Done again, set aside: it no longer reacts.
    EXPECT_TRUE(level->doneButton()->isVisible());
    // The end of the turn makes Done visible without putting its opacity back to 255. At 254 it
    // ignores the tap below, so the cone stays the current tool.
    EXPECT_EQ(level->doneButton()->getOpacity(), 254);
    seconds(0.5);
    records.clear();
    tap(kDoneTap);
    EXPECT_EQ(plays("click_btn.mp3"), 0);
    EXPECT_EQ(level->getCurrentTool(), T::Cone);

    pick(T::Cone);
    ASSERT_TRUE(level->isHeld());
    // The page is counted at the tap and not at the end of the turn, so the cone draws page 3 even
    // though Done was tapped on page 2.
    EXPECT_EQ(level->designLayer(1)->getFileName(), "HandMahendi_Mehndi_1_3.png");
    EXPECT_TRUE(level->designLayer(1)->isVisible());
}

}  // namespace
