// The engine's one random source, seeded by the host. The same seed gives
// the same draws on every run and every platform: the generator is
// std::mt19937 and the range reduction is our own.
#pragma once

#include <cstdint>
#include <random>

namespace eng {

class Random {
public:
    static Random& get();

    void seed(uint32_t seed);

    // Like C rand(): a non-negative int in [0, 2147483647].
    int rand();

    // Uniform in [lo, hi], both included, without modulo bias. Swapped
    // bounds are taken in order.
    int uniformInt(int lo, int hi);

private:
    std::mt19937 engine_;
};

}  // namespace eng
