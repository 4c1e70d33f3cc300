#include "engine/TurnedPicture.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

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
inline int samplesLeftOf(pixman_fixed_t frac) { return (frac + kFirstColumn) / kColumnStep; }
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
    bool done;
};

inline void stepEdge(pixman_edge_t& e, pixman_fixed_t stepX, pixman_fixed_t stepError) {
    e.x = pixman_fixed_t(uint32_t(e.x) + uint32_t(stepX));
    e.e += stepError;
    if (e.e > 0) {
        e.e -= e.dy;
        e.x = pixman_fixed_t(uint32_t(e.x) + uint32_t(e.signdx));
    }
}

bool startWalk(const Trapezoid& t, int height, Walker& w) {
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
    w.done = false;
    return true;
}

void stepWalk(Walker& w) {
    if (w.y == w.last) {
        w.done = true;
    } else if (pixman_fixed_frac(w.y) != kLastRow) {
        stepEdge(w.left, w.left.stepx_small, w.left.dx_small);
        stepEdge(w.right, w.right.stepx_small, w.right.dx_small);
        w.y += kRowStep;
    } else {
        stepEdge(w.left, w.left.stepx_big, w.left.dx_big);
        stepEdge(w.right, w.right.stepx_big, w.right.dx_big);
        w.y += kRowStepToNextPixel;
    }
}

struct Span {
    pixman_fixed_t left, right;
};

// The largest picture handled: positions stay far inside 32 bits.
constexpr int kMaxSide = 4096;
constexpr pixman_fixed_t kMaxCorner = pixman_fixed_t(1) << 28;

// Each sample row is walked once by each half of the shape, by the part
// above its middle corner or the part below.
constexpr int kMaxSpans = 4;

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

// --- the picture ---

// Four 8-bit channels times one 8-bit value, rounded as x·a/255.
inline uint32_t timesCoverage(uint32_t x, uint32_t a) {
    uint32_t rb = (x & 0xff00ffu) * a + 0x800080u;
    rb = ((rb + ((rb >> 8) & 0xff00ffu)) >> 8) & 0xff00ffu;
    uint32_t ag = ((x >> 8) & 0xff00ffu) * a + 0x800080u;
    ag = (ag + ((ag >> 8) & 0xff00ffu)) & 0xff00ff00u;
    return rb | ag;
}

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

// The sample at (x, y), a texel position in 16.16 fixed point as pixman
// steps it along a row, the part's edge texels going on beyond it.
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
        const uint32_t a = up[x0], b = up[x1], c = low[x0], d = low[x1];
        // Clear all round, or one colour all round: that texel, exactly.
        if ((a | b | c | d) == 0) return 0;
        if (a == b && a == c && a == d) return a;
        return bilinear(a, b, c, d, across, down);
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
    Walker walkers[kMaxSpans];
    int walking = 0;
    for (const auto& half : halves)
        for (const Trapezoid& t : half)
            if (startWalk(t, height, walkers[walking])) ++walking;

    thread_local EndCounts ends;
    for (auto* v : {&ends.lefts, &ends.leftSamples, &ends.rights, &ends.rightSamples})
        if (v->size() < size_t(width) + 1) v->assign(size_t(width) + 1, 0);

    rows.assign(size_t(height), CoverageRow{});
    for (int y = 0; y < height; ++y) {
        Span spans[kRows][kMaxSpans];
        int count[kRows] = {};
        for (int i = 0; i < walking; ++i) {
            Walker& w = walkers[i];
            while (!w.done && pixman_fixed_to_int(w.y) == y) {
                const pixman_fixed_t left = std::max<pixman_fixed_t>(w.left.x, 0);
                const pixman_fixed_t right =
                    pixman_fixed_to_int(w.right.x) >= width ? pixman_int_to_fixed(width) : w.right.x;
                if (right > left) {
                    const int j = (pixman_fixed_frac(w.y) - kFirstRow) / kRowStep;
                    spans[j][count[j]++] = {left, right};
                }
                stepWalk(w);
            }
        }
        rows[size_t(y)] = coverRow(spans, count, width, coverage + size_t(y) * size_t(stride), ends);
    }
    return true;
}

bool sampleThroughCoverage(const Texture& picture, const PixelBox& part, const pixman_transform_t& toTexels,
                           const uint8_t* coverage, int coverageStride, const std::vector<CoverageRow>& rows,
                           uint32_t* out, int outStride) {
    if (part.empty() || part.x0 < 0 || part.y0 < 0 || part.x1 > picture.width() || part.y1 > picture.height())
        return false;
    const bool affine = toTexels.matrix[2][0] == 0 && toTexels.matrix[2][1] == 0 &&
                        toTexels.matrix[2][2] == pixman_fixed_1;
    if (!affine) return false;
    const pixman_fixed_t du = toTexels.matrix[0][0], dv = toTexels.matrix[1][0];

    // Each row's first sample, as pixman places it for the row's first
    // pixel and steps it along; every row is checked before any is drawn.
    thread_local std::vector<pixman_vector_t> starts;
    starts.resize(rows.size());
    for (size_t y = 0; y < rows.size(); ++y) {
        if (rows[y].first >= rows[y].last) continue;
        pixman_vector_t at{{pixman_fixed_1 / 2, pixman_int_to_fixed(int(y)) + pixman_fixed_1 / 2, pixman_fixed_1}};
        if (!pixman_transform_point_3d(&toTexels, &at)) return false;
        for (int axis = 0; axis < 2; ++axis) {
            const int64_t step = toTexels.matrix[axis][0];
            const int64_t end = int64_t(at.vector[axis]) + int64_t(rows[y].last - 1) * step;
            if (std::abs(int64_t(at.vector[axis])) >= kStepLimit || std::abs(end) >= kStepLimit) return false;
        }
        starts[y] = at;
    }

    const Sampler sample{picture.pixels() + size_t(part.y0) * size_t(picture.width()) + size_t(part.x0),
                         picture.width(), part.width(), part.height()};
    for (size_t y = 0; y < rows.size(); ++y) {
        const CoverageRow& row = rows[y];
        if (row.first >= row.last) continue;
        const uint8_t* cover = coverage + y * size_t(coverageStride);
        uint32_t* line = out + y * size_t(outStride);
        pixman_fixed_t x = pixman_fixed_t(starts[y].vector[0] + int64_t(row.first) * du);
        pixman_fixed_t v = pixman_fixed_t(starts[y].vector[1] + int64_t(row.first) * dv);
        auto edge = [&](int from, int to) {
            for (int p = from; p < to; ++p, x += du, v += dv) {
                const uint32_t m = cover[p];
                if (m == 0) continue;
                const uint32_t s = sample.at(x, v);
                line[p] = m == uint32_t(kFullCount) ? s : timesCoverage(s, m);
            }
        };
        edge(row.first, row.fullFirst);
        for (int p = row.fullFirst; p < row.fullLast; ++p, x += du, v += dv) line[p] = sample.at(x, v);
        edge(row.fullLast, row.last);
    }
    return true;
}

}  // namespace eng
