// The director runs one scene at a time and steps the frame: queued input,
// work handed over from other threads, due timers, actions, a pending scene
// replacement, drawing. Time counts whole frames of exactly 1/60 s.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/ActionManager.h"
#include "engine/EventDispatcher.h"
#include "engine/Ref.h"
#include "engine/Scheduler.h"
#include "engine/Types.h"

namespace eng {

class Node;
class Scene;
class Renderer;

enum class ResolutionPolicy { FixedWidth, FixedHeight };

inline constexpr double kFrameSeconds = 1.0 / 60.0;

class Director {
public:
    static Director& get();
    // Drops the running scene and every timer, action and listener: a fresh
    // director for the next test or run.
    void reset();

    // --- scenes ---
    // The first scene; it starts running at the next frame boundary.
    void runWithScene(Scene* scene);
    // Deferred to the frame boundary: the caller goes on running on live
    // objects, and the old scene is released after the new one has entered.
    // A scene replaced again before it ran is cleaned up and released.
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return running_.get(); }
    Scene* getPendingScene() const { return pending_.get(); }

    // Pause freezes timers and actions; input and drawing go on.
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool isPaused() const { return paused_; }

    // The frame loop (the app leaving and regaining the foreground).
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    void setAnimationInterval(double seconds) { animationInterval_ = seconds; }
    double getAnimationInterval() const { return animationInterval_; }

    // The game ends itself.
    void end();
    bool hasEnded() const { return ended_; }
    void setEndHandler(std::function<void()> fn) { onEnd_ = std::move(fn); }

    // --- the view ---
    void setFrameSize(Size pixels);
    Size getFrameSize() const { return frameSize_; }
    void setDesignResolutionSize(float w, float h, ResolutionPolicy policy);
    bool hasDesignResolution() const { return hasDesign_; }
    Size getDesignResolutionSize() const { return designSize_; }
    // Before a design resolution is set: the frame in pixels; after it, the
    // visible area in design units.
    Size getWinSize() const;
    Size getVisibleSize() const { return getWinSize(); }
    Vec2 getVisibleOrigin() const { return {0, 0}; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // View pixels (top-left origin) <-> engine coordinates (bottom-left, y up).
    Vec2 convertToGL(Vec2 view) const;
    Vec2 convertToUI(Vec2 gl) const;
    // A box in engine coordinates as window pixels: left, top (from the
    // top-left corner), width, height.
    Rect rectToScreenPixels(const Rect& box) const;

    // --- input, from the host ---
    void queueTouch(TouchPhase phase, Vec2 viewPixels, int id = 0);
    void queueKey(int code, bool pressed);
    // Work from another thread; run at the start of the next frame, in order.
    void performInEngineThread(std::function<void()> fn);
    // Runs the work handed over so far, in order, at once: for the host while
    // the frame loop is stopped, whose foreground handler must come after the
    // work handed over before it.
    void runHandedOverWork();

    // --- the frame ---
    // Runs one frame; does nothing while the frame loop is stopped.
    void mainLoop();
    uint64_t frameCount() const { return frames_; }
    void setRenderer(Renderer* r) { renderer_ = r; }
    Renderer* getRenderer() const { return renderer_; }
    void setDrawEveryFrame(bool v) { drawEveryFrame_ = v; }
    // Draws the running scene now (a shot, the last frame).
    void drawScene();

    ActionManager& actionManager() { return *actions_; }
    Scheduler& scheduler() { return *scheduler_; }
    EventDispatcher& eventDispatcher() { return *dispatcher_; }

private:
    Director();
    void applyPendingScene();
    void dropPendingScene();
    void deliverInput();

    std::unique_ptr<ActionManager> actions_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<EventDispatcher> dispatcher_;

    Ptr<Scene> running_;
    Ptr<Scene> pending_;
    bool paused_ = false;
    bool animating_ = true;
    bool ended_ = false;
    bool drawEveryFrame_ = false;
    double animationInterval_ = 1.0 / 60.0;
    std::function<void()> onEnd_;
    uint64_t frames_ = 0;

    Size frameSize_{640, 1136};
    Size designSize_{640, 1136};
    bool hasDesign_ = false;
    ResolutionPolicy policy_ = ResolutionPolicy::FixedWidth;
    float scaleX_ = 1, scaleY_ = 1;

    struct InputEvent {
        bool isKey = false;
        TouchPhase phase = TouchPhase::Began;
        Vec2 view;
        int id = 0;
        int code = 0;
        bool pressed = false;
    };
    std::deque<InputEvent> input_;
    std::mutex workMutex_;
    std::deque<std::function<void()>> work_;
    Renderer* renderer_ = nullptr;
};

}  // namespace eng
