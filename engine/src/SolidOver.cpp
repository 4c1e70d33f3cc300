/*
 * Blends one colour over rectangles of a 32-bit pixel buffer, row by row. overSolid picks one row
 * routine for the processor and runs it on each row of each box. The wider routines take whole
 * groups of pixels and hand the rest down: of 13 pixels, the AVX2 loop takes 8, the SSE2 loop 4
 * and the scalar loop 1.
 */
#include "engine/SolidOver.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>

#include "engine/MaskedColor.h"
#include "engine/PixelBlend.h"

namespace eng {

namespace {

// What the colour's alpha leaves over scales the pixel, then the colour is added as it is, so its
// channels must already be multiplied by alpha. Alpha 255 leaves 0, alpha 128 leaves 127.
void overScalar(uint32_t* pixels, int count, uint32_t colour) {
    const uint32_t left = 255 - (colour >> 24);
    for (int i = 0; i < count; ++i) pixels[i] = pixel::plus(pixel::times(pixels[i], left), colour);
}

#if defined(__x86_64__) || defined(__i386__)

void overSse2(uint32_t* pixels, int count, uint32_t colour) {
    const __m128i zero = _mm_setzero_si128(), left = _mm_set1_epi16(short(255 - (colour >> 24)));
    // Holds the colour twice at 16 bits a channel, so it serves both the low and the high pair of
    // pixels.
    const __m128i source = _mm_unpacklo_epi8(_mm_set1_epi32(int(colour)), zero);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
        // The byte-wise add saturates within each channel: 200 + 100 gives 255, with no carry into
        // the byte above.
        __m128i low = _mm_adds_epu8(pixel::times16(_mm_unpacklo_epi8(under, zero), left), source);
        __m128i high = _mm_adds_epu8(pixel::times16(_mm_unpackhi_epi8(under, zero), left), source);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), _mm_packus_epi16(low, high));
    }
    overScalar(pixels + i, count - i, colour);
}

__attribute__((target("avx2"))) void overAvx2(uint32_t* pixels, int count, uint32_t colour) {
    const __m256i zero = _mm256_setzero_si256(), left = _mm256_set1_epi16(short(255 - (colour >> 24)));
    const __m256i source = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(colour)), zero);
    int i = 0;
    // Unpacked and packed back within each 128-bit lane: the order stays.
    for (; i + 8 <= count; i += 8) {
        __m256i under = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + i));
        __m256i low = _mm256_adds_epu8(pixel::times16Avx2(_mm256_unpacklo_epi8(under, zero), left), source);
        __m256i high = _mm256_adds_epu8(pixel::times16Avx2(_mm256_unpackhi_epi8(under, zero), left), source);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + i), _mm256_packus_epi16(low, high));
    }
    // Left dirty, the registers' upper halves slow down the SSE code after.
    _mm256_zeroupper();
    overSse2(pixels + i, count - i, colour);
}

#endif

}  // namespace

// Boxes are not clipped here and must lie inside the target. y1 is exclusive, and pixels covered
// by two boxes are blended twice.
void overSolid(uint32_t* target, int targetWidth, const PixelBox* boxes, int boxCount, uint32_t colour) {
    if (colour == 0) return;  // clear over anything changes nothing
#if defined(__x86_64__) || defined(__i386__)
    // The particles' choice of width, so that a test holds each path.
    const VectorPath path = vectorPath();
    auto row = path == VectorPath::Avx2 ? overAvx2 : path == VectorPath::Sse2 ? overSse2 : overScalar;
#else
    auto row = overScalar;
#endif
    for (int b = 0; b < boxCount; ++b) {
        const PixelBox& box = boxes[b];
        for (int y = box.y0; y < box.y1; ++y)
            row(target + size_t(y) * size_t(targetWidth) + size_t(box.x0), box.width(), colour);
    }
}

}  // namespace eng
