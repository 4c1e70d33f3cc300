#include "engine/TurnedSampling.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
// Built for any x86 processor: compiled for AVX2 alone and called only
// where the processor reports it.
#define WEDDING_TURNED_AVX2 1
#define AVX2_TARGET __attribute__((target("avx2")))
#endif

namespace eng {

#ifdef WEDDING_TURNED_AVX2

namespace {

AVX2_TARGET inline __m128i texelPair(const uint32_t* at) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
}

// A sample's four texels in one 128-bit lane: above left, above right,
// below left, below right.
AVX2_TARGET inline __m128i quadAt(const uint32_t* above, const uint32_t* below) {
    return _mm_castpd_si128(
        _mm_loadh_pd(_mm_castsi128_pd(texelPair(above)), reinterpret_cast<const double*>(below)));
}

}  // namespace

AVX2_TARGET int turnedSamplesAvx2(const uint32_t* texels, int stride, int width, int height, pixman_fixed_t x,
                                  pixman_fixed_t y, pixman_fixed_t du, pixman_fixed_t dv, int n, uint32_t* out) {
    if (n < 8) return 0;
    // Positions step as pixman steps them, in 32 bits that wrap.
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i lefts = _mm256_add_epi32(_mm256_set1_epi32(int(uint32_t(x - pixman_fixed_1 / 2))),
                                     _mm256_mullo_epi32(steps, _mm256_set1_epi32(du)));
    __m256i tops = _mm256_add_epi32(_mm256_set1_epi32(int(uint32_t(y - pixman_fixed_1 / 2))),
                                    _mm256_mullo_epi32(steps, _mm256_set1_epi32(dv)));
    const __m256i stepX = _mm256_set1_epi32(int(8 * uint32_t(du))), stepY = _mm256_set1_epi32(int(8 * uint32_t(dv)));
    const __m256i before = _mm256_set1_epi32(-1), lastColumn = _mm256_set1_epi32(width - 1),
                  lastRow = _mm256_set1_epi32(height - 1), rows = _mm256_set1_epi32(stride),
                  one = _mm256_set1_epi32(1), zero = _mm256_setzero_si256();
    const __m256i weightBits = _mm256_set1_epi32(0x7f), whole = _mm256_set1_epi32(128);
    // Each channel of a texel above beside the same channel below, the left
    // column's pair then the right's: a byte multiply-add then gives each
    // channel's two columns, weighted down, side by side.
    const __m256i pairOrder =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 8, 4, 12, 1, 9, 5, 13, 2, 10, 6, 14, 3, 11, 7, 15));
    alignas(32) int32_t offset[8], column[8], nextColumn[8], row[8], nextRow[8];
    int k = 0;
    for (; n - k >= 8; k += 8, lefts = _mm256_add_epi32(lefts, stepX), tops = _mm256_add_epi32(tops, stepY)) {
        const __m256i xi = _mm256_srai_epi32(lefts, 16), yi = _mm256_srai_epi32(tops, 16);
        const __m256i inside =
            _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(xi, before), _mm256_cmpgt_epi32(lastColumn, xi)),
                             _mm256_and_si256(_mm256_cmpgt_epi32(yi, before), _mm256_cmpgt_epi32(lastRow, yi)));
        // Register i holds sample i in its low lane and sample i + 4 in its
        // high one, so that the packing at the end puts them in order.
        __m256i quad[4];
        if (_mm256_movemask_epi8(inside) == -1) {
            _mm256_store_si256(reinterpret_cast<__m256i*>(offset),
                               _mm256_add_epi32(_mm256_mullo_epi32(yi, rows), xi));
            for (int i = 0; i < 4; ++i) {
                const uint32_t* low = texels + offset[i];
                const uint32_t* high = texels + offset[i + 4];
                quad[i] = _mm256_inserti128_si256(_mm256_castsi128_si256(quadAt(low, low + stride)),
                                                  quadAt(high, high + stride), 1);
            }
        } else {
            // Past the picture's edge: its edge texels.
            auto within = [&](__m256i v, __m256i last) AVX2_TARGET {
                return _mm256_min_epi32(_mm256_max_epi32(v, zero), last);
            };
            _mm256_store_si256(reinterpret_cast<__m256i*>(column), within(xi, lastColumn));
            _mm256_store_si256(reinterpret_cast<__m256i*>(nextColumn), within(_mm256_add_epi32(xi, one), lastColumn));
            _mm256_store_si256(reinterpret_cast<__m256i*>(row), within(yi, lastRow));
            _mm256_store_si256(reinterpret_cast<__m256i*>(nextRow), within(_mm256_add_epi32(yi, one), lastRow));
            auto quadOf = [&](int s) AVX2_TARGET {
                const uint32_t* above = texels + row[s] * stride;
                const uint32_t* below = texels + nextRow[s] * stride;
                return _mm_setr_epi32(int(above[column[s]]), int(above[nextColumn[s]]), int(below[column[s]]),
                                      int(below[nextColumn[s]]));
            };
            for (int i = 0; i < 4; ++i)
                quad[i] = _mm256_inserti128_si256(_mm256_castsi128_si256(quadOf(i)), quadOf(i + 4), 1);
        }
        // Clear all round: clear (much of a picture's box often is).
        const __m256i any =
            _mm256_or_si256(_mm256_or_si256(quad[0], quad[1]), _mm256_or_si256(quad[2], quad[3]));
        if (_mm256_testz_si256(any, any)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), zero);
            continue;
        }
        const __m256i wx = _mm256_and_si256(_mm256_srai_epi32(lefts, 9), weightBits);
        const __m256i wy = _mm256_and_si256(_mm256_srai_epi32(tops, 9), weightBits);
        // Down: bytes (128 - w, w), twice in each sample's word. A weight of
        // 128 is -128 as a signed byte, whose product with a texel is the
        // right one negated (and the other weight 0): the absolute value
        // mends it, as every true sum is positive.
        __m256i down = _mm256_or_si256(_mm256_sub_epi32(whole, wy), _mm256_slli_epi32(wy, 8));
        down = _mm256_or_si256(down, _mm256_slli_epi32(down, 16));
        // Across: 16-bit (128 - w, w).
        const __m256i across = _mm256_or_si256(_mm256_sub_epi32(whole, wx), _mm256_slli_epi32(wx, 16));
        __m256i sample[4];
        // Sample i's weights are word i of each lane (samples i and i + 4).
        auto weigh = [&](int i, __m256i downs, __m256i acrosses) AVX2_TARGET {
            const __m256i columns =
                _mm256_abs_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(quad[i], pairOrder), downs));
            sample[i] = _mm256_srli_epi32(_mm256_madd_epi16(columns, acrosses), 14);
        };
        weigh(0, _mm256_shuffle_epi32(down, 0x00), _mm256_shuffle_epi32(across, 0x00));
        weigh(1, _mm256_shuffle_epi32(down, 0x55), _mm256_shuffle_epi32(across, 0x55));
        weigh(2, _mm256_shuffle_epi32(down, 0xaa), _mm256_shuffle_epi32(across, 0xaa));
        weigh(3, _mm256_shuffle_epi32(down, 0xff), _mm256_shuffle_epi32(across, 0xff));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                            _mm256_packus_epi16(_mm256_packs_epi32(sample[0], sample[1]),
                                                _mm256_packs_epi32(sample[2], sample[3])));
    }
    // Left dirty, the registers' upper halves slow down the SSE code after.
    _mm256_zeroupper();
    return k;
}

#else

int turnedSamplesAvx2(const uint32_t*, int, int, int, pixman_fixed_t, pixman_fixed_t, pixman_fixed_t, pixman_fixed_t,
                      int, uint32_t*) {
    return 0;
}

#endif

}  // namespace eng
