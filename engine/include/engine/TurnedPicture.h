// A turned picture drawn into pixels of its own, cut by its antialiased
// outline: the outline's coverage as pixman rasterises it and the picture
// sampled through it as pixman's general path samples it, byte for byte,
// without pixman's pipeline for every pixel. A swinging light or a
// spinning button is turned anew every frame it moves.
#pragma once

#include <pixman.h>

#include <cstdint>
#include <vector>

#include "engine/Canvas.h"
#include "engine/Texture.h"
#include "engine/Types.h"

namespace eng {

// One row of an outline's coverage: the pixels that may be covered,
// [first, last), and among them a run, [fullFirst, fullLast), that is
// wholly covered (255). Empty runs are allowed.
struct CoverageRow {
    int first = 0, last = 0;
    int fullFirst = 0, fullLast = 0;
};

// The coverage of the four-cornered shape with corners `corner` (pixman's
// 16.16 fixed point, from the top-left of a `width` x `height` picture, in
// order around it), one byte a pixel: the bytes pixman_add_triangles gives
// on a zeroed a8 picture for its two halves split at corners 0 and 2 (its
// samples, edge stepping and rounding). Only the bytes of [first, last) of
// each row are written (rows `stride` bytes apart); the rest stay 0 in
// pixman's. Samples are counted only along the outline: a wholly covered
// run is set at once. False for a picture larger than it handles (the
// bytes then undefined).
bool outlineCoverage(const pixman_point_fixed_t (&corner)[4], int width, int height, uint8_t* coverage, int stride,
                     std::vector<CoverageRow>& rows);

// The texels `part` of `picture` sampled for each pixel of `rows` (as many
// rows as given, `coverage` as outlineCoverage left it) under `toTexels`
// (a pixel's centre back to texels, as pixman takes a transform; bilinear,
// its edge texels going on beyond it) and cut by the coverage, into `out`
// (zeroed, rows `outStride` pixels apart): the pixels of pixman's SRC of
// the padded picture through the coverage, its sample positions, weights
// and rounding. Only the pixels of the rows' runs are written. False,
// with nothing written, for a transform whose positions leave the range
// pixman steps in.
bool sampleThroughCoverage(const Texture& picture, const PixelBox& part, const pixman_transform_t& toTexels,
                           const uint8_t* coverage, int coverageStride, const std::vector<CoverageRow>& rows,
                           uint32_t* out, int outStride);

// The same pixels drawn straight onto `target` (rows `targetWidth` pixels
// apart) inside `region` (its pixels), the coverage's top-left landing at
// (atX, atY): what pixman's `op` of them (SRC'd into a picture of their
// own) under a plain opacity mask of 8-bit alpha `fade` (255: none) draws,
// without the picture between.
bool drawThroughCoverage(const Texture& picture, const PixelBox& part, const pixman_transform_t& toTexels,
                         const uint8_t* coverage, int coverageStride, const std::vector<CoverageRow>& rows,
                         uint32_t* target, int targetWidth, const pixman_region32_t& region, int atX, int atY,
                         BlendOp op, uint32_t fade);

}  // namespace eng
