/*
 * Keeps the tree that a scene is built from. Each node owns its children through `Ptr` and points
 * back to its parent with a raw pointer, so the two links are always changed together. Siblings
 * are ordered by z and then by arrival, sorted only when someone asks for them. Actions and timers
 * live in the director's managers, keyed by the node: they are handed over paused while the node
 * is not running, `onEnter` and `onExit` resume and pause them, and `cleanup` drops them for good.
 * Scenes and layers are nodes with window-sized defaults.
 */
#include "engine/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/Action.h"
#include "engine/Director.h"

namespace eng {

namespace {
// One counter serves all nodes and never repeats a number, so the sort below has no ties:
// `std::sort` is not stable and could otherwise shuffle siblings of equal z.
uint64_t nextArrival() {
    static uint64_t counter = 0;
    return ++counter;
}
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
}  // namespace

Ptr<Node> Node::create() { return make<Node>(); }

Node::Node() : arrival_(nextArrival()) {}

Node::~Node() {
    // Children go with the parent; anything the managers still hold of this
    // node is dropped without calling back into it.
    auto& d = Director::get();
    d.actionManager().forgetTarget(this);
    d.scheduler().unscheduleAll(this);
    d.eventDispatcher().removeEventListenersForTarget(this, false);
    // A child that someone else still holds outlives this node; without this its raw `parent_`
    // would dangle.
    for (auto& c : children_) c->parent_ = nullptr;
}

// The null checks are needed here because z and tag are read from the child before the last
// overload gets to turn null away.
void Node::addChild(Node* child) { addChild(child, child ? child->z_ : 0, child ? child->tag_ : kNoTag); }
void Node::addChild(Node* child, int z) { addChild(child, z, child ? child->tag_ : kNoTag); }

void Node::addChild(Node* child, int z, int tag) {
    if (!child || child == this) return;
    // The old parent may hold the only reference while the child moves.
    Ptr<Node> hold(child);
    // Moved without cleanup, so its actions and timers survive the change of parent. Adding a
    // child again to the parent it already has also passes here, which keeps it from being listed
    // twice.
    if (child->parent_) child->removeFromParentAndCleanup(false);
    child->parent_ = this;
    child->tag_ = tag;
    child->z_ = z;
    // A fresh number puts the child after its siblings of the same z, however old it is.
    child->arrival_ = nextArrival();
    children_.push_back(Ptr<Node>(child));
    childrenDirty_ = true;
    if (running_) child->onEnter();
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->parent_ != this) return;
    Ptr<Node> hold(child);
    // Exits while `parent_` is still set, so code run on the way out can still reach the tree.
    if (child->running_) child->onExit();
    if (cleanup) child->cleanup();
    child->parent_ = nullptr;
    // Looked up only after the callbacks, so no iterator is held across code that might change
    // `children_`.
    auto it = std::find_if(children_.begin(), children_.end(), [&](const Ptr<Node>& p) { return p.get() == child; });
    if (it != children_.end()) children_.erase(it);
}

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeAllChildren() {
    // Walks a copy, since `removeChild` erases from `children_`.
    auto kids = children_;
    for (auto& c : kids) removeChild(c.get(), true);
}

void Node::sortChildrenIfNeeded() const {
    if (!childrenDirty_) return;
    // For example (z, arrival) of (0, 5), (0, 3), (-1, 9) becomes (-1, 9), (0, 3), (0, 5).
    std::sort(children_.begin(), children_.end(), [](const Ptr<Node>& a, const Ptr<Node>& b) {
        if (a->z_ != b->z_) return a->z_ < b->z_;
        return a->arrival_ < b->arrival_;
    });
    childrenDirty_ = false;
}

// The reference is to the live list: a caller that may add or remove children while walking it
// must copy it first, as `onEnter` does.
const std::vector<Ptr<Node>>& Node::getChildren() const {
    sortChildrenIfNeeded();
    return children_;
}

// Looks at direct children only; of several with the same tag, the first in sorted order wins.
Node* Node::getChildByTag(int tag) const {
    for (auto& c : getChildren())
        if (c->tag_ == tag) return c.get();
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (auto& c : getChildren())
        if (c->name_ == name) return c.get();
    return nullptr;
}

Scene* Node::getScene() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    // Only the root counts: null when the tree is not hung under a scene, and a scene asked for
    // its own scene returns itself.
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

void Node::setLocalZOrder(int z) {
    z_ = z;
    // Renewed even when z stays the same, so setting it again moves the node behind its equals in
    // the order.
    arrival_ = nextArrival();
    if (parent_) parent_->childrenDirty_ = true;
}

namespace {

// The cosine and sine of a turn of -`degrees` (clockwise). Whole quarter
// turns are exact: a node turned once round, as a spin leaves it, is not
// left a hair off straight (2π in floats is not quite a full turn), which
// would draw it resampled and outlined instead of as it is.
void clockwiseTurn(float degrees, float& c, float& s) {
    float quarter = degrees / 90;
    // Past a million quarter turns the exact path is left to the general one, well before the cast
    // to int could overflow.
    if (quarter == std::floor(quarter) && std::fabs(quarter) < 1e6f) {
        static constexpr float kCos[4] = {1, 0, -1, 0}, kSin[4] = {0, -1, 0, 1};
        int q = int(std::fmod(quarter, 4.0f));
        // `fmod` keeps the sign: -90 degrees gives -1, which becomes 3, so cosine 0 and sine 1.
        // 450 degrees gives 5, then 1, so cosine 0 and sine -1.
        if (q < 0) q += 4;
        c = kCos[q];
        s = kSin[q];
        return;
    }
    c = std::cos(-degrees * kDegToRad);
    s = std::sin(-degrees * kDegToRad);
}

}  // namespace

Affine Node::nodeToParentTransform() const {
    float cx = 1, sx = 0, cy = 1, sy = 0;
    if (rotationX_ != 0 || rotationY_ != 0) {
        clockwiseTurn(rotationX_, cx, sx);
        clockwiseTurn(rotationY_, cy, sy);
    }
    Affine t;
    // The x axis turns by `rotationY_` and the y axis by `rotationX_`; equal values make a plain
    // rotation, different ones a skew.
    t.a = cy * scaleX_;
    t.b = sy * scaleX_;
    t.c = -sx * scaleY_;
    t.d = cx * scaleY_;
    Vec2 ap = getAnchorPointInPoints();
    float x = position_.x, y = position_.y;
    // Here the position names the node's origin instead of its anchor, yet turning and scaling
    // still pivot on the anchor.
    if (ignoreAnchorForPosition_) { x += ap.x; y += ap.y; }
    // Chosen so that the anchor lands on the position: anchor (50, 25), scale 2 and position (200,
    // 100) give a translation of (100, 50).
    t.tx = x - (t.a * ap.x + t.c * ap.y);
    t.ty = y - (t.b * ap.x + t.d * ap.y);
    return t;
}

Affine Node::nodeToWorldTransform() const {
    Affine t = nodeToParentTransform();
    // Each parent is multiplied on the left, so the node's own transform applies first. Nothing is
    // cached; the cost grows with depth.
    for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
    return t;
}

Affine Node::worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }

// In the parent's coordinates, and from this node's own size: children that stick out are not
// counted.
Rect Node::getBoundingBox() const {
    return nodeToParentTransform().applyToRect({0, 0, size_.width, size_.height});
}

Vec2 Node::convertToNodeSpace(Vec2 world) const { return worldToNodeTransform().apply(world); }
Vec2 Node::convertToWorldSpace(Vec2 local) const { return nodeToWorldTransform().apply(local); }

Vec2 Node::convertViewToNodeSpace(Vec2 viewPixels) const {
    return convertToNodeSpace(Director::get().convertToGL(viewPixels));
}

// --- actions ---

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    Director::get().actionManager().addAction(action, this, !running_);
    return action;
}

void Node::stopAllActions() { Director::get().actionManager().removeAllActionsFromTarget(this); }
void Node::stopAction(Action* action) { Director::get().actionManager().removeAction(action); }
void Node::stopActionByTag(int tag) { Director::get().actionManager().removeActionByTag(tag, this); }
Action* Node::getActionByTag(int tag) const { return Director::get().actionManager().getActionByTag(tag, this); }
int Node::getNumberOfRunningActions() const { return Director::get().actionManager().numberOfRunningActions(this); }

// --- schedules ---

void Node::scheduleOnce(TimerFn fn, float delay, const std::string& key) {
    Director::get().scheduler().schedule(this, key, std::move(fn), 0, 0, delay, !running_);
}

void Node::schedule(TimerFn fn, float interval, const std::string& key) {
    // The interval is passed as the delay too, so the first call waits one interval.
    Director::get().scheduler().schedule(this, key, std::move(fn), interval, kRepeatForever, interval, !running_);
}

void Node::schedule(TimerFn fn, float interval, unsigned repeat, float delay, const std::string& key) {
    Director::get().scheduler().schedule(this, key, std::move(fn), interval, repeat, delay, !running_);
}

void Node::scheduleUpdate(TimerFn fn, const std::string& key) {
    Director::get().scheduler().schedule(this, key, std::move(fn), 0, kRepeatForever, 0, !running_);
}

void Node::unschedule(const std::string& key) { Director::get().scheduler().unschedule(this, key); }
void Node::unscheduleAllCallbacks() { Director::get().scheduler().unscheduleAll(this); }
bool Node::isScheduled(const std::string& key) const { return Director::get().scheduler().isScheduled(this, key); }

// --- lifetime ---

void Node::onEnter() {
    // Set before the children are walked: a child added meanwhile is entered by `addChild`, and
    // the check on `running_` below keeps it from being entered twice.
    running_ = true;
    auto& d = Director::get();
    d.actionManager().resumeTarget(this);
    d.scheduler().resumeTarget(this);
    // A copy, because entering a child may change the list; the parent check skips those removed
    // since.
    auto kids = getChildren();
    for (auto& c : kids)
        if (c->parent_ == this && !c->running_) c->onEnter();
}

void Node::onExit() {
    running_ = false;
    auto& d = Director::get();
    d.actionManager().pauseTarget(this);
    d.scheduler().pauseTarget(this);
    auto kids = getChildren();
    for (auto& c : kids)
        if (c->running_) c->onExit();
}

// Leaves `running_` and the tree links alone; it only strips this node and all below it of
// actions, timers and listeners.
void Node::cleanup() {
    auto& d = Director::get();
    d.actionManager().removeAllActionsFromTarget(this);
    d.scheduler().unscheduleAll(this);
    d.eventDispatcher().removeEventListenersForTarget(this, false);
    auto kids = getChildren();
    for (auto& c : kids) c->cleanup();
}

// --- scenes and layers ---

Ptr<Scene> Scene::create() { return make<Scene>(); }

Scene::Scene() {
    // Placed by its corner, but turned and scaled about its centre.
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Director::get().getWinSize());
}

// The name of the first named child in sorted order, else the scene's own, which may be empty.
std::string Scene::screenName() const {
    auto& kids = getChildren();
    if (!kids.empty() && !kids.front()->getName().empty()) return kids.front()->getName();
    for (auto& k : kids)
        if (!k->getName().empty()) return k->getName();
    return getName();
}

Ptr<Layer> Layer::create() { return make<Layer>(); }

Layer::Layer() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Director::get().getWinSize());
}

Ptr<LayerColor> LayerColor::create(Color4B color) { return make<LayerColor>(color); }

Ptr<LayerColor> LayerColor::create(Color4B color, float width, float height) {
    auto l = make<LayerColor>(color);
    l->setContentSize({width, height});
    return l;
}

LayerColor::LayerColor(Color4B color) {
    setColor({color.r, color.g, color.b});
    // Alpha is kept apart from the colour, as the node's opacity.
    setOpacity(color.a);
}

}  // namespace eng
