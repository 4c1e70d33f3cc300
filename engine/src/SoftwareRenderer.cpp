#include "engine/SoftwareRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/ScrollView.h"
#include "engine/Trace.h"

namespace eng {

namespace {

// Damage is kept in square tiles of this many pixels (8 redrew less around
// particles but cost more than it saved).
constexpr int kTile = 16;
// Above this share of the frame damaged, drawing it whole is cheaper than
// clipping every call.
constexpr double kWholeShare = 0.7;

// A layer over at least this share of the frame that keeps changing has
// the calls under it kept flattened, in the underlay.
constexpr double kLayerShare = 0.7;
// Tiles keep copies of what lies under their changes while the calls above
// the backdrop that stay as they were cover at least this many frames.
constexpr double kCopiesShare = 2;

const Color4B kBackground{0, 0, 0, 255};

// Whether a call paints every pixel of the canvas opaquely, so what lies
// under it never shows.
bool coversOpaquely(const DrawOp& d, const PixelBox& whole) {
    if (d.box != whole || d.op != BlendOp::Over || !(d.alpha >= 1)) return false;
    if (d.transform.b != 0 || d.transform.c != 0) return false;
    if (d.kind == DrawOp::Kind::Fill) return d.color.a == 255;
    return d.kind == DrawOp::Kind::Texture && d.texture && d.texture->isOpaque();
}

// The pixels a call can draw differently now that its picture's texels
// changed since `lastVersion`, as a few boxes.
std::vector<PixelBox> changedPixels(const Canvas& frame, const DrawOp& call, uint64_t lastVersion) {
    std::vector<PixelBox> parts;
    call.texture->changedPartsSince(lastVersion, parts);
    for (PixelBox& part : parts) part = frame.pixelsFor(call, part);
    return parts;
}

bool meets(const PixelBox& a, const PixelBox& b) {
    return std::max(a.x0, b.x0) < std::min(a.x1, b.x1) && std::max(a.y0, b.y0) < std::min(a.y1, b.y1);
}

// The indices of a longest strictly increasing subsequence of `values`
// (entries of -1 never take part), as flags.
std::vector<bool> longestIncreasing(const std::vector<int>& values) {
    std::vector<int> tailValue, tailIndex, previous(values.size(), -1);
    for (size_t i = 0; i < values.size(); ++i) {
        int v = values[i];
        if (v < 0) continue;
        size_t at = size_t(std::lower_bound(tailValue.begin(), tailValue.end(), v) - tailValue.begin());
        previous[i] = at > 0 ? tailIndex[at - 1] : -1;
        if (at == tailValue.size()) {
            tailValue.push_back(v);
            tailIndex.push_back(int(i));
        } else {
            tailValue[at] = v;
            tailIndex[at] = int(i);
        }
    }
    std::vector<bool> kept(values.size(), false);
    for (int i = tailIndex.empty() ? -1 : tailIndex.back(); i >= 0; i = previous[size_t(i)]) kept[size_t(i)] = true;
    return kept;
}

// The last frame's calls by hash, each hash's calls in the order they
// were added (a frame has a few hundred calls: one table, no allocation
// per entry, one probe for most lookups).
class HashChains {
public:
    // For up to `count` entries, of indices below `indices`.
    HashChains(size_t count, size_t indices) : next_(indices, -1) {
        size_t size = 16;
        while (size < 2 * count) size *= 2;
        slots_.assign(size, Slot{});
        mask_ = size - 1;
    }

    bool empty() const { return added_ == 0; }

    // Adds `index` (each at most once) after those of its hash.
    void add(size_t hash, int index) {
        Slot& s = slotOf(hash);
        if (s.first < 0) {
            s.hash = hash;
            s.first = index;
        } else {
            next_[size_t(s.last)] = index;
        }
        s.last = index;
        ++added_;
    }

    // The first of `hash`'s entries that `fits`, taken out; -1 when none.
    template <class Fits>
    int takeFirst(size_t hash, Fits fits) {
        Slot* found = find(hash);
        if (!found) return -1;
        Slot& s = *found;
        int before = -1;
        for (int k = s.first; k >= 0; before = k, k = next_[size_t(k)]) {
            if (!fits(k)) continue;
            if (before < 0) s.first = next_[size_t(k)];
            else next_[size_t(before)] = next_[size_t(k)];
            if (s.last == k) s.last = before;
            return k;
        }
        return -1;
    }

private:
    struct Slot {
        size_t hash = 0;
        int first = -1, last = -1;
        bool used = false;
    };
    size_t home(size_t hash) const { return (hash ^ (hash >> 32)) & mask_; }
    Slot& slotOf(size_t hash) {
        size_t at = home(hash);
        while (slots_[at].used && slots_[at].hash != hash) at = (at + 1) & mask_;
        slots_[at].used = true;
        slots_[at].hash = hash;
        return slots_[at];
    }
    Slot* find(size_t hash) {
        for (size_t at = home(hash); slots_[at].used; at = (at + 1) & mask_)
            if (slots_[at].hash == hash) return &slots_[at];
        return nullptr;
    }

    std::vector<Slot> slots_;
    std::vector<int> next_;
    size_t mask_ = 0;
    size_t added_ = 0;
};

}  // namespace

// Marks damaged pixels in square tiles and turns them into a few boxes.
class SoftwareRenderer::TileMask {
public:
    TileMask(int w, int h)
        : w_(w), h_(h), columns_((w + kTile - 1) / kTile), rows_((h + kTile - 1) / kTile),
          tiles_(size_t(columns_) * size_t(rows_), 0) {}

    void mark(const PixelBox& b) {
        auto [x0, y0, x1, y1] = tilesTouched(b);
        if (x1 <= x0) return;
        for (int y = y0; y < y1; ++y)
            std::fill(tiles_.begin() + y * columns_ + x0, tiles_.begin() + y * columns_ + x1, uint8_t(1));
        marked_ = marked_ || y1 > y0;
    }
    void markTile(size_t t) {
        tiles_[t] = 1;
        marked_ = true;
    }
    // Marks the tiles of `b` but those that a later call than `call` hides
    // (`hiddenBy`: per tile, the last call that hides all of it, or -1).
    void mark(const PixelBox& b, int call, const std::vector<int>& hiddenBy) {
        auto [x0, y0, x1, y1] = tilesTouched(b);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                size_t t = size_t(y) * size_t(columns_) + size_t(x);
                if (hiddenBy[t] <= call) {
                    tiles_[t] = 1;
                    marked_ = true;
                }
            }
    }

    // Marks the tiles of `b` but those that `skips` (by tile index).
    template <class Skips>
    void markBut(const PixelBox& b, Skips skips) {
        auto [x0, y0, x1, y1] = tilesTouched(b);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                size_t t = size_t(y) * size_t(columns_) + size_t(x);
                if (skips(t)) continue;
                tiles_[t] = 1;
                marked_ = true;
            }
    }

    // The runs of tiles that `call` hides all of: those wholly inside its
    // box (a tile at the frame's edge ends there) under its opaque pixels.
    std::vector<TileRun> hiddenRuns(const DrawOp& d) const {
        std::vector<TileRun> runs;
        if (!d.hides) return runs;
        auto [x0, y0, x1, y1] = tilesInside(d.box);
        if (x1 <= x0) return runs;
        // Wholly opaque: every tile inside, with no texel asked.
        if (d.kind == DrawOp::Kind::Fill ||
            (d.texture && d.texture->opaqueOver({0, 0, d.texture->width(), d.texture->height()}))) {
            for (int y = y0; y < y1; ++y) runs.push_back({y, x0, x1});
            return runs;
        }
        // A row's hidden tiles mostly make one run between its ends (a
        // panel's rounded corners): its first and last are looked for tile
        // by tile, and what lies between them asked at once.
        // A resampled picture's texels under each column and row of tiles
        // are worked out once.
        const DrawOp::Resampling& r = d.resampling;
        std::vector<int> across, down;
        if (r.on()) {
            across.resize(size_t(2 * (x1 - x0)));
            for (int x = x0; x < x1; ++x)
                r.across(x * kTile, std::min((x + 1) * kTile, w_), across[size_t(2 * (x - x0))], across[size_t(2 * (x - x0) + 1)]);
            down.resize(size_t(2 * (y1 - y0)));
            for (int y = y0; y < y1; ++y)
                r.down(y * kTile, std::min((y + 1) * kTile, h_), down[size_t(2 * (y - y0))], down[size_t(2 * (y - y0) + 1)]);
        }
        auto hides = [&](int y, int from, int to) {
            if (!r.on())
                return d.hidesAll({from * kTile, y * kTile, std::min(to * kTile, w_), std::min((y + 1) * kTile, h_)});
            const int* a = &across[size_t(2 * (from - x0))];
            const int* b = &across[size_t(2 * (to - 1 - x0))];
            const int* c = &down[size_t(2 * (y - y0))];
            const PixelBox texels{std::max(std::min(a[0], b[0]), r.sampled.x0), std::max(c[0], r.sampled.y0),
                                  std::min(std::max(a[1], b[1]), r.sampled.x1), std::min(c[1], r.sampled.y1)};
            return d.texture->opaqueOver(texels);
        };
        for (int y = y0; y < y1; ++y) {
            int first = x0;
            while (first < x1 && !hides(y, first, first + 1)) ++first;
            if (first == x1) continue;
            int last = x1 - 1;
            while (last > first && !hides(y, last, last + 1)) --last;
            if (last - first < 2 || hides(y, first + 1, last)) {
                runs.push_back({y, first, last + 1});
                continue;
            }
            for (int x = first; x <= last; ++x) {
                if (x != first && x != last && !hides(y, x, x + 1)) continue;
                if (!runs.empty() && runs.back().y == y && runs.back().x1 == x) ++runs.back().x1;
                else runs.push_back({y, x, x + 1});
            }
        }
        return runs;
    }

    // The same for a call drawn from a newer version of its picture, from
    // its runs of the last frame (`before`, its box then `lastBox`): only
    // the tiles that meet `changed` (the pixels it can now draw
    // differently) or lay outside the last box are asked again (a stroke
    // across a scratch layer asks about the tiles along it).
    std::vector<TileRun> hiddenRunsAfter(const DrawOp& d, const std::vector<TileRun>& before, const PixelBox& lastBox,
                                         const std::vector<PixelBox>& changed) const {
        if (!d.hides || d.kind != DrawOp::Kind::Texture || !d.texture) return hiddenRuns(d);
        auto [x0, y0, x1, y1] = tilesInside(d.box);
        if (x1 <= x0 || y1 <= y0 || d.texture->opaqueOver({0, 0, d.texture->width(), d.texture->height()}))
            return hiddenRuns(d);
        const PixelBox was = tilesInside(lastBox);
        const int columns = x1 - x0;
        enum : uint8_t { Shown, Hidden, Ask };
        std::vector<uint8_t> state(size_t(columns) * size_t(y1 - y0), Ask);
        auto at = [&](int x, int y) -> uint8_t& { return state[size_t(y - y0) * size_t(columns) + size_t(x - x0)]; };
        for (int y = std::max(y0, was.y0); y < std::min(y1, was.y1); ++y)
            for (int x = std::max(x0, was.x0); x < std::min(x1, was.x1); ++x) at(x, y) = Shown;
        for (const TileRun& r : before)
            if (r.y >= y0 && r.y < y1)
                for (int x = std::max(r.x0, x0); x < std::min(r.x1, x1); ++x) at(x, r.y) = Hidden;
        for (const PixelBox& c : changed) {
            auto [cx0, cy0, cx1, cy1] = tilesTouched(c);
            for (int y = std::max(cy0, y0); y < std::min(cy1, y1); ++y)
                for (int x = std::max(cx0, x0); x < std::min(cx1, x1); ++x) at(x, y) = Ask;
        }
        std::vector<TileRun> runs;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                uint8_t& t = at(x, y);
                if (t == Ask)
                    t = d.hidesAll({x * kTile, y * kTile, std::min((x + 1) * kTile, w_), std::min((y + 1) * kTile, h_)})
                            ? Hidden
                            : Shown;
                if (t != Hidden) continue;
                if (!runs.empty() && runs.back().y == y && runs.back().x1 == x) ++runs.back().x1;
                else runs.push_back({y, x, x + 1});
            }
        return runs;
    }

    // Whether every tile `b` touches is hidden by a call after `call` and
    // before `before`: what the call draws there is drawn over.
    bool drawnOver(const PixelBox& b, int call, const std::vector<int>& hiddenBy, int before) const {
        return allHidden(b, hiddenBy, [&](int by) { return by > call && by < before; });
    }
    // Whether every tile `b` touches is hidden (`hiddenBy`) by a call that
    // `counts`.
    template <class Counts>
    bool allHidden(const PixelBox& b, const std::vector<int>& hiddenBy, Counts counts) const {
        auto [x0, y0, x1, y1] = tilesTouched(b);
        if (x1 <= x0 || y1 <= y0) return false;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (!counts(hiddenBy[size_t(y) * size_t(columns_) + size_t(x)])) return false;
        return true;
    }

    // Per tile, the last call that hides all of it (-1: none), from each
    // call's runs.
    std::vector<int> hiddenBy(const std::vector<std::vector<TileRun>>& runs) const {
        std::vector<int> by(tiles_.size(), -1);
        for (size_t i = 0; i < runs.size(); ++i)
            for (const TileRun& r : runs[i])
                std::fill(by.begin() + r.y * columns_ + r.x0, by.begin() + r.y * columns_ + r.x1, int(i));
        return by;
    }

    // Marks the tiles of `boxes` (whole tiles) but those that a call from
    // `from` on hides all of: a copy from the backdrop there is drawn over.
    // Returns whether any tile of them was left unmarked.
    bool markUnhidden(const std::vector<PixelBox>& boxes, const std::vector<int>& hiddenBy, int from,
                      int below = std::numeric_limits<int>::max()) {
        bool skipped = false;
        for (const PixelBox& b : boxes) {
            auto [x0, y0, x1, y1] = tilesTouched(b);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    size_t t = size_t(y) * size_t(columns_) + size_t(x);
                    if (hiddenBy[t] >= from && hiddenBy[t] < below) {
                        skipped = true;
                        continue;
                    }
                    tiles_[t] = 1;
                    marked_ = true;
                }
        }
        return skipped;
    }

    // Whether every tile `b` touches is marked, here or in `alsoMarked`
    // (a flag a tile, as these).
    bool allMarked(const PixelBox& b, const std::vector<uint8_t>* alsoMarked = nullptr) const {
        auto [x0, y0, x1, y1] = tilesTouched(b);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                size_t t = size_t(y) * size_t(columns_) + size_t(x);
                if (!tiles_[t] && !(alsoMarked && (*alsoMarked)[t])) return false;
            }
        return true;
    }

    // The runs of tiles `b` touches that are marked neither here nor in
    // `alsoMarked`, cut to the frame.
    std::vector<PixelBox> unmarkedRuns(const PixelBox& b, const std::vector<uint8_t>* alsoMarked) const {
        std::vector<PixelBox> runs;
        auto [x0, y0, x1, y1] = tilesTouched(b);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1;) {
                auto free = [&](int at) {
                    size_t t = size_t(y) * size_t(columns_) + size_t(at);
                    return !tiles_[t] && !(alsoMarked && (*alsoMarked)[t]);
                };
                if (!free(x)) {
                    ++x;
                    continue;
                }
                int end = x + 1;
                while (end < x1 && free(end)) ++end;
                runs.push_back({x * kTile, y * kTile, std::min(end * kTile, w_), std::min((y + 1) * kTile, h_)});
                x = end;
            }
        return runs;
    }

    // The share of the frame's tiles marked.
    double markedShare() const {
        return double(std::count(tiles_.begin(), tiles_.end(), uint8_t(1))) / double(tiles_.size());
    }

    // The marked tiles as boxes: each row's runs of them, a run grown down
    // over the rows below that have the same run. Only marked tiles are
    // redrawn: the layers over a scattering of particles are drawn again
    // only around them, not over the boxes that would hold them all.
    // `whole` is set, and nothing returned, when they cover most of the frame.
    std::vector<PixelBox> boxes(bool& whole, double wholeShare = kWholeShare) {
        whole = false;
        std::vector<PixelBox> boxes;
        if (!marked_) return boxes;
        // The boxes that reach the row above, by where they start.
        std::vector<int> reaching(size_t(columns_), -1), reachingNext(size_t(columns_), -1);
        for (int y = 0; y < rows_; ++y) {
            const uint8_t* row = tiles_.data() + size_t(y) * size_t(columns_);
            std::fill(reachingNext.begin(), reachingNext.end(), -1);
            for (int x = 0; x < columns_;) {
                // Unmarked tiles skipped at once: most of a row is.
                const void* next = std::memchr(row + x, 1, size_t(columns_ - x));
                if (!next) break;
                x = int(static_cast<const uint8_t*>(next) - row);
                int end = x;
                while (end < columns_ && row[end] == 1) ++end;
                int above = reaching[size_t(x)];
                if (above >= 0 && boxes[size_t(above)].x1 == end) {
                    boxes[size_t(above)].y1 = y + 1;
                } else {
                    above = int(boxes.size());
                    boxes.push_back({x, y, end, y + 1});
                }
                reachingNext[size_t(x)] = above;
                x = end;
            }
            std::swap(reaching, reachingNext);
        }
        long area = 0;
        for (PixelBox& b : boxes) {
            b = {b.x0 * kTile, b.y0 * kTile, std::min(b.x1 * kTile, w_), std::min(b.y1 * kTile, h_)};
            area += long(b.width()) * b.height();
        }
        if (double(area) >= wholeShare * double(w_) * double(h_)) {
            whole = true;
            return {};
        }
        return boxes;
    }

private:
    // The tiles wholly inside `b` (a tile at the frame's edge ends there),
    // as a box of tiles.
    PixelBox tilesInside(const PixelBox& b) const {
        return {(std::max(b.x0, 0) + kTile - 1) / kTile, (std::max(b.y0, 0) + kTile - 1) / kTile,
                b.x1 >= w_ ? columns_ : std::max(b.x1, 0) / kTile, b.y1 >= h_ ? rows_ : std::max(b.y1, 0) / kTile};
    }
    // The tiles any pixel of `b` inside the frame lies in, as a box of tiles.
    PixelBox tilesTouched(const PixelBox& b) const {
        return {std::max(b.x0, 0) / kTile, std::max(b.y0, 0) / kTile, (std::min(b.x1, w_) + kTile - 1) / kTile,
                (std::min(b.y1, h_) + kTile - 1) / kTile};
    }

    int w_, h_, columns_, rows_;
    std::vector<uint8_t> tiles_;
    bool marked_ = false;
};

// For each call of this frame, the last frame's call it is (-1: none);
// `kept` those of the pairs that stay in the same order, and `newerPixels`
// the pairs that draw a newer version of the same picture. `lastKept` and
// `now` give the same from the last frame's side.
struct SoftwareRenderer::Matching {
    std::vector<int> matched;
    std::vector<bool> kept, newerPixels;
    std::vector<bool> lastKept;
    std::vector<int> now;
};

SoftwareRenderer::SoftwareRenderer() = default;
SoftwareRenderer::~SoftwareRenderer() = default;

SoftwareRenderer::Matching SoftwareRenderer::match(const std::vector<DrawOp>& calls, const std::vector<size_t>& hashes) const {
    // Each new call takes the first unused identical call of the last frame;
    // of those pairs, the longest run in the same order stays as it was.
    Matching m;
    m.matched.assign(calls.size(), -1);
    m.newerPixels.assign(calls.size(), false);
    std::vector<bool> taken(lastCalls_.size(), false);
    HashChains byHash(lastCalls_.size(), lastCalls_.size());
    for (size_t i = 0; i < lastCalls_.size(); ++i) byHash.add(lastHashes_[i], int(i));
    for (size_t i = 0; i < calls.size(); ++i) {
        int k = byHash.takeFirst(hashes[i], [&](int k) {
            return !taken[size_t(k)] && lastCalls_[size_t(k)].sameDrawing(calls[i]);
        });
        if (k < 0) continue;
        m.matched[i] = k;
        taken[size_t(k)] = true;
    }
    // A call left over that draws a newer version of a picture a left-over
    // call of the last frame drew, the same way, changed only where the
    // picture did (a render texture drawn into).
    HashChains byPlace(lastCalls_.size() - size_t(std::count(taken.begin(), taken.end(), true)), lastCalls_.size());
    for (size_t i = 0; i < lastCalls_.size(); ++i)
        if (!taken[i] && lastCalls_[i].kind != DrawOp::Kind::Fill) byPlace.add(lastCalls_[i].hash(false), int(i));
    for (size_t i = 0; i < calls.size() && !byPlace.empty(); ++i) {
        if (m.matched[i] >= 0 || !calls[i].texture) continue;
        int k = byPlace.takeFirst(calls[i].hash(false), [&](int k) {
            return !taken[size_t(k)] && calls[i].sameButPixels(lastCalls_[size_t(k)]);
        });
        if (k < 0) continue;
        m.matched[i] = k;
        taken[size_t(k)] = true;
        m.newerPixels[i] = true;
    }
    m.kept = longestIncreasing(m.matched);
    m.lastKept.assign(lastCalls_.size(), false);
    m.now.assign(lastCalls_.size(), -1);
    for (size_t i = 0; i < calls.size(); ++i)
        if (m.kept[i]) {
            m.lastKept[size_t(m.matched[i])] = true;
            m.now[size_t(m.matched[i])] = int(i);
        }
    return m;
}

size_t SoftwareRenderer::settledCalls(const std::vector<DrawOp>& calls, const Matching& m, const TileMask& tiles,
                                      const std::vector<int>& hiddenBy) {
    // A node counts as changing from the second frame in a row that it
    // changes, and for a while after it last did: a single change (a picture
    // swapped, an item shown) is cheaper drawn into the backdrop than taking
    // everything above it out of the backdrop and back.
    constexpr uint64_t kStillChanging = 30;
    // Calls in a row mostly share their node (a particle system's): its
    // entry is looked up once for them (entries stay put while others are
    // added).
    OwnerHistory* last = nullptr;
    uintptr_t lastOwner = 0;
    auto history = [&](uintptr_t owner) -> OwnerHistory& {
        if (!last || owner != lastOwner) {
            last = &owners_[owner];
            lastOwner = owner;
        }
        return *last;
    };
    auto changed = [&](uintptr_t owner) {
        OwnerHistory& h = history(owner);
        if (h.lastChange == frameIndex_) return;
        if (h.lastChange + 1 == frameIndex_) h.changingUntil = frameIndex_ + kStillChanging;
        h.lastChange = frameIndex_;
    };
    // A change wholly under an opaque picture drawn after it changes no
    // pixel, so it does not count: the hit probe a held tool moves under the
    // background keeps the backdrop as it is.
    const int now = int(calls.size()), before = int(lastCalls_.size());
    for (size_t i = 0; i < calls.size(); ++i)
        if ((!m.kept[i] || m.newerPixels[i]) && !tiles.drawnOver(calls[i].box, int(i), hiddenBy, now))
            changed(calls[i].owner);
    for (size_t j = 0; j < lastCalls_.size(); ++j)
        if (!m.lastKept[j] && !tiles.drawnOver(lastCalls_[j].box, int(j), lastHiddenBy_, before))
            changed(lastCalls_[j].owner);

    size_t settled = calls.size();
    for (size_t i = 0; i < calls.size(); ++i) {
        OwnerHistory& h = history(calls[i].owner);
        h.lastSeen = frameIndex_;
        if (settled == calls.size() && h.changingUntil > frameIndex_) settled = i;
    }
    // Nodes gone for a while are forgotten.
    constexpr uint64_t kForgetAfter = 600;
    if (frameIndex_ % 256 == 0)
        for (auto it = owners_.begin(); it != owners_.end();)
            it = it->second.lastSeen + kForgetAfter < frameIndex_ ? owners_.erase(it) : std::next(it);
    return settled;
}

void SoftwareRenderer::markStale(const PixelBox& b) { markStale(b, staleTiles_); }

void SoftwareRenderer::markStale(const PixelBox& b, std::vector<uint8_t>& stale, uint8_t mark) {
    const int w = frame_->width(), h = frame_->height(), columns = (w + kTile - 1) / kTile;
    const int x0 = std::max(b.x0, 0) / kTile, y0 = std::max(b.y0, 0) / kTile;
    const int x1 = (std::min(b.x1, w) + kTile - 1) / kTile, y1 = (std::min(b.y1, h) + kTile - 1) / kTile;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) stale[size_t(y) * size_t(columns) + size_t(x)] |= mark;
}

void SoftwareRenderer::redrawBackdrop(const std::vector<DrawOp>& calls, size_t count, const std::vector<PixelBox>& boxes) {
    const PixelBox all{0, 0, frame_->width(), frame_->height()};
    const bool covered = count > 0 && coversOpaquely(calls.front(), all);
    for (const PixelBox& b : boxes) backdropRedrawn_ += long(b.width()) * b.height();
    // An opaque picture (a level's background) leaves out the tiles that a
    // later call of the backdrop's hides all of (the figure over it): it is
    // copied, and the copy only gets shorter. Others are drawn whole, as
    // cutting their runs short would blend what they copy. Nor are the
    // calls from the last that hides any looked at.
    const int columns = (frame_->width() + kTile - 1) / kTile;
    int lastHiding = hiddenBy_ && hiding_ ? int(std::min(count, hiding_->size())) - 1 : -1;
    while (lastHiding >= 0 && (*hiding_)[size_t(lastHiding)].empty()) --lastHiding;
    auto draw = [&](size_t i) {
        const DrawOp& d = calls[i];
        if (int(i) < lastHiding && d.hides && d.texture && d.texture->opaqueOver({0, 0, d.texture->width(), d.texture->height()}))
            backdrop_->leaveOutHidden(hiddenBy_, kTile, columns, int(i), int(count));
        else
            backdrop_->leaveOutHidden(nullptr, 0, 0, 0);
        backdrop_->replay(d);
    };
    if (boxes.size() == 1 && boxes.front() == all) {
        if (!covered) backdrop_->clear(kBackground);
        backdrop_->keepResampledAtOnce(true);
        for (size_t i = 0; i < count; ++i) draw(i);
        backdrop_->keepResampledAtOnce(false);
        backdrop_->leaveOutHidden(nullptr, 0, 0, 0);
        std::fill(staleTiles_.begin(), staleTiles_.end(), uint8_t(0));
        return;
    }
    backdrop_->limitTo(&boxes);
    if (!covered)
        for (const PixelBox& b : boxes) backdrop_->fill(b, kBackground);
    for (size_t i = 0; i < count; ++i) draw(i);
    backdrop_->leaveOutHidden(nullptr, 0, 0, 0);
    backdrop_->limitTo(nullptr);
    markUpToDate(staleTiles_, boxes);
}

std::vector<PixelBox> SoftwareRenderer::staleParts(const std::vector<uint8_t>& staleTiles,
                                                 const std::vector<PixelBox>& boxes) const {
    const int w = frame_->width(), h = frame_->height(), columns = (w + kTile - 1) / kTile;
    TileMask stale(w, h);
    bool any = false;
    for (const PixelBox& b : boxes)
        for (int y = std::max(b.y0, 0) / kTile; y < (std::min(b.y1, h) + kTile - 1) / kTile; ++y)
            for (int x = std::max(b.x0, 0) / kTile; x < (std::min(b.x1, w) + kTile - 1) / kTile; ++x)
                if (staleTiles[size_t(y) * size_t(columns) + size_t(x)]) {
                    stale.mark({x * kTile, y * kTile, (x + 1) * kTile, (y + 1) * kTile});
                    any = true;
                }
    if (!any) return {};
    bool whole = false;
    std::vector<PixelBox> parts = stale.boxes(whole);
    if (whole) parts.assign(1, {0, 0, w, h});
    return parts;
}

void SoftwareRenderer::markUpToDate(std::vector<uint8_t>& staleTiles, const std::vector<PixelBox>& boxes) const {
    // The boxes are whole tiles (those at the frame's edge end there).
    const int columns = (frame_->width() + kTile - 1) / kTile;
    for (const PixelBox& b : boxes)
        for (int y = b.y0 / kTile; y < (b.y1 + kTile - 1) / kTile; ++y)
            std::fill(staleTiles.begin() + y * columns + b.x0 / kTile,
                      staleTiles.begin() + y * columns + (b.x1 + kTile - 1) / kTile, uint8_t(0));
}

void SoftwareRenderer::refreshBackdrop(const std::vector<DrawOp>& calls, size_t count, const std::vector<PixelBox>& boxes) {
    std::vector<PixelBox> refresh = staleParts(staleTiles_, boxes);
    if (!refresh.empty()) redrawBackdrop(calls, count, refresh);
}

void SoftwareRenderer::updateBackdrop(const std::vector<DrawOp>& calls, const Matching* m, size_t count,
                                      const std::vector<int>& hiddenBy) {
    const int w = frame_->width(), h = frame_->height();
    const PixelBox all{0, 0, w, h};
    const size_t tiles = size_t((w + kTile - 1) / kTile) * size_t((h + kTile - 1) / kTile);
    if (staleTiles_.size() != tiles) staleTiles_.assign(tiles, 1);
    if (!m) {
        redrawBackdrop(calls, count, {all});
        return;
    }
    // Calls that join the backdrop unchanged lie over all that stays in it,
    // so they are drawn on top of it; where the backdrop changes under them
    // it is drawn again anyway. Or the backdrop is taken from the last
    // frame, but where that drew what it does not hold now, when that costs
    // less (a copy counts as a quarter of drawing each pixel).
    std::vector<size_t> joining;
    double joiningArea = 0;
    for (size_t i = 0; i < count; ++i)
        if (m->kept[i] && size_t(m->matched[i]) >= lastBackdropCalls_) {
            joining.push_back(i);
            joiningArea += double(calls[i].box.width()) * calls[i].box.height();
        }
    // The backdrop changes where one of its calls, then or now, is not
    // matched by one in the same order. Where one it held (or the last frame
    // drew, for a backdrop taken from it) is no longer among its calls, it
    // is out of date, and drawn again only once a frame needs it there: a
    // frame-sized layer leaving it costs nothing until the frame changes
    // under it.
    //
    // A change under an opaque picture of the backdrop's that stays as it
    // was (drawn after it, then and now) leaves the backdrop as it was. A
    // call new to the backdrop that no call it keeps from the last frame
    // lies over (a scratch layer photographed, a layer shown) is drawn on
    // top of it too, rather than everything under it again.
    // What the last frame drew matters only when calls join (most frames,
    // the particles above the backdrop, it is not asked).
    TileMask onBackdrop(w, h), onFrame(w, h);
    const bool joins = !joining.empty();
    const int heldNow = int(count), heldBefore = int(std::min(lastBackdropCalls_, lastCalls_.size()));
    auto keptFromBefore = [&](size_t k) { return m->kept[k] && m->matched[k] < heldBefore; };
    size_t added = 0;
    for (size_t i = 0; i < count; ++i) added += m->kept[i] ? 0 : 1;
    // Beyond a few, each is simply drawn again with all under it.
    constexpr size_t kMostOnTop = 64;
    std::vector<size_t> onTop;
    double onTopArea = 0;
    for (size_t i = 0; i < count; ++i) {
        if (m->kept[i]) {
            if (m->newerPixels[i])
                for (const PixelBox& part :
                     changedPixels(*frame_, calls[i], lastCalls_[size_t(m->matched[i])].textureVersion)) {
                    if (joins) onFrame.mark(part);
                    onBackdrop.mark(part);
                }
            continue;
        }
        const PixelBox changed = calls[i].box;
        if (joins) onFrame.mark(changed);
        if (onBackdrop.drawnOver(changed, int(i), hiddenBy, heldNow)) continue;
        bool under = added > kMostOnTop;
        for (size_t k = i + 1; k < count && !under; ++k)
            under = keptFromBefore(k) && meets(calls[k].box, changed);
        if (under) {
            onBackdrop.mark(changed);
        } else {
            onTop.push_back(i);
            onTopArea += double(changed.width()) * changed.height();
        }
    }
    auto stillHides = [&](int by) {
        return by >= 0 && by < heldBefore && m->lastKept[size_t(by)] && m->now[size_t(by)] < heldNow &&
               !m->newerPixels[size_t(m->now[size_t(by)])];
    };
    // Or where a call drawn on top now hides it: the look photographed
    // into the scratch layer in its place.
    std::vector<uint8_t> drawnOnTop(count, 0);
    for (size_t i : onTop) drawnOnTop[i] = 1;
    auto hidesOnTop = [&](int by) { return by >= 0 && size_t(by) < count && drawnOnTop[size_t(by)]; };
    for (size_t j = 0; j < lastCalls_.size(); ++j)
        if (!m->lastKept[j]) {
            if (joins) onFrame.mark(lastCalls_[j].box);
            if (int(j) < heldBefore &&
                !onBackdrop.allHidden(lastCalls_[j].box, lastHiddenBy_,
                                      [&](int by) { return by > int(j) && stillHides(by); }))
                onBackdrop.markBut(lastCalls_[j].box, [&](size_t t) { return hidesOnTop(hiddenBy[t]); });
        }
    const double frame = double(w) * h;
    // More than a frame's worth (a new scene): drawn again with all under
    // it, unless that is less than half of drawing all the backdrop's calls
    // again (a frame-sized scratch picture photographed over the figure, the
    // new look put under it).
    double allArea = 0;
    if (onTopArea > frame)
        for (size_t i = 0; i < count; ++i) {
            const PixelBox& b = calls[i].box;
            allArea += double(std::max(0, std::min(b.x1, w) - std::max(b.x0, 0))) *
                       std::max(0, std::min(b.y1, h) - std::max(b.y0, 0));
        }
    if (onTopArea > frame && 2 * onTopArea > allArea) {
        for (size_t i : onTop) onBackdrop.mark(calls[i].box);
        onTop.clear();
        onTopArea = 0;
    }
    const bool fromFrame = joins && 0.25 * frame + onFrame.markedShare() * frame <
                                                  joiningArea + onTopArea + onBackdrop.markedShare() * frame;
    TileMask& mask = fromFrame ? onFrame : onBackdrop;
    if (fromFrame) {
        backdrop_->copyFrom(*frame_, {all});
        backdropRedrawn_ += long(w) * h;
        std::fill(staleTiles_.begin(), staleTiles_.end(), uint8_t(0));
    }
    const size_t held = fromFrame ? lastCalls_.size() : std::min(lastBackdropCalls_, lastCalls_.size());
    for (size_t j = 0; j < held; ++j)
        if (m->lastKept[j] && size_t(m->now[j]) >= count) markStale(lastCalls_[j].box);
    bool whole = false;
    std::vector<PixelBox> boxes = mask.boxes(whole);
    if (!fromFrame) {
        // In the frame's order, over what the backdrop kept; not where it
        // is all drawn again anyway, now or once it is needed (a new scene,
        // a layer gone from under one shown).
        // A call drawn on top is drawn only outside the tiles drawn again
        // after it: a picture put in place of one it hides only here and
        // there (the figure's next look) would be drawn whole for nothing.
        std::vector<size_t> over = joining;
        for (size_t i : onTop)
            if (!whole && !mask.allMarked(calls[i].box, &staleTiles_)) over.push_back(i);
        std::sort(over.begin(), over.end());
        std::vector<uint8_t> isOnTop(count, 0);
        for (size_t i : onTop) isOnTop[i] = 1;
        for (size_t i : over) {
            if (isOnTop[i] && !boxes.empty()) {
                const std::vector<PixelBox> outside = mask.unmarkedRuns(calls[i].box, &staleTiles_);
                backdrop_->limitTo(&outside);
                backdrop_->replay(calls[i]);
                backdrop_->limitTo(nullptr);
                for (const PixelBox& b : outside) backdropRedrawn_ += long(b.width()) * b.height();
                continue;
            }
            backdrop_->replay(calls[i]);
            backdropRedrawn_ += long(calls[i].box.width()) * calls[i].box.height();
        }
    }
    if (whole) boxes.assign(1, all);
    if (!boxes.empty()) redrawBackdrop(calls, count, boxes);
}

size_t SoftwareRenderer::changingLayer(const std::vector<DrawOp>& calls, size_t settled, const Matching& m) {
    // A picture drawn into here and there (a scratch texture under a
    // closing popup) keeps changing without moving: the layer sliding or
    // fading above it is the one to keep the calls under, with it among
    // them, changed only where it was drawn into.
    const double frame = double(frame_->width()) * frame_->height();
    size_t drawnInto = 0;
    for (size_t i = settled + 1; i < calls.size(); ++i) {
        const PixelBox& b = calls[i].box;
        if (double(b.width()) * b.height() < kLayerShare * frame) continue;
        auto h = owners_.find(calls[i].owner);
        if (h == owners_.end() || h->second.changingUntil <= frameIndex_) continue;
        if (!m.kept[i] || !m.newerPixels[i]) return i;
        if (drawnInto == 0) drawnInto = i;
    }
    return drawnInto;
}

void SoftwareRenderer::trackUnderlay(const std::vector<DrawOp>& calls, const Matching* m, size_t count) {
    const int w = frame_->width(), h = frame_->height();
    const size_t tiles = size_t((w + kTile - 1) / kTile) * size_t((h + kTile - 1) / kTile);
    if (count == 0 || !m || !underlay_) {
        underlayCalls_ = 0;
        return;
    }
    const bool fresh = underlayCalls_ == 0 || underlayStale_.size() != tiles;
    // What it holds changes where one of its calls, then or now, is not
    // matched by one in the same order, or joins or leaves it: out of date
    // there, and drawn again once a frame copies from it (no hiding by the
    // calls over it: they may go). Made afresh, it is out of date all over,
    // but changes as much as the calls under the layer did.
    const size_t held = fresh ? count : underlayCalls_;
    // Each change is also told by whether its node keeps changing: a call
    // that joins once (a scratch picture photographed under a closing popup)
    // changes the underlay now, not in the frames to come.
    const OwnerHistory* history = nullptr;
    uintptr_t historyOf = 0;
    auto mark = [&](const PixelBox& b, uintptr_t owner) {
        if (!history || owner != historyOf) {
            auto found = owners_.find(owner);
            history = found == owners_.end() ? nullptr : &found->second;
            historyOf = owner;
        }
        const bool keepsChanging = history && history->changingUntil > frameIndex_;
        markStale(b, underlayChanged_, keepsChanging ? kChangedAgain : kChanged);
    };
    underlayChanged_.assign(tiles, 0);
    for (size_t i = 0; i < count; ++i) {
        if (!m->kept[i] || size_t(m->matched[i]) >= held) mark(calls[i].box, calls[i].owner);
        else if (m->newerPixels[i])
            mark(frame_->pixelsFor(calls[i], calls[i].texture->changedSince(lastCalls_[size_t(m->matched[i])].textureVersion)),
                 calls[i].owner);
    }
    for (size_t j = 0; j < std::min(held, lastCalls_.size()); ++j)
        if (!m->lastKept[j] || size_t(m->now[j]) >= count) mark(lastCalls_[j].box, lastCalls_[j].owner);
    if (fresh) underlayStale_.assign(tiles, 1);
    else
        for (size_t t = 0; t < tiles; ++t) underlayStale_[t] |= underlayChanged_[t] & kChanged;
    underlayCalls_ = count;
}

bool SoftwareRenderer::underlayPays(const std::vector<DrawOp>& calls, size_t settled, const std::vector<PixelBox>& boxes,
                                    bool whole) const {
    // It saves drawing the calls between the backdrop and the layer where
    // the damage needs them and they stayed as they were; it costs drawing
    // them again, and copying the backdrop, where they changed (counted at
    // a drawing each: most of what changes there is particles, drawn cut
    // to the changed tiles). Weighed by the tiles of this frame's changes,
    // as the layer goes on changing over them. In a frame drawn whole, only
    // the changes of nodes that keep changing count: one made once (a
    // scratch picture photographed under a closing popup) costs the underlay
    // just a copy more now, and spares the frames after it drawing it all
    // again.
    const int columns = (frame_->width() + kTile - 1) / kTile, rows = (frame_->height() + kTile - 1) / kTile;
    std::vector<uint8_t> damaged(underlayChanged_.size(), whole ? 1 : 0);
    if (!whole)
        for (const PixelBox& b : boxes)
            for (int y = b.y0 / kTile; y < (b.y1 + kTile - 1) / kTile; ++y)
                std::fill(damaged.begin() + y * columns + b.x0 / kTile, damaged.begin() + y * columns + (b.x1 + kTile - 1) / kTile,
                          uint8_t(1));
    const uint8_t counted = whole ? kChangedAgain : kChanged;
    auto changed = [&](size_t t) { return uint8_t((underlayChanged_[t] & counted) == counted); };
    long cost = 0, saved = 0;
    for (size_t t = 0; t < damaged.size(); ++t) cost += damaged[t] & changed(t);
    for (size_t i = settled; i < underlayCalls_ && saved <= cost; ++i) {
        const PixelBox& b = calls[i].box;
        for (int y = std::max(b.y0, 0) / kTile; y < std::min((b.y1 + kTile - 1) / kTile, rows); ++y)
            for (int x = std::max(b.x0, 0) / kTile; x < std::min((b.x1 + kTile - 1) / kTile, columns); ++x) {
                const size_t t = size_t(y) * size_t(columns) + size_t(x);
                saved += damaged[t] & uint8_t(1 - changed(t));
            }
    }
    return saved > cost;
}

void SoftwareRenderer::refreshUnderlay(const std::vector<DrawOp>& calls, size_t settled, const std::vector<PixelBox>& boxes,
                                       const std::vector<int>& hiddenBy) {
    const std::vector<PixelBox> refresh = staleParts(underlayStale_, boxes);
    if (refresh.empty()) return;
    const PixelBox all{0, 0, frame_->width(), frame_->height()};
    const bool whole = refresh.size() == 1 && refresh.front() == all;
    for (const PixelBox& b : refresh) backdropRedrawn_ += long(b.width()) * b.height();
    // Tiles that one of its own calls hides all of (the set's floor under a
    // popup) take nothing from the backdrop, nor from the calls under that
    // one: it is drawn over them here.
    TileMask shown(frame_->width(), frame_->height());
    bool unused = false;
    const std::vector<PixelBox> under = shown.markUnhidden(refresh, hiddenBy, int(settled), int(underlayCalls_))
                                            ? shown.boxes(unused, 2)
                                            : refresh;
    if (settled > 0) {
        refreshBackdrop(calls, settled, under);
        underlay_->copyFrom(*backdrop_, under);
    } else if (calls.empty() || !coversOpaquely(calls.front(), all)) {
        for (const PixelBox& b : under) underlay_->fill(b, kBackground);
    }
    if (!whole) underlay_->limitTo(&refresh);
    for (size_t i = settled; i < underlayCalls_; ++i)
        if (!shown.drawnOver(calls[i].box, int(i), hiddenBy, int(underlayCalls_))) underlay_->replay(calls[i]);
    underlay_->limitTo(nullptr);
    markUpToDate(underlayStale_, refresh);
}

// Which damaged tiles start from their copies, by level (a frame has a
// few), and which are copied before which call.
struct SoftwareRenderer::CopyPlan {
    TileMask below;  // the damaged tiles drawn from the first call
    std::vector<std::pair<int, std::vector<size_t>>> joins;  // by level, ascending
    std::vector<std::pair<int, size_t>> takes;                // by call, ascending
    CopyPlan(int w, int h) : below(w, h) {}
};

void SoftwareRenderer::planCopies(const std::vector<DrawOp>& calls, size_t first, const std::vector<PixelBox>& boxes,
                                  const std::vector<int>& hiddenBy, const std::vector<int>& runStart, CopyPlan& plan) {
    const int columns = (frame_->width() + kTile - 1) / kTile;
    const int count = int(calls.size());
    // Tiles side by side mostly share their level.
    size_t group = 0;
    for (const PixelBox& b : boxes)
        for (int y = b.y0 / kTile; y < (b.y1 + kTile - 1) / kTile; ++y)
            for (int x = b.x0 / kTile; x < (b.x1 + kTile - 1) / kTile; ++x) {
                const size_t t = size_t(y) * size_t(columns) + size_t(x);
                // Every change of the tile lies at or above its copy's level
                // (a change under it drops the copy).
                const int level = underCopies_.level(t);
                const int start = level > int(first) ? level : int(first);
                if (start > int(first)) {
                    if (group >= plan.joins.size() || plan.joins[group].first != start) {
                        group = size_t(std::find_if(plan.joins.begin(), plan.joins.end(),
                                                    [&](const auto& j) { return j.first == start; }) -
                                       plan.joins.begin());
                        if (group == plan.joins.size()) plan.joins.push_back({start, {}});
                    }
                    plan.joins[group].second.push_back(t);
                } else {
                    plan.below.markTile(t);
                }
                // Copied again just under the run of its lowest change, when
                // that lies higher; not where a call above hides all of the
                // tile, as what lies under that call is left out of the
                // frame there.
                const int lowest = underCopies_.lowestChange(t);
                if (lowest >= count) continue;
                const int at = runStart[size_t(lowest)];
                if (at > start && at > hiddenBy[t] && underCopies_.take(t, at)) plan.takes.emplace_back(at, t);
            }
    if (plan.joins.empty() && plan.takes.empty()) return;
    std::sort(plan.joins.begin(), plan.joins.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::sort(plan.takes.begin(), plan.takes.end());
}

void SoftwareRenderer::drawAbove(const std::vector<DrawOp>& calls, size_t first, const CopyPlan* plan,
                                 const TileMask& tiles, const std::vector<int>& hiddenBy) {
    const int w = frame_->width(), h = frame_->height(), columns = (w + kTile - 1) / kTile;
    // Tiles as boxes, each joined to the one before it on its row.
    std::vector<PixelBox> boxes;
    auto boxesOf = [&](auto begin, auto end, auto tileOf, auto keep) -> const std::vector<PixelBox>& {
        boxes.clear();
        for (auto at = begin; at != end; ++at) {
            const size_t t = tileOf(*at);
            if (!keep(t)) continue;
            const int x = int(t % size_t(columns)) * kTile, y = int(t / size_t(columns)) * kTile;
            const PixelBox b{x, y, std::min(x + kTile, w), std::min(y + kTile, h)};
            if (!boxes.empty() && boxes.back().x1 == b.x0 && boxes.back().y0 == b.y0) boxes.back().x1 = b.x1;
            else boxes.push_back(b);
        }
        return boxes;
    };
    auto itself = [](size_t t) { return t; };
    auto all = [](size_t) { return true; };
    size_t join = 0, take = 0;
    const size_t joins = plan ? plan->joins.size() : 0, takes = plan ? plan->takes.size() : 0;
    // A tile whose copy holds every call (the frame's last call left it)
    // is its copy.
    for (size_t i = first; i <= calls.size(); ++i) {
        if (join < joins && size_t(plan->joins[join].first) == i) {
            // Brought in from their copies (but where a call from here on
            // hides all of the tile: it is drawn over there anyway), and
            // drawn from here on.
            const std::vector<size_t>& joining = plan->joins[join].second;
            frame_->copyFrom(*under_, boxesOf(joining.begin(), joining.end(), itself,
                                              [&](size_t t) { return hiddenBy[t] < int(i); }));
            frame_->widenLimit(boxesOf(joining.begin(), joining.end(), itself, all));
            tilesFromCopies_ += joining.size();
            ++join;
        }
        if (take < takes && size_t(plan->takes[take].first) == i) {
            size_t end = take;
            while (end < takes && size_t(plan->takes[end].first) == i) ++end;
            under_->copyFrom(*frame_, boxesOf(plan->takes.begin() + long(take), plan->takes.begin() + long(end),
                                              [](const std::pair<int, size_t>& p) { return p.second; }, all));
            take = end;
        }
        if (i == calls.size()) break;
        // A picture drawn block by block leaves out the tiles a later
        // opaque call hides.
        if (!tiles.drawnOver(calls[i].box, int(i), hiddenBy, int(calls.size()))) {
            frame_->leaveOutHidden(&hiddenBy, kTile, columns, int(i));
            frame_->replay(calls[i]);
        }
    }
    frame_->leaveOutHidden(nullptr, 0, 0, 0);
}

void SoftwareRenderer::drawWhole(Canvas& canvas, const std::vector<DrawOp>& calls) {
    PixelBox all{0, 0, canvas.width(), canvas.height()};
    if (calls.empty() || !coversOpaquely(calls.front(), all)) canvas.clear(kBackground);
    for (const DrawOp& d : calls) canvas.replay(d);
}

void SoftwareRenderer::drawFrame(Scene* scene) {
    auto& director = Director::get();
    int w = int(std::lround(director.getFrameSize().width));
    int h = int(std::lround(director.getFrameSize().height));
    float scale = director.getScaleX();
    if (!frame_ || frame_->width() != w || frame_->height() != h || frame_->unitScale() != scale) {
        frame_ = std::make_unique<Canvas>(w, h, scale);
        backdrop_.reset();
        underlay_.reset();
        underlayCalls_ = 0;
        under_.reset();
        underCopies_.forget();
        haveLast_ = false;
    }
    releaseUnusedTintedCopies();
    ++frameIndex_;
    backdropRedrawn_ = 0;
    underlayDrawn_ = 0;

    std::vector<DrawOp> calls;
    calls.reserve(lastCalls_.size() + 16);
    frame_->record(&calls);
    visit(scene, *frame_, {});
    frame_->record(nullptr);
    frame_->setOwner(0);

    const PixelBox all{0, 0, w, h};
    if (!tracking_) {
        // Everything drawn whole, as it would be with no damage tracking at
        // all; the backdrop is built again when tracking comes back.
        drawWhole(*frame_, calls);
        changed_ = true;
        redrawn_ = long(w) * h;
        backdrop_.reset();
        backdropCalls_ = 0;
        underlay_.reset();
        underlayCalls_ = 0;
        under_.reset();
        underCopies_.forget();
        tilesFromCopies_ = 0;
    } else {
        // Each call's hash, kept for the next frame's matching.
        std::vector<size_t> hashes(calls.size());
        for (size_t i = 0; i < calls.size(); ++i) hashes[i] = calls[i].hash();
        std::optional<Matching> m;
        if (haveLast_ && backdrop_ && lastHashes_.size() == lastCalls_.size()) m = match(calls, hashes);

        // What each call hides: the same as last frame for a call that
        // stayed as it was.
        TileMask tiles(w, h);
        std::vector<std::vector<TileRun>> hiding(calls.size());
        for (size_t i = 0; i < calls.size(); ++i) {
            const size_t k = m && m->kept[i] ? size_t(m->matched[i]) : lastHiding_.size();
            if (k >= lastHiding_.size()) hiding[i] = tiles.hiddenRuns(calls[i]);
            else if (!m->newerPixels[i]) hiding[i] = std::move(lastHiding_[k]);
            else
                hiding[i] = tiles.hiddenRunsAfter(calls[i], lastHiding_[k], lastCalls_[k].box,
                                                  changedPixels(*frame_, calls[i], lastCalls_[k].textureVersion));
        }
        std::vector<int> hiddenBy = tiles.hiddenBy(hiding);
        hiddenBy_ = &hiddenBy;
        hiding_ = &hiding;

        size_t settled = m ? settledCalls(calls, *m, tiles, hiddenBy) : calls.size();
        // Tiles keep copies of what lies under their changes only while
        // still layers over most of the frame lie above the backdrop (a
        // stage under bursts of particles): elsewhere there is little to
        // save, and no copy is followed.
        double stillAbove = 0;
        if (m)
            for (size_t i = settled; i < calls.size(); ++i)
                if (m->kept[i] && !m->newerPixels[i]) stillAbove += double(calls[i].box.width()) * calls[i].box.height();
        const bool copying = stillAbove >= kCopiesShare * double(w) * double(h);
        if (!copying) underCopies_.forget();
        if (!backdrop_) backdrop_ = std::make_unique<Canvas>(w, h, scale);
        // Made with the backdrop, once: made when a popup first slides in,
        // its fresh pixels' page faults would cost that frame a dozen copies.
        // So are the tiles' copies, for the first burst over a stage.
        if (!underlay_) underlay_ = std::make_unique<Canvas>(w, h, scale);
        if (!under_) under_ = std::make_unique<Canvas>(w, h, scale);
        updateBackdrop(calls, m ? &*m : nullptr, settled, hiddenBy);
        trackUnderlay(calls, m ? &*m : nullptr, m ? changingLayer(calls, settled, *m) : 0);

        bool whole = !m;
        std::vector<PixelBox> boxes;
        underCopies_.resize(w, h, kTile);
        if (m) {
            // The tiles' copies follow the calls they hold over to this
            // frame's and are dropped where those change, as the changes
            // are marked.
            std::vector<int> carried;
            if (copying) {
                carried.assign(lastCalls_.size() + 1, 0);
                for (size_t j = 0; j < lastCalls_.size(); ++j)
                    carried[j + 1] = m->lastKept[j] ? m->now[j] + 1 : carried[j];
                underCopies_.carry(carried);
            }
            // A change hidden under an opaque picture drawn after it, in
            // the frame it is made in or left, changes no pixel.
            TileMask& mask = tiles;
            for (size_t i = 0; i < calls.size(); ++i) {
                if (!m->kept[i]) {
                    mask.mark(calls[i].box, int(i), hiddenBy);
                    if (copying) underCopies_.changed(calls[i].box, int(i), hiddenBy);
                } else if (m->newerPixels[i]) {
                    for (const PixelBox& part :
                         changedPixels(*frame_, calls[i], lastCalls_[size_t(m->matched[i])].textureVersion)) {
                        mask.mark(part, int(i), hiddenBy);
                        if (copying) underCopies_.changed(part, int(i), hiddenBy);
                    }
                }
            }
            for (size_t j = 0; j < lastCalls_.size(); ++j)
                if (!m->lastKept[j]) {
                    mask.mark(lastCalls_[j].box, int(j), lastHiddenBy_);
                    if (copying) underCopies_.left(lastCalls_[j].box, int(j), carried[j], lastHiddenBy_);
                }
            boxes = mask.boxes(whole);
        }
        if (whole) boxes.assign(1, all);
        changed_ = !boxes.empty();
        redrawn_ = 0;
        for (const PixelBox& b : boxes) redrawn_ += long(b.width()) * b.height();
        tilesFromCopies_ = 0;
        if (changed_) {
            const bool viaUnderlay = underlayCalls_ > 0 && underlayPays(calls, settled, boxes, whole);
            // Tiles whose changes all lie above their kept copies start
            // from those (not on a frame drawn whole: clipping its calls to
            // the tiles drawn from the backdrop would cost more).
            std::optional<CopyPlan> plan;
            std::vector<PixelBox> belowBoxes;
            if (copying && !whole && !viaUnderlay) {
                plan.emplace(w, h);
                // A tile is copied under the run of changed calls its
                // lowest change is in: the calls between are those of
                // particles elsewhere, which its copy at the lower one
                // holds as well.
                std::vector<int> runStart(calls.size() + 1);
                for (size_t i = 0; i < calls.size(); ++i)
                    runStart[i + 1] = m->kept[i] && !m->newerPixels[i] ? int(i + 1) : runStart[i];
                planCopies(calls, settled, boxes, hiddenBy, runStart, *plan);
                if (plan->joins.empty() && plan->takes.empty()) plan.reset();
                else if (!plan->joins.empty()) {
                    bool unused = false;
                    belowBoxes = plan->below.boxes(unused, 2);
                }
            }
            const std::vector<PixelBox>& below = plan && !plan->joins.empty() ? belowBoxes : boxes;
            // Tiles that a call above the backdrop hides all of are drawn
            // over whatever lies there: neither copied nor filled.
            TileMask shown(w, h);
            bool unused = false;
            const std::vector<PixelBox> under =
                shown.markUnhidden(below, hiddenBy, int(settled)) ? shown.boxes(unused, 2) : below;
            // A backdrop of no calls holds only the background: filled
            // straight, or not at all under an opaque first picture.
            size_t first = settled;
            if (viaUnderlay) {
                // Every damaged tile but those a call above the underlay
                // hides all of (a popup over its dimming layer): a call
                // that hides one may lie inside the underlay, and only the
                // calls above it are drawn.
                TileMask shownOver(w, h);
                const std::vector<PixelBox> overUnderlay =
                    shownOver.markUnhidden(boxes, hiddenBy, int(underlayCalls_)) ? shownOver.boxes(unused, 2) : boxes;
                refreshUnderlay(calls, settled, overUnderlay, hiddenBy);
                frame_->copyFrom(*underlay_, overUnderlay);
                first = underlayDrawn_ = underlayCalls_;
            } else if (settled > 0) {
                refreshBackdrop(calls, settled, under);
                frame_->copyFrom(*backdrop_, under);
            }
            else if (calls.empty() || !coversOpaquely(calls.front(), all))
                for (const PixelBox& b : under) frame_->fill(b, kBackground);
            if (!whole) frame_->limitTo(&below);
            drawAbove(calls, first, plan ? &*plan : nullptr, tiles, hiddenBy);
            frame_->limitTo(nullptr);
        }
        backdropCalls_ = settled;
        lastBackdropCalls_ = settled;
        hiddenBy_ = nullptr;
        hiding_ = nullptr;
        lastHiddenBy_ = std::move(hiddenBy);
        lastHiding_ = std::move(hiding);
        lastHashes_ = std::move(hashes);
    }

    // What is kept must not hold the pictures; the next frame hears of
    // their changes from here on.
    for (DrawOp& d : calls) {
        if (d.texture) d.texture->endChangeSpan();
        d.texture = nullptr;
    }
    lastCalls_ = std::move(calls);
    haveLast_ = true;
    if (checking_) check(scene);
}

void SoftwareRenderer::check(Scene* scene) {
    if (!checkFrame_ || checkFrame_->width() != frame_->width() || checkFrame_->height() != frame_->height() ||
        checkFrame_->unitScale() != frame_->unitScale())
        checkFrame_ = std::make_unique<Canvas>(frame_->width(), frame_->height(), frame_->unitScale());
    checkFrame_->clear(kBackground);
    visit(scene, *checkFrame_, {});
    int x = 0, y = 0;
    long differing = differingPixels(*frame_, *checkFrame_, &x, &y);
    if (differing == 0) return;
    ++mismatches_;
    trace::error("damage check: frame " + std::to_string(Director::get().frameCount()) + " differs from a whole redraw in " +
                 std::to_string(differing) + " pixels, the first at (" + std::to_string(x) + ", " +
                 std::to_string(y) + ")");
}

long SoftwareRenderer::differingPixels(const Canvas& a, const Canvas& b, int* firstX, int* firstY) {
    if (a.width() != b.width() || a.height() != b.height()) return -1;
    long n = 0;
    const size_t count = size_t(a.width()) * size_t(a.height());
    for (size_t i = 0; i < count; ++i)
        if (a.pixels()[i] != b.pixels()[i]) {
            if (n == 0 && firstX) *firstX = int(i % size_t(a.width()));
            if (n == 0 && firstY) *firstY = int(i / size_t(a.width()));
            ++n;
        }
    return n;
}

void SoftwareRenderer::visit(Node* node, Canvas& canvas, const DrawState& parent) {
    if (!node || !node->isVisible()) return;
    // Everything under a node faded out to nothing that passes its opacity on
    // would be drawn at opacity 0.
    if (node->isCascadeOpacityEnabled() && node->getOpacity() == 0) return;
    DrawState own{parent.transform * node->nodeToParentTransform(), parent.parentOpacity};
    DrawState forChildren{own.transform, 1};
    if (node->isCascadeOpacityEnabled()) forChildren.parentOpacity = parent.parentOpacity * node->getOpacity() / 255.0f;

    // By index: a draw hook must not change the tree, but if one does this
    // still never reads past the end.
    const auto& children = node->getChildren();
    auto* view = dynamic_cast<ScrollView*>(node);
    bool clipped = view && view->clipsToView();
    if (clipped) canvas.pushClip(view->viewRectUnder(own.transform));
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) visit(children[i].get(), canvas, forChildren);
    canvas.setOwner(reinterpret_cast<uintptr_t>(node));
    node->draw(canvas, own);
    for (; i < children.size(); ++i) visit(children[i].get(), canvas, forChildren);
    if (clipped) canvas.popClip();
}

}  // namespace eng
