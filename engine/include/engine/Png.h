// PNG files of pictures: straight (un-premultiplied) alpha in the file, top
// row first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Canvas.h"
#include "engine/Texture.h"

namespace eng::png {

// The file's bytes; false with `why` when the picture cannot be encoded.
bool encode(const Texture& picture, std::vector<uint8_t>& out, std::string* why = nullptr);

// Writes the picture to `path`, replacing an old file whole (a temporary
// file renamed into place). False with `why` on failure; the old file is
// then untouched.
bool save(const Texture& picture, const std::string& path, std::string* why = nullptr);
inline bool save(const Canvas& canvas, const std::string& path, std::string* why = nullptr) {
    return save(canvas.asTexture(), path, why);
}

}  // namespace eng::png
