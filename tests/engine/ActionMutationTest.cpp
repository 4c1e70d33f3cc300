// The action manager while callbacks change the world under it: nodes that
// remove themselves, stop their own actions, start new ones, replace the
// scene. Meant to run under AddressSanitizer as well.
#include "EngineFixture.h"

#include <functional>
#include <string>
#include <vector>

#include "engine/Action.h"
#include "engine/Node.h"
#include "engine/ProgressTimer.h"
#include "engine/Sprite.h"

using namespace eng;

namespace {

// A node that notes when it is destroyed.
class Probe : public Node {
public:
    explicit Probe(bool* destroyed) : destroyed_(destroyed) {}
    ~Probe() override { *destroyed_ = true; }

private:
    // Points at the caller's flag. The destructor only ever sets it to true, so each use starts
    // from a fresh false.
    bool* destroyed_;
};

class ActionMutationTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene_ = runEmptyScene();
    }

    Node* addNode(Node* parent = nullptr) {
        auto n = Node::create();
        (parent ? parent : scene_)->addChild(n);
        // The local reference ends here and the parent keeps the node alive, so the returned
        // pointer is good only while the node stays in the tree.
        return n.get();
    }

    // The scene holds the one lasting reference, so taking the probe out of the tree destroys it
    // unless a callback holds a Ptr to it.
    Probe* addProbe(bool* destroyed) {
        auto n = make<Probe>(destroyed);
        scene_->addChild(n);
        return n.get();
    }

    int frameNow() { return int(director().frameCount()); }

    Scene* scene_ = nullptr;
};

TEST_F(ActionMutationTest, NodeRemovingItselfEndsItsSequenceAndIsFreed) {
    struct Case { const char* name; std::function<ActionPtr(Probe*)> remover; };
    // In the third case the node owns an action whose callback owns the node. Only dropping the
    // action breaks that ring, so `destroyed` also shows that the callback was let go.
    const Case cases[] = {
        {"remove-self", [](Probe*) { return RemoveSelf::create(); }},
        {"callback", [](Probe* p) { return Call([p] { p->removeFromParent(); }); }},
        {"callback holding the node", [](Probe* p) { return Call([keep = Ptr<Probe>(p)] { keep->removeFromParent(); }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool destroyed = false;
        Probe* quitDim = addProbe(&destroyed);
        Node* sibling = addNode();
        bool laterStepRan = false, siblingDone = false;
        // 0.2 s is 12 frames. The step after the remover takes no time, so it would run in that
        // same frame if the sequence carried on after the removal.
        quitDim->runAction(Seq(Delay(0.2f), c.remover(quitDim), Call([&] { laterStepRan = true; })));
        // Still has 0.8 s to go when the node leaves, so the removal has to end an action other
        // than the one being stepped.
        quitDim->runAction(RotateBy::create(1, 90));
        // Due on frame 30, long after the removal. It shows that a node leaving in the middle of
        // an update does not cost its neighbour any steps.
        sibling->runAction(Seq(Delay(0.5f), Call([&] { siblingDone = true; })));

        frames(11);
        EXPECT_EQ(quitDim->getParent(), scene_);
        frames(1);
        EXPECT_TRUE(destroyed);
        EXPECT_FALSE(laterStepRan);
        frames(30);
        EXPECT_FALSE(laterStepRan);
        EXPECT_TRUE(siblingDone);
        // Only the sibling is left. Removing it gives the next case an empty scene.
        EXPECT_EQ(scene_->getChildren().size(), 1u);
        sibling->removeFromParent();
    }
}

TEST_F(ActionMutationTest, CallbackStoppingItsOwnNodesActionsEndsThemAllButNotItsChildrens) {
    Node* icon = addNode();
    Node* badge = addNode(icon);
    std::vector<std::string> ran;
    // No valid count is negative, so -1 would show that the callback did not run.
    int countAfterStop = -1;
    // "a" is due on frame 1 and the stop on frame 12. "b" follows the stop with no delay between
    // them, so it checks that the rest of the sequence is dropped at once and not at the next
    // frame.
    icon->runAction(Seq(Call([&] { ran.push_back("a"); }), Delay(0.2f), Call([&] {
                            icon->stopAllActions();
                            // Read while the stopped sequence is still inside its own callback;
                            // even that one must no longer count.
                            countAfterStop = icon->getNumberOfRunningActions();
                        }),
                        Call([&] { ran.push_back("b"); }), Delay(0.2f), Call([&] { ran.push_back("c"); })));
    icon->runAction(MoveBy::create(1, {60, 0}));
    badge->runAction(Seq(Delay(0.5f), Call([&] { ran.push_back("badge"); })));
    badge->runAction(MoveBy::create(1, {0, 60}));

    frames(12);
    EXPECT_EQ(countAfterStop, 0);
    EXPECT_EQ(icon->getNumberOfRunningActions(), 0);
    // The move covers 1 unit a frame. It steps on frames 1 to 11, and on frame 12 the sequence,
    // which was added first, stops it before its turn: 11, not 12.
    const float stoppedX = icon->getPositionX();
    EXPECT_NEAR(stoppedX, 11, 1e-4) << "the move, added after the sequence, did not step in that frame";
    // Reaches frame 60, where the child's one-second move is complete. Its callback was due on
    // frame 30.
    frames(48);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "badge"}));
    EXPECT_EQ(icon->getPositionX(), stoppedX) << "an item stopped mid-move stays where it is";
    EXPECT_FLOAT_EQ(badge->getPositionY(), 60);
}

TEST_F(ActionMutationTest, LockRunFromACallbackOfTheSameNodeHoldsWithoutAGap) {
    // LockInput(t): a delay and an optional callback on `background`; the
    // input lock is "background runs any action".
    struct Case { const char* name; bool stopFirst; };
    for (const Case& c : {Case{"on top of the running sequence", false}, Case{"after stopping it", true}}) {
        SCOPED_TRACE(c.name);
        Node* background = addNode();
        int origin = frameNow();
        std::vector<int> fired;
        // Refers to `background` and is itself captured by reference below, so it can be called
        // again from inside a callback that it installed.
        auto lock = [&](float seconds, std::function<void()> then) {
            background->runAction(Seq(Delay(seconds), Call(std::move(then))));
        };
        lock(1.0f, [&] {
            fired.push_back(frameNow() - origin);
            // This ends the sequence whose callback is running. The next line still reads the
            // callback's captures, so the callback object has to survive until it returns.
            if (c.stopFirst) background->stopAllActions();
            lock(0.5f, [&] { fired.push_back(frameNow() - origin); });
        });
        int firstFree = -1;
        // Stops at the first frame that ends with no action on the node. A gap between the two
        // locks would show up as 60 here, not as 90.
        for (int f = 1; f <= 120 && firstFree < 0; ++f) {
            frames(1);
            if (background->getNumberOfRunningActions() == 0) firstFree = f;
        }
        // The first lock ends on frame 60. The second one takes its first step on frame 61 and
        // lasts 30 frames, which gives 90.
        EXPECT_EQ(fired, (std::vector<int>{60, 90}));
        EXPECT_EQ(firstFree, 90);
    }
}

TEST_F(ActionMutationTest, CallbackReplacingTheSceneLeavesTheOldOneAliveUntilTheFrameEnds) {
    bool oldDestroyed = false, nextDestroyed = false;
    auto old = Scene::create();
    auto home = make<Probe>(&oldDestroyed);
    old->addChild(home);
    auto pendingNode = Node::create();
    old->addChild(pendingNode);
    Node* pending = pendingNode.get();
    // The test gives up its own references, here and below for `old` and `home`, so that the scene
    // tree decides when the old nodes die.
    pendingNode = nullptr;
    runScene(old);
    old = nullptr;

    std::vector<std::string> events;
    int origin = frameNow();
    Node* homeNode = home.get();
    home = nullptr;  // owned by the tree from now on
    homeNode->runAction(Seq(Delay(0.2f), Call([&, homeNode] {
                                auto next = Scene::create();
                                auto layer = make<Probe>(&nextDestroyed);
                                next->addChild(layer);
                                // The callback holds the node that runs it, as the ones in the old
                                // scene do.
                                layer->runAction(Seq(Delay(0.5f), Call([&events, &origin, keep = Ptr<Node>(layer), this] {
                                                         events.push_back("next@" + std::to_string(frameNow() - origin));
                                                     })));
                                layer->runAction(Forever(RotateBy::create(1, 360)));
                                // Callbacks of the old scene hold on to their nodes too.
                                homeNode->runAction(Forever(Seq(Delay(0.1f), Call([keep = Ptr<Node>(homeNode)] {}))));
                                // The swap waits for the end of the frame. The sequence's next
                                // step therefore still runs in frame 12 and records "old alive".
                                director().replaceScene(next);
                                homeNode->setTag(7);  // the caller goes on on live objects
                            }),
                            Call([&] { events.push_back(oldDestroyed ? "old freed" : "old alive"); })));
    // Due one frame after the swap, so it would be recorded if the old scene were still being
    // stepped.
    pending->runAction(Seq(Delay(13 / 60.0f), Call([&] { events.push_back("old scene ran on"); })));

    frames(11);
    EXPECT_FALSE(oldDestroyed);
    frames(1);
    EXPECT_TRUE(oldDestroyed) << "released at the frame boundary";
    ASSERT_NE(director().getRunningScene(), nullptr);
    EXPECT_EQ(director().getRunningScene()->getChildren().size(), 1u);
    frames(60);
    // The new scene enters at the end of frame 12 and its delay takes 30 frames: 42.
    EXPECT_EQ(events, (std::vector<std::string>{"old alive", "next@42"}));
    EXPECT_FALSE(nextDestroyed);
}

TEST_F(ActionMutationTest, ActionsOfANodeRemovedBeforeItsCallbackNeverRunIt) {
    // A reveal: a progress timer filling in 1 s, then its callback. The
    // timer is removed half-way.
    enum class How { Code, EarlierNodesCallback, LaterNodesCallback, Timer, ParentRemoved };
    for (How how : {How::Code, How::EarlierNodesCallback, How::LaterNodesCallback, How::Timer, How::ParentRemoved}) {
        SCOPED_TRACE(int(how));
        Node* earlier = addNode();
        Node* itemLayer = addNode();
        // The test keeps its own reference, so the timer can still be read after it has left the
        // tree, even when its parent is freed with it.
        auto timer = ProgressTimer::create(Sprite::create().get());
        itemLayer->addChild(timer);
        Node* later = addNode();
        bool revealed = false;
        auto remove = [timer = timer.get(), itemLayer, how] {
            if (how == How::ParentRemoved) itemLayer->removeFromParent();
            else timer->removeFromParent();
        };
        // Nodes step in the order they first got an action, so this call has to stand before the
        // timer's runAction and the one for `later` after it.
        if (how == How::EarlierNodesCallback) earlier->runAction(Seq(Delay(0.5f), Call(remove)));
        timer->runAction(Seq(ProgressFromTo::create(1, 0, 100), Call([&] { revealed = true; })));
        if (how == How::LaterNodesCallback) later->runAction(Seq(Delay(0.5f), Call(remove)));
        if (how == How::Timer) later->scheduleOnce([remove](float) { remove(); }, 0.5f, "remove");

        frames(30);
        if (how == How::Code || how == How::ParentRemoved) remove();
        const float removedAt = timer->getPercentage();
        // One frame is worth 100/60, about 1.67 percent. An earlier node removes the timer before
        // its 30th step, at about 48.3, and a later node after it, at 50; the tolerance covers
        // both.
        EXPECT_NEAR(removedAt, 50, 2);
        // Runs on to frame 90, well past frame 60 where the reveal was due.
        frames(60);
        EXPECT_FALSE(revealed);
        EXPECT_EQ(timer->getNumberOfRunningActions(), 0);
        EXPECT_EQ(timer->getPercentage(), removedAt);
        timer = nullptr;
        scene_->removeAllChildren();
    }
}

TEST_F(ActionMutationTest, ResetDropsActionsWhoseCallbacksHoldTheirNodes) {
    // Two nodes outside any scene, each kept alive only by the other's
    // callback.
    bool firstDestroyed = false, secondDestroyed = false;
    auto first = make<Probe>(&firstDestroyed);
    auto second = make<Probe>(&secondDestroyed);
    first->runAction(Seq(Delay(1), Call([other = second] { other->setTag(1); })));
    second->runAction(Seq(Delay(1), Call([other = first] { other->setTag(2); })));
    first = nullptr;
    second = nullptr;
    frames(10);
    EXPECT_FALSE(firstDestroyed);
    // The nodes hold each other through their callbacks and the test has let go of both, so only
    // dropping the actions can free them.
    director().reset();
    EXPECT_TRUE(firstDestroyed);
    EXPECT_TRUE(secondDestroyed);
}

}  // namespace
