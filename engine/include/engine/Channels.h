// Sums and products of four 8-bit channels packed in a pixel, rounded as
// pixman rounds them, for the pixels drawn by hand.
#pragma once

#include <cstdint>

namespace eng {

// Four 8-bit channels times one 8-bit value, rounded as x·a/255.
inline uint32_t multiplyChannels(uint32_t x, uint32_t a) {
    uint32_t rb = (x & 0xff00ffu) * a + 0x800080u;
    rb = ((rb + ((rb >> 8) & 0xff00ffu)) >> 8) & 0xff00ffu;
    uint32_t ag = ((x >> 8) & 0xff00ffu) * a + 0x800080u;
    ag = (ag + ((ag >> 8) & 0xff00ffu)) & 0xff00ff00u;
    return rb | ag;
}

// Four 8-bit channels added, each held at 255.
inline uint32_t addChannels(uint32_t x, uint32_t y) {
    uint32_t rb = (x & 0xff00ffu) + (y & 0xff00ffu);
    rb = (rb | (0x1000100u - ((rb >> 8) & 0xff00ffu))) & 0xff00ffu;
    uint32_t ag = ((x >> 8) & 0xff00ffu) + ((y >> 8) & 0xff00ffu);
    ag = (ag | (0x1000100u - ((ag >> 8) & 0xff00ffu))) & 0xff00ffu;
    return rb | (ag << 8);
}

}  // namespace eng
