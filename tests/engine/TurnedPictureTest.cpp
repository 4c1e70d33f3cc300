// Turned pictures are outlined and sampled by hand rather than by pixman's
// rasteriser and general path: held against pixman itself, byte for byte,
// over a table of turns, sizes, scales, flips and fractional positions,
// and over shapes no picture makes.
#include <gtest/gtest.h>
#include <pixman.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/MaskedColor.h"
#include "engine/Ref.h"
#include "engine/Texture.h"
#include "engine/TurnedPicture.h"
#include "VectorPaths.h"

using namespace eng;

namespace {

// pixman's coverage of the shape, split at corners 0 and 2 as the canvas
// splits it.
std::vector<uint8_t> pixmansCoverage(const pixman_point_fixed_t (&c)[4], int w, int h, int stride) {
    // Eight spare bytes sit past the last row while pixman works and are cut off before returning,
    // so a caller can count on exactly stride * h bytes.
    std::vector<uint8_t> bytes(size_t(stride) * size_t(h) + 8, 0);
    // pixman takes the stride in bytes and needs a multiple of four, so callers round the width up
    // first. The image only borrows the vector's memory: the vector must not be resized until the
    // image is released.
    pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, w, h, reinterpret_cast<uint32_t*>(bytes.data()), stride);
    // The halves share the edge from corner 0 to corner 2 and their coverage is added up. For a
    // bent or self-crossing shape the other diagonal would give different triangles and so
    // different bytes.
    pixman_triangle_t halves[2] = {{c[0], c[1], c[2]}, {c[0], c[2], c[3]}};
    pixman_add_triangles(mask, 0, 0, 2, halves);
    pixman_image_unref(mask);
    bytes.resize(size_t(stride) * size_t(h));
    return bytes;
}

// A picture turned by `turn`, scaled by (sx, sy) (negative: flipped) and
// placed at a fractional offset, as the canvas places one: its corners in
// pixels of its own box, the box, and the box's pixels back to texels.
struct Turned {
    // In 16.16 fixed point, in the order texel (0,0), (w,0), (w,h), (0,h). The split into
    // triangles depends on this order.
    pixman_point_fixed_t corner[4];
    int width = 0, height = 0;
    pixman_transform_t toTexels;
};

Turned turnedPicture(int w, int h, double turn, double sx, double sy, double fx, double fy) {
    const double a = std::cos(turn) * sx, b = std::sin(turn) * sx, c = -std::sin(turn) * sy, d = std::cos(turn) * sy;
    const double texel[4][2] = {{0, 0}, {double(w), 0}, {double(w), double(h)}, {0, double(h)}};
    double px[4][2];
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (int i = 0; i < 4; ++i) {
        px[i][0] = a * texel[i][0] + c * texel[i][1] + fx;
        px[i][1] = b * texel[i][0] + d * texel[i][1] + fy;
        minX = std::min(minX, px[i][0]), maxX = std::max(maxX, px[i][0]);
        minY = std::min(minY, px[i][1]), maxY = std::max(maxY, px[i][1]);
    }
    Turned t;
    // floor, not a plain cast: a cast takes -12.5 to -12, which would leave that corner at -0.5,
    // outside the box.
    const int x0 = int(std::floor(minX)), y0 = int(std::floor(minY));
    t.width = int(std::ceil(maxX)) - x0;
    t.height = int(std::ceil(maxY)) - y0;
    for (int i = 0; i < 4; ++i)
        t.corner[i] = {pixman_double_to_fixed(px[i][0] - x0), pixman_double_to_fixed(px[i][1] - y0)};
    // forward takes texels to pixels of the box, so its offsets have the box's origin taken off,
    // just as the corners do. If the two disagreed, the picture would slide under its own outline.
    pixman_f_transform forward, back;
    pixman_f_transform_init_identity(&forward);
    forward.m[0][0] = a;
    forward.m[0][1] = c;
    forward.m[0][2] = fx - x0;
    forward.m[1][0] = b;
    forward.m[1][1] = d;
    forward.m[1][2] = fy - y0;
    // Identity first, so that toTexels holds a defined transform even when the matrix has no
    // inverse.
    pixman_transform_init_identity(&t.toTexels);
    if (pixman_f_transform_invert(&back, &forward)) pixman_transform_from_pixman_f_transform(&t.toTexels, &back);
    return t;
}

// Checks the hand-made coverage against pixman's: every byte, every row's
// runs holding what they say.
void expectSameCoverage(const pixman_point_fixed_t (&corner)[4], int w, int h) {
    const int stride = (w + 3) & ~3;
    const std::vector<uint8_t> expected = pixmansCoverage(corner, w, h, stride);
    std::vector<uint8_t> actual(expected.size(), 0);
    std::vector<CoverageRow> rows;
    // A failed ASSERT leaves only this helper, not the test that called it, which is why callers
    // look at HasFatalFailure() afterwards.
    ASSERT_TRUE(outlineCoverage(corner, w, h, actual.data(), stride, rows));
    ASSERT_EQ(rows.size(), size_t(h));
    for (int y = 0; y < h; ++y) {
        const CoverageRow& r = rows[size_t(y)];
        ASSERT_LE(0, r.first);
        ASSERT_LE(r.last, w);
        ASSERT_LE(r.fullFirst, r.fullLast);
        // An empty full run may carry any pair of equal positions, so it is held to lie within the
        // covered run only when it has pixels.
        if (r.fullFirst < r.fullLast) {
            ASSERT_LE(r.first, r.fullFirst);
            ASSERT_LE(r.fullLast, r.last);
        }
        for (int x = 0; x < w; ++x) {
            const uint8_t want = expected[size_t(y) * size_t(stride) + size_t(x)];
            const bool inside = x >= r.first && x < r.last;
            // Outside the run only pixman's byte is looked at. It must be zero, so that code
            // walking just the run misses nothing; what outlineCoverage leaves in its own byte
            // there is not checked.
            if (!inside) {
                ASSERT_EQ(want, 0) << "pixel " << x << "," << y << " outside the row's run";
                continue;
            }
            ASSERT_EQ(actual[size_t(y) * size_t(stride) + size_t(x)], want) << "pixel " << x << "," << y;
            // This holds one way only: a pixel in the full run must be 255, but a pixel of 255
            // outside it is accepted, so a shorter full run still passes.
            if (x >= r.fullFirst && x < r.fullLast) {
                ASSERT_EQ(want, 255) << "pixel " << x << "," << y;
            }
        }
    }
}

// pixman's picture of the turned part: the padded part SRC'd through
// pixman's coverage.
std::vector<uint32_t> pixmansPicture(const Texture& texture, const PixelBox& part, const Turned& t) {
    const int stride = (t.width + 3) & ~3;
    std::vector<uint8_t> coverage = pixmansCoverage(t.corner, t.width, t.height, stride);
    std::vector<uint32_t> made(size_t(t.width) * size_t(t.height), 0);
    // The image begins at the part's first texel but keeps the whole texture's stride. With a
    // texture 10 wide and a part starting at (3, 2), that skips 2 * 10 + 3 = 23 texels. Since the
    // image is only as large as the part, padding repeats the part's own edge and not the texels
    // around it.
    pixman_image_t* src = pixman_image_create_bits(
        PIXMAN_a8r8g8b8, part.width(), part.height(),
        const_cast<uint32_t*>(texture.pixels()) + size_t(part.y0) * size_t(texture.width()) + size_t(part.x0),
        texture.stride());
    // pixman transforms go from destination to source, hence the inverse and not the matrix that
    // placed the corners.
    pixman_image_set_transform(src, &t.toTexels);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
    pixman_image_t* mask =
        pixman_image_create_bits(PIXMAN_a8, t.width, t.height, reinterpret_cast<uint32_t*>(coverage.data()), stride);
    pixman_image_t* out = pixman_image_create_bits(PIXMAN_a8r8g8b8, t.width, t.height, made.data(), t.width * 4);
    // With a mask, SRC writes source times coverage, so a pixel without coverage becomes clear.
    // That is the value the hand-made sampler has to match outside the outline.
    pixman_image_composite32(PIXMAN_OP_SRC, src, mask, out, 0, 0, 0, 0, 0, 0, t.width, t.height);
    for (pixman_image_t* image : {out, mask, src}) pixman_image_unref(image);
    return made;
}

// Alpha is solid in a third of the draws and clear in a third of the rest, so both special cases
// come up often. Each colour stays at or below alpha, as premultiplied pixels must: alpha 100
// gives channels of 0 to 100, alpha 0 gives a pixel of 0.
uint32_t randomPremultiplied(std::mt19937& rng) {
    uint32_t a = rng() % 3 == 0 ? 255 : rng() % 3 == 0 ? 0 : rng() % 256;
    uint32_t p = a << 24;
    for (int shift : {16, 8, 0}) p |= (a ? rng() % (a + 1) : 0) << shift;
    return p;
}

}  // namespace

// Turns near the quarters and far from them, pictures from one texel to a
// screen's width, squeezed and magnified, flipped, at fractional offsets.
TEST(TurnedPicture, OutlineIsPixmansOverATableOfTurnedPictures) {
    // 1.5707963267948966 is a quarter turn as near as a double holds it, while 1.5707 and 3.14159
    // fall just short of a quarter and a half. Edges there are almost, but not quite, along the
    // rows or columns.
    const double turns[] = {0, 1e-6, 0.0004, 0.01, 0.05, 0.2618, 0.5, 0.7853981633974483, 1.0, 1.5707963267948966,
                            1.5707, 2.0, 3.14159, 3.5, 4.71238898, 5.5, 6.2831};
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{1, 1}, {2, 7}, {13, 5}, {160, 120}, {64, 64}, {300, 40}, {3, 250}};
    // At 0.05 a single texel covers a twentieth of a pixel, so the whole outline can fall between
    // samples. With 17 turns, 7 sizes and 4 offsets the table comes to 3332 pictures.
    const double scales[][2] = {{1, 1}, {0.05, 0.05}, {0.37, 1.9}, {2.5, 2.5}, {-1, 1}, {1, -0.8}, {-1.3, -0.6}};
    const double offsets[][2] = {{0, 0}, {0.5, 0.5}, {0.999, 0.001}, {0.2734, 0.8812}};
    for (double turn : turns)
        for (const Size& size : sizes)
            for (const auto& scale : scales)
                for (const auto& at : offsets) {
                    Turned t = turnedPicture(size.w, size.h, turn, scale[0], scale[1], at[0], at[1]);
                    if (t.width <= 0 || t.height <= 0) continue;
                    SCOPED_TRACE(testing::Message() << "turn " << turn << " size " << size.w << "x" << size.h
                                                    << " scale " << scale[0] << "," << scale[1] << " at " << at[0]
                                                    << "," << at[1]);
                    expectSameCoverage(t.corner, t.width, t.height);
                    // Stops at the first bad picture; otherwise the loops would go on and report
                    // the rest as well.
                    if (HasFatalFailure()) return;
                }
}

// Any four corners pixman is handed: shapes crossing themselves or bent
// in, corners outside the picture, on whole pixels, on sample rows and
// columns, in lines and all in one place.
TEST(TurnedPicture, OutlineIsPixmansForAnyFourCorners) {
    // The seed is fixed, so the trial number in a failure message leads back to the same shape.
    std::mt19937 rng(2019);
    for (int trial = 0; trial < 4000; ++trial) {
        SCOPED_TRACE(trial);
        const int w = 1 + int(rng() % 40), h = 1 + int(rng() % 40);
        pixman_point_fixed_t c[4];
        for (auto& p : c) {
            auto coordinate = [&](int side) {
                // Coordinates run from 4 pixels before the picture to just under 4 past its far
                // side: for a side of 40, from -4 up to 44.
                const int64_t range = int64_t(side + 8) << 16;
                int64_t v = int64_t(rng() % uint64_t(range)) - (int64_t(4) << 16);
                switch (rng() % 6) {
                    // Clearing the low 16 bits rounds down for negative values too: -1.25 becomes
                    // -2.
                    case 0: v &= ~int64_t(0xffff); break;                      // a whole pixel
                    // The fifteen row positions run from 2185 to 63351 and the seventeen column
                    // positions below from 1927 to 63607, so each stays within its pixel of 65536.
                    // Both axes use this lambda, so a row position can also turn up as an x.
                    case 1: v = (v & ~int64_t(0xffff)) + 2185 + 4369 * (rng() % 15); break;  // a sample row
                    case 2: v = (v & ~int64_t(0xffff)) + 1927 + 3855 * (rng() % 17); break;  // a sample column
                    default: break;
                }
                return pixman_fixed_t(v);
            };
            p = {coordinate(w), coordinate(h)};
        }
        if (trial % 10 == 0) c[2] = c[0];                 // a triangle on a line
        if (trial % 15 == 0) c[1].y = c[0].y;              // a flat top
        // This comes last and overrides the two above: trial 0 meets the three conditions and ends
        // as a point.
        if (trial % 21 == 0) c[3] = c[1] = c[2] = c[0];    // a point
        expectSameCoverage(c, w, h);
        if (HasFatalFailure()) return;
    }
}

TEST(TurnedPicture, OutlineRefusesPicturesLargerThanItHandles) {
    const pixman_point_fixed_t c[4] = {{0, 0}, {pixman_int_to_fixed(5000), 0}, {pixman_int_to_fixed(5000), 65536}, {0, 65536}};
    // Room enough for the 5000x1 picture, so the refusal has to come from its size and not from a
    // short buffer.
    std::vector<uint8_t> bytes(5000);
    std::vector<CoverageRow> rows;
    EXPECT_FALSE(outlineCoverage(c, 5000, 1, bytes.data(), 5000, rows));
}

// The picture through its outline: pixman's SRC of the padded picture
// through pixman's coverage, against the hand-made pair, for parts of busy
// pictures with clear, solid and flat stretches, turned and scaled.
TEST(TurnedPicture, SamplesThroughTheOutlineAsPixmanDoes) {
    onEveryVectorPath([] {
    // Seeded inside the lambda, so each run of it goes through the same sequence of pictures.
    std::mt19937 rng(1919);
    auto unit = [&rng] { return std::uniform_real_distribution<double>(0, 1)(rng); };
    for (int trial = 0; trial < 500; ++trial) {
        SCOPED_TRACE(trial);
        auto texture = make<Texture>(1 + int(rng() % 40), 1 + int(rng() % 40));
        // About a third of the texels share this one colour, which puts equal neighbours among the
        // random ones.
        const uint32_t flat = randomPremultiplied(rng);
        for (int i = 0; i < texture->width() * texture->height(); ++i)
            texture->pixels()[i] = rng() % 3 == 0 ? flat : randomPremultiplied(rng);
        // The part holds at least one texel and never leaves the texture: in a width of 10 with
        // px0 at 7, the right edge falls at 8, 9 or 10. The texels around it are random, so
        // sampling past the part's edge is likely to show.
        const int px0 = int(rng() % unsigned(texture->width())), py0 = int(rng() % unsigned(texture->height()));
        const PixelBox part{px0, py0, px0 + 1 + int(rng() % unsigned(texture->width() - px0)),
                            py0 + 1 + int(rng() % unsigned(texture->height() - py0))};
        const double turn = trial % 7 == 0 ? 0.3 : unit() * 6.3, scale = 0.3 + unit() * 2.5;
        const double squeeze = trial % 2 ? 1 : 0.4 + unit();
        // C++ leaves open which of the two unit() calls runs first, so x and y offsets may swap
        // between compilers. Both sides work from the same t, so the comparison holds either way.
        Turned t = turnedPicture(part.width(), part.height(), turn, scale * (trial % 5 == 0 ? -1 : 1),
                                 scale * squeeze, unit(), unit());
        if (t.width <= 0 || t.height <= 0) continue;

        const int stride = (t.width + 3) & ~3;
        const std::vector<uint32_t> expected = pixmansPicture(*texture, part, t);
        std::vector<uint32_t> actual(expected.size(), 0);
        std::vector<uint8_t> ours(size_t(stride) * size_t(t.height), 0);
        std::vector<CoverageRow> rows;
        // The outline goes first: the sampler reads both the coverage bytes and the row runs it
        // fills in.
        ASSERT_TRUE(outlineCoverage(t.corner, t.width, t.height, ours.data(), stride, rows));
        ASSERT_TRUE(sampleThroughCoverage(*texture, part, t.toTexels, ours.data(), stride, rows, actual.data(), t.width));
        // Here the whole box is compared, so pixels outside the runs must end up clear as well.
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(actual[i], expected[i]) << "pixel " << i % size_t(t.width) << "," << i / size_t(t.width);
    }
    });
}

// Drawn straight onto busy pixels, every blend, faded or not, whole or cut
// to a few damaged boxes: what pixman draws from the picture made first.
TEST(TurnedPicture, DrawsStraightAsPixmanDrawsItsPicture) {
    onEveryVectorPath([] {
    std::mt19937 rng(2027);
    auto unit = [&rng] { return std::uniform_real_distribution<double>(0, 1)(rng); };
    constexpr int kW = 64, kH = 56;
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE(trial);
        auto texture = make<Texture>(1 + int(rng() % 30), 1 + int(rng() % 30));
        for (int i = 0; i < texture->width() * texture->height(); ++i) texture->pixels()[i] = randomPremultiplied(rng);
        const PixelBox part{0, 0, texture->width(), texture->height()};
        Turned t = turnedPicture(part.width(), part.height(), unit() * 6.3, 0.4 + unit() * 2, 0.4 + unit() * 2, unit(),
                                 unit());
        if (t.width <= 0 || t.height <= 0) continue;
        // From -10 to 29 on both axes, so pictures can hang over the target's edges.
        const int atX = int(rng() % 40) - 10, atY = int(rng() % 40) - 10;
        const BlendOp op = BlendOp(trial % 3);
        const uint16_t opacity = trial % 2 ? uint16_t(0xffff) : uint16_t(rng() % 0xffff);

        // Where it lands, on the target, cut by the damage when there is one.
        pixman_region32_t region, limit;
        // The sizes are unsigned, so a picture wholly off the target has to be held at 0: 5 pixels
        // wide at -10 it would give -5, which wraps to a huge width.
        pixman_region32_init_rect(&region, std::max(atX, 0), std::max(atY, 0),
                                  unsigned(std::max(0, std::min(kW, atX + t.width) - std::max(atX, 0))),
                                  unsigned(std::max(0, std::min(kH, atY + t.height) - std::max(atY, 0))));
        // Fading goes by trial % 2, damage by trial % 4 and the blend by trial % 3, so twelve
        // trials in a row meet each combination once.
        const bool damaged = trial % 4 < 2;
        if (damaged) {
            std::vector<pixman_box32_t> parts;
            for (int i = 0, n = 1 + int(rng() % 3); i < n; ++i) {
                int x = int(rng() % kW), y = int(rng() % kH);
                parts.push_back({x, y, std::min(kW, x + 1 + int(rng() % 30)), std::min(kH, y + 1 + int(rng() % 30))});
            }
            pixman_region32_init_rects(&limit, parts.data(), int(parts.size()));
            pixman_region32_intersect(&region, &region, &limit);
        }

        std::vector<uint32_t> expected(kW * kH);
        for (uint32_t& p : expected) p = randomPremultiplied(rng);
        // Copied before pixman draws, since pixman draws into expected itself. Both sides must
        // start from the same pixels.
        std::vector<uint32_t> actual = expected;

        const int stride = (t.width + 3) & ~3;
        std::vector<uint32_t> made = pixmansPicture(*texture, part, t);
        pixman_image_t* picture = pixman_image_create_bits(PIXMAN_a8r8g8b8, t.width, t.height, made.data(), t.width * 4);
        pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, expected.data(), kW * 4);
        // pixman gets the damage as a clip on the target, while drawThroughCoverage gets a region
        // already cut by it; both allow the same pixels.
        if (damaged) pixman_image_set_clip_region32(target, &limit);
        const pixman_color_t fadeColour{0, 0, 0, opacity};
        pixman_image_t* fade = opacity == 0xffff ? nullptr : pixman_image_create_solid_fill(&fadeColour);
        const pixman_op_t pixmanOp = op == BlendOp::Add     ? PIXMAN_OP_ADD
                                     : op == BlendOp::Erase ? PIXMAN_OP_OUT_REVERSE
                                                            : PIXMAN_OP_OVER;
        pixman_image_composite32(pixmanOp, picture, fade, target, 0, 0, 0, 0, atX, atY, t.width, t.height);
        for (pixman_image_t* image : {picture, target, fade})
            if (image) pixman_image_unref(image);

        std::vector<uint8_t> ours(size_t(stride) * size_t(t.height), 0);
        std::vector<CoverageRow> rows;
        ASSERT_TRUE(outlineCoverage(t.corner, t.width, t.height, ours.data(), stride, rows));
        // The region is in target pixels, and atX, atY say where the box's corner lies there. The
        // shift brings the 16-bit opacity to 8 bits: 0xffff becomes 255 and 0x80ff becomes 128.
        ASSERT_TRUE(drawThroughCoverage(*texture, part, t.toTexels, ours.data(), stride, rows, actual.data(), kW, region,
                                        atX, atY, op, opacity >> 8));
        pixman_region32_fini(&region);
        // limit is set up only for damaged trials, so only those may release it.
        if (damaged) pixman_region32_fini(&limit);
        // The whole target is compared, which also catches a write outside the region.
        for (int i = 0; i < kW * kH; ++i)
            ASSERT_EQ(actual[size_t(i)], expected[size_t(i)]) << "pixel " << i % kW << "," << i / kW << " op " << int(op);
    }
    });
}

// A transform whose positions leave pixman's range draws nothing.
TEST(TurnedPicture, RefusesPositionsOutOfRange) {
    auto texture = make<Texture>(4, 4);
    pixman_transform_t far;
    pixman_transform_init_identity(&far);
    // With the factor of 3 below, pixel x maps to 3x + 20000.
    far.matrix[0][2] = pixman_int_to_fixed(20000);
    far.matrix[0][0] = pixman_int_to_fixed(3);
    // The row is fully covered, so the empty result can't be put down to missing coverage.
    std::vector<uint8_t> coverage(4, 255);
    std::vector<CoverageRow> rows{{0, 4, 0, 4}};
    std::vector<uint32_t> out(4, 0);
    EXPECT_FALSE(sampleThroughCoverage(*texture, {0, 0, 4, 4}, far, coverage.data(), 4, rows, out.data(), 4));
    EXPECT_EQ(out, std::vector<uint32_t>(4, 0));
}
