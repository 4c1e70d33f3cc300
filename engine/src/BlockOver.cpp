#include "engine/BlockOver.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/PixelBlend.h"

namespace eng {

namespace {

inline uint32_t over(uint32_t s, uint32_t d) { return pixel::plus(s, pixel::times(d, 255 - (s >> 24))); }

#ifdef __SSE2__
// pixman's multiply of 16-bit lanes holding 8-bit values: (x·a + 128)·257 >> 16.
inline __m128i multiplyLanes(__m128i x, __m128i a) {
    return _mm_mulhi_epu16(_mm_adds_epu16(_mm_mullo_epi16(x, a), _mm_set1_epi16(0x80)), _mm_set1_epi16(0x101));
}

inline __m128i alphaLanes(__m128i x) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// Four pixels of `s` (already faded) over four of `d`.
inline __m128i over4(__m128i s, __m128i d) {
    const __m128i zero = _mm_setzero_si128(), bytes = _mm_set1_epi16(0xff);
    __m128i dLo = _mm_unpacklo_epi8(d, zero), dHi = _mm_unpackhi_epi8(d, zero);
    __m128i aLo = _mm_xor_si128(alphaLanes(_mm_unpacklo_epi8(s, zero)), bytes);
    __m128i aHi = _mm_xor_si128(alphaLanes(_mm_unpackhi_epi8(s, zero)), bytes);
    return _mm_adds_epu8(s, _mm_packus_epi16(multiplyLanes(dLo, aLo), multiplyLanes(dHi, aHi)));
}

inline __m128i fade4(__m128i s, __m128i fade) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_packus_epi16(multiplyLanes(_mm_unpacklo_epi8(s, zero), fade),
                            multiplyLanes(_mm_unpackhi_epi8(s, zero), fade));
}
#endif

// A run of texels of any kind over the pixels under it.
void blendRun(uint32_t* d, const uint32_t* s, int n, uint32_t fade) {
    int i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi32(-1), fadeLanes = _mm_set1_epi16(short(fade));
    for (; i + 4 <= n; i += 4) {
        __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(src, zero)) == 0xffff) continue;
        auto* at = reinterpret_cast<__m128i*>(d + i);
        if (fade == 255) {
            if ((_mm_movemask_epi8(_mm_cmpeq_epi8(src, ones)) & 0x8888) == 0x8888) {
                _mm_storeu_si128(at, src);
                continue;
            }
        } else {
            src = fade4(src, fadeLanes);
        }
        _mm_storeu_si128(at, over4(src, _mm_loadu_si128(at)));
    }
#endif
    for (; i < n; ++i) {
        uint32_t p = s[i];
        if (p == 0) continue;
        if (fade != 255) p = pixel::times(p, fade);
        d[i] = over(p, d[i]);
    }
}

// A stretch of pixels of one row of blocks whose texels are of one kind.
struct Run {
    int x0, x1;
    uint8_t kind;
};

// The runs of pixels x0 to x1 under one row of blocks (`kinds`; nullptr:
// all opaque), those wholly clear left out.
void runsOf(const uint8_t* kinds, int x0, int x1, int landX, std::vector<Run>& runs) {
    constexpr int kSide = BlockKinds::kSide;
    runs.clear();
    if (!kinds) {
        runs.push_back({x0, x1, BlockKinds::Opaque});
        return;
    }
    // Blocks of texels tx0 to tx1 - 1, each counted from where it lands.
    const int tx0 = x0 - landX, tx1 = x1 - landX;
    for (int bx = tx0 / kSide; bx * kSide < tx1; ++bx) {
        const uint8_t kind = kinds[bx];
        const int from = std::max(bx * kSide, tx0) + landX, to = std::min((bx + 1) * kSide, tx1) + landX;
        if (kind == BlockKinds::Clear) continue;
        if (!runs.empty() && runs.back().kind == kind && runs.back().x1 == from) runs.back().x1 = to;
        else runs.push_back({from, to, kind});
    }
}

}  // namespace

void overByBlocks(uint32_t* target, int targetWidth, const PixelBox* boxes, int boxCount, const uint32_t* texels,
                  int texelWidth, const BlockKinds* blocks, int landX, int landY, uint32_t fade) {
    constexpr int kSide = BlockKinds::kSide;
    std::vector<Run> runs;
    for (int b = 0; b < boxCount; ++b) {
        const PixelBox& box = boxes[b];
        // The rows of one row of blocks share its runs.
        for (int y = box.y0; y < box.y1;) {
            const int ty = y - landY;
            const int bandEnd = std::min(box.y1, y + kSide - ty % kSide);
            runsOf(blocks ? blocks->row(ty) : nullptr, box.x0, box.x1, landX, runs);
            for (; y < bandEnd; ++y) {
                uint32_t* d = target + size_t(y) * size_t(targetWidth);
                const uint32_t* s = texels + size_t(y - landY) * size_t(texelWidth);
                for (const Run& r : runs) {
                    if (r.kind == BlockKinds::Opaque && fade == 255)
                        std::memcpy(d + r.x0, s + (r.x0 - landX), size_t(r.x1 - r.x0) * sizeof(uint32_t));
                    else
                        blendRun(d + r.x0, s + (r.x0 - landX), r.x1 - r.x0, fade);
                }
            }
        }
    }
}

}  // namespace eng
