// Actions against the clock: when each one takes its start value, when it
// ends and on what value, how relative and absolute actions combine, spawns,
// easings, forever and repeat, frame animation, pause, and actions started
// before their scene runs.
#include "EngineFixture.h"
#include "TempAssets.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Action.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

using namespace eng;

namespace {

class ActionTimingTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene_ = runEmptyScene();
    }

    // The scene keeps the node alive once this returns, so callers hold a plain pointer that lasts
    // as long as the node stays in the tree.
    Node* addNode() {
        auto n = Node::create();
        scene_->addChild(n);
        return n.get();
    }

    int frameNow() { return int(director().frameCount()); }

    // A callback that notes the frame it runs on, counted from `origin`.
    Ptr<CallFunc> noteFrame(std::vector<int>& frames, const int& origin) {
        // `frames` here is the parameter, not the fixture's frame stepper. The list and `origin`
        // are captured by reference, so both have to outlive the action that carries this
        // callback.
        return Call([this, &frames, &origin] { frames.push_back(frameNow() - origin); });
    }

    Scene* scene_ = nullptr;
};

// --- timing ---

TEST_F(ActionTimingTest, DelayEndsOnTheFrameItsDurationIsReached) {
    struct Case { float seconds; int lastFrame; };
    // At 60 frames a second 0.7 s is 42 frames. Values such as 0.1f and 0.7f are not exact in
    // binary, so a clock that adds up frame times must not let the rounding move the end by a
    // frame.
    const Case cases[] = {{0.1f, 6}, {0.15f, 9}, {0.25f, 15}, {0.5f, 30}, {0.7f, 42}, {1.2f, 72}, {2.5f, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        Node* bare = addNode();
        Node* withCallback = addNode();
        int origin = frameNow();
        std::vector<int> fired;
        int countInsideCallback = -1;
        // One delay runs alone and the other inside a sequence; both have to end on the same
        // frame.
        bare->runAction(Delay(c.seconds));
        withCallback->runAction(Seq(Delay(c.seconds), Call([&] {
            fired.push_back(frameNow() - origin);
            countInsideCallback = withCallback->getNumberOfRunningActions();
        })));

        // Stops one frame short, so ending early fails here and ending late fails after the next
        // frame.
        frames(c.lastFrame - 1);
        EXPECT_GT(bare->getNumberOfRunningActions(), 0);
        EXPECT_GT(withCallback->getNumberOfRunningActions(), 0);
        EXPECT_TRUE(fired.empty());

        frames(1);
        EXPECT_EQ(bare->getNumberOfRunningActions(), 0);
        EXPECT_EQ(withCallback->getNumberOfRunningActions(), 0);
        EXPECT_EQ(fired, std::vector<int>{c.lastFrame});
        EXPECT_EQ(countInsideCallback, 1) << "the trailing callback runs while its action still counts";
    }
}

TEST_F(ActionTimingTest, RunActionDoesNothingBeforeTheNextUpdate) {
    // Where runAction is called from: plain code between frames, or a
    // callback of a node whose actions step before or after the target's.
    enum class From { Code, EarlierNode, LaterNode };
    for (From from : {From::Code, From::EarlierNode, From::LaterNode}) {
        SCOPED_TRACE(int(from));
        Node* earlier = addNode();
        Node* target = addNode();
        Node* later = addNode();
        // Nodes step in the order they first got an action.
        for (Node* n : {earlier, target, later}) n->runAction(Delay(5));
        int calls = 0;
        auto start = [&] {
            // No step here takes time, so a single update completes them all, and even one update
            // too early would show in the counter, the position or the opacity.
            target->runAction(Seq(Call([&] { ++calls; }), MoveTo::create(0, {40, 50}), FadeTo::create(0, 253)));
        };
        if (from == From::Code) start();
        // The harder case: the target's turn is still to come in this very frame, yet the sequence
        // it has just been given must wait for the next one.
        if (from == From::EarlierNode) earlier->runAction(Call(start));
        if (from == From::LaterNode) later->runAction(Call(start));
        if (from != From::Code) frames(1);  // the callback runs and starts the sequence

        EXPECT_EQ(calls, 0);
        EXPECT_EQ(target->getPosition(), Vec2(0, 0));
        EXPECT_EQ(target->getOpacity(), 255);
        EXPECT_EQ(target->getNumberOfRunningActions(), 2) << "it counts from runAction on";

        frames(1);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(target->getPosition(), Vec2(40, 50));
        EXPECT_EQ(target->getOpacity(), 253);
        // More frames, to show that a finished sequence does not run its callback again.
        frames(5);
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(ActionTimingTest, StartValuesAreReadAtTheFirstStepNotAtRunAction) {
    Node* node = addNode();
    node->runAction(MoveTo::create(0.5f, {100, 0}));
    node->runAction(ScaleTo::create(0.5f, 2));
    node->runAction(FadeTo::create(0.5f, 55));
    // The same handler then places the node elsewhere.
    node->setPosition(50, 0);
    node->setScale(1.5f);
    node->setOpacity(155);
    // Half of each 0.5 s action. From the values set after runAction this gives 50 to 100 = 75,
    // 1.5 to 2 = 1.75 and 155 to 55 = 105. From the values at runAction the position would be 50.
    frames(15);
    EXPECT_FLOAT_EQ(node->getPositionX(), 75);
    EXPECT_FLOAT_EQ(node->getScale(), 1.75f);
    EXPECT_EQ(node->getOpacity(), 105);

    // A sequence's later step starts when the sequence reaches it.
    Node* other = addNode();
    other->runAction(Seq(Delay(0.5f), MoveTo::create(0.5f, {100, 0})));
    frames(20);
    // Set on frame 20, ten frames before the delay ends. The move then starts from 40, and
    // half-way it is at 40 + 60 / 2 = 70.
    other->setPosition(40, 0);
    frames(25);  // 15 frames into the move
    EXPECT_FLOAT_EQ(other->getPositionX(), 70);
}

// --- final values ---

struct ValueCase {
    const char* name;
    // Runs before the action is started and gives the node a start value that the action has to
    // replace or add to.
    std::function<void(Node*)> setUp;
    // A factory, so each case builds its own action just before it is run.
    std::function<ActionPtr()> action;
    std::function<void(Node*)> expectFinal;
};

Color3B grey(uint8_t v) { return {v, v, v}; }

TEST_F(ActionTimingTest, ZeroDurationActionsSetTheirExactValueInTheFirstStep) {
    // The checks use exact equality on values such as 12.3f, so the target itself has to be
    // written: going through start + (end - start) could be off in the last bit. Rotation keeps
    // the number it was given, 270 and not -90.
    const ValueCase cases[] = {
        {"move-to", [](Node* n) { n->setPosition(3, 4); }, [] { return MoveTo::create(0, {12.3f, -45.6f}); },
         [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(12.3f, -45.6f)); }},
        {"move-by", [](Node* n) { n->setPosition(5.5f, 1136); }, [] { return MoveBy::create(0, {0, 30}); },
         [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(5.5f, 1166)); }},
        {"scale-to 0", [](Node* n) { n->setScale(0.97f); }, [] { return ScaleTo::create(0, 0); },
         [](Node* n) { EXPECT_EQ(n->getScaleX(), 0); EXPECT_EQ(n->getScaleY(), 0); }},
        {"scale-to x y", [](Node*) {}, [] { return ScaleTo::create(0, 0.98f, 1.05f); },
         [](Node* n) { EXPECT_EQ(n->getScaleX(), 0.98f); EXPECT_EQ(n->getScaleY(), 1.05f); }},
        {"rotate-to 0", [](Node* n) { n->setRotation(-33.3f); }, [] { return RotateTo::create(0, 0); },
         [](Node* n) { EXPECT_EQ(n->getRotation(), 0); }},
        {"rotate-to 270", [](Node* n) { n->setRotation(10); }, [] { return RotateTo::create(0, 270); },
         [](Node* n) { EXPECT_EQ(n->getRotationX(), 270); EXPECT_EQ(n->getRotationY(), 270); }},
        {"rotate-by", [](Node* n) { n->setRotation(10); }, [] { return RotateBy::create(0, 30); },
         [](Node* n) { EXPECT_EQ(n->getRotation(), 40); }},
        {"fade-to 253", [](Node* n) { n->setOpacity(0); }, [] { return FadeTo::create(0, 253); },
         [](Node* n) { EXPECT_EQ(n->getOpacity(), 253); }},
        {"fade-to 255", [](Node* n) { n->setOpacity(17); }, [] { return FadeTo::create(0, 255); },
         [](Node* n) { EXPECT_EQ(n->getOpacity(), 255); }},
        {"tint-to", [](Node* n) { n->setColor(grey(100)); }, [] { return TintTo::create(0, 255, 255, 255); },
         [](Node* n) { EXPECT_EQ(n->getColor(), grey(255)); }},
        {"jump-by", [](Node* n) { n->setPosition(1, 2); }, [] { return JumpBy::create(0, {10, 20}, 50, 1); },
         [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(11, 22)); }},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = addNode();
        c.setUp(node);
        node->runAction(c.action());
        // One frame has to do both: set the value and end the action.
        frames(1);
        c.expectFinal(node);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    }
}

TEST_F(ActionTimingTest, ZeroDurationStepsRunInOrderInTheStepOfTheStepBeforeThem) {
    // Far from both other positions, so a look that runs before or after its turn cannot be
    // mistaken for a correct one.
    const Vec2 park{100000, 100000};
    Node* node = addNode();
    node->setPosition(10, 20);
    node->setOpacity(0);
    struct Seen { int frame; Vec2 position; int opacity; };
    std::vector<Seen> seen;
    int origin = frameNow();
    // Each call makes a new callback, so every look is a step of its own and records the node as
    // it stands at that point of the sequence.
    auto look = [&] { return Call([&] { seen.push_back({frameNow() - origin, node->getPosition(), node->getOpacity()}); }); };
    // The first three steps take no time and share frame 1 with the start of the delay. The delay
    // ends on frame 30, and all that follows runs in that frame.
    node->runAction(Seq(look(), MoveTo::create(0, park), look(), Delay(0.5f), look(), MoveTo::create(0, {1, 2}),
                        FadeTo::create(0, 253), look()));
    frames(1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].position, Vec2(10, 20)) << "the callback runs before the move that follows it";
    EXPECT_EQ(seen[1].position, park);
    EXPECT_EQ(seen[1].frame, 1);

    // Frame 30 in all. The delay counts from the same step as the instant actions before it, so
    // they do not push it back to frame 31.
    frames(29);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2].frame, 30);
    EXPECT_EQ(seen[2].position, park);
    // This look comes last and sees the move and the fade both applied, though all of it happened
    // within one frame.
    EXPECT_EQ(seen[3].frame, 30);
    EXPECT_EQ(seen[3].position, Vec2(1, 2));
    EXPECT_EQ(seen[3].opacity, 253);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTimingTest, InstantActionsFireOnceAtTheirPlaceInASequence) {
    Node* node = addNode();
    std::vector<std::string> events;
    int origin = frameNow();
    auto note = [&](std::string what) {
        // `what` is copied because it is a parameter of `note` and is gone by the time the
        // callback runs; the rest lives in the test body.
        return Call([&, what] { events.push_back(what + "@" + std::to_string(frameNow() - origin)); });
    };
    // The delays add up from the start of the sequence: 0.2 s is frame 12 and 0.2 + 0.3 s is frame
    // 30. The instant steps between them cost nothing.
    node->runAction(Seq(note("a"), Hide::create(), Delay(0.2f), Show::create(), Place::create({7, 8}), note("b"),
                        Delay(0.3f), note("c")));
    // In the middle of the first delay: Hide has taken effect, Place has not.
    frames(6);
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));
    frames(7);  // frame 13
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(node->getPosition(), Vec2(7, 8));
    frames(60);
    EXPECT_EQ(events, (std::vector<std::string>{"a@1", "b@12", "c@30"}));
}

TEST_F(ActionTimingTest, IntervalActionsEndExactlyOnTheirTargets) {
    // Interpolated values carry rounding, so exact equality holds only if the last step lands on
    // the target itself. From -170 to 170 the node must end reading 170 and not the same angle as
    // -190, and from 725.5 it must read 0, not 720.
    const ValueCase cases[] = {
        {"move-to 0.7 s", [](Node*) {}, [] { return MoveTo::create(0.7f, {123.4f, -56.7f}); },
         [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(123.4f, -56.7f)); }},
        {"scale-to 0.3 s", [](Node*) {}, [] { return ScaleTo::create(0.3f, 0.97f); },
         [](Node* n) { EXPECT_EQ(n->getScaleX(), 0.97f); EXPECT_EQ(n->getScaleY(), 0.97f); }},
        {"scale-to x y 0.15 s", [](Node*) {}, [] { return ScaleTo::create(0.15f, 1.05f, 0.98f); },
         [](Node* n) { EXPECT_EQ(n->getScaleX(), 1.05f); EXPECT_EQ(n->getScaleY(), 0.98f); }},
        {"rotate-to 270", [](Node*) {}, [] { return RotateTo::create(0.5f, 270); },
         [](Node* n) { EXPECT_EQ(n->getRotation(), 270); }},
        {"rotate-to across 180", [](Node* n) { n->setRotation(-170); }, [] { return RotateTo::create(0.3f, 170); },
         [](Node* n) { EXPECT_EQ(n->getRotation(), 170); }},
        {"rotate-to 0 after turns", [](Node* n) { n->setRotation(725.5f); }, [] { return RotateTo::create(0.3f, 0); },
         [](Node* n) { EXPECT_EQ(n->getRotation(), 0); }},
        {"fade-to 253", [](Node* n) { n->setOpacity(0); }, [] { return FadeTo::create(1.5f, 253); },
         [](Node* n) { EXPECT_EQ(n->getOpacity(), 253); }},
        {"fade-to 0", [](Node*) {}, [] { return FadeTo::create(0.5f, 0); },
         [](Node* n) { EXPECT_EQ(n->getOpacity(), 0); }},
        {"tint-to grey", [](Node*) {}, [] { return TintTo::create(0.5f, 100, 100, 100); },
         [](Node* n) { EXPECT_EQ(n->getColor(), grey(100)); }},
        {"move-by", [](Node* n) { n->setPosition(320.7f, 568.3f); }, [] { return MoveBy::create(1, {0, -30}); },
         [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(320.7f, 568.3f - 30)); }},
        {"rotate-by", [](Node* n) { n->setRotation(15.3f); }, [] { return RotateBy::create(0.4f, -360); },
         [](Node* n) { EXPECT_EQ(n->getRotation(), 15.3f - 360); }},
        {"jump-by", [](Node* n) { n->setPosition(231.1f, 774.7f); }, [] { return JumpBy::create(0.5f, {10, 0}, 20, 2); },
         [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(241.1f, 774.7f)); }},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = addNode();
        c.setUp(node);
        ActionPtr action = c.action();
        // The half rounds to the nearest frame, so that a product a hair under 42 is not cut down
        // to 41.
        int lastFrame = int(action->getDuration() * 60 + 0.5f);
        node->runAction(action);
        // One frame before the end the action has to be running still.
        frames(lastFrame - 1);
        EXPECT_GT(node->getNumberOfRunningActions(), 0);
        frames(1);
        c.expectFinal(node);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    }
}

// --- relative and absolute actions ---

TEST_F(ActionTimingTest, RelativeActionsAddToWhateverCodeSetMeanwhile) {
    Node* node = addNode();
    node->runAction(MoveBy::create(1, {60, 0}));
    node->runAction(RotateBy::create(1, 90));
    frames(30);
    EXPECT_FLOAT_EQ(node->getPositionX(), 30);
    // At half-way x is 30 and the angle 45. The code adds 100 and 45, and the second half adds 30
    // and 45 more: 160 and 135. Actions working from a remembered start would end at 60 and 90.
    node->setPosition(node->getPositionX() + 100, 5);
    node->setRotation(node->getRotation() + 45);
    frames(30);
    EXPECT_FLOAT_EQ(node->getPositionX(), 160);
    EXPECT_FLOAT_EQ(node->getPositionY(), 5);
    EXPECT_FLOAT_EQ(node->getRotation(), 135);
}

TEST_F(ActionTimingTest, ForeverJumpBobsAboutWhereCodePutsTheNode) {
    Node* arrow = addNode();
    arrow->setPosition(50, 50);
    // The jump is a parabola: its height at t is 4 * 10 * t * (1 - t), which gives 7.5 at a
    // quarter, 10 at half and 0 at the end of each round.
    arrow->runAction(Forever(JumpBy::create(1, {0, 0}, 10, 1)));
    frames(30);
    EXPECT_FLOAT_EQ(arrow->getPositionY(), 60);
    frames(30);
    EXPECT_FLOAT_EQ(arrow->getPositionY(), 50);

    arrow->setPosition(200, 300);  // the game moves the hint to its next target
    struct Sample { int frame; float y; };
    // Frames count from the moment the arrow is placed at (200, 300), which is also the start of a
    // round. Frame 75 is a quarter into the second round and 150 half-way through the third.
    const Sample samples[] = {{15, 307.5f}, {30, 310}, {45, 307.5f}, {75, 307.5f}, {90, 310}, {150, 310}};
    int done = 0;
    for (const Sample& s : samples) {
        // `frames` takes a number of frames to advance, while the samples give absolute ones, so
        // each pass runs only the difference.
        frames(s.frame - done);
        done = s.frame;
        SCOPED_TRACE(s.frame);
        EXPECT_NEAR(arrow->getPositionY(), s.y, 1e-3);
        EXPECT_FLOAT_EQ(arrow->getPositionX(), 200);
    }
}

TEST_F(ActionTimingTest, LaterAddedAbsoluteActionWinsWhileBothRun) {
    // Growth to 3 over 1 s and shrinking to 0.5 over 0.5 s, from scale 1.
    // Both start in the same step, the later-added one from the value the
    // earlier one has just written.
    auto grown = [](float from, int frame) { return from + (3 - from) * float(frame) / 60; };
    {
        SCOPED_TRACE("shrink added last");
        Node* node = addNode();
        node->runAction(ScaleTo::create(1, 3));
        node->runAction(ScaleTo::create(0.5f, 0.5f));
        frames(15);
        // The shrink starts from 1 + 2/60, the growth's first step, and is at about 0.77 by now.
        // The growth alone would show 1.5.
        EXPECT_LT(node->getScale(), 0.8f);
        frames(15);
        // The shrink's last frame: it writes second, so its exact target is what stays.
        EXPECT_EQ(node->getScale(), 0.5f);
        frames(15);  // only the growth runs now, from where it started
        // The growth kept its own start value of 1, so the scale jumps from 0.5 to 1 + 2 * 45 / 60
        // = 2.5 and does not continue from where the shrink left it.
        EXPECT_FLOAT_EQ(node->getScale(), grown(1, 45));
    }
    {
        SCOPED_TRACE("growth added last");
        Node* node = addNode();
        node->runAction(ScaleTo::create(0.5f, 0.5f));
        node->runAction(ScaleTo::create(1, 3));
        // 1 - 0.5/30 is about 0.983. The growth reads this as its start, as it steps second in the
        // first frame.
        const float from = 1 - 0.5f / 30;  // the shrink's first step
        // The shrink ends at frame 30. The growth follows the same line before and after that,
        // since its write comes last in every frame.
        for (int f : {15, 30, 45}) {
            frames(15);
            EXPECT_NEAR(node->getScale(), grown(from, f), 1e-5) << "frame " << f;
        }
    }
}

// --- spawn ---

TEST_F(ActionTimingTest, SpawnLastsAsLongAsItsLongestChildAndShorterChildrenStopAtTheirEnd) {
    Node* node = addNode();
    // The scale is the longest child and makes the spawn last 60 frames. The rotation is over at
    // frame 15 and the move at frame 30.
    node->runAction(Together(MoveTo::create(0.5f, {100, 0}), ScaleTo::create(1, 2), RotateBy::create(0.25f, 90)));
    frames(15);
    EXPECT_EQ(node->getRotation(), 90);
    // A value the rotation would not produce. If it is still there at frame 59, the finished child
    // no longer writes.
    node->setRotation(-5);
    frames(15);
    EXPECT_EQ(node->getPosition(), Vec2(100, 0));
    node->setPosition(7, 8);  // no longer written by the spawn
    // Frame 59, one short of the end: the spawn still counts as running although two of its
    // children are done.
    frames(29);
    EXPECT_EQ(node->getPosition(), Vec2(7, 8));
    EXPECT_EQ(node->getRotation(), -5);
    EXPECT_GT(node->getNumberOfRunningActions(), 0);
    frames(1);
    EXPECT_EQ(node->getScale(), 2);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTimingTest, WithinASpawnTheLaterScaleToOverridesWhileBothRun) {
    // All three scale-tos start from the same scale, so the last one wins
    // for the whole half second.
    Node* title = addNode();
    // The last scale goes from 1 to 1 and so holds exactly 1. Had it started from what the child
    // before it had just written, as separately added actions do, it would show a value slightly
    // off.
    title->runAction(Together(JumpBy::create(2, {0, 0}, 50, 3), ScaleTo::create(0.5f, 0.7f, 1.2f),
                              ScaleTo::create(0.5f, 1.2f, 0.7f), ScaleTo::create(0.5f, 1, 1)));
    for (int f : {5, 10, 10}) {
        frames(f);
        EXPECT_EQ(title->getScaleX(), 1);
        EXPECT_EQ(title->getScaleY(), 1);
    }

    // The short plain scale wins while it runs, then the eased one carries on.
    Node* play = addNode();
    play->setScale(0.5f);
    // The plain scale is listed after the eased one, so its value is the one seen until it ends on
    // frame 18.
    play->runAction(Together(RotateBy::create(1, 360), EaseBackOut::create(ScaleTo::create(1, 1.1f)),
                             ScaleTo::create(0.3f, 1)));
    frames(9);
    // Nine of its 18 frames: half-way from 0.5 to 1.
    EXPECT_FLOAT_EQ(play->getScale(), 0.75f);
    frames(9);
    EXPECT_EQ(play->getScale(), 1);
    // Frame 30, where the plain scale has been over for 12 frames. The eased one has been running
    // underneath since the start, so it is at its own half-way point.
    frames(12);
    EXPECT_NEAR(play->getScale(), 1.1526185f, 1e-5);  // 0.5 + 0.6 back-out(0.5)
    frames(30);
    EXPECT_EQ(play->getScale(), 1.1f);
}

// --- easing ---

TEST_F(ActionTimingTest, EasedMovesFollowTheirCurvesUnclampedAndEndExactly) {
    using Factory = std::function<ActionPtr(ActionPtr)>;
    struct Case {
        const char* name;
        Factory ease;
        // x of a 1 s move from 0 to 100 at frames 15, 24, 36 and 45
        float x15, x24, x36, x45;
    };
    // Values under 0 and over 100 are meant: the curves overshoot and must not be clamped. Back-in
    // at t = 0.25 is t * t * (2.70158 * t - 1.70158) = -0.0641, hence -6.41. Back-out is its
    // mirror image, so its value at frame 45 is 100 + 6.41. The spawn case expects the back-out
    // numbers again, as the easing bends the time of the whole group.
    const Case cases[] = {
        {"back-in", [](ActionPtr a) { return EaseBackIn::create(a); }, -6.41366f, -9.93517f, -2.90275f, 18.25903f},
        {"back-out", [](ActionPtr a) { return EaseBackOut::create(a); }, 81.74097f, 102.90275f, 109.93517f, 106.41366f},
        {"back-in-out", [](ActionPtr a) { return EaseBackInOut::create(a); }, -9.96818f, 8.99258f, 91.00742f,
         109.96818f},
        {"elastic-in-out 0.3", [](ActionPtr a) { return EaseElasticInOut(a, 0.3f); }, -0.78125f, -6.25f, 106.25f,
         100.78125f},
        {"back-out of a spawn", [](ActionPtr a) { return EaseBackOut::create(Together(a, ScaleTo::create(1, 2))); },
         81.74097f, 102.90275f, 109.93517f, 106.41366f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = addNode();
        node->runAction(c.ease(MoveTo::create(1, {100, 0})));
        frames(15);
        EXPECT_NEAR(node->getPositionX(), c.x15, 1e-3);
        frames(9);
        EXPECT_NEAR(node->getPositionX(), c.x24, 1e-3);
        frames(12);
        EXPECT_NEAR(node->getPositionX(), c.x36, 1e-3);
        frames(9);
        EXPECT_NEAR(node->getPositionX(), c.x45, 1e-3);
        // At frame 60 the overshoot is over, and the move has to be at exactly 100.
        frames(15);
        EXPECT_EQ(node->getPositionX(), 100);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    }
}

// --- forever and repeat ---

TEST_F(ActionTimingTest, ForeverRestartsWithTheTimePastTheEndCarriedOver) {
    struct Case {
        const char* name;
        // Builds one round around the callback it is given, so the cases differ only in where the
        // callback sits and how long the round lasts.
        std::function<ActionPtr(Ptr<CallFunc>)> round;
        std::vector<int> callbackFrames;  // the first four
    };
    // Rounds of 7.5 frames end at 7.5, 15, 22.5 and 30, and each callback falls on the first frame
    // at or after that: 8, 15, 23, 30. Dropping the left-over half frame would give 8, 16, 24, 32.
    // Where the callback comes first, a new round starts in the frame that ended the last one, so
    // it fires on 15 and not on 16.
    const Case cases[] = {
        {"delay then callback", [](Ptr<CallFunc> cb) { return Seq(Delay(0.25f), cb); }, {15, 30, 45, 60}},
        {"callback then delay", [](Ptr<CallFunc> cb) { return Seq(cb, Delay(0.25f)); }, {1, 15, 30, 45}},
        {"round of 7.5 frames", [](Ptr<CallFunc> cb) { return Seq(Delay(0.125f), cb); }, {8, 15, 23, 30}},
        {"spawn round", [](Ptr<CallFunc> cb) { return Together(Delay(0.25f), cb); }, {1, 15, 30, 45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = addNode();
        std::vector<int> fired;
        int origin = frameNow();
        node->runAction(Forever(c.round(noteFrame(fired, origin))));
        // Stops on the frame of the fourth call, so a late call leaves the list short and a fifth
        // would make it too long.
        frames(c.callbackFrames.back());
        EXPECT_EQ(fired, c.callbackFrames);
        EXPECT_GT(node->getNumberOfRunningActions(), 0);
        // A forever action does not end by itself, and its callback refers to `fired` and
        // `origin`, which go away with this pass of the loop.
        node->stopAllActions();
    }
}

TEST_F(ActionTimingTest, SequenceInsideForeverReplaysItsInstantStepsEachRound) {
    Node* eye = addNode();
    // Hidden at first, so that being visible at frame 5 can only come from the Show step.
    eye->setVisible(false);
    eye->runAction(Forever(Seq(Show::create(), Delay(0.2f), Hide::create(), Delay(0.3f))));
    struct Sample { int frame; bool visible; };
    // A round is 30 frames: visible for the first 12, then hidden for 18. The samples keep away
    // from the changeovers. Frames 299 and 305 lie on either side of the start of the eleventh
    // round.
    const Sample samples[] = {{5, true}, {20, false}, {35, true}, {50, false}, {65, true}, {299, false}, {305, true}};
    int done = 0;
    for (const Sample& s : samples) {
        frames(s.frame - done);
        done = s.frame;
        EXPECT_EQ(eye->isVisible(), s.visible) << "frame " << s.frame;
    }
}

TEST_F(ActionTimingTest, ForeverTrickleComesBackExactlyToItsPlaceEveryRound) {
    Node* drop = addNode();
    drop->setPosition(412.3f, 687.9f);
    // The last move takes no time, so the drop goes back up in the frame in which it reaches the
    // bottom. The round lasts 0.3 + 1 s, which is 78 frames.
    drop->runAction(Forever(Seq(Delay(0.3f), MoveBy::create(1, {0, -30}), MoveBy::create(0, {0, 30}))));
    // The extra 48 frames are 18 of delay and 30 of the move, so the drop is 15 below its place.
    frames(78 * 20 + 48);  // twenty rounds of 1.3 s, then half-way down
    EXPECT_NEAR(drop->getPositionY(), 687.9f - 15, 1e-3);
    frames(30);
    // Exact equality after 21 rounds: the steps down and the jump back must cancel out without
    // leaving a rounding error that would grow from round to round.
    EXPECT_EQ(drop->getPosition(), Vec2(412.3f, 687.9f));
}

TEST_F(ActionTimingTest, RepeatRunsItsActionNTimes) {
    struct Sample { int frame; float x; };
    struct Case {
        const char* name;
        ActionPtr action;  // on a node at x = 5
        std::vector<Sample> samples;
        int lastFrame;
        float finalX;
    };
    // The relative move adds 10 in each round of 15 frames: 5, 15, 25, 35. The absolute one goes
    // back to 0 and moves 1 unit a frame. It is sampled at 29 and not at 30, because the next
    // round's Place already runs in frame 30.
    const Case cases[] = {
        {"relative", Repeat::create(MoveBy::create(0.25f, {10, 0}), 3), {{7, 5 + 10 * 7 / 15.0f}, {15, 15}, {30, 25}},
         45, 35},
        {"absolute", Repeat::create(Seq(Place::create({0, 0}), MoveTo::create(0.5f, {30, 0})), 3),
         {{15, 15}, {29, 29}, {45, 15}, {75, 15}}, 90, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = addNode();
        node->setPosition(5, 0);
        node->runAction(c.action);
        int done = 0;
        for (const Sample& s : c.samples) {
            frames(s.frame - done);
            done = s.frame;
            EXPECT_NEAR(node->getPositionX(), s.x, 1e-4) << "frame " << s.frame;
        }
        // One frame before the end of the last round, where the action still has to be running.
        frames(c.lastFrame - 1 - done);
        EXPECT_GT(node->getNumberOfRunningActions(), 0);
        frames(1);
        // After the last round no new one starts: the absolute case stays at 30 and is not placed
        // back at 0.
        EXPECT_EQ(node->getPositionX(), c.finalX);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    }
}

TEST_F(ActionTimingTest, RepeatOfInstantActionsFiresThemAllAtItsPlace) {
    struct Case { const char* name; std::function<ActionPtr(Ptr<CallFunc>)> wrap; std::vector<int> frames; };
    // With no delay in the round, time does not advance between repeats, so all three calls fall
    // into a single frame and the count alone has to end the loop. With a delay of 0.25 s the
    // rounds start on frames 1, 15 and 30.
    const Case cases[] = {
        {"alone", [](Ptr<CallFunc> cb) { return Repeat::create(cb, 3); }, {1, 1, 1}},
        {"after a delay", [](Ptr<CallFunc> cb) { return Seq(Delay(0.5f), Repeat::create(cb, 3)); }, {30, 30, 30}},
        {"with a delay each round", [](Ptr<CallFunc> cb) { return Repeat::create(Seq(cb, Delay(0.25f)), 3); },
         {1, 15, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = addNode();
        std::vector<int> fired;
        int origin = frameNow();
        node->runAction(c.wrap(noteFrame(fired, origin)));
        // Goes past frame 45, the end of the third delayed round, where a fourth call would show
        // up.
        frames(60);
        EXPECT_EQ(fired, c.frames);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    }
}

// --- frame animation ---

class ActionAnimateTest : public ActionTimingTest {
protected:
    void SetUp() override {
        // The base has to run first: it starts the engine fixture and the scene that addSprite
        // puts its sprites in.
        ActionTimingTest::SetUp();
        // Each picture has its own width, so the content size tells them apart.
        const std::pair<const char*, int> pictures[] = {
            {"still.png", 40}, {"frame_1.png", 10}, {"frame_2.png", 20}, {"frame_3.png", 30}};
        for (auto [name, width] : pictures) assets.writePng(name, width, 8, {200, 100, 50, 255});
    }

    Sprite* addSprite(const std::string& file) {
        auto s = Sprite::create(file);
        scene_->addChild(s);
        return s.get();
    }

    // Built together with the fixture, so it is there before SetUp writes the pictures into it.
    TempAssets assets{"action-frames", TempAssets::AsAssetRoot};
};

TEST_F(ActionAnimateTest, FramesRetextureTheSpriteFromTheFirstStepAndTheLastOneStays) {
    Sprite* sprite = addSprite("still.png");
    sprite->setPosition(100, 200);
    sprite->setScale(0.5f);
    // Three pictures of 0.2 s each last 36 frames, with changes around frames 12 and 24.
    sprite->runAction(Animate::create({"frame_1.png", "frame_2.png", "frame_3.png"}, 0.2f));
    // Starting the animation leaves the sprite as it was; the first picture comes with the first
    // step.
    EXPECT_EQ(sprite->getFileName(), "still.png");

    struct Sample { int frame; const char* file; float width; };
    // The samples sit beside the changes, not on them. Frame 90 is long after the end and shows
    // that the sprite does not fall back to its first picture.
    const Sample samples[] = {{1, "frame_1.png", 10}, {11, "frame_1.png", 10}, {13, "frame_2.png", 20},
                              {25, "frame_3.png", 30}, {35, "frame_3.png", 30}, {90, "frame_3.png", 30}};
    int done = 0;
    for (const Sample& s : samples) {
        frames(s.frame - done);
        done = s.frame;
        SCOPED_TRACE(s.frame);
        EXPECT_EQ(sprite->getFileName(), s.file);
        EXPECT_EQ(sprite->getContentSize(), Size(s.width, 8));
    }
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0);
    // A new picture changes the content size only; position and scale stay as the code set them.
    EXPECT_EQ(sprite->getPosition(), Vec2(100, 200));
    EXPECT_EQ(sprite->getScale(), 0.5f);
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(ActionAnimateTest, ForeverAnimationGivesEveryFrameItsFullTime) {
    Sprite* sprite = addSprite("still.png");
    sprite->runAction(Forever(Animate::create({"frame_1.png", "frame_2.png"}, 0.2f)));
    std::vector<std::pair<int, std::string>> changes;
    std::string shown = sprite->getFileName();
    for (int f = 1; f <= 60; ++f) {
        frames(1);
        // Only changes are recorded, so the list gives the first frame of each picture and the
        // gaps between entries give how long it was shown.
        if (sprite->getFileName() != shown) {
            shown = sprite->getFileName();
            changes.emplace_back(f, shown);
        }
    }
    // The first picture appears with the first step. From then on the changes come at every
    // multiple of 12, also where a round wraps, so the last picture of a round is not cut short.
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "frame_1.png"}, {12, "frame_2.png"}, {24, "frame_1.png"}, {36, "frame_2.png"}, {48, "frame_1.png"},
        {60, "frame_2.png"}};
    EXPECT_EQ(changes, expected);
}

TEST_F(ActionAnimateTest, MissingFrameShowsThePlaceholderAndIsReportedOnce) {
    Sprite* sprite = addSprite("still.png");
    // Each round is 12 frames and shows the missing picture once. Five rounds ask for it five
    // times, but it may be reported only the first time.
    sprite->runAction(Forever(Animate::create({"frame_1.png", "no_such_frame.png"}, 0.1f)));
    frames(60);  // five rounds
    EXPECT_EQ(errorCount(), 1);
    // The placeholder has a size of its own, so the sprite does not collapse to nothing, and the
    // animation goes on.
    EXPECT_GT(sprite->getContentSize().width, 0);
    EXPECT_GT(sprite->getNumberOfRunningActions(), 0);
}

// --- pause and scene entry ---

TEST_F(ActionTimingTest, PausedActionsKeepTheirRemainingTimeAndStillCount) {
    Node* guard = addNode();
    std::vector<int> fired;
    int origin = frameNow();
    guard->runAction(Seq(Delay(0.5f), noteFrame(fired, origin)));
    // Uses up 12 of the guard's 30 frames, which leaves 18 for after the pause.
    frames(12);  // 0.2 s
    director().pause();
    Node* late = addNode();
    late->runAction(Delay(0.1f));  // started while paused
    // Far more than either delay needs, so any time counted during the pause would end them both.
    frames(100);
    EXPECT_TRUE(fired.empty());
    EXPECT_GT(guard->getNumberOfRunningActions(), 0);
    EXPECT_GT(late->getNumberOfRunningActions(), 0);

    director().resume();
    // Read from the frame counter here, so the check below does not depend on how the counter
    // behaves during the pause.
    int resumedAt = frameNow() - origin;
    frames(17);
    EXPECT_TRUE(fired.empty());
    EXPECT_GT(guard->getNumberOfRunningActions(), 0);
    frames(1);  // 0.3 s after the resume
    EXPECT_EQ(fired, std::vector<int>{resumedAt + 18});
    EXPECT_EQ(guard->getNumberOfRunningActions(), 0);
    // Its 0.1 s could start only at the resume and was over after 6 of the 18 frames.
    EXPECT_EQ(late->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTimingTest, ActionsStartedBeforeTheSceneRunsCountFromItsEntry) {
    auto next = Scene::create();
    auto lock = Node::create();
    next->addChild(lock);
    std::vector<int> fired;
    int origin = frameNow();
    lock->runAction(Seq(Delay(0.5f), noteFrame(fired, origin)));
    lock->runAction(MoveTo::create(0.5f, {100, 0}));
    // As long as two thirds of the delay. If this time counted, the callback would fire 10 frames
    // after entry and not 30.
    frames(20);  // built, but not running yet
    EXPECT_GT(lock->getNumberOfRunningActions(), 0);
    EXPECT_EQ(lock->getPosition(), Vec2(0, 0));

    director().replaceScene(next);
    frames(1);  // it enters at the end of this frame
    ASSERT_EQ(director().getRunningScene(), next.get());
    // Taken after the frame in which the scene enters. That frame does not step the new scene's
    // actions, as the position still being (0, 0) shows.
    int enteredAt = frameNow() - origin;
    EXPECT_EQ(lock->getPosition(), Vec2(0, 0));
    frames(15);
    // 15 of 30 frames since the entry: the move has its whole duration ahead of it from there.
    EXPECT_FLOAT_EQ(lock->getPositionX(), 50);
    // Frame 29 after the entry, one before the delay runs out.
    frames(14);
    EXPECT_TRUE(fired.empty());
    frames(1);
    EXPECT_EQ(fired, std::vector<int>{enteredAt + 30});
    EXPECT_EQ(lock->getNumberOfRunningActions(), 0);
}

}  // namespace
