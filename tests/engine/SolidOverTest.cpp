// A see-through solid colour (a dimming layer of one colour all over, a
// faded fill) is put over the frame by hand rather than by pixman's
// composite: held against pixman itself, pixel for pixel, on every vector
// width, over busy pixels, for boxes of every width and colours from
// nothing to opaque.
#include <gtest/gtest.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Pixels.h"
#include "engine/Canvas.h"
#include "engine/MaskedColor.h"
#include "engine/SolidOver.h"
#include "VectorPaths.h"

using namespace eng;

TEST(SolidOverTest, SamePixelsAsPixman) {
    onEveryVectorPath([] {
        std::mt19937 rng(11);
        constexpr int kW = 61, kH = 23;
        for (int round = 0; round < 400; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            std::vector<uint32_t> ours(size_t(kW) * kH);
            for (uint32_t& p : ours) p = randomPremultiplied(rng);
            std::vector<uint32_t> theirs = ours;
            const uint32_t colour = round == 0 ? 0 : randomPremultiplied(rng);
            // One box, or two side by side (as the damage's parts of a row).
            const int y0 = int(rng() % kH), y1 = y0 + 1 + int(rng() % uint32_t(kH - y0));
            const int x0 = int(rng() % kW), x1 = x0 + 1 + int(rng() % uint32_t(kW - x0));
            std::vector<PixelBox> boxes{{x0, y0, x1, y1}};
            if (rng() % 2 && x1 < kW) boxes.push_back({x1 + int(rng() % uint32_t(kW - x1)), y0, kW, y1});
            if (boxes.back().empty()) boxes.pop_back();

            overSolid(ours.data(), kW, boxes.data(), int(boxes.size()), colour);

            pixman_region32_t region;
            pixman_region32_init(&region);
            for (const PixelBox& b : boxes)
                pixman_region32_union_rect(&region, &region, b.x0, b.y0, unsigned(b.width()), unsigned(b.height()));
            pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, theirs.data(), kW * 4);
            pixman_image_set_clip_region32(target, &region);
            pixman_color_t c{uint16_t(((colour >> 16) & 0xff) * 257), uint16_t(((colour >> 8) & 0xff) * 257),
                             uint16_t((colour & 0xff) * 257), uint16_t((colour >> 24) * 257)};
            pixman_image_t* solid = pixman_image_create_solid_fill(&c);
            pixman_image_composite32(PIXMAN_OP_OVER, solid, nullptr, target, 0, 0, 0, 0, 0, 0, kW, kH);
            pixman_image_unref(solid);
            pixman_image_unref(target);
            pixman_region32_fini(&region);

            for (int i = 0; i < kW * kH; ++i)
                ASSERT_EQ(ours[size_t(i)], theirs[size_t(i)]) << "pixel (" << i % kW << ", " << i / kW << ")";
        }
    });
}

// A faded fill on the canvas goes the same way: the same pixels as pixman's
// composite of the colour, whole or within damage.
TEST(SolidOverTest, FadedFillAsPixmanDrawsIt) {
    std::mt19937 rng(5);
    const Color4B colours[] = {{255, 255, 255, 255}, {20, 40, 200, 128}, {0, 0, 0, 153}, {250, 10, 90, 3}};
    const float fades[] = {1, 0.6f, 0.01f};
    for (const Color4B& colour : colours)
        for (float fade : fades)
            for (bool limited : {false, true}) {
                SCOPED_TRACE(testing::Message() << int(colour.a) << " " << fade << " " << limited);
                Canvas canvas(40, 30);
                for (int i = 0; i < 40 * 30; ++i) canvas.pixels()[i] = randomPremultiplied(rng);
                std::vector<uint32_t> theirs(canvas.pixels(), canvas.pixels() + 40 * 30);
                std::vector<PixelBox> damage{{0, 0, 16, 16}, {16, 16, 40, 30}};
                if (limited) canvas.limitTo(&damage);
                // Design space is y up: the box (3, 4)..(37, 26) in pixels, rows top-first.
                canvas.fillRect({34, 22}, {1, 0, 0, 1, 3, 4}, colour, fade);
                canvas.limitTo(nullptr);

                pixman_region32_t region;
                pixman_region32_init_rect(&region, 3, 30 - 26, 34, 22);
                if (limited) {
                    pixman_region32_t within;
                    pixman_region32_init_rects(&within, reinterpret_cast<const pixman_box32_t*>(damage.data()), 2);
                    pixman_region32_intersect(&region, &region, &within);
                    pixman_region32_fini(&within);
                }
                pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8r8g8b8, 40, 30, theirs.data(), 40 * 4);
                pixman_image_set_clip_region32(target, &region);
                // The colour as the canvas gives it to pixman.
                auto channel16 = [](float unit) {
                    return unit > 0 ? uint16_t(std::floor(double(std::min(unit, 1.0f) * 65535.0f) + 0.5)) : uint16_t(0);
                };
                const float a = colour.a / 255.0f * fade;
                pixman_color_t c{channel16(colour.r / 255.0f * a), channel16(colour.g / 255.0f * a),
                                 channel16(colour.b / 255.0f * a), channel16(a)};
                pixman_image_t* solid = pixman_image_create_solid_fill(&c);
                pixman_image_composite32(PIXMAN_OP_OVER, solid, nullptr, target, 0, 0, 0, 0, 0, 0, 40, 30);
                pixman_image_unref(solid);
                pixman_image_unref(target);
                pixman_region32_fini(&region);
                for (int i = 0; i < 40 * 30; ++i)
                    ASSERT_EQ(canvas.pixels()[i], theirs[size_t(i)]) << "pixel (" << i % 40 << ", " << i / 40 << ")";
            }
}
