// Touch and key dispatch: listener order, claiming, swallowing, one finger,
// listeners changing during a dispatch, the global switch, keys and fixed
// priorities.
#include "EngineFixture.h"

#include <map>
#include <string>
#include <vector>

#include "engine/EventDispatcher.h"
#include "engine/Node.h"

using namespace eng;

namespace {

// The fixture turns each dispatched event into a line of `log`, so a test checks who heard what,
// and in which order, by comparing one list. `listen` builds listeners that write to the log,
// `touch` queues an event and runs one frame to deliver it, and the expected lines are then
// compared as a whole. `scene` and `log` are shared by the helpers and by the handlers, which
// capture `this`. Tests that loop over cases therefore clear the log, and remove listeners or
// start a new scene, before the next case.
class InputTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = runEmptyScene();
    }

    EventDispatcher& dispatcher() { return director().eventDispatcher(); }

    // Returns a plain pointer that stays good only while the parent holds the child: the local
    // smart pointer ends with the call. A test that removes the node and still needs it must take
    // its own `Ptr`.
    Node* addNode(Node* parent, int z = 0) {
        auto n = Node::create();
        parent->addChild(n, z);
        return n.get();
    }

    // A listener that logs "<name> <phase>" for everything it hears.
    Ptr<EventListenerTouchOneByOne> listen(Node* node, const std::string& name, bool claims = true,
                                           bool swallows = false) {
        // The handlers copy `name` and `claims`, so they outlive the call. With a null node the
        // listener is built but not registered, which leaves the caller free to register it with a
        // fixed priority.
        auto l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallows);
        l->onTouchBegan = [this, name, claims](Touch*) {
            log.push_back(name + " began");
            return claims;
        };
        l->onTouchMoved = [this, name](Touch*) { log.push_back(name + " moved"); };
        l->onTouchEnded = [this, name](Touch*) { log.push_back(name + " ended"); };
        l->onTouchCancelled = [this, name](Touch*) { log.push_back(name + " cancelled"); };
        if (node) dispatcher().addListenerWithSceneGraphPriority(l, node);
        return l;
    }

    // One touch event at a point in engine coordinates, delivered by a frame.
    void touch(TouchPhase phase, Vec2 at = {100, 100}, int id = 0) {
        // The point is turned into view coordinates first because the queue takes those, as the
        // platform would deliver them. One frame per event means that whatever a handler changes
        // is in place before the next phase arrives.
        director().queueTouch(phase, director().convertToUI(at), id);
        frames(1);
    }
    void tap() {
        touch(TouchPhase::Began);
        touch(TouchPhase::Ended);
    }

    using Lines = std::vector<std::string>;
    Scene* scene = nullptr;
    Lines log;
};

// All listeners here claim without swallowing, so one Began passes through them all and the log
// spells the complete order. In the first case drawing goes m, A, a, c, B, and read backwards that
// is "BcaAm".
TEST_F(InputTest, ListenersHearATouchInReverseDrawingOrder) {
    struct Placement {
        char name;
        char parent;  // '-' for the scene
        int z;
    };
    struct Case {
        const char* what;
        std::vector<Placement> nodes;
        std::vector<std::pair<char, int>> zChanges;
        const char* order;
    };
    const Case cases[] = {
        {"children above their parent, negative z below it, later siblings first",
         {{'A', '-', 0}, {'a', 'A', 1}, {'m', 'A', -1}, {'c', 'A', 1}, {'B', '-', 0}},
         {},
         "BcaAm"},
        {"setting the same z brings a node in front of its equals",
         {{'A', '-', 0}, {'a', 'A', 1}, {'m', 'A', -1}, {'c', 'A', 1}, {'B', '-', 0}},
         {{'A', 0}},
         "caAmB"},
        {"a child of a node under its parent is still under the parent",
         {{'A', '-', 0}, {'m', 'A', -1}, {'n', 'm', 0}, {'a', 'A', 1}},
         {},
         "aAnm"},
        {"a sibling at lower z comes after one added before it",
         {{'A', '-', 0}, {'B', '-', -1}},
         {},
         "AB"},
    };
    for (auto& c : cases) {
        // Every case rebuilds the scene, and `scene` has to be reassigned before nodes are added,
        // as the helpers and the '-' parent use it.
        director().reset();
        scene = runEmptyScene();
        std::map<char, Node*> nodes;
        for (auto& p : c.nodes) {
            // `at` throws for an unknown name, so a parent must be listed before its children.
            Node* parent = p.parent == '-' ? scene : nodes.at(p.parent);
            nodes[p.name] = addNode(parent, p.z);
        }
        // Listeners registered in an order unrelated to the drawing.
        for (auto it = c.nodes.rbegin(); it != c.nodes.rend(); ++it) listen(nodes[it->name], {it->name});
        // The z changes come after registration, so the dispatcher can't rely on the order it saw
        // when the listeners were added. Setting A to 0 again moves it behind B in the drawing
        // list: B, m, A, a, c, which gives "caAmB".
        for (auto& [name, z] : c.zChanges) nodes[name]->setLocalZOrder(z);
        log.clear();
        touch(TouchPhase::Began);
        std::string order;
        // Keeps only the part before the space, so "c began" adds "c".
        for (auto& line : log) order += line.substr(0, line.find(' '));
        EXPECT_EQ(order, c.order) << c.what;
        touch(TouchPhase::Ended);
    }
}

TEST_F(InputTest, ClaimingTheBeganGetsTheRestOfTheTouch) {
    Node* front = addNode(scene, 1);
    Node* back = addNode(scene, 0);
    listen(front, "claims", true);
    listen(back, "passes", false);

    touch(TouchPhase::Began);
    touch(TouchPhase::Moved);
    touch(TouchPhase::Ended);
    // Returning false from Began costs a listener the rest of that touch, but not the next one:
    // "passes" shows up again with each new Began.
    EXPECT_EQ(log, (Lines{"claims began", "passes began", "claims moved", "claims ended"}));

    log.clear();
    touch(TouchPhase::Began);
    touch(TouchPhase::Cancelled);
    tap();  // the cancelled touch is over: a new one comes through
    EXPECT_EQ(log, (Lines{"claims began", "passes began", "claims cancelled", "claims began", "passes began",
                          "claims ended"}));
}

// A 1080 pixel wide frame over a 640 unit design gives a scale of 1080 / 640 = 1.6875, so x = 540
// becomes 320. The view's y runs down and the engine's runs up, so the move of (+16.875, -33.75)
// pixels becomes a delta of (+10, +20) units.
TEST_F(InputTest, TouchCarriesEngineCoordinatesThroughTheFit) {
    director().setFrameSize({1080, 1920});
    director().setDesignResolutionSize(640, 1136, ResolutionPolicy::FixedWidth);
    std::vector<Touch> seen;
    auto l = EventListenerTouchOneByOne::create();
    // Stores a copy of the touch, so that the Began can still be compared after the Moved. The
    // comma expression then yields true, without which no Moved would follow.
    l->onTouchBegan = [&](Touch* t) { return seen.push_back(*t), true; };
    l->onTouchMoved = [&](Touch* t) { seen.push_back(*t); };
    dispatcher().addListenerWithSceneGraphPriority(l, scene);

    // Both events wait in the queue for the same frame, which must deliver them one by one and not
    // merge them.
    director().queueTouch(TouchPhase::Began, {540, 960});
    director().queueTouch(TouchPhase::Moved, {540 + 16.875f, 960 - 33.75f});
    frames(1);

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen[0].getLocation().x, 320, 1e-3f);
    EXPECT_NEAR(seen[0].getLocation().y, 960 / 1.6875f, 1e-3f);
    EXPECT_EQ(seen[0].getLocationInView(), Vec2(540, 960));
    EXPECT_NEAR(seen[1].getDelta().x, 10, 1e-3f);
    EXPECT_NEAR(seen[1].getDelta().y, 20, 1e-3f);
    EXPECT_EQ(seen[1].getStartLocation(), seen[0].getLocation());
}

TEST_F(InputTest, SwallowingHidesTheTouchFromLaterListeners) {
    struct Case {
        const char* what;
        bool frontClaims, frontSwallows;
        Lines heard;
    };
    // Swallowing takes effect only together with a claim: in the second case the front listener
    // returns false, and the back one hears the whole touch.
    const Case cases[] = {
        {"claimed and swallowed", true, true, {"front began", "front moved", "front ended"}},
        {"swallowing but not claimed", false, true, {"front began", "back began", "back moved", "back ended"}},
        {"claimed, not swallowed",
         true,
         false,
         {"front began", "back began", "front moved", "back moved", "front ended", "back ended"}},
    };
    for (auto& c : cases) {
        // Nodes from earlier cases stay in the scene, so their listeners must go or they would add
        // lines to this case.
        dispatcher().removeAllEventListeners();
        listen(addNode(scene, 1), "front", c.frontClaims, c.frontSwallows);
        listen(addNode(scene, 0), "back");
        log.clear();
        touch(TouchPhase::Began);
        touch(TouchPhase::Moved);
        touch(TouchPhase::Ended);
        EXPECT_EQ(log, c.heard) << c.what;
    }
}

// While finger 0 is down, nothing from finger 1 reaches the listener, not even its Ended. Once
// finger 0 lifts, id 1 is accepted like any other, so the id itself has no special meaning.
TEST_F(InputTest, SecondFingerIsIgnored) {
    listen(scene, "L");
    touch(TouchPhase::Began, {10, 10}, 0);
    touch(TouchPhase::Began, {20, 20}, 1);
    touch(TouchPhase::Moved, {25, 25}, 1);
    touch(TouchPhase::Ended, {25, 25}, 1);
    touch(TouchPhase::Moved, {15, 15}, 0);
    touch(TouchPhase::Ended, {15, 15}, 0);
    touch(TouchPhase::Began, {30, 30}, 1);  // now the only finger
    EXPECT_EQ(log, (Lines{"L began", "L moved", "L ended", "L began"}));
}

TEST_F(InputTest, ListenerAddedDuringADispatchFirstHearsTheNextEvent) {
    Node* hud = addNode(scene, 20);
    Node* popup = addNode(hud, 100);  // drawn over the HUD: it would come first
    Node* level = addNode(scene, 0);  // drawn under it: it would come later
    auto hudListener = EventListenerTouchOneByOne::create();
    hudListener->onTouchBegan = [&](Touch*) {
        log.push_back("hud began");
        // The size is tested after the push, so it is 1 only in the very first Began and the two
        // listeners are added once. They miss that Began, so they get no Ended for it either; the
        // tap that follows reaches popup, hud and level in drawing order.
        if (log.size() == 1) {
            listen(popup, "popup");
            listen(level, "level");
        }
        return true;
    };
    dispatcher().addListenerWithSceneGraphPriority(hudListener, hud);

    touch(TouchPhase::Began);
    touch(TouchPhase::Ended);
    tap();
    EXPECT_EQ(log, (Lines{"hud began", "popup began", "hud began", "level began", "popup ended", "level ended"}));
}

// The front listener hears each event first and takes the back one out before its turn comes.
// Removal in Began means "back" never appears. Removal in Moved leaves just its Began, although it
// had claimed the touch and would otherwise be owed the Moved and Ended.
TEST_F(InputTest, ListenerRemovedDuringADispatchIsNeverCalledAgain) {
    enum Way { RemoveListener, RemoveNodeWithCleanup, NodeLeavesTheTree };
    struct Case {
        const char* what;
        Way way;
        TouchPhase when;
        Lines heard;
    };
    const Lines removedAtBegan = {"front began", "front ended", "front began", "front ended"};
    const Lines removedAtMove = {"front began", "back began", "front moved", "front ended",
                                 "front began", "front ended"};
    const Case cases[] = {
        {"listener removed in began", RemoveListener, TouchPhase::Began, removedAtBegan},
        {"node removed in began", RemoveNodeWithCleanup, TouchPhase::Began, removedAtBegan},
        {"node left the tree in began", NodeLeavesTheTree, TouchPhase::Began, removedAtBegan},
        {"listener removed in moved", RemoveListener, TouchPhase::Moved, removedAtMove},
        {"node removed in moved", RemoveNodeWithCleanup, TouchPhase::Moved, removedAtMove},
        {"node left the tree in moved", NodeLeavesTheTree, TouchPhase::Moved, removedAtMove},
    };
    for (auto& c : cases) {
        dispatcher().removeAllEventListeners();
        scene->removeAllChildren();
        Node* frontNode = addNode(scene, 1);
        // Held by a smart pointer so the node survives leaving the tree: the silence must come
        // from the removal, not from the node's death.
        Ptr<Node> backNode = addNode(scene, 0);
        auto back = listen(backNode, "back");
        auto front = listen(frontNode, "front");
        // The closing tap runs the front's Began again, so the flag keeps the removal to a single
        // time.
        bool done = false;
        auto removeBack = [&, way = c.way] {
            if (done) return;
            done = true;
            switch (way) {
                case RemoveListener: dispatcher().removeEventListener(back); break;
                case RemoveNodeWithCleanup: backNode->removeFromParent(); break;
                // Without cleanup the node is merely out of the tree, and that alone must silence
                // its listener.
                case NodeLeavesTheTree: backNode->removeFromParentAndCleanup(false); break;
            }
        };
        // Copied before the handler is replaced, so the new one can still log and claim through
        // the old one.
        auto logged = front->onTouchBegan;
        if (c.when == TouchPhase::Began) front->onTouchBegan = [=](Touch* t) { return removeBack(), logged(t); };
        else front->onTouchMoved = [&, name = std::string("front")](Touch*) {
            log.push_back(name + " moved");
            removeBack();
        };
        log.clear();
        touch(TouchPhase::Began);
        if (c.when == TouchPhase::Moved) touch(TouchPhase::Moved);
        touch(TouchPhase::Ended);
        tap();
        EXPECT_EQ(log, c.heard) << c.what;
    }
}

// Removing and re-adding the same listener within one dispatch must neither let it hear the
// current event nor leave it registered twice. The first tap logs only "front began"; the second
// logs "back began" and "back ended" once each. The front never claims, so it has no Ended.
TEST_F(InputTest, ListenerReaddedDuringADispatchWaitsForTheNextEventAndHearsItOnce) {
    Node* front = addNode(scene, 1);
    Node* back = addNode(scene, 0);
    auto backListener = listen(back, "back");
    auto frontListener = EventListenerTouchOneByOne::create();
    frontListener->onTouchBegan = [&](Touch*) {
        log.push_back("front began");
        if (log.size() == 1) {
            dispatcher().removeEventListener(backListener);
            dispatcher().addListenerWithSceneGraphPriority(backListener, back);
        }
        return false;
    };
    dispatcher().addListenerWithSceneGraphPriority(frontListener, front);

    tap();
    tap();
    EXPECT_EQ(log, (Lines{"front began", "front began", "back began", "back ended"}));
}

TEST_F(InputTest, NodeRemovedDuringADispatchLivesUntilTheDispatchEnds) {
    struct Watched : Node {
        bool* gone;
        explicit Watched(bool* g) : gone(g) {}
        ~Watched() override { *gone = true; }
    };
    bool gone = false;
    // Starts as true so that the test also fails if the back handler never runs to overwrite it.
    bool goneSeenLater = true;
    Node* front = addNode(scene, 2);
    auto victim = make<Watched>(&gone);
    scene->addChild(victim, 1);
    listen(victim, "victim");
    Node* back = addNode(scene, 0);
    auto frontListener = EventListenerTouchOneByOne::create();
    // The victim sits at z 1, between the front (2) and the back (0), so it is dropped before its
    // own turn. The back handler then looks at `gone` in the same dispatch and must still find the
    // node alive. `victim` is captured by reference, so setting it to null gives up the test's own
    // hold.
    frontListener->onTouchBegan = [&](Touch*) {
        victim->removeFromParent();
        victim = nullptr;  // the tree held the only other reference
        return true;
    };
    dispatcher().addListenerWithSceneGraphPriority(frontListener, front);
    auto backListener = EventListenerTouchOneByOne::create();
    backListener->onTouchBegan = [&](Touch*) { return goneSeenLater = gone, true; };
    dispatcher().addListenerWithSceneGraphPriority(backListener, back);

    touch(TouchPhase::Began);
    EXPECT_FALSE(goneSeenLater);
    EXPECT_TRUE(gone);
    // Only the victim's listener writes to the log here, so an empty log proves it was not called
    // after the removal.
    EXPECT_TRUE(log.empty());
}

TEST_F(InputTest, DroppedListenerMayTakeTheLastHoldOfANodeWithListeners) {
    // A handler holding a popup by smart pointer; when the handler goes, the
    // popup dies, and its own listener goes with it.
    struct Watched : Node {
        bool* gone;
        explicit Watched(bool* g) : gone(g) {}
        ~Watched() override { *gone = true; }
    };
    enum Way { Removed, RemovedInItsOwnHandler, NodeCleanedUp };
    for (Way way : {Removed, RemovedInItsOwnHandler, NodeCleanedUp}) {
        dispatcher().removeAllEventListeners();
        bool popupGone = false;
        Node* owner = addNode(scene, 1);
        EventListener* ownerListener = nullptr;
        {
            auto popup = make<Watched>(&popupGone);
            scene->addChild(popup, 2);
            listen(popup, "popup");
            popup->removeFromParentAndCleanup(false);  // its listener waits for it
            auto l = EventListenerTouchOneByOne::create();
            // The handler's own `Ptr` becomes the popup's last hold when the block ends. The
            // listener is captured as a plain pointer, since a smart one inside its own handler
            // would form a cycle that never lets go.
            l->onTouchBegan = [this, popup = Ptr<Node>(popup.get()), self = l.get()](Touch*) {
                log.push_back("owner began");
                dispatcher().removeEventListener(self);
                // Reads a captured value after the listener has removed itself, so the handler
                // must not be destroyed until it returns.
                return popup != nullptr;
            };
            dispatcher().addListenerWithSceneGraphPriority(l, owner);
            ownerListener = l.get();  // the dispatcher holds it now
        }
        log.clear();
        if (way == Removed) dispatcher().removeEventListener(ownerListener);
        if (way == NodeCleanedUp) owner->removeFromParent();
        tap();
        // The tap comes before this check because in one of the three ways it is the tap that
        // removes the listener. In the other two the popup has no holder left before the tap.
        EXPECT_TRUE(popupGone) << way;
        tap();
        EXPECT_EQ(log, way == RemovedInItsOwnHandler ? Lines{"owner began"} : Lines{}) << way;
    }
}

TEST_F(InputTest, GlobalSwitchDropsEventsAndWorksWhilePaused) {
    listen(scene, "L");
    auto keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [&](int code) { log.push_back("key " + std::to_string(code)); };
    dispatcher().addListenerWithSceneGraphPriority(keys, scene);

    dispatcher().setEnabled(false);
    tap();
    director().queueKey(kKeyBack, false);
    frames(1);
    dispatcher().setEnabled(true);
    // Spare frames with the switch on again, to bring out anything that had been held back.
    frames(3);
    EXPECT_TRUE(log.empty()) << "dropped, not queued";

    director().pause();
    tap();
    dispatcher().setEnabled(false);
    tap();
    dispatcher().setEnabled(true);
    tap();
    // Three taps were made while paused, the middle one with the switch off, so two are heard.
    EXPECT_EQ(log, (Lines{"L began", "L ended", "L began", "L ended"}));
}

// The dispatcher must follow the finger even when it tells no one. The listener gets no Ended for
// the first touch, but the finger counts as lifted, so the next tap begins as a new touch.
TEST_F(InputTest, TouchEndingWhileTheSwitchIsOffDoesNotStickTheFinger) {
    listen(scene, "L");
    touch(TouchPhase::Began);
    dispatcher().setEnabled(false);
    touch(TouchPhase::Moved);
    touch(TouchPhase::Ended);
    dispatcher().setEnabled(true);
    EXPECT_FALSE(dispatcher().isTouchDown());
    tap();
    EXPECT_EQ(log, (Lines{"L began", "L began", "L ended"}));
}

TEST_F(InputTest, KeyReleaseReachesEveryKeyboardListenerWithItsCode) {
    // Pinned because the expected lines below spell the code out as 6.
    EXPECT_EQ(kKeyBack, 6);
    for (const char* name : {"loader", "hud"}) {
        auto keys = EventListenerKeyboard::create();
        keys->onKeyReleased = [this, name](int code) { log.push_back(std::string(name) + " " + std::to_string(code)); };
        dispatcher().addListenerWithSceneGraphPriority(keys, addNode(scene));
    }
    director().queueKey(kKeyBack, false);
    // A press has no handler here and must not be reported as a release, so code 44 appears once
    // per listener.
    director().queueKey(44, true);
    director().queueKey(44, false);
    frames(1);
    // The two nodes share a z, so the later "hud" hears each key first, and one key reaches both
    // listeners before the next key is sent.
    EXPECT_EQ(log, (Lines{"hud 6", "loader 6", "hud 44", "loader 44"}));
}

// Negative priorities run before the scene graph's listeners and positive ones after, each group
// in ascending order. The calls are mixed on purpose, so the order of registration can't produce
// the expected list.
TEST_F(InputTest, FixedPriorityListenersComeBeforeAndAfterTheSceneGraph) {
    auto fixed = [&](int priority) {
        auto l = listen(nullptr, std::to_string(priority));
        dispatcher().addListenerWithFixedPriority(l, priority);
    };
    fixed(10);
    listen(addNode(scene, 0), "A");
    fixed(-1);
    fixed(1);
    listen(addNode(scene, 0), "B");
    fixed(-5);
    touch(TouchPhase::Began);
    EXPECT_EQ(log, (Lines{"-5 began", "-1 began", "B began", "A began", "1 began", "10 began"}));
}

}  // namespace
