#include "engine/MaskedColor.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "engine/Channels.h"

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
struct AlphaPlane {
    uint64_t serial = 0, version = 0;
    int textureWidth = 0, textureHeight = 0;
    PixelBox part;
    Edges edges = Edges::Clear;
    int width = 0, height = 0;  // the part's
    std::vector<uint8_t> alpha;  // (width + 2) x (height + 2)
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
                     part.width(),  part.height(),  {}};
    const int rowLength = plane.width + 2;
    plane.alpha.assign(size_t(rowLength) * size_t(plane.height + 2), 0);
    const uint32_t* texels = mask.pixels();
    for (int y = -1; y <= plane.height; ++y)
        for (int x = -1; x <= plane.width; ++x) {
            const bool inside = x >= 0 && y >= 0 && x < plane.width && y < plane.height;
            if (!inside && edges == Edges::Clear) continue;
            const int tx = part.x0 + std::clamp(x, 0, plane.width - 1), ty = part.y0 + std::clamp(y, 0, plane.height - 1);
            plane.alpha[size_t(y + 1) * size_t(rowLength) + size_t(x + 1)] =
                uint8_t(texels[size_t(ty) * size_t(mask.width()) + size_t(tx)] >> 24);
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

inline uint32_t twoTexels(const uint8_t* at) {
    uint16_t pair;
    std::memcpy(&pair, at, sizeof pair);
    return uint32_t(pair);
}

// Two texels side by side as the two 16-bit halves of a 32-bit lane.
inline __m128i texelPairs(const uint32_t (&pairs)[4]) {
    __m128i bytes = _mm_setr_epi32(int(pairs[0]), int(pairs[1]), int(pairs[2]), int(pairs[3]));
    return _mm_or_si128(_mm_and_si128(bytes, _mm_set1_epi32(0xff)),
                        _mm_slli_epi32(_mm_and_si128(bytes, _mm_set1_epi32(0xff00)), 8));
}

// Four samples from the texel pairs above and below them, weighted (in
// 1/128ths, as 16-bit pairs (128 - w, w)) across and down: the row loop's
// sums, as the weights' product in 1/16384ths is its in 1/65536ths.
inline __m128i sampleFour(const uint32_t (&up)[4], const uint32_t (&down)[4], __m128i acrossX, __m128i acrossY) {
    __m128i upper = _mm_madd_epi16(texelPairs(up), acrossX);
    __m128i lower = _mm_madd_epi16(texelPairs(down), acrossX);
    return _mm_srli_epi32(_mm_madd_epi16(_mm_or_si128(upper, _mm_slli_epi32(lower, 16)), acrossY), 14);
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
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_loadu_si128(at), _mm_setzero_si128())) == 0xffff;
}

// A row of a picture that is not turned samples the same columns with the
// same weights as the rows before it (`column`: the top-left texel's
// offset in a row of the plane; `across`: its weights as in sampleFour),
// only its row of texels and its one weight down differ: the row loop's
// samples and blends, four pixels at a time from `k`; returns where it
// stopped.
template <BlendOp op>
int drawFoursAcross(uint32_t* out, int k, int last, const int32_t* column, const int32_t* across,
                    const uint8_t* upperRow, int rowLength, int wy, uint32_t colour) {
    const __m128i colour16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(colour)), _mm_setzero_si128());
    const __m128i acrossY = _mm_set1_epi32(int(uint32_t(128 - wy) | uint32_t(wy) << 16));
    const uint8_t* lowerRow = upperRow + rowLength;
    for (; last - k >= 4; k += 4) {
        __m128i* at = reinterpret_cast<__m128i*>(out + k);
        if (nothingToErase<op>(at)) continue;
        uint32_t up[4], down[4];
        for (int i = 0; i < 4; ++i) {
            up[i] = twoTexels(upperRow + column[k + i]);
            down[i] = twoTexels(lowerRow + column[k + i]);
        }
        __m128i acrossX = _mm_loadu_si128(reinterpret_cast<const __m128i*>(across + k));
        blendFour<op>(at, sampleFour(up, down, acrossX, acrossY), colour16);
    }
    return k;
}

// The same samples and blends as the row loop below, four pixels at a
// time, from `k` up to the last whole four before `last`; returns where it
// stopped, with `left` and `top` advanced to match.
template <BlendOp op>
int drawFours(uint32_t* out, int k, int last, pixman_fixed_t& left, pixman_fixed_t& top, pixman_fixed_t du,
              pixman_fixed_t dv, const uint8_t* alpha, int rowLength, uint32_t colour) {
    if (last - k < 4) return k;
    const __m128i zero = _mm_setzero_si128();
    const __m128i weight = _mm_set1_epi32(0x7f), full = _mm_set1_epi32(128);
    const __m128i colour16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(colour)), zero);
    __m128i lefts = _mm_setr_epi32(left, left + du, left + 2 * du, left + 3 * du);
    __m128i tops = _mm_setr_epi32(top, top + dv, top + 2 * dv, top + 3 * dv);
    const __m128i stepX = _mm_set1_epi32(4 * du), stepY = _mm_set1_epi32(4 * dv);
    alignas(16) int32_t tx[4], ty[4];
    for (; last - k >= 4; k += 4) {
        __m128i* at = reinterpret_cast<__m128i*>(out + k);
        if (nothingToErase<op>(at)) {
            lefts = _mm_add_epi32(lefts, stepX);
            tops = _mm_add_epi32(tops, stepY);
            continue;
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(tx), _mm_srai_epi32(lefts, 16));
        _mm_store_si128(reinterpret_cast<__m128i*>(ty), _mm_srai_epi32(tops, 16));
        uint32_t up[4], down[4];
        for (int i = 0; i < 4; ++i) {
            const uint8_t* near = alpha + size_t(ty[i] + 1) * size_t(rowLength) + size_t(tx[i] + 1);
            up[i] = twoTexels(near);
            down[i] = twoTexels(near + rowLength);
        }
        // In 1/128ths: (128 - w, w) as a 16-bit pair per pixel.
        __m128i wx = _mm_and_si128(_mm_srai_epi32(lefts, 9), weight);
        __m128i wy = _mm_and_si128(_mm_srai_epi32(tops, 9), weight);
        __m128i acrossX = _mm_or_si128(_mm_sub_epi32(full, wx), _mm_slli_epi32(wx, 16));
        __m128i acrossY = _mm_or_si128(_mm_sub_epi32(full, wy), _mm_slli_epi32(wy, 16));
        __m128i m = sampleFour(up, down, acrossX, acrossY);
        blendFour<op>(at, m, colour16);
        lefts = _mm_add_epi32(lefts, stepX);
        tops = _mm_add_epi32(tops, stepY);
    }
    left = _mm_cvtsi128_si32(lefts);
    top = _mm_cvtsi128_si32(tops);
    return k;
}

// An erase one texel a pixel along a row and none across it (a brush
// stamp at scale 1): every sample of the row has the same weights and the
// texels under it are side by side, so eight pixels take two rows of eight
// bytes each. The row loop's sums and rounding; returns where it stopped,
// with `left` advanced to match.
int eraseUnitEights(uint32_t* out, int k, int last, pixman_fixed_t& left, pixman_fixed_t top, const uint8_t* alpha,
                    int rowLength, uint32_t colourAlpha) {
    if (last - k < 8) return k;
    const __m128i zero = _mm_setzero_si128();
    const int wx = (left >> 9) & 0x7f, wy = (top >> 9) & 0x7f;
    const __m128i leftWeight = _mm_set1_epi16(short(128 - wx)), rightWeight = _mm_set1_epi16(short(wx));
    const __m128i acrossY = _mm_set1_epi32(int(uint32_t(128 - wy) | uint32_t(wy) << 16));
    const __m128i lowByte = _mm_set1_epi16(0xff), fade = _mm_set1_epi16(short(colourAlpha));
    const uint8_t* upperRow = alpha + size_t(pixman_fixed_to_int(top) + 1) * size_t(rowLength) +
                              size_t(pixman_fixed_to_int(left) + 1);
    const uint8_t* lowerRow = upperRow + rowLength;
    const int start = k;
    auto eight = [&](const uint8_t* at) { return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)), zero); };
    for (; last - k >= 8; k += 8) {
        __m128i* at = reinterpret_cast<__m128i*>(out + k);
        __m128i d0 = _mm_loadu_si128(at), d1 = _mm_loadu_si128(at + 1);
        // Erased pixels stay erased.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(d0, d1), zero)) == 0xffff) continue;
        const int i = k - start;
        __m128i upper = _mm_add_epi16(_mm_mullo_epi16(eight(upperRow + i), leftWeight),
                                      _mm_mullo_epi16(eight(upperRow + i + 1), rightWeight));
        __m128i lower = _mm_add_epi16(_mm_mullo_epi16(eight(lowerRow + i), leftWeight),
                                      _mm_mullo_epi16(eight(lowerRow + i + 1), rightWeight));
        __m128i mLow = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(upper, lower), acrossY), 14);
        __m128i mHigh = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(upper, lower), acrossY), 14);
        __m128i m = _mm_packs_epi32(mLow, mHigh);
        if (colourAlpha != 255) m = multiply16(m, fade);
        __m128i keep = _mm_xor_si128(m, lowByte);  // 255 - the erased alpha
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

// Four texels around a sample touch the picture only when its top-left one
// is within a texel of it (the border reads as clear or as the edge): the
// rows come cut to the samples that do.
template <BlendOp op>
void drawRows(uint32_t* target, int targetWidth, const std::vector<RowStart>& rows, const pixman_transform_t& toMask,
              const AlphaPlane& plane, uint32_t colour) {
    const pixman_fixed_t du = toMask.matrix[0][0], dv = toMask.matrix[1][0];
    const int rowLength = plane.width + 2;
    const uint8_t* alpha = plane.alpha.data();
#ifdef __SSE2__
    // Not turned: the columns and weights across, shared by rows that
    // start at the same place.
    thread_local std::vector<int32_t> column, across;
    pixman_fixed_t tableFrom = 0;
    int tableLast = -1;
#endif
    for (const RowStart& row : rows) {
        const pixman_fixed_t left0 = row.u - pixman_fixed_1 / 2, top0 = row.v - pixman_fixed_1 / 2;
        const int first = row.first, last = row.last;
        uint32_t* out = target + size_t(row.y) * size_t(targetWidth) + row.x0;
        pixman_fixed_t left = left0 + first * du, top = top0 + first * dv;
        int k = first;
#ifdef __SSE2__
        if constexpr (op == BlendOp::Erase)
            if (du == pixman_fixed_1 && dv == 0) k = eraseUnitEights(out, k, last, left, top, alpha, rowLength, colour >> 24);
        if (dv == 0 && last - k >= 4) {
            if (left0 != tableFrom || last > tableLast) {
                tableFrom = left0;
                tableLast = last;
                column.resize(size_t(last));
                across.resize(size_t(last));
                pixman_fixed_t at = left0;
                for (int i = 0; i < last; ++i, at += du) {
                    const uint32_t w = uint32_t(at >> 9) & 0x7f;
                    column[size_t(i)] = pixman_fixed_to_int(at) + 1;
                    across[size_t(i)] = int32_t((128 - w) | w << 16);
                }
            }
            const uint8_t* upperRow = alpha + size_t(pixman_fixed_to_int(top) + 1) * size_t(rowLength);
            k = drawFoursAcross<op>(out, k, last, column.data(), across.data(), upperRow, rowLength,
                                    int(top >> 9) & 0x7f, colour);
            left = left0 + k * du;
        }
        k = drawFours<op>(out, k, last, left, top, du, dv, alpha, rowLength, colour);
#endif
        for (; k < last; ++k, left += du, top += dv) {
            const uint8_t* near = alpha + size_t(pixman_fixed_to_int(top) + 1) * size_t(rowLength) +
                                  size_t(pixman_fixed_to_int(left) + 1);
            // Weighted in 1/128ths, summed in 1/65536ths and rounded down.
            uint32_t wx = uint32_t((left >> 9) & 0x7f) << 1, wy = uint32_t((top >> 9) & 0x7f) << 1;
            uint32_t upper = near[0] * (256 - wx) + near[1] * wx;
            uint32_t lower = near[rowLength] * (256 - wx) + near[rowLength + 1] * wx;
            uint32_t m = (upper * (256 - wy) + lower * wy) >> 16;
            if (m == 0) continue;
            uint32_t s = multiplyChannels(colour, m);
            uint32_t& d = out[k];
            if constexpr (op == BlendOp::Over) d = addChannels(multiplyChannels(d, 255 - (s >> 24)), s);
            if constexpr (op == BlendOp::Add) d = addChannels(d, s);
            if constexpr (op == BlendOp::Erase) d = multiplyChannels(d, 255 - (s >> 24));
        }
    }
}

}  // namespace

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
    const bool affine = toMask.matrix[2][0] == 0 && toMask.matrix[2][1] == 0 && toMask.matrix[2][2] == pixman_fixed_1;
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
    switch (op) {
        case BlendOp::Over: drawRows<BlendOp::Over>(target, targetWidth, rows, toMask, alpha, colour); break;
        case BlendOp::Add: drawRows<BlendOp::Add>(target, targetWidth, rows, toMask, alpha, colour); break;
        case BlendOp::Erase: drawRows<BlendOp::Erase>(target, targetWidth, rows, toMask, alpha, colour); break;
    }
    return true;
}

}  // namespace eng
