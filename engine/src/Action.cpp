/*
 * Changes a target node over time: the manager feeds seconds to step(), and an interval turns them
 * into a fraction that update() maps onto a position, scale, angle, colour, frame or percentage.
 * When the time is up, step() calls complete() instead of update(), so an ending does not depend
 * on the last fraction. Composites and easings drive their children through startWithTarget(),
 * update(), complete() and stop(), keeping their own clock. RepeatForever alone steps its child. A
 * callback may cancel the action that is running it, so composites hold a reference to themselves
 * and look at cancelled_ after child calls.
 */
#include "engine/Action.h"

#include <algorithm>
#include <cmath>

#include "engine/Node.h"
#include "engine/ProgressTimer.h"
#include "engine/Sprite.h"

namespace eng {

namespace {
constexpr float kPi = 3.14159265358979323846f;

// Easings that overshoot pass a t below 0 or above 1, so the result is clamped before it is
// narrowed: from 200 to 250 at t = 1.2 gives 260, kept at 255 where a plain cast would wrap to 4.
uint8_t lerpByte(uint8_t a, uint8_t b, float t) {
    float v = float(a) + (float(b) - float(a)) * t;
    return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

double durationOf(const ActionPtr& a) { return a->getDuration(); }
}  // namespace

// ---- base classes ----

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
}

// The tolerance lets many small steps whose sum falls a hair short of the duration still end on
// the step meant to be the last. A duration of 0 is done as soon as it is started.
bool ActionInterval::isDone() const { return elapsed_ >= duration_ - kTimeEpsilon; }

void ActionInterval::step(double dt) {
    elapsed_ += dt;
    // Testing for the end first also keeps a zero duration away from the division below once time
    // has not run backwards.
    if (isDone()) {
        complete();
        return;
    }
    update(float(std::max(0.0, elapsed_ / duration_)));
}

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    done_ = false;
}

void ActionInstant::update(float) {
    if (done_) return;
    // Set before fire(), so an update that comes back here from within the callback does not fire
    // a second time. Only a new start rearms it.
    done_ = true;
    fire();
}

// ---- instant actions ----

Ptr<CallFunc> CallFunc::create(std::function<void()> fn) { return make<CallFunc>(std::move(fn)); }

void CallFunc::fire() {
    if (!fn_) return;
    auto fn = fn_;  // the callback may drop the last reference to this action
    fn();
}

void Show::fire() { target_->setVisible(true); }
void Hide::fire() { target_->setVisible(false); }
void ToggleVisibility::fire() { target_->setVisible(!target_->isVisible()); }
void Place::fire() { target_->setPosition(p_); }
void RemoveSelf::fire() { target_->removeFromParentAndCleanup(true); }

// ---- interval actions ----

void MoveTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    from_ = t->getPosition();
}

void MoveTo::update(float t) {
    // Written outright because from + (to - from) can miss the target by a float rounding.
    if (t == 1) { target_->setPosition(to_); return; }
    target_->setPosition(from_ + (to_ - from_) * t);
}

// Relative actions move their base along with whatever else changed the
// value since their last step, then write base + their own share. That adds
// each step's change to the current value, and a run nothing disturbed ends
// exactly on start + offset.

void MoveBy::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    base_ = written_ = t->getPosition();
}

void MoveBy::update(float t) {
    // Example: base 10 moving by 100 writes 60 at t = 0.5. If something else then shifts the node
    // to 65, the base becomes 15 and the run ends on 115.
    base_ += target_->getPosition() - written_;
    written_ = base_ + by_ * t;
    target_->setPosition(written_);
}

void JumpBy::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    base_ = written_ = t->getPosition();
}

void JumpBy::update(float t) {
    // The fraction within the current jump: with 2 jumps, t = 0.25 is 0.5, the top of the first
    // one. An easing's t below 0 gives a negative remainder, which is folded back up.
    float frac = std::fmod(t * float(jumps_), 1.0f);
    if (frac < 0) frac += 1;
    if (t >= 1) frac = 0;  // every jump has landed
    // A parabola that is 0 at both ends of a jump and exactly height_ at frac = 0.5.
    float lift = height_ * 4 * frac * (1 - frac);
    base_ += target_->getPosition() - written_;
    written_ = base_ + Vec2{by_.x * t, by_.y * t + lift};
    target_->setPosition(written_);
}

void ScaleTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    fromX_ = t->getScaleX();
    fromY_ = t->getScaleY();
}

void ScaleTo::update(float t) {
    if (t == 1) { target_->setScale(toX_, toY_); return; }
    target_->setScale(fromX_ + (toX_ - fromX_) * t, fromY_ + (toY_ - fromY_) * t);
}

void ScaleBy::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    fromX_ = t->getScaleX();
    fromY_ = t->getScaleY();
}

void ScaleBy::update(float t) {
    // The factors apply to the scale read at the start, so 2 by 1.5 ends on 3. Every step is
    // worked out from that start scale, not from the current one as in MoveBy.
    float tx = fromX_ * byX_, ty = fromY_ * byY_;
    target_->setScale(fromX_ + (tx - fromX_) * t, fromY_ + (ty - fromY_) * t);
}

namespace {
// Start angle folded into (-180, 180] and the shortest turn to the target.
void shortestTurn(float from, float to, float& start, float& diff) {
    // From 350 to 10, start folds to -10 and diff is 20, not -340. The single correction of diff
    // brings it within -180 to 180 for targets from -360 to 360. A turn of exactly half a circle
    // keeps its sign.
    start = std::fmod(from, 360.0f);
    if (start > 180) start -= 360;
    if (start <= -180) start += 360;
    diff = to - start;
    if (diff > 180) diff -= 360;
    if (diff < -180) diff += 360;
}
}  // namespace

void RotateTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    shortestTurn(t->getRotationX(), toX_, fromX_, diffX_);
    shortestTurn(t->getRotationY(), toY_, fromY_, diffY_);
}

void RotateTo::update(float t) {
    // The turn takes the short way round but ends on the angle asked for,
    // which is what the node reads back.
    if (t == 1) {
        target_->setRotationX(toX_);
        target_->setRotationY(toY_);
        return;
    }
    target_->setRotationX(fromX_ + diffX_ * t);
    target_->setRotationY(fromY_ + diffY_ * t);
}

void RotateBy::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    baseX_ = writtenX_ = t->getRotationX();
    baseY_ = writtenY_ = t->getRotationY();
}

void RotateBy::update(float t) {
    // Each axis follows outside changes on its own, by the same base and written pair as MoveBy.
    baseX_ += target_->getRotationX() - writtenX_;
    baseY_ += target_->getRotationY() - writtenY_;
    writtenX_ = baseX_ + byX_ * t;
    writtenY_ = baseY_ + byY_ * t;
    target_->setRotationX(writtenX_);
    target_->setRotationY(writtenY_);
}

void FadeTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    from_ = t->getOpacity();
}

void FadeTo::update(float t) {
    if (t == 1) { target_->setOpacity(to_); return; }
    // Rounded to the nearest step, not cut off: from 0 to 255 at t = 0.5 gives 128.
    target_->setOpacity(int(std::lround(float(from_) + float(to_ - from_) * t)));
}

void TintTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    from_ = t->getColor();
}

void TintTo::update(float t) {
    // Needs no case for t = 1: byte values and their differences are exact in a float, so the sum
    // lands on the target colour.
    target_->setColor({lerpByte(from_.r, to_.r, t), lerpByte(from_.g, to_.g, t), lerpByte(from_.b, to_.b, t)});
}

Ptr<Animate> Animate::create(std::vector<std::string> frames, float delayPerFrame, unsigned loops) {
    return make<Animate>(std::move(frames), delayPerFrame, loops);
}

// The base is initialised before the members, so frames.size() is read before the vector is moved
// from. A loop count of 0 plays once.
Animate::Animate(std::vector<std::string> frames, float delayPerFrame, unsigned loops)
    : ActionInterval(delayPerFrame * float(frames.size()) * float(loops ? loops : 1)),
      frames_(std::move(frames)),
      loops_(loops ? loops : 1) {}

void Animate::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    // Matches no frame index, so a restart sets its first texture even if the last run ended on
    // that same frame.
    shown_ = -1;
}

void Animate::update(float t) {
    if (frames_.empty()) return;
    long total = long(frames_.size()) * long(loops_);
    // The tolerance keeps a t that rounded just under a frame's border from showing the frame
    // before it. With 4 frames and 2 loops, t = 0.625 gives k = 5, which is frame 1 of the second
    // loop.
    long k = long(std::floor(double(t) * double(total) + kTimeEpsilon));
    // At t = 1, k would be one past the end, so the last frame stays up. An eased t below 0 shows
    // the first.
    k = std::clamp(k, 0L, total - 1);
    int idx = int(k % long(frames_.size()));
    if (idx == shown_) return;
    shown_ = idx;
    if (auto* s = dynamic_cast<Sprite*>(target_)) s->setTexture(frames_[size_t(idx)]);
}

void ProgressFromTo::update(float t) {
    if (auto* p = dynamic_cast<ProgressTimer*>(target_)) p->setPercentage(from_ + (to_ - from_) * t);
}

void ProgressTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    // The start value is read here, when the action's turn comes, and not when it was built. On a
    // target that is no ProgressTimer, both this and update() do nothing.
    if (auto* p = dynamic_cast<ProgressTimer*>(t)) from_ = p->getPercentage();
}

void ProgressTo::update(float t) {
    if (auto* p = dynamic_cast<ProgressTimer*>(target_)) p->setPercentage(from_ + (to_ - from_) * t);
}

// ---- composition ----

namespace {
double totalOf(const std::vector<ActionPtr>& v) {
    double s = 0;
    for (auto& a : v) s += a ? durationOf(a) : 0;
    return s;
}
double longestOf(const std::vector<ActionPtr>& v) {
    double m = 0;
    for (auto& a : v) m = std::max(m, a ? durationOf(a) : 0.0);
    return m;
}
std::vector<ActionPtr> withoutNulls(std::vector<ActionPtr> v) {
    v.erase(std::remove_if(v.begin(), v.end(), [](const ActionPtr& a) { return !a; }), v.end());
    return v;
}
}  // namespace

Ptr<Sequence> Sequence::create(std::vector<ActionPtr> actions) { return make<Sequence>(std::move(actions)); }

// The total is taken before the list is moved from. Null entries count as no time and are then
// left out. Durations 1, 0 and 2 give the spans 0 to 1, 1 to 1 and 1 to 3.
Sequence::Sequence(std::vector<ActionPtr> actions) : ActionInterval(float(totalOf(actions))) {
    double at = 0;
    for (auto& a : withoutNulls(std::move(actions))) {
        double d = durationOf(a);
        children_.push_back({a, at, at + d});
        at += d;
    }
}

void Sequence::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    for (auto& c : children_) c.started = c.finished = false;
}

void Sequence::update(float t) {
    double now = double(t) * duration_;
    Ptr<Sequence> hold(this);  // a callback may stop this sequence
    // One update may pass several children: with spans 0 to 1, 1 to 1 and 1 to 3, a jump to 1.5
    // completes the first, fires the second and gives the third 0.25. Finished children are
    // skipped, so an easing that swings back does not replay them.
    for (size_t i = 0; i < children_.size(); ++i) {
        Child& c = children_[i];
        if (c.finished) continue;
        bool reached = now >= c.end - kTimeEpsilon;
        // The first child is let through even at a time below 0, so an easing that dips before the
        // start still reaches it.
        if (!reached && now < c.start - kTimeEpsilon && i > 0) break;
        if (!c.started) {
            c.started = true;
            // Children start only when their turn comes, so each reads the start values the
            // previous ones left behind.
            c.action->startWithTarget(target_);
        }
        if (reached) {
            // Marked before complete(), so a stop() made from inside the child's callback passes
            // over this child.
            c.finished = true;
            c.action->complete();
            if (cancelled_) return;
            c.action->stop();
        } else {
            double d = c.end - c.start;
            c.action->update(float((now - c.start) / d));
            return;
        }
    }
}

// Runs whatever is left, in order, whatever the clock says. Children whose turn never came are
// started first, so a long last step skips no callback and no end value.
void Sequence::complete() {
    Ptr<Sequence> hold(this);
    for (auto& c : children_) {
        if (c.finished) continue;
        if (!c.started) {
            c.started = true;
            c.action->startWithTarget(target_);
        }
        c.finished = true;
        c.action->complete();
        if (cancelled_) return;
        c.action->stop();
    }
}

void Sequence::stop() {
    // Finished children had their stop() when they ended, and those not started have nothing to
    // end.
    for (auto& c : children_)
        if (c.started && !c.finished) c.action->stop();
}

void Sequence::cancel() {
    ActionInterval::cancel();
    // Passed on to all children, so that a nested composite in the middle of its own loop learns
    // of it too.
    for (auto& c : children_) c.action->cancel();
}

Ptr<Spawn> Spawn::create(std::vector<ActionPtr> actions) { return make<Spawn>(std::move(actions)); }

Spawn::Spawn(std::vector<ActionPtr> actions) : ActionInterval(float(longestOf(actions))) {
    for (auto& a : withoutNulls(std::move(actions))) children_.push_back({a});
}

void Spawn::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    for (auto& c : children_) {
        c.finished = false;
        c.action->startWithTarget(t);
    }
}

void Spawn::update(float t) {
    double now = double(t) * duration_;
    Ptr<Spawn> hold(this);
    for (auto& c : children_) {
        if (c.finished) continue;
        double d = durationOf(c.action);
        // In a spawn of 2 and 4 seconds at t = 0.25, now is 1: the shorter child gets 0.5 and the
        // longer one 0.25. The shorter one completes here once now reaches 2, while the longest
        // are left to complete().
        bool shorter = d < duration_ - kTimeEpsilon;
        if (d <= kTimeEpsilon || (shorter && now >= d - kTimeEpsilon)) {
            c.finished = true;
            c.action->complete();
            if (cancelled_) return;
            c.action->stop();
        } else {
            // Children as long as the spawn get its (possibly eased) time as is.
            c.action->update(shorter ? float(now / d) : t);
            // Unlike in Sequence, further children follow this update, and a callback inside it
            // may have cancelled the whole spawn.
            if (cancelled_) return;
        }
    }
}

void Spawn::complete() {
    Ptr<Spawn> hold(this);
    for (auto& c : children_) {
        if (c.finished) continue;
        c.finished = true;
        c.action->complete();
        if (cancelled_) return;
        c.action->stop();
    }
}

void Spawn::stop() {
    // All children start together, so an unfinished one has been started and needs no flag of its
    // own.
    for (auto& c : children_)
        if (!c.finished) c.action->stop();
}

void Spawn::cancel() {
    ActionInterval::cancel();
    for (auto& c : children_) c.action->cancel();
}

// The duration is read before inner is moved into its member. The inner action must not be null.
Repeat::Repeat(ActionPtr inner, unsigned times)
    : ActionInterval(float(durationOf(inner) * times)), inner_(std::move(inner)), times_(times) {}

void Repeat::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    done_ = 0;
    innerStarted_ = false;
}

// Ends the run in progress (starting it first if it never stepped).
void Repeat::finishRun() {
    if (!innerStarted_) inner_->startWithTarget(target_);
    // Cleared before complete(), so that stop() called from a callback leaves the ending run alone
    // and the next run starts afresh.
    innerStarted_ = false;
    inner_->complete();
    if (cancelled_) return;
    inner_->stop();
    ++done_;
}

void Repeat::update(float t) {
    if (times_ == 0) return;
    Ptr<Repeat> hold(this);
    double d = durationOf(inner_);
    if (d <= kTimeEpsilon) return;  // instant runs all happen at the end
    double now = double(t) * duration_;
    // A long step may end several runs: with runs of 1 second and times_ 3, now = 2.4 finishes
    // two, then starts the third and gives it 0.4.
    while (done_ < times_ && now >= (done_ + 1) * d - kTimeEpsilon) {
        finishRun();
        if (cancelled_) return;
    }
    if (done_ >= times_) return;
    if (!innerStarted_) {
        innerStarted_ = true;
        inner_->startWithTarget(target_);
    }
    inner_->update(float((now - done_ * d) / d));
}

void Repeat::complete() {
    Ptr<Repeat> hold(this);
    // Inner actions of no length get all their runs here, one after another within a single step.
    while (done_ < times_) {
        finishRun();
        if (cancelled_) return;
    }
}

void Repeat::stop() {
    if (innerStarted_) inner_->stop();
}

void Repeat::cancel() {
    ActionInterval::cancel();
    inner_->cancel();
}

void RepeatForever::startWithTarget(Node* t) {
    Action::startWithTarget(t);
    inner_->startWithTarget(t);
}

void RepeatForever::step(double dt) {
    Ptr<RepeatForever> hold(this);
    inner_->step(dt);
    const double d = durationOf(inner_);
    // The next round begins the moment the last one ends, within this step:
    // the time past the end counts toward it and its opening instant steps
    // fire now. A round of no length runs once a step, very short rounds at
    // most a few times.
    constexpr int kMostRoundsPerStep = 8;
    // If a round of 1 second has reached 1.25, it is stopped, started again and stepped by the
    // 0.25 left over. An inner action that is no interval carries nothing over.
    for (int rounds = 0; !cancelled_ && inner_->isDone(); ++rounds) {
        auto* interval = dynamic_cast<ActionInterval*>(inner_.get());
        double over = interval ? std::max(0.0, interval->getElapsed() - d) : 0;
        inner_->stop();
        inner_->startWithTarget(target_);
        // The restarted round waits for the next step. Without this, a round of no length would be
        // done again at once. At the cap, the time still left over is dropped.
        if (d <= kTimeEpsilon || rounds == kMostRoundsPerStep) return;
        inner_->step(over);
    }
}

void RepeatForever::stop() { inner_->stop(); }

void RepeatForever::cancel() {
    Action::cancel();
    inner_->cancel();
}

// ---- easing ----

ActionEase::ActionEase(ActionPtr inner) : ActionInterval(inner->getDuration()), inner_(std::move(inner)) {}

void ActionEase::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    inner_->startWithTarget(t);
}

// The inner action sees only eased fractions and is never stepped, so its own elapsed time stands
// still and this action's clock decides when it ends.
void ActionEase::update(float t) { inner_->update(ease(t)); }

// Bypasses the curve: some curves miss 1 slightly at t = 1 through float rounding, and the inner
// action still ends exactly.
void ActionEase::complete() { inner_->complete(); }

void ActionEase::stop() { inner_->stop(); }

void ActionEase::cancel() {
    ActionInterval::cancel();
    inner_->cancel();
}

namespace easing {

constexpr float kBack = 1.70158f;

// Pulls back below 0 before it goes forward: about -0.088 at t = 0.5. backOut is its mirror image
// and passes 1 by the same amount.
float backIn(float t) { return t * t * ((kBack + 1) * t - kBack); }

float backOut(float t) {
    float u = t - 1;
    return u * u * ((kBack + 1) * u + kBack) + 1;
}

// Each half is squeezed into half the time and half the height, and both give 0.5 at t = 0.5.
float backInOut(float t) {
    const float s = kBack * 1.525f;
    float t2 = t * 2;
    if (t2 < 1) return 0.5f * t2 * t2 * ((s + 1) * t2 - s);
    float u = t2 - 2;
    return 0.5f * (u * u * ((s + 1) * u + s) + 2);
}

// The ends are returned as they are because at t = 0 the formula still leaves up to 1/1024 of
// swing. The quarter-period shift q puts a peak of the sine at t = 1. The period p divides and
// must not be 0.
float elasticIn(float t, float p) {
    if (t == 0 || t == 1) return t;
    float q = p / 4;
    float u = t - 1;
    return -std::pow(2.0f, 10 * u) * std::sin((u - q) * 2 * kPi / p);
}

float elasticOut(float t, float p) {
    if (t == 0 || t == 1) return t;
    float q = p / 4;
    return std::pow(2.0f, -10 * t) * std::sin((t - q) * 2 * kPi / p) + 1;
}

float elasticInOut(float t, float p) {
    if (t == 0 || t == 1) return t;
    float q = p / 4;
    float u = 2 * t - 1;
    if (u < 0) return -0.5f * std::pow(2.0f, 10 * u) * std::sin((u - q) * 2 * kPi / p);
    return 0.5f * std::pow(2.0f, -10 * u) * std::sin((u - q) * 2 * kPi / p) + 1;
}

// Four parabolas of one steepness. As 7.5625 is 2.75 squared, the first reaches 1 at t = 1/2.75.
// The others are centred on their spans, dip to 0.75, 0.9375 and 0.984375, and are back at 1 where
// they meet.
float bounceOut(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) { t -= 1.5f / 2.75f; return 7.5625f * t * t + 0.75f; }
    if (t < 2.5f / 2.75f) { t -= 2.25f / 2.75f; return 7.5625f * t * t + 0.9375f; }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

}  // namespace easing

float EaseBackIn::ease(float t) const { return easing::backIn(t); }
float EaseBackOut::ease(float t) const { return easing::backOut(t); }
float EaseBackInOut::ease(float t) const { return easing::backInOut(t); }
float EaseSineIn::ease(float t) const { return -std::cos(t * kPi / 2) + 1; }
float EaseSineOut::ease(float t) const { return std::sin(t * kPi / 2); }
float EaseSineInOut::ease(float t) const { return -0.5f * (std::cos(kPi * t) - 1); }
float EaseBounceOut::ease(float t) const { return easing::bounceOut(t); }

float EaseElastic::ease(float t) const {
    switch (kind_) {
        case Kind::In: return easing::elasticIn(t, period_);
        case Kind::Out: return easing::elasticOut(t, period_);
        // Leaves the switch so that the return below covers this kind and the function has a value
        // on every path.
        case Kind::InOut: break;
    }
    return easing::elasticInOut(t, period_);
}

float EaseRate::ease(float t) const {
    switch (kind_) {
        case Kind::In: return std::pow(t, rate_);
        case Kind::Out: return std::pow(t, 1 / rate_);
        case Kind::InOut: break;
    }
    // With a rate of 2, t = 0.25 gives 0.125 and t = 0.75 gives 0.875: the second half is the
    // first one turned about the middle.
    float t2 = t * 2;
    if (t2 < 1) return 0.5f * std::pow(t2, rate_);
    return 1 - 0.5f * std::pow(2 - t2, rate_);
}

}  // namespace eng
