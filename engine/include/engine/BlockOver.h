// A picture from a file drawn over at scale 1 on whole pixels, block by
// block: most of a see-through layer is blocks wholly clear (nothing to do)
// or wholly opaque (a plain copy), and only the rest is blended.
#pragma once

#include <cstdint>

#include "engine/Texture.h"
#include "engine/Types.h"

namespace eng {

// Draws `texels` (a picture `texelWidth` wide, its blocks as `blocks` says;
// nullptr: opaque throughout) over the pixels of `boxes` of a target
// `targetWidth` pixels wide, pixel (x, y) taking texel (x - landX,
// y - landY), faded by `fade` (255: not at all) as pixman's plain mask
// would. The pixels are those of pixman's OVER for the same call: a clear
// texel changes nothing, an opaque one at full opacity is copied, and the
// rest are blended with pixman's rounding. Every box must lie where the
// picture lands.
void overByBlocks(uint32_t* target, int targetWidth, const PixelBox* boxes, int boxCount, const uint32_t* texels,
                  int texelWidth, const BlockKinds* blocks, int landX, int landY, uint32_t fade);

// `n` premultiplied pixels `s`, faded by the plain opacity `fade` (255:
// none), over the pixels `d` as pixman's OVER puts them (clear ones left
// out, opaque ones stored at full opacity), on the widest path chosen.
void overRun(uint32_t* d, const uint32_t* s, int n, uint32_t fade);

}  // namespace eng
