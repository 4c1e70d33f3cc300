/*
 * Keeps, for each square block of a picture, whether it is clear, opaque or mixed, so that opacity
 * can be asked about without reading pixels. Drawing and erasing either settle a block's kind at
 * once or flag it, and unlooked_ is a box around the flagged blocks. upToDate reads the pixels of
 * the flagged blocks alone, so it comes after drawing and before anything relies on the kinds.
 */
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/Texture.h"

namespace eng {

namespace {
constexpr int kSide = BlockKinds::kSide;
}  // namespace

DrawnBlocks::DrawnBlocks(int width, int height, const PixelBox& drawn) : width_(width), height_(height) {
    // Rounded up, so a cut-off strip still gets a block: with a side of 8, a width of 20 makes (20
    // + 7) / 8 = 3 columns.
    blocks_.columns = (width + kSide - 1) / kSide;
    blocks_.rows = (height + kSide - 1) / kSide;
    blocks_.kinds.assign(size_t(blocks_.columns) * size_t(blocks_.rows), BlockKinds::Clear);
    // The count of blocks that are not Opaque. Code that fills the kinds directly, here and in
    // allClear, must set it too, as allOpaque answers for the whole picture from it.
    seeThrough_ = blocks_.kinds.size();
    unlookedBlocks_.assign(blocks_.kinds.size(), 0);
    changed(drawn);
}

// Clips to the picture, then rounds outwards: with a side of 8, texels 5 to 17 touch blocks 0 to
// 3, end not included.
PixelBox DrawnBlocks::blocksOf(const PixelBox& texels) const {
    PixelBox t{std::max(texels.x0, 0), std::max(texels.y0, 0), std::min(texels.x1, width_), std::min(texels.y1, height_)};
    if (t.empty()) return {};
    return {t.x0 / kSide, t.y0 / kSide, (t.x1 + kSide - 1) / kSide, (t.y1 + kSide - 1) / kSide};
}

void DrawnBlocks::changed(const PixelBox& texels) {
    const PixelBox b = blocksOf(texels);
    if (b.empty()) return;
    for (int by = b.y0; by < b.y1; ++by)
        std::memset(unlookedBlocks_.data() + size_t(by) * size_t(blocks_.columns) + size_t(b.x0), 1, size_t(b.width()));
    // One box spans unflagged blocks too: blocks (0,0) and (5,5) make a box of 36, of which the
    // flags pick 2.
    unlooked_ = unlooked_.empty() ? b
                                  : PixelBox{std::min(unlooked_.x0, b.x0), std::min(unlooked_.y0, b.y0),
                                             std::max(unlooked_.x1, b.x1), std::max(unlooked_.y1, b.y1)};
}

void DrawnBlocks::drawnOver(const PixelBox& texels, bool solid, const BlockKinds* source, int sourceWidth,
                            int sourceHeight, int landX, int landY) {
    const PixelBox b = blocksOf(texels);
    if (b.empty()) return;
    // Starts inside out, so the first flagged block sets all four sides, and it stays empty if
    // none is flagged.
    PixelBox looked{b.x1, b.y1, b.x0, b.y0};
    for (int by = b.y0; by < b.y1; ++by) {
        uint8_t* kinds = blocks_.kinds.data() + size_t(by) * size_t(blocks_.columns);
        uint8_t* flags = unlookedBlocks_.data() + size_t(by) * size_t(blocks_.columns);
        const int y0 = by * kSide, y1 = std::min(height_, y0 + kSide);
        for (int bx = b.x0; bx < b.x1; ++bx) {
            // Drawing over never takes alpha away.
            if (kinds[bx] == BlockKinds::Opaque) continue;
            const int x0 = bx * kSide, x1 = std::min(width_, x0 + kSide);
            const bool inside = x0 >= texels.x0 && x1 <= texels.x1 && y0 >= texels.y0 && y1 <= texels.y1;
            // The source is asked in its own coordinates: with landX 10, a block from 16 to 24 is
            // its texels 6 to 14.
            if (inside && (solid || (source && source->allOpaque({x0 - landX, y0 - landY, x1 - landX, y1 - landY},
                                                                   sourceWidth, sourceHeight)))) {
                setKind(kinds[bx], BlockKinds::Opaque);
                flags[bx] = 0;
                continue;
            }
            // Not known to be opaque: the old kind stands until upToDate reads the pixels.
            flags[bx] = 1;
            looked = {std::min(looked.x0, bx), std::min(looked.y0, by), std::max(looked.x1, bx + 1),
                      std::max(looked.y1, by + 1)};
        }
    }
    if (looked.empty()) return;
    unlooked_ = unlooked_.empty() ? looked
                                  : PixelBox{std::min(unlooked_.x0, looked.x0), std::min(unlooked_.y0, looked.y0),
                                             std::max(unlooked_.x1, looked.x1), std::max(unlooked_.y1, looked.y1)};
}

void DrawnBlocks::erased(const PixelBox& texels) {
    // An erase only takes alpha away: a clear block stays clear, an opaque
    // one may now show through. No texel needs looking at.
    const PixelBox b = blocksOf(texels);
    // Flags are left alone, so a pending look still happens. A block erased completely becomes
    // Mixed, not Clear, until a later look.
    for (int by = b.y0; by < b.y1; ++by) {
        uint8_t* row = blocks_.kinds.data() + size_t(by) * size_t(blocks_.columns);
        for (int bx = b.x0; bx < b.x1; ++bx)
            if (row[bx] == BlockKinds::Opaque) setKind(row[bx], BlockKinds::Mixed);
    }
}

void DrawnBlocks::allClear() {
    std::fill(blocks_.kinds.begin(), blocks_.kinds.end(), uint8_t(BlockKinds::Clear));
    seeThrough_ = blocks_.kinds.size();
    std::fill(unlookedBlocks_.begin(), unlookedBlocks_.end(), uint8_t(0));
    unlooked_ = {};
}

void DrawnBlocks::lookAt(const uint32_t* pixels, int bx, int by) {
    const int x0 = bx * kSide, y0 = by * kSide, x1 = std::min(width_, x0 + kSide), y1 = std::min(height_, y0 + kSide);
    // The AND keeps a top byte of 0xff only if every alpha is 0xff; the OR is 0 only if every
    // pixel is 0. Pixels 0xff102030 and 0x80102030 AND to 0x80102030, so their block is Mixed.
    uint32_t all = 0xffffffffu, any = 0;
    int y = y0;
#if defined(__SSE2__)
    // The two loads take in exactly 8 pixels, so this path needs a side of 8. Narrower blocks at
    // the right edge go to the plain loop, which finds no rows left after this one.
    if (x1 - x0 == kSide) {
        __m128i allLanes = _mm_set1_epi32(-1), anyLanes = _mm_setzero_si128();
        for (; y < y1; ++y) {
            const uint32_t* row = pixels + size_t(y) * size_t(width_) + size_t(x0);
            __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
            __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4));
            allLanes = _mm_and_si128(allLanes, _mm_and_si128(left, right));
            anyLanes = _mm_or_si128(anyLanes, _mm_or_si128(left, right));
        }
        alignas(16) uint32_t a[4], o[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(a), allLanes);
        _mm_store_si128(reinterpret_cast<__m128i*>(o), anyLanes);
        all = a[0] & a[1] & a[2] & a[3];
        any = o[0] | o[1] | o[2] | o[3];
    }
#endif
    for (; y < y1; ++y) {
        const uint32_t* row = pixels + size_t(y) * size_t(width_);
        for (int x = x0; x < x1; ++x) {
            all &= row[x];
            any |= row[x];
        }
    }
    // Clear is every channel 0, as for a decoded picture.
    setKind(blocks_.kinds[size_t(by) * size_t(blocks_.columns) + size_t(bx)],
            (all & 0xff000000u) == 0xff000000u ? BlockKinds::Opaque : any == 0 ? BlockKinds::Clear : BlockKinds::Mixed);
}

// The pixels must be rows of width_ texels without padding. Null pixels make the flagged blocks
// Clear.
const BlockKinds& DrawnBlocks::upToDate(const uint32_t* pixels) {
    for (int by = unlooked_.y0; by < unlooked_.y1; ++by) {
        uint8_t* flags = unlookedBlocks_.data() + size_t(by) * size_t(blocks_.columns);
        for (int bx = unlooked_.x0; bx < unlooked_.x1; ++bx) {
            if (!flags[bx]) continue;
            flags[bx] = 0;
            if (pixels) lookAt(pixels, bx, by);
            else setKind(blocks_.kinds[size_t(by) * size_t(blocks_.columns) + size_t(bx)], BlockKinds::Clear);
        }
    }
    unlooked_ = {};
    return blocks_;
}

// Goes by the kinds as last settled and does not look at flagged blocks.
bool DrawnBlocks::allOpaque(const PixelBox& texels) const {
    // The whole picture at once (a photo of an opaque screen).
    if (texels == PixelBox{0, 0, width_, height_}) return seeThrough_ == 0;
    return blocks_.allOpaque(texels, width_, height_);
}

}  // namespace eng
