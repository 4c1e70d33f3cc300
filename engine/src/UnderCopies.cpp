/*
 * Groups the tiles of an area by level through a small table of slots: a tile stores a slot number
 * and the slot stores the level. take() puts a tile in its level's slot, and carry() renumbers the
 * slots for a new frame, leaving their tiles' slot numbers alone. Slot 0 means the tile holds
 * nothing.
 */
#include "engine/UnderCopies.h"

#include <algorithm>

namespace eng {

void UnderCopies::resize(int w, int h, int side) {
    if (w == w_ && h == h_ && side == side_ && !tiles_.empty()) return;
    w_ = w;
    h_ = h;
    side_ = side;
    // Rounds up so that a partial tile at the edge counts: 130 wide with side 64 gives 3 columns.
    columns_ = (w + side - 1) / side;
    tiles_.assign(size_t(columns_) * size_t((h + side - 1) / side), Tile{});
    forget();
}

void UnderCopies::forget() {
    if (held_ > 0)
        for (Tile& t : tiles_) t.slot = 0;
    std::fill(levels_.begin(), levels_.end(), Level{});
    held_ = 0;
}

void UnderCopies::carry(const std::vector<int>& carried) {
    // A new frame: no tile's lowest change is known yet.
    if (++frame_ == 0) {
        for (Tile& t : tiles_) t.stamp = 0;
        frame_ = 1;
    }
    for (size_t s = 1; s < kLevels; ++s) {
        Level& l = levels_[s];
        l.before = l.now;
        if (l.tiles > 0) l.now = size_t(l.now) < carried.size() ? carried[size_t(l.now)] : kNone;
    }
}

bool UnderCopies::take(size_t tile, int level) {
    Tile& t = tiles_[tile];
    if (t.slot && levels_[t.slot].now == level) return true;
    size_t s = lastTaken_;
    if (!s || levels_[s].tiles == 0 || levels_[s].now != level) {
        size_t free = 0, same = 0;
        for (size_t k = 1; k < kLevels && !same; ++k) {
            if (levels_[k].tiles > 0 && levels_[k].now == level) same = k;
            else if (levels_[k].tiles == 0 && !free) free = k;
        }
        s = same ? same : free;
        // The tile keeps what it held, since its old slot is dropped only after this point.
        if (!s) return false;
    }
    if (t.slot) drop(t);
    if (levels_[s].tiles == 0) levels_[s] = Level{level, level, 0};
    ++levels_[s].tiles;
    ++held_;
    t.slot = uint8_t(s);
    lastTaken_ = s;
    return true;
}

}  // namespace eng
