#include "engine/Png.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "engine/FileUtils.h"

namespace eng::png {

namespace {

// An SDL stream that writes into a byte vector, so the file itself is
// written in one go by the atomic writer.
struct MemoryStream {
    std::vector<uint8_t>* bytes;
    size_t position = 0;
};

MemoryStream& streamOf(SDL_RWops* rw) { return *static_cast<MemoryStream*>(rw->hidden.unknown.data1); }

Sint64 streamSize(SDL_RWops* rw) { return Sint64(streamOf(rw).bytes->size()); }

Sint64 streamSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    MemoryStream& s = streamOf(rw);
    Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? Sint64(s.position) : Sint64(s.bytes->size());
    Sint64 target = base + offset;
    if (target < 0) return SDL_SetError("seek before the start");
    s.position = size_t(target);
    return target;
}

size_t streamRead(SDL_RWops*, void*, size_t, size_t) { return 0; }

size_t streamWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    MemoryStream& s = streamOf(rw);
    size_t n = size * count;
    if (s.position + n > s.bytes->size()) s.bytes->resize(s.position + n);
    std::memcpy(s.bytes->data() + s.position, data, n);
    s.position += n;
    return count;
}

int streamClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

uint8_t unpremultiply(uint32_t channel, uint32_t alpha) {
    uint32_t v = (channel * 255 + alpha / 2) / alpha;
    return uint8_t(v > 255 ? 255 : v);
}

}  // namespace

bool encode(const Texture& picture, std::vector<uint8_t>& out, std::string* why) {
    int w = picture.width(), h = picture.height();
    if (w <= 0 || h <= 0) {
        if (why) *why = "the picture is empty";
        return false;
    }
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    const uint32_t* p = picture.pixels();
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
        uint32_t a = p[i] >> 24;
        uint8_t* o = &rgba[i * 4];
        if (a == 0) {
            o[0] = o[1] = o[2] = o[3] = 0;
            continue;
        }
        o[0] = unpremultiply((p[i] >> 16) & 0xff, a);
        o[1] = unpremultiply((p[i] >> 8) & 0xff, a);
        o[2] = unpremultiply(p[i] & 0xff, a);
        o[3] = uint8_t(a);
    }
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ABGR8888);
    if (!surface) {
        if (why) *why = SDL_GetError();
        return false;
    }
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        SDL_FreeSurface(surface);
        if (why) *why = SDL_GetError();
        return false;
    }
    out.clear();
    MemoryStream stream{&out};
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &stream;
    rw->size = streamSize;
    rw->seek = streamSeek;
    rw->read = streamRead;
    rw->write = streamWrite;
    rw->close = streamClose;
    int status = IMG_SavePNG_RW(surface, rw, 1);
    SDL_FreeSurface(surface);
    if (status != 0 || out.empty()) {
        if (why) *why = std::string("cannot encode PNG: ") + SDL_GetError();
        return false;
    }
    return true;
}

bool save(const Texture& picture, const std::string& path, std::string* why) {
    std::vector<uint8_t> bytes;
    if (!encode(picture, bytes, why)) return false;
    return FileUtils::writeFileAtomically(path, bytes, why);
}

}  // namespace eng::png
