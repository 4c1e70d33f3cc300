// A solid colour drawn through a picture's alpha, sampled bilinearly: how
// particles are drawn, and how a picture erases (only its alpha counts).
#pragma once

#include <pixman.h>

#include <cstdint>

#include "engine/Canvas.h"
#include "engine/Texture.h"
#include "engine/Types.h"

namespace eng {

// Draws the premultiplied colour `colour` (as pixman's solid fill takes
// it) through the alpha of `mask`, sampled under `toMask` (pixels of `box`,
// from its top-left, back to texels; bilinear, transparent outside the
// picture), into the pixels of `region` of a picture `targetWidth` pixels
// wide. The pixels are those of pixman's general path for the same call
// (its fixed-point sample positions, weights and rounding), which
// interpolates all four channels of the mask and sets up a pipeline for
// every particle; this takes the alpha alone, skips the samples that miss
// the picture and blends four pixels at a time: about a third of the time.
// False, with nothing drawn, for a transform whose positions leave the
// range pixman steps in.
//
// `part` (default: the whole picture) is the texels sampled, as pixman
// takes a picture made of them. With `Edges::Extend` its edge texels go on
// beyond it (pixman's pad repeat), as for a picture drawn with hard edges:
// an erase with the picture itself is an erase with black through it
// (`colour`'s alpha then the opacity pixman's plain mask would apply). Such
// a call may sample only within a texel of the part; one whose samples
// reach further is false, with nothing drawn.
enum class Edges { Clear, Extend };

// How many pixels drawThroughMask (and overByBlocks' blends) work on at
// once: one, four (SSE2) or
// eight (AVX2, where the processor has it). Each gives the same pixels;
// the widest this machine runs is taken unless a narrower one is asked for
// (so that each can be held to pixman here).
enum class VectorPath { Plain, Sse2, Avx2 };
VectorPath widestVectorPath();
VectorPath vectorPath();
// False, with the path unchanged, for one this machine does not run.
bool useVectorPath(VectorPath path);
bool drawThroughMask(uint32_t* target, int targetWidth, const pixman_region32_t& region, const PixelBox& box,
                     const pixman_transform_t& toMask, const Texture& mask, const pixman_color_t& colour, BlendOp op,
                     Edges edges = Edges::Clear, const PixelBox* part = nullptr);

}  // namespace eng
