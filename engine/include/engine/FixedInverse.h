// The fixed-point transform pixman samples a placed picture through: from
// the pixels it lands on back to its texels.
#pragma once

#include <pixman.h>

namespace eng {

// pixman's own inverse of `forward` in fixed point, as
// pixman_f_transform_invert then pixman_transform_from_pixman_f_transform
// give it; false where they refuse it. A picture at unit scale on its axes
// (a brush stamp, a sprite moved by a fraction of a pixel) has an exact
// inverse, which pixman's arithmetic in doubles gives too: it is worked out
// at once, without the general product (a brush stroke places hundreds).
bool fixedInverse(const pixman_f_transform& forward, pixman_transform_t& out);

}  // namespace eng
