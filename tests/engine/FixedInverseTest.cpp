// A placed picture's transform back to its texels, held to pixman's own
// inversion and conversion to fixed point, entry for entry: at unit scale
// (worked out at once) and any other.
#include <gtest/gtest.h>
#include <pixman.h>

#include <random>

#include "engine/FixedInverse.h"

using namespace eng;

namespace {

pixman_f_transform forwardOf(double a, double b, double c, double d, double tx, double ty) {
    pixman_f_transform f;
    pixman_f_transform_init_identity(&f);
    f.m[0][0] = a;
    f.m[0][1] = c;
    f.m[0][2] = tx;
    f.m[1][0] = b;
    f.m[1][1] = d;
    f.m[1][2] = ty;
    return f;
}

void expectPixmans(const pixman_f_transform& forward) {
    pixman_f_transform back;
    pixman_transform_t wanted{}, actual{};
    const bool pixmanTakes =
        pixman_f_transform_invert(&back, &forward) && pixman_transform_from_pixman_f_transform(&wanted, &back);
    ASSERT_EQ(fixedInverse(forward, actual), pixmanTakes);
    if (!pixmanTakes) return;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) ASSERT_EQ(actual.matrix[j][i], wanted.matrix[j][i]) << "entry " << j << "," << i;
}

TEST(FixedInverse, SameAsPixmanAtUnitScaleAndAnyOther) {
    std::mt19937 rng(1905);
    auto unit = [&rng] { return std::uniform_real_distribution<double>(0, 1)(rng); };
    // Offsets of every kind: fractions as floats give them (a stamp's),
    // exact halves of a fixed-point step, whole pixels, and near and past
    // the range pixman converts.
    auto offset = [&] {
        switch (rng() % 5) {
            case 0: return double(float(unit() * 1400 - 700));
            case 1: return (double(int(rng() % 200001)) - 100000.5) / 65536.0;
            case 2: return double(int(rng() % 2000)) - 1000;
            case 3: return (unit() < 0.5 ? -1 : 1) * (32766.5 + unit());
            default: return unit() * 2e5 - 1e5;
        }
    };
    for (int trial = 0; trial < 20000; ++trial) {
        SCOPED_TRACE(trial);
        const double a = rng() % 2 ? 1 : -1, d = rng() % 2 ? 1 : -1;
        expectPixmans(forwardOf(a, 0, 0, d, offset(), offset()));
        // Scaled, slanted or turned: pixman's way.
        const double s = 0.2 + unit() * 3, turn = unit() * 6.3;
        expectPixmans(forwardOf(a * s, 0, 0, d * (0.2 + unit() * 3), offset(), offset()));
        expectPixmans(forwardOf(s * std::cos(turn), s * std::sin(turn), -s * std::sin(turn), s * std::cos(turn), offset(),
                                offset()));
    }
    // Flat: no inverse.
    expectPixmans(forwardOf(0, 0, 0, 1, 3, 4));
}

}  // namespace
