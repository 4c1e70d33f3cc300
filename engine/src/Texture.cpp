#include "engine/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "engine/FileUtils.h"
#include "engine/Png.h"
#include "engine/Trace.h"

namespace eng {

namespace {
uint64_t nextSerial() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}
}  // namespace

Texture::Texture(int width, int height) : Texture(width, height, Uninitialised{}) {
    std::fill(pixels_.get(), pixels_.get() + size_t(width_) * size_t(height_), 0u);
}

Texture::Texture(int width, int height, Uninitialised)
    : width_(width < 0 ? 0 : width), height_(height < 0 ? 0 : height),
      pixels_(new uint32_t[size_t(width_) * size_t(height_)]), serial_(nextSerial()) {}

Ptr<Texture> Texture::uninitialised(int width, int height) { return Ptr<Texture>(new Texture(width, height, Uninitialised{})); }

void premultiplyRow(const uint8_t* rgba, uint32_t* out, int count) {
    // t = c·a + 128; (t + t/256) / 256 is c·a/255 rounded, without a
    // division, so the loop vectorises.
    for (int x = 0; x < count; ++x, rgba += 4) {
        uint32_t a = rgba[3];
        uint32_t r = rgba[0] * a + 128, g = rgba[1] * a + 128, b = rgba[2] * a + 128;
        r = (r + (r >> 8)) >> 8;
        g = (g + (g >> 8)) >> 8;
        b = (b + (b >> 8)) >> 8;
        out[x] = a << 24 | r << 16 | g << 8 | b;
    }
}

namespace {
// Spans of changes a texture keeps: a few frames' worth.
constexpr size_t kKeptChanges = 8;

PixelBox unionOf(const PixelBox& a, const PixelBox& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
}  // namespace

void Texture::touch(const PixelBox& changed) {
    ++version_;
    PixelBox box{std::max(changed.x0, 0), std::max(changed.y0, 0), std::min(changed.x1, width_),
                 std::min(changed.y1, height_)};
    if (box.empty()) box = {};
    if (spanOpen_ && !changes_.empty()) {
        changes_.back().upTo = version_;
        changes_.back().box = unionOf(changes_.back().box, box);
        return;
    }
    changes_.push_back({version_ - 1, version_, box});
    if (changes_.size() > kKeptChanges) changes_.erase(changes_.begin());
    spanOpen_ = true;
}

PixelBox Texture::changedSince(uint64_t version) const {
    if (version >= version_) return {};
    if (changes_.empty() || version < changes_.front().after) return {0, 0, width_, height_};
    PixelBox box;
    for (const Change& c : changes_)
        if (c.upTo > version) box = unionOf(box, c.box);
    return box;
}

bool Texture::isOpaque() const {
    if (opaqueVersion_ != version_) {
        const size_t count = size_t(width_) * size_t(height_);
        uint32_t all = 0xff000000u;
        for (size_t i = 0; i < count; ++i) all &= pixels_[i];
        opaque_ = count > 0 && (all & 0xff000000u) == 0xff000000u;
        opaqueVersion_ = version_;
    }
    return opaque_;
}

Ptr<Texture> Texture::fromStraightRGBA(int width, int height, const uint8_t* rgba, int pitch) {
    auto t = uninitialised(width, height);
    for (int y = 0; y < t->height(); ++y)
        premultiplyRow(rgba + size_t(y) * size_t(pitch), t->pixels() + size_t(y) * size_t(t->width()), t->width());
    return t;
}

Ptr<Texture> Texture::load(const std::string& path) {
    // Our own pictures (8-bit RGB and RGBA) decode straight into their
    // final pixels; anything else goes through SDL_image.
    bool read = false;
    std::vector<uint8_t> bytes = FileUtils::readFile(path, read);
    if (read)
        if (auto t = png::decode(bytes.data(), bytes.size())) {
            t->setPath(path);
            return t;
        }
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(raw);
    if (!rgba) return nullptr;
    SDL_LockSurface(rgba);
    auto t = fromStraightRGBA(rgba->w, rgba->h, static_cast<const uint8_t*>(rgba->pixels), rgba->pitch);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    t->setPath(path);
    return t;
}

Ptr<Texture> Texture::placeholder() {
    constexpr int kSide = 64, kCell = 8;
    auto t = make<Texture>(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            t->pixels()[y * kSide + x] = ((x / kCell + y / kCell) % 2) ? 0xffff00ffu : 0xff000000u;
    return t;
}

TextureCache& TextureCache::get() {
    static TextureCache* cache = new TextureCache;
    return *cache;
}

namespace {
bool isAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// One key per file: "dir//x.png", "dir/x.png" and the asset name that
// leads there are the same picture.
std::string normalised(const std::string& path) {
    std::error_code ec;
    auto full = std::filesystem::absolute(path, ec);
    return (ec ? std::filesystem::path(path) : full).lexically_normal().string();
}

// The file's cache key, or "" for a missing asset (already reported).
std::string resolve(const std::string& nameOrPath) {
    std::string path = isAbsolute(nameOrPath) ? nameOrPath : FileUtils::get().fullPathForFilename(nameOrPath);
    return path.empty() ? path : normalised(path);
}
}  // namespace

Ptr<Texture> TextureCache::addImage(const std::string& nameOrPath) {
    std::string path = resolve(nameOrPath);
    if (path.empty()) return nullptr;  // already reported as a missing asset
    auto it = cache_.find(path);
    if (it != cache_.end()) return it->second;
    auto t = Texture::load(path);
    if (!t) {
        trace::errorOnce("unreadable:" + path, "cannot read image: " + nameOrPath);
        return nullptr;
    }
    cache_[path] = t;
    return t;
}

Ptr<Texture> TextureCache::find(const std::string& nameOrPath) const {
    std::string path = normalised(isAbsolute(nameOrPath) ? nameOrPath
                                                         : FileUtils::joinPath(FileUtils::get().assetRoot(), nameOrPath));
    auto it = cache_.find(path);
    return it == cache_.end() ? nullptr : it->second;
}

void TextureCache::removeAllTextures() { cache_.clear(); }

void TextureCache::removeUnusedTextures() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->second->referenceCount() == 1) it = cache_.erase(it);
        else ++it;
    }
}

}  // namespace eng
