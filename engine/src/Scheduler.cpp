#include "engine/Scheduler.h"

#include <algorithm>

#include "engine/Action.h"
#include "engine/Node.h"

namespace eng {

namespace {
constexpr unsigned kForever = 0xffffffffu;
}

void Scheduler::schedule(Node* target, const std::string& key, Fn fn, float interval, unsigned repeat,
                         float delay, bool paused) {
    unschedule(target, key);  // scheduling a key again replaces it
    auto* t = new Timer;
    t->target = target;
    t->key = key;
    t->fn = std::move(fn);
    t->interval = interval < 0 ? 0 : interval;
    t->firstWait = delay < 0 ? 0 : delay;
    t->forever = repeat == kForever;
    t->remaining = t->forever ? 0 : repeat;
    t->paused = paused;
    t->fresh = updating_;
    t->seq = nextSeq_++;
    timers_.push_back(t);
}

void Scheduler::unschedule(Node* target, const std::string& key) {
    for (auto* t : timers_)
        if (!t->removed && t->target == target && t->key == key) t->removed = true;
    if (!updating_) sweep();
}

void Scheduler::unscheduleAll(Node* target) {
    for (auto* t : timers_)
        if (t->target == target) t->removed = true;
    if (!updating_) sweep();
}

bool Scheduler::isScheduled(const Node* target, const std::string& key) const {
    for (auto* t : timers_)
        if (!t->removed && t->target == target && t->key == key) return true;
    return false;
}

void Scheduler::pauseTarget(Node* target) {
    for (auto* t : timers_)
        if (t->target == target) t->paused = true;
}

void Scheduler::resumeTarget(Node* target) {
    for (auto* t : timers_)
        if (t->target == target) t->paused = false;
}

size_t Scheduler::timerCount() const {
    size_t n = 0;
    for (auto* t : timers_) n += t->removed ? 0 : 1;
    return n;
}

// A timer fires at most once a tick; the time past its due point carries
// over to the next wait, so repeating timers keep their rhythm.
void Scheduler::update(double dt) {
    updating_ = true;
    struct Due {
        Timer* timer;
        double offset;  // how far into this tick it fell due
    };
    std::vector<Due> due;
    for (auto* t : timers_) {
        if (t->removed || t->paused || t->fresh) continue;
        double before = t->elapsed;
        t->elapsed += dt;
        if (t->elapsed >= t->firstWait - kTimeEpsilon) due.push_back({t, t->firstWait - before});
    }
    std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
        if (a.offset < b.offset - kTimeEpsilon) return true;
        if (b.offset < a.offset - kTimeEpsilon) return false;
        return a.timer->seq < b.timer->seq;
    });
    for (auto& d : due) {
        Timer* t = d.timer;
        if (t->removed) continue;  // unscheduled by an earlier callback
        Ptr<Node> guard(t->target);
        float arg = float(t->firstWait > 0 ? t->firstWait : dt);
        t->elapsed -= t->firstWait;
        if (t->elapsed < 0) t->elapsed = 0;
        t->firstWait = t->interval;
        bool last = !t->forever && t->remaining == 0;
        if (!t->forever && t->remaining > 0) --t->remaining;
        if (last) t->removed = true;
        Fn fn = t->fn;  // the callback may replace or remove this timer
        fn(arg);
    }
    for (auto* t : timers_) t->fresh = false;
    updating_ = false;
    sweep();
}

// A dropped callback may hold the last reference to a node whose destructor
// unschedules its own timers, so the list is whole again before anything is
// deleted.
void Scheduler::sweep() {
    std::vector<Timer*> dead;
    auto keep = timers_.begin();
    for (auto* t : timers_) {
        if (t->removed) dead.push_back(t);
        else *keep++ = t;
    }
    timers_.erase(keep, timers_.end());
    for (auto* t : dead) delete t;
}

void Scheduler::removeAll() {
    std::vector<Timer*> all;
    all.swap(timers_);
    for (auto* t : all) delete t;
}

}  // namespace eng
