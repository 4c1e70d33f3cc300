/*
 * Drives the frame loop: each mainLoop call delivers queued input, runs work handed over through
 * the locked queue, steps timers and actions, swaps in a pending scene and may draw. Scene changes
 * are only recorded when asked for and take effect late in the frame, so a callback can request
 * one while the running scene stays in place. The same object maps between view pixels, with y
 * down, and design units, with y up.
 */
#include "engine/Director.h"

#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "engine/Trace.h"

namespace eng {

Director& Director::get() {
    // Never destroyed: nodes held by globals may outlive any static.
    static Director* director = new Director;
    return *director;
}

Director::Director()
    : actions_(std::make_unique<ActionManager>()),
      scheduler_(std::make_unique<Scheduler>()),
      dispatcher_(std::make_unique<EventDispatcher>()) {}

void Director::reset() {
    dropPendingScene();
    Ptr<Scene> old = running_;
    // Scenes are taken down before the managers and queues are cleared, so actions, timers,
    // listeners, input or work that their exit code still adds is wiped as well.
    running_ = nullptr;
    if (old) {
        if (old->isRunning()) old->onExit();
        old->cleanup();
    }
    old = nullptr;
    actions_->removeAll();
    scheduler_->removeAll();
    dispatcher_->removeAllEventListeners();
    dispatcher_->setEnabled(true);
    paused_ = false;
    animating_ = true;
    ended_ = false;
    drawEveryFrame_ = false;
    animationInterval_ = 1.0 / 60.0;
    onEnd_ = nullptr;
    frames_ = 0;
    frameSize_ = {640, 1136};
    designSize_ = {640, 1136};
    hasDesign_ = false;
    scaleX_ = scaleY_ = 1;
    input_.clear();
    {
        std::lock_guard<std::mutex> lock(workMutex_);
        work_.clear();
    }
    renderer_ = nullptr;
}

void Director::runWithScene(Scene* scene) { replaceScene(scene); }

void Director::replaceScene(Scene* scene) {
    if (!scene || scene == pending_.get()) return;
    // The new scene is held before the old pending one is cleaned up, so that cleanup cannot
    // release the last reference to it.
    Ptr<Scene> next(scene);
    dropPendingScene();
    pending_ = next;
}

// A scene replaced before it ever ran: what its init started (actions and
// timers that may hold its own nodes) ends with it, so it is freed.
void Director::dropPendingScene() {
    Ptr<Scene> dropped = std::move(pending_);
    // The running scene can itself be pending, since replaceScene accepts it; cleaning it up here
    // would stop a scene still in use.
    if (dropped && dropped.get() != running_.get()) dropped->cleanup();
}

void Director::end() {
    if (ended_) return;
    // Set before the callback runs, so an end() call made inside it returns at once.
    ended_ = true;
    if (onEnd_) onEnd_();
}

// --- the view ---

void Director::setFrameSize(Size pixels) {
    frameSize_ = pixels;
    // The scale depends on the frame size, so it is worked out again with the stored design size
    // and policy.
    if (hasDesign_) setDesignResolutionSize(designSize_.width, designSize_.height, policy_);
}

void Director::setDesignResolutionSize(float w, float h, ResolutionPolicy policy) {
    if (w <= 0 || h <= 0) return;
    designSize_ = {w, h};
    policy_ = policy;
    hasDesign_ = true;
    // One axis sets the scale for both, and getWinSize stretches the other to fill the frame. With
    // a 640 x 1136 frame and a fixed width of 320, the scale is 2 and the window size is 320 x
    // 568.
    float s = policy == ResolutionPolicy::FixedWidth ? frameSize_.width / w : frameSize_.height / h;
    scaleX_ = scaleY_ = s;
}

Size Director::getWinSize() const {
    if (!hasDesign_) return frameSize_;
    if (policy_ == ResolutionPolicy::FixedWidth) return {designSize_.width, frameSize_.height / scaleY_};
    return {frameSize_.width / scaleX_, designSize_.height};
}

Vec2 Director::convertToGL(Vec2 view) const {
    // With a scale of 2 and a frame height of 1136, the view point (100, 136) becomes (50, 500).
    return {view.x / scaleX_, (frameSize_.height - view.y) / scaleY_};
}

Vec2 Director::convertToUI(Vec2 gl) const {
    return {gl.x * scaleX_, frameSize_.height - gl.y * scaleY_};
}

Rect Director::rectToScreenPixels(const Rect& box) const {
    // Flipping y makes the top edge of the box, maxY, the smaller pixel coordinate, so the origin
    // comes from there and not from minY.
    return {box.minX() * scaleX_, frameSize_.height - box.maxY() * scaleY_, box.size.width * scaleX_,
            box.size.height * scaleY_};
}

// --- input ---

void Director::queueTouch(TouchPhase phase, Vec2 viewPixels, int id) {
    InputEvent e;
    e.phase = phase;
    e.view = viewPixels;
    e.id = id;
    input_.push_back(e);
}

void Director::queueKey(int code, bool pressed) {
    InputEvent e;
    e.isKey = true;
    e.code = code;
    e.pressed = pressed;
    input_.push_back(e);
}

void Director::performInEngineThread(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(workMutex_);
    work_.push_back(std::move(fn));
}

void Director::runHandedOverWork() {
    std::deque<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(workMutex_);
        // The queue is swapped out under the lock and run without it, so a function may hand over
        // more work without deadlock; that work waits for the next call.
        work.swap(work_);
    }
    for (auto& fn : work) fn();
}

void Director::deliverInput() {
    while (!input_.empty()) {
        // The event is copied and popped before dispatch, so a handler may change the queue.
        // Events it adds are delivered in this same loop, and touches are converted with the scale
        // in force at delivery.
        InputEvent e = input_.front();
        input_.pop_front();
        if (e.isKey) dispatcher_->dispatchKey(e.code, e.pressed);
        else dispatcher_->dispatchTouch(e.phase, e.id, convertToGL(e.view), e.view);
    }
}

// --- the frame ---

void Director::mainLoop() {
    if (!animating_ || ended_) return;
    ++frames_;
    deliverInput();
    runHandedOverWork();
    // Pausing stops only timers and actions; input, handed-over work and scene changes go on. Each
    // frame advances by the same fixed step, whatever real time has passed.
    if (!paused_) {
        scheduler_->update(kFrameSeconds);
        actions_->update(kFrameSeconds);
    }
    applyPendingScene();
    // Pictures asked for in this frame are all decoded by its end.
    TextureCache::get().finishLoading();
    if (drawEveryFrame_) drawScene();
}

void Director::applyPendingScene() {
    if (!pending_) return;
    Ptr<Scene> old = running_;
    running_ = pending_;
    // Cleared before any scene callback, so a replaceScene call made from onExit or onEnter is
    // kept for the next frame.
    pending_ = nullptr;
    if (old) {
        if (old->isRunning()) old->onExit();
        old->cleanup();
    }
    running_->onEnter();
    trace::emit("scene", {{"name", running_->screenName()}});
    old = nullptr;  // released after the new scene has entered
}

void Director::drawScene() {
    if (renderer_ && running_) renderer_->drawFrame(running_.get());
}

}  // namespace eng
