// Questions asked of the damage region once per drawing call (a frame's
// particles ask hundreds of times), answered by binary searches over its
// bands and over the rectangles of a band, where pixman steps along a
// band's rectangles one by one.
#pragma once

#include <pixman.h>

#include <cstdint>
#include <vector>

#include "engine/Types.h"

namespace eng {

// Whether `region` holds every pixel of `box`: for a box that is not
// empty, the same as pixman_region32_contains_rectangle giving
// PIXMAN_REGION_IN (for an empty box, its answer is asked of it).
bool regionCovers(pixman_region32_t& region, const PixelBox& box);

// Whether a rectangle of `region` overlaps `box`.
bool regionMeets(pixman_region32_t& region, const PixelBox& box);

// Appends the parts of `box` in each of `region`'s rectangles, in the
// region's order, leaving out empty ones.
void regionPartsOf(pixman_region32_t& region, const PixelBox& box, std::vector<PixelBox>& parts);

// A region made of whole square tiles of a frame (those at its right and
// bottom edges end there), as the renderer's damage is, kept as one flag a
// tile: the questions above, for a box that is not empty, by looking at the
// few tiles it touches.
class RegionTiles {
public:
    // From the boxes a region is made of; not `usable` unless each lies
    // inside the `w` x `h` frame on the lines between tiles of `side`.
    void build(const std::vector<PixelBox>& boxes, int w, int h, int side);
    void clear() { usable_ = false; }
    // Adds boxes to a usable one (it stays usable only if they lie on the
    // lines between tiles, as `build` asks).
    void add(const std::vector<PixelBox>& boxes);
    bool usable() const { return usable_; }
    // For a usable one and a box that is not empty only.
    bool covers(const PixelBox& box) const;
    bool meets(const PixelBox& box) const;

private:
    bool usable_ = false;
    int w_ = 0, h_ = 0, side_ = 1, columns_ = 0;
    std::vector<uint8_t> tiles_;
};

}  // namespace eng
