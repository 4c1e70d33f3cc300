// The director: screen fit and view conversions, deferred scene replacement,
// pause, the frame loop, work from other threads, end, and object lifetime
// across replacements.
#include "EngineFixture.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "engine/Action.h"
#include "engine/EventDispatcher.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

using namespace eng;

namespace {


// A node that says when it enters, leaves and dies, and counts how many of
// its kind are alive.
class Probe : public Node {
public:
    // Shared by every test in the process, so a test compares it with a count taken at its own
    // start and does not expect zero.
    static inline int alive = 0;
    // `log` may be null, which turns the messages off while `alive` still counts. The probe
    // doesn't own the log and writes to it even from its destructor, so the log has to live longer
    // than the node.
    Probe(std::string name, std::vector<std::string>* log) : log_(log) {
        setName(std::move(name));
        ++alive;
    }
    ~Probe() override {
        --alive;
        if (log_) log_->push_back("destroy " + getName());
    }
    void onEnter() override {
        Node::onEnter();
        if (log_) log_->push_back("enter " + getName());
    }
    void onExit() override {
        Node::onExit();
        if (log_) log_->push_back("exit " + getName());
    }

private:
    std::vector<std::string>* log_;
};

// gtest destroys the fixture only after TearDown, so a log kept here can still take the "destroy"
// lines of scenes that go during teardown. A vector local to the test body would already be gone
// by then.
class DirectorTest : public EngineTest {
protected:
    // Outlives the scenes: the director still runs when the test body ends.
    std::vector<std::string> log;
};

// A scene whose screen layer carries `name`.
Ptr<Scene> sceneWithLayer(const std::string& name, std::vector<std::string>* log = nullptr) {
    // The scene ends up as the probe's only owner, because the pointer from `make` is a temporary.
    // Tests reach the probe through `getChildren().front()`.
    auto scene = Scene::create();
    scene->addChild(make<Probe>(name, log));
    return scene;
}

// --- screen fit ---

TEST_F(DirectorTest, WindowSizeIsThePixelFrameUntilADesignResolutionIsSet) {
    director().setFrameSize({1080, 1920});
    EXPECT_EQ(director().getWinSize(), Size(1080, 1920));
    // The width is pinned to 640, so one unit is 1080 / 640 = 1.6875 pixels and the height becomes
    // 1920 / 1.6875 = 1137.78, not the 1136 that was asked for.
    director().setDesignResolutionSize(640, 1136, ResolutionPolicy::FixedWidth);
    EXPECT_EQ(director().getWinSize().width, 640);
    EXPECT_NEAR(director().getWinSize().height, 1137.7778f, 1e-3f);
}

TEST_F(DirectorTest, FitPoliciesGiveTheVisibleAreaOfEveryWindow) {
    struct Case {
        Size window;
        ResolutionPolicy policy;  // fixed width when the window is at least as tall as the design
        Size visible;
    };
    // The pinned side keeps its design length and the other follows the window's shape. For
    // 800x1280 with fixed height the scale is 1280 / 1136 = 1.1268, so the width is 800 / 1.1268 =
    // 710.
    const Case cases[] = {
        {{640, 1136}, ResolutionPolicy::FixedWidth, {640, 1136}},
        {{1080, 1920}, ResolutionPolicy::FixedWidth, {640, 1920 * 640 / 1080.0f}},
        {{1080, 2340}, ResolutionPolicy::FixedWidth, {640, 2340 * 640 / 1080.0f}},
        {{800, 1280}, ResolutionPolicy::FixedHeight, {710, 1136}},
        {{1536, 2048}, ResolutionPolicy::FixedHeight, {852, 1136}},
    };
    for (auto& c : cases) {
        director().reset();
        director().setFrameSize(c.window);
        director().setDesignResolutionSize(640, 1136, c.policy);
        std::string what = std::to_string(int(c.window.width)) + "x" + std::to_string(int(c.window.height));
        Size win = director().getWinSize();
        EXPECT_NEAR(win.width, c.visible.width, 1e-3f) << what;
        EXPECT_NEAR(win.height, c.visible.height, 1e-3f) << what;
        EXPECT_EQ(director().getVisibleOrigin(), Vec2(0, 0)) << what;

        // Layers made after the fit fill the visible area.
        Size layer = Layer::create()->getContentSize();
        EXPECT_NEAR(layer.width, c.visible.width, 1e-3f) << what;
        EXPECT_NEAR(layer.height, c.visible.height, 1e-3f) << what;

        // The window's corners are the visible area's corners.
        Vec2 bottomLeft = director().convertToGL({0, c.window.height});
        Vec2 topRight = director().convertToGL({c.window.width, 0});
        EXPECT_NEAR(bottomLeft.x, 0, 1e-3f) << what;
        EXPECT_NEAR(bottomLeft.y, 0, 1e-3f) << what;
        EXPECT_NEAR(topRight.x, c.visible.width, 1e-3f) << what;
        EXPECT_NEAR(topRight.y, c.visible.height, 1e-3f) << what;

        // The design centre comes back to the same pixel.
        Vec2 pixel = director().convertToUI({320, 568});
        Vec2 back = director().convertToGL(pixel);
        EXPECT_NEAR(back.x, 320, 1e-3f) << what;
        EXPECT_NEAR(back.y, 568, 1e-3f) << what;
    }
}

// View y runs down from the top and engine y runs up from the bottom, so y is flipped before it is
// scaled. At 1.6875 pixels per unit, view (168.75, 1751.25) gives x = 168.75 / 1.6875 = 100 and y
// = (1920 - 1751.25) / 1.6875 = 100.
TEST_F(DirectorTest, ViewPixelsAndEngineCoordinates) {
    director().setFrameSize({1080, 1920});
    director().setDesignResolutionSize(640, 1136, ResolutionPolicy::FixedWidth);
    struct Case {
        Vec2 view, gl;
    };
    const Case cases[] = {
        {{0, 1920}, {0, 0}},
        {{0, 0}, {0, 1920 / 1.6875f}},
        {{540, 960}, {320, 960 / 1.6875f}},
        {{168.75f, 1751.25f}, {100, 100}},
    };
    for (auto& c : cases) {
        Vec2 gl = director().convertToGL(c.view);
        EXPECT_NEAR(gl.x, c.gl.x, 1e-3f);
        EXPECT_NEAR(gl.y, c.gl.y, 1e-3f);
        Vec2 view = director().convertToUI(c.gl);
        // Pixel values are larger than engine units and pick up more float rounding, so this
        // direction gets ten times the tolerance.
        EXPECT_NEAR(view.x, c.view.x, 1e-2f);
        EXPECT_NEAR(view.y, c.view.y, 1e-2f);
    }
}

TEST_F(DirectorTest, NodeBoxInScreenPixelsFromTheTopLeft) {
    director().setFrameSize({1080, 1920});
    director().setDesignResolutionSize(640, 1136, ResolutionPolicy::FixedWidth);
    auto icon = Sprite::create();  // never added to a scene
    icon->setContentSize({100, 100});
    icon->setPosition(92, 95);

    // The box spans x 42 to 142 and y 45 to 145, as the position is the sprite's centre. Its left
    // edge is 42 * 1.6875 = 70.875. The pixel origin is the top edge, so y is 1920 - 145 * 1.6875
    // = 1675.3125, not a figure worked out from the bottom edge.
    Rect px = director().rectToScreenPixels(icon->getBoundingBox());
    EXPECT_FLOAT_EQ(px.origin.x, 70.875f);
    EXPECT_FLOAT_EQ(px.origin.y, 1675.3125f);
    EXPECT_FLOAT_EQ(px.size.width, 168.75f);
    EXPECT_FLOAT_EQ(px.size.height, 168.75f);
    EXPECT_EQ(int(px.origin.x), 70);
    EXPECT_EQ(int(px.origin.y), 1675);
    EXPECT_EQ(int(px.size.width), 168);

    // With no height the top and bottom edges coincide, so an empty box at the engine's origin
    // lands on the bottom left pixel corner.
    Rect none = director().rectToScreenPixels({0, 0, 0, 0});
    EXPECT_EQ(none, Rect(0, 1920, 0, 0));
}

// --- scenes ---

TEST_F(DirectorTest, ReplacementWaitsForTheFrameBoundary) {
    auto first = runScene(sceneWithLayer("FirstView", &log));
    Node* firstLayer = first->getChildren().front();
    // Drops "enter FirstView", so the log holds just what the replacement causes.
    log.clear();

    bool ranOnLiveObjects = false;
    firstLayer->scheduleOnce(
        [&](float) {
            director().replaceScene(sceneWithLayer("SecondView", &log));
            // The caller goes on with its own scene untouched.
            ranOnLiveObjects = director().getRunningScene() == first && firstLayer->isRunning();
            // Writes to the old layer after `replaceScene` has returned. If the swap happened
            // inside that call, this would touch a node already destroyed.
            firstLayer->setTag(5);
            log.push_back("caller done");
        },
        0.1f, "replace");
    seconds(0.1);

    EXPECT_TRUE(ranOnLiveObjects);
    // `first` serves only as an address from here on. The log below shows that its layer has been
    // destroyed, so neither it nor `firstLayer` may be dereferenced.
    EXPECT_NE(director().getRunningScene(), first);
    // The callback finishes before anything is swapped. The old scene then leaves before the new
    // one enters, and it is freed last.
    const std::vector<std::string> expected = {"caller done", "exit FirstView", "enter SecondView",
                                               "destroy FirstView"};
    EXPECT_EQ(log, expected);
}

TEST_F(DirectorTest, EachSceneThatStartsIsTracedWithItsScreenLayersName) {
    // The name sits on the child layer and not on the scene, so the trace record has to take it
    // from there.
    runScene(sceneWithLayer("BrandLoader"));
    director().replaceScene(sceneWithLayer("TitleScreen"));
    frames(1);
    std::vector<std::string> names;
    for (auto& r : records)
        if (r.ev == "scene") names.push_back(std::get<std::string>(r.field("name")->storage()));
    EXPECT_EQ(names, (std::vector<std::string>{"BrandLoader", "TitleScreen"}));
}

TEST_F(DirectorTest, OnlyTheLastReplacementOfAFrameRunsAndTheOtherIsFreed) {
    runScene(sceneWithLayer("Start", &log));
    // Declared outside the block because the timer's callback refers to it, and a timer that
    // wrongly survived would write to it during the half second below.
    bool skippedTimerFired = false;
    {
        // The block ends the test's own references, `skipped` and `self`, before the second
        // replacement. After that the copy of `self` inside the action still holds the layer, a
        // cycle that breaks only if the discarded scene's actions are cleaned up.
        auto skipped = sceneWithLayer("Skipped", &log);
        Node* layer = skipped->getChildren().front();
        // What its init started holds the scene from inside; it must still go.
        Ptr<Node> self(layer);
        layer->runAction(RepeatForever::create(Sequence::create(
            {DelayTime::create(0.1f), CallFunc::create([self] { self->setTag(1); })})));
        layer->scheduleOnce([&](float) { skippedTimerFired = true; }, 0.05f, "t");
        director().replaceScene(skipped);
    }
    // No frame has run since the first request, so this one takes its place and "Skipped" is
    // dropped without ever entering.
    director().replaceScene(sceneWithLayer("Final", &log));
    frames(1);
    seconds(0.5);

    EXPECT_EQ(director().getRunningScene()->screenName(), "Final");
    EXPECT_FALSE(skippedTimerFired);
    for (auto& line : log) EXPECT_NE(line, "enter Skipped");
    EXPECT_NE(std::find(log.begin(), log.end(), "destroy Skipped"), log.end());
}

// --- pause and the frame loop ---

TEST_F(DirectorTest, PauseFreezesTimersAndActionsWithTheirRemainingTime) {
    auto scene = runEmptyScene();
    auto node = Node::create();
    scene->addChild(node);
    // -1 means not fired yet; otherwise these hold the number of the frame in which the callback
    // ran.
    int timerAt = -1, actionAt = -1;
    int frame = 0;
    node->scheduleOnce([&](float) { timerAt = frame; }, 0.5f, "delay");
    node->runAction(Sequence::create({DelayTime::create(0.5f), CallFunc::create([&] { actionAt = frame; })}));

    // Counts the frame before running it, so a callback records the number of the frame it fires
    // in.
    auto step = [&](int n) {
        for (int i = 0; i < n; ++i) {
            ++frame;
            director().mainLoop();
        }
    };
    // 12 of the 30 frames that make 0.5 s are used up here, which leaves 18 for after the pause.
    step(12);  // 0.2 s
    director().pause();
    step(600);
    EXPECT_EQ(timerAt, -1);
    EXPECT_EQ(actionAt, -1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);  // frozen, still running

    director().resume();
    int resumedAt = frame;
    step(17);  // 0.28 s
    EXPECT_EQ(timerAt, -1);
    EXPECT_EQ(actionAt, -1);
    // The 18th frame after the resume completes the 0.5 s. The 19th is a spare, and the exact
    // check on 18 shows that the 600 paused frames counted for nothing.
    step(2);   // 0.32 s
    EXPECT_EQ(timerAt - resumedAt, 18);
    EXPECT_EQ(actionAt - resumedAt, 18);
}

TEST_F(DirectorTest, TouchesStillArriveWhilePaused) {
    auto scene = runEmptyScene();
    int began = 0;
    auto listener = EventListenerTouchOneByOne::create();
    // The comma expression counts the call and then returns true, which claims the touch.
    listener->onTouchBegan = [&](Touch*) { return ++began, true; };
    director().eventDispatcher().addListenerWithSceneGraphPriority(listener, scene);
    director().pause();
    director().queueTouch(TouchPhase::Began, {10, 10});
    frames(1);
    EXPECT_EQ(began, 1);
}

TEST_F(DirectorTest, NoFrameRunsWhileTheLoopIsStopped) {
    auto scene = runEmptyScene();
    auto mover = Node::create();
    scene->addChild(mover);
    int fired = 0, workDone = 0;
    scene->scheduleOnce([&](float) { ++fired; }, 0.5f, "delay");
    // 60 units in one second is one unit a frame, so the x position doubles as a count of the
    // frames the action has seen.
    mover->runAction(MoveBy::create(1.0f, {60, 0}));
    frames(10);
    director().stopAnimation();
    uint64_t before = director().frameCount();
    // Posted after the stop, so it stays queued through the 1000 calls below, none of which
    // becomes a frame.
    director().performInEngineThread([&] { ++workDone; });
    frames(1000);
    EXPECT_EQ(director().frameCount(), before);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(workDone, 0);
    EXPECT_NEAR(mover->getPositionX(), 10, 1e-3f);
    // The host runs it while the loop stands still; still no frame.
    director().runHandedOverWork();
    EXPECT_EQ(workDone, 1);
    EXPECT_EQ(director().frameCount(), before);

    director().startAnimation();
    // 10 frames before the stop and 19 after make 29, one short of the 30 that the 0.5 s timer
    // needs. `workDone` stays at 1, since work the host has already run is not run again by the
    // loop.
    frames(19);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(workDone, 1);
    EXPECT_NEAR(mover->getPositionX(), 29, 1e-3f) << "the stopped time never reaches the action";
    frames(1);
    EXPECT_EQ(fired, 1);
}

TEST_F(DirectorTest, WorkFromOtherThreadsRunsAtTheStartOfTheNextFrameInOrder) {
    auto scene = runEmptyScene();
    scene->scheduleUpdate([&](float) { log.push_back("timer"); });
    // Runs one frame and then clears the log, so the update timer is already ticking when the
    // order is recorded.
    frames(1);
    log.clear();

    std::thread worker([&] {
        // `i` is captured by value because the work runs long after this loop has ended.
        for (int i = 0; i < 3; ++i)
            director().performInEngineThread([this, i] { log.push_back("work " + std::to_string(i)); });
    });
    // Joining first means all three pieces are queued before "work 3" is posted, which makes the
    // expected order certain.
    worker.join();
    director().performInEngineThread([&] {
        log.push_back("work 3");
        // Work posted by work waits for the following frame, so a piece that keeps posting itself
        // can't hold up the frame it runs in.
        director().performInEngineThread([&] { log.push_back("posted by work"); });
    });
    EXPECT_TRUE(log.empty());

    frames(2);
    const std::vector<std::string> expected = {"work 0", "work 1", "work 2", "work 3", "timer",
                                               "posted by work", "timer"};
    EXPECT_EQ(log, expected);
}

TEST_F(DirectorTest, EndCallsTheEndHandlerOnceAndStopsTheFrames) {
    runEmptyScene();
    int ends = 0;
    director().setEndHandler([&] { ++ends; });
    director().end();
    director().end();
    // Read straight after `end`, so the check below allows not even one last frame.
    uint64_t at = director().frameCount();
    frames(5);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(director().hasEnded());
    EXPECT_EQ(director().frameCount(), at);
}

// --- lifetime ---

TEST_F(DirectorTest, ReplacingTheScene1000TimesFreesEveryOldScene) {
    const int before = Probe::alive;
    // Each scene has six probes, a layer and five sprites, tied into cycles: actions, the timer
    // and the touch listener all capture owning pointers to the nodes they belong to. Dropping the
    // scene's last outside reference therefore frees nothing unless its cleanup also lets go of
    // those callbacks.
    auto build = [](int i) {
        auto scene = Scene::create();
        auto layer = make<Probe>("Level" + std::to_string(i), nullptr);
        scene->addChild(layer);
        Ptr<Node> self(layer.get());
        for (int k = 0; k < 5; ++k) {
            auto sprite = make<Probe>("s", nullptr);
            sprite->setContentSize({10, 10});
            layer->addChild(sprite, k % 2 ? -1 : 1);
            Ptr<Node> held(sprite.get());
            sprite->runAction(RepeatForever::create(
                Sequence::create({DelayTime::create(0.01f), CallFunc::create([held, self] { held->setTag(2); })})));
        }
        layer->schedule([self](float) { self->setTag(3); }, 0.02f, "tick");
        auto listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [self](Touch*) { return self->getTag() >= 0; };
        Director::get().eventDispatcher().addListenerWithSceneGraphPriority(listener, layer);
        return scene;
    };
    runScene(build(0));
    for (int i = 1; i <= 1000; ++i) {
        // From a callback, from outside, and twice in one frame.
        if (i % 3 == 0) {
            Node* layer = director().getRunningScene()->getChildren().front();
            // `build` can be taken by reference as it outlives the frames run below, but `i`
            // changes with the loop and is copied.
            layer->scheduleOnce([&build, i](float) { Director::get().replaceScene(build(i)); }, 0, "replace");
        } else if (i % 3 == 1) {
            director().replaceScene(build(i));
        } else {
            director().replaceScene(build(i));
            // The scene built one line above is discarded without entering, so its cycles have to
            // be broken too.
            director().replaceScene(build(-i));
        }
        director().queueTouch(TouchPhase::Began, {5, 5});
        director().queueTouch(TouchPhase::Ended, {5, 5});
        // Two frames leave room for the zero-delay timer to fire and for the replacement it asks
        // for to take place.
        frames(2);
    }
    EXPECT_EQ(Probe::alive - before, 6);  // the running scene's layer and sprites
    director().reset();
    EXPECT_EQ(Probe::alive, before);
}

TEST_F(DirectorTest, DestroyedNodeIsForgottenByTimersActionsAndListeners) {
    auto scene = runEmptyScene();
    int calls = 0;
    {
        auto node = make<Probe>("gone", &log);
        node->setContentSize({2000, 2000});
        scene->addChild(node);
        node->scheduleUpdate([&](float) { ++calls; });
        node->runAction(RepeatForever::create(
            Sequence::create({DelayTime::create(0.05f), CallFunc::create([&] { ++calls; })})));
        auto listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [&](Touch*) { return ++calls, true; };
        director().eventDispatcher().addListenerWithSceneGraphPriority(listener, node);
        auto keys = EventListenerKeyboard::create();
        keys->onKeyReleased = [&](int) { ++calls; };
        director().eventDispatcher().addListenerWithSceneGraphPriority(keys, node);
        // Passing false leaves the timer, action and listeners in place. The local `node` is then
        // the last owner, as none of the callbacks capture it, and the probe dies at the closing
        // brace.
        node->removeFromParentAndCleanup(false);  // still holds all of it
    }
    // An assert, because the zero count below would prove nothing if the node were still alive.
    ASSERT_EQ(log.back(), "destroy gone");
    director().queueTouch(TouchPhase::Began, {5, 5});
    director().queueKey(kKeyBack, false);
    seconds(0.5);
    EXPECT_EQ(calls, 0);
}

TEST_F(DirectorTest, NodeMayRemoveItselfFromItsOwnCallbacks) {
    auto scene = runEmptyScene();
    auto add = [&](const std::string& name) {
        auto n = make<Probe>(name, &log);
        n->setContentSize({100, 100});
        scene->addChild(n);
        // The local owner goes on return, leaving the scene as the owner. Taking the node out of
        // its parent inside a callback therefore drops the last reference outside the engine.
        return n.get();
    };
    Node* byTimer = add("timer");
    Node* byAction = add("action");
    Node* byTouch = add("touch");
    log.clear();
    byTimer->schedule([byTimer](float) { byTimer->removeFromParent(); }, 0.1f, "remove");
    byAction->runAction(Sequence::create({DelayTime::create(0.1f), CallFunc::create([byAction] {
                                              byAction->removeFromParent();
                                              byAction->setTag(1);  // still alive until the step ends
                                          }),
                                          CallFunc::create([this] { log.push_back("after removal"); })}));
    auto listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [byTouch](Touch*) {
        byTouch->removeFromParent();
        byTouch->setTag(1);
        return true;
    };
    // Must not run: the node took the touch but was gone before the end of it arrived. The
    // sequence's "after removal" step is cut off likewise, and neither line is in the expected
    // log.
    listener->onTouchEnded = [this](Touch*) { log.push_back("ended after removal"); };
    director().eventDispatcher().addListenerWithSceneGraphPriority(listener, byTouch);
    // View y counts from the top, so 1136 - 50 is a point 50 above the bottom of a view 1136 high,
    // inside the 100x100 node.
    director().queueTouch(TouchPhase::Began, {50, 1136 - 50});
    director().queueTouch(TouchPhase::Ended, {50, 1136 - 50});
    seconds(0.5);

    // The touch removes its node well before the 0.1 s timer and action do. Sorting leaves only
    // what happened to be compared, not when.
    std::sort(log.begin(), log.end());
    const std::vector<std::string> expected = {"destroy action", "destroy timer", "destroy touch",
                                               "exit action", "exit timer", "exit touch"};
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(scene->getChildren().empty());
}

}  // namespace
