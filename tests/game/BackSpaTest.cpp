// Levels 4 and 5, the two back spas, played through touches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Pixels.h"
#include "ToolLevelFixture.h"
#include "engine/Director.h"
#include "frame/AppDelegate.h"
#include "frame/LevelTable.h"
#include "frame/Placement.h"
#include "levels/spa/BoyBackSpaView.h"
#include "levels/spa/GirlBackSpaView.h"

namespace {

using eng::TouchPhase;
using eng::Vec2;

// Jumps straight to a tool, as if the tools before it were done.
template <class Level>
class At : public Level {
public:
    // Sets the counters by hand and then calls ToolEnter for the new stage. The order matters:
    // ToolEnter runs with the tool and stage already in place and with no progress left from an
    // earlier tool.
    void jumpTo(int tool, int stage) {
        this->currentTool = tool;
        this->toolStage = stage;
        this->progressCount = 0;
        this->ToolEnter();
        // Stones get no timed opening here. For every other tool WhichToolOpen runs once, 2
        // seconds later, so the clock has to pass that point before the icon can be expected to
        // open.
        if (!BackSpaScene::isStone(tool)) this->scheduleOnce([this](float) { this->WhichToolOpen(); }, 2, "WhichToolOpen");
    }
};

// The level under test is wrapped in At, which as a subclass can reach the protected state and
// offers jumpTo. Inherited members need this-> in the tests because the base class depends on the
// template parameter.
template <class Level>
class BackSpaTest : public ToolLevelTest<At<Level>> {
protected:
    // Moves the finger so the probe (finger + (0, 50)) visits every check
    // point in turn.
    void rubCheckPoints() {
        // Check points are numbered from 1. The loop also ends once the tool is no longer held, so
        // a tool that finishes at thirty points gets no further moves.
        for (int k = 1; k <= this->level->targets().checkPointCount() && this->level->isHeld(); ++k) {
            Vec2 at = this->level->targets().checkPoint(k)->getPosition();
            // For a check point at y 500 the finger goes to 450, which puts the probe back on 500.
            this->touch(TouchPhase::Moved, {at.x, at.y - 50});
        }
    }
};

using Levels = ::testing::Types<GirlBackSpaView, BoyBackSpaView>;
// Each TYPED_TEST below runs twice, once per level, so its body must hold for both. Where the two
// differ, the expected value is picked through nameOf.
TYPED_TEST_SUITE(BackSpaTest, Levels);

// The answer comes from the object's real type, so it also works through the At wrapper. Whatever
// is not a GirlBackSpaView, a null pointer included, is named BoyBackSpaView.
const char* nameOf(const BackSpaScene* level) {
    return dynamic_cast<const GirlBackSpaView*>(level) ? "GirlBackSpaView" : "BoyBackSpaView";
}

TYPED_TEST(BackSpaTest, ItsRowOfTheLevelTableStartsIt) {
    const std::string name = nameOf(this->level);
    ASSERT_TRUE(startLevel(name == "GirlBackSpaView" ? 4 : 5));
    this->frames(2);
    eng::Scene* running = this->director().getRunningScene();
    // These two checks are ASSERTs because the last line dereferences the scene and its first
    // child. Going on after a failure would crash the run instead of reporting it.
    ASSERT_NE(running, nullptr);
    ASSERT_FALSE(running->getChildren().empty());
    EXPECT_EQ(running->getChildren().front()->getName(), name);
}

TYPED_TEST(BackSpaTest, LogsItsStartAndShareTheBridesArtButForBackgroundAndBody) {
    auto* level = this->level;
    const bool groom = std::string(nameOf(level)) == "BoyBackSpaView";
    EXPECT_TRUE(this->logged(std::string(nameOf(level)) + "Start"));
    EXPECT_EQ(level->getBackground()->getFileName(), groom ? "BoyBSpa_Background.png" : "GirLBSpa_Background.png");
    EXPECT_EQ(level->backFigure()->getFileName(), groom ? "BoyBSpa_Boy.png" : "GirLBSpa_Girl.png");
    // The soap dirt has one picture for both levels, the bride's. Only its position differs.
    EXPECT_EQ(level->dirt(BackSpaScene::SoapDirt)->getFileName(), "GirLBSpa_Soap_Dirl.png");
    EXPECT_EQ(level->dirt(BackSpaScene::SoapDirt)->getPosition(), groom ? Vec2(336, 499) : Vec2(318, 485));
    EXPECT_EQ(level->stoneTarget(1)->getPosition(), groom ? Vec2(325, 618) : Vec2(311, 569));
    EXPECT_EQ(level->targets().checkPointCount(), 37);
    EXPECT_EQ(level->targets().waterDropCount(), 23);
    // rfind with start 0 can match only at the very beginning, so npos means that the file name
    // does not start with the groom's prefix.
    for (int t = 1; t <= 17; ++t) EXPECT_EQ(level->panelTool(t)->getFileName().rfind("BoyBSpa", 0), std::string::npos) << t;
}

TYPED_TEST(BackSpaTest, StonesPulseFromTheStartButCannotBeTakenBeforeStageSix) {
    auto* level = this->level;
    this->seconds(2.5);
    // Exactly one running action per stone is the pulse. The idle opacity beside it shows that
    // pulsing does not mean open.
    for (int t = 13; t <= 16; ++t) {
        EXPECT_EQ(level->panelTool(t)->getNumberOfRunningActions(), 1) << t;
        EXPECT_EQ(level->panelTool(t)->getOpacity(), ToolScene::kOpacityIdle) << t;
    }
    EXPECT_EQ(level->panelTool(1)->getOpacity(), ToolScene::kOpacityOpen);
    // The hands wait off screen, out of reach.
    EXPECT_EQ(level->moveTool(4)->getOpacity(), ToolScene::kOpacityIdle);
    EXPECT_GT(level->moveTool(4)->getPositionX(), 1000);
}

TYPED_TEST(BackSpaTest, LeavingIconsSlideOutAtTheHeightOfSlotOne) {
    auto* level = this->level;
    this->startAt(7, 3);
    // Tools 4 to 6 make up stage 2, which the jump to stage 3 sends away. All three must end at
    // the same y, whatever the height of their own slots.
    for (int t = 4; t <= 6; ++t) {
        EXPECT_EQ(level->panelTool(t)->getPositionY(), 104) << t;
        EXPECT_EQ(level->panelTool(t)->getPositionX(), ToolScene::kExitX) << t;
    }
    EXPECT_EQ(level->panelTool(7)->getPosition(), this->slot(7));
}

TYPED_TEST(BackSpaTest, TheSoapRevealsFoamAndFinishesAtThirtyCheckPoints) {
    auto* level = this->level;
    this->seconds(2.5);
    this->touch(TouchPhase::Began, this->slot(1));
    ASSERT_TRUE(level->isHeld());
    EXPECT_TRUE(level->coat(BackSpaScene::Foam)->isVisible());
    EXPECT_EQ(level->getHitProbe()->getScale(), 2);
    // The icon is hidden while its tool is in the hand. It comes back after the work with the used
    // opacity.
    EXPECT_FALSE(level->panelTool(1)->isVisible());
    this->rubCheckPoints();
    // No Ended has been sent yet: finishing the work releases the tool by itself while the finger
    // is still down.
    EXPECT_FALSE(level->isHeld());
    EXPECT_FALSE(level->dirt(BackSpaScene::SoapDirt)->isVisible());
    EXPECT_TRUE(level->dirt(BackSpaScene::OilDirt)->isVisible());
    EXPECT_EQ(level->panelTool(1)->getOpacity(), ToolScene::kOpacityUsed);
    EXPECT_EQ(level->bubbles()->getPosition(), ToolScene::kParkPoint);
    // The hand-over to the next tool is delayed, so current tool and opacity are read only after
    // 0.6 seconds.
    this->seconds(0.6);
    EXPECT_EQ(level->getCurrentTool(), 2);
    EXPECT_EQ(level->panelTool(2)->getOpacity(), ToolScene::kOpacityOpen);
}

TYPED_TEST(BackSpaTest, EachSnapshotHoldsOnlyTheDirtStillOnTheBack) {
    auto* level = this->level;
    Vec2 centre = level->dirt(BackSpaScene::SoapDirt)->getPosition();
    // Reads a single pixel of the mask canvas, at the centre of the soap dirt, where the presence
    // of that dirt shows best. The canvas is read anew at each call.
    auto snapshotAtCentre = [&] { return at(level->scratch().maskTexture()->canvas(), int(centre.x), int(centre.y)); };
    this->seconds(2.5);
    this->touch(TouchPhase::Began, this->slot(1));
    Rgba allFour = snapshotAtCentre();
    this->rubCheckPoints();
    this->touch(TouchPhase::Ended, this->slot(1));
    // The jump passes over tools 2 and 3, so of the four dirts only the soap dirt, rubbed off
    // above, is gone when tool 4 takes its snapshot.
    this->startAt(4, 2);
    this->tap(this->slot(4));
    Rgba withoutSoapDirt = snapshotAtCentre();
    EXPECT_FALSE(near(withoutSoapDirt, allFour));

    // Draws the expected picture by hand from the back and the three remaining dirts. A match at
    // the same pixel shows that the snapshot differs from the first one because the soap dirt was
    // left out.
    level->scratch().VisitMask({level->backFigure(), level->dirt(BackSpaScene::CreamDirt),
                                level->dirt(BackSpaScene::MaskDirt), level->dirt(BackSpaScene::OilDirt)},
                               nullptr);
    EXPECT_TRUE(near(snapshotAtCentre(), withoutSoapDirt));
}

TYPED_TEST(BackSpaTest, AHandIsTakeableAboutASecondAfterItsIconTapAndGlidesBackWhenLetGo) {
    auto* level = this->level;
    this->startAt(4, 2);
    eng::Sprite* hand = level->moveTool(4);
    Vec2 wait = BackSpaScene::kHandWaitPoint;
    this->tap(this->slot(4));
    // The snapshot belongs to the tap on the icon, not to taking the hand, so it is there before
    // the hand has arrived.
    EXPECT_TRUE(level->scratch().snapshotTaken);
    EXPECT_TRUE(level->coat(BackSpaScene::Mask)->isVisible());
    EXPECT_EQ(level->panelTool(4)->getOpacity(), ToolScene::kOpacityIdle);
    // The hand arrives between 0.8 and 1.1 seconds after the tap. A tap on its waiting point
    // before that takes nothing.
    this->seconds(0.8);
    this->tap(wait);
    EXPECT_FALSE(level->isHeld());
    this->seconds(0.3);
    EXPECT_EQ(hand->getPosition(), wait);
    this->touch(TouchPhase::Began, wait);
    ASSERT_TRUE(level->isHeld());
    this->rub({300, 450}, 3);
    // Remembered so that the second hold can be shown to start from the same progress. Letting go
    // must not throw away the points already met.
    int met = level->getProgress();
    this->touch(TouchPhase::Ended, {300, 450});
    EXPECT_FALSE(level->isHeld());
    this->seconds(0.9);
    EXPECT_EQ(hand->getPosition(), wait);
    EXPECT_EQ(hand->getNumberOfRunningActions(), 1);  // pulsing again
    this->touch(TouchPhase::Began, wait);
    ASSERT_TRUE(level->isHeld());
    EXPECT_EQ(level->getProgress(), met);
    this->rubCheckPoints();
    EXPECT_FALSE(level->isHeld());
    EXPECT_FALSE(level->dirt(BackSpaScene::MaskDirt)->isVisible());
    this->touch(TouchPhase::Ended, wait);
    // Flying home now: a touch on it takes nothing and the next tool opens.
    this->seconds(0.1);
    // The position is read in mid-flight, so the tap really lands on the moving hand and not on
    // the place it left.
    this->tap(hand->getPosition());
    EXPECT_FALSE(level->isHeld());
    this->seconds(0.6);
    EXPECT_EQ(level->getCurrentTool(), 5);
    EXPECT_EQ(hand->getPosition(), ToolScene::kParkPoint);
}

TYPED_TEST(BackSpaTest, AShowerRinsesOnlyWithTheFingerAtThreeFiftyAndFinishesOnItsEightySecondMove) {
    auto* level = this->level;
    this->startAt(5, 2);
    eng::Sprite* mask = level->coat(BackSpaScene::Mask);
    // The opacity is set by hand so that the fading below starts from a known value.
    mask->setOpacity(255);
    this->touch(TouchPhase::Began, this->slot(5));
    this->rub({300, 349}, 10);
    EXPECT_EQ(mask->getOpacity(), 255);
    this->rub({300, 350}, 81);
    // Each move takes 3 off the opacity: 255 - 81 * 3 = 12. The ten moves at 349 did not count.
    EXPECT_EQ(mask->getOpacity(), 12);
    EXPECT_FALSE(level->targets().waterDrop(1)->isVisible());
    this->rub({300, 350}, 1);
    // One more step of 3 would leave 9, so the 0 comes from finishing, which clears what remains
    // and shows all the drops at once.
    EXPECT_EQ(mask->getOpacity(), 0);
    for (int k = 1; k <= 23; ++k) EXPECT_TRUE(level->targets().waterDrop(k)->isVisible()) << k;
    this->seconds(1.1);
    EXPECT_EQ(level->getCurrentTool(), 6);
}

TYPED_TEST(BackSpaTest, TheTowelWipesAllTwentyThreeDropsThenTheStageAdvances) {
    auto* level = this->level;
    this->startAt(6, 2);
    // The jump skips the shower that would have shown the drops, so they are shown here for the
    // towel to wipe.
    level->targets().showAllDrops();
    this->touch(TouchPhase::Began, this->slot(6));
    EXPECT_EQ(level->getHitProbe()->getScale(), 3.5f);
    for (int k = 1; k <= 23 && level->isHeld(); ++k) {
        Vec2 at = level->targets().waterDrop(k)->getPosition();
        this->touch(TouchPhase::Moved, {at.x, at.y - 50});
    }
    EXPECT_FALSE(level->isHeld());
    EXPECT_FALSE(level->panelTool(6)->isVisible());
    // The stage number moves on at once, while the icon of tool 7 needs up to 1.1 seconds to open.
    EXPECT_EQ(level->getToolStage(), 3);
    this->seconds(1.1);
    EXPECT_EQ(level->panelTool(7)->getOpacity(), ToolScene::kOpacityOpen);
}

TYPED_TEST(BackSpaTest, StonesGoOnlyOnTheirOwnPlacesInAnyOrderThenThePerfumeEndsTheLevel) {
    auto* level = this->level;
    const bool groom = std::string(nameOf(level)) == "BoyBackSpaView";
    this->startAt(13, 6);
    for (int t = 13; t <= 16; ++t) EXPECT_EQ(level->panelTool(t)->getOpacity(), ToolScene::kOpacityOpen) << t;
    // Gives the finger position that puts the probe on place k. Stone t belongs to place t - 12,
    // so stone 13 goes to place 1 and stone 16 to place 4.
    auto fingerOver = [&](int k) {
        Vec2 at = level->stoneTarget(k)->getPosition();
        return Vec2{at.x, at.y - 50};
    };
    // Stone 14 over stone 13's place is not placed, and flies back pulsing twice over.
    this->touch(TouchPhase::Began, this->slot(14));
    ASSERT_TRUE(level->isHeld());
    EXPECT_TRUE(level->stoneTarget(2)->isVisible());
    this->touch(TouchPhase::Moved, fingerOver(1));
    // A stone that finds its place leaves the hand during the move itself. Still being held
    // therefore means that the wrong place did not accept it.
    EXPECT_TRUE(level->isHeld());
    this->touch(TouchPhase::Ended, fingerOver(1));
    EXPECT_FALSE(level->stoneTarget(2)->isVisible());
    this->seconds(0.9);
    EXPECT_EQ(level->panelTool(14)->getNumberOfRunningActions(), 2);
    // Let go on its own slot without a single move, stone 13 keeps just one pulse, unlike stone 14
    // above.
    this->touch(TouchPhase::Began, this->slot(13));
    this->touch(TouchPhase::Ended, this->slot(13));
    this->seconds(0.9);
    EXPECT_EQ(level->panelTool(13)->getNumberOfRunningActions(), 1);

    // Saved before the stones are placed, because the place itself moves down at the end and is
    // compared with this height.
    Vec2 placedAt = level->stoneTarget(1)->getPosition();
    // The mixed order shows that no stone waits for another. The input lock is checked only after
    // the fourth one.
    for (int t : {16, 14, 13, 15}) {
        this->touch(TouchPhase::Began, this->slot(t));
        this->touch(TouchPhase::Moved, fingerOver(t - 12));
        EXPECT_FALSE(level->isHeld()) << t;
        EXPECT_EQ(level->panelTool(t)->getOpacity(), 0) << t;
        this->touch(TouchPhase::Ended, fingerOver(t - 12));
    }
    EXPECT_EQ(level->stoneTarget(1)->getColor().r, 255);
    EXPECT_TRUE(level->isInputLocked());
    // The closing animation keeps the input locked for between 3.4 and 3.6 seconds. Only then does
    // the perfume become the current tool.
    this->seconds(3.4);
    EXPECT_TRUE(level->isInputLocked());
    EXPECT_FALSE(level->stoneTarget(1)->isVisible());
    // The drop differs by level: 1000 for the groom, 100 for the bride.
    EXPECT_EQ(level->stoneTarget(1)->getPositionY(), placedAt.y - (groom ? 1000 : 100));
    this->seconds(0.2);
    EXPECT_FALSE(level->isInputLocked());
    EXPECT_EQ(level->getCurrentTool(), 17);
    EXPECT_EQ(level->panelTool(17)->getOpacity(), ToolScene::kOpacityOpen);

    this->touch(TouchPhase::Began, this->slot(17));
    ASSERT_TRUE(level->isHeld());
    this->rub({300, 237}, 10);  // the bottle just too low
    EXPECT_EQ(level->getProgress(), 0);
    // With the finger at 238 every move counts: 69 moves still hold the bottle and the 70th
    // finishes it.
    this->rub({300, 238}, 69);
    EXPECT_TRUE(level->isHeld());
    this->rub({300, 238}, 1);
    EXPECT_FALSE(level->isHeld());
    EXPECT_EQ(level->panelTool(17)->getOpacity(), ToolScene::kOpacityUsed);
    // The end is logged with a delay of up to 1.1 seconds after the last move, so it must not be
    // there yet.
    EXPECT_FALSE(this->logged(std::string(nameOf(level)) + "End"));
    this->seconds(1.1);
    EXPECT_TRUE(this->logged(std::string(nameOf(level)) + "End"));
}

TYPED_TEST(BackSpaTest, LettingGoStopsTheEffectsOnlyForTheShowersTowelsAndPerfume) {
    struct Case {
        int tool, stage;
        bool stops;
    };
    for (const Case& c : {Case{1, 1, false}, Case{2, 1, true}, Case{3, 1, true}, Case{7, 3, false}, Case{17, 6, true}}) {
        SCOPED_TRACE(c.tool);
        // Each case gets a fresh level, so sounds and progress of the case before cannot leak into
        // it.
        this->rebuild();
        this->startAt(c.tool, c.stage);
        this->touch(TouchPhase::Began, this->slot(c.tool));
        ASSERT_TRUE(this->level->isHeld());
        // Started after the tool is taken and before it is let go, so only the Ended touch can
        // silence it.
        eng::Audio::get().playEffect("spa_glitter.mp3");  // a stage's entry, a rub: anything sounding
        this->touch(TouchPhase::Ended, this->slot(c.tool));
        EXPECT_EQ(this->playing("spa_glitter.mp3"), c.stops ? 0 : 1);
    }
}

}  // namespace
