// The hint sprites: turning rings, the tapping hand's two frames, arrows
// that keep bobbing wherever code puts them, and the dragging hand's loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ToolLevelFixture.h"
#include "engine/Director.h"
#include "frame/AppDelegate.h"
#include "levels/spa/ToolHints.h"
#include "levels/spa/ToolScene.h"

namespace {

using eng::Vec2;

// Where hints wait while out of use: the rings and the dragging hand start here, and parkArrows
// sends the arrows here.
constexpr Vec2 kPark = ToolScene::kParkPoint;

class ToolHintsTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        // The base set-up has to run first, because the hints are built on its layer. The 20 is
        // the z-order the rings and the tapping hand must get; the arrows are expected lower, at
        // 10.
        hints = std::make_unique<ToolHints>(layer, 20);
    }

    std::unique_ptr<ToolHints> hints;
};

// Brings an angle into 0 to 360. fmod keeps the sign of its input, so -90 stays -90 and needs the
// added 360 to become 270, while 540 becomes 180 directly.
float turned(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    return r < 0 ? r + 360 : r;
}

TEST_F(ToolHintsTest, RingsWaitHiddenTurnAndShowOnlyWherePlaced) {
    for (int i = 1; i <= ToolHints::kRings; ++i) {
        eng::Sprite* ring = hints->roundIndicator(i);
        EXPECT_FALSE(ring->isVisible()) << i;
        EXPECT_EQ(ring->getPosition(), kPark) << i;
        EXPECT_FLOAT_EQ(ring->getScale(), 0.65f) << i;
        EXPECT_EQ(ring->getLocalZOrder(), 20) << i;
    }
    seconds(1.5);  // half a turn of 3 s
    // At 60 frames a second a ring turns 2 degrees a frame, so a tolerance of 3 allows for one
    // frame of slip.
    EXPECT_NEAR(turned(hints->roundIndicator(1)->getRotation()), 180, 3);

    hints->showRing(3, {200, 400});
    hints->showRing(5, {300, 500});
    hints->showRing(9, {1, 1});  // no ring 9: nothing happens
    // Checking every ring also proves that the call for ring 9 did not show some other one.
    for (int i = 1; i <= ToolHints::kRings; ++i) EXPECT_EQ(hints->roundIndicator(i)->isVisible(), i == 3 || i == 5);
    EXPECT_EQ(hints->roundIndicator(3)->getPosition(), (Vec2{200, 400}));

    hints->hideRing(3);  // its target was met
    EXPECT_FALSE(hints->roundIndicator(3)->isVisible());
    EXPECT_TRUE(hints->roundIndicator(5)->isVisible());
    hints->hideRings();  // the tool was let go
    for (int i = 1; i <= ToolHints::kRings; ++i) EXPECT_FALSE(hints->roundIndicator(i)->isVisible());
    seconds(0.75);
    // 1.5 s and 0.75 s make 2.25 s of a 3 s turn, which is 270 degrees, so hiding a ring does not
    // pause it.
    EXPECT_NEAR(turned(hints->roundIndicator(5)->getRotation()), 270, 3);  // they keep turning
}

TEST_F(ToolHintsTest, TheTappingHandSwapsItsTwoFramesEveryHalfSecond) {
    eng::Sprite* hand = hints->headClick();
    EXPECT_FALSE(hand->isVisible());
    EXPECT_EQ(hand->getPosition(), (Vec2{321, 649}));
    EXPECT_EQ(hand->getLocalZOrder(), 20);
    // Moves the samples to the middle of each half second, away from the moment of the swap: 0.25
    // falls in the first picture, 0.75 in the second.
    seconds(0.25);
    for (double at : {0.25, 0.75, 1.25, 1.75, 2.25}) {
        SCOPED_TRACE(at);
        bool first = std::fmod(at, 1.0) < 0.5;
        EXPECT_EQ(hand->getFileName(), first ? "head_click1.png" : "head_click2.png");
        seconds(0.5);
    }
    hints->showTapHint({159, 163});
    EXPECT_TRUE(hand->isVisible());
    EXPECT_EQ(hand->getPosition(), (Vec2{159, 163}));
    hints->hideTapHint();
    EXPECT_FALSE(hand->isVisible());
}

TEST_F(ToolHintsTest, ArrowsBobAroundWhereverTheyArePutForever) {
    eng::Sprite* arrow = hints->arrowIndication(1);
    EXPECT_EQ(arrow->getLocalZOrder(), 10);
    // Placing the arrow while it is in the air shows that no leftover height is carried over to
    // the new spot.
    seconds(0.3);  // mid-jump
    for (Vec2 spot : {Vec2{200, 300}, Vec2{420, 610}}) {
        SCOPED_TRACE(spot.x);
        hints->placeArrow(1, spot);
        float highest = spot.y;
        // 190 frames cover a little over three jumps, so both the lowest and the highest point are
        // passed.
        for (int frame = 0; frame < 190; ++frame) {
            frames(1);
            EXPECT_FLOAT_EQ(arrow->getPositionX(), spot.x);
            EXPECT_GE(arrow->getPositionY(), spot.y - 0.01f);
            EXPECT_LE(arrow->getPositionY(), spot.y + 10.01f);
            highest = std::max(highest, arrow->getPositionY());
        }
        EXPECT_NEAR(highest, spot.y + 10, 0.5f);  // a 10-high jump each second
    }
    // A whole number of seconds after it was put there it has landed.
    frames(4 * 60 - 190);
    // 50 more frames make 240 since the second placing, which is four full jumps, so the arrow is
    // back at that spot's height.
    EXPECT_NEAR(arrow->getPositionY(), 610, 0.01f);

    // Puts the arrow in mid-jump again before parking; 60 frames later one full jump has ended at
    // the park point.
    frames(25);
    hints->parkArrows();
    frames(60);
    for (int i = 1; i <= 2; ++i) EXPECT_NEAR(hints->arrowIndication(i)->getPositionY(), kPark.y, 0.01f) << i;
    EXPECT_EQ(hints->arrowIndication(3), nullptr);
}

TEST_F(ToolHintsTest, TheDraggingHandRepeatsItsDragUntilHidden) {
    eng::Sprite* hand = hints->headMove();
    EXPECT_EQ(hand->getPosition(), kPark);
    const Vec2 from{100, 300}, to{300, 500};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Only the first round starts the drag. The second round passes the same checks without a
        // call, which proves the loop repeats by itself every 2 s.
        if (round == 0) hints->CallIndication(from, to);
        EXPECT_NEAR(hand->getPositionX(), from.x, 2);
        EXPECT_NEAR(hand->getRotation(), 0, 1);
        seconds(1);
        EXPECT_NEAR(hand->getPositionX(), 200, 2);
        EXPECT_NEAR(hand->getPositionY(), 400, 2);
        EXPECT_NEAR(hand->getRotation(), -37.5f, 1);
        seconds(1);  // the end of the drag: back to the start, upright
    }
    // Called again while turned: upright at once on the new start.
    seconds(0.5);
    // No time passes between this call and the checks, so the old drag and its tilt must be
    // dropped inside the call and not on the next frame.
    hints->CallIndication(to, from);
    EXPECT_EQ(hand->getPosition(), to);
    EXPECT_FLOAT_EQ(hand->getRotation(), 0);

    hints->HideIndication();
    EXPECT_EQ(hand->getPosition(), kPark);
    EXPECT_FLOAT_EQ(hand->getRotation(), 0);
    // Longer than one 2 s drag, so a loop that was still running would have moved the hand away
    // from the park point.
    seconds(3);
    EXPECT_EQ(hand->getPosition(), kPark);
    EXPECT_EQ(hand->getNumberOfRunningActions(), 0);
}

}  // namespace
