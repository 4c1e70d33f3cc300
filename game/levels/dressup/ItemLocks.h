// The item locks of an item-selection scene: one stored int per item
// (1 unlocked, 0 locked; a key never written reads 0) and a badge
// "videoadbtn.png" per item, hung on the thumbnail that shows the item.
// Items 1 and 2 are always free. Whether a visit shows badges at all is
// decided once, when the stored state is applied, by LockManage (a rewarded
// video has loaded since launch): without one every item is free for the
// whole visit.
//
// A badge's state: visible = locked and on show (a tap opens the video
// popup); hidden at 255 = locked, not on show; hidden at 0 = free for the
// rest of the visit, never shown again.
#pragma once

#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Types.h"

class ItemLocks {
public:
    // Items below this one never lock.
    static constexpr int kFirstLockedItem = 3;

    // `keyFormat` takes the category, then the item, both from 1;
    // keyedItems[c - 1] is how many items of category c have keys.
    ItemLocks(std::string keyFormat, std::vector<int> keyedItems);

    int categories() const { return static_cast<int>(keyedItems_.size()); }
    int keyedItems(int c) const;
    std::string key(int c, int k) const;

    // Run at every visit: items 1 and 2 are written 1; a later item's key
    // is created as 0 when it reads 0, and any other value is left alone.
    // Nothing is flushed.
    void initKeys() const;

    // The badge of item k of category c, on `thumb` at `at` (the thumb's own
    // coordinates), hidden.
    void addBadge(int c, int k, eng::Node* thumb, eng::Vec2 at, int z = 0);
    // Once the badges exist: takes the LockManage snapshot, shows items
    // first..last of `startCategory` when badges are on, then frees (0 and
    // hidden) the badges of unlocked keys, and every badge when they are off.
    void applyStored(int startCategory, int first, int last);

    void hideAll();
    // Hides category c's badges only.
    void hideCategory(int c);
    // When badges are on: shows category c's badges of items first..last
    // that are not free.
    void show(int c, int first, int last);
    // The badge of (c, k) is on show.
    bool isLocked(int c, int k) const;
    // Every key of category c written 1 and its badges freed. No flush.
    void unlock(int c);

    bool badgesOn() const { return badgesOn_; }
    // nullptr when (c, k) has no badge.
    eng::Sprite* badge(int c, int k) const;

private:
    std::string keyFormat_;
    std::vector<int> keyedItems_;
    std::vector<std::vector<eng::Sprite*>> badges_;  // [c - 1][k - 1]
    bool badgesOn_ = false;
};
