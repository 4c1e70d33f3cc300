// A turned picture's samples eight at a time, where the processor has
// AVX2: the same bilinear sums as pixman's, the texels weighted down first
// with one byte multiply-add a pair of samples, then across. The turned
// pictures' own code (TurnedPicture.cpp) does the few samples left over.
#pragma once

#include <pixman.h>

#include <cstdint>

namespace eng {

// Samples along a row of a picture (`texels`, `width` x `height`, rows
// `stride` texels apart, its edge texels going on beyond it), the first at
// (x, y) as pixman places a pixel's centre, each next one (du, dv) on, in
// 16.16 fixed point: pixman's bilinear samples, seven-bit weights and
// rounding, into `out`. Works in eights and returns how many it did (a
// multiple of eight, at most `n`; 0 where the processor lacks AVX2).
int turnedSamplesAvx2(const uint32_t* texels, int stride, int width, int height, pixman_fixed_t x, pixman_fixed_t y,
                      pixman_fixed_t du, pixman_fixed_t dv, int n, uint32_t* out);

}  // namespace eng
