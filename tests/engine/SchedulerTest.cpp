// Timers on nodes: when they fire, in which order, and what removing or
// replacing them does, also from inside a tick.
#include "EngineFixture.h"

#include <string>
#include <vector>

#include "engine/Action.h"
#include "engine/Node.h"

using namespace eng;

namespace {

// Runs the director's loop frame by frame and compares the frames in which timers fire with frames
// worked out by hand at 60 a second. Each test starts with a running empty scene and one node in
// it. step() raises the frame counter and then runs the loop, and callbacks note that counter or a
// label, so a test can check both time and order. Callbacks also change the timers they run among,
// to show that a change made inside a tick takes effect in that same tick.
class SchedulerTest : public EngineTest {
protected:
    // The node joins a scene that is already running, so its timers count from the first step of
    // the test.
    void SetUp() override {
        EngineTest::SetUp();
        scene = runEmptyScene();
        node = Node::create();
        scene->addChild(node);
    }
    // Runs n frames, counting them in `frame`.
    void step(int n) {
        for (int i = 0; i < n; ++i) {
            // Raised before the loop runs, so callbacks of the first loop see frame 1.
            ++frame;
            director().mainLoop();
        }
    }
    // A callback that notes the frame it ran in.
    Node::TimerFn noteFrame(std::vector<int>& into) {
        // The vector is held by reference and must outlive the timer. The frame is read when the
        // callback runs, not when it is made.
        return [this, &into](float) { into.push_back(frame); };
    }
    void note(const std::string& what) { log.push_back(what); }

    // A plain pointer, so it has to be set again after the director is reset.
    Scene* scene = nullptr;
    Ptr<Node> node;
    int frame = 0;
    std::vector<std::string> log;
};

TEST_F(SchedulerTest, EachKindFiresOnItsFrames) {
    enum Kind { Once, Repeating, RepeatingWithDelay, EveryFrame };
    struct Case {
        const char* what;
        Kind kind;
        float interval;
        // Counts the calls after the first: 2 gives three calls in all.
        unsigned repeat;
        float delay;
        std::vector<int> frames;  // within the first 100
    };
    // Frames are seconds times 60. A delay of 1.0 s fires at 60, and an interval of 0.2 s adds 12
    // each time: 60, 72, 84. With 0.4 s and then 0.6 s it is 24, 60, 96, and the next one, 132, is
    // past the end.
    const Case cases[] = {
        {"one-shot after 0.5 s", Once, 0, 0, 0.5f, {30}},
        {"one-shot with no delay", Once, 0, 0, 0, {1}},
        {"repeating: first call one interval later", Repeating, 0.25f, 0, 0, {15, 30, 45, 60, 75, 90}},
        {"repeating with a first delay, two more calls", RepeatingWithDelay, 0.2f, 2, 1.0f, {60, 72, 84}},
        {"repeating with a first delay, forever", RepeatingWithDelay, 0.6f, kRepeatForever, 0.4f, {24, 60, 96}},
        {"every frame", EveryFrame, 0, 0, 0, {1, 2, 3, 4, 5}},
    };
    for (auto& c : cases) {
        std::vector<int> fired;
        // The expected frames count from the moment of scheduling, so each case starts again at 0.
        frame = 0;
        switch (c.kind) {
            case Once: node->scheduleOnce(noteFrame(fired), c.delay, "t"); break;
            case Repeating: node->schedule(noteFrame(fired), c.interval, "t"); break;
            case RepeatingWithDelay: node->schedule(noteFrame(fired), c.interval, c.repeat, c.delay, "t"); break;
            case EveryFrame: node->scheduleUpdate(noteFrame(fired), "t"); break;
        }
        step(c.kind == EveryFrame ? 5 : 100);
        // The repeating kinds would otherwise go on into the next case and write to a vector that
        // no longer exists.
        node->unschedule("t");
        EXPECT_EQ(fired, c.frames) << c.what;
    }
}

// The due time decides before the order of scheduling: D was scheduled last but is due first. A
// and C are due at the same time, so A, scheduled earlier, goes first.
TEST_F(SchedulerTest, DueTimersFireInDueTimeOrderTiesInSchedulingOrder) {
    // All fall due within frame 31 (0.5 s to 0.5167 s).
    node->scheduleOnce([this](float) { note("A 0.51"); }, 0.51f, "a");
    node->scheduleOnce([this](float) { note("B 0.505"); }, 0.505f, "b");
    node->scheduleOnce([this](float) { note("C 0.51"); }, 0.51f, "c");
    auto other = Node::create();
    scene->addChild(other);
    // Uses the key "a" again on another node. Keys belong to their node, so this does not replace
    // the first timer.
    other->scheduleOnce([this](float) { note("D 0.503"); }, 0.503f, "a");
    step(30);
    EXPECT_TRUE(log.empty());
    step(1);
    EXPECT_EQ(log, (std::vector<std::string>{"D 0.503", "B 0.505", "A 0.51", "C 0.51"}));
}

// 0.05 s is 3 frames, so the third call comes at frame 9. The other 51 frames must bring no
// further call.
TEST_F(SchedulerTest, UnscheduledInsideItsOwnCallbackItStops) {
    std::vector<int> fired;
    node->schedule(
        [&](float) {
            fired.push_back(frame);
            if (fired.size() == 3) node->unschedule("count");
        },
        0.05f, "count");
    step(60);
    EXPECT_EQ(fired, (std::vector<int>{3, 6, 9}));
    EXPECT_FALSE(node->isScheduled("count"));
}

// In frame 60 the second call of "progress" falls due together with "adLoad". The tie goes to
// "adLoad", which was scheduled first, and it removes the other timer before its turn.
TEST_F(SchedulerTest, TimerRemovedByAnEarlierCallbackNeverFiresInThatTick) {
    auto other = Node::create();
    scene->addChild(other);
    // Both due in frame 60; the first removes the second.
    node->schedule([&](float) { note("ad load"); other->unschedule("progress"); }, 1.0f, "adLoad");
    other->schedule([this](float) { note("progress"); }, 0.5f, "progress");
    step(59);
    EXPECT_EQ(log, (std::vector<std::string>{"progress"}));
    // Runs to frame 120, where "adLoad" fires a second time. The only "progress" in the log is the
    // one from frame 30.
    step(61);
    EXPECT_EQ(log, (std::vector<std::string>{"progress", "ad load", "ad load"}));
}

// Both timers are due in frame 30, and the removal was scheduled first. The local pointer keeps
// the removed node alive, so its timer stays silent because of the removal and not because the
// node died.
TEST_F(SchedulerTest, RemovingTheWholeNodeInsideATickStopsItsLaterTimers) {
    auto other = Node::create();
    scene->addChild(other);
    node->scheduleOnce([&](float) { other->removeFromParent(); }, 0.5f, "remove");
    other->scheduleOnce([this](float) { note("fired"); }, 0.5f, "late");
    step(100);
    EXPECT_TRUE(log.empty());
}

// The first timer was due at frame 30. Scheduling the key again at frame 10 starts the wait over,
// so the one call comes at 10 + 30 = 40.
TEST_F(SchedulerTest, SchedulingAKeyAgainReplacesThePendingOne) {
    std::vector<int> fired;
    node->scheduleOnce(noteFrame(fired), 0.5f, "show");
    step(10);
    node->scheduleOnce(noteFrame(fired), 0.5f, "show");
    step(100);
    EXPECT_EQ(fired, (std::vector<int>{40}));
}

TEST_F(SchedulerTest, RescheduledInsideItsOwnCallbackStartsAFreshInterval) {
    // A count that speeds up: every 0.6 s, then every 0.05 s.
    std::vector<int> fired;
    node->schedule(
        [&](float) {
            fired.push_back(frame);
            // Replaces the timer whose callback is running right now. The new interval counts from
            // this frame, 36, so the next calls come at 39, 42 and 45.
            if (fired.size() == 1) node->schedule(noteFrame(fired), 0.05f, "progress");
        },
        0.6f, "progress");
    step(45);
    EXPECT_EQ(fired, (std::vector<int>{36, 39, 42, 45}));
}

// The 100 frames outside the scene must not count as waiting. Added after frame 100, the node
// waits its full 30 frames and fires at 130.
TEST_F(SchedulerTest, NodeNotYetRunningHoldsItsTimersUntilItRuns) {
    auto later = Node::create();
    std::vector<int> fired;
    later->scheduleOnce(noteFrame(fired), 0.5f, "start");
    step(100);
    EXPECT_TRUE(fired.empty());

    scene->addChild(later);
    step(29);
    EXPECT_TRUE(fired.empty());
    step(1);
    EXPECT_EQ(fired, (std::vector<int>{130}));
}

// Neither the 20 frames before the hand-over nor the frame of the hand-over itself counts. The
// scene runs from frame 21, so a timer and an action of 1 s must both end at 81.
TEST_F(SchedulerTest, SceneInitTimersAndActionsCountFromWhenTheSceneRuns) {
    auto next = Scene::create();
    auto layer = Node::create();
    next->addChild(layer);
    std::vector<int> timer, action;
    layer->scheduleOnce(noteFrame(timer), 1.0f, "toolEnter");
    layer->runAction(Sequence::create({DelayTime::create(1.0f), CallFunc::create([&] { action.push_back(frame); })}));
    step(20);  // built early, not yet handed over
    director().replaceScene(next);
    step(1);   // it starts running at the end of this frame
    int runningFrom = frame;
    step(100);
    EXPECT_EQ(timer, (std::vector<int>{runningFrom + 60}));
    EXPECT_EQ(action, (std::vector<int>{runningFrom + 60}));
}

TEST_F(SchedulerTest, DroppedCallbackMayTakeTheLastHoldOfANodeWithTimers) {
    // A callback holding a node by smart pointer; when the callback goes, the
    // node dies, and its own timers go with it.
    enum Way { Unscheduled, FiredOnce, Reset };
    // The three ways a callback can go: its key is unscheduled, it fires its single time, or the
    // director is reset.
    for (Way way : {Unscheduled, FiredOnce, Reset}) {
        bool heldFired = false;
        {
            auto held = Node::create();
            scene->addChild(held);
            held->scheduleOnce([&](float) { heldFired = true; }, 0.5f, "a");
            held->schedule([&](float) { heldFired = true; }, 0.1f, "b");
            held->removeFromParentAndCleanup(false);  // its timers wait for it
            // Once the block ends, the copy inside the callback is the last pointer that holds the
            // node, so dropping the callback destroys the node.
            Ptr<Node> keep(held.get());
            // Ten seconds is 600 frames, far beyond the 60 run below, so in the other two ways the
            // callback does not go by firing.
            node->scheduleOnce([keep](float) {}, way == FiredOnce ? 0 : 10.0f, "holder");
        }
        if (way == Unscheduled) node->unschedule("holder");
        if (way == Reset) {
            director().reset();
            // The reset takes the old scene with it, so the fixture's scene and node are built
            // anew for the steps that follow.
            scene = runEmptyScene();
            node = Node::create();
            scene->addChild(node);
        }
        step(60);
        EXPECT_FALSE(heldFired) << way;
    }
}

// Both timers have waited 12 of their 30 frames when the nodes leave. The one removed without
// cleanup keeps its remaining 18: added again after frame 112, it fires at 130.
TEST_F(SchedulerTest, RemovalWithCleanupEndsTimersWithoutCleanupHoldsThem) {
    std::vector<int> cleaned, held;
    auto a = Node::create();
    auto b = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    a->scheduleOnce(noteFrame(cleaned), 0.5f, "t");
    b->scheduleOnce(noteFrame(held), 0.5f, "t");
    step(12);
    a->removeFromParent();
    b->removeFromParentAndCleanup(false);
    step(100);
    EXPECT_TRUE(cleaned.empty());
    EXPECT_TRUE(held.empty());

    scene->addChild(a);
    scene->addChild(b);
    step(17);
    EXPECT_TRUE(held.empty());
    step(1);
    EXPECT_EQ(held, (std::vector<int>{130}));
    // Long enough for a full wait of 30 frames, so the cleaned timer has not merely started over.
    step(100);
    EXPECT_TRUE(cleaned.empty());
}

}  // namespace
