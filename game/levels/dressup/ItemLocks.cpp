/*
 * Holds each item's lock twice: as an int in the store, which outlasts the visit, and as a badge
 * whose opacity and visibility steer the running scene. initKeys and addBadge come before
 * applyStored, which carries the stored state onto the badges. After that show, the hide methods
 * and isLocked look at badges alone, while unlock updates both records.
 */
#include "levels/dressup/ItemLocks.h"

#include <utility>

#include "engine/Store.h"
#include "engine/Trace.h"
#include "frame/Globals.h"
#include "levels/LevelHelpers.h"

namespace {

constexpr int kFree = 0;  // badge opacity of an item free for the visit
constexpr int kUnlocked = 1;

}  // namespace

ItemLocks::ItemLocks(std::string keyFormat, std::vector<int> keyedItems)
    : keyFormat_(std::move(keyFormat)), keyedItems_(std::move(keyedItems)) {
    badges_.resize(keyedItems_.size());
    for (size_t c = 0; c < keyedItems_.size(); ++c) badges_[c].assign(keyedItems_[c], nullptr);
}

int ItemLocks::keyedItems(int c) const {
    if (c < 1 || c > categories()) return 0;
    return keyedItems_[c - 1];
}

std::string ItemLocks::key(int c, int k) const {
    // The category goes in first, leaving the second placeholder for the item: category 2, item 5
    // turns "%d_%d" into "2_5".
    return level_helpers::numbered(level_helpers::numbered(keyFormat_, c), k);
}

void ItemLocks::initKeys() const {
    eng::Store& store = eng::Store::get();
    for (int c = 1; c <= categories(); ++c) {
        for (int k = 1; k <= keyedItems(c); ++k) {
            if (k < kFirstLockedItem) store.setInt(key(c, k), kUnlocked);
            else if (store.getInt(key(c, k), 0) == 0) store.setInt(key(c, k), 0);
        }
    }
}

eng::Sprite* ItemLocks::badge(int c, int k) const {
    if (k < 1 || k > keyedItems(c)) return nullptr;
    return badges_[c - 1][k - 1];
}

void ItemLocks::addBadge(int c, int k, eng::Node* thumb, eng::Vec2 at, int z) {
    if (k < 1 || k > keyedItems(c)) {
        eng::trace::error("item locks: no item " + std::to_string(k) + " in category " + std::to_string(c));
        return;
    }
    auto badge = eng::Sprite::create("videoadbtn.png");
    badge->setPosition(at);
    badge->setVisible(false);
    thumb->addChild(badge, z);
    badges_[c - 1][k - 1] = badge.get();
}

void ItemLocks::applyStored(int startCategory, int first, int last) {
    badgesOn_ = LockManage;
    // A startCategory of 0 shows nothing, because keyedItems(0) is 0 and badge() then returns
    // null.
    if (badgesOn_) show(startCategory, first, last);
    eng::Store& store = eng::Store::get();
    for (int c = 1; c <= categories(); ++c) {
        for (int k = 1; k <= keyedItems(c); ++k) {
            eng::Sprite* b = badge(c, k);
            if (!b) continue;
            // Items 1 and 2 may have badges too; initKeys has stored 1 for them, so they are freed
            // here.
            if (!badgesOn_ || store.getInt(key(c, k), 0) == kUnlocked) {
                b->setOpacity(kFree);
                b->setVisible(false);
            }
        }
    }
}

void ItemLocks::hideAll() {
    for (int c = 1; c <= categories(); ++c) hideCategory(c);
}

void ItemLocks::hideCategory(int c) {
    for (int k = 1; k <= keyedItems(c); ++k)
        if (eng::Sprite* b = badge(c, k)) b->setVisible(false);
}

void ItemLocks::show(int c, int first, int last) {
    if (!badgesOn_) return;
    for (int k = first; k <= last; ++k)
        if (eng::Sprite* b = badge(c, k); b && b->getOpacity() != kFree) b->setVisible(true);
}

// Answers from visibility, not the store: an item of a category that is not on show reads as
// unlocked even while its key is 0.
bool ItemLocks::isLocked(int c, int k) const {
    eng::Sprite* b = badge(c, k);
    return b && b->isVisible();
}

// A category out of range has no keyed items, so nothing is written for it.
void ItemLocks::unlock(int c) {
    eng::Store& store = eng::Store::get();
    for (int k = 1; k <= keyedItems(c); ++k) {
        store.setInt(key(c, k), kUnlocked);
        if (eng::Sprite* b = badge(c, k)) {
            b->setOpacity(kFree);
            b->setVisible(false);
        }
    }
}
