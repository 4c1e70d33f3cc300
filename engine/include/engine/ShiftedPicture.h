// A picture drawn at its own size a fraction of a pixel off the pixel grid
// (a popup sliding in, the level map scrolling): sampled bilinearly with
// the same two weights for every pixel, so each texel's rows are blended
// once and each pixel is one step across, instead of pixman working out
// four texels' weights for every pixel (about three times faster).
#pragma once

#include <pixman.h>

#include <cstdint>

#include "engine/Types.h"

namespace eng {

// Whether `toTexels` only moves (what drawShiftedPicture draws).
bool onlyMoves(const pixman_transform_t& toTexels);

// Draws `texels` (`w` x `h`, rows `stride` pixels apart, premultiplied),
// with its edge texels going on beyond it (pixman's pad repeat), sampled
// under `toTexels` (pixels of `box`, from its top-left, back to texels),
// into the pixels of `region` (inside `box`) of a picture `targetWidth`
// pixels wide: over what is there, or in its place with `replace`, faded
// by `opacity` (pixman's plain solid mask; 255 for none). The pixels are
// pixman's for the same call, to the bit: its fixed-point sample
// positions, its seven-bit weights and its rounding. False, with nothing
// drawn, unless `toTexels` only moves (no scaling or turning).
bool drawShiftedPicture(uint32_t* target, int targetWidth, const pixman_region32_t& region, const PixelBox& box,
                        const pixman_transform_t& toTexels, const uint32_t* texels, int stride, int w, int h,
                        bool replace, uint8_t opacity);

// The same for a picture scaled along its axes (flipped too), by any
// scales: each pixel's columns and weights across are worked out once for
// all rows, each row of texels is blended once. Again pixman's pixels for
// the same call, to the bit. False, with nothing drawn, for a transform
// that turns or shears, or whose positions leave the range pixman steps in.
bool drawScaledPicture(uint32_t* target, int targetWidth, const pixman_region32_t& region, const PixelBox& box,
                       const pixman_transform_t& toTexels, const uint32_t* texels, int stride, int w, int h,
                       bool replace, uint8_t opacity);

}  // namespace eng
