/*
 * Tells whether a region covers a pixel box or meets it, and cuts out the parts they share. The
 * region functions work on pixman's sorted rectangles: they find the first band that reaches the
 * box, then step from band to band, with a binary search inside each one. RegionTiles instead
 * marks a grid of tiles once and answers by reading the marks. That is exact only while the marked
 * boxes lie on tile lines, so a box off them makes the grid unusable until the next build().
 */
#include "engine/RegionSearch.h"

#include <algorithm>

namespace eng {

namespace {

// The rectangles come in bands from the top, each band's from the left,
// neither overlapping nor touching (pixman keeps them so).
struct Bands {
    const pixman_box32_t *rects, *end;
    explicit Bands(pixman_region32_t& region) {
        int n = 0;
        rects = pixman_region32_rectangles(&region, &n);
        end = rects + n;
    }
    // The first rectangle reaching below `y`.
    const pixman_box32_t* firstBelow(int y) const {
        // Bands follow one another downwards, so y2 never falls along the array and the search can
        // split it.
        return std::partition_point(rects, end, [y](const pixman_box32_t& b) { return b.y2 <= y; });
    }
    // Past the band `r` starts.
    const pixman_box32_t* bandEnd(const pixman_box32_t* r) const {
        // Bands are mostly short: galloped over, then searched.
        const int top = r->y1;
        size_t step = 1;
        const pixman_box32_t* from = r;
        // In a band of ten the probes hit rectangles 1, 3 and 7 and miss at 15, leaving 7 to 15 to
        // search. The distance to the end is compared first, so nothing past it is read.
        while (size_t(end - from) > step && from[step].y1 == top) {
            from += step;
            step *= 2;
        }
        const pixman_box32_t* to = size_t(end - from) > step ? from + step : end;
        return std::partition_point(from, to, [top](const pixman_box32_t& b) { return b.y1 == top; });
    }
    // The first rectangle of the band [r, bandEnd) reaching right of `x`.
    static const pixman_box32_t* rightOf(const pixman_box32_t* r, const pixman_box32_t* bandEnd, int x) {
        return std::partition_point(r, bandEnd, [x](const pixman_box32_t& b) { return b.x2 <= x; });
    }
};

}  // namespace

bool regionCovers(pixman_region32_t& region, const PixelBox& box) {
    // An empty box has no rows for the walk below to follow, so pixman decides.
    if (box.empty()) {
        pixman_box32_t b{box.x0, box.y0, box.x1, box.y1};
        return pixman_region32_contains_rectangle(&region, &b) == PIXMAN_REGION_IN;
    }
    // Held when the bands over the box's rows follow on without a gap and
    // each has one rectangle reaching across it.
    const Bands bands(region);
    int y = box.y0;
    for (const pixman_box32_t* r = bands.firstBelow(y);;) {
        // y is the first row not yet proved covered. For rows 5 to 20 over bands 0 to 10 and 10 to
        // 20 it goes 5, 10, 20; a band starting at 11 would leave row 10 open.
        if (r == bands.end || r->y1 > y) return false;
        const pixman_box32_t* bandEnd = bands.bandEnd(r);
        const pixman_box32_t* across = Bands::rightOf(r, bandEnd, box.x0);
        // Rectangles of one band never touch, so two of them cannot cover the width together: one
        // must span it alone.
        if (across == bandEnd || across->x1 > box.x0 || across->x2 < box.x1) return false;
        y = r->y2;
        if (y >= box.y1) return true;
        r = bandEnd;
    }
}

bool regionMeets(pixman_region32_t& region, const PixelBox& box) {
    const Bands bands(region);
    for (const pixman_box32_t* r = bands.firstBelow(box.y0); r < bands.end && r->y1 < box.y1;) {
        const pixman_box32_t* bandEnd = bands.bandEnd(r);
        const pixman_box32_t* right = Bands::rightOf(r, bandEnd, box.x0);
        // This rectangle already ends right of the box's left edge, so starting before the right
        // edge is enough to overlap.
        if (right != bandEnd && right->x1 < box.x1) return true;
        r = bandEnd;
    }
    return false;
}

void regionPartsOf(pixman_region32_t& region, const PixelBox& box, std::vector<PixelBox>& parts) {
    const Bands bands(region);
    for (const pixman_box32_t* r = bands.firstBelow(box.y0); r < bands.end && r->y1 < box.y1;) {
        const pixman_box32_t* bandEnd = bands.bandEnd(r);
        for (const pixman_box32_t* b = Bands::rightOf(r, bandEnd, box.x0); b < bandEnd && b->x1 < box.x1; ++b) {
            PixelBox part{std::max(box.x0, b->x1), std::max(box.y0, b->y1), std::min(box.x1, b->x2),
                          std::min(box.y1, b->y2)};
            // A box without width, say x0 = x1 = 5 within a rectangle from 0 to 10, gets this far
            // and yields an empty part.
            if (!part.empty()) parts.push_back(part);
        }
        r = bandEnd;
    }
}

namespace {

// Whether every box lies inside the `w` x `h` frame on the lines between
// tiles of `side`.
bool onTileLines(const std::vector<PixelBox>& boxes, int w, int h, int side) {
    // The frame's edge counts as a line because its last tile may be cut short: with side 32 and
    // width 100, 96 and 100 both pass.
    auto onLine = [side](int v, int edge) { return v % side == 0 || v == edge; };
    for (const PixelBox& b : boxes)
        if (!b.empty() && (b.x0 < 0 || b.y0 < 0 || b.x1 > w || b.y1 > h || !onLine(b.x0, w) || !onLine(b.y0, h) ||
                           !onLine(b.x1, w) || !onLine(b.y1, h)))
            return false;
    return true;
}

}  // namespace

void RegionTiles::build(const std::vector<PixelBox>& boxes, int w, int h, int side) {
    // Cleared first, so that each early return leaves the grid unusable, whatever an earlier build
    // held.
    usable_ = false;
    if (w <= 0 || h <= 0 || side <= 0) return;
    if (!onTileLines(boxes, w, h, side)) return;
    w_ = w;
    h_ = h;
    side_ = side;
    // Rounded up: width 100 at side 32 gives 4 columns, the last one 4 pixels wide.
    columns_ = (w + side - 1) / side;
    const int rows = (h + side - 1) / side;
    tiles_.assign(size_t(columns_) * size_t(rows), 0);
    // Must be set before add(), which does nothing on an unusable grid.
    usable_ = true;
    add(boxes);
}

void RegionTiles::add(const std::vector<PixelBox>& boxes) {
    if (!usable_) return;
    if (!onTileLines(boxes, w_, h_, side_)) {
        usable_ = false;
        return;
    }
    const int side = side_;
    for (const PixelBox& b : boxes) {
        if (b.empty()) continue;
        for (int y = b.y0 / side; y < (b.y1 + side - 1) / side; ++y)
            std::fill(tiles_.begin() + y * columns_ + b.x0 / side, tiles_.begin() + y * columns_ + (b.x1 + side - 1) / side,
                      uint8_t(1));
    }
}

bool RegionTiles::covers(const PixelBox& box) const {
    // The region lies inside the frame.
    if (box.x0 < 0 || box.y0 < 0 || box.x1 > w_ || box.y1 > h_) return false;
    // Rounded outwards to each tile the box touches. A tile is wholly in the region or wholly out,
    // so its mark holds for a part of it too.
    const int x0 = box.x0 / side_, x1 = (box.x1 + side_ - 1) / side_;
    for (int y = box.y0 / side_; y < (box.y1 + side_ - 1) / side_; ++y) {
        const uint8_t* row = tiles_.data() + size_t(y) * size_t(columns_);
        for (int x = x0; x < x1; ++x)
            if (!row[x]) return false;
    }
    return true;
}

bool RegionTiles::meets(const PixelBox& box) const {
    // Unlike in covers(), a box reaching out of the frame may still meet the region, so it is cut
    // to the frame, which also keeps the indexes within the grid.
    const int bx0 = std::max(box.x0, 0), by0 = std::max(box.y0, 0), bx1 = std::min(box.x1, w_), by1 = std::min(box.y1, h_);
    if (bx0 >= bx1 || by0 >= by1) return false;
    const int x0 = bx0 / side_, x1 = (bx1 + side_ - 1) / side_;
    for (int y = by0 / side_; y < (by1 + side_ - 1) / side_; ++y) {
        const uint8_t* row = tiles_.data() + size_t(y) * size_t(columns_);
        for (int x = x0; x < x1; ++x)
            if (row[x]) return true;
    }
    return false;
}

}  // namespace eng
