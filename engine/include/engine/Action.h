// Actions: timed changes of a node, run by the action manager.
//
// Interval actions get update(t) with t = elapsed / duration; easing hands
// on an eased t without clamping, so eased moves overshoot. Absolute actions
// (move-to, scale-to, rotate-to, fade-to, tint-to) read their start value
// when they start and set the value; relative ones (move-by, jump-by,
// rotate-by) add each step's change to the current value, so a node that
// bobs forever can still be placed by code. Zero-duration actions set their
// final value on their first step; instant actions fire once at their place
// in a sequence.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/Ref.h"
#include "engine/Types.h"

namespace eng {

class Node;

inline constexpr double kTimeEpsilon = 1e-6;

class Action : public Ref {
public:
    virtual void startWithTarget(Node* target) { target_ = target; cancelled_ = false; }
    virtual void stop() {}
    virtual bool isDone() const = 0;
    // Advance by dt seconds of running time.
    virtual void step(double dt) = 0;
    // Apply progress t (0 start, 1 end; may lie outside when eased).
    virtual void update(float t) {}
    Node* getTarget() const { return target_; }
    int getTag() const { return tag_; }
    // Set when the action is stopped from outside while it may be inside its
    // own step (a callback stopping its node's actions): composites stop
    // running their children at once.
    virtual void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Node* target_ = nullptr;
    int tag_ = -1;
    bool cancelled_ = false;
};

class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    // Applies the exact final state (composites: of every child not yet
    // finished, in order). Called once, at the real end.
    virtual void complete() { update(1); }

protected:
    explicit FiniteTimeAction(float d) : duration_(d < 0 ? 0 : d) {}
    float duration_;
};

class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    bool isDone() const override;
    void step(double dt) override;
    double getElapsed() const { return elapsed_; }

protected:
    explicit ActionInterval(float d) : FiniteTimeAction(d) {}
    double elapsed_ = 0;
};

class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    bool isDone() const override { return done_; }
    void step(double) override { update(1); }
    void update(float t) override;

protected:
    ActionInstant() : FiniteTimeAction(0) {}
    virtual void fire() = 0;
    bool done_ = false;
};

using ActionPtr = Ptr<FiniteTimeAction>;

// ---- instant actions ----

class CallFunc : public ActionInstant {
public:
    static Ptr<CallFunc> create(std::function<void()> fn);
    explicit CallFunc(std::function<void()> fn) : fn_(std::move(fn)) {}

protected:
    void fire() override;
    std::function<void()> fn_;
};

class Show : public ActionInstant {
public:
    static Ptr<Show> create() { return make<Show>(); }
protected:
    void fire() override;
};

class Hide : public ActionInstant {
public:
    static Ptr<Hide> create() { return make<Hide>(); }
protected:
    void fire() override;
};

class ToggleVisibility : public ActionInstant {
public:
    static Ptr<ToggleVisibility> create() { return make<ToggleVisibility>(); }
protected:
    void fire() override;
};

class Place : public ActionInstant {
public:
    static Ptr<Place> create(Vec2 p) { return make<Place>(p); }
    explicit Place(Vec2 p) : p_(p) {}
protected:
    void fire() override;
    Vec2 p_;
};

// Removes the node from its parent (with cleanup).
class RemoveSelf : public ActionInstant {
public:
    static Ptr<RemoveSelf> create() { return make<RemoveSelf>(); }
protected:
    void fire() override;
};

// ---- interval actions ----

class DelayTime : public ActionInterval {
public:
    static Ptr<DelayTime> create(float d) { return make<DelayTime>(d); }
    explicit DelayTime(float d) : ActionInterval(d) {}
};

class MoveTo : public ActionInterval {
public:
    static Ptr<MoveTo> create(float d, Vec2 to) { return make<MoveTo>(d, to); }
    MoveTo(float d, Vec2 to) : ActionInterval(d), to_(to) {}
    void startWithTarget(Node* t) override;
    void update(float t) override;
private:
    Vec2 from_, to_;
};

class MoveBy : public ActionInterval {
public:
    static Ptr<MoveBy> create(float d, Vec2 by) { return make<MoveBy>(d, by); }
    MoveBy(float d, Vec2 by) : ActionInterval(d), by_(by) {}
    void startWithTarget(Node* t) override;
    void update(float t) override;
private:
    Vec2 by_, base_, written_;
};

class JumpBy : public ActionInterval {
public:
    static Ptr<JumpBy> create(float d, Vec2 by, float height, int jumps) { return make<JumpBy>(d, by, height, jumps); }
    JumpBy(float d, Vec2 by, float height, int jumps) : ActionInterval(d), by_(by), height_(height), jumps_(jumps) {}
    void startWithTarget(Node* t) override;
    void update(float t) override;
private:
    Vec2 by_, base_, written_;
    float height_;
    int jumps_;
};

class ScaleTo : public ActionInterval {
public:
    static Ptr<ScaleTo> create(float d, float s) { return make<ScaleTo>(d, s, s); }
    static Ptr<ScaleTo> create(float d, float sx, float sy) { return make<ScaleTo>(d, sx, sy); }
    ScaleTo(float d, float sx, float sy) : ActionInterval(d), toX_(sx), toY_(sy) {}
    void startWithTarget(Node* t) override;
    void update(float t) override;
private:
    float fromX_ = 1, fromY_ = 1, toX_, toY_;
};

class ScaleBy : public ActionInterval {
public:
    static Ptr<ScaleBy> create(float d, float s) { return make<ScaleBy>(d, s, s); }
    ScaleBy(float d, float sx, float sy) : ActionInterval(d), byX_(sx), byY_(sy) {}
    void startWithTarget(Node* t) override;
    void update(float t) override;
private:
    float fromX_ = 1, fromY_ = 1, byX_, byY_;
};

class RotateTo : public ActionInterval {
public:
    static Ptr<RotateTo> create(float d, float deg) { return make<RotateTo>(d, deg, deg); }
    static Ptr<RotateTo> create(float d, float degX, float degY) { return make<RotateTo>(d, degX, degY); }
    RotateTo(float d, float dx, float dy) : ActionInterval(d), toX_(dx), toY_(dy) {}
    void startWithTarget(Node* t) override;
    void update(float t) override;
private:
    float toX_, toY_, fromX_ = 0, fromY_ = 0, diffX_ = 0, diffY_ = 0;
};

class RotateBy : public ActionInterval {
public:
    static Ptr<RotateBy> create(float d, float deg) { return make<RotateBy>(d, deg, deg); }
    // Separate angles for the node's two axes (a page turn, a falling pad).
    static Ptr<RotateBy> create(float d, float degX, float degY) { return make<RotateBy>(d, degX, degY); }
    RotateBy(float d, float dx, float dy) : ActionInterval(d), byX_(dx), byY_(dy) {}
    void startWithTarget(Node* t) override;
    void update(float t) override;
private:
    float byX_, byY_, baseX_ = 0, baseY_ = 0, writtenX_ = 0, writtenY_ = 0;
};

class FadeTo : public ActionInterval {
public:
    static Ptr<FadeTo> create(float d, int opacity) { return make<FadeTo>(d, opacity); }
    FadeTo(float d, int to) : ActionInterval(d), to_(to) {}
    void startWithTarget(Node* t) override;
    void update(float t) override;
private:
    int from_ = 255, to_;
};

inline Ptr<FadeTo> FadeIn(float d) { return FadeTo::create(d, 255); }
inline Ptr<FadeTo> FadeOut(float d) { return FadeTo::create(d, 0); }

class TintTo : public ActionInterval {
public:
    static Ptr<TintTo> create(float d, uint8_t r, uint8_t g, uint8_t b) { return make<TintTo>(d, Color3B{r, g, b}); }
    TintTo(float d, Color3B to) : ActionInterval(d), to_(to) {}
    void startWithTarget(Node* t) override;
    void update(float t) override;
private:
    Color3B from_, to_;
};

// Frame animation: each frame retextures the sprite by file name. The first
// frame shows at the first step; the original picture is not restored.
class Animate : public ActionInterval {
public:
    static Ptr<Animate> create(std::vector<std::string> frames, float delayPerFrame, unsigned loops = 1);
    Animate(std::vector<std::string> frames, float delayPerFrame, unsigned loops);
    void startWithTarget(Node* t) override;
    void update(float t) override;
private:
    std::vector<std::string> frames_;
    unsigned loops_;
    int shown_ = -1;
};

// Percentage of a progress timer.
class ProgressFromTo : public ActionInterval {
public:
    static Ptr<ProgressFromTo> create(float d, float from, float to) { return make<ProgressFromTo>(d, from, to); }
    ProgressFromTo(float d, float from, float to) : ActionInterval(d), from_(from), to_(to) {}
    void update(float t) override;
private:
    float from_, to_;
};

class ProgressTo : public ActionInterval {
public:
    static Ptr<ProgressTo> create(float d, float to) { return make<ProgressTo>(d, to); }
    ProgressTo(float d, float to) : ActionInterval(d), to_(to) {}
    void startWithTarget(Node* t) override;
    void update(float t) override;
private:
    float from_ = 0, to_;
};

// ---- composition ----

class Sequence : public ActionInterval {
public:
    static Ptr<Sequence> create(std::vector<ActionPtr> actions);
    explicit Sequence(std::vector<ActionPtr> actions);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    void complete() override;
    void stop() override;
    void cancel() override;
private:
    struct Child { ActionPtr action; double start, end; bool started = false, finished = false; };
    std::vector<Child> children_;
};

// Runs its actions together; lasts as long as the longest. A shorter action
// finishes at its own end and then stops writing.
class Spawn : public ActionInterval {
public:
    static Ptr<Spawn> create(std::vector<ActionPtr> actions);
    explicit Spawn(std::vector<ActionPtr> actions);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    void complete() override;
    void stop() override;
    void cancel() override;
private:
    struct Child { ActionPtr action; bool finished = false; };
    std::vector<Child> children_;
};

class Repeat : public ActionInterval {
public:
    static Ptr<Repeat> create(ActionPtr inner, unsigned times) { return make<Repeat>(inner, times); }
    Repeat(ActionPtr inner, unsigned times);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    void complete() override;
    void stop() override;
    void cancel() override;
private:
    void finishRun();
    ActionPtr inner_;
    unsigned times_;
    unsigned done_ = 0;
    bool innerStarted_ = false;
};

// Restarts its action each time it ends, carrying the extra time over.
class RepeatForever : public Action {
public:
    static Ptr<RepeatForever> create(ActionPtr inner) { return make<RepeatForever>(inner); }
    explicit RepeatForever(ActionPtr inner) : inner_(std::move(inner)) {}
    void startWithTarget(Node* t) override;
    void step(double dt) override;
    bool isDone() const override { return false; }
    void stop() override;
    void cancel() override;
private:
    ActionPtr inner_;
};

// ---- easing ----

class ActionEase : public ActionInterval {
public:
    void startWithTarget(Node* t) override;
    void update(float t) override;
    void complete() override;
    void stop() override;
    void cancel() override;
protected:
    explicit ActionEase(ActionPtr inner);
    virtual float ease(float t) const = 0;
    ActionPtr inner_;
};

#define ENG_EASE(Name)                                                       \
    class Name : public ActionEase {                                         \
    public:                                                                  \
        static Ptr<Name> create(ActionPtr inner) { return make<Name>(inner); } \
        explicit Name(ActionPtr inner) : ActionEase(std::move(inner)) {}     \
    protected:                                                               \
        float ease(float t) const override;                                  \
    };
ENG_EASE(EaseBackIn)
ENG_EASE(EaseBackOut)
ENG_EASE(EaseBackInOut)
ENG_EASE(EaseSineIn)
ENG_EASE(EaseSineOut)
ENG_EASE(EaseSineInOut)
ENG_EASE(EaseBounceOut)
#undef ENG_EASE

class EaseElastic : public ActionEase {
public:
    enum class Kind { In, Out, InOut };
    static Ptr<EaseElastic> create(Kind k, ActionPtr inner, float period = 0.3f) { return make<EaseElastic>(k, inner, period); }
    EaseElastic(Kind k, ActionPtr inner, float period) : ActionEase(std::move(inner)), kind_(k), period_(period) {}
protected:
    float ease(float t) const override;
private:
    Kind kind_;
    float period_;
};

inline Ptr<EaseElastic> EaseElasticInOut(ActionPtr inner, float period = 0.3f) {
    return EaseElastic::create(EaseElastic::Kind::InOut, std::move(inner), period);
}
inline Ptr<EaseElastic> EaseElasticIn(ActionPtr inner, float period = 0.3f) {
    return EaseElastic::create(EaseElastic::Kind::In, std::move(inner), period);
}
inline Ptr<EaseElastic> EaseElasticOut(ActionPtr inner, float period = 0.3f) {
    return EaseElastic::create(EaseElastic::Kind::Out, std::move(inner), period);
}

// Rate easings: t^rate and friends.
class EaseRate : public ActionEase {
public:
    enum class Kind { In, Out, InOut };
    static Ptr<EaseRate> create(Kind k, ActionPtr inner, float rate) { return make<EaseRate>(k, inner, rate); }
    EaseRate(Kind k, ActionPtr inner, float rate) : ActionEase(std::move(inner)), kind_(k), rate_(rate) {}
protected:
    float ease(float t) const override;
private:
    Kind kind_;
    float rate_;
};

namespace easing {
float backIn(float t);
float backOut(float t);
float backInOut(float t);
float elasticIn(float t, float period);
float elasticOut(float t, float period);
float elasticInOut(float t, float period);
float bounceOut(float t);
}  // namespace easing

// Shorthands for building actions in game code.
template <class... A>
Ptr<Sequence> Seq(A&&... a) { return Sequence::create({ActionPtr(std::forward<A>(a))...}); }
template <class... A>
Ptr<Spawn> Together(A&&... a) { return Spawn::create({ActionPtr(std::forward<A>(a))...}); }
inline Ptr<RepeatForever> Forever(ActionPtr a) { return RepeatForever::create(std::move(a)); }
inline Ptr<CallFunc> Call(std::function<void()> fn) { return CallFunc::create(std::move(fn)); }
inline Ptr<DelayTime> Delay(float d) { return DelayTime::create(d); }

}  // namespace eng
