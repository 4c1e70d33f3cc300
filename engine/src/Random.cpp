#include "engine/Random.h"

#include <utility>

namespace eng {

Random& Random::get() {
    static Random instance;
    return instance;
}

void Random::seed(uint32_t seed) { engine_.seed(seed); }

int Random::rand() { return int(engine_() >> 1); }

int Random::uniformInt(int lo, int hi) {
    if (hi < lo) std::swap(lo, hi);
    constexpr uint64_t kOutcomes = uint64_t(1) << 32;  // values one draw can take
    uint64_t span = uint64_t(int64_t(hi) - int64_t(lo)) + 1;
    // Draws at or above the last whole multiple of span would favour the
    // low values, so they are drawn again.
    uint64_t limit = kOutcomes - kOutcomes % span;
    uint64_t draw;
    do {
        draw = engine_();
    } while (draw >= limit);
    return int(int64_t(lo) + int64_t(draw % span));
}

}  // namespace eng
