// pixman's arithmetic on premultiplied 8-bit pixels, for the paths that
// draw by hand what pixman would: a product of channels rounded as x·a/255,
// channels added and held at 255, and the three blends, one pixel at a time
// or four (as 16-bit channels).
#pragma once

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstdint>

#include "engine/Canvas.h"

namespace eng::pixel {

// Four 8-bit channels times one 8-bit value, rounded as x·a/255.
inline uint32_t times(uint32_t x, uint32_t a) {
    uint32_t rb = (x & 0xff00ffu) * a + 0x800080u;
    rb = ((rb + ((rb >> 8) & 0xff00ffu)) >> 8) & 0xff00ffu;
    uint32_t ag = ((x >> 8) & 0xff00ffu) * a + 0x800080u;
    ag = (ag + ((ag >> 8) & 0xff00ffu)) & 0xff00ff00u;
    return rb | ag;
}

// Four 8-bit channels added, each held at 255.
inline uint32_t plus(uint32_t x, uint32_t y) {
    uint32_t rb = (x & 0xff00ffu) + (y & 0xff00ffu);
    rb = (rb | (0x1000100u - ((rb >> 8) & 0xff00ffu))) & 0xff00ffu;
    uint32_t ag = ((x >> 8) & 0xff00ffu) + ((y >> 8) & 0xff00ffu);
    ag = (ag | (0x1000100u - ((ag >> 8) & 0xff00ffu))) & 0xff00ffu;
    return rb | (ag << 8);
}

// `s` blended onto `d`.
template <BlendOp op>
inline uint32_t blend(uint32_t d, uint32_t s) {
    if constexpr (op == BlendOp::Over) return plus(times(d, 255 - (s >> 24)), s);
    if constexpr (op == BlendOp::Add) return plus(d, s);
    return times(d, 255 - (s >> 24));
}

#ifdef __SSE2__
// x·a/255 rounded, on 16-bit channels.
inline __m128i times16(__m128i x, __m128i a) {
    return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(x, a), _mm_set1_epi16(0x80)), _mm_set1_epi16(0x101));
}

// Each pixel's alpha, 255 less it, in all four of its 16-bit channels.
inline __m128i leftByAlpha16(__m128i x) {
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    return _mm_xor_si128(a, _mm_set1_epi16(0xff));
}

// Four pixels `d` with four pixels blended onto them, given as 16-bit
// channels (the first two, the last two).
template <BlendOp op>
inline __m128i blendFour(__m128i d, __m128i sLow, __m128i sHigh) {
    const __m128i zero = _mm_setzero_si128();
    if constexpr (op == BlendOp::Add) return _mm_adds_epu8(d, _mm_packus_epi16(sLow, sHigh));
    __m128i dLow = times16(_mm_unpacklo_epi8(d, zero), leftByAlpha16(sLow));
    __m128i dHigh = times16(_mm_unpackhi_epi8(d, zero), leftByAlpha16(sHigh));
    if constexpr (op == BlendOp::Over) {
        dLow = _mm_adds_epu8(dLow, sLow);
        dHigh = _mm_adds_epu8(dHigh, sHigh);
    }
    return _mm_packus_epi16(dLow, dHigh);
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// x·a/255 rounded, on sixteen 16-bit channels, for the paths compiled for
// AVX2 alone and taken only where the processor has it.
__attribute__((target("avx2"))) inline __m256i times16Avx2(__m256i x, __m256i a) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(x, a), _mm256_set1_epi16(0x80)),
                              _mm256_set1_epi16(0x101));
}
#endif

}  // namespace eng::pixel
