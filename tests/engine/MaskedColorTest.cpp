// Particles are drawn by hand rather than through pixman's general path:
// held against pixman itself, pixel for pixel, over many turned, scaled and
// clipped calls of every blend onto busy pixels.
#include <gtest/gtest.h>
#include <pixman.h>

#include "Pixels.h"

#include <cmath>
#include <random>
#include <vector>

#include "Pixels.h"
#include "engine/Canvas.h"
#include "engine/MaskedColor.h"
#include "engine/Ref.h"
#include "engine/Texture.h"

using namespace eng;

namespace {

pixman_op_t pixmanOpOf(BlendOp op) {
    return op == BlendOp::Add ? PIXMAN_OP_ADD : op == BlendOp::Erase ? PIXMAN_OP_OUT_REVERSE : PIXMAN_OP_OVER;
}

// From the pixels of a call's box back to texels, as the canvas hands it.
pixman_transform_t inverseOf(const pixman_f_transform& forward) {
    pixman_f_transform back;
    pixman_transform_t out;
    pixman_transform_init_identity(&out);
    EXPECT_TRUE(pixman_f_transform_invert(&back, &forward));
    EXPECT_TRUE(pixman_transform_from_pixman_f_transform(&out, &back));
    return out;
}

// A call's box on a w x h target, when `limited` cut to a few damaged
// boxes (of sides up to `largest`) as the frame's damage cuts it.
struct Damage {
    pixman_region32_t limit, region;
    bool limited;
    Damage(std::mt19937& rng, bool limitedToDamage, const pixman_box32_t& box, int w, int h, int largest)
        : limited(limitedToDamage) {
        if (limited) {
            std::vector<pixman_box32_t> parts;
            for (int i = 0, n = 1 + int(rng() % 3); i < n; ++i) {
                int ax = int(rng() % unsigned(w)), ay = int(rng() % unsigned(h));
                parts.push_back({ax, ay, std::min(w, ax + 1 + int(rng() % unsigned(largest))),
                                 std::min(h, ay + 1 + int(rng() % unsigned(largest)))});
            }
            pixman_region32_init_rects(&limit, parts.data(), int(parts.size()));
        }
        pixman_region32_init_rect(&region, box.x1, box.y1, unsigned(box.x2 - box.x1), unsigned(box.y2 - box.y1));
        if (limited) pixman_region32_intersect(&region, &region, &limit);
    }
    ~Damage() {
        pixman_region32_fini(&region);
        if (limited) pixman_region32_fini(&limit);
    }
    Damage(const Damage&) = delete;
    Damage& operator=(const Damage&) = delete;
};

// Every way of drawing this machine runs (one pixel, four or eight at a
// time): each must give pixman's pixels.
std::vector<VectorPath> runnablePaths() {
    std::vector<VectorPath> paths;
    for (VectorPath p : {VectorPath::Plain, VectorPath::Sse2, VectorPath::Avx2})
        if (int(p) <= int(widestVectorPath())) paths.push_back(p);
    return paths;
}

struct PathInUse {
    explicit PathInUse(VectorPath p) { EXPECT_TRUE(useVectorPath(p)); }
    ~PathInUse() { useVectorPath(widestVectorPath()); }
};

// A particle's picture: a soft disc (or ring) in a clear surround, with
// some whole rows and columns clear, as the sparkles and petals are.
void paintParticle(Texture& mask, std::mt19937& rng) {
    const double cx = mask.width() / 2.0, cy = mask.height() / 2.0;
    const double outer = std::max(1.0, std::min(cx, cy) * (0.5 + (rng() % 50) / 100.0));
    const double inner = rng() % 3 == 0 ? outer * 0.5 : -1;
    const int clearRow = int(rng() % unsigned(mask.height())), clearColumn = int(rng() % unsigned(mask.width()));
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x) {
            const double r = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            uint32_t a = r >= outer || r < inner ? 0 : uint32_t(std::min(255.0, (outer - r) / outer * 400));
            if (y == clearRow || x == clearColumn) a = 0;
            mask.pixels()[size_t(y) * size_t(mask.width()) + size_t(x)] = a << 24 | (a / 2) << 16 | (a / 3) << 8 | a / 4;
        }
}

}  // namespace

TEST(MaskedColor, EveryPathThisMachineRunsCanBeChosen) {
    const std::vector<VectorPath> paths = runnablePaths();
    EXPECT_EQ(paths.front(), VectorPath::Plain);
    EXPECT_EQ(vectorPath(), widestVectorPath());
    for (VectorPath p : paths) {
        PathInUse use(p);
        EXPECT_EQ(vectorPath(), p);
    }
    EXPECT_EQ(vectorPath(), widestVectorPath());
    if (widestVectorPath() != VectorPath::Avx2) {
        EXPECT_FALSE(useVectorPath(VectorPath::Avx2));
        EXPECT_EQ(vectorPath(), widestVectorPath());
    }
}

TEST(MaskedColor, SamePixelsAsPixmansGeneralPath) {
    std::mt19937 rng(19);
    auto unit = [&rng] { return std::uniform_real_distribution<double>(0, 1)(rng); };
    constexpr int kW = 64, kH = 48;
    const std::vector<VectorPath> paths = runnablePaths();
    for (int trial = 0; trial < 900; ++trial) {
        SCOPED_TRACE(trial);
        // A mask with clear, solid and partial texels; every third one a
        // particle's picture, clear around its shape.
        auto mask = make<Texture>(1 + int(rng() % 36), 1 + int(rng() % 36));
        if (trial % 3 == 2) paintParticle(*mask, rng);
        else
            for (int i = 0; i < mask->width() * mask->height(); ++i) mask->pixels()[i] = randomPremultiplied(rng);

        // From the box's pixels back to texels: turned (or not, where pixman
        // may take its own path for pictures it covers), squeezed or
        // magnified, at a fractional offset.
        // Half not turned (some of them mirrored), the rows of which share
        // their columns.
        const bool straight = trial % 4 < 2;
        double turn = straight ? (rng() % 5 == 0 ? 3.141592653589793 : 0) : unit() * 6.3;
        double sx = 0.2 + unit() * 3, sy = 0.2 + unit() * 3;
        pixman_f_transform forward;
        pixman_f_transform_init_identity(&forward);
        forward.m[0][0] = std::cos(turn) * sx;
        forward.m[0][1] = -std::sin(turn) * sy;
        forward.m[1][0] = std::sin(turn) * sx;
        forward.m[1][1] = std::cos(turn) * sy;
        forward.m[0][2] = unit() * 20 - 5;
        forward.m[1][2] = unit() * 20 - 5;
        const pixman_transform_t toMask = inverseOf(forward);

        // Some boxes reach the target's right edge, where a row's last
        // pixels end the target's row.
        int x0 = int(rng() % 30), y0 = int(rng() % 20);
        pixman_box32_t box{x0, y0, std::min(kW, x0 + 1 + int(rng() % 40)), y0 + 1 + int(rng() % 28)};
        // Half the calls limited to a few damaged boxes, some inside the
        // picture's middle.
        const Damage damage(rng, trial % 2 == 1, box, kW, kH, 16);

        uint16_t a = uint16_t(rng() % 65536);
        pixman_color_t colour{uint16_t(a ? rng() % (a + 1u) : 0), uint16_t(a ? rng() % (a + 1u) : 0),
                              uint16_t(a ? rng() % (a + 1u) : 0), a};
        BlendOp op = BlendOp(trial % 3);

        std::vector<uint32_t> expected(kW * kH), actual;
        for (uint32_t& p : expected) p = randomPremultiplied(rng);
        actual = expected;

        pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, expected.data(), kW * 4);
        if (damage.limited) pixman_image_set_clip_region32(target, const_cast<pixman_region32_t*>(&damage.limit));
        pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
        pixman_image_t* shape =
            pixman_image_create_bits(PIXMAN_a8r8g8b8, mask->width(), mask->height(), mask->pixels(), mask->stride());
        pixman_image_set_transform(shape, &toMask);
        pixman_image_set_filter(shape, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_composite32(pixmanOpOf(op), solid, shape, target, 0, 0, 0, 0, box.x1, box.y1, box.x2 - box.x1,
                                 box.y2 - box.y1);
        pixman_image_unref(shape);
        pixman_image_unref(solid);
        pixman_image_unref(target);

        const std::vector<uint32_t> before = actual;
        for (VectorPath path : paths) {
            SCOPED_TRACE(int(path));
            PathInUse use(path);
            actual = before;
            ASSERT_TRUE(drawThroughMask(actual.data(), kW, damage.region, PixelBox{box.x1, box.y1, box.x2, box.y2},
                                        toMask, *mask, colour, op));
            for (int i = 0; i < kW * kH; ++i)
                ASSERT_EQ(actual[i], expected[i]) << "pixel " << i % kW << "," << i / kW << " op " << int(op);
        }
    }
}

// An erase through a picture drawn with hard edges (a brush stamp) takes
// only its alpha: held against pixman erasing with the picture itself,
// edges padded, over scaled, flipped and fractionally placed parts of a
// larger picture, at full and partial opacity, whole and within damage.
// An erase's trials: pictures up to `largestSide` texels a side, at unit
// scale every `unitEvery` calls (else squeezed or magnified), over a
// kW x kH target whose erased stretches start anywhere or, `brushLike`,
// on eight-pixel boundaries (the fast paths skip erased pixels eight or
// sixteen at a time), half the pictures then clear outside their disc (rows
// cut to the texels that are not clear, as a brush's are).
struct EraseTrials {
    unsigned seed;
    int trials, largestSide, unitEvery, kW, kH;
    bool brushLike;
};

void PrintTo(const EraseTrials& t, std::ostream* os) { *os << "seed " << t.seed; }

class ErasesAsPixmanDoes : public testing::TestWithParam<EraseTrials> {};

// The first: every kind of placement; the second: stamps of any width up
// to a brush's and past it at unit scale (sixteen samples at a time, the
// rows' last few pixels, rows that end at the target's edge).
INSTANTIATE_TEST_SUITE_P(MaskedColor, ErasesAsPixmanDoes,
                         testing::Values(EraseTrials{1919, 600, 30, 4, 56, 48, false},
                                         EraseTrials{2027, 400, 72, 1, 96, 80, true}),
                         [](const testing::TestParamInfo<EraseTrials>& info) {
                             return std::string(info.param.brushLike ? "Stamps" : "AnyPlacement");
                         });

TEST_P(ErasesAsPixmanDoes, ThroughAPaddedPicture) {
    const EraseTrials& config = GetParam();
    std::mt19937 rng(config.seed);
    auto unit = [&rng] { return std::uniform_real_distribution<double>(0, 1)(rng); };
    const int kW = config.kW, kH = config.kH;
    int drawn = 0;
    const int kTrials = config.trials;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE(trial);
        auto texture = make<Texture>(1 + int(rng() % unsigned(config.largestSide)),
                                     1 + int(rng() % unsigned(config.largestSide)));
        for (int i = 0; i < texture->width() * texture->height(); ++i) texture->pixels()[i] = randomPremultiplied(rng);
        if (config.brushLike && trial % 2 == 1)
            for (int y = 0; y < texture->height(); ++y)
                for (int x = 0; x < texture->width(); ++x) {
                    const double u = (x + 0.5) / texture->width() - 0.5, v = (y + 0.5) / texture->height() - 0.5;
                    if (u * u + v * v > 0.25) texture->pixels()[size_t(y) * size_t(texture->width()) + size_t(x)] = 0;
                }
        // Every third call the whole picture, else a part of it.
        PixelBox part{0, 0, texture->width(), texture->height()};
        if (trial % 3 != 0) {
            part.x0 = int(rng() % unsigned(texture->width()));
            part.y0 = int(rng() % unsigned(texture->height()));
            part.x1 = part.x0 + 1 + int(rng() % unsigned(texture->width() - part.x0));
            part.y1 = part.y0 + 1 + int(rng() % unsigned(texture->height() - part.y0));
        }
        // Unit scale at a fractional offset (a stamp) every fourth call, else
        // squeezed or magnified, flipped on either axis.
        double sx = 1, sy = 1;
        if (trial % config.unitEvery != 0) {
            sx = (0.3 + unit() * 2.7) * (rng() % 4 == 0 ? -1 : 1);
            sy = (0.3 + unit() * 2.7) * (rng() % 4 == 0 ? -1 : 1);
        }
        double ox = unit() * (kW - 16) - 8, oy = unit() * (kH - 12) - 8;
        // The pixels drawn: the picture's bounds to the nearest edges, cut
        // to the target, as the canvas places a picture with hard edges.
        double xa = ox, xb = ox + sx * part.width(), ya = oy, yb = oy + sy * part.height();
        pixman_box32_t box{std::max(0, int(std::lround(std::min(xa, xb)))), std::max(0, int(std::lround(std::min(ya, yb)))),
                           std::min(kW, int(std::lround(std::max(xa, xb)))), std::min(kH, int(std::lround(std::max(ya, yb))))};
        if (box.x1 >= box.x2 || box.y1 >= box.y2) continue;
        pixman_f_transform forward;
        pixman_f_transform_init_identity(&forward);
        forward.m[0][0] = sx;
        forward.m[1][1] = sy;
        forward.m[0][2] = ox - box.x1;
        forward.m[1][2] = oy - box.y1;
        const pixman_transform_t toTexels = inverseOf(forward);
        const Damage damage(rng, trial % 2 == 1, box, kW, kH, 20);

        // Full opacity every other call, else a plain mask of some opacity.
        const bool faded = trial % 5 >= 3;
        const uint16_t opacity = faded ? uint16_t(rng() % 65536) : uint16_t(0xffff);
        pixman_color_t through{0, 0, 0, opacity};

        // Busy pixels, half the time with a stretch already erased (which
        // is skipped four pixels at a time).
        std::vector<uint32_t> before(kW * kH), expected, actual;
        for (uint32_t& p : before) p = randomPremultiplied(rng);
        if (trial % 2 == 0) {
            int ex = int(rng() % unsigned(kW)), ey = int(rng() % unsigned(kH));
            if (config.brushLike) ex -= ex % 8;
            for (int y = ey; y < std::min(kH, ey + 1 + int(rng() % 30)); ++y)
                for (int x = ex; x < std::min(kW, ex + 1 + int(rng() % 40)); ++x) before[size_t(y) * size_t(kW) + size_t(x)] = 0;
        }
        expected = before;
        actual = before;

        pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, expected.data(), kW * 4);
        if (damage.limited) pixman_image_set_clip_region32(target, const_cast<pixman_region32_t*>(&damage.limit));
        pixman_image_t* source = pixman_image_create_bits(
            PIXMAN_a8r8g8b8, part.width(), part.height(),
            texture->pixels() + size_t(part.y0) * size_t(texture->width()) + size_t(part.x0), texture->stride());
        pixman_image_set_transform(source, &toTexels);
        pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
        pixman_image_t* fade = faded ? pixman_image_create_solid_fill(&through) : nullptr;
        pixman_image_composite32(PIXMAN_OP_OUT_REVERSE, source, fade, target, 0, 0, 0, 0, box.x1, box.y1,
                                 box.x2 - box.x1, box.y2 - box.y1);
        if (fade) pixman_image_unref(fade);
        pixman_image_unref(source);
        pixman_image_unref(target);

        bool done = false;
        for (VectorPath path : runnablePaths()) {
            SCOPED_TRACE(int(path));
            PathInUse use(path);
            actual = before;
            done = drawThroughMask(actual.data(), kW, damage.region, PixelBox{box.x1, box.y1, box.x2, box.y2},
                                   toTexels, *texture, through, BlendOp::Erase, Edges::Extend, &part);
            // Refused only with nothing drawn; the caller then draws it through pixman.
            const std::vector<uint32_t>& wanted = done ? expected : before;
            for (int i = 0; i < kW * kH; ++i)
                ASSERT_EQ(actual[i], wanted[i]) << "pixel " << i % kW << "," << i / kW << (done ? "" : " (refused)");
        }
        drawn += done;
    }
    // Pictures placed this way sample within a texel of their edges: all
    // but the few cut by the target are drawn by hand.
    EXPECT_GT(drawn, kTrials * 3 / 4);
}

TEST(MaskedColor, RefusesAnEraseThatSamplesFarPastExtendedEdges) {
    auto texture = make<Texture>(4, 4);
    for (int i = 0; i < 16; ++i) texture->pixels()[i] = 0xff000000u;
    // The box reaches three texels past the picture's right edge: pixman's
    // padding would repeat the edge there, which the border does not hold.
    pixman_transform_t toTexels;
    pixman_transform_init_identity(&toTexels);
    std::vector<uint32_t> pixels(8 * 4, 0xff336699u), before = pixels;
    pixman_region32_t region;
    pixman_region32_init_rect(&region, 0, 0, 8, 4);
    pixman_color_t black{0, 0, 0, 0xffff};
    EXPECT_FALSE(drawThroughMask(pixels.data(), 8, region, PixelBox{0, 0, 8, 4}, toTexels, *texture, black,
                                 BlendOp::Erase, Edges::Extend));
    pixman_region32_fini(&region);
    EXPECT_EQ(pixels, before);
}

// The canvas erases through a stamp at a fractional position by hand: the
// same pixels as pixman erasing with the picture (its edges padded) moved
// by the same fraction, for whole pictures and parts, faded, clipped and
// hanging off the canvas.
TEST(MaskedColor, CanvasErasesAStampAsPixmanDoes) {
    std::mt19937 rng(7);
    constexpr int kW = 40, kH = 32;
    auto stamp = make<Texture>(12, 10);
    for (int i = 0; i < stamp->width() * stamp->height(); ++i) stamp->pixels()[i] = randomPremultiplied(rng);
    struct Case {
        float x, y;  // where the drawn part's bottom-left lands, in design units (y up)
        Rect source;
        float alpha;
        bool clipped;
    } cases[] = {
        {10.5f, 8.25f, {0, 0, 12, 10}, 1, false},   {3.3f, 17.7f, {0, 0, 12, 10}, 1, false},
        {-4.6f, 2.2f, {0, 0, 12, 10}, 1, false},    {33.1f, 25.9f, {0, 0, 12, 10}, 1, false},
        {12.75f, 6.1f, {2, 3, 7, 5}, 1, false},      {20.2f, 11.4f, {0, 0, 12, 10}, 0.6f, false},
        {8.9f, 9.45f, {1, 1, 10, 8}, 0.3f, true},    {15.01f, 14.99f, {0, 0, 12, 10}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        Canvas canvas(kW, kH);
        std::vector<uint32_t> expected(size_t(kW) * kH);
        for (uint32_t& p : expected) p = randomPremultiplied(rng);
        std::copy(expected.begin(), expected.end(), canvas.pixels());
        const Rect clip{6, 4, 20, 18};  // design units; in pixels x 6..26, y 10..28
        if (c.clipped) canvas.pushClip(clip);
        canvas.drawTexture(*stamp, c.source, Affine{1, 0, 0, 1, c.x, c.y}, {255, 255, 255}, c.alpha, BlendOp::Erase);

        // In pixels (y down) the part's top-left lands at (x, H - h - y).
        const int w = int(c.source.size.width), h = int(c.source.size.height);
        const double left = double(c.x), top = double(float(kH) - float(h) - c.y);
        pixman_box32_t box{int(std::lround(left)), int(std::lround(top)), int(std::lround(left + w)),
                           int(std::lround(top + h))};
        pixman_f_transform forward;
        pixman_f_transform_init_identity(&forward);
        forward.m[0][2] = left - box.x1;
        forward.m[1][2] = top - box.y1;
        const pixman_transform_t toTexels = inverseOf(forward);
        pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, expected.data(), kW * 4);
        if (c.clipped) {
            pixman_region32_t region;
            pixman_region32_init_rect(&region, 6, kH - 18 - 4, 20, 18);
            pixman_image_set_clip_region32(target, &region);
            pixman_region32_fini(&region);
        }
        pixman_image_t* source = pixman_image_create_bits(
            PIXMAN_a8r8g8b8, w, h,
            stamp->pixels() + size_t(c.source.origin.y) * size_t(stamp->width()) + size_t(c.source.origin.x),
            stamp->stride());
        pixman_image_set_transform(source, &toTexels);
        pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
        pixman_color_t opacity{0, 0, 0, uint16_t(std::lround(c.alpha * 65535))};
        pixman_image_t* fade = c.alpha < 1 ? pixman_image_create_solid_fill(&opacity) : nullptr;
        pixman_image_composite32(PIXMAN_OP_OUT_REVERSE, source, fade, target, 0, 0, 0, 0, box.x1, box.y1,
                                 box.x2 - box.x1, box.y2 - box.y1);
        if (fade) pixman_image_unref(fade);
        pixman_image_unref(source);
        pixman_image_unref(target);
        for (int i = 0; i < kW * kH; ++i)
            ASSERT_EQ(canvas.pixels()[i], expected[i]) << "pixel " << i % kW << "," << i / kW;
    }
}
