// PNG files of pictures: straight (un-premultiplied) alpha in the file, top
// row first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Canvas.h"
#include "engine/Texture.h"

namespace eng::png {

// The picture of a PNG file's bytes, premultiplied, when it is plain 8-bit
// RGB or RGBA without interlacing (what our own pictures are); nullptr for
// anything else or anything damaged, which the caller decodes the general way.
Ptr<Texture> decode(const uint8_t* data, size_t size);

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
