// Per square tile of the frame, a copy of what the frame's first calls draw
// there, kept while none of those calls changes in that tile. A damaged
// tile whose changes all lie above its copy is drawn from the copy and the
// calls from its level on, not from the backdrop and every call above it:
// a burst of particles over a stage of a hundred still layers redraws the
// burst, not the stage.
//
// Only the bookkeeping is here, and it is done only where the frame's
// changes fall (the tiles the damage marks anyway); the renderer draws and
// copies. A tile's level is the index of the first call its copy leaves
// out, in this frame's calls; tiles share a few levels, so carrying them
// over to the next frame's calls costs a handful of steps, not one a tile.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "engine/Types.h"

namespace eng {

class UnderCopies {
public:
    static constexpr int kNone = -1;

    // Tiles of `side` pixels over a `w` x `h` frame; a new size forgets all.
    void resize(int w, int h, int side);
    void forget();

    // Starts a frame whose calls were matched to the last frame's:
    // `carried[j]` is where this frame's calls take up after the last
    // frame's first `j` calls (the index after the last of them kept), for j
    // up to the last frame's count. What each tile changes this frame is
    // then told by `changed` and `left`.
    void carry(const std::vector<int>& carried);
    // This frame's call `call` draws differently in the tiles of `pixels`
    // (`hiddenBy`: per tile, this frame's last call that hides all of it).
    // Calls come in their order, then the last frame's calls that left.
    void changed(const PixelBox& pixels, int call, const std::vector<int>& hiddenBy) {
        eachTile(pixels, [&](size_t t, Tile& tile) {
            const int by = hiddenBy[t];
            // Drawn over by a later call that hides all of the tile, it
            // changes no pixel of the frame (and is not the tile's lowest
            // change), but it does change a copy under that call.
            if (by <= call && tile.stamp != frame_) {
                tile.stamp = frame_;
                tile.lowest = call;
            }
            // Unless a call the copy holds, and that stays as it was, hides
            // all of the tile over the change.
            if (tile.slot) {
                const int level = levels_[tile.slot].now;
                if (call < level && !(by > call && by < level)) drop(tile);
            }
        });
    }
    // The last frame's call `lastCall`, gone from this frame, drew in the
    // tiles of `pixels`; this frame's calls take up after it at `now`.
    void left(const PixelBox& pixels, int lastCall, int now, const std::vector<int>& lastHiddenBy) {
        eachTile(pixels, [&](size_t t, Tile& tile) {
            const int by = lastHiddenBy[t];
            if (by <= lastCall && (tile.stamp != frame_ || now < tile.lowest)) {
                tile.stamp = frame_;
                tile.lowest = now;
            }
            // A call that hid all the tile over it and stays as it was still
            // does: were it gone or changed, it would drop the copy itself.
            if (tile.slot) {
                const int level = levels_[tile.slot].before;
                if (lastCall < level && !(by > lastCall && by < level)) drop(tile);
            }
        });
    }

    // The level of a tile's copy (kNone: none).
    int level(size_t tile) const { return tiles_[tile].slot ? levels_[tiles_[tile].slot].now : kNone; }
    // The lowest of this frame's calls that draws differently in the tile
    // and shows there (INT_MAX: none).
    int lowestChange(size_t tile) const { return tiles_[tile].stamp == frame_ ? tiles_[tile].lowest : INT_MAX; }
    // The tile's copy is to hold the first `level` calls, copied as the
    // frame is drawn. False (no copy to take) when too many levels are held
    // already.
    bool take(size_t tile, int level);

private:
    struct Tile {
        int lowest = INT_MAX;  // while `stamp` is this frame's
        uint32_t stamp = 0;
        uint8_t slot = 0;  // its level's entry; 0: no copy
    };
    template <class Each>
    void eachTile(const PixelBox& b, Each each) {
        const int x0 = (b.x0 > 0 ? b.x0 : 0) / side_, y0 = (b.y0 > 0 ? b.y0 : 0) / side_;
        const int x1 = ((b.x1 < w_ ? b.x1 : w_) + side_ - 1) / side_, y1 = ((b.y1 < h_ ? b.y1 : h_) + side_ - 1) / side_;
        for (int y = y0; y < y1; ++y) {
            const size_t row = size_t(y) * size_t(columns_);
            for (int x = x0; x < x1; ++x) each(row + size_t(x), tiles_[row + size_t(x)]);
        }
    }
    void drop(Tile& tile) {
        --levels_[tile.slot].tiles;
        --held_;
        tile.slot = 0;
    }

    // Levels shared by tiles: where they stand in this frame's calls and
    // the last frame's, and how many tiles hold each. Entry 0 is no copy.
    struct Level {
        int now = kNone, before = kNone;
        int tiles = 0;
    };
    static constexpr size_t kLevels = 64;

    int w_ = 0, h_ = 0, side_ = 1, columns_ = 0;
    std::vector<Tile> tiles_;
    std::vector<Level> levels_ = std::vector<Level>(kLevels);
    // The entry the last copy was taken at (most are at one level).
    size_t lastTaken_ = 0;
    uint32_t frame_ = 1;
    size_t held_ = 0;
};

}  // namespace eng
