#include "engine/FixedInverse.h"

#include <cmath>

namespace eng {

namespace {

// pixman's conversion of one entry, and the range it takes.
bool toFixed(double v, pixman_fixed_t& out) {
    if (v < -32767.0 || v > 32767.0) return false;
    out = pixman_fixed_t(std::floor(v * 65536.0 + 0.5));
    return true;
}

}  // namespace

bool fixedInverse(const pixman_f_transform& forward, pixman_transform_t& out) {
    const double a = forward.m[0][0], d = forward.m[1][1];
    const bool unitAxes = forward.m[0][1] == 0 && forward.m[1][0] == 0 && forward.m[2][0] == 0 &&
                          forward.m[2][1] == 0 && forward.m[2][2] == 1 && (a == 1 || a == -1) && (d == 1 || d == -1);
    if (unitAxes) {
        // x' = a x + tx: x = a x' - a tx, every product exact.
        pixman_fixed_t tx = 0, ty = 0;
        if (!toFixed(-a * forward.m[0][2], tx) || !toFixed(-d * forward.m[1][2], ty)) return false;
        const pixman_fixed_t one = pixman_fixed_1;
        out = {{{a > 0 ? one : -one, 0, tx}, {0, d > 0 ? one : -one, ty}, {0, 0, one}}};
        return true;
    }
    pixman_f_transform back;
    if (!pixman_f_transform_invert(&back, &forward)) return false;
    return pixman_transform_from_pixman_f_transform(&out, &back);
}

}  // namespace eng
