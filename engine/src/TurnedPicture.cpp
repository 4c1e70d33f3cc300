#include "engine/TurnedPicture.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/BlockOver.h"
#include "engine/MaskedColor.h"
#include "engine/PixelBlend.h"
#include "engine/TurnedSampling.h"

namespace eng {

namespace {

// --- the outline ---

// pixman's samples for an 8-bit coverage: 15 rows of 17 a pixel, the rows
// evenly spaced with half the leftover step above the first, the samples
// across likewise; a pixel is the count of samples inside, held at 255.
constexpr int kRows = 15, kColumns = 17;
constexpr pixman_fixed_t kRowStep = pixman_fixed_1 / kRows;
constexpr pixman_fixed_t kRowStepToNextPixel = pixman_fixed_1 - (kRows - 1) * kRowStep;
constexpr pixman_fixed_t kFirstRow = kRowStepToNextPixel / 2;
constexpr pixman_fixed_t kLastRow = kFirstRow + (kRows - 1) * kRowStep;
constexpr pixman_fixed_t kColumnStep = pixman_fixed_1 / kColumns;
constexpr pixman_fixed_t kFirstColumn = (pixman_fixed_1 - (kColumns - 1) * kColumnStep) / 2;
constexpr int kFullCount = 255;
static_assert(kRows * kColumns == kFullCount, "a wholly covered pixel counts every sample once");

// The samples of a pixel's row left of `frac` (a position within it).
inline int samplesLeftOf(pixman_fixed_t frac) { return int(uint32_t(frac + kFirstColumn) / uint32_t(kColumnStep)); }
// A row's span starting at most this far into a pixel leaves all its
// samples inside; one ending at least this far in takes all of them.
constexpr pixman_fixed_t kAllRightOf = kColumnStep - kFirstColumn - 1;
constexpr pixman_fixed_t kAllLeftOf = kColumns * kColumnStep - kFirstColumn;

int64_t floorDivide(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t ceilDivide(int64_t a, int64_t b) { return -floorDivide(-a, b); }

struct Trapezoid {
    pixman_fixed_t top, bottom;
    pixman_line_fixed_t left, right;
};

// pixman's order of corners: lower down, or as low and further right.
bool lowerThan(const pixman_point_fixed_t& a, const pixman_point_fixed_t& b) {
    return a.y == b.y ? a.x > b.x : a.y > b.y;
}

// pixman's test of which way round a triangle goes (y down).
bool turnsClockwise(const pixman_point_fixed_t& from, const pixman_point_fixed_t& a, const pixman_point_fixed_t& b) {
    int64_t ax = a.x - from.x, ay = a.y - from.y, bx = b.x - from.x, by = b.y - from.y;
    return by * ax - ay * bx < 0;
}

// A triangle cut, as pixman cuts it, into the trapezoid above its middle
// corner and the one below.
void splitTriangle(const pixman_point_fixed_t& p1, const pixman_point_fixed_t& p2, const pixman_point_fixed_t& p3,
                   Trapezoid (&out)[2]) {
    const pixman_point_fixed_t *top = &p1, *left = &p2, *right = &p3;
    if (lowerThan(*top, *left)) std::swap(top, left);
    if (lowerThan(*top, *right)) std::swap(top, right);
    if (turnsClockwise(*top, *right, *left)) std::swap(right, left);
    out[0].top = top->y;
    out[0].left = {*top, *left};
    out[0].right = {*top, *right};
    out[0].bottom = right->y < left->y ? right->y : left->y;
    out[1] = out[0];
    if (right->y < left->y) {
        out[1].top = right->y;
        out[1].bottom = left->y;
        out[1].right = {*right, *left};
    } else {
        out[1].top = left->y;
        out[1].bottom = right->y;
        out[1].left = {*left, *right};
    }
}

// One trapezoid's walk down its sample rows, its edges stepped as pixman
// steps them (a small step between the rows of a pixel, a big one to the
// next pixel's first), so that each row's ends are pixman's to the unit.
struct Walker {
    pixman_fixed_t y, last;
    pixman_edge_t left, right;
    int row;   // y's sample row within its pixel
    int half;  // of the shape
    bool done;
};

// Without a branch: whether the error carries is as good as random.
inline void stepEdge(pixman_edge_t& e, pixman_fixed_t stepX, pixman_fixed_t stepError) {
    e.e += stepError;
    const uint32_t carries = 0u - uint32_t(e.e > 0);
    e.e -= pixman_fixed_t(uint32_t(e.dy) & carries);
    e.x = pixman_fixed_t(uint32_t(e.x) + uint32_t(stepX) + (uint32_t(e.signdx) & carries));
}

bool startWalk(const Trapezoid& t, int height, int half, Walker& w) {
    const bool valid = t.left.p1.y != t.left.p2.y && t.right.p1.y != t.right.p2.y && t.bottom > t.top;
    if (!valid) return false;
    pixman_fixed_t top = pixman_sample_ceil_y(std::max<pixman_fixed_t>(t.top, 0), 8);
    pixman_fixed_t bottom = t.bottom;
    if (pixman_fixed_to_int(bottom) >= height) bottom = pixman_int_to_fixed(height) - 1;
    bottom = pixman_sample_floor_y(bottom, 8);
    if (bottom < top) return false;
    w.y = top;
    w.last = bottom;
    pixman_line_fixed_edge_init(&w.left, 8, top, &t.left, 0, 0);
    pixman_line_fixed_edge_init(&w.right, 8, top, &t.right, 0, 0);
    w.row = (pixman_fixed_frac(top) - kFirstRow) / kRowStep;
    w.half = half;
    w.done = false;
    return true;
}

struct Span {
    pixman_fixed_t left, right;
};

// One pixel row's sample rows as each half of the shape spans them; a half
// walks a sample row once, by its part above its middle corner or below.
struct RowSpans {
    Span span[2][kRows];
    bool walked[2][kRows];
};

// Walks the sample rows of pixel row `y` the walker reaches (from where it
// is), each one's ends cut to the picture as pixman cuts them; false when
// a half walks a sample row twice.
bool walkRow(Walker& w, int y, int width, RowSpans& spans) {
    if (w.done || pixman_fixed_to_int(w.y) != y) return true;
    const pixman_fixed_t rightmost = pixman_int_to_fixed(width);
    const bool endsHere = pixman_fixed_to_int(w.last) == y;
    const int lastRow = endsHere ? (pixman_fixed_frac(w.last) - kFirstRow) / kRowStep : kRows - 1;
    bool twice = false;
    for (int j = w.row;; ++j) {
        const pixman_fixed_t left = std::max<pixman_fixed_t>(w.left.x, 0);
        const pixman_fixed_t right = std::min(w.right.x, rightmost);
        if (right > left) {
            twice |= spans.walked[w.half][j];
            spans.walked[w.half][j] = true;
            spans.span[w.half][j] = {left, right};
        }
        if (j == lastRow) break;
        stepEdge(w.left, w.left.stepx_small, w.left.dx_small);
        stepEdge(w.right, w.right.stepx_small, w.right.dx_small);
    }
    if (endsHere) {
        w.done = true;
    } else {
        stepEdge(w.left, w.left.stepx_big, w.left.dx_big);
        stepEdge(w.right, w.right.stepx_big, w.right.dx_big);
        w.y = pixman_int_to_fixed(y + 1) + kFirstRow;
        w.row = 0;
    }
    return !twice;
}

// The common row: one walker of each half goes through all its sample rows
// (neither starts nor ends in it). Their four edges step side by side, as
// walkRow steps each; false, with nothing done, for any other row.
bool walkPairedRow(Walker* walkers, int walking, int y, int width, RowSpans& spans) {
#ifdef __SSE2__
    Walker* pair[2] = {nullptr, nullptr};
    for (int i = 0; i < walking; ++i) {
        Walker& w = walkers[i];
        if (w.done || pixman_fixed_to_int(w.y) != y) continue;
        if (pair[w.half] || w.row != 0 || pixman_fixed_to_int(w.last) == y) return false;
        pair[w.half] = &w;
    }
    if (!pair[0] || !pair[1]) return false;
    pixman_edge_t* edge[4] = {&pair[0]->left, &pair[0]->right, &pair[1]->left, &pair[1]->right};
    auto lanes = [&edge](pixman_fixed_t pixman_edge_t::*field) {
        return _mm_setr_epi32(edge[0]->*field, edge[1]->*field, edge[2]->*field, edge[3]->*field);
    };
    __m128i x = lanes(&pixman_edge_t::x), e = lanes(&pixman_edge_t::e);
    const __m128i dy = lanes(&pixman_edge_t::dy), signdx = lanes(&pixman_edge_t::signdx);
    const __m128i zero = _mm_setzero_si128();
    auto step = [&](__m128i stepX, __m128i stepError) {
        e = _mm_add_epi32(e, stepError);
        const __m128i carries = _mm_cmpgt_epi32(e, zero);
        e = _mm_sub_epi32(e, _mm_and_si128(dy, carries));
        x = _mm_add_epi32(x, _mm_add_epi32(stepX, _mm_and_si128(signdx, carries)));
    };
    alignas(16) int32_t at[kRows][4];
    const __m128i smallX = lanes(&pixman_edge_t::stepx_small), smallError = lanes(&pixman_edge_t::dx_small);
    for (int j = 0;; ++j) {
        _mm_store_si128(reinterpret_cast<__m128i*>(at[j]), x);
        if (j == kRows - 1) break;
        step(smallX, smallError);
    }
    step(lanes(&pixman_edge_t::stepx_big), lanes(&pixman_edge_t::dx_big));
    alignas(16) int32_t xs[4], es[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(xs), x);
    _mm_store_si128(reinterpret_cast<__m128i*>(es), e);
    for (int i = 0; i < 4; ++i) {
        edge[i]->x = xs[i];
        edge[i]->e = es[i];
    }
    const pixman_fixed_t rightmost = pixman_int_to_fixed(width);
    for (int half = 0; half < 2; ++half) {
        for (int j = 0; j < kRows; ++j) {
            const pixman_fixed_t left = std::max<pixman_fixed_t>(at[j][2 * half], 0);
            const pixman_fixed_t right = std::min(at[j][2 * half + 1], rightmost);
            spans.walked[half][j] = right > left;
            spans.span[half][j] = {left, right};
        }
        pair[half]->y = pixman_int_to_fixed(y + 1) + kFirstRow;
    }
    return true;
#else
    return false;
#endif
}

// The largest picture handled: positions stay far inside 32 bits.
constexpr int kMaxSide = 4096;
constexpr pixman_fixed_t kMaxCorner = pixman_fixed_t(1) << 28;

// A sample row's spans: one from each half of the shape.
constexpr int kMaxSpans = 2;

// Tallies of the span ends falling in each pixel of a row; zero between rows.
struct EndCounts {
    std::vector<int16_t> lefts, leftSamples, rights, rightSamples;
};

// Writes one row's bytes from the spans of its sample rows (`count[j]` of
// them in `spans[j]`).
CoverageRow coverRow(const Span (&spans)[kRows][kMaxSpans], const int (&count)[kRows], int width, uint8_t* out,
                     EndCounts& ends) {
    CoverageRow row;
    int first = INT_MAX, lastPixel = -1, n = 0;
    for (int j = 0; j < kRows; ++j)
        for (int k = 0; k < count[j]; ++k) {
            const Span& s = spans[j][k];
            first = std::min(first, pixman_fixed_to_int(s.left));
            lastPixel = std::max(lastPixel, pixman_fixed_to_int(s.right));
            ++n;
        }
    if (n == 0) return row;
    row.first = first;
    row.last = std::min(width, lastPixel + 1);

    // Pixels every sample row covers wholly, with one run or two that meet
    // (the two halves of the shape): 255 whatever else adds to them.
    int64_t fullFrom = INT64_MIN, fullTo = INT64_MAX;
    for (int j = 0; j < kRows && fullFrom <= fullTo; ++j) {
        Span s;
        if (count[j] == 1) {
            s = spans[j][0];
        } else if (count[j] == 2) {
            Span a = spans[j][0], b = spans[j][1];
            if (b.left < a.left) std::swap(a, b);
            if (a.right != b.left) {
                fullFrom = 1, fullTo = 0;
                break;
            }
            s = {a.left, b.right};
        } else {
            fullFrom = 1, fullTo = 0;
            break;
        }
        fullFrom = std::max(fullFrom, ceilDivide(int64_t(s.left) - kAllRightOf, pixman_fixed_1));
        fullTo = std::min(fullTo, floorDivide(int64_t(s.right) - kAllLeftOf, pixman_fixed_1));
    }
    const bool haveFull = fullFrom <= fullTo;
    row.fullFirst = haveFull ? int(fullFrom) : row.first;
    row.fullLast = haveFull ? int(fullTo) + 1 : row.first;

    // Elsewhere a pixel counts, for each span, the samples left of its
    // right end less those left of its left end: tallied at the pixels the
    // ends fall in, the spans ending further right counted as they pass.
    for (int j = 0; j < kRows; ++j)
        for (int k = 0; k < count[j]; ++k) {
            const Span& s = spans[j][k];
            const int l = pixman_fixed_to_int(s.left), r = pixman_fixed_to_int(s.right);
            ++ends.lefts[size_t(l)];
            ends.leftSamples[size_t(l)] = int16_t(ends.leftSamples[size_t(l)] + samplesLeftOf(pixman_fixed_frac(s.left)));
            ++ends.rights[size_t(r)];
            ends.rightSamples[size_t(r)] =
                int16_t(ends.rightSamples[size_t(r)] + samplesLeftOf(pixman_fixed_frac(s.right)));
        }
    auto countDown = [&](int from, int to) {
        if (from >= to) return;
        int leftsBeyond = 0, rightsBeyond = 0;
        for (int j = 0; j < kRows; ++j)
            for (int k = 0; k < count[j]; ++k) {
                leftsBeyond += pixman_fixed_to_int(spans[j][k].left) >= to;
                rightsBeyond += pixman_fixed_to_int(spans[j][k].right) >= to;
            }
        for (int p = to - 1; p >= from; --p) {
            const int samples = kColumns * (rightsBeyond - leftsBeyond) + ends.rightSamples[size_t(p)] -
                                ends.leftSamples[size_t(p)];
            out[p] = uint8_t(std::min(samples, kFullCount));
            leftsBeyond += ends.lefts[size_t(p)];
            rightsBeyond += ends.rights[size_t(p)];
        }
    };
    if (haveFull) {
        countDown(row.first, row.fullFirst);
        std::memset(out + row.fullFirst, kFullCount, size_t(row.fullLast - row.fullFirst));
        countDown(row.fullLast, row.last);
    } else {
        countDown(row.first, row.last);
    }
    for (int j = 0; j < kRows; ++j)
        for (int k = 0; k < count[j]; ++k) {
            const size_t l = size_t(pixman_fixed_to_int(spans[j][k].left));
            const size_t r = size_t(pixman_fixed_to_int(spans[j][k].right));
            ends.lefts[l] = ends.leftSamples[l] = ends.rights[r] = ends.rightSamples[r] = 0;
        }
    return row;
}

// The common row: every sample row covered by one run (or two that meet:
// the two halves of the shape). Its pixels are wholly covered between the
// last of the runs' first wholly covered pixels and the first of their
// last; left of that a pixel lacks the samples of the runs starting in or
// right of it, right of it holds those of the runs ending in or right of
// it. False, with nothing written, where the stretches either side are
// wider than it tallies on its own.
bool coverRunRow(const Span (&run)[kRows], int width, uint8_t* out, CoverageRow& row) {
    constexpr int kMaxStretch = 64;
    int first = INT_MAX, lastPixel = -1, fullFirst = INT_MIN, fullLast = INT_MAX;
    for (const Span& s : run) {
        first = std::min(first, pixman_fixed_to_int(s.left));
        lastPixel = std::max(lastPixel, pixman_fixed_to_int(s.right));
        // The first pixel all of whose samples lie right of the start, the
        // last all of whose samples lie left of the end (floors, as shifts).
        fullFirst = std::max(fullFirst, int((int64_t(s.left) - kAllRightOf + pixman_fixed_1 - 1) >> 16));
        fullLast = std::min(fullLast, int((int64_t(s.right) - kAllLeftOf) >> 16) + 1);
    }
    const int last = std::min(width, lastPixel + 1);
    if (fullFirst >= fullLast || fullFirst - first > kMaxStretch || last - fullLast > kMaxStretch) return false;

    // Left: the runs start at or before the full stretch.
    int16_t starts[kMaxStretch + 1], startSamples[kMaxStretch + 1];
    std::fill_n(starts, fullFirst - first + 1, 0);
    std::fill_n(startSamples, fullFirst - first + 1, 0);
    for (const Span& s : run) {
        const int i = pixman_fixed_to_int(s.left) - first;
        ++starts[i];
        startSamples[i] = int16_t(startSamples[i] + samplesLeftOf(pixman_fixed_frac(s.left)));
    }
    int startingRight = starts[fullFirst - first];
    for (int i = fullFirst - first - 1; i >= 0; --i) {
        out[first + i] = uint8_t(kFullCount - kColumns * startingRight - startSamples[i]);
        startingRight += starts[i];
    }
    std::memset(out + fullFirst, kFullCount, size_t(fullLast - fullFirst));
    // Right: the runs end at or after it.
    int16_t ends[kMaxStretch + 1], endSamples[kMaxStretch + 1];
    std::fill_n(ends, last - fullLast + 1, 0);
    std::fill_n(endSamples, last - fullLast + 1, 0);
    for (const Span& s : run) {
        const int i = pixman_fixed_to_int(s.right) - fullLast;
        if (i < 0) continue;
        ++ends[i];
        endSamples[i] = int16_t(endSamples[i] + samplesLeftOf(pixman_fixed_frac(s.right)));
    }
    int endingRight = ends[last - fullLast];
    for (int i = last - fullLast - 1; i >= 0; --i) {
        out[fullLast + i] = uint8_t(kColumns * endingRight + endSamples[i]);
        endingRight += ends[i];
    }
    row = {first, last, fullFirst, fullLast};
    return true;
}

// --- the picture ---

// pixman's bilinear sample of four texels, with weights across and down
// in 1/128ths: each channel's weighted sum in 1/16384ths, rounded down
// (its sums in 1/65536ths of weights twice as fine).
inline uint32_t bilinear(uint32_t upLeft, uint32_t upRight, uint32_t downLeft, uint32_t downRight, int across,
                         int down) {
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    __m128i up = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(upLeft)), _mm_cvtsi32_si128(int(upRight))),
                                   zero);
    __m128i low = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(downLeft)), _mm_cvtsi32_si128(int(downRight))), zero);
    const __m128i weightsAcross =
        _mm_unpacklo_epi64(_mm_set1_epi16(short(128 - across)), _mm_set1_epi16(short(across)));
    up = _mm_mullo_epi16(up, weightsAcross);
    low = _mm_mullo_epi16(low, weightsAcross);
    up = _mm_add_epi16(up, _mm_srli_si128(up, 8));
    low = _mm_add_epi16(low, _mm_srli_si128(low, 8));
    const __m128i weightsDown = _mm_set1_epi32(int(uint32_t(128 - down) | uint32_t(down) << 16));
    __m128i sum = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(up, low), weightsDown), 14);
    sum = _mm_packs_epi32(sum, sum);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
#else
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        auto c = [shift](uint32_t p) { return (p >> shift) & 0xffu; };
        uint32_t up = c(upLeft) * uint32_t(128 - across) + c(upRight) * uint32_t(across);
        uint32_t low = c(downLeft) * uint32_t(128 - across) + c(downRight) * uint32_t(across);
        out |= ((up * uint32_t(128 - down) + low * uint32_t(down)) >> 14) << shift;
    }
    return out;
#endif
}

// pixman's samples of a picture, its edge texels going on beyond it: at
// (x, y), a texel position in 16.16 fixed point as pixman steps it along a
// row, the four texels around it weighted by the position's fraction.
struct Sampler {
    const uint32_t* texels;  // the part's top-left texel
    int stride;              // in texels
    int width, height;       // the part's

    uint32_t at(pixman_fixed_t x, pixman_fixed_t y) const {
        const pixman_fixed_t left = x - pixman_fixed_1 / 2, top = y - pixman_fixed_1 / 2;
        const int across = (left >> 9) & 0x7f, down = (top >> 9) & 0x7f;
        int x0 = pixman_fixed_to_int(left), y0 = pixman_fixed_to_int(top);
        int x1 = x0 + 1, y1 = y0 + 1;
        if (x0 < 0 || y0 < 0 || x1 >= width || y1 >= height) {
            x0 = std::clamp(x0, 0, width - 1);
            x1 = std::clamp(x1, 0, width - 1);
            y0 = std::clamp(y0, 0, height - 1);
            y1 = std::clamp(y1, 0, height - 1);
        }
        const uint32_t* up = texels + size_t(y0) * size_t(stride);
        const uint32_t* low = texels + size_t(y1) * size_t(stride);
        return bilinear(up[x0], up[x1], low[x0], low[x1], across, down);
    }

    // `n` samples from (x, y) on, stepped by (du, dv), into `out`.
    void along(pixman_fixed_t x, pixman_fixed_t y, pixman_fixed_t du, pixman_fixed_t dv, int n, uint32_t* out) const {
        const VectorPath path = vectorPath();
        if (path == VectorPath::Avx2) {
            // Eights first; the rest from where they end.
            const int done = turnedSamplesAvx2(texels, stride, width, height, x, y, du, dv, n, out);
            x = pixman_fixed_t(x + int64_t(done) * du);
            y = pixman_fixed_t(y + int64_t(done) * dv);
            n -= done;
            out += done;
        }
        int k = 0;
#ifdef __SSE2__
        // Four at a time: the same sums as bilinear().
        const __m128i zero = _mm_setzero_si128(), weightBits = _mm_set1_epi32(0x7f), whole = _mm_set1_epi32(128);
        const __m128i one = _mm_set1_epi32(1), lastColumn = _mm_set1_epi32(width - 1);
        const __m128i lastRow = _mm_set1_epi32(height - 1), before = _mm_set1_epi32(-1);
        auto lanes = [](pixman_fixed_t v, pixman_fixed_t step) {
            const uint32_t u = uint32_t(v - pixman_fixed_1 / 2), s = uint32_t(step);
            return _mm_setr_epi32(int(u), int(u + s), int(u + 2 * s), int(u + 3 * s));
        };
        // Each lane held within [0, last].
        auto within = [zero](__m128i v, __m128i last) {
            v = _mm_and_si128(v, _mm_cmpgt_epi32(v, _mm_sub_epi32(zero, _mm_set1_epi32(1))));
            const __m128i over = _mm_cmpgt_epi32(v, last);
            return _mm_or_si128(_mm_and_si128(over, last), _mm_andnot_si128(over, v));
        };
        auto load = [](const uint32_t* at) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)); };
        auto texel = [](const uint32_t* at) { return _mm_cvtsi32_si128(int(*at)); };
        // Down first: each channel of each texel above beside the one below,
        // weighted by the fraction down, the left column's sums then the
        // right's; then across.
        auto sampleOf = [zero](__m128i up, __m128i low, __m128i downWeights, __m128i acrossWeights) {
            const __m128i pairs = _mm_unpacklo_epi8(up, low);
            const __m128i columns = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(pairs, zero), downWeights),
                                                    _mm_madd_epi16(_mm_unpackhi_epi8(pairs, zero), downWeights));
            return _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(columns, _mm_srli_si128(columns, 8)), acrossWeights),
                                  14);
        };
        __m128i lefts = lanes(x, du), tops = lanes(y, dv);
        const __m128i stepX = _mm_set1_epi32(int(4 * uint32_t(du))), stepY = _mm_set1_epi32(int(4 * uint32_t(dv)));
        alignas(16) int32_t column[4], row[4], nextColumn[4], nextRow[4];
        // (The plain path, for the tests, samples one at a time.)
        for (; path != VectorPath::Plain && n - k >= 4;
             k += 4, lefts = _mm_add_epi32(lefts, stepX), tops = _mm_add_epi32(tops, stepY)) {
            const __m128i xi = _mm_srai_epi32(lefts, 16), yi = _mm_srai_epi32(tops, 16);
            const __m128i inside = _mm_and_si128(
                _mm_and_si128(_mm_cmpgt_epi32(xi, before), _mm_cmpgt_epi32(lastColumn, xi)),
                _mm_and_si128(_mm_cmpgt_epi32(yi, before), _mm_cmpgt_epi32(lastRow, yi)));
            // Each sample's texels above (left, right) and below.
            __m128i up[4], low[4];
            if (_mm_movemask_epi8(inside) == 0xffff) {
                _mm_store_si128(reinterpret_cast<__m128i*>(column), xi);
                _mm_store_si128(reinterpret_cast<__m128i*>(row), yi);
                for (int i = 0; i < 4; ++i) {
                    const uint32_t* at = texels + size_t(row[i]) * size_t(stride) + size_t(column[i]);
                    up[i] = load(at);
                    low[i] = load(at + stride);
                }
            } else {
                // Past the part's edge: its edge texels.
                _mm_store_si128(reinterpret_cast<__m128i*>(column), within(xi, lastColumn));
                _mm_store_si128(reinterpret_cast<__m128i*>(nextColumn), within(_mm_add_epi32(xi, one), lastColumn));
                _mm_store_si128(reinterpret_cast<__m128i*>(row), within(yi, lastRow));
                _mm_store_si128(reinterpret_cast<__m128i*>(nextRow), within(_mm_add_epi32(yi, one), lastRow));
                for (int i = 0; i < 4; ++i) {
                    const uint32_t* above = texels + size_t(row[i]) * size_t(stride);
                    const uint32_t* below = texels + size_t(nextRow[i]) * size_t(stride);
                    up[i] = _mm_unpacklo_epi32(texel(above + column[i]), texel(above + nextColumn[i]));
                    low[i] = _mm_unpacklo_epi32(texel(below + column[i]), texel(below + nextColumn[i]));
                }
            }
            // Clear all round: clear (much of a picture's box often is).
            const __m128i any = _mm_or_si128(_mm_or_si128(_mm_or_si128(up[0], up[1]), _mm_or_si128(up[2], up[3])),
                                             _mm_or_si128(_mm_or_si128(low[0], low[1]), _mm_or_si128(low[2], low[3])));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) == 0xffff) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), zero);
                continue;
            }
            const __m128i wx = _mm_and_si128(_mm_srai_epi32(lefts, 9), weightBits);
            const __m128i wy = _mm_and_si128(_mm_srai_epi32(tops, 9), weightBits);
            // Per sample, (128 - w, w) as a pair of 16-bit weights.
            const __m128i across = _mm_or_si128(_mm_sub_epi32(whole, wx), _mm_slli_epi32(wx, 16));
            const __m128i down = _mm_or_si128(_mm_sub_epi32(whole, wy), _mm_slli_epi32(wy, 16));
            const __m128i s0 = sampleOf(up[0], low[0], _mm_shuffle_epi32(down, _MM_SHUFFLE(0, 0, 0, 0)),
                                        _mm_shuffle_epi32(across, _MM_SHUFFLE(0, 0, 0, 0)));
            const __m128i s1 = sampleOf(up[1], low[1], _mm_shuffle_epi32(down, _MM_SHUFFLE(1, 1, 1, 1)),
                                        _mm_shuffle_epi32(across, _MM_SHUFFLE(1, 1, 1, 1)));
            const __m128i s2 = sampleOf(up[2], low[2], _mm_shuffle_epi32(down, _MM_SHUFFLE(2, 2, 2, 2)),
                                        _mm_shuffle_epi32(across, _MM_SHUFFLE(2, 2, 2, 2)));
            const __m128i s3 = sampleOf(up[3], low[3], _mm_shuffle_epi32(down, _MM_SHUFFLE(3, 3, 3, 3)),
                                        _mm_shuffle_epi32(across, _MM_SHUFFLE(3, 3, 3, 3)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                             _mm_packus_epi16(_mm_packs_epi32(s0, s1), _mm_packs_epi32(s2, s3)));
        }
#endif
        for (; k < n; ++k) out[k] = at(x + k * du, y + k * dv);
    }
};

constexpr int64_t kStepLimit = int64_t(1) << 30;

}  // namespace

bool outlineCoverage(const pixman_point_fixed_t (&corner)[4], int width, int height, uint8_t* coverage, int stride,
                     std::vector<CoverageRow>& rows) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    for (const pixman_point_fixed_t& c : corner)
        if (std::abs(c.x) > kMaxCorner || std::abs(c.y) > kMaxCorner) return false;

    Trapezoid halves[2][2];
    splitTriangle(corner[0], corner[1], corner[2], halves[0]);
    splitTriangle(corner[0], corner[2], corner[3], halves[1]);
    Walker walkers[4];
    int walking = 0;
    for (int half = 0; half < 2; ++half)
        for (const Trapezoid& t : halves[half])
            if (startWalk(t, height, half, walkers[walking])) ++walking;

    thread_local EndCounts ends;
    for (auto* v : {&ends.lefts, &ends.leftSamples, &ends.rights, &ends.rightSamples})
        if (v->size() < size_t(width) + 1) v->assign(size_t(width) + 1, 0);

    rows.assign(size_t(height), CoverageRow{});
    for (int y = 0; y < height; ++y) {
        RowSpans spans;
        if (!walkPairedRow(walkers, walking, y, width, spans)) {
            std::memset(spans.walked, 0, sizeof spans.walked);
            for (int i = 0; i < walking; ++i)
                if (!walkRow(walkers[i], y, width, spans)) return false;
        }
        const auto& halfSpan = spans.span;
        const auto& walked = spans.walked;
        uint8_t* out = coverage + size_t(y) * size_t(stride);
        Span run[kRows];
        bool runs = true;
        for (int j = 0; j < kRows && runs; ++j) {
            const Span &a = halfSpan[0][j], &b = halfSpan[1][j];
            if (walked[0][j] != walked[1][j]) run[j] = walked[0][j] ? a : b;
            else if (walked[0][j] && a.right == b.left) run[j] = {a.left, b.right};
            else if (walked[0][j] && b.right == a.left) run[j] = {b.left, a.right};
            else runs = false;
        }
        if (runs && coverRunRow(run, width, out, rows[size_t(y)])) continue;
        Span rowSpans[kRows][kMaxSpans];
        int count[kRows] = {};
        for (int half = 0; half < 2; ++half)
            for (int j = 0; j < kRows; ++j)
                if (walked[half][j]) rowSpans[j][count[j]++] = halfSpan[half][j];
        rows[size_t(y)] = coverRow(rowSpans, count, width, out, ends);
    }
    return true;
}

namespace {

// A turned picture's rows as pixman samples them: each row's first sample
// placed by pixman for the row's first pixel and stepped along it; all
// rows are checked before any is drawn.
class TurnedRows {
public:
    TurnedRows(const Texture& picture, const PixelBox& part, const pixman_transform_t& toTexels,
               const uint8_t* coverage, int coverageStride, const std::vector<CoverageRow>& rows)
        : sample_{nullptr, picture.width(), part.width(), part.height()},
          du_(toTexels.matrix[0][0]),
          dv_(toTexels.matrix[1][0]),
          coverage_(coverage),
          coverageStride_(coverageStride),
          rows_(rows) {
        if (part.empty() || part.x0 < 0 || part.y0 < 0 || part.x1 > picture.width() || part.y1 > picture.height())
            return;
        const bool affine = toTexels.matrix[2][0] == 0 && toTexels.matrix[2][1] == 0 &&
                            toTexels.matrix[2][2] == pixman_fixed_1;
        if (!affine) return;
        // An affine transform's point one row down is its point plus the
        // matrix's second column exactly (pixman's product, split at the
        // fixed point, changes only in its whole part): the first row is
        // asked of pixman, the rest step from it.
        pixman_vector_t first{{pixman_fixed_1 / 2, pixman_fixed_1 / 2, pixman_fixed_1}};
        if (!pixman_transform_point_3d(&toTexels, &first)) return;
        std::vector<pixman_vector_t> starts(rows.size());
        for (size_t y = 0; y < rows.size(); ++y) {
            if (rows[y].first >= rows[y].last) continue;
            pixman_vector_t at = first;
            for (int axis = 0; axis < 2; ++axis) {
                const int64_t v = int64_t(first.vector[axis]) + int64_t(y) * toTexels.matrix[axis][1];
                if (std::abs(v) >= kStepLimit) return;
                at.vector[axis] = pixman_fixed_t(v);
            }
            for (int axis = 0; axis < 2; ++axis) {
                const int64_t end = int64_t(at.vector[axis]) + int64_t(rows[y].last - 1) * toTexels.matrix[axis][0];
                if (std::abs(int64_t(at.vector[axis])) >= kStepLimit || std::abs(end) >= kStepLimit) return;
            }
            starts[y] = at;
        }
        starts_ = std::move(starts);
        sample_.texels = picture.pixels() + size_t(part.y0) * size_t(picture.width()) + size_t(part.x0);
    }

    bool ready() const { return sample_.texels != nullptr; }
    int count() const { return int(rows_.size()); }
    const CoverageRow& row(int y) const { return rows_[size_t(y)]; }

    // Pixels [from, to) of row y cut to its run, as their picture holds
    // them, into `out[from, to)`; false when the row has none of them.
    bool draw(int y, int& from, int& to, uint32_t* out) const {
        const CoverageRow& row = rows_[size_t(y)];
        from = std::max(from, row.first);
        to = std::min(to, row.last);
        if (from >= to) return false;
        const uint8_t* cover = coverage_ + size_t(y) * size_t(coverageStride_);
        const pixman_vector_t& start = starts_[size_t(y)];
        sample_.along(pixman_fixed_t(start.vector[0] + int64_t(from) * du_),
                      pixman_fixed_t(start.vector[1] + int64_t(from) * dv_), du_, dv_, to - from, out + from);
        // Cut by the outline along its edges.
        auto edge = [&](int a, int b) {
            for (int p = a; p < b; ++p)
                if (cover[p] != kFullCount) out[p] = pixel::times(out[p], cover[p]);
        };
        const int fullFrom = std::clamp(row.fullFirst, from, to), fullTo = std::clamp(row.fullLast, fullFrom, to);
        edge(from, fullFrom);
        edge(fullTo, to);
        return true;
    }

private:
    Sampler sample_;
    pixman_fixed_t du_, dv_;
    const uint8_t* coverage_;
    int coverageStride_;
    const std::vector<CoverageRow>& rows_;
    std::vector<pixman_vector_t> starts_;
};

// `n` pixels of the picture blended onto `d` as pixman blends them, each
// faded first by the plain opacity `fade`.
template <BlendOp op>
void blendRun(uint32_t* d, const uint32_t* s, int n, uint32_t fade) {
    // Over (the common blend) eight at a time where the processor has AVX2.
    if constexpr (op == BlendOp::Over) {
        overRun(d, s, n, fade);
        return;
    }
    int k = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128(), fade16 = _mm_set1_epi16(short(fade));
    for (; n - k >= 4; k += 4) {
        const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
        // Clear pixels change nothing under any blend.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(source, zero)) == 0xffff) continue;
        __m128i sLow = _mm_unpacklo_epi8(source, zero), sHigh = _mm_unpackhi_epi8(source, zero);
        if (fade != 0xffu) {
            sLow = pixel::times16(sLow, fade16);
            sHigh = pixel::times16(sHigh, fade16);
        }
        __m128i* at = reinterpret_cast<__m128i*>(d + k);
        _mm_storeu_si128(at, pixel::blendFour<op>(_mm_loadu_si128(at), sLow, sHigh));
    }
#endif
    for (; k < n; ++k) d[k] = pixel::blend<op>(d[k], fade != 0xffu ? pixel::times(s[k], fade) : s[k]);
}

template <BlendOp op>
void blendRows(const TurnedRows& turned, uint32_t* target, int targetWidth, const pixman_region32_t& region, int atX,
               int atY, uint32_t fade) {
    int count = 0;
    const pixman_box32_t* rects = pixman_region32_rectangles(const_cast<pixman_region32_t*>(&region), &count);
    thread_local std::vector<uint32_t> samples;
    for (int i = 0; i < count; ++i) {
        const pixman_box32_t& r = rects[i];
        const int y0 = std::max(r.y1 - atY, 0), y1 = std::min(r.y2 - atY, turned.count());
        for (int y = y0; y < y1; ++y) {
            int from = r.x1 - atX, to = r.x2 - atX;
            if (samples.size() < size_t(turned.row(y).last)) samples.resize(size_t(turned.row(y).last));
            if (!turned.draw(y, from, to, samples.data())) continue;
            blendRun<op>(target + size_t(y + atY) * size_t(targetWidth) + size_t(atX + from), samples.data() + from,
                         to - from, fade);
        }
    }
}

}  // namespace

bool sampleThroughCoverage(const Texture& picture, const PixelBox& part, const pixman_transform_t& toTexels,
                           const uint8_t* coverage, int coverageStride, const std::vector<CoverageRow>& rows,
                           uint32_t* out, int outStride) {
    const TurnedRows turned(picture, part, toTexels, coverage, coverageStride, rows);
    if (!turned.ready()) return false;
    for (int y = 0; y < turned.count(); ++y) {
        int from = 0, to = INT_MAX;
        turned.draw(y, from, to, out + size_t(y) * size_t(outStride));
    }
    return true;
}

bool drawThroughCoverage(const Texture& picture, const PixelBox& part, const pixman_transform_t& toTexels,
                         const uint8_t* coverage, int coverageStride, const std::vector<CoverageRow>& rows,
                         uint32_t* target, int targetWidth, const pixman_region32_t& region, int atX, int atY,
                         BlendOp op, uint32_t fade) {
    const TurnedRows turned(picture, part, toTexels, coverage, coverageStride, rows);
    if (!turned.ready()) return false;
    switch (op) {
        case BlendOp::Over: blendRows<BlendOp::Over>(turned, target, targetWidth, region, atX, atY, fade); break;
        case BlendOp::Add: blendRows<BlendOp::Add>(turned, target, targetWidth, region, atX, atY, fade); break;
        case BlendOp::Erase: blendRows<BlendOp::Erase>(turned, target, targetWidth, region, atX, atY, fade); break;
    }
    return true;
}

}  // namespace eng
