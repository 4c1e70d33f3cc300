#include "engine/EventDispatcher.h"

#include <algorithm>
#include <map>

#include "engine/Director.h"
#include "engine/Node.h"

namespace eng {

namespace {

// Drawing order of every node of the running scene: children at negative z,
// then the node, then the rest.
void numberInDrawOrder(Node* n, std::vector<Node*>& out) {
    const auto& kids = n->getChildren();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) numberInDrawOrder(kids[i].get(), out);
    out.push_back(n);
    for (; i < kids.size(); ++i) numberInDrawOrder(kids[i].get(), out);
}

}  // namespace

void EventDispatcher::addListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node || listener->registered_) return;
    listener->node_ = node;
    listener->fixedPriority_ = 0;
    add(listener);
}

void EventDispatcher::addListenerWithFixedPriority(EventListener* listener, int priority) {
    if (!listener || listener->registered_) return;
    listener->node_ = nullptr;
    listener->fixedPriority_ = priority == 0 ? 1 : priority;
    add(listener);
}

// A fresh order stamp also marks a listener added during a dispatch, so that
// it first hears the next event, even if it was removed and added again.
void EventDispatcher::add(EventListener* listener) {
    listener->registered_ = true;
    listener->order_ = nextOrder_++;
    // Removed during a dispatch, the entry may not have been swept yet.
    bool listed = std::any_of(listeners_.begin(), listeners_.end(),
                              [&](const Ptr<EventListener>& l) { return l.get() == listener; });
    if (!listed) listeners_.push_back(Ptr<EventListener>(listener));
}

void EventDispatcher::unregister(EventListener* listener) {
    listener->registered_ = false;
    listener->node_ = nullptr;
    // Its claim on the touch that is down ends with it.
    claimed_.erase(std::remove_if(claimed_.begin(), claimed_.end(),
                                  [&](const Ptr<EventListenerTouchOneByOne>& c) { return c.get() == listener; }),
                   claimed_.end());
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener || !listener->registered_) return;
    unregister(listener);
    sweep();
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    if (!node) return;
    for (auto& l : listeners_)
        if (l->node_ == node) unregister(l.get());
    if (recursive)
        for (auto& c : node->getChildren()) removeEventListenersForTarget(c.get(), true);
    sweep();
}

void EventDispatcher::removeAllEventListeners() {
    for (auto& l : listeners_) {
        l->registered_ = false;
        l->node_ = nullptr;
    }
    claimed_.clear();
    touchDown_ = false;
    sweep();
}

size_t EventDispatcher::listenerCount() const {
    size_t n = 0;
    for (auto& l : listeners_) n += l->registered_ ? 1 : 0;
    return n;
}

bool EventDispatcher::hears(const EventListener* l, uint64_t addedFrom) const {
    return l->order_ < addedFrom && isLive(l);
}

bool EventDispatcher::isLive(const EventListener* l) const {
    if (!l->registered_) return false;
    if (l->fixedPriority_ != 0) return true;
    return l->node_ && l->node_->isRunning();
}

// A removed listener's handler may hold the last reference to a node whose
// destructor removes its own listeners, so the list is whole again before
// any listener is released.
void EventDispatcher::sweep() {
    if (dispatching_) return;
    std::vector<Ptr<EventListener>> live, dead;
    for (auto& l : listeners_) (l->registered_ ? live : dead).push_back(l);
    listeners_.swap(live);
    live.clear();
}

// Listeners of kind L in the order they hear an event: fixed priorities
// below zero, then the scene graph front to back, then fixed above zero.
template <class L>
std::vector<Ptr<L>> EventDispatcher::ordered() const {
    struct Ranked {
        Ptr<L> listener;
        int band;       // 0: negative fixed, 1: scene graph, 2: positive fixed
        long long key;  // within the band
        uint64_t order;
    };
    std::vector<Ranked> ranked;
    std::map<const Node*, long long> drawIndex;
    bool numbered = false;
    for (auto& l : listeners_) {
        auto* typed = dynamic_cast<L*>(l.get());
        if (!typed || !isLive(typed)) continue;
        if (typed->fixedPriority_ != 0) {
            ranked.push_back({Ptr<L>(typed), typed->fixedPriority_ < 0 ? 0 : 2, typed->fixedPriority_, typed->order_});
            continue;
        }
        if (!numbered) {
            numbered = true;
            std::vector<Node*> order;
            if (Scene* s = Director::get().getRunningScene()) numberInDrawOrder(s, order);
            for (size_t i = 0; i < order.size(); ++i) drawIndex[order[i]] = (long long)i;
        }
        auto it = drawIndex.find(typed->node_);
        if (it == drawIndex.end()) continue;  // not in the running scene
        ranked.push_back({Ptr<L>(typed), 1, -it->second, typed->order_});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.band != b.band) return a.band < b.band;
        if (a.key != b.key) return a.key < b.key;
        return a.order < b.order;
    });
    std::vector<Ptr<L>> out;
    out.reserve(ranked.size());
    for (auto& r : ranked) out.push_back(r.listener);
    return out;
}

void EventDispatcher::dispatchTouch(TouchPhase phase, int id, Vec2 location, Vec2 viewLocation) {
    if (phase == TouchPhase::Began) {
        if (touchDown_) return;  // one finger at a time
        if (!enabled_) return;
        touchDown_ = true;
        touch_ = Touch{id, location, location, location, viewLocation, viewLocation};
    } else {
        if (!touchDown_ || touch_.id != id) return;
        touch_.previousLocation = touch_.location;
        touch_.previousViewLocation = touch_.viewLocation;
        touch_.location = location;
        touch_.viewLocation = viewLocation;
    }
    bool finishing = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
    if (!enabled_) {
        if (finishing) {
            touchDown_ = false;
            claimed_.clear();
        }
        return;
    }

    ++dispatching_;
    const uint64_t addedFrom = nextOrder_;
    // Nodes in the snapshot stay alive until the dispatch ends.
    std::vector<Ptr<Node>> keepAlive;
    if (phase == TouchPhase::Began) {
        claimed_.clear();
        auto list = ordered<EventListenerTouchOneByOne>();
        for (auto& l : list) keepAlive.push_back(Ptr<Node>(l->node_));
        for (auto& l : list) {
            if (!hears(l.get(), addedFrom)) continue;
            bool claims = l->onTouchBegan ? l->onTouchBegan(&touch_) : false;
            if (!claims) continue;
            if (l->registered_) claimed_.push_back(l);  // not if it removed itself
            if (l->isSwallowTouches()) break;
        }
    } else {
        auto list = claimed_;
        for (auto& l : list) keepAlive.push_back(Ptr<Node>(l->node_));
        for (auto& l : list) {
            if (!hears(l.get(), addedFrom)) continue;
            auto& fn = phase == TouchPhase::Moved ? l->onTouchMoved
                     : phase == TouchPhase::Ended ? l->onTouchEnded
                                                  : l->onTouchCancelled;
            if (fn) {
                auto call = fn;
                call(&touch_);
            }
            if (l->isSwallowTouches()) break;
        }
        if (finishing) {
            touchDown_ = false;
            claimed_.clear();
        }
    }
    --dispatching_;
    sweep();
}

void EventDispatcher::dispatchKey(int code, bool pressed) {
    if (!enabled_) return;
    ++dispatching_;
    const uint64_t addedFrom = nextOrder_;
    auto list = ordered<EventListenerKeyboard>();
    std::vector<Ptr<Node>> keepAlive;
    for (auto& l : list) keepAlive.push_back(Ptr<Node>(l->node_));
    for (auto& l : list) {
        if (!hears(l.get(), addedFrom)) continue;
        auto& fn = pressed ? l->onKeyPressed : l->onKeyReleased;
        if (fn) {
            auto call = fn;
            call(code);
        }
    }
    --dispatching_;
    sweep();
}

}  // namespace eng
