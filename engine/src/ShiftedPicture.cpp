#include "engine/ShiftedPicture.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <cstdlib>

#include <algorithm>
#include <vector>

#include "engine/MaskedColor.h"
#include "engine/PixelBlend.h"

namespace eng {

#if defined(__x86_64__) || defined(__i386__)

namespace {

// pixman's seven-bit bilinear weights.
constexpr int kWeightBits = 7, kWeightOne = 1 << kWeightBits;

// x * y / 255 rounded as pixman does, for 8-bit x and y.
inline uint32_t times(uint32_t x, uint32_t y) {
    uint32_t t = x * y + 0x80;
    return ((t >> 8) + t) >> 8;
}

// The same for eight 16-bit lanes.
inline __m128i times(__m128i x, __m128i y) {
    return _mm_mulhi_epu16(_mm_adds_epu16(_mm_mullo_epi16(x, y), _mm_set1_epi16(0x80)), _mm_set1_epi16(0x101));
}

// One pixel from its two texels' row blends (each channel times 128 in
// all), then faded and put over or in place of `under`.
inline uint32_t blendPixel(const uint16_t* left, const uint16_t* right, int leftWeight, int rightWeight,
                           uint32_t under, bool replace, uint32_t opacity) {
    uint32_t s[4], out = 0;
    for (int c = 0; c < 4; ++c) {
        s[c] = (uint32_t(left[c]) * uint32_t(leftWeight) + uint32_t(right[c]) * uint32_t(rightWeight)) >> (2 * kWeightBits);
        if (opacity != 255) s[c] = times(s[c], opacity);
    }
    for (int c = 0; c < 4; ++c) {
        uint32_t v = s[c];
        if (!replace) v = std::min<uint32_t>(255, v + times((under >> (8 * c)) & 0xff, 255 - s[3]));
        out |= v << (8 * c);
    }
    return out;
}


// Each of `count` texels' two rows blended: channel by channel, upper times
// its weight plus lower times its own (at most 255 x 128).
void blendRowsScalar(const uint32_t* upper, const uint32_t* lower, int from, int count, int up, int down,
                     uint16_t* blends) {
    for (int k = from; k < count; ++k)
        for (int c = 0; c < 4; ++c)
            blends[size_t(k) * 4 + size_t(c)] = uint16_t(((upper[k] >> (8 * c)) & 0xff) * uint32_t(up) +
                                                         ((lower[k] >> (8 * c)) & 0xff) * uint32_t(down));
}

// Pixels `from` to `count` from the blends of their texels and the next.
void acrossScalar(const uint16_t* blends, int from, int count, int left, int right, uint32_t* out, bool replace,
                  uint32_t opacity) {
    for (int i = from; i < count; ++i)
        out[i] = blendPixel(&blends[size_t(i) * 4], &blends[size_t(i + 1) * 4], left, right, out[i], replace, opacity);
}

// Faded, then over or in place of `under`: eight 16-bit channels (two
// pixels) of each.
inline __m128i composite(__m128i s, __m128i under, bool replace, uint8_t opacity) {
    if (opacity != 255) s = times(s, _mm_set1_epi16(short(opacity)));
    if (replace) return s;
    __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    under = times(under, _mm_xor_si128(alpha, _mm_set1_epi16(0xff)));
    return _mm_adds_epu8(s, under);  // no channel passes 255: a sum of 8-bit values in 16-bit lanes
}

void blendRowsSse2(const uint32_t* upper, const uint32_t* lower, int count, int upperWeight, int lowerWeight,
                   uint16_t* blends) {
    const __m128i zero = _mm_setzero_si128(), up = _mm_set1_epi16(short(upperWeight)),
                  down = _mm_set1_epi16(short(lowerWeight));
    int k = 0;
    for (; k + 2 <= count; k += 2) {
        __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper + k)), zero);
        __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower + k)), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(blends + size_t(k) * 4),
                         _mm_add_epi16(_mm_mullo_epi16(a, up), _mm_mullo_epi16(b, down)));
    }
    blendRowsScalar(upper, lower, k, count, upperWeight, lowerWeight, blends);
}

void acrossSse2(const uint16_t* blends, int count, int left, int right, uint32_t* out, bool replace, uint8_t opacity) {
    const __m128i weights = _mm_set_epi16(short(right), short(left), short(right), short(left), short(right),
                                          short(left), short(right), short(left));
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 2 <= count; i += 2) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blends + size_t(i) * 4));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blends + size_t(i + 1) * 4));
        __m128i first = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), weights), 2 * kWeightBits);
        __m128i second = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), weights), 2 * kWeightBits);
        __m128i under = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(out + i)), zero);
        __m128i s = composite(_mm_packs_epi32(first, second), under, replace, opacity);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(s, zero));
    }
    acrossScalar(blends, i, count, left, right, out, replace, opacity);
}

// The same four texels or pixels at a time, where the processor has AVX2.
__attribute__((target("avx2"))) void blendRowsAvx2(const uint32_t* upper, const uint32_t* lower, int count,
                                                   int upperWeight, int lowerWeight, uint16_t* blends) {
    const __m256i up = _mm256_set1_epi16(short(upperWeight)), down = _mm256_set1_epi16(short(lowerWeight));
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + k)));
        __m256i b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + k)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(blends + size_t(k) * 4),
                            _mm256_add_epi16(_mm256_mullo_epi16(a, up), _mm256_mullo_epi16(b, down)));
    }
    // Left dirty, the registers' upper halves slow down every SSE
    // instruction after (pixman's, the particles'): cleared before going on.
    _mm256_zeroupper();
    blendRowsScalar(upper, lower, k, count, upperWeight, lowerWeight, blends);
}

// Four pixels `s` (16-bit channels: the first two in the low lane, the
// last two in the high one) faded and put over, or in place of, those at
// `out`.
__attribute__((target("avx2"))) inline void putFour(__m256i s, uint32_t* out, bool replace, uint8_t opacity) {
    if (opacity != 255) s = pixel::times16Avx2(s, _mm256_set1_epi16(short(opacity)));
    if (!replace) {
        __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        // cvtepu8 puts pixels 0, 1 low and 2, 3 high: as `s`.
        __m256i under = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(out)));
        s = _mm256_adds_epu8(s, pixel::times16Avx2(under, _mm256_xor_si256(alpha, _mm256_set1_epi16(0xff))));
    }
    __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(s, s), _MM_SHUFFLE(3, 1, 2, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
}

__attribute__((target("avx2"))) void acrossAvx2(const uint16_t* blends, int count, int left, int right, uint32_t* out,
                                                bool replace, uint8_t opacity) {
    const __m256i weights = _mm256_set1_epi32(int(uint32_t(right) << 16 | uint32_t(left)));
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        // Lanes of 128 bits: pixels i, i + 1 in the low one, i + 2, i + 3 in the high one.
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blends + size_t(i) * 4));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blends + size_t(i + 1) * 4));
        __m256i first = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), weights), 2 * kWeightBits);
        __m256i second = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), weights), 2 * kWeightBits);
        putFour(_mm256_packs_epi32(first, second), out + i, replace, opacity);
    }
    _mm256_zeroupper();
    acrossSse2(blends + size_t(i) * 4, count - i, left, right, out + i, replace, opacity);
}

// A picture moved only up or down (a popup sliding in, its dimming layer
// with it): each pixel is its texel and the one below, blended with the
// row's two weights, with no step across (pixman's weight for the texel to
// the right is 0, so its sum over the pair is the column's blend times 128).
void downScalar(const uint32_t* upper, const uint32_t* lower, int from, int count, int up, int down, uint32_t* out,
                bool replace, uint32_t opacity) {
    for (int i = from; i < count; ++i) {
        uint32_t s[4], pixel = 0;
        for (int c = 0; c < 4; ++c) {
            s[c] = (((upper[i] >> (8 * c)) & 0xff) * uint32_t(up) + ((lower[i] >> (8 * c)) & 0xff) * uint32_t(down)) >>
                   kWeightBits;
            if (opacity != 255) s[c] = times(s[c], opacity);
        }
        for (int c = 0; c < 4; ++c) {
            uint32_t v = s[c];
            if (!replace) v = std::min<uint32_t>(255, v + times((out[i] >> (8 * c)) & 0xff, 255 - s[3]));
            pixel |= v << (8 * c);
        }
        out[i] = pixel;
    }
}

void downSse2(const uint32_t* upper, const uint32_t* lower, int count, int up, int down, uint32_t* out, bool replace,
              uint8_t opacity) {
    const __m128i zero = _mm_setzero_si128(), upWeight = _mm_set1_epi16(short(up)),
                  downWeight = _mm_set1_epi16(short(down));
    auto column = [&](__m128i a, __m128i b) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, upWeight), _mm_mullo_epi16(b, downWeight)), kWeightBits);
    };
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + i));
        __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
        __m128i low = composite(column(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                                _mm_unpacklo_epi8(under, zero), replace, opacity);
        __m128i high = composite(column(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)),
                                 _mm_unpackhi_epi8(under, zero), replace, opacity);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
    downScalar(upper, lower, i, count, up, down, out, replace, opacity);
}

// Four pixels of one lane's unpacked halves (16-bit channels): the column's
// blend, faded, over or in place of `under`.
__attribute__((target("avx2"))) inline __m256i downPixelsAvx2(__m256i a, __m256i b, __m256i under, __m256i upWeight,
                                                              __m256i downWeight, bool replace, uint8_t opacity) {
    __m256i s = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, upWeight), _mm256_mullo_epi16(b, downWeight)),
                                  kWeightBits);
    if (opacity != 255) s = pixel::times16Avx2(s, _mm256_set1_epi16(short(opacity)));
    if (replace) return s;
    __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    return _mm256_adds_epu8(s, pixel::times16Avx2(under, _mm256_xor_si256(alpha, _mm256_set1_epi16(0xff))));
}

__attribute__((target("avx2"))) void downAvx2(const uint32_t* upper, const uint32_t* lower, int count, int up,
                                              int down, uint32_t* out, bool replace, uint8_t opacity) {
    const __m256i zero = _mm256_setzero_si256(), upWeight = _mm256_set1_epi16(short(up)),
                  downWeight = _mm256_set1_epi16(short(down));
    // Unpacked within each 128-bit lane (pixels 0, 1, 4, 5 low; 2, 3, 6, 7
    // high) and packed back the same way, so the order comes out as it was.
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + i));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + i));
        __m256i under = replace ? zero : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i));
        __m256i low = downPixelsAvx2(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero),
                                     _mm256_unpacklo_epi8(under, zero), upWeight, downWeight, replace, opacity);
        __m256i high = downPixelsAvx2(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero),
                                      _mm256_unpackhi_epi8(under, zero), upWeight, downWeight, replace, opacity);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(low, high));
    }
    _mm256_zeroupper();
    downSse2(upper + i, lower + i, count - i, up, down, out + i, replace, opacity);
}

// The particles' choice of width, so that a test can hold each path to
// pixman on a machine that has AVX2 too (the plain one takes SSE2's here).
bool haveAvx2() { return vectorPath() == VectorPath::Avx2; }

void blendRows(const uint32_t* upper, const uint32_t* lower, int count, int up, int down, uint16_t* blends) {
    if (haveAvx2()) blendRowsAvx2(upper, lower, count, up, down, blends);
    else blendRowsSse2(upper, lower, count, up, down, blends);
}

void across(const uint16_t* blends, int count, int left, int right, uint32_t* out, bool replace, uint8_t opacity) {
    if (haveAvx2()) acrossAvx2(blends, count, left, right, out, replace, opacity);
    else acrossSse2(blends, count, left, right, out, replace, opacity);
}

// Pixels `from` to `count` of a scaled row: pixel i from the blends of
// texels left[i] and the one after, weighted by the pair weights[i]
// (128 - w in its low half, w in its high half).
void acrossScaledScalar(const uint16_t* blends, const int* left, const uint32_t* weights, int from, int count,
                        uint32_t* out, bool replace, uint32_t opacity) {
    for (int i = from; i < count; ++i) {
        const uint16_t* l = &blends[size_t(left[i]) * 4];
        out[i] = blendPixel(l, l + 4, int(weights[i] & 0xffff), int(weights[i] >> 16), out[i], replace, opacity);
    }
}

// One pixel's four channels, 32 bits each: its two texels' blends (eight
// 16-bit lanes, the left texel's first) put side by side channel by channel
// and weighted.
inline __m128i scaledPixel(__m128i texels, uint32_t weights) {
    __m128i pairs = _mm_unpacklo_epi16(texels, _mm_srli_si128(texels, 8));
    return _mm_srli_epi32(_mm_madd_epi16(pairs, _mm_set1_epi32(int(weights))), 2 * kWeightBits);
}

void acrossScaledSse2(const uint16_t* blends, const int* left, const uint32_t* weights, int count, uint32_t* out,
                      bool replace, uint8_t opacity) {
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    auto texels = [&](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(blends + size_t(left[k]) * 4)); };
    for (; i + 2 <= count; i += 2) {
        __m128i s = _mm_packs_epi32(scaledPixel(texels(i), weights[i]), scaledPixel(texels(i + 1), weights[i + 1]));
        __m128i under = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(out + i)), zero);
        s = composite(s, under, replace, opacity);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(s, zero));
    }
    acrossScaledScalar(blends, left, weights, i, count, out, replace, opacity);
}

// Pixels j and k of a scaled row in the low and high lanes, 32 bits a channel.
__attribute__((target("avx2"))) inline __m256i twoScaledPixels(const uint16_t* blends, const int* left,
                                                               const uint32_t* weights, int j, int k) {
    // Each 128-bit lane: the left texel's channels then the right's, into pairs.
    const __m256i sideBySide = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2,
                                                3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blends + size_t(left[j]) * 4));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blends + size_t(left[k]) * 4));
    __m256i t = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    __m256i w = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_set1_epi32(int(weights[j]))),
                                        _mm_set1_epi32(int(weights[k])), 1);
    return _mm256_srli_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(t, sideBySide), w), 2 * kWeightBits);
}

__attribute__((target("avx2"))) void acrossScaledAvx2(const uint16_t* blends, const int* left, const uint32_t* weights,
                                                      int count, uint32_t* out, bool replace, uint8_t opacity) {
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        // Packed lane by lane: pixels i, i + 1 low and i + 2, i + 3 high, as
        // the pixels under them come.
        putFour(_mm256_packs_epi32(twoScaledPixels(blends, left, weights, i, i + 2),
                                   twoScaledPixels(blends, left, weights, i + 1, i + 3)),
                out + i, replace, opacity);
    }
    _mm256_zeroupper();
    acrossScaledSse2(blends, left + i, weights + i, count - i, out + i, replace, opacity);
}

void acrossScaled(const uint16_t* blends, const int* left, const uint32_t* weights, int count, uint32_t* out,
                  bool replace, uint8_t opacity) {
    if (haveAvx2()) acrossScaledAvx2(blends, left, weights, count, out, replace, opacity);
    else acrossScaledSse2(blends, left, weights, count, out, replace, opacity);
}

void downOnly(const uint32_t* upper, const uint32_t* lower, int count, int up, int down, uint32_t* out, bool replace,
              uint8_t opacity) {
    if (haveAvx2()) downAvx2(upper, lower, count, up, down, out, replace, opacity);
    else downSse2(upper, lower, count, up, down, out, replace, opacity);
}

}  // namespace

bool drawShiftedPicture(uint32_t* target, int targetWidth, const pixman_region32_t& region, const PixelBox& box,
                        const pixman_transform_t& toTexels, const uint32_t* texels, int stride, int w, int h,
                        bool replace, uint8_t opacity) {
    const auto& m = toTexels.matrix;
    if (!onlyMoves(toTexels) || w <= 0 || h <= 0) return false;
    // pixman samples pixel i (from the box's left) at texel i + half, moved
    // by the transform, less half: i + the move, in 16.16. Far moves would
    // leave the range it steps in.
    const int64_t limit = int64_t(1) << 30;
    const pixman_fixed_t moveX = m[0][2], moveY = m[1][2];
    if (int64_t(box.width()) * pixman_fixed_1 + std::abs(int64_t(moveX)) >= limit ||
        int64_t(box.height()) * pixman_fixed_1 + std::abs(int64_t(moveY)) >= limit)
        return false;
    const int rightWeight = (moveX >> (16 - kWeightBits)) & (kWeightOne - 1), leftWeight = kWeightOne - rightWeight;
    const int firstColumn = moveX >> 16;  // the left texel of the box's first pixel

    int count = 0;
    const pixman_box32_t* rects = pixman_region32_rectangles(const_cast<pixman_region32_t*>(&region), &count);
    std::vector<uint16_t> blends;  // per texel of a row: its four channels blended down, times 128
    std::vector<uint32_t> top, bottom;
    for (int r = 0; r < count; ++r) {
        const int x0 = std::max(rects[r].x1, box.x0), x1 = std::min(rects[r].x2, box.x1);
        const int y0 = std::max(rects[r].y1, box.y0), y1 = std::min(rects[r].y2, box.y1);
        if (x1 <= x0 || y1 <= y0) continue;
        const int n = x1 - x0;
        // Texels n + 1 across (each pixel takes its own and the next), and
        // one more so that pairs of pixels read whole.
        const int c0 = firstColumn + (x0 - box.x0);
        // Each pixel's own texel inside the picture: read in place (a
        // popup as wide as the frame's part it covers ends there, and the
        // texel right of its last pixel is its edge texel again).
        const bool inside = c0 >= 0 && c0 + n <= w;
        const bool padLast = inside && c0 + n == w;
        blends.resize(size_t(n + 2) * 4);
        if (!inside) {
            top.resize(size_t(n + 1));
            bottom.resize(size_t(n + 1));
        }
        for (int y = y0; y < y1; ++y) {
            const pixman_fixed_t at = pixman_fixed_t((y - box.y0) * pixman_fixed_1) + moveY;
            const int row = at >> 16;
            const int lowerWeight = (at >> (16 - kWeightBits)) & (kWeightOne - 1), upperWeight = kWeightOne - lowerWeight;
            const uint32_t* upper = texels + size_t(std::clamp(row, 0, h - 1)) * size_t(stride);
            const uint32_t* lower = texels + size_t(std::clamp(row + 1, 0, h - 1)) * size_t(stride);
            if (!inside) {
                for (int k = 0; k <= n; ++k) {
                    int column = std::clamp(c0 + k, 0, w - 1);
                    top[size_t(k)] = upper[column];
                    bottom[size_t(k)] = lower[column];
                }
                upper = top.data();
                lower = bottom.data();
            } else {
                upper += c0;
                lower += c0;
            }
            uint32_t* out = target + size_t(y) * size_t(targetWidth) + size_t(x0);
            if (rightWeight == 0) {
                downOnly(upper, lower, n, upperWeight, lowerWeight, out, replace, opacity);
                continue;
            }
            blendRows(upper, lower, padLast ? n : n + 1, upperWeight, lowerWeight, blends.data());
            if (padLast) std::copy_n(&blends[size_t(n - 1) * 4], 4, &blends[size_t(n) * 4]);
            std::copy_n(&blends[size_t(n) * 4], 4, &blends[size_t(n + 1) * 4]);
            across(blends.data(), n, leftWeight, rightWeight, out, replace, opacity);
        }
    }
    return true;
}

bool drawScaledPicture(uint32_t* target, int targetWidth, const pixman_region32_t& region, const PixelBox& box,
                       const pixman_transform_t& toTexels, const uint32_t* texels, int stride, int w, int h,
                       bool replace, uint8_t opacity) {
    const auto& m = toTexels.matrix;
    if (m[0][1] != 0 || m[1][0] != 0 || m[2][0] != 0 || m[2][1] != 0 || m[2][2] != pixman_fixed_1 || w <= 0 || h <= 0)
        return false;
    // pixman samples pixel (i, j) of the box at the transform of its centre
    // (i + half, j + half), rounded to 16.16 as pixman_transform_point_3d
    // rounds, less half; along a row and down a column it then steps by the
    // scale. Positions that leave the range it steps in are left to it.
    auto start = [](pixman_fixed_t scale, pixman_fixed_t move) {
        const int64_t half = pixman_fixed_1 / 2;
        return ((int64_t(scale) * half + int64_t(move) * pixman_fixed_1 + 0x8000) >> 16) - half;
    };
    const int64_t x0 = start(m[0][0], m[0][2]), y0 = start(m[1][1], m[1][2]);
    const int64_t limit = int64_t(1) << 30;
    auto inRange = [limit](int64_t first, pixman_fixed_t step, int n) {
        const int64_t last = first + int64_t(step) * int64_t(n);
        return std::abs(first) < limit && std::abs(last) < limit;
    };
    if (!inRange(x0, m[0][0], box.width()) || !inRange(y0, m[1][1], box.height())) return false;

    // Across the box, once for all rows: each pixel's left texel (beyond
    // the picture too) and its weights.
    const int n = box.width();
    thread_local std::vector<int> column;
    thread_local std::vector<uint32_t> weights;
    column.resize(size_t(n));
    weights.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const pixman_fixed_t at = pixman_fixed_t(x0 + int64_t(m[0][0]) * i);
        const uint32_t right = uint32_t((at >> (16 - kWeightBits)) & (kWeightOne - 1));
        column[size_t(i)] = at >> 16;
        weights[size_t(i)] = right << 16 | (kWeightOne - right);
    }

    int count = 0;
    const pixman_box32_t* rects = pixman_region32_rectangles(const_cast<pixman_region32_t*>(&region), &count);
    // The texels' two rows blended, times 128, from the leftmost texel a
    // pixel takes to the one after the rightmost; those beyond the picture
    // are its edge texels' (pixman's pad), so every pixel reads its two
    // texels side by side. One more for whole loads of the last pair.
    thread_local std::vector<uint16_t> blends;
    thread_local std::vector<int> left;
    for (int r = 0; r < count; ++r) {
        const int px0 = std::max(rects[r].x1, box.x0), px1 = std::min(rects[r].x2, box.x1);
        const int py0 = std::max(rects[r].y1, box.y0), py1 = std::min(rects[r].y2, box.y1);
        if (px1 <= px0 || py1 <= py0) continue;
        const int from = px0 - box.x0, pixels = px1 - px0;
        const int first = std::min(column[size_t(from)], column[size_t(from + pixels - 1)]);
        const int last = std::max(column[size_t(from)], column[size_t(from + pixels - 1)]) + 1;
        const int texelCount = last - first + 1;
        blends.resize(size_t(texelCount + 1) * 4);
        left.resize(size_t(pixels));
        for (int i = 0; i < pixels; ++i) left[size_t(i)] = column[size_t(from + i)] - first;
        // The texels within the picture, and the edge texels repeated around them.
        const int inFirst = std::clamp(first, 0, w - 1), inLast = std::clamp(last, 0, w - 1);
        const int inCount = inLast - inFirst + 1;
        for (int y = py0; y < py1; ++y) {
            const pixman_fixed_t at = pixman_fixed_t(y0 + int64_t(m[1][1]) * (y - box.y0));
            const int row = at >> 16;
            const int lowerWeight = (at >> (16 - kWeightBits)) & (kWeightOne - 1), upperWeight = kWeightOne - lowerWeight;
            const uint32_t* upper = texels + size_t(std::clamp(row, 0, h - 1)) * size_t(stride) + size_t(inFirst);
            const uint32_t* lower = texels + size_t(std::clamp(row + 1, 0, h - 1)) * size_t(stride) + size_t(inFirst);
            uint16_t* inside = blends.data();
            if (last >= 0 && first <= w - 1) {
                inside += size_t(inFirst - first) * 4;
                blendRows(upper, lower, inCount, upperWeight, lowerWeight, inside);
                for (uint16_t* b = blends.data(); b < inside; b += 4) std::copy_n(inside, 4, b);
            } else {
                // Wholly beyond one edge: all its edge texel.
                blendRows(upper, lower, 1, upperWeight, lowerWeight, blends.data());
            }
            const uint16_t* edge = inside + size_t(std::max(inCount, 1) - 1) * 4;
            for (uint16_t* b = inside + size_t(inCount) * 4; b < blends.data() + blends.size(); b += 4)
                std::copy_n(edge, 4, b);
            acrossScaled(blends.data(), left.data(), weights.data() + from, pixels,
                         target + size_t(y) * size_t(targetWidth) + size_t(px0), replace, opacity);
        }
    }
    return true;
}

#else

// Without SSE2 pixman draws these pictures.
bool drawShiftedPicture(uint32_t*, int, const pixman_region32_t&, const PixelBox&,
                        const pixman_transform_t&, const uint32_t*, int, int, int,
                        bool, uint8_t) { return false; }
bool drawScaledPicture(uint32_t*, int, const pixman_region32_t&, const PixelBox&,
                       const pixman_transform_t&, const uint32_t*, int, int, int,
                       bool, uint8_t) { return false; }

#endif

bool onlyMoves(const pixman_transform_t& toTexels) {
    const auto& m = toTexels.matrix;
    return m[0][0] == pixman_fixed_1 && m[1][1] == pixman_fixed_1 && m[0][1] == 0 && m[1][0] == 0 && m[2][0] == 0 &&
           m[2][1] == 0 && m[2][2] == pixman_fixed_1;
}

}  // namespace eng
