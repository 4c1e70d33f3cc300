#include "engine/MaskedColor.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
// Built for any x86 processor: the eight-wide path is compiled for AVX2
// alone and taken only where the processor reports it.
#define WEDDING_MASK_AVX2 1
#define AVX2_TARGET __attribute__((target("avx2")))
#endif

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include "engine/PixelBlend.h"

namespace eng {

namespace {

// The 8-bit colour pixman makes of a solid fill.
uint32_t solidPixel(const pixman_color_t& c) {
    return uint32_t(c.alpha >> 8) << 24 | uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 |
           uint32_t(c.blue >> 8);
}

// Where a drawn row starts in the mask, and the samples of it that touch
// the picture (`first` to `last`, counted from x0).
struct RowStart {
    int y, x0, x1;
    pixman_fixed_t u, v;
    int first, last;
};

// A mask's alpha, one byte a texel, with a border all round (clear, or its
// edge texels again when its edges extend), so the four texels around any
// sample that can touch the picture are read without a test each.
constexpr size_t kAlphaSlack = 16;

struct AlphaPlane {
    uint64_t serial = 0, version = 0;
    int textureWidth = 0, textureHeight = 0;
    PixelBox part;
    Edges edges = Edges::Clear;
    int width = 0, height = 0;  // the part's
    // (width + 2) x (height + 2), and kAlphaSlack clear bytes past the end
    // for the eight-byte loads of a row's last few samples.
    std::vector<uint8_t> alpha;
    // The four texels a sample reads, one byte each in one word (top-left,
    // top-right, bottom-left, bottom-right), for every top-left texel of
    // the plane a sample that touches the picture can have: one load a
    // sample. (width + 1) x (height + 1), a row of the plane per row.
    std::vector<uint32_t> quads;
    // Per row of quads, the columns [from, to) outside which all four
    // texels are clear: samples there change nothing under any blend.
    std::vector<int32_t> shownFrom, shownTo;
    int quadsRowLength() const { return width + 1; }
};

// The few particle and brush pictures a screen uses, the newest last.
const AlphaPlane& alphaPlaneOf(const Texture& mask, const PixelBox& part, Edges edges) {
    constexpr size_t kKept = 8;
    thread_local std::vector<AlphaPlane> planes;
    for (auto it = planes.begin(); it != planes.end(); ++it)
        if (it->serial == mask.serial() && it->version == mask.version() && it->textureWidth == mask.width() &&
            it->textureHeight == mask.height() && it->part == part && it->edges == edges) {
            if (it + 1 != planes.end()) std::rotate(it, it + 1, planes.end());
            return planes.back();
        }
    if (planes.size() >= kKept) planes.erase(planes.begin());
    AlphaPlane plane{mask.serial(), mask.version(), mask.width(), mask.height(), part, edges,
                     part.width(),  part.height(),  {},           {}, {}, {}};
    const int rowLength = plane.width + 2;
    plane.alpha.assign(size_t(rowLength) * size_t(plane.height + 2) + kAlphaSlack, 0);
    const uint32_t* texels = mask.pixels();
    for (int y = -1; y <= plane.height; ++y)
        for (int x = -1; x <= plane.width; ++x) {
            const bool inside = x >= 0 && y >= 0 && x < plane.width && y < plane.height;
            if (!inside && edges == Edges::Clear) continue;
            const int tx = part.x0 + std::clamp(x, 0, plane.width - 1), ty = part.y0 + std::clamp(y, 0, plane.height - 1);
            plane.alpha[size_t(y + 1) * size_t(rowLength) + size_t(x + 1)] =
                uint8_t(texels[size_t(ty) * size_t(mask.width()) + size_t(tx)] >> 24);
        }
    const int quadsRow = plane.quadsRowLength();
    plane.quads.assign(size_t(quadsRow) * size_t(plane.height + 1), 0);
    plane.shownFrom.assign(size_t(plane.height + 1), 0);
    plane.shownTo.assign(size_t(plane.height + 1), 0);
    for (int y = 0; y <= plane.height; ++y) {
        const uint8_t* upper = plane.alpha.data() + size_t(y) * size_t(rowLength);
        const uint8_t* lower = upper + rowLength;
        uint32_t* quads = plane.quads.data() + size_t(y) * size_t(quadsRow);
        int from = quadsRow, to = 0;
        for (int x = 0; x < quadsRow; ++x) {
            quads[x] = uint32_t(upper[x]) | uint32_t(upper[x + 1]) << 8 | uint32_t(lower[x]) << 16 |
                       uint32_t(lower[x + 1]) << 24;
            if (quads[x] != 0) {
                from = std::min(from, x);
                to = x + 1;
            }
        }
        plane.shownFrom[size_t(y)] = std::min(from, to);
        plane.shownTo[size_t(y)] = to;
    }
    planes.push_back(std::move(plane));
    return planes.back();
}

int64_t floorDivide(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Narrows [first, last) to the steps k at which start + k·step lies in
// [lo, hi].
void stepsWithin(int64_t start, int64_t step, int64_t lo, int64_t hi, int& first, int& last) {
    if (step < 0) {
        // start - k·|step| in [lo, hi]  <=>  -start + k·|step| in [-hi, -lo]
        start = -start;
        step = -step;
        std::swap(lo, hi);
        lo = -lo;
        hi = -hi;
    }
    if (step == 0) {
        if (start < lo || start > hi) last = first;
        return;
    }
    int64_t from = -floorDivide(-(lo - start), step), to = floorDivide(hi - start, step) + 1;
    first = int(std::max<int64_t>(first, from));
    last = int(std::min<int64_t>(last, to));
    if (last < first) last = first;
}

// A sample's weight across and down, in 1/128ths, as the 16-bit pair
// (128 - w, w) in one word.
inline uint32_t weightPair(pixman_fixed_t at) {
    const uint32_t w = uint32_t(at >> 9) & 0x7f;
    return (128 - w) | w << 16;
}

// One sample from the word of its four texels: weighted in 1/128ths,
// summed in 1/65536ths and rounded down.
inline uint32_t sampleOne(uint32_t quad, pixman_fixed_t left, pixman_fixed_t top) {
    const uint32_t wx = uint32_t((left >> 9) & 0x7f) << 1, wy = uint32_t((top >> 9) & 0x7f) << 1;
    const uint32_t upper = (quad & 0xff) * (256 - wx) + ((quad >> 8) & 0xff) * wx;
    const uint32_t lower = ((quad >> 16) & 0xff) * (256 - wx) + (quad >> 24) * wx;
    return (upper * (256 - wy) + lower * wy) >> 16;
}

// One pixel blended with the colour through its sample `m`.
template <BlendOp op>
inline void blendOne(uint32_t& d, uint32_t m, uint32_t colour) {
    if (m == 0) return;
    const uint32_t s = pixel::times(colour, m);
    if constexpr (op == BlendOp::Over) d = pixel::plus(pixel::times(d, 255 - (s >> 24)), s);
    if constexpr (op == BlendOp::Add) d = pixel::plus(d, s);
    if constexpr (op == BlendOp::Erase) d = pixel::times(d, 255 - (s >> 24));
}

#ifdef __SSE2__
// x·a/255 rounded, on 16-bit channels.
inline __m128i multiply16(__m128i x, __m128i a) {
    return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(x, a), _mm_set1_epi16(0x80)), _mm_set1_epi16(0x101));
}

// Each pixel's alpha, 255 - it, in all four of its 16-bit channels.
inline __m128i inverseAlpha16(__m128i x) {
    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    return _mm_xor_si128(a, _mm_set1_epi16(0xff));
}

inline bool allZero(__m128i x) { return _mm_movemask_epi8(_mm_cmpeq_epi32(x, _mm_setzero_si128())) == 0xffff; }

// Four samples from the words of their texels, weighted across and down by
// 16-bit pairs as weightPair makes them: the scalar sums, as the weights'
// product in 1/16384ths is its in 1/65536ths.
inline __m128i sampleFour(__m128i quads, __m128i acrossX, __m128i acrossY) {
    const __m128i zero = _mm_setzero_si128();
    __m128i rows01 = _mm_madd_epi16(_mm_unpacklo_epi8(quads, zero), _mm_unpacklo_epi32(acrossX, acrossX));
    __m128i rows23 = _mm_madd_epi16(_mm_unpackhi_epi8(quads, zero), _mm_unpackhi_epi32(acrossX, acrossX));
    return _mm_srli_epi32(_mm_madd_epi16(_mm_packs_epi32(rows01, rows23), acrossY), 14);
}

// Four pixels blended with the colour through their samples `m`.
template <BlendOp op>
inline void blendFour(__m128i* at, __m128i m, __m128i colour16) {
    const __m128i zero = _mm_setzero_si128();
    __m128i m16 = _mm_packs_epi32(m, m);
    m16 = _mm_unpacklo_epi16(m16, m16);
    __m128i sLow = multiply16(colour16, _mm_unpacklo_epi32(m16, m16));
    __m128i sHigh = multiply16(colour16, _mm_unpackhi_epi32(m16, m16));
    __m128i d = _mm_loadu_si128(at);
    if constexpr (op == BlendOp::Add) {
        d = _mm_adds_epu8(d, _mm_packus_epi16(sLow, sHigh));
    } else {
        __m128i dLow = multiply16(_mm_unpacklo_epi8(d, zero), inverseAlpha16(sLow));
        __m128i dHigh = multiply16(_mm_unpackhi_epi8(d, zero), inverseAlpha16(sHigh));
        if constexpr (op == BlendOp::Over) {
            dLow = _mm_adds_epu8(dLow, sLow);
            dHigh = _mm_adds_epu8(dHigh, sHigh);
        }
        d = _mm_packus_epi16(dLow, dHigh);
    }
    _mm_storeu_si128(at, d);
}

// Erased pixels stay erased: along a stroke most of each stamp falls where
// the last ones left nothing.
template <BlendOp op>
inline bool nothingToErase(const __m128i* at) {
    if constexpr (op != BlendOp::Erase) return false;
    return allZero(_mm_loadu_si128(at));
}

// A row of a picture that is not turned samples the same columns with the
// same weights as the rows before it (`column`: each sample's column of
// quads; `across`: its weights as weightPair makes them), only its row of
// quads and its one weight down differ: four pixels at a time from `k`;
// returns where it stopped. Samples whose texels are all clear change
// nothing.
template <BlendOp op>
int drawFoursAcross(uint32_t* out, int k, int last, const int32_t* column, const int32_t* across,
                    const uint32_t* quadRow, pixman_fixed_t top, uint32_t colour) {
    const __m128i colour16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(colour)), _mm_setzero_si128());
    const __m128i acrossY = _mm_set1_epi32(int(weightPair(top)));
    for (; last - k >= 4; k += 4) {
        __m128i* at = reinterpret_cast<__m128i*>(out + k);
        if (nothingToErase<op>(at)) continue;
        __m128i quads = _mm_setr_epi32(int(quadRow[column[k]]), int(quadRow[column[k + 1]]),
                                       int(quadRow[column[k + 2]]), int(quadRow[column[k + 3]]));
        if (allZero(quads)) continue;
        __m128i acrossX = _mm_loadu_si128(reinterpret_cast<const __m128i*>(across + k));
        blendFour<op>(at, sampleFour(quads, acrossX, acrossY), colour16);
    }
    return k;
}

// The same samples and blends as the scalar loop, four pixels at a time
// stepping along a turned row from `k` (at `left`, `top`) up to the last
// whole four before `last`; returns where it stopped.
template <BlendOp op>
int drawFours(uint32_t* out, int k, int last, pixman_fixed_t left, pixman_fixed_t top, pixman_fixed_t du,
              pixman_fixed_t dv, const uint32_t* quads, int quadsRow, uint32_t colour) {
    if (last - k < 4) return k;
    const __m128i zero = _mm_setzero_si128();
    const __m128i weight = _mm_set1_epi32(0x7f), full = _mm_set1_epi32(128);
    const __m128i colour16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(colour)), zero);
    __m128i lefts = _mm_setr_epi32(left, left + du, left + 2 * du, left + 3 * du);
    __m128i tops = _mm_setr_epi32(top, top + dv, top + 2 * dv, top + 3 * dv);
    const __m128i stepX = _mm_set1_epi32(4 * du), stepY = _mm_set1_epi32(4 * dv);
    alignas(16) int32_t tx[4], ty[4];
    for (; last - k >= 4; k += 4, lefts = _mm_add_epi32(lefts, stepX), tops = _mm_add_epi32(tops, stepY)) {
        __m128i* at = reinterpret_cast<__m128i*>(out + k);
        if (nothingToErase<op>(at)) continue;
        _mm_store_si128(reinterpret_cast<__m128i*>(tx), _mm_srai_epi32(lefts, 16));
        _mm_store_si128(reinterpret_cast<__m128i*>(ty), _mm_srai_epi32(tops, 16));
        auto quadAt = [&](int i) { return int(quads[size_t(ty[i] + 1) * size_t(quadsRow) + size_t(tx[i] + 1)]); };
        __m128i near = _mm_setr_epi32(quadAt(0), quadAt(1), quadAt(2), quadAt(3));
        if (allZero(near)) continue;
        __m128i wx = _mm_and_si128(_mm_srai_epi32(lefts, 9), weight);
        __m128i wy = _mm_and_si128(_mm_srai_epi32(tops, 9), weight);
        __m128i acrossX = _mm_or_si128(_mm_sub_epi32(full, wx), _mm_slli_epi32(wx, 16));
        __m128i acrossY = _mm_or_si128(_mm_sub_epi32(full, wy), _mm_slli_epi32(wy, 16));
        blendFour<op>(at, sampleFour(near, acrossX, acrossY), colour16);
    }
    return k;
}

// A row of an erase one texel a pixel along it and none across it (a
// brush stamp at scale 1): every sample of the row has the same weights and
// the texels under it are side by side, two rows of bytes from the plane.
struct UnitRow {
    int wx, wy;
    const uint8_t* upper;  // the texels under the row's first sample
    const uint8_t* lower;
    __m128i leftWeight, rightWeight, acrossY, fade;
    uint32_t colourAlpha;

    UnitRow(pixman_fixed_t left, pixman_fixed_t top, const uint8_t* alpha, int rowLength, uint32_t colourAlpha)
        : wx((left >> 9) & 0x7f),
          wy((top >> 9) & 0x7f),
          upper(alpha + size_t(pixman_fixed_to_int(top) + 1) * size_t(rowLength) +
                size_t(pixman_fixed_to_int(left) + 1)),
          lower(upper + rowLength),
          leftWeight(_mm_set1_epi16(short(128 - wx))),
          rightWeight(_mm_set1_epi16(short(wx))),
          acrossY(_mm_set1_epi32(int(uint32_t(128 - wy) | uint32_t(wy) << 16))),
          fade(_mm_set1_epi16(short(colourAlpha))),
          colourAlpha(colourAlpha) {}

    // The eight samples from sample i, one 16-bit lane each: the row
    // loop's sums and rounding.
    __m128i samplesOfEight(int i) const {
        const __m128i zero = _mm_setzero_si128();
        auto eight = [&](const uint8_t* at) {
            return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)), zero);
        };
        __m128i up = _mm_add_epi16(_mm_mullo_epi16(eight(upper + i), leftWeight),
                                   _mm_mullo_epi16(eight(upper + i + 1), rightWeight));
        __m128i low = _mm_add_epi16(_mm_mullo_epi16(eight(lower + i), leftWeight),
                                    _mm_mullo_epi16(eight(lower + i + 1), rightWeight));
        __m128i mLow = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(up, low), acrossY), 14);
        __m128i mHigh = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(up, low), acrossY), 14);
        return _mm_packs_epi32(mLow, mHigh);
    }
    // 255 less the erased alpha of each of them, faded.
    __m128i keepOfEight(int i) const {
        __m128i m = samplesOfEight(i);
        if (colourAlpha != 255) m = multiply16(m, fade);
        return _mm_xor_si128(m, _mm_set1_epi16(0xff));
    }
};

// The unit-scale erase, eight pixels at a time; returns where it stopped,
// with `left` advanced to match.
int eraseUnitEights(uint32_t* out, int k, int last, pixman_fixed_t& left, pixman_fixed_t top, const uint8_t* alpha,
                    int rowLength, uint32_t colourAlpha) {
    if (last - k < 8) return k;
    const __m128i zero = _mm_setzero_si128();
    const UnitRow row(left, top, alpha, rowLength, colourAlpha);
    const int start = k;
    for (; last - k >= 8; k += 8) {
        __m128i* at = reinterpret_cast<__m128i*>(out + k);
        __m128i d0 = _mm_loadu_si128(at), d1 = _mm_loadu_si128(at + 1);
        // Erased pixels stay erased.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(d0, d1), zero)) == 0xffff) continue;
        __m128i keep = row.keepOfEight(k - start);
        __m128i k01 = _mm_unpacklo_epi16(keep, keep), k23 = _mm_unpackhi_epi16(keep, keep);
        __m128i p0 = multiply16(_mm_unpacklo_epi8(d0, zero), _mm_unpacklo_epi32(k01, k01));
        __m128i p1 = multiply16(_mm_unpackhi_epi8(d0, zero), _mm_unpackhi_epi32(k01, k01));
        __m128i p2 = multiply16(_mm_unpacklo_epi8(d1, zero), _mm_unpacklo_epi32(k23, k23));
        __m128i p3 = multiply16(_mm_unpackhi_epi8(d1, zero), _mm_unpackhi_epi32(k23, k23));
        _mm_storeu_si128(at, _mm_packus_epi16(p0, p1));
        _mm_storeu_si128(at + 1, _mm_packus_epi16(p2, p3));
    }
    left += (k - start) * pixman_fixed_1;
    return k;
}
#endif

#ifdef WEDDING_MASK_AVX2
// The four-wide kernels' steps, eight pixels at a time: AVX2 works in two
// 128-bit halves, so each half holds what one four-wide step would.

// Each pixel's alpha, 255 - it, in all four of its 16-bit channels: one
// byte shuffle picks the alpha of each of the two pixels in a half.
AVX2_TARGET inline __m256i inverseAlpha16x8(__m256i x) {
    const __m256i alphas = _mm256_setr_epi8(6, -1, 6, -1, 6, -1, 6, -1, 14, -1, 14, -1, 14, -1, 14, -1,  //
                                            6, -1, 6, -1, 6, -1, 6, -1, 14, -1, 14, -1, 14, -1, 14, -1);
    return _mm256_xor_si256(_mm256_shuffle_epi8(x, alphas), _mm256_set1_epi16(0xff));
}

AVX2_TARGET inline __m256i sampleEight(__m256i quads, __m256i acrossX, __m256i acrossY) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i rows01 = _mm256_madd_epi16(_mm256_unpacklo_epi8(quads, zero), _mm256_unpacklo_epi32(acrossX, acrossX));
    __m256i rows23 = _mm256_madd_epi16(_mm256_unpackhi_epi8(quads, zero), _mm256_unpackhi_epi32(acrossX, acrossX));
    return _mm256_srli_epi32(_mm256_madd_epi16(_mm256_packs_epi32(rows01, rows23), acrossY), 14);
}

template <BlendOp op>
AVX2_TARGET inline __m256i blendEight(__m256i d, __m256i m, __m256i colour16) {
    const __m256i zero = _mm256_setzero_si256();
    // Each sample (at most 255, in the low byte of its lane) in the four
    // 16-bit channels of its pixel: the first two pixels of each half, then
    // the last two.
    const __m256i firstTwo = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1,  //
                                              0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1);
    const __m256i lastTwo = _mm256_setr_epi8(8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1,  //
                                             8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1);
    __m256i sLow = pixel::times16Avx2(colour16, _mm256_shuffle_epi8(m, firstTwo));
    __m256i sHigh = pixel::times16Avx2(colour16, _mm256_shuffle_epi8(m, lastTwo));
    if constexpr (op == BlendOp::Add) return _mm256_adds_epu8(d, _mm256_packus_epi16(sLow, sHigh));
    __m256i dLow = pixel::times16Avx2(_mm256_unpacklo_epi8(d, zero), inverseAlpha16x8(sLow));
    __m256i dHigh = pixel::times16Avx2(_mm256_unpackhi_epi8(d, zero), inverseAlpha16x8(sHigh));
    if constexpr (op == BlendOp::Over) {
        dLow = _mm256_adds_epu8(dLow, sLow);
        dHigh = _mm256_adds_epu8(dHigh, sHigh);
    }
    return _mm256_packus_epi16(dLow, dHigh);
}

// Eight pixels from `k` of which those before `last` are drawn: a row's
// last few go with the rest, the pixels past them stored back unchanged
// (or, at the end of the target's row, masked). `sample(m)` gives the
// eight samples (only those before `last` need be right), or false with
// nothing to draw.
template <BlendOp op, typename Sample>
AVX2_TARGET inline void drawEight(uint32_t* out, int k, int last, int room, __m256i colour16, Sample&& sample) {
    const bool whole = last - k >= 8;
    const __m256i inside = whole ? _mm256_set1_epi32(-1)
                                 : _mm256_cmpgt_epi32(_mm256_set1_epi32(last - k),
                                                      _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const bool loadWhole = whole || room - k >= 8;
    int* at = reinterpret_cast<int*>(out + k);
    const __m256i d = loadWhole ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at))
                                : _mm256_maskload_epi32(at, inside);
    // Erased pixels stay erased.
    if (op == BlendOp::Erase && _mm256_testz_si256(d, d)) return;
    __m256i m;
    if (!sample(m)) return;
    const __m256i drawn = blendEight<op>(d, m, colour16);
    if (whole) _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), drawn);
    else if (loadWhole) _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_blendv_epi8(d, drawn, inside));
    else _mm256_maskstore_epi32(at, inside, drawn);
}

// The texel words at `index` (every lane's in range); false when all are
// clear (nothing changes under any blend). Eight loads on their own beat
// AVX2's gather on the processors measured.
AVX2_TARGET inline bool loadQuads(const uint32_t* quads, __m256i index, __m256i& out) {
    alignas(32) int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
    out = _mm256_setr_epi32(int(quads[at[0]]), int(quads[at[1]]), int(quads[at[2]]), int(quads[at[3]]),
                            int(quads[at[4]]), int(quads[at[5]]), int(quads[at[6]]), int(quads[at[7]]));
    return !_mm256_testz_si256(out, out);
}

// drawFoursAcross, eight at a time, to the end of the row.
template <BlendOp op>
AVX2_TARGET inline int drawEightsAcross(uint32_t* out, int k, int last, int room, const int32_t* column,
                                        const int32_t* across, const uint32_t* quadRow, pixman_fixed_t top,
                                        uint32_t colour) {
    const __m256i colour16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(colour)), _mm256_setzero_si256());
    const __m256i acrossY = _mm256_set1_epi32(int(weightPair(top)));
    for (; k < last; k += 8)
        drawEight<op>(out, k, last, room, colour16, [&](__m256i& m) AVX2_TARGET {
            __m256i near;
            if (!loadQuads(quadRow, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(column + k)), near))
                return false;
            m = sampleEight(near, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(across + k)), acrossY);
            return true;
        });
    return last;
}

// Sixteen texels of a row, one 16-bit lane each.
AVX2_TARGET inline __m256i sixteenTexels(const uint8_t* at) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}

// The unit-scale erase with AVX2, sixteen samples a register and eight
// pixels in each, to the end of the row. A row's last one to fifteen
// pixels take sixteen samples all the same (their texels past the row's
// last sample are read from the plane's next row or its slack at the end,
// and never used): the pixels past `last` are stored back as they were, or
// at the end of the target's row not touched at all. Most rows of a round
// brush end in such a remainder, which eight at a time cost twice as much.
AVX2_TARGET inline __attribute__((always_inline)) int eraseUnitEightsAvx2(uint32_t* out, int k, int last, int room, pixman_fixed_t left,
                                    pixman_fixed_t top, const uint8_t* alpha, int rowLength, uint32_t colour) {
    const __m256i zero = _mm256_setzero_si256();
    const uint32_t colourAlpha = colour >> 24;
    const UnitRow row(left, top, alpha, rowLength, colourAlpha);
    const int start = k;
    // Eight pixels `d` kept by `keep` (255 - the erased alpha of each, in
    // both halves): each pixel's keep goes into its four channels in the
    // halves' order the unpacks give, pixels 0, 1 | 4, 5 and 2, 3 | 6, 7,
    // one byte shuffle each.
    const __m256i spreadLow = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3,  //
                                               8, 9, 8, 9, 8, 9, 8, 9, 10, 11, 10, 11, 10, 11, 10, 11);
    const __m256i spreadHigh = _mm256_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7,  //
                                                12, 13, 12, 13, 12, 13, 12, 13, 14, 15, 14, 15, 14, 15, 14, 15);
    auto erased = [&](__m256i d, __m256i keep) AVX2_TARGET {
        return _mm256_packus_epi16(
            pixel::times16Avx2(_mm256_unpacklo_epi8(d, zero), _mm256_shuffle_epi8(keep, spreadLow)),
            pixel::times16Avx2(_mm256_unpackhi_epi8(d, zero), _mm256_shuffle_epi8(keep, spreadHigh)));
    };
    // The keeps of the first and of the last eight of sixteen, in both halves.
    auto firstEight = [&](__m256i keep) AVX2_TARGET { return _mm256_permute4x64_epi64(keep, 0x44); };
    auto lastEight = [&](__m256i keep) AVX2_TARGET { return _mm256_permute4x64_epi64(keep, 0xee); };
    const __m256i leftWeight = _mm256_set1_epi16(short(128 - row.wx)), rightWeight = _mm256_set1_epi16(short(row.wx));
    const __m256i acrossY = _mm256_set1_epi32(int(uint32_t(128 - row.wy) | uint32_t(row.wy) << 16));
    const __m256i lowByte = _mm256_set1_epi16(0xff), fade = _mm256_set1_epi16(short(colourAlpha));
    // 255 less the erased alpha of the sixteen samples from sample i.
    auto keepOfSixteen = [&](int i) AVX2_TARGET {
        __m256i upper = _mm256_add_epi16(_mm256_mullo_epi16(sixteenTexels(row.upper + i), leftWeight),
                                         _mm256_mullo_epi16(sixteenTexels(row.upper + i + 1), rightWeight));
        __m256i lower = _mm256_add_epi16(_mm256_mullo_epi16(sixteenTexels(row.lower + i), leftWeight),
                                         _mm256_mullo_epi16(sixteenTexels(row.lower + i + 1), rightWeight));
        // In-lane unpacks and pack: the samples come out in order.
        __m256i mLow = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(upper, lower), acrossY), 14);
        __m256i mHigh = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(upper, lower), acrossY), 14);
        __m256i m = _mm256_packs_epi32(mLow, mHigh);
        if (colourAlpha != 255) m = pixel::times16Avx2(m, fade);
        return _mm256_xor_si256(m, lowByte);
    };
    for (; last - k >= 16; k += 16) {
        __m256i* at = reinterpret_cast<__m256i*>(out + k);
        const __m256i d0 = _mm256_loadu_si256(at), d1 = _mm256_loadu_si256(at + 1);
        const bool first = !_mm256_testz_si256(d0, d0), second = !_mm256_testz_si256(d1, d1);
        if (!first && !second) continue;
        const __m256i keep = keepOfSixteen(k - start);
        if (first) _mm256_storeu_si256(at, erased(d0, firstEight(keep)));
        if (second) _mm256_storeu_si256(at + 1, erased(d1, lastEight(keep)));
    }
    if (k == last) return last;
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i inside0 = _mm256_cmpgt_epi32(_mm256_set1_epi32(last - k), lanes);
    const __m256i inside1 = _mm256_cmpgt_epi32(_mm256_set1_epi32(last - k - 8), lanes);
    int* at = reinterpret_cast<int*>(out + k);
    const bool loadWhole = room - k >= 16;
    const __m256i d0 = loadWhole ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at))
                                 : _mm256_maskload_epi32(at, inside0);
    const __m256i d1 = loadWhole ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 8))
                                 : _mm256_maskload_epi32(at + 8, inside1);
    // Erased pixels stay erased: only those before `last` count.
    const bool first = !_mm256_testz_si256(d0, inside0), second = !_mm256_testz_si256(d1, inside1);
    if (!first && !second) return last;
    const __m256i keep = keepOfSixteen(k - start);
    auto store = [&](int* to, __m256i d, __m256i inside, __m256i keepHalf) AVX2_TARGET {
        const __m256i drawn = erased(d, keepHalf);
        if (loadWhole) _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_blendv_epi8(d, drawn, inside));
        else _mm256_maskstore_epi32(to, inside, drawn);
    };
    if (first) store(at, d0, inside0, firstEight(keep));
    if (second) store(at + 8, d1, inside1, lastEight(keep));
    return last;
}

// drawFours, eight at a time, to the end of the row.
template <BlendOp op>
AVX2_TARGET int drawEights(uint32_t* out, int k, int last, int room, pixman_fixed_t left, pixman_fixed_t top,
                           pixman_fixed_t du, pixman_fixed_t dv, const uint32_t* quads, int quadsRow, int quadsCount,
                           uint32_t colour) {
    const __m256i weight = _mm256_set1_epi32(0x7f), full = _mm256_set1_epi32(128);
    const __m256i colour16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(colour)), _mm256_setzero_si256());
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i lefts = _mm256_add_epi32(_mm256_set1_epi32(left), _mm256_mullo_epi32(steps, _mm256_set1_epi32(du)));
    __m256i tops = _mm256_add_epi32(_mm256_set1_epi32(top), _mm256_mullo_epi32(steps, _mm256_set1_epi32(dv)));
    const __m256i stepX = _mm256_set1_epi32(8 * du), stepY = _mm256_set1_epi32(8 * dv);
    // The quad under texel (x, y) is at (y + 1) · row + x + 1.
    const __m256i row = _mm256_set1_epi32(quadsRow), corner = _mm256_set1_epi32(quadsRow + 1);
    // Past the row's last sample a lane may point anywhere: kept in the plane.
    const __m256i lastQuad = _mm256_set1_epi32(quadsCount - 1);
    for (; k < last; k += 8, lefts = _mm256_add_epi32(lefts, stepX), tops = _mm256_add_epi32(tops, stepY))
        drawEight<op>(out, k, last, room, colour16, [&](__m256i& m) AVX2_TARGET {
            __m256i index = _mm256_add_epi32(
                _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(tops, 16), row), _mm256_srai_epi32(lefts, 16)),
                corner);
            if (last - k < 8) index = _mm256_min_epi32(_mm256_max_epi32(index, _mm256_setzero_si256()), lastQuad);
            __m256i near;
            if (!loadQuads(quads, index, near)) return false;
            __m256i wx = _mm256_and_si256(_mm256_srai_epi32(lefts, 9), weight);
            __m256i wy = _mm256_and_si256(_mm256_srai_epi32(tops, 9), weight);
            __m256i acrossX = _mm256_or_si256(_mm256_sub_epi32(full, wx), _mm256_slli_epi32(wx, 16));
            __m256i acrossY = _mm256_or_si256(_mm256_sub_epi32(full, wy), _mm256_slli_epi32(wy, 16));
            m = sampleEight(near, acrossX, acrossY);
            return true;
        });
    return last;
}
#endif

// The columns of quads and the weights across of a row that is not turned,
// shared by every row that starts at the same place; `firstAt[x]` is the
// first sample at or right of quad column x (for a picture not mirrored),
// to cut each row to its quads that are not clear.
struct AcrossTable {
    pixman_fixed_t from = 0;
    int last = -1;
    std::vector<int32_t> column, across, firstAt;

    void build(pixman_fixed_t left0, pixman_fixed_t du, int count, int quadsRow) {
        from = left0;
        last = count;
        // Eight more, read (never used) by the last eight of a row.
        column.assign(size_t(count) + 8, 0);
        across.assign(size_t(count) + 8, 0);
        // Columns do not go down along a row: the first sample at or right
        // of column x is the number left of it.
        firstAt.assign(size_t(quadsRow) + 2, 0);
        pixman_fixed_t at = left0;
        for (int i = 0; i < count; ++i, at += du) {
            const int x = pixman_fixed_to_int(at) + 1;
            if (du > 0) ++firstAt[size_t(std::clamp(x + 1, 0, quadsRow + 1))];
            // Samples outside a row's reach (read eight at a time, never
            // used) read a quad of the row all the same.
            column[size_t(i)] = std::clamp(x, 0, quadsRow - 1);
            across[size_t(i)] = int32_t(weightPair(at));
        }
        for (int x = 1; x <= quadsRow + 1; ++x) firstAt[size_t(x)] += firstAt[size_t(x - 1)];
    }
};

// The row of quads a row that is not turned samples (at `top0`), with its
// samples [first, last) cut to those whose texels are not all clear.
inline const uint32_t* shownPart(const AcrossTable& table, const AlphaPlane& plane, pixman_fixed_t top0,
                                 pixman_fixed_t du, int& first, int& last) {
    const int quadY = pixman_fixed_to_int(top0) + 1;
    if (du > 0) {
        first = std::max(first, int(table.firstAt[size_t(plane.shownFrom[size_t(quadY)])]));
        last = std::min(last, int(table.firstAt[size_t(plane.shownTo[size_t(quadY)])]));
    }
    return plane.quads.data() + size_t(quadY) * size_t(plane.quadsRowLength());
}

// A row of a picture that is not turned, its samples [first, last) from
// `out`, through the columns and weights of `table`, one or four pixels
// at a time.
template <BlendOp op>
inline void drawAcross(uint32_t* out, int room, int first, int last, pixman_fixed_t left0, pixman_fixed_t top0,
                       pixman_fixed_t du, const AcrossTable& table, const AlphaPlane& plane, uint32_t colour,
                       VectorPath path) {
    int k = first;
    const uint32_t* quadRow = shownPart(table, plane, top0, du, k, last);
#ifdef __SSE2__
    if constexpr (op == BlendOp::Erase)
        if (path != VectorPath::Plain && du == pixman_fixed_1) {
            pixman_fixed_t left = left0 + k * du;
            k = eraseUnitEights(out, k, last, left, top0, plane.alpha.data(), plane.width + 2, colour >> 24);
        }
    if (path != VectorPath::Plain)
        k = drawFoursAcross<op>(out, k, last, table.column.data(), table.across.data(), quadRow, top0, colour);
#endif
    for (; k < last; ++k)
        blendOne<op>(out[k], sampleOne(quadRow[table.column[size_t(k)]], left0 + k * du, top0), colour);
}

// The rows of one rectangle of the region for a picture neither turned nor
// slanted: every row starts at the same column, one step of `dvRow` below
// the last, so the samples along it and the rows that touch the picture
// are worked out once for all of them.
struct StraightRect {
    int x0, y0, x1, y1;
    pixman_fixed_t left0, top0;  // the first row's first sample, less half a texel
    int first, last;             // the samples along each row that can touch the picture
    int firstRow, lastRow;       // the rows that can, from y0
};

template <BlendOp op>
inline void drawStraightRows(uint32_t* target, int targetWidth, const StraightRect& r, pixman_fixed_t du,
                             pixman_fixed_t dvRow, const AcrossTable& table, const AlphaPlane& plane, uint32_t colour,
                             VectorPath path) {
    const int room = targetWidth - r.x0;
    for (int j = r.firstRow; j < r.lastRow; ++j)
        drawAcross<op>(target + size_t(r.y0 + j) * size_t(targetWidth) + r.x0, room, r.first, r.last, r.left0,
                       r.top0 + j * dvRow, du, table, plane, colour, path);
}

#ifdef WEDDING_MASK_AVX2
// The rows of a unit-scale erase (a brush stamp): the samples' columns of
// quads are the first's and one more each, so a row's cut to the samples
// whose texels are not all clear is a subtraction, with no table across.
AVX2_TARGET void eraseUnitRowsAvx2(uint32_t* target, int targetWidth, const StraightRect& r, pixman_fixed_t dvRow,
                                   const AlphaPlane& plane, uint32_t colour) {
    const int room = targetWidth - r.x0;
    const int firstColumn = pixman_fixed_to_int(r.left0) + 1;
    for (int j = r.firstRow; j < r.lastRow; ++j) {
        const pixman_fixed_t top0 = r.top0 + j * dvRow;
        const size_t quadY = size_t(pixman_fixed_to_int(top0) + 1);
        const int k = std::max(r.first, plane.shownFrom[quadY] - firstColumn);
        const int last = std::min(r.last, plane.shownTo[quadY] - firstColumn);
        if (k >= last) continue;
        eraseUnitEightsAvx2(target + size_t(r.y0 + j) * size_t(targetWidth) + r.x0, k, last, room,
                            r.left0 + k * pixman_fixed_1, top0, plane.alpha.data(), plane.width + 2, colour);
    }
}

// The same eight pixels at a time, the rows' loop compiled for AVX2 with
// it: a row is too short for a call of its own.
template <BlendOp op>
AVX2_TARGET void drawStraightRowsAvx2(uint32_t* target, int targetWidth, const StraightRect& r, pixman_fixed_t du,
                                      pixman_fixed_t dvRow, const AcrossTable& table, const AlphaPlane& plane,
                                      uint32_t colour) {
    const int room = targetWidth - r.x0;
    for (int j = r.firstRow; j < r.lastRow; ++j) {
        uint32_t* out = target + size_t(r.y0 + j) * size_t(targetWidth) + r.x0;
        const pixman_fixed_t top0 = r.top0 + j * dvRow;
        int k = r.first, last = r.last;
        const uint32_t* quadRow = shownPart(table, plane, top0, du, k, last);
        drawEightsAcross<op>(out, k, last, room, table.column.data(), table.across.data(), quadRow, top0, colour);
    }
}
#endif

template <BlendOp op>
void drawStraight(uint32_t* target, int targetWidth, const std::vector<StraightRect>& rects, pixman_fixed_t du,
                  pixman_fixed_t dvRow, const AlphaPlane& plane, uint32_t colour, VectorPath path) {
    thread_local AcrossTable table;
    table.last = -1;
    for (const StraightRect& r : rects) {
        if (r.first >= r.last) continue;
#ifdef WEDDING_MASK_AVX2
        if constexpr (op == BlendOp::Erase)
            if (path == VectorPath::Avx2 && du == pixman_fixed_1) {
                eraseUnitRowsAvx2(target, targetWidth, r, dvRow, plane, colour);
                continue;
            }
#endif
        if (r.left0 != table.from || r.last > table.last) table.build(r.left0, du, r.last, plane.quadsRowLength());
#ifdef WEDDING_MASK_AVX2
        if (path == VectorPath::Avx2) {
            drawStraightRowsAvx2<op>(target, targetWidth, r, du, dvRow, table, plane, colour);
            continue;
        }
#endif
        drawStraightRows<op>(target, targetWidth, r, du, dvRow, table, plane, colour, path);
    }
}

// Four texels around a sample touch the picture only when its top-left one
// is within a texel of it (the border reads as clear or as the edge): the
// rows come cut to the samples that do.
template <BlendOp op>
void drawRows(uint32_t* target, int targetWidth, const std::vector<RowStart>& rows, const pixman_transform_t& toMask,
              const AlphaPlane& plane, uint32_t colour, VectorPath path) {
    const pixman_fixed_t du = toMask.matrix[0][0], dv = toMask.matrix[1][0];
    const int quadsRow = plane.quadsRowLength();
    const uint32_t* quads = plane.quads.data();
    // Not turned: the columns and weights across, shared by rows that
    // start at the same place.
    thread_local AcrossTable table;
    table.last = -1;
    for (const RowStart& row : rows) {
        const pixman_fixed_t left0 = row.u - pixman_fixed_1 / 2, top0 = row.v - pixman_fixed_1 / 2;
        int first = row.first, last = row.last;
        if (first >= last) continue;
        uint32_t* out = target + size_t(row.y) * size_t(targetWidth) + row.x0;
        const int room = targetWidth - row.x0;  // pixels from out to the end of the target's row
        int k = first;
        if (dv == 0) {
            if (left0 != table.from || last > table.last) table.build(left0, du, last, quadsRow);
            drawAcross<op>(out, room, first, last, left0, top0, du, table, plane, colour, path);
            continue;
        }
#ifdef WEDDING_MASK_AVX2
        if (path == VectorPath::Avx2)
            k = drawEights<op>(out, k, last, room, left0 + k * du, top0 + k * dv, du, dv, quads, quadsRow,
                               int(plane.quads.size()), colour);
#endif
#ifdef __SSE2__
        if (k < last && path != VectorPath::Plain)
            k = drawFours<op>(out, k, last, left0 + k * du, top0 + k * dv, du, dv, quads, quadsRow, colour);
#endif
        for (pixman_fixed_t left = left0 + k * du, top = top0 + k * dv; k < last; ++k, left += du, top += dv) {
            const uint32_t quad = quads[size_t(pixman_fixed_to_int(top) + 1) * size_t(quadsRow) +
                                        size_t(pixman_fixed_to_int(left) + 1)];
            blendOne<op>(out[k], sampleOne(quad, left, top), colour);
        }
    }
}

// Calls `draw` with the blend as a constant of its type.
template <typename Draw>
void withBlend(BlendOp op, Draw&& draw) {
    switch (op) {
        case BlendOp::Over: draw(std::integral_constant<BlendOp, BlendOp::Over>{}); break;
        case BlendOp::Add: draw(std::integral_constant<BlendOp, BlendOp::Add>{}); break;
        case BlendOp::Erase: draw(std::integral_constant<BlendOp, BlendOp::Erase>{}); break;
    }
}

VectorPath& chosenPath() {
    static VectorPath path = widestVectorPath();
    return path;
}

}  // namespace

VectorPath widestVectorPath() {
#ifdef WEDDING_MASK_AVX2
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return VectorPath::Avx2;
#endif
#ifdef __SSE2__
    return VectorPath::Sse2;
#else
    return VectorPath::Plain;
#endif
}

VectorPath vectorPath() { return chosenPath(); }

bool useVectorPath(VectorPath path) {
    if (int(path) > int(widestVectorPath())) return false;
    chosenPath() = path;
    return true;
}

bool drawThroughMask(uint32_t* target, int targetWidth, const pixman_region32_t& region, const PixelBox& box,
                     const pixman_transform_t& toMask, const Texture& mask, const pixman_color_t& solid, BlendOp op,
                     Edges edges, const PixelBox* part) {
    const PixelBox sampled = part ? *part : PixelBox{0, 0, mask.width(), mask.height()};
    if (sampled.empty() || sampled.x0 < 0 || sampled.y0 < 0 || sampled.x1 > mask.width() ||
        sampled.y1 > mask.height())
        return false;
    const uint32_t colour = solidPixel(solid);
    const pixman_fixed_t du = toMask.matrix[0][0], dv = toMask.matrix[1][0];
    int count = 0;
    const pixman_box32_t* rects = pixman_region32_rectangles(const_cast<pixman_region32_t*>(&region), &count);
    const bool affine = toMask.matrix[2][0] == 0 && toMask.matrix[2][1] == 0 && toMask.matrix[2][2] == pixman_fixed_1;
    const VectorPath path = chosenPath();
    if (affine && dv == 0 && toMask.matrix[0][1] == 0) {
        // Neither turned nor slanted (most particles): each rectangle's rows
        // are one step apart down the picture and start at the same column.
        const pixman_fixed_t dvRow = toMask.matrix[1][1];
        thread_local std::vector<StraightRect> straight;
        straight.clear();
        for (int i = 0; i < count; ++i) {
            const pixman_box32_t& r = rects[i];
            pixman_vector_t at{{pixman_int_to_fixed(r.x1 - box.x0) + pixman_fixed_1 / 2,
                                pixman_int_to_fixed(r.y1 - box.y0) + pixman_fixed_1 / 2, pixman_fixed_1}};
            if (!pixman_transform_point_3d(&toMask, &at)) return false;
            // pixman steps in 32 bits; positions that would leave them are
            // left to it. Along a row and down the rows they change
            // linearly, so the rectangle's corners bound them.
            const int64_t span = r.x2 - r.x1, lastRow = r.y2 - r.y1 - 1;
            const int64_t u = at.vector[0], v = at.vector[1];
            for (int64_t end : {u, u + span * du, v, v + lastRow * dvRow})
                if (std::abs(end) >= (int64_t(1) << 30)) return false;
            StraightRect rows{r.x1, r.y1, r.x2, r.y2, pixman_fixed_t(u - pixman_fixed_1 / 2),
                           pixman_fixed_t(v - pixman_fixed_1 / 2), 0, int(span), 0, int(lastRow + 1)};
            stepsWithin(rows.left0, du, -pixman_fixed_1, int64_t(sampled.width()) * pixman_fixed_1 - 1, rows.first,
                        rows.last);
            stepsWithin(rows.top0, dvRow, -pixman_fixed_1, int64_t(sampled.height()) * pixman_fixed_1 - 1, rows.firstRow,
                        rows.lastRow);
            // Extended edges reach every sample: the border holds them
            // only within a texel.
            if (edges == Edges::Extend && (rows.first != 0 || rows.last != int(span) || rows.firstRow != 0 ||
                                           rows.lastRow != int(lastRow + 1)))
                return false;
            straight.push_back(rows);
        }
        const AlphaPlane& plane = alphaPlaneOf(mask, sampled, edges);
        withBlend(op, [&](auto blend) {
            drawStraight<decltype(blend)::value>(target, targetWidth, straight, du, dvRow, plane, colour, path);
        });
        return true;
    }
    // Where each drawn row starts in the mask, worked out before drawing so
    // that a row out of range leaves the canvas untouched.
    thread_local std::vector<RowStart> rows;
    rows.clear();
    int64_t acrossFrom = INT64_MIN, acrossSpan = -1;
    int acrossFirst = 0, acrossLast = 0;
    // An affine transform's point one row down is its point plus the
    // matrix's second column exactly (pixman's own product, split at the
    // fixed point, changes only in its whole part): each rectangle's first
    // row is asked of pixman, the rest step from it.
    for (int i = 0; i < count; ++i) {
        pixman_vector_t rowStart{};
        for (int y = rects[i].y1; y < rects[i].y2; ++y) {
            pixman_vector_t at{{pixman_int_to_fixed(rects[i].x1 - box.x0) + pixman_fixed_1 / 2,
                                pixman_int_to_fixed(y - box.y0) + pixman_fixed_1 / 2, pixman_fixed_1}};
            if (affine && y > rects[i].y1) {
                const int64_t nextX = int64_t(rowStart.vector[0]) + toMask.matrix[0][1];
                const int64_t nextY = int64_t(rowStart.vector[1]) + toMask.matrix[1][1];
                if (std::abs(nextX) >= (int64_t(1) << 30) || std::abs(nextY) >= (int64_t(1) << 30)) return false;
                at = {{pixman_fixed_t(nextX), pixman_fixed_t(nextY), pixman_fixed_1}};
            } else if (!pixman_transform_point_3d(&toMask, &at)) {
                return false;
            }
            rowStart = at;
            // pixman steps along a row in 32 bits; rows that would leave
            // them are left to it.
            int64_t span = int64_t(rects[i].x2 - rects[i].x1);
            for (int axis = 0; axis < 2; ++axis) {
                int64_t end = int64_t(at.vector[axis]) + span * toMask.matrix[axis][0];
                if (std::abs(end) >= (int64_t(1) << 30) || std::abs(int64_t(at.vector[axis])) >= (int64_t(1) << 30))
                    return false;
            }
            // Only the samples whose four texels touch the picture. Rows of
            // a picture that is not turned start at the same column of it:
            // their cut along it is worked out once.
            const pixman_fixed_t left0 = at.vector[0] - pixman_fixed_1 / 2, top0 = at.vector[1] - pixman_fixed_1 / 2;
            if (left0 != acrossFrom || span != acrossSpan) {
                acrossFrom = left0;
                acrossSpan = span;
                acrossFirst = 0;
                acrossLast = int(span);
                stepsWithin(left0, du, -pixman_fixed_1, int64_t(sampled.width()) * pixman_fixed_1 - 1, acrossFirst,
                            acrossLast);
            }
            int first = acrossFirst, last = acrossLast;
            stepsWithin(top0, dv, -pixman_fixed_1, int64_t(sampled.height()) * pixman_fixed_1 - 1, first, last);
            // Extended edges reach every sample: the border holds them
            // only within a texel.
            if (edges == Edges::Extend && (first != 0 || last != int(span))) return false;
            rows.push_back({y, rects[i].x1, rects[i].x2, at.vector[0], at.vector[1], first, last});
        }
    }

    const AlphaPlane& alpha = alphaPlaneOf(mask, sampled, edges);
    withBlend(op, [&](auto blend) {
        drawRows<decltype(blend)::value>(target, targetWidth, rows, toMask, alpha, colour, path);
    });
    return true;
}

}  // namespace eng
