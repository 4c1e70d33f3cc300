// Levels 2 and 3, the manicure and the pedicure, played through touches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolLevelFixture.h"
#include "engine/Director.h"
#include "frame/AppDelegate.h"
#include "frame/LevelTable.h"
#include "frame/Placement.h"
#include "levels/spa/HandManicureView.h"
#include "levels/spa/LegPedicureView.h"

namespace {

using eng::TouchPhase;
using eng::Vec2;

// A level that can jump to a tool and end the design panel at will.
template <class Level>
class At : public JumpingLevel<Level> {
public:
    // The design panel done with design k, as a player leaves it.
    void designChosen(int k) {
        // These two members are set directly, so no list opens and no thumbnail is tapped. The
        // strip's picture is not changed here; a test that depends on it sets the texture itself.
        this->chosenDesign = k;
        this->designConfirmed = true;
    }
};

// Each test runs once per parameter, and the parameter is the level's number: 2 builds the hand, 3
// the leg. Tests reach the shared behaviour through `level` and go back to the exact type through
// `node` where they need the At helpers.
class ManicureTest : public ToolTouchTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        ToolTouchTest::SetUp();
        build();
    }
    // The level of this case, built for the window as it stands.
    void build() {
        // jumpTo and designChosen cast `node` back by the same test on GetParam(), so the three
        // choices must stay in step. Swapping one alone would cast to a class the object does not
        // have.
        eng::Ptr<eng::Scene> scene = GetParam() == 2 ? LevelScene::createLevelScene<At<HandManicureView>>()
                                                     : LevelScene::createLevelScene<At<LegPedicureView>>();
        ASSERT_NE(scene, nullptr);
        // The level is the scene's first child. `node` and `level` are plain pointers that own
        // nothing, so they hold good only while the scene that was run last is alive.
        node = scene->getChildren().front().get();
        level = static_cast<ManicureScene*>(node);
        touchedLevel = level;
        runScene(scene);
    }
    // The level again, on a window of that size.
    void buildOn(eng::Size window) {
        // The order counts: the window gets its size, the screen is fitted to it, and only then is
        // the level built, because it takes its places from the window it finds. The pointers are
        // renewed by build().
        director().setFrameSize(window);
        AppDelegate::fitScreen();
        build();
    }
    // Time runs on both sides of the jump, and `records` is emptied last, so a later look at the
    // records finds just what the test itself caused after arriving at the tool.
    void jumpTo(int tool, int stage) {
        seconds(2);
        if (GetParam() == 2) static_cast<At<HandManicureView>*>(node)->jumpTo(tool, stage);
        else static_cast<At<LegPedicureView>*>(node)->jumpTo(tool, stage);
        seconds(2.5);
        records.clear();
    }
    void designChosen(int k) {
        if (GetParam() == 2) static_cast<At<HandManicureView>*>(node)->designChosen(k);
        else static_cast<At<LegPedicureView>*>(node)->designChosen(k);
    }
    // One real move, a unit aside every other time.
    void moveAt(Vec2 p, int i) { touch(TouchPhase::Moved, {p.x + float(i % 2), p.y}); }
    // The finger that puts tool t's probe on `target`.
    Vec2 fingerFor(int t, Vec2 target) const { return target - level->toolSpec(t)->probeOffset; }
    // A tool's slot is given in design units, so it goes through designPoint before it can serve
    // as a touch point.
    Vec2 slot(int t) const { return designPoint(level->toolSpec(t)->slot.x, level->toolSpec(t)->slot.y); }
    // Gives the node's centre in the game layer's units, the same units as the layer children's
    // positions that the tests touch. Going through world space makes it work for thumbnails
    // nested in a scrolling list, but the answer is good only for the moment it is taken.
    Vec2 onScreen(eng::Node* node) const {
        eng::Size size = node->getContentSize();
        return level->getGameLayer()->convertToNodeSpace(node->convertToWorldSpace({size.width / 2, size.height / 2}));
    }
    // The wait is there because the list takes no touches until its glide is over: 1.4 s after the
    // tap it still refuses them, at 1.6 s it accepts.
    void openDesignPanel() {
        jumpTo(2, 1);
        tap(slot(2));
        seconds(1.6);
    }

    eng::Node* node = nullptr;
    ManicureScene* level = nullptr;
};

INSTANTIATE_TEST_SUITE_P(ArmAndLeg, ManicureTest, ::testing::Values(2, 3));

TEST_P(ManicureTest, ItsRowStartsTheLevelUnderItsOwnNamesAndLogsItsStart) {
    const bool arm = GetParam() == 2;
    EXPECT_TRUE(logged(arm ? "ManicureViewStart" : "PadicureViewStart"));
    EXPECT_EQ(level->analyticsName(), arm ? "ManicureView" : "PadicureView");
    // From here on the level comes from the level table by its number. `level` still means the one
    // SetUp built, so the remaining checks ask the director for the running scene.
    ASSERT_TRUE(startLevel(GetParam()));
    frames(2);
    eng::Scene* running = director().getRunningScene();
    ASSERT_FALSE(running->getChildren().empty());
    EXPECT_EQ(running->getChildren().front()->getName(), arm ? "HandManicureView" : "LegPedicureView");
}

TEST_P(ManicureTest, TheCreamTakes125MovesOverTheHairWithBubblesFromTheTenth) {
    seconds(2.6);
    touch(TouchPhase::Began, slot(1));
    ASSERT_TRUE(level->isHeld());
    // The finger is not put on the hair itself but where the tool's probe lands on it: with a
    // probe offset of (10, 40) and hair at (300, 500), the finger goes to (290, 460).
    Vec2 finger = fingerFor(1, level->hairLayer()->getPosition());
    for (int i = 1; i <= 124; ++i) {
        moveAt(finger, i);
        EXPECT_EQ(level->bubbleParticle()->isVisible(), i >= 10) << i;
    }
    EXPECT_TRUE(level->isHeld());
    // Each move adds 2 to the cream's opacity, which makes 248 after 124 moves. The 125th would
    // reach 250, but it completes the job and the cream goes straight to 255.
    EXPECT_EQ(level->creamLayer()->getOpacity(), 248);
    moveAt(finger, 125);
    EXPECT_FALSE(level->isHeld());
    EXPECT_EQ(level->creamLayer()->getOpacity(), 255);
    EXPECT_EQ(level->panelTool(1)->getOpacity(), ToolScene::kOpacityIdle);
    seconds(0.6);
    EXPECT_EQ(level->getCurrentTool(), 2);
    EXPECT_EQ(level->panelTool(2)->getOpacity(), ToolScene::kOpacityOpen);
}

TEST_P(ManicureTest, TheStripIconOpensTheDesignListWhichTakesTouchesOnlyAfterItsGlide) {
    jumpTo(2, 1);
    tap(slot(2));
    EXPECT_FALSE(level->isHeld());
    EXPECT_EQ(level->panelTool(2)->getOpacity(), ToolScene::kOpacityIdle);
    // Three moments of one glide, counted from the tap: at 0.4 s input is still free, at 1.4 s it
    // is locked while the list is still deaf, and at 1.6 s the list listens.
    seconds(0.4);
    EXPECT_FALSE(level->isInputLocked());
    EXPECT_FALSE(level->itemScroll()->isTouchEnabled());
    seconds(1.0);
    EXPECT_TRUE(level->isInputLocked());
    EXPECT_FALSE(level->itemScroll()->isTouchEnabled());
    seconds(0.2);
    EXPECT_TRUE(level->itemScroll()->isTouchEnabled());
    EXPECT_FALSE(level->doneButton()->isVisible());
}

// The overhang is the panel's right edge in world units less the visible width, so a positive
// value sticks out past the screen. Comparing overhangs rather than positions lets two windows of
// different shape be held against each other.
TEST_P(ManicureTest, OnATabletTheOpenDesignListMeetsTheScreensRightEdgeAsOnAPhone) {
    // How far the open panel's right edge stands from the screen's.
    auto overhang = [this](eng::Size window) {
        buildOn(window);
        openDesignPanel();
        eng::Sprite* panel = level->itemPanel();
        return panel->convertToWorldSpace({panel->getContentSize().width, 0}).x - director().getVisibleSize().width;
    };
    const float phone = overhang({640, 1136});
    EXPECT_NEAR(overhang({800, 1280}), phone, 0.5f);
    // Each call of overhang builds the level anew, so `level` is now the tablet's, and this checks
    // the panel's place there.
    EXPECT_FLOAT_EQ(level->itemPanel()->getPositionX(), GameLayerPositionX + 572);
}

TEST_P(ManicureTest, ATapPicksTheThumbnailUnderItADragOnlyScrollsAndTheLastPickStands) {
    openDesignPanel();
    // The finger goes down on a thumbnail and moves 30 units in two steps before it lifts. That
    // counts as a scroll, so the chosen design stays 0, which stands for no pick yet.
    Vec2 d19 = onScreen(level->subThumb(19));
    touch(TouchPhase::Began, d19);
    touch(TouchPhase::Moved, d19 + Vec2{0, 15});
    touch(TouchPhase::Moved, d19 + Vec2{0, 30});
    touch(TouchPhase::Ended, d19 + Vec2{0, 30});
    EXPECT_EQ(level->getChosenDesign(), 0);
    EXPECT_FALSE(level->doneButton()->isVisible());
    seconds(1);

    // The thumbnail's place is worked out again for each tap, after a second's rest, since the
    // drag has moved the list and an older point could lie on another thumbnail.
    tap(onScreen(level->subThumb(18)));
    EXPECT_EQ(level->getChosenDesign(), 18);
    seconds(1.6);
    EXPECT_TRUE(level->doneButton()->isVisible());
    tap(onScreen(level->subThumb(20)));
    EXPECT_EQ(level->getChosenDesign(), 20);
    // The last pick has to reach three sprites: the bandage on the limb, the strip's picture in
    // the panel and the tool that follows the finger. One left on design 18 would show the player
    // two different strips.
    EXPECT_EQ(level->bandageSprite()->getFileName(), "padicureview_BandageAnim_20_1.png");
    EXPECT_EQ(level->stripChild(2)->getFileName(), "padicureview_PanelTool_2_20.png");
    EXPECT_EQ(level->moveTool(2)->getFileName(), "padicureview_PanelTool_2_20.png");
}

TEST_P(ManicureTest, TheDoneButtonClosesTheListForGoodAndTheStripIconThenPicksTheStrip) {
    openDesignPanel();
    tap(onScreen(level->subThumb(21)));
    seconds(1.6);
    tap(level->doneButton()->getPosition());
    EXPECT_TRUE(level->isDesignConfirmed());
    EXPECT_FALSE(level->itemScroll()->isTouchEnabled());
    // The done button leaves every thumbnail at 254, a step below full opacity that the eye cannot
    // tell.
    for (int k = 1; k <= ManicureScene::kDesigns; ++k) EXPECT_EQ(level->subThumb(k)->getOpacity(), 254) << k;
    seconds(0.4);
    tap(onScreen(level->subThumb(20)));  // the list is still sliding away
    EXPECT_EQ(level->getChosenDesign(), 21);
    seconds(1.5);
    EXPECT_FALSE(level->doneButton()->isVisible());
    // The same icon that opened the list before now puts the strip in the hand, because the design
    // is confirmed.
    touch(TouchPhase::Began, slot(2));
    EXPECT_TRUE(level->isHeld());
}

TEST_P(ManicureTest, TheUsedStripDroppedOffTheBinComesBackToTheLimbAndGoesInOnTheBin) {
    jumpTo(2, 1);
    designChosen(9);
    // designChosen sets no picture, so the bandage gets the first frame of design 9 by hand.
    level->bandageSprite()->setTexture(ManicureScene::designFrame(9, 1));
    touch(TouchPhase::Began, slot(2));
    ASSERT_TRUE(level->isHeld());
    touch(TouchPhase::Moved, level->hairLayer()->getPosition());
    touch(TouchPhase::Ended, level->hairLayer()->getPosition());
    EXPECT_TRUE(level->bandageSprite()->isVisible());
    seconds(0.6);
    ASSERT_EQ(level->bandageSprite()->getOpacity(), ManicureScene::kStripWaiting);
    std::vector<std::string> frames = level->pullFrames();
    ASSERT_EQ(frames.size(), size_t(ManicureScene::kPullFrames));
    // Index i holds frame i + 1. The seventh frame still carries the chosen design 9, while the
    // ninth is taken from design 21 although 9 was chosen, so the file names cannot be built from
    // the design alone.
    EXPECT_EQ(frames[0], "padicureview_BandageAnim_9_1.png");
    EXPECT_EQ(frames[6], "padicureview_BandageAnim_9_7.png");
    EXPECT_EQ(frames[8], "padicureview_BandageAnim_21_9.png");

    Vec2 strip = level->bandageSprite()->getPosition();
    tap(strip);
    // The bandage's opacity doubles as its state: kStripWaiting before the pull, 254 while it
    // runs, kStripPulled at its end 2.5 s later. A tap in between must leave the tool at 2.
    EXPECT_EQ(level->bandageSprite()->getOpacity(), 254);
    seconds(1);
    tap(strip);  // mid-pull: nothing
    EXPECT_EQ(level->getCurrentTool(), 2);
    seconds(1.5);
    ASSERT_EQ(level->bandageSprite()->getOpacity(), ManicureScene::kStripPulled);
    EXPECT_EQ(level->bandageSprite()->getFileName(), "padicureview_BandageAnim_21_9.png");

    // Touching the pulled strip both makes tool 3 current and picks it up in the same touch.
    touch(TouchPhase::Began, strip);
    EXPECT_EQ(level->getCurrentTool(), 3);
    EXPECT_TRUE(level->isHeld());
    touch(TouchPhase::Moved, {300, 700});
    touch(TouchPhase::Ended, {300, 700});
    seconds(0.45);
    Vec2 drop = designPoint(ManicureScene::kStripDrop.x, ManicureScene::kStripDrop.y);
    // The drop point is in design units and has to be converted first. The 15 units of slack allow
    // for a tool that has not quite come to rest.
    EXPECT_NEAR(level->moveTool(3)->getPositionX(), drop.x, 15);
    seconds(0.5);
    EXPECT_EQ(level->bandageSprite()->getScale(), 1);
    EXPECT_GT(level->hints().headMove()->getNumberOfRunningActions(), 0);

    touch(TouchPhase::Began, strip);
    EXPECT_TRUE(level->isHeld());
    // Reaching the bin with a move is enough: the strip is let go without the finger lifting.
    touch(TouchPhase::Moved, level->panelTool(3)->getPosition());
    EXPECT_FALSE(level->isHeld());
    EXPECT_EQ(level->panelTool(3)->getOpacity(), ToolScene::kOpacityUsed);
    EXPECT_TRUE(level->binChildTop()->isVisible());
    seconds(2);
    EXPECT_EQ(level->getToolStage(), 2);
    EXPECT_EQ(level->getCurrentTool(), 4);
}

TEST_P(ManicureTest, EachNailDirtTakes123MovesAndTheFifthSendsTheToolHome) {
    jumpTo(4, 2);
    touch(TouchPhase::Began, slot(4));
    ASSERT_TRUE(level->isHeld());
    // The tool is picked up once, before the loop, and must stay in the hand from nail to nail.
    for (int i = 1; i <= ManicureScene::kNails; ++i) {
        eng::Sprite* dirt = level->tool4Dirt(i);
        Vec2 finger = fingerFor(4, dirt->getPosition());
        for (int m = 1; m <= 122; ++m) moveAt(finger, m);
        // Each move takes 2 off the dirt: 255 - 2 * 122 = 11. The next would leave 9, but the nail
        // is finished there and the dirt drops to 0.
        EXPECT_EQ(dirt->getOpacity(), 11) << i;
        moveAt(finger, 123);
        EXPECT_EQ(dirt->getOpacity(), 0) << i;
    }
    EXPECT_FALSE(level->isHeld());
    seconds(0.6);
    EXPECT_EQ(level->getCurrentTool(), 5);
    EXPECT_EQ(level->getProgress(), 0);
}

TEST_P(ManicureTest, TheClipperTakesOneNailPerPickSwingsItsOwnWayAndTheFifthOpensTheSpots) {
    jumpTo(6, 3);
    // Unlike the nail dirt, each nail here needs its own pick, because the clipper leaves the hand
    // as soon as it touches a nail. It then plays its cut by itself and is back at rotation 0
    // within 3.1 s.
    for (int i = 1; i <= ManicureScene::kNails; ++i) {
        touch(TouchPhase::Began, slot(6));
        ASSERT_TRUE(level->isHeld()) << i;
        touch(TouchPhase::Moved, fingerFor(6, level->longNail(i)->getPosition()));
        EXPECT_FALSE(level->isHeld());
        touch(TouchPhase::Ended, fingerFor(6, level->longNail(i)->getPosition()));
        EXPECT_EQ(level->longNail(i)->getOpacity(), 254);
        seconds(0.5);
        float turn = level->moveTool(6)->getRotation();
        // The arm and the leg turn the clipper in opposite directions, so a shared angle would
        // fail one of the two levels.
        EXPECT_NEAR(turn, GetParam() == 2 ? -90 : 70, 1);
        seconds(2.6);
        EXPECT_EQ(level->moveTool(6)->getRotation(), 0);
        if (i < ManicureScene::kNails) {
            EXPECT_EQ(level->panelTool(6)->getOpacity(), ToolScene::kOpacityOpen);
            EXPECT_EQ(level->panelTool(6)->getNumberOfRunningActions(), 0);
        }
    }
    EXPECT_EQ(level->panelTool(6)->getOpacity(), ToolScene::kOpacityUsed);
    EXPECT_EQ(level->getCurrentTool(), 7);
    EXPECT_EQ(level->panelTool(7)->getOpacity(), ToolScene::kOpacityOpen);
}

TEST_P(ManicureTest, TheOilIsScrubbedOffAt28CheckPointsAndTheLevelEnds) {
    jumpTo(8, 4);
    touch(TouchPhase::Began, slot(8));
    ASSERT_TRUE(level->isHeld());
    EXPECT_EQ(level->getHitProbe()->getScale(), 3);
    EXPECT_FALSE(level->oilyLayer()->isVisible());
    int points = level->targets().checkPointCount();
    ASSERT_EQ(points, 37);
    // The loop ends as soon as the tool leaves the hand, so no further points are touched once the
    // scrubbing is done. Numbering starts at 1.
    for (int k = 1; k <= points && level->isHeld(); ++k)
        touch(TouchPhase::Moved, fingerFor(8, level->targets().checkPoint(k)->getPosition()));
    EXPECT_FALSE(level->isHeld());
    seconds(0.7);
    EXPECT_TRUE(logged(GetParam() == 2 ? "ManicureViewEnd" : "PadicureViewEnd"));
}

}  // namespace
