// Particles are drawn by hand rather than through pixman's general path:
// held against pixman itself, pixel for pixel, over many turned, scaled and
// clipped calls of every blend onto busy pixels.
#include <gtest/gtest.h>
#include <pixman.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/MaskedColor.h"
#include "engine/Ref.h"
#include "engine/Texture.h"

using namespace eng;

namespace {

uint32_t randomPremultiplied(std::mt19937& rng) {
    uint32_t a = rng() % 4 == 0 ? 255 : rng() % 4 == 0 ? 0 : rng() % 256;
    uint32_t p = a << 24;
    for (int shift : {16, 8, 0}) p |= (a ? rng() % (a + 1) : 0) << shift;
    return p;
}

pixman_op_t pixmanOpOf(BlendOp op) {
    return op == BlendOp::Add ? PIXMAN_OP_ADD : op == BlendOp::Erase ? PIXMAN_OP_OUT_REVERSE : PIXMAN_OP_OVER;
}

}  // namespace

TEST(MaskedColor, SamePixelsAsPixmansGeneralPath) {
    std::mt19937 rng(19);
    auto unit = [&rng] { return std::uniform_real_distribution<double>(0, 1)(rng); };
    constexpr int kW = 48, kH = 40;
    for (int trial = 0; trial < 600; ++trial) {
        SCOPED_TRACE(trial);
        // A mask with clear, solid and partial texels, some rows empty.
        auto mask = make<Texture>(1 + int(rng() % 24), 1 + int(rng() % 24));
        for (int i = 0; i < mask->width() * mask->height(); ++i) mask->pixels()[i] = randomPremultiplied(rng);

        // From the box's pixels back to texels: turned (or not, where pixman
        // may take its own path for pictures it covers), squeezed or
        // magnified, at a fractional offset.
        double turn = trial % 3 == 0 ? 0 : unit() * 6.3, sx = 0.2 + unit() * 3, sy = 0.2 + unit() * 3;
        pixman_f_transform forward;
        pixman_f_transform_init_identity(&forward);
        forward.m[0][0] = std::cos(turn) * sx;
        forward.m[0][1] = -std::sin(turn) * sy;
        forward.m[1][0] = std::sin(turn) * sx;
        forward.m[1][1] = std::cos(turn) * sy;
        forward.m[0][2] = unit() * 20 - 5;
        forward.m[1][2] = unit() * 20 - 5;
        pixman_f_transform back;
        ASSERT_TRUE(pixman_f_transform_invert(&back, &forward));
        pixman_transform_t toMask;
        ASSERT_TRUE(pixman_transform_from_pixman_f_transform(&toMask, &back));

        int x0 = int(rng() % 20), y0 = int(rng() % 20);
        pixman_box32_t box{x0, y0, x0 + 1 + int(rng() % 28), y0 + 1 + int(rng() % 20)};
        // Half the calls limited to a few damaged boxes, some inside the
        // picture's middle.
        pixman_region32_t limit;
        bool limited = trial % 2 == 1;
        if (limited) {
            std::vector<pixman_box32_t> parts;
            for (int i = 0, n = 1 + int(rng() % 3); i < n; ++i) {
                int ax = int(rng() % kW), ay = int(rng() % kH);
                parts.push_back({ax, ay, std::min(kW, ax + 1 + int(rng() % 16)), std::min(kH, ay + 1 + int(rng() % 16))});
            }
            pixman_region32_init_rects(&limit, parts.data(), int(parts.size()));
        }
        pixman_region32_t region;
        pixman_region32_init_rect(&region, box.x1, box.y1, unsigned(box.x2 - box.x1), unsigned(box.y2 - box.y1));
        if (limited) pixman_region32_intersect(&region, &region, &limit);

        uint16_t a = uint16_t(rng() % 65536);
        pixman_color_t colour{uint16_t(a ? rng() % (a + 1u) : 0), uint16_t(a ? rng() % (a + 1u) : 0),
                              uint16_t(a ? rng() % (a + 1u) : 0), a};
        BlendOp op = BlendOp(trial % 3);

        std::vector<uint32_t> expected(kW * kH), actual;
        for (uint32_t& p : expected) p = randomPremultiplied(rng);
        actual = expected;

        pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, expected.data(), kW * 4);
        if (limited) pixman_image_set_clip_region32(target, &limit);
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

        ASSERT_TRUE(drawThroughMask(actual.data(), kW, region, PixelBox{box.x1, box.y1, box.x2, box.y2}, toMask, *mask,
                                    colour, op));
        pixman_region32_fini(&region);
        if (limited) pixman_region32_fini(&limit);
        for (int i = 0; i < kW * kH; ++i)
            ASSERT_EQ(actual[i], expected[i]) << "pixel " << i % kW << "," << i / kW << " op " << int(op);
    }
}
