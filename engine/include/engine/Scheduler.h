// Timers on nodes: one-shot, repeating, every frame. Due timers fire in
// due-time order, ties in the order they were scheduled; a timer removed
// during a tick never fires later in that tick; one scheduled during a tick
// starts counting with the next.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace eng {

class Node;

class Scheduler {
public:
    using Fn = std::function<void(float)>;

    // interval 0 = every frame. repeat = extra calls after the first
    // (0xffffffff forever). delay = time to the first call.
    void schedule(Node* target, const std::string& key, Fn fn, float interval, unsigned repeat,
                  float delay, bool paused);
    void unschedule(Node* target, const std::string& key);
    void unscheduleAll(Node* target);
    bool isScheduled(const Node* target, const std::string& key) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    void update(double dt);
    void removeAll();
    size_t timerCount() const;

private:
    struct Timer {
        Node* target = nullptr;
        std::string key;
        Fn fn;
        double interval = 0;
        double elapsed = 0;   // time since the last call (or since scheduling)
        double firstWait = 0; // wait before the next call
        unsigned remaining = 0;
        bool forever = false;
        bool paused = false;
        bool removed = false;
        bool fresh = true;    // scheduled during the current tick
        uint64_t seq = 0;
    };
    void sweep();

    std::vector<Timer*> timers_;
    uint64_t nextSeq_ = 1;
    bool updating_ = false;
};

}  // namespace eng
