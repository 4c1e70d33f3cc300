// A picture moved by a fraction of a pixel is drawn by hand rather than
// through pixman's bilinear path: held against pixman itself, pixel for
// pixel, over moves of every fraction, pictures reaching past every edge of
// the box, clipped regions, fades, and drawing over or in place of busy
// pixels.
#include <gtest/gtest.h>
#include <pixman.h>

#include <random>
#include <string>
#include <vector>

#include "Pixels.h"
#include "engine/MaskedColor.h"
#include "engine/ShiftedPicture.h"
#include "VectorPaths.h"

using namespace eng;

namespace {

pixman_transform_t moveBy(pixman_fixed_t x, pixman_fixed_t y) {
    pixman_transform_t t;
    pixman_transform_init_translate(&t, x, y);
    return t;
}

// What pixman draws for the same call: the picture padded at its edges,
// sampled bilinearly under `toTexels`, faded by a plain mask and put over
// (or in place of) `under` inside `region`.
std::vector<uint32_t> pixmanDraws(std::vector<uint32_t> under, int width, int height, const pixman_region32_t& region,
                                  const PixelBox& box, const pixman_transform_t& toTexels,
                                  std::vector<uint32_t>& picture, int stride, int pw, int ph, bool replace,
                                  uint8_t opacity) {
    pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, under.data(), width * 4);
    pixman_image_set_clip_region32(target, const_cast<pixman_region32_t*>(&region));
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, pw, ph, picture.data(), stride * 4);
    pixman_image_set_transform(source, &toTexels);
    pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
    pixman_color_t fade{0, 0, 0, uint16_t(opacity * 257)};
    pixman_image_t* mask = opacity == 255 ? nullptr : pixman_image_create_solid_fill(&fade);
    pixman_image_composite32(replace ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, source, mask, target, 0, 0, 0, 0, box.x0,
                             box.y0, box.width(), box.height());
    if (mask) pixman_image_unref(mask);
    pixman_image_unref(source);
    pixman_image_unref(target);
    return under;
}

constexpr int kW = 61, kH = 47;

// Random calls of one kind (`transformOf` gives its transform for round
// `round` of a picture pw x ph, and may narrow the box) drawn by `draw` and
// by pixman, compared pixel for pixel: parts of larger pictures, boxes cut by
// the target's edges, the damage as the box or a few rectangles of it, over
// or in place of busy pixels, faded or not.
template <typename Transform, typename Draw>
void holdToPixman(unsigned seed, int rounds, Transform transformOf, Draw draw) {
    std::mt19937 rng(seed);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int pw = 1 + int(rng() % 40), ph = 1 + int(rng() % 40), stride = pw + int(rng() % 5);
        std::vector<uint32_t> picture(size_t(stride) * size_t(ph) + 4);
        for (uint32_t& p : picture) p = randomPremultiplied(rng);
        std::vector<uint32_t> under(size_t(kW) * kH);
        for (uint32_t& p : under) p = rng() % 3 == 0 ? 0xff000000u | (rng() & 0xffffff) : randomPremultiplied(rng);
        std::vector<uint32_t> ours = under;

        PixelBox box{int(rng() % 30) - 5, int(rng() % 25) - 5, 0, 0};
        box.x1 = box.x0 + 1 + int(rng() % 50);
        box.y1 = box.y0 + 1 + int(rng() % 40);
        box = {std::max(box.x0, 0), std::max(box.y0, 0), std::min(box.x1, kW), std::min(box.y1, kH)};
        if (box.x1 <= box.x0 || box.y1 <= box.y0) continue;
        const pixman_transform_t toTexels = transformOf(rng, pw, ph, round, box);
        const bool replace = rng() % 4 == 0;
        // The canvas replaces only at full opacity.
        const uint8_t opacity = replace || rng() % 3 == 0 ? 255 : uint8_t(rng() % 256);

        pixman_region32_t region;
        pixman_region32_init_rect(&region, box.x0, box.y0, unsigned(box.width()), unsigned(box.height()));
        if (rng() % 2) {
            pixman_region32_t cut;
            pixman_region32_init(&cut);
            for (int k = 0; k < 3; ++k) {
                pixman_region32_t r;
                pixman_region32_init_rect(&r, int(rng() % kW), int(rng() % kH), 1 + rng() % 30, 1 + rng() % 20);
                pixman_region32_union(&cut, &cut, &r);
                pixman_region32_fini(&r);
            }
            pixman_region32_intersect(&region, &region, &cut);
            pixman_region32_fini(&cut);
        }

        ASSERT_TRUE(draw(ours.data(), kW, region, box, toTexels, picture.data(), stride, pw, ph, replace, opacity));
        const std::vector<uint32_t> theirs =
            pixmanDraws(under, kW, kH, region, box, toTexels, picture, stride, pw, ph, replace, opacity);
        pixman_region32_fini(&region);

        for (int i = 0; i < kW * kH; ++i)
            ASSERT_EQ(ours[size_t(i)], theirs[size_t(i)]) << "pixel (" << i % kW << ", " << i / kW << ")";
    }
}

// The widths these pictures are drawn at: four pixels at a time with AVX2,
// two with SSE2 (moved only up or down, eight and four).
constexpr std::initializer_list<VectorPath> kPictureWidths{VectorPath::Sse2, VectorPath::Avx2};

}  // namespace

TEST(ShiftedPictureTest, SamePixelsAsPixman) {
    // Any fraction, whole moves now and then, and moves that take the
    // samples past the picture's edges.
    auto moved = [](std::mt19937& rng, int pw, int ph, int round, PixelBox& box) {
        auto move = [&rng](int size) {
            pixman_fixed_t whole = pixman_int_to_fixed(int(rng() % uint32_t(size + 20)) - 10 - size / 2);
            return whole + (rng() % 6 == 0 ? 0 : pixman_fixed_t(rng() % 65536));
        };
        pixman_fixed_t x = move(pw), y = move(ph);
        // Some as wide as the picture from its left edge on (a popup whose
        // right edge is where the damage ends).
        if (round % 5 == 1) {
            x &= 0xffff;
            box.x1 = std::min(box.x0 + pw, kW);
        }
        // A third of the rounds move only up or down (a popup sliding in),
        // which takes a path of its own.
        return moveBy(round % 3 == 0 ? pixman_int_to_fixed(pixman_fixed_to_int(x)) : x, y);
    };
    onEveryVectorPath([&] { holdToPixman(7, 600, moved, drawShiftedPicture); }, kPictureWidths);
}

// Scaled up and down (a pulsing button, a photo of the studio narrowed),
// unevenly, flipped, by scales pixman's fixed point holds exactly or not,
// and moved by any fraction.
TEST(ShiftedPictureTest, ScaledSamePixelsAsPixman) {
    auto scaled = [](std::mt19937& rng, int pw, int ph, int, PixelBox&) {
        auto scale = [&rng]() -> pixman_fixed_t {
            switch (rng() % 6) {
                case 0: return pixman_fixed_1;
                case 1: return pixman_double_to_fixed(1 / 1.1);
                case 2: return pixman_double_to_fixed(1 / 0.75);
                case 3: return -pixman_fixed_t(rng() % (3 * pixman_fixed_1));  // flipped
                default: return pixman_fixed_t(rng() % (3 * pixman_fixed_1));
            }
        };
        auto move = [&rng](int size) {
            return pixman_int_to_fixed(int(rng() % uint32_t(size + 20)) - 10) + pixman_fixed_t(rng() % 65536);
        };
        pixman_transform_t t;
        pixman_transform_init_scale(&t, scale(), scale());
        t.matrix[0][2] = move(pw);
        t.matrix[1][2] = move(ph);
        return t;
    };
    onEveryVectorPath([&] { holdToPixman(11, 2000, scaled, drawScaledPicture); }, kPictureWidths);
}

TEST(ShiftedPictureTest, ScaledOrTurnedIsLeftToPixman) {
    uint32_t texel = 0xff102030u, pixel = 0;
    pixman_region32_t region;
    pixman_region32_init_rect(&region, 0, 0, 1, 1);
    pixman_transform_t scaled;
    pixman_transform_init_scale(&scaled, pixman_double_to_fixed(0.5), pixman_fixed_1);
    pixman_transform_t turned;
    pixman_transform_init_rotate(&turned, pixman_double_to_fixed(0.6), pixman_double_to_fixed(0.8));
    for (const pixman_transform_t& t : {scaled, turned})
        EXPECT_FALSE(drawShiftedPicture(&pixel, 1, region, {0, 0, 1, 1}, t, &texel, 1, 1, 1, false, 255));
    EXPECT_FALSE(drawScaledPicture(&pixel, 1, region, {0, 0, 1, 1}, turned, &texel, 1, 1, 1, false, 255));
    EXPECT_EQ(pixel, 0u) << "nothing drawn";
    pixman_region32_fini(&region);
}
