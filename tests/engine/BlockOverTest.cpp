// A picture from a file drawn over on whole pixels at scale 1 goes block by
// block (its clear blocks skipped, its opaque ones copied): held to pixman's
// OVER pixel for pixel, and, through the canvas, to the same picture drawn
// by pixman, in the placements where the blocks are used and in those
// (scaled, between pixels, turned) where they must not be.
#include <gtest/gtest.h>
#include <pixman.h>

#include "Pixels.h"
#include "VectorPaths.h"

#include <cmath>
#include <random>
#include <vector>

#include "engine/BlockOver.h"
#include "engine/Canvas.h"
#include "engine/MaskedColor.h"
#include "engine/Ref.h"
#include "engine/Texture.h"

using namespace eng;

namespace {

// A see-through layer: bands of blocks wholly clear, wholly opaque and
// mixed, and specks, with clear blocks next to what shows (so a sample
// that reaches into them is seen).
Ptr<Texture> layer(std::mt19937& rng, int w, int h) {
    auto t = make<Texture>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int band = (x / 8 + 2 * (y / 8)) % 4;
            uint32_t p = 0;
            if (band == 1) p = 0xff000000u | (rng() & 0xffffffu);
            else if (band == 2) p = randomPremultiplied(rng);
            else if (band == 3) p = rng() % 9 == 0 ? randomPremultiplied(rng) : 0;
            t->pixels()[size_t(y) * size_t(w) + size_t(x)] = p;
        }
    t->touch();
    return t;
}

}  // namespace

// Each width of the blends (one, four and eight texels at a time) that this
// machine runs, with runs long enough for the widest.
TEST(BlockOver, SamePixelsAsPixmansOver) {
    onEveryVectorPath([] {
    std::mt19937 rng(11);
    for (int run = 0; run < 300; ++run) {
        SCOPED_TRACE(run);
        const int tw = 1 + int(rng() % 45), th = 1 + int(rng() % 40), W = 50, H = 44;
        auto picture = layer(rng, tw, th);
        // Now and then texels brighter than their alpha, which pixman's
        // sums hold at 255.
        if (run % 7 == 0)
            for (int i = 0; i < tw * th; i += 5) picture->pixels()[i] |= 0x00ff00ffu;
        picture->touch();
        // A picture with nothing to show is never drawn.
        if (picture->contentBox().empty()) continue;
        const int landX = int(rng() % 60) - 20, landY = int(rng() % 50) - 16;
        // Whole, at the layers' resting 254 (a path of its own), or any.
        const uint32_t fade = run % 3 == 0 ? 255u : run % 3 == 1 ? 254u : uint32_t(rng() % 256);
        // A few boxes of the target, each cut to where the picture lands.
        std::vector<PixelBox> boxes;
        for (int i = 0, n = 1 + int(rng() % 3); i < n; ++i) {
            int x0 = int(rng() % W), y0 = int(rng() % H);
            PixelBox b{std::max(x0, landX), std::max(y0, landY), std::min({W, x0 + 1 + int(rng() % 40), landX + tw}),
                       std::min({H, y0 + 1 + int(rng() % 40), landY + th})};
            if (b.empty()) continue;
            bool overlaps = false;
            for (const PixelBox& o : boxes)
                overlaps = overlaps || !(b.x1 <= o.x0 || o.x1 <= b.x0 || b.y1 <= o.y0 || o.y1 <= b.y0);
            if (!overlaps) boxes.push_back(b);
        }
        std::vector<uint32_t> ours(size_t(W) * H), theirs;
        for (uint32_t& p : ours) p = randomPremultiplied(rng);
        theirs = ours;
        overByBlocks(ours.data(), W, boxes.data(), int(boxes.size()), picture->pixels(), tw, picture->blockKinds(),
                     landX, landY, fade);

        pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, theirs.data(), W * 4);
        pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, tw, th, picture->pixels(), tw * 4);
        pixman_color_t opacity{0, 0, 0, uint16_t(fade * 257)};
        pixman_image_t* mask = fade < 255 ? pixman_image_create_solid_fill(&opacity) : nullptr;
        for (const PixelBox& b : boxes)
            pixman_image_composite32(PIXMAN_OP_OVER, source, mask, target, b.x0 - landX, b.y0 - landY, 0, 0, b.x0, b.y0,
                                     b.width(), b.height());
        if (mask) pixman_image_unref(mask);
        pixman_image_unref(source);
        pixman_image_unref(target);
        for (int i = 0; i < W * H; ++i) ASSERT_EQ(ours[size_t(i)], theirs[size_t(i)]) << "pixel " << i % W << "," << i / W;
    }
    });
}

// The canvas takes the blocks for a picture from a file only; the same
// pixels made in memory are drawn by pixman throughout, so each call of a
// file picture is held to the same call of its twin. Scaled pictures are
// drawn straight the first time and from a kept copy after: both are held
// to the first.
TEST(BlockOver, CanvasDrawsAFilePictureAsPixmanDoes) {
    std::mt19937 rng(5);
    constexpr int kW = 64, kH = 56;
    auto fromFile = layer(rng, 37, 29);
    fromFile->setPath("layer.png");
    auto inMemory = make<Texture>(37, 29);
    std::copy(fromFile->pixels(), fromFile->pixels() + 37 * 29, inMemory->pixels());
    inMemory->touch();
    const float turn = 0.5236f;
    struct Case {
        const char* what;
        Affine where;  // design units, y up: where the drawn part's bottom-left lands
        Rect source;
        Color3B tint;
        float alpha;
        bool flipX, flipY, clipped, limited;
    } cases[] = {
        {"plain", {1, 0, 0, 1, 9, 7}, {0, 0, 37, 29}, {255, 255, 255}, 1, false, false, false, false},
        {"tinted", {1, 0, 0, 1, 9, 7}, {0, 0, 37, 29}, {200, 90, 255}, 1, false, false, false, false},
        {"faded", {1, 0, 0, 1, 9, 7}, {0, 0, 37, 29}, {255, 255, 255}, 0.6f, false, false, false, false},
        {"tinted and faded", {1, 0, 0, 1, 3, 20}, {0, 0, 37, 29}, {30, 255, 140}, 0.25f, false, false, false, false},
        {"a part", {1, 0, 0, 1, 12, 5}, {3, 5, 22, 17}, {255, 255, 255}, 1, false, false, false, false},
        {"flipped", {1, 0, 0, 1, 9, 7}, {0, 0, 37, 29}, {255, 255, 255}, 1, true, true, false, false},
        {"clipped", {1, 0, 0, 1, 9, 7}, {0, 0, 37, 29}, {255, 255, 255}, 1, false, false, true, false},
        {"in damaged boxes", {1, 0, 0, 1, 9, 7}, {0, 0, 37, 29}, {255, 255, 255}, 0.8f, false, false, false, true},
        {"partly off the canvas", {1, 0, 0, 1, -11, 40}, {0, 0, 37, 29}, {255, 255, 255}, 1, false, false, false, false},
        {"between pixels", {1, 0, 0, 1, 9.5f, 7.25f}, {0, 0, 37, 29}, {255, 255, 255}, 1, false, false, false, false},
        {"between pixels, faded", {1, 0, 0, 1, 9.5f, 7}, {0, 0, 37, 29}, {255, 255, 255}, 0.5f, false, false, false, true},
        {"magnified", {1.5f, 0, 0, 1.5f, 4, 3}, {0, 0, 37, 29}, {255, 255, 255}, 1, false, false, false, false},
        {"shrunk, tinted", {0.5f, 0, 0, 0.5f, 20, 11}, {0, 0, 37, 29}, {90, 90, 255}, 1, false, false, false, true},
        // Cut by a clip or the canvas: kept as the part that shows.
        {"magnified, clipped", {1.5f, 0, 0, 1.5f, 4.25f, 3}, {0, 0, 37, 29}, {255, 255, 255}, 1, false, false, true, false},
        {"shrunk, clipped, in damaged boxes", {0.7f, 0, 0, 0.7f, 10.5f, 6}, {0, 0, 37, 29}, {255, 255, 255}, 1, false,
         false, true, true},
        {"magnified, faded", {1.5f, 0, 0, 1.5f, 4, 3.5f}, {0, 0, 37, 29}, {255, 255, 255}, 0.996f, false, false, false,
         false},
        {"shrunk, tinted, faded, clipped, in damaged boxes", {0.8f, 0, 0, 0.8f, 8.25f, 5}, {0, 0, 37, 29},
         {120, 255, 60}, 0.4f, false, true, true, true},
        {"magnified, partly off the canvas", {1.3f, 0, 0, 1.3f, -9.5f, 30.75f}, {0, 0, 37, 29}, {255, 255, 255}, 1, true,
         false, false, false},
        {"turned", {std::cos(turn), std::sin(turn), -std::sin(turn), std::cos(turn), 30, 4}, {0, 0, 37, 29},
         {255, 255, 255}, 1, false, false, false, false},
    };
    std::vector<uint32_t> under(size_t(kW) * kH);
    for (uint32_t& p : under) p = randomPremultiplied(rng);
    const std::vector<PixelBox> damage = {{0, 0, 64, 9}, {5, 20, 30, 37}, {41, 30, 60, 56}};
    auto draw = [&](const Texture& picture, const Case& c, bool keepAtOnce) {
        auto canvas = std::make_unique<Canvas>(kW, kH);
        canvas->keepResampledAtOnce(keepAtOnce);
        std::copy(under.begin(), under.end(), canvas->pixels());
        if (c.clipped) canvas->pushClip({14, 10, 20, 30});
        if (c.limited) canvas->limitTo(&damage);
        canvas->drawTexture(picture, c.source, c.where, c.tint, c.alpha, BlendOp::Over, c.flipX, c.flipY);
        return std::vector<uint32_t>(canvas->pixels(), canvas->pixels() + kW * kH);
    };
    // Then each again a little further on (a pose not drawn yet), kept as
    // a copy at its first drawing (as in a backdrop drawn whole).
    for (bool keepAtOnce : {false, true})
        for (Case c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (keepAtOnce ? ", kept at once" : ""));
            if (keepAtOnce) c.where.tx += 0.125f;
            const std::vector<uint32_t> expected = draw(*inMemory, c, false);
            long changed = 0;
            for (int i = 0; i < kW * kH; ++i) changed += expected[size_t(i)] != under[size_t(i)];
            EXPECT_GT(changed, 0);
            for (int time = 0; time < 2; ++time) {
                const std::vector<uint32_t> drawn = draw(*fromFile, c, keepAtOnce);
                for (int i = 0; i < kW * kH; ++i)
                    ASSERT_EQ(drawn[size_t(i)], expected[size_t(i)])
                        << "time " << time << ", pixel " << i % kW << "," << i / kW;
            }
        }
}

// Tiles a later opaque call hides are left out of a picture drawn block by
// block (only those whose hider comes after the call), and every other
// pixel is drawn as without them.
TEST(BlockOver, LeavesOutOnlyTheTilesALaterCallHides) {
    std::mt19937 rng(3);
    constexpr int kW = 48, kH = 32, kSide = 16, kColumns = 3;
    auto picture = layer(rng, 45, 30);
    picture->setPath("layer.png");
    // Per tile, the last call hiding it: the drawn call is number 4.
    const std::vector<int> hiddenBy = {-1, 5, 4, 9, -1, 3};
    for (bool limited : {false, true}) {
        SCOPED_TRACE(limited);
        const std::vector<PixelBox> damage = {{0, 0, 48, 20}, {20, 20, 40, 32}};
        std::vector<uint32_t> under(size_t(kW) * kH);
        for (uint32_t& p : under) p = randomPremultiplied(rng);
        Canvas all(kW, kH), left(kW, kH);
        for (Canvas* c : {&all, &left}) {
            std::copy(under.begin(), under.end(), c->pixels());
            if (limited) c->limitTo(&damage);
        }
        left.leaveOutHidden(&hiddenBy, kSide, kColumns, 4);
        for (Canvas* c : {&all, &left})
            c->drawTexture(*picture, {0, 0, 45, 30}, {1, 0, 0, 1, 2, 1}, {255, 255, 255}, 1, BlendOp::Over);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const bool hidden = hiddenBy[size_t(y / kSide * kColumns + x / kSide)] > 4;
                const size_t i = size_t(y) * kW + size_t(x);
                ASSERT_EQ(left.pixels()[i], hidden ? under[i] : all.pixels()[i]) << x << "," << y;
            }
    }
}
