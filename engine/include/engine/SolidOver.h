// A solid colour drawn over whole pixels (a dimming layer of one colour
// all over, faded in or out): by hand, eight pixels at a time where the
// processor has AVX2, instead of through pixman's composite.
#pragma once

#include <cstdint>

#include "engine/Types.h"

namespace eng {

// Puts the premultiplied colour `colour` (a8r8g8b8) over the pixels of
// `boxes` of a target `targetWidth` pixels wide. The pixels are pixman's
// OVER of the same solid colour to the bit: each channel of what is under
// times 255 less the colour's alpha, rounded as pixman rounds, plus the
// colour's channel, held at 255.
void overSolid(uint32_t* target, int targetWidth, const PixelBox* boxes, int boxCount, uint32_t colour);

}  // namespace eng
