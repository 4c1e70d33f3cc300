// Pixels as four 0..255 channels: reading canvases and textures (packed
// premultiplied a8r8g8b8), comparing them, and making small textures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/Canvas.h"
#include "engine/Ref.h"
#include "engine/Texture.h"

struct Rgba {
    int r, g, b, a;
};

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kClear{0, 0, 0, 0};

inline Rgba unpack(uint32_t p) { return {int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff), int(p >> 24)}; }

inline uint32_t pack(Rgba c) {
    return uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
}

// A random premultiplied pixel: opaque and clear ones often, as pictures
// have them.
inline uint32_t randomPremultiplied(std::mt19937& rng) {
    uint32_t a = rng() % 4 == 0 ? 255 : rng() % 4 == 0 ? 0 : rng() % 256;
    uint32_t p = a << 24;
    for (int shift : {16, 8, 0}) p |= (a ? rng() % (a + 1) : 0) << shift;
    return p;
}

// Premultiplied values may differ by one from rounding.
inline ::testing::AssertionResult near(Rgba actual, Rgba expected) {
    auto off = [](int x, int y) { return std::abs(x - y) > 1; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b) ||
        off(actual.a, expected.a))
        return ::testing::AssertionFailure() << "got (" << actual.r << ", " << actual.g << ", " << actual.b << ", "
                                             << actual.a << "), expected (" << expected.r << ", " << expected.g
                                             << ", " << expected.b << ", " << expected.a << ")";
    return ::testing::AssertionSuccess();
}

// A canvas pixel by design position (x, y up): the pixel under that point.
inline Rgba at(const eng::Canvas& c, int x, int yUp) { return unpack(c.pixel(x, c.height() - 1 - yUp)); }

// Premultiplied pixels given as rows top-first.
inline eng::Ptr<eng::Texture> picture(int w, int h, const std::vector<Rgba>& rowsTopFirst) {
    auto t = eng::make<eng::Texture>(w, h);
    for (size_t i = 0; i < rowsTopFirst.size(); ++i) t->pixels()[i] = pack(rowsTopFirst[i]);
    return t;
}

inline eng::Ptr<eng::Texture> solid(int w, int h, Rgba c) {
    return picture(w, h, std::vector<Rgba>(size_t(w) * size_t(h), c));
}

// The bytes of straight-alpha pixels, r g b a each, as picture files hold them.
inline std::vector<uint8_t> straightBytes(const std::vector<Rgba>& pixels) {
    std::vector<uint8_t> bytes;
    bytes.reserve(pixels.size() * 4);
    for (Rgba p : pixels) bytes.insert(bytes.end(), {uint8_t(p.r), uint8_t(p.g), uint8_t(p.b), uint8_t(p.a)});
    return bytes;
}
