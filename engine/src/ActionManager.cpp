/*
 * Keeps the running actions grouped by target node and steps them once per update(). Each target
 * points to its own entry, which holds a record for each added action in order of adding. Removal
 * only marks a record, cancels its action and lowers the live count. sweep() later erases marked
 * records and empty entries, and while update() runs it waits until the loops are over, so
 * callbacks may add or remove actions as they go.
 */
#include "engine/ActionManager.h"

#include <algorithm>

#include "engine/Action.h"
#include "engine/Node.h"

namespace eng {

ActionManager::~ActionManager() { removeAll(); }

ActionManager::Entry* ActionManager::entryOf(const Node* n) { return static_cast<Entry*>(n->actionEntry_); }

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    Entry* e = entryOf(target);
    if (!e) {
        e = new Entry;
        e->target = target;
        // Counts only for a new entry. A target that already has one keeps its present paused
        // state.
        e->paused = paused;
        target->actionEntry_ = e;
        entries_.push_back(e);
    }
    // Started at its first step, so start values are read then.
    e->records.push_back({Ptr<Action>(action), false, false, false});
    ++e->live;
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Entry* e = target ? entryOf(target) : nullptr;
    if (!e) return;
    for (auto& r : e->records) {
        if (r.removed) continue;
        // Marked before cancel(), and skipped if already marked, so no record is cancelled or
        // counted out twice.
        r.removed = true;
        r.action->cancel();
    }
    e->live = 0;
    if (!updating_) sweep();
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    // The action alone does not tell its target, so all entries are searched. There is no early
    // exit: an action added more than once loses each of its records.
    for (auto* e : entries_)
        for (auto& r : e->records)
            if (!r.removed && r.action.get() == action) {
                r.removed = true;
                r.action->cancel();
                --e->live;
            }
    if (!updating_) sweep();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Entry* e = target ? entryOf(target) : nullptr;
    if (!e) return;
    for (auto& r : e->records)
        if (!r.removed && r.action->getTag() == tag) {
            r.removed = true;
            r.action->cancel();
            --e->live;
            // Only the first live match goes, the one added earliest. Others with the same tag run
            // on.
            break;
        }
    if (!updating_) sweep();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Entry* e = target ? entryOf(target) : nullptr;
    if (!e) return nullptr;
    for (auto& r : e->records)
        if (!r.removed && r.action->getTag() == tag) return r.action.get();
    return nullptr;
}

int ActionManager::numberOfRunningActions(const Node* target) const {
    Entry* e = target ? entryOf(target) : nullptr;
    return e ? e->live : 0;
}

void ActionManager::pauseTarget(Node* target) {
    // Without an entry there is nowhere to keep the state, so addAction() is told it when it makes
    // one. The target must not be null here.
    if (Entry* e = entryOf(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* e = entryOf(target)) e->paused = false;
}

void ActionManager::forgetTarget(Node* target) {
    Entry* e = entryOf(target);
    if (!e) return;
    // Both links are cut at once, before the entry itself goes, so neither side is left pointing
    // at the other while the sweep is put off.
    target->actionEntry_ = nullptr;
    e->target = nullptr;
    for (auto& r : e->records) {
        if (!r.removed) r.action->cancel();
        r.removed = true;
    }
    e->live = 0;
    if (!updating_) sweep();
}

void ActionManager::update(double dt) {
    updating_ = true;
    // Only records present now are stepped. An action added by a callback waits for the next
    // update instead of receiving a dt from before it existed.
    for (auto* e : entries_)
        for (auto& r : e->records) r.eligible = true;

    // Entries added during the loop hold no eligible record yet.
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry* e = entries_[i];
        if (!e->target || e->paused) continue;
        Ptr<Node> guard(e->target);  // a callback may remove the node
        // Goes by index and looks the record up anew each time, since a callback that adds an
        // action can make the vector move its records.
        for (size_t j = 0; j < e->records.size(); ++j) {
            // Asked again before each action, as the one before it may have paused the target or
            // cut it loose.
            if (!e->target || e->paused) break;
            if (!e->records[j].eligible || e->records[j].removed) continue;
            Ptr<Action> a = e->records[j].action;
            if (!e->records[j].started) {
                e->records[j].started = true;
                a->startWithTarget(e->target);
            }
            a->step(dt);
            // Removed by its own callback: it has already been cancelled and taken off the live
            // count, so the ending below must not do it again.
            if (e->records[j].removed) continue;
            if (a->isDone()) {
                e->records[j].removed = true;
                --e->live;
                a->stop();
            }
        }
    }
    updating_ = false;
    sweep();
}

// Releasing an action can free a node that one of its callbacks held, and
// that node's destructor comes back here through forgetTarget. So the
// bookkeeping is done first and the actions are released last, and a call
// made while releasing only asks for one more pass.
void ActionManager::sweep() {
    if (sweeping_) {
        sweepAgain_ = true;
        return;
    }
    sweeping_ = true;
    do {
        sweepAgain_ = false;
        // Holds the last references until the lists are in order. Being local to the pass, it is
        // not touched by calls that come back in.
        std::vector<Ptr<Action>> released;
        for (auto* e : entries_) {
            auto& rs = e->records;
            for (auto& r : rs)
                if (r.removed) released.push_back(std::move(r.action));
            rs.erase(std::remove_if(rs.begin(), rs.end(), [](const Record& r) { return r.removed; }), rs.end());
        }
        std::vector<Entry*> finished;
        auto keep = entries_.begin();
        for (auto* e : entries_) {
            if (e->target && !e->records.empty()) {
                *keep++ = e;
            } else {
                // The target gets a fresh entry with its next action, and the paused state held
                // here goes with the old one.
                if (e->target) e->target->actionEntry_ = nullptr;
                finished.push_back(e);
            }
        }
        entries_.erase(keep, entries_.end());
        for (auto* e : finished) delete e;
        // Runs while sweeping_ is still set, so a removal caused by a destructor sets sweepAgain_
        // and does not change the lists under this pass.
        released.clear();
    } while (sweepAgain_);
    sweeping_ = false;
}

void ActionManager::removeAll() {
    std::vector<Entry*> entries;
    // Emptied first, so that whatever the releases set off finds no entries here.
    entries.swap(entries_);
    std::vector<Ptr<Action>> released;
    for (auto* e : entries) {
        if (e->target) e->target->actionEntry_ = nullptr;
        for (auto& r : e->records) released.push_back(std::move(r.action));
        delete e;
    }
    released.clear();  // nodes freed now find no entry of theirs
}

}  // namespace eng
