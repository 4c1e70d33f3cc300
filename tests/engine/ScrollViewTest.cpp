// Scroll views: dragging (where it starts, its axes, its ends, coasting),
// glides and their lifetime, offsets set by code, content points, and a
// listener that leaves the touch to the level as well.
#include "LevelListenerFixture.h"

#include <string>
#include <vector>

#include "engine/EventDispatcher.h"
#include "engine/Node.h"
#include "engine/ScrollView.h"

using namespace eng;

namespace {

// Slack for offsets that are summed or interpolated in floats. Where an offset must be hit
// exactly, such as the end of a glide, the tests compare with EXPECT_EQ instead.
constexpr float kTolerance = 1e-3f;

// Checks both axes, so a drift across the direction of the drag fails as well.
void expectNear(Vec2 actual, Vec2 expected, float tolerance = kTolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// The level layer holding a 200 x 300 view at (100, 200) over 200 x 1000 of
// content: offsets run from y = -700 (top) to 0 (bottom).
class ScrollViewTest : public LevelListenerTest {
protected:
    // The base set-up goes first, because the view is added to its level layer. The view covers x
    // 100 to 300 and y 200 to 500, and its lowest offset is 300 - 1000 = -700.
    void SetUp() override {
        LevelListenerTest::SetUp();
        view = ScrollView::create({200, 300});
        view->setContentSize({200, 1000});
        view->setPosition(100, 200);
        level->addChild(view);
    }

    // Down at `from`, moved in `steps` equal steps one frame apart, up at
    // the last point in the frame of the last move.
    void drag(Vec2 from, Vec2 to, int steps = 4) {
        touch(TouchPhase::Began, from);
        // Starts at 1 so that the first move already travels; the last one, steps / steps, lands
        // exactly on the end point.
        for (int i = 1; i <= steps; ++i) {
            frames(1);
            touch(TouchPhase::Moved, from + (to - from) * (float(i) / float(steps)));
        }
        // No frame passes between the last move and the release, so the finger lifts while still
        // moving and the content may coast on.
        touch(TouchPhase::Ended, to);
    }

    Ptr<ScrollView> view;
};

// The middle of the view, which leaves room to start a drag in any direction.
const Vec2 kInside{200, 350};

TEST_F(ScrollViewTest, ADragStartsOnlyInsideTheViewWhileDraggingIsOn) {
    struct Case {
        const char* name;
        Vec2 start;
        bool dragging;
        bool moves;
    };
    // The edges are tested one unit apart: the corner (100, 200) belongs to the view, while x 99
    // and y 501 lie just outside it.
    const Case cases[] = {
        {"inside", kInside, true, true},
        {"on the corner", {100, 200}, true, true},
        {"left of the view", {99, 350}, true, false},
        {"above the view", {200, 501}, true, false},
        {"inside, dragging off", kInside, false, false},
    };
    for (const Case& c : cases) {
        // Puts the offset in the middle of its range, where a drag of 50 cannot be swallowed by an
        // end.
        view->setContentOffset({0, -300});
        view->setTouchEnabled(c.dragging);
        drag(c.start, c.start + Vec2(0, 50));
        frames(1);
        EXPECT_EQ(view->getContentOffset().y != -300, c.moves) << c.name;
    }
}

// The same finger path, 30 right and 40 down, is applied in each direction mode. Only the axes of
// the mode may follow it: from (-400, -300), Vertical gives (-400, -340).
TEST_F(ScrollViewTest, TheDragFollowsTheFingerAlongTheViewsAxesOnly) {
    struct Case {
        ScrollView::Direction direction;
        Vec2 expected;
    };
    const Case cases[] = {
        {ScrollView::Direction::Vertical, {-400, -340}},
        {ScrollView::Direction::Horizontal, {-370, -300}},
        {ScrollView::Direction::Both, {-370, -340}},
    };
    // Wide and tall content gives both axes room, so an axis that stands still does so because of
    // the direction and not because of an end.
    view->setContentSize({1000, 1000});
    for (const Case& c : cases) {
        view->setDirection(c.direction);
        view->setContentOffset({-400, -300});
        touch(TouchPhase::Began, kInside);
        touch(TouchPhase::Moved, kInside + Vec2(10, -15));
        // The total counts from where the finger went down: 30 and -40, not the sum of both moves'
        // distances from the start.
        touch(TouchPhase::Moved, kInside + Vec2(30, -40));
        expectNear(view->getContentOffset(), c.expected);
        EXPECT_TRUE(view->isDragging());
        // Ends the drag, so the next case begins with no finger down.
        touch(TouchPhase::Cancelled, kInside + Vec2(30, -40));
    }
}

// The panel halves heights, so a finger move of 40 in the world is 80 in the view's own units, and
// the offset goes from -600 to -520. Adding the world distance unconverted would give -560.
TEST_F(ScrollViewTest, TheContentKeepsUnderTheFingerInASquashedPanel) {
    auto panel = Node::create();
    panel->setScale(1, 0.5f);
    level->addChild(panel);
    panel->addChild(view);
    view->setContentOffset({0, -600});

    // The view now spans world y 100 to 250.
    Vec2 start{200, 150};
    touch(TouchPhase::Began, start);
    touch(TouchPhase::Moved, start + Vec2(0, 40));
    EXPECT_NEAR(view->getContentOffset().y, -520, kTolerance);
}

// Each finger move asks for more than the range allows, and the offset must stop at the end, both
// during the drag and after release.
TEST_F(ScrollViewTest, DragAndCoastStayWithinTheContentsEnds) {
    struct Case {
        const char* name;
        Size content;
        ScrollView::Direction direction;
        Vec2 start;
        Vec2 fingerMove;
        Vec2 end;
    };
    using D = ScrollView::Direction;
    // The far end is the view size minus the content size: 300 - 1000 = -700 and 200 - 1000 =
    // -800. Content smaller than the view has a single resting place: 300 - 100 = 200 brings its
    // top to the view's top, and narrow content stays at 0, on the left.
    const Case cases[] = {
        {"past the bottom", {200, 1000}, D::Vertical, {0, -300}, {0, 900}, {0, 0}},
        {"past the top", {200, 1000}, D::Vertical, {0, -300}, {0, -900}, {0, -700}},
        {"past the left end", {1000, 300}, D::Horizontal, {-400, 0}, {900, 0}, {0, 0}},
        {"past the right end", {1000, 300}, D::Horizontal, {-400, 0}, {-900, 0}, {-800, 0}},
        {"short content shows its top", {200, 100}, D::Vertical, {0, 0}, {0, -50}, {0, 200}},
        {"narrow content shows its left", {100, 300}, D::Horizontal, {0, 0}, {50, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setContentSize(c.content);
        view->setDirection(c.direction);
        view->setContentOffset(c.start);
        touch(TouchPhase::Began, kInside);
        for (int i = 1; i <= 6; ++i) {
            frames(1);
            touch(TouchPhase::Moved, kInside + c.fingerMove * (float(i) / 6));
        }
        expectNear(view->getContentOffset(), c.end);
        touch(TouchPhase::Ended, kInside + c.fingerMove);
        // The finger lifted while moving, so this is time in which a coast could carry the content
        // past its end.
        seconds(2);
        expectNear(view->getContentOffset(), c.end);
    }
}

// The drag moves 20 a frame, and that speed carries on after the release. The offset must still
// grow after 5 frames, then stop for good without passing the bottom end at 0.
TEST_F(ScrollViewTest, AReleasedFlingCoastsOnThenComesToRest) {
    view->setContentOffset({0, -600});
    drag(kInside, kInside + Vec2(0, 80));
    float atRelease = view->getContentOffset().y;
    EXPECT_NEAR(atRelease, -520, kTolerance);
    frames(5);
    float coasting = view->getContentOffset().y;
    EXPECT_GT(coasting, atRelease);
    seconds(3);
    float rest = view->getContentOffset().y;
    EXPECT_GT(rest, coasting);
    EXPECT_LE(rest, 0);
    seconds(1);
    // Compared exactly, so a coast that still creeps along does not count as rest.
    EXPECT_EQ(view->getContentOffset().y, rest);
}

TEST_F(ScrollViewTest, AFingerThatRestsBeforeLiftingThrowsNothing) {
    view->setContentOffset({0, -600});
    touch(TouchPhase::Began, kInside);
    frames(1);
    touch(TouchPhase::Moved, kInside + Vec2(0, 40));
    // Ten frames without a move let the finger's speed run out, so the release leaves the content
    // where the drag put it, at -600 + 40.
    frames(10);
    touch(TouchPhase::Ended, kInside + Vec2(0, 40));
    seconds(1);
    EXPECT_NEAR(view->getContentOffset().y, -560, kTolerance);
}

TEST_F(ScrollViewTest, SwitchingDraggingOffStopsTheDragAndTheCoast) {
    view->setContentOffset({0, -600});
    touch(TouchPhase::Began, kInside);
    frames(1);
    touch(TouchPhase::Moved, kInside + Vec2(0, 20));
    // Ends the drag in mid-course. The 20 already travelled stay, and the later move to 60 is
    // ignored although the finger is still down.
    view->setTouchEnabled(false);
    touch(TouchPhase::Moved, kInside + Vec2(0, 60));
    EXPECT_NEAR(view->getContentOffset().y, -580, kTolerance);
    touch(TouchPhase::Ended, kInside + Vec2(0, 60));

    view->setTouchEnabled(true);
    drag(kInside, kInside + Vec2(0, 80));
    // Called straight after a fling, before a frame has passed, so the coast must end without
    // moving the content any further.
    view->setTouchEnabled(false);
    float stopped = view->getContentOffset().y;
    seconds(1);
    EXPECT_EQ(view->getContentOffset().y, stopped);
}

// A quarter of the time gives a quarter of the way, -150. The end must be exactly the target, with
// no rounding left over, and stay there.
TEST_F(ScrollViewTest, AGlideIsLinearAndEndsOnItsTarget) {
    view->setContentOffsetInDuration({0, -600}, 1.0f);
    seconds(0.25);
    expectNear(view->getContentOffset(), {0, -150});
    seconds(0.25);
    expectNear(view->getContentOffset(), {0, -300});
    seconds(0.5);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -600));
    seconds(1);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -600));
}

TEST_F(ScrollViewTest, ANewGlideReplacesTheRunningOne) {
    view->setContentOffsetInDuration({0, -600}, 1.0f);
    seconds(0.5);
    // Starts from where the first glide has come to, -300, and not from its start or target. Half
    // a second later it is halfway to 0, at -150.
    view->setContentOffsetInDuration({0, 0}, 1.0f);
    seconds(0.5);
    expectNear(view->getContentOffset(), {0, -150});
    seconds(0.5);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));
    // Lasts beyond the time the first glide had left, so it would show if that one were still
    // pulling towards -600.
    seconds(1);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));
}

TEST_F(ScrollViewTest, AZeroSecondGlideAppliesAtOnceAndEndsTheRunningOne) {
    view->setContentOffsetInDuration({0, -600}, 1.0f);
    seconds(0.5);
    // Takes effect inside the call, with no frame run. The extra second afterwards shows that the
    // old glide, halfway to -600, has been dropped.
    view->setContentOffsetInDuration({0, -100}, 0);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -100));
    seconds(1);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -100));
}

// The glide is at -300 when the finger goes down, and the drag adds its 30 from there. The rest
// before lifting rules out a coast, so any later movement would be the glide resuming.
TEST_F(ScrollViewTest, ATouchOnTheViewStopsAGlideAndTheDragTakesOver) {
    view->setContentOffsetInDuration({0, -600}, 1.0f);
    seconds(0.5);
    touch(TouchPhase::Began, kInside);
    frames(1);
    touch(TouchPhase::Moved, kInside + Vec2(0, 30));
    expectNear(view->getContentOffset(), {0, -270});
    frames(10);
    touch(TouchPhase::Ended, kInside + Vec2(0, 30));
    seconds(1);
    expectNear(view->getContentOffset(), {0, -270});
}

TEST_F(ScrollViewTest, TheDirectorsPauseFreezesAGlide) {
    view->setContentOffsetInDuration({0, -600}, 1.0f);
    seconds(0.5);
    director().pause();
    // Frames still run while the director is paused, but the glide's clock must stand still. After
    // resuming, 0.25 s brings it to 0.75 of the way, -450, with no jump for the paused time.
    seconds(2);
    expectNear(view->getContentOffset(), {0, -300});
    director().resume();
    seconds(0.25);
    expectNear(view->getContentOffset(), {0, -450});
}

TEST_F(ScrollViewTest, AGlideEndsWithTheViewLeavingTheTree) {
    view->setContentOffsetInDuration({0, -600}, 1.0f);
    seconds(0.5);
    // The fixture's pointer keeps the view alive outside the tree. Adding it back must not wake
    // the glide: the offset stays at the -300 reached when it left.
    view->removeFromParent();
    seconds(1);
    expectNear(view->getContentOffset(), {0, -300});
    level->addChild(view);
    seconds(1);
    expectNear(view->getContentOffset(), {0, -300});
}

// The range here is -700 to 0, and each of these offsets lies outside it. The ends bind the finger
// and the coast; a set offset or a glide's target is taken as given.
TEST_F(ScrollViewTest, OffsetsSetByCodeAreNotClamped) {
    for (Vec2 offset : {Vec2(0, -2450), Vec2(0, 400), Vec2(-1000, 0)}) {
        view->setContentOffset(offset);
        EXPECT_EQ(view->getContentOffset(), offset);
    }
    view->setContentOffsetInDuration({0, -1800}, 0.5f);
    seconds(1);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -1800));
}

TEST_F(ScrollViewTest, AContentSizeChangeKeepsTheOffset) {
    view->setContentSize({200, 3350});
    view->setContentOffset({0, -2450});
    // With a height of 2500 the lowest end rises to 300 - 2500 = -2200, so the offset of -2450 now
    // lies beyond it. It must be kept, not pulled in.
    view->setContentSize({200, 2500});
    EXPECT_EQ(view->getContentSize(), Size(200, 2500));
    EXPECT_EQ(view->getViewSize(), Size(200, 300));
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -2450));
}

TEST_F(ScrollViewTest, ContentGoesIntoTheContainer) {
    auto byView = Node::create();
    auto byContainer = Node::create();
    // The view passes the child on to its container together with the tag, so both ways of adding
    // give the same parent.
    view->addChild(byView, 1, 1001);
    view->getContainer()->addChild(byContainer);
    EXPECT_EQ(byView->getParent(), view->getContainer());
    EXPECT_EQ(byView->getTag(), 1001);
    EXPECT_EQ(byContainer->getParent(), view->getContainer());
}

TEST_F(ScrollViewTest, TheContentPointIsTheTouchInTheViewMinusTheOffset) {
    // A squashed panel under the view: the conversion goes through it.
    auto panel = Node::create();
    panel->setPosition(10, 20);
    panel->setScale(2, 0.5f);
    level->addChild(panel);
    panel->addChild(view);
    // The offset is taken away from the view point: (50, 100) - (0, -400) gives (50, 500),
    // measured from the content's lower left corner.
    view->setContentOffset({0, -400});

    // View point (50, 100) lies at world (10 + 2 * 150, 20 + 0.5 * 300).
    expectNear(view->contentPoint({310, 170}), {50, 500});
}

// The view reacts to the touch without claiming it: the level hears each phase in order, with one
// "moved" for each of the two steps, while the content moves as well.
TEST_F(ScrollViewTest, TheLevelStillHearsTheWholeDrag) {
    view->setContentOffset({0, -600});
    drag(kInside, kInside + Vec2(0, 40), 2);
    EXPECT_EQ(levelHeard, (std::vector<std::string>{"began", "moved", "moved", "ended"}));
    EXPECT_GT(view->getContentOffset().y, -600);
}

}  // namespace
