// PNG files of pictures: straight (un-premultiplied) alpha in the file, top
// row first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Canvas.h"
#include "engine/Texture.h"

namespace eng::png {

// The picture of a PNG file's bytes, premultiplied, when it is plain 8-bit
// RGB or RGBA without interlacing (what our own pictures are); nullptr for
// anything else or anything damaged, which the caller decodes the general way.
Ptr<Texture> decode(const uint8_t* data, size_t size);

// The same in two steps, so the second can run on another thread: the
// first reads the size and checks every chunk, the second makes the pixels.
struct Header {
    uint32_t width = 0, height = 0;
    uint8_t colourType = 0;
    std::vector<uint8_t> packed;  // the image data, still compressed
};
// False for a file `decode` would refuse before decompressing.
bool readHeader(const uint8_t* data, size_t size, Header& out);
// What decoding learns of a picture as its rows pass.
struct Summary {
    bool opaque = false;  // every pixel fully opaque
    PixelBox content;     // the smallest box of the pixels not fully clear; empty when none is
    // For a picture with alpha that is not wholly opaque: per square block
    // of `kBlockSide` texels (rows of blocks top-first), whether its texels
    // are all clear (0), all opaque (1) or neither (2).
    static constexpr int kBlockSide = 8;
    std::vector<uint8_t> blockKinds;
    // Every pixel is the same premultiplied pixel; `pixel` is the first.
    bool uniform = false;
    uint32_t pixel = 0;
};
// Fills width x height premultiplied pixels. Rows are written from the
// first that shows anything: a picture wholly clear (its content box
// empty) leaves `pixels` untouched, and one that is the same pixel all
// over (`uniform`) has only its first row written, so storage never used
// costs nothing (`fillUniform` writes the rest). False when the compressed
// rows turn out damaged (the pixels are then undefined).
bool decodeInto(const Header& header, uint32_t* pixels, Summary& summary);
// The rows after the first of a picture `decodeInto` found uniform.
void fillUniform(const Summary& summary, uint32_t width, uint32_t height, uint32_t* pixels);

// The file's bytes (fast compression: a capture must fit in a frame);
// false with `why` when the picture cannot be encoded.
bool encode(const Texture& picture, std::vector<uint8_t>& out, std::string* why = nullptr);

// Writes the picture to `path`, replacing an old file whole (a temporary
// file renamed into place). False with `why` on failure; the old file is
// then untouched.
bool save(const Texture& picture, const std::string& path, std::string* why = nullptr);
inline bool save(const Canvas& canvas, const std::string& path, std::string* why = nullptr) {
    return save(canvas.asTexture(), path, why);
}

}  // namespace eng::png
