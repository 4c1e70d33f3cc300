#include "engine/BlockOver.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
// Built for any x86 processor: the eight-wide blend is compiled for AVX2
// alone and taken only where the processor reports it.
#define WEDDING_BLOCK_AVX2 1
#define AVX2_TARGET __attribute__((target("avx2")))
#endif

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/MaskedColor.h"
#include "engine/PixelBlend.h"

namespace eng {

namespace {

inline uint32_t over(uint32_t s, uint32_t d) { return pixel::plus(s, pixel::times(d, 255 - (s >> 24))); }

// The opacity many still layers rest at (the decoration levels' sets, the
// HUD's settings button). At it pixman's rounded c·254/255 is c less its
// top bit, and what an opaque texel so faded leaves of the pixel under it
// (1/255 of it) is that pixel's top bit: such a texel over anything takes a
// few byte operations and no multiply, and any texel's fade none either.
constexpr uint32_t kResting = 254;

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

#ifdef WEDDING_BLOCK_AVX2
AVX2_TARGET inline __m256i alphaLanes8(__m256i x) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(x, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// Eight texels at a time as over4 and fade4 do four, in each of `rows`
// rows; the run's last few go through the four-wide and plain steps.
// Returns how many of each row were done.
AVX2_TARGET int blendRunAvx2(uint32_t* d, size_t dStride, const uint32_t* s, size_t sStride, int rows, int n,
                             uint32_t fade) {
    const __m256i zero = _mm256_setzero_si256(), bytes = _mm256_set1_epi16(0xff);
    const __m256i fadeLanes = _mm256_set1_epi16(short(fade)), alphas = _mm256_set1_epi32(int(0xff000000u));
    const __m256i lowBits = _mm256_set1_epi8(1);
    const int whole = n / 8 * 8;
    for (int row = 0; row < rows; ++row, d += dStride, s += sStride)
    for (int i = 0; i < whole; i += 8) {
        __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        if (_mm256_testz_si256(src, src)) continue;
        auto* at = reinterpret_cast<__m256i*>(d + i);
        if (fade == 255) {
            if (_mm256_testc_si256(src, alphas)) {
                _mm256_storeu_si256(at, src);
                continue;
            }
        } else if (fade == kResting) {
            const bool opaque = _mm256_testc_si256(src, alphas);
            src = _mm256_sub_epi8(src, _mm256_and_si256(_mm256_srli_epi16(src, 7), lowBits));
            if (opaque) {
                const __m256i dst = _mm256_loadu_si256(at);
                _mm256_storeu_si256(at, _mm256_add_epi8(src, _mm256_and_si256(_mm256_srli_epi16(dst, 7), lowBits)));
                continue;
            }
        } else {
            src = _mm256_packus_epi16(pixel::times16Avx2(_mm256_unpacklo_epi8(src, zero), fadeLanes),
                                      pixel::times16Avx2(_mm256_unpackhi_epi8(src, zero), fadeLanes));
        }
        const __m256i dst = _mm256_loadu_si256(at);
        const __m256i aLo = _mm256_xor_si256(alphaLanes8(_mm256_unpacklo_epi8(src, zero)), bytes);
        const __m256i aHi = _mm256_xor_si256(alphaLanes8(_mm256_unpackhi_epi8(src, zero)), bytes);
        const __m256i under = _mm256_packus_epi16(pixel::times16Avx2(_mm256_unpacklo_epi8(dst, zero), aLo),
                                                  pixel::times16Avx2(_mm256_unpackhi_epi8(dst, zero), aHi));
        _mm256_storeu_si256(at, _mm256_adds_epu8(src, under));
    }
    return whole;
}
#endif

// Texels `i` to `n` of a run of any kind over the pixels under it, four at
// a time where the path allows and one by one after.
void blendRest(uint32_t* d, const uint32_t* s, int i, int n, uint32_t fade, VectorPath path) {
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi32(-1), fadeLanes = _mm_set1_epi16(short(fade));
    const __m128i lowBits = _mm_set1_epi8(1);
    for (; path != VectorPath::Plain && i + 4 <= n; i += 4) {
        __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(src, zero)) == 0xffff) continue;
        auto* at = reinterpret_cast<__m128i*>(d + i);
        const bool opaque = (_mm_movemask_epi8(_mm_cmpeq_epi8(src, ones)) & 0x8888) == 0x8888;
        if (fade == 255) {
            if (opaque) {
                _mm_storeu_si128(at, src);
                continue;
            }
        } else if (fade == kResting) {
            src = _mm_sub_epi8(src, _mm_and_si128(_mm_srli_epi16(src, 7), lowBits));
            if (opaque) {
                const __m128i dst = _mm_loadu_si128(at);
                _mm_storeu_si128(at, _mm_add_epi8(src, _mm_and_si128(_mm_srli_epi16(dst, 7), lowBits)));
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
        if (fade == kResting) {
            const bool opaque = p >> 24 == 255;
            p -= (p >> 7) & 0x01010101u;
            if (opaque) {
                d[i] = p + ((d[i] >> 7) & 0x01010101u);
                continue;
            }
        } else if (fade != 255) {
            p = pixel::times(p, fade);
        }
        d[i] = over(p, d[i]);
    }
}

// The same run of `n` texels in each of `rows` rows over the pixels under
// it: one call for a band of rows, as most runs are a few dozen texels.
void blendRows(uint32_t* d, size_t dStride, const uint32_t* s, size_t sStride, int rows, int n, uint32_t fade,
               VectorPath path) {
    int done = 0;
#ifdef WEDDING_BLOCK_AVX2
    if (path == VectorPath::Avx2) done = blendRunAvx2(d, dStride, s, sStride, rows, n, fade);
#endif
    if (done == n) return;
    for (int row = 0; row < rows; ++row) blendRest(d + row * dStride, s + row * sStride, done, n, fade, path);
}

// A stretch of pixels of one row of blocks whose texels are of one kind.
struct Run {
    int x0, x1;
    uint8_t kind;
};

// Stretches that are worth a copy of their own (opaque, at full opacity)
// and the clear gaps worth leaving out; the rest is joined into one blended
// run, as the blend itself skips clear texels and stores opaque ones at once,
// and one run costs less than a call for each short one.
constexpr int kLongCopy = 64, kLongGap = 16;

bool longCopy(const Run& r, bool copies) { return copies && r.kind == BlockKinds::Opaque && r.x1 - r.x0 >= kLongCopy; }

// Runs joined where that costs less (as above).
void join(std::vector<Run>& runs, bool copies) {
    size_t kept = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const Run& r = runs[i];
        if (kept > 0) {
            Run& last = runs[kept - 1];
            if (r.x0 - last.x1 < kLongGap && !longCopy(last, copies) && !longCopy(r, copies)) {
                last.x1 = r.x1;
                last.kind = BlockKinds::Mixed;
                continue;
            }
        }
        runs[kept++] = r;
    }
    runs.resize(kept);
}

// The runs of pixels x0 to x1 under one row of blocks (`kinds`; nullptr:
// all opaque), those wholly clear left out.
void runsOf(const uint8_t* kinds, int x0, int x1, int landX, bool copies, std::vector<Run>& runs) {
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
    join(runs, copies);
}

}  // namespace

void overRun(uint32_t* d, const uint32_t* s, int n, uint32_t fade) { blendRows(d, 0, s, 0, 1, n, fade, vectorPath()); }

void overByBlocks(uint32_t* target, int targetWidth, const PixelBox* boxes, int boxCount, const uint32_t* texels,
                  int texelWidth, const BlockKinds* blocks, int landX, int landY, uint32_t fade) {
    constexpr int kSide = BlockKinds::kSide;
    thread_local std::vector<Run> runs;
    const VectorPath path = vectorPath();
    for (int b = 0; b < boxCount; ++b) {
        const PixelBox& box = boxes[b];
        // The rows of one row of blocks share its runs.
        for (int y = box.y0; y < box.y1;) {
            const int ty = y - landY;
            const int bandEnd = std::min(box.y1, y + kSide - ty % kSide);
            runsOf(blocks ? blocks->row(ty) : nullptr, box.x0, box.x1, landX, fade == 255, runs);
            // Each run down the band's rows (the runs of a row never meet).
            const size_t dStride = size_t(targetWidth), sStride = size_t(texelWidth);
            uint32_t* d = target + size_t(y) * dStride;
            const uint32_t* s = texels + size_t(y - landY) * sStride;
            const int rows = bandEnd - y;
            for (const Run& r : runs) {
                uint32_t* dr = d + r.x0;
                const uint32_t* sr = s + (r.x0 - landX);
                if (r.kind == BlockKinds::Opaque && fade == 255)
                    for (int row = 0; row < rows; ++row)
                        std::memcpy(dr + size_t(row) * dStride, sr + size_t(row) * sStride,
                                    size_t(r.x1 - r.x0) * sizeof(uint32_t));
                else
                    blendRows(dr, dStride, sr, sStride, rows, r.x1 - r.x0, fade, path);
            }
            y = bandEnd;
        }
    }
}

}  // namespace eng
