/*
 * Scrolls content by moving a container node inside a view of fixed size. The container's position
 * is the offset, and it is moved by a direct set, a timed glide, a dragging finger or coasting
 * after release. Each drag step stores its delta as the velocity; a release soon after the last
 * step schedules coast(), which spends that velocity until it fades or meets an end. A touch or a
 * new offset stops glide and coasting first, so that they don't pull against each other.
 */
#include "engine/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/Action.h"
#include "engine/Director.h"

namespace eng {

namespace {

// Coasting after release: the share of speed kept each 1/60 s, and the speed
// (units a frame) below which it stops.
constexpr float kCoastKeepPerFrame = 0.92f;
// At 60 frames a second a release at speed 10 falls below this after 36 frames.
constexpr float kCoastStopSpeed = 0.5f;
// A finger that rested this many frames before lifting throws nothing.
constexpr uint64_t kRestFrames = 3;

const std::string kCoastKey = "scrollCoast";

// Between far = view - content and 0; content shorter than the view stays
// at the end `pinToFar` names.
float clampAxis(float value, float far, bool pinToFar) {
    // A view of 300 over content of 200 gives far = 100, and the content rests at 100 or 0.
    // Content of 500 gives -200 and may move between -200 and 0. The short case must leave first,
    // as std::clamp needs its bounds in order.
    if (far > 0) return pinToFar ? far : 0;
    return std::clamp(value, far, 0.0f);
}

}  // namespace

Ptr<ScrollView> ScrollView::create(Size viewSize, Direction direction) {
    auto view = make<ScrollView>();
    view->setViewSize(viewSize);
    view->setDirection(direction);
    return view;
}

ScrollView::ScrollView() : container_(Node::create()) {
    Node::addChild(container_.get());

    auto listener = EventListenerTouchOneByOne::create();
    // Other listeners still receive a touch that the view is following.
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this](Touch* t) { return onTouchBegan(t); };
    listener->onTouchMoved = [this](Touch* t) { onTouchMoved(t); };
    listener->onTouchEnded = [this](Touch* t) { onTouchEnded(t); };
    listener->onTouchCancelled = [this](Touch* t) { onTouchCancelled(t); };
    Director::get().eventDispatcher().addListenerWithSceneGraphPriority(listener.get(), this);
}

ScrollView::~ScrollView() = default;

// Node's version has to be named, since the view's own setContentSize() sizes the container.
void ScrollView::setViewSize(Size size) { Node::setContentSize(size); }

void ScrollView::setContentSize(Size size) { container_->setContentSize(size); }

Size ScrollView::getContentSize() const { return container_->getContentSize(); }

void ScrollView::setContentOffset(Vec2 offset) {
    stopGlide();
    stopCoasting();
    container_->setPosition(offset);
}

void ScrollView::setContentOffsetInDuration(Vec2 offset, float seconds) {
    // Written as a negation so that NaN also jumps straight to the offset, like zero and negative
    // times.
    if (!(seconds > 0)) {
        setContentOffset(offset);
        return;
    }
    stopGlide();
    stopCoasting();
    glide_ = MoveTo::create(seconds, offset);
    container_->runAction(glide_.get());
}

// Turning touch off ends a drag and coasting, but a glide runs on.
void ScrollView::setTouchEnabled(bool enabled) {
    touchEnabled_ = enabled;
    if (!enabled) {
        dragging_ = false;
        stopCoasting();
    }
}

Vec2 ScrollView::contentPoint(Vec2 worldPoint) const {
    // A point at 50 in the view, with the content at -200, is 250 in the content.
    return convertToNodeSpace(worldPoint) - getContentOffset();
}

Rect ScrollView::viewRectInWorld() const { return viewRectUnder(nodeToWorldTransform()); }

Rect ScrollView::viewRectUnder(const Affine& toCanvas) const {
    Size view = getViewSize();
    return toCanvas.applyToRect({0, 0, view.width, view.height});
}

Vec2 ScrollView::clampedToEnds(Vec2 offset) const {
    Size view = getViewSize(), content = getContentSize();
    if (movesHorizontally()) offset.x = clampAxis(offset.x, view.width - content.width, false);
    if (movesVertically()) offset.y = clampAxis(offset.y, view.height - content.height, true);
    return offset;
}

void ScrollView::stopGlide() {
    if (!glide_) return;
    container_->stopAction(glide_.get());
    glide_ = nullptr;
}

// --- the finger ---

bool ScrollView::onTouchBegan(Touch* touch) {
    if (!touchEnabled_) return false;
    Size view = getViewSize();
    // A view at scale 0 maps the touch to NaN, which is inside nothing.
    if (!Rect(0, 0, view.width, view.height).containsPoint(convertToNodeSpace(touch->getLocation())))
        return false;
    // A finger on moving content holds it.
    stopGlide();
    stopCoasting();
    dragging_ = true;
    velocity_ = {};
    lastMoveFrame_ = Director::get().frameCount();
    return true;
}

void ScrollView::onTouchMoved(Touch* touch) {
    if (!dragging_ || !touchEnabled_) return;
    // Both points are converted before subtracting, so the content keeps up with the finger in a
    // scaled view: at scale 2, 10 units of world are 5 here.
    Vec2 delta = convertToNodeSpace(touch->getLocation()) - convertToNodeSpace(touch->getPreviousLocation());
    // One NaN added to the offset would stay in it through every later step.
    if (delta.isNaN()) return;
    if (!movesHorizontally()) delta.x = 0;
    if (!movesVertically()) delta.y = 0;
    container_->setPosition(clampedToEnds(getContentOffset() + delta));
    velocity_ = delta;
    lastMoveFrame_ = Director::get().frameCount();
}

void ScrollView::onTouchEnded(Touch* touch) {
    if (!dragging_) return;
    dragging_ = false;
    // With the last move in frame 100, lifting in frame 102 still throws the content; in frame 103
    // it does not.
    if (Director::get().frameCount() - lastMoveFrame_ < kRestFrames) startCoasting();
}

// A cancelled touch never coasts, however fast it was moving.
void ScrollView::onTouchCancelled(Touch*) { dragging_ = false; }

// --- coasting ---

void ScrollView::startCoasting() {
    if (velocity_.length() < kCoastStopSpeed) return;
    scheduleUpdate([this](float dt) { coast(dt); }, kCoastKey);
}

void ScrollView::stopCoasting() {
    velocity_ = {};
    unschedule(kCoastKey);
}

void ScrollView::coast(float dt) {
    // The velocity is per 1/60 s, so a tick of 1/30 s counts as two frames: speed 10 moves 20 and
    // falls to about 8.46.
    float frames = dt * 60.0f;
    Vec2 wanted = getContentOffset() + velocity_ * frames;
    Vec2 reached = clampedToEnds(wanted);
    container_->setPosition(reached);
    // An end stops the motion along its axis.
    if (reached.x != wanted.x) velocity_.x = 0;
    if (reached.y != wanted.y) velocity_.y = 0;
    velocity_ = velocity_ * std::pow(kCoastKeepPerFrame, frames);
    // Also ends the coast in the same tick when an end has zeroed the only moving axis.
    if (velocity_.length() < kCoastStopSpeed) stopCoasting();
}

}  // namespace eng
