// The damage region's own search must answer as pixman does, over regions
// made as the renderer makes them (runs of tiles, grown down) and over
// scattered rectangles of any size, for boxes inside, across and outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/RegionSearch.h"

using namespace eng;

namespace {

// Owns the pixman region and frees its storage on leaving scope. Pixman merges overlapping
// rectangles into bands, so the ones read back from r need not be those passed in.
struct Region {
    pixman_region32_t r;
    explicit Region(const std::vector<pixman_box32_t>& rects) {
        pixman_region32_init_rects(&r, rects.data(), int(rects.size()));
    }
    ~Region() { pixman_region32_fini(&r); }
};

// The plain scans over every rectangle that the searches stand in for.
bool meetsByScan(pixman_region32_t& region, const PixelBox& box) {
    // Edges are half-open, so boxes that only touch don't meet. PixelBox ends at x1, y1 where
    // pixman ends at x2, y2. A box without width can still meet: x 5..5 passes both x tests
    // against 0..10.
    int n = 0;
    const pixman_box32_t* rects = pixman_region32_rectangles(&region, &n);
    for (int i = 0; i < n; ++i)
        if (rects[i].y2 > box.y0 && rects[i].y1 < box.y1 && rects[i].x1 < box.x1 && rects[i].x2 > box.x0) return true;
    return false;
}

// Cuts the box to each rectangle: x 0..20 against 16..32 leaves 16..20. Parts come out in the
// region's own order, and since the test compares whole vectors, regionPartsOf must keep that
// order too.
std::vector<PixelBox> partsByScan(pixman_region32_t& region, const PixelBox& box) {
    std::vector<PixelBox> parts;
    int n = 0;
    const pixman_box32_t* rects = pixman_region32_rectangles(&region, &n);
    for (int i = 0; i < n; ++i) {
        const pixman_box32_t& r = rects[i];
        PixelBox part{std::max(box.x0, r.x1), std::max(box.y0, r.y1), std::min(box.x1, r.x2), std::min(box.y1, r.y2)};
        if (!part.empty()) parts.push_back(part);
    }
    return parts;
}

TEST(RegionSearchTest, AnswersAsPixmanAndPlainScansDo) {
    std::mt19937 g(19);
    auto in = [&g](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
    long held = 0, asked = 0;
    for (int run = 0; run < 400; ++run) {
        std::vector<pixman_box32_t> rects;
        const bool tiles = run % 2 == 0;
        // Every seventh run has at most one rectangle, so that empty and single-rectangle regions
        // turn up often.
        const int count = in(0, run % 7 == 0 ? 1 : 60);
        for (int i = 0; i < count; ++i) {
            if (tiles) {
                int x = in(0, 20) * 16, y = in(0, 15) * 16;
                rects.push_back({x, y, x + 16 * in(1, 4), y + 16 * in(1, 3)});
            } else {
                int x = in(-20, 300), y = in(-20, 240);
                rects.push_back({x, y, x + in(1, 80), y + in(1, 60)});
            }
        }
        Region region(rects);
        for (int q = 0; q < 200; ++q) {
            int x = in(-30, 340), y = in(-30, 260);
            // The lower limit of -2 lets some boxes have no width or height, or a negative one,
            // and the answers must still agree.
            PixelBox box{x, y, x + in(q % 13 == 0 ? -2 : 1, 40), y + in(q % 17 == 0 ? -2 : 1, 40)};
            // Boxes cut from one of the region's own rectangles are often held.
            if (!rects.empty() && q % 3 == 0) {
                const pixman_box32_t& r = rects[size_t(in(0, int(rects.size()) - 1))];
                // The first corner lies inside the rectangle, while the far edges may pass it by
                // up to 8 pixels, which gives a mix of held and overhanging boxes.
                box = {in(r.x1, r.x2 - 1), in(r.y1, r.y2 - 1), 0, 0};
                box.x1 = in(box.x0 + 1, r.x2 + 8);
                box.y1 = in(box.y0 + 1, r.y2 + 8);
            }
            pixman_box32_t b{box.x0, box.y0, box.x1, box.y1};
            // Pixman also reports partial overlap; only a box wholly inside counts as covered.
            bool pixman = pixman_region32_contains_rectangle(&region.r, &b) == PIXMAN_REGION_IN;
            ASSERT_EQ(regionCovers(region.r, box), pixman)
                << "run " << run << ", box " << box.x0 << "," << box.y0 << " to " << box.x1 << "," << box.y1;
            ASSERT_EQ(regionMeets(region.r, box), meetsByScan(region.r, box)) << "run " << run;
            std::vector<PixelBox> parts;
            regionPartsOf(region.r, box, parts);
            ASSERT_EQ(parts, partsByScan(region.r, box)) << "run " << run;
            held += pixman;
            ++asked;
        }
    }
    // The cases must mix both answers to mean anything.
    EXPECT_GT(held, asked / 10);
    // 400 runs of 200 boxes ask 80000 times, so between 8000 and 72000 boxes must be held.
    EXPECT_LT(held, asked - asked / 10);
}

}  // namespace

namespace {

// Runs of tiles grown down, as the renderer's damage is, in a frame whose
// size is not whole tiles: the tiles answer as the region does.
TEST(RegionSearchTest, TilesAnswerAsTheRegionDoes) {
    // 300 is 18 tiles and 12 pixels, 210 is 13 tiles and 2 pixels, so the last column and row are
    // cut short.
    constexpr int kW = 300, kH = 210, kSide = 16;
    std::mt19937 g(20);
    auto in = [&g](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
    for (int run = 0; run < 300; ++run) {
        std::vector<PixelBox> boxes;
        std::vector<pixman_box32_t> rects;
        for (int i = in(0, 40); i > 0; --i) {
            int x = in(0, kW / kSide) * kSide, y = in(0, kH / kSide) * kSide;
            // Ends are capped at the frame, so each edge lies on a tile line or on the frame's own
            // edge, as build() needs for usable() to hold.
            PixelBox b{x, y, std::min(x + kSide * in(1, 5), kW), std::min(y + kSide * in(1, 3), kH)};
            boxes.push_back(b);
            if (!b.empty()) rects.push_back({b.x0, b.y0, b.x1, b.y1});
        }
        RegionTiles tiles;
        tiles.build(boxes, kW, kH, kSide);
        ASSERT_TRUE(tiles.usable());
        Region region(rects);
        for (int q = 0; q < 300; ++q) {
            // Boxes may start before the frame or run past it; the region has nothing there, so
            // those must not count as covered.
            int x = in(-20, kW + 10), y = in(-20, kH + 10);
            PixelBox box{x, y, x + in(1, 40), y + in(1, 40)};
            pixman_box32_t b{box.x0, box.y0, box.x1, box.y1};
            ASSERT_EQ(tiles.covers(box), pixman_region32_contains_rectangle(&region.r, &b) == PIXMAN_REGION_IN)
                << "run " << run << ", box " << box.x0 << "," << box.y0 << " to " << box.x1 << "," << box.y1;
            ASSERT_EQ(tiles.meets(box), meetsByScan(region.r, box)) << "run " << run;
        }
    }
}

TEST(RegionSearchTest, TilesRefuseBoxesOffTheirLines) {
    RegionTiles tiles;
    // 300 and 210 are not multiples of 16 but are accepted as the frame's edges.
    tiles.build({{0, 0, 32, 16}, {16, 16, 300, 210}}, 300, 210, 16);
    EXPECT_TRUE(tiles.usable());
    // In turn: an end at 20 between tile lines, a start before the frame, an end at 224 which is a
    // tile line but below the frame, and a box off the lines on all sides.
    for (PixelBox off : {PixelBox{0, 0, 20, 16}, PixelBox{-16, 0, 16, 16}, PixelBox{0, 0, 16, 224}, PixelBox{8, 8, 24, 24}}) {
        // The same object is built again each time, so an earlier usable state must not linger,
        // and one bad box is enough to refuse the whole set.
        tiles.build({{0, 0, 32, 16}, off}, 300, 210, 16);
        EXPECT_FALSE(tiles.usable()) << off.x0 << "," << off.y0 << " to " << off.x1 << "," << off.y1;
    }
}

}  // namespace
