// Touch and key input. One finger at a time: while a touch is down, another
// finger is ignored. Touch listeners hear a touch in reverse drawing order
// (the node drawn last first); a began handler returning true claims the
// touch and then hears its moves and its end; a swallowing listener that
// claims it hides it from the listeners after it.
#pragma once

#include <functional>
#include <vector>

#include "engine/Ref.h"
#include "engine/Types.h"

namespace eng {

class Node;

struct Touch {
    int id = 0;
    Vec2 location;          // engine coordinates (design units, y up)
    Vec2 previousLocation;
    Vec2 startLocation;
    Vec2 viewLocation;      // window pixels, top-left origin
    Vec2 previousViewLocation;

    Vec2 getLocation() const { return location; }
    Vec2 getPreviousLocation() const { return previousLocation; }
    Vec2 getStartLocation() const { return startLocation; }
    Vec2 getDelta() const { return location - previousLocation; }
    Vec2 getLocationInView() const { return viewLocation; }
    Vec2 getPreviousLocationInView() const { return previousViewLocation; }
};

class EventListener : public Ref {
public:
    bool isRegistered() const { return registered_; }
    Node* getNode() const { return node_; }

private:
    friend class EventDispatcher;
    Node* node_ = nullptr;     // scene-graph priority listeners
    int fixedPriority_ = 0;    // fixed priority listeners (non-zero)
    bool registered_ = false;
    uint64_t order_ = 0;
};

class EventListenerTouchOneByOne : public EventListener {
public:
    static Ptr<EventListenerTouchOneByOne> create() { return make<EventListenerTouchOneByOne>(); }
    std::function<bool(Touch*)> onTouchBegan;
    std::function<void(Touch*)> onTouchMoved;
    std::function<void(Touch*)> onTouchEnded;
    std::function<void(Touch*)> onTouchCancelled;
    void setSwallowTouches(bool v) { swallow_ = v; }
    bool isSwallowTouches() const { return swallow_; }

private:
    bool swallow_ = false;
};

class EventListenerKeyboard : public EventListener {
public:
    static Ptr<EventListenerKeyboard> create() { return make<EventListenerKeyboard>(); }
    std::function<void(int code)> onKeyPressed;
    std::function<void(int code)> onKeyReleased;
};

inline constexpr int kKeyBack = 6;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class EventDispatcher {
public:
    // Live while `node` is in the running scene; removed for good when the
    // node is cleaned up.
    void addListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // priority < 0 comes before every scene-graph listener, > 0 after them.
    void addListenerWithFixedPriority(EventListener* listener, int priority);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeAllEventListeners();

    // The global switch: while off, events are dropped, not queued.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    void dispatchTouch(TouchPhase phase, int id, Vec2 location, Vec2 viewLocation);
    void dispatchKey(int code, bool pressed);

    bool isTouchDown() const { return touchDown_; }
    size_t listenerCount() const;

private:
    void add(EventListener* listener);
    void unregister(EventListener* listener);
    bool isLive(const EventListener* l) const;
    // Live, and registered before the dispatch that began at `addedFrom`.
    bool hears(const EventListener* l, uint64_t addedFrom) const;
    template <class L>
    std::vector<Ptr<L>> ordered() const;
    void sweep();

    std::vector<Ptr<EventListener>> listeners_;
    std::vector<Ptr<EventListenerTouchOneByOne>> claimed_;
    Touch touch_;
    bool touchDown_ = false;
    bool enabled_ = true;
    uint64_t nextOrder_ = 1;
    int dispatching_ = 0;
};

}  // namespace eng
