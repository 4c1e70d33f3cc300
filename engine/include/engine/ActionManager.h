// Runs every action of every node. Nodes are stepped in the order they first
// got an action, each node's actions in the order they were added; an action
// added during a step first runs in the next update. Removal during a step is
// deferred, so callbacks may stop, add or remove anything.
#pragma once

#include <vector>

#include "engine/Ref.h"

namespace eng {

class Action;
class Node;

class ActionManager {
public:
    ActionManager() = default;
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    void addAction(Action* action, Node* target, bool paused);
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    int numberOfRunningActions(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    // Called from ~Node: forget the node without touching it further.
    void forgetTarget(Node* target);

    void update(double dt);
    void removeAll();

private:
    struct Record {
        Ptr<Action> action;
        bool eligible = false;  // present when the current update began
        bool removed = false;
        bool started = false;
    };
    struct Entry {
        Node* target = nullptr;  // null once the node is gone
        std::vector<Record> records;
        int live = 0;            // records not removed
        bool paused = false;
    };
    void sweep();
    static Entry* entryOf(const Node* n);

    std::vector<Entry*> entries_;
    bool updating_ = false;
    bool sweeping_ = false;
    bool sweepAgain_ = false;
};

}  // namespace eng
