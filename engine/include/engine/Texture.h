// Pictures in memory: 32-bit premultiplied pixels (the layout pixman calls
// a8r8g8b8), and the cache that loads them by file name.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Ref.h"
#include "engine/Types.h"

namespace eng {

// Which square blocks of a picture are wholly clear (every texel 0),
// wholly opaque or neither, with running sums of the blocks that are not opaque, so any run
// of blocks is asked at once.
struct BlockKinds {
    static constexpr int kSide = 8;
    enum Kind : uint8_t { Clear, Opaque, Mixed };
    int columns = 0, rows = 0;
    std::vector<uint8_t> kinds;  // one `Kind` a block, rows of blocks top-first
    // (columns + 1) x (rows + 1): see-through blocks above and left of each
    // corner; empty for kinds that keep changing (a picture drawn into).
    std::vector<uint32_t> seeThroughAbove;
    static std::shared_ptr<const BlockKinds> of(const uint32_t* pixels, int width, int height, const PixelBox& content);
    // From one `Kind` a block; nullptr when they do not fit the size.
    static std::shared_ptr<const BlockKinds> fromKinds(int width, int height, std::vector<uint8_t> kinds);
    bool allOpaque(const PixelBox& texels, int width, int height) const;
    const uint8_t* row(int texelY) const { return kinds.data() + size_t(texelY / kSide) * size_t(columns); }
};

// What each block of a picture drawn into holds (a render texture's),
// kept as it is drawn into rather than worked out over the whole picture
// at every change: the blocks a change touches are looked at again when
// next asked, and those an erase touches only stop counting as opaque
// (what was clear stays clear, the rest may now show through).
class DrawnBlocks {
public:
    // Every block looked at when first asked but those outside `drawn`,
    // which are clear.
    DrawnBlocks(int width, int height, const PixelBox& drawn);
    // Texels of `changed` may now be anything.
    void changed(const PixelBox& changed);
    // Texels of `changed` were drawn over by a call that only adds (never
    // takes alpha away): opaque blocks stay opaque, and those wholly inside
    // it that the call covers opaquely (a solid opaque colour, or opaque
    // texels of `source`, a picture `sourceWidth` x `sourceHeight` whose
    // texel (0, 0) is at `landX`, `landY`) are opaque now. Looked at no more
    // for that: a photo of an opaque figure is known without a scan.
    void drawnOver(const PixelBox& changed, bool solid, const BlockKinds* source, int sourceWidth, int sourceHeight,
                   int landX, int landY);
    // Texels of `erased` lost some of their alpha.
    void erased(const PixelBox& erased);
    // Every texel is clear.
    void allClear();
    // Up to date with `pixels` (nullptr: every texel clear).
    const BlockKinds& upToDate(const uint32_t* pixels);
    // As `BlockKinds::allOpaque`, once up to date.
    bool allOpaque(const PixelBox& texels) const;

private:
    // The blocks any texel of `texels` lies in, as a box of blocks.
    PixelBox blocksOf(const PixelBox& texels) const;
    void lookAt(const uint32_t* pixels, int bx, int by);

    int width_, height_;
    BlockKinds blocks_;
    // One a block changed since it was last looked at, within `unlooked_`
    // (in blocks).
    std::vector<uint8_t> unlookedBlocks_;
    PixelBox unlooked_;
    // Blocks that are not opaque.
    size_t seeThrough_ = 0;
    void setKind(uint8_t& kind, uint8_t now) {
        seeThrough_ += size_t(now != BlockKinds::Opaque) - size_t(kind != BlockKinds::Opaque);
        kind = now;
    }
};

class Texture : public Ref {
public:
    // Transparent. No storage is taken until its pixels are asked for.
    Texture(int width, int height);
    // Pixels left as they come, for a caller that writes every one of them.
    static Ptr<Texture> uninitialised(int width, int height);
    // From straight-alpha RGBA bytes (as image files hold them).
    static Ptr<Texture> fromStraightRGBA(int width, int height, const uint8_t* rgba, int pitch);
    // Decodes an image file; nullptr if it cannot be read.
    static Ptr<Texture> load(const std::string& path);
    // The picture shown for an asset that is missing: a loud checkerboard.
    static Ptr<Texture> placeholder();

    int width() const { return width_; }
    int height() const { return height_; }
    Size size() const { return {float(width_), float(height_)}; }
    // A picture the cache is still decoding has its size at once; asking
    // for its pixels waits for them. A picture that stores nothing takes
    // its pixels (all clear, or all its one pixel) when first asked.
    uint32_t* pixels() {
        awaitPixels();
        return pixels_.get();
    }
    const uint32_t* pixels() const {
        awaitPixels();
        return pixels_.get();
    }
    // Every pixel is fully clear and none is stored: made transparent or
    // decoded so, and not asked for its pixels since. Drawing it changes
    // no pixel under any blend, so it is not drawn at all.
    bool isUnstoredClear() const {
        awaitDecoded();
        return !pixels_ && unstoredPixel_ == 0;
    }
    int stride() const { return width_ * 4; }
    const std::string& path() const { return path_; }
    void setPath(std::string p) { path_ = std::move(p); }
    // Bumped whenever the pixels change, so cached derived pictures renew.
    uint64_t version() const { return version_; }
    // The pixels changed: all of them, or only those of `changed`.
    void touch() { touch({0, 0, width_, height_}); }
    void touch(const PixelBox& changed);
    // The same for a change that only took away (an erase): what was clear
    // stays clear, so the drawn box stays as it was.
    void touchTakenAway(const PixelBox& changed);
    // The same for a change that only drew over what was there (never
    // taking alpha away), covering it opaquely where `cover` says.
    struct Cover {
        bool solid = false;                // an opaque colour over all of it
        const Texture* picture = nullptr;  // or this picture's opaque texels,
        int landX = 0, landY = 0;          // its texel (0, 0) landing here
    };
    void touchDrawnOver(const PixelBox& changed, const Cover& cover);
    // The texels changed after `version`, as one box (empty when none).
    // Changes are kept in a few spans, each the union of its touches; the
    // renderer ends one every frame it draws the picture, so it hears of
    // them frame by frame. A version older than the spans kept gives the
    // whole picture.
    PixelBox changedSince(uint64_t version) const;
    // The same as a few boxes that together hold every texel changed (a
    // stroke across the picture is a band of boxes along it, not the box
    // around it all), appended to `out`.
    void changedPartsSince(uint64_t version, std::vector<PixelBox>& out) const;
    void endChangeSpan() const { spanOpen_ = false; }
    // A box outside which every texel is clear, as far as whoever draws
    // into the picture keeps it: the whole picture unless told otherwise
    // (a canvas tells it when it is made or cleared), widened by every
    // touch. Worked out with no look at the pixels.
    PixelBox drawnBox() const { return drawn_; }
    // Every texel was just made clear (or is, untouched since it was made).
    void noteAllClear() {
        drawn_ = {};
        if (drawnBlocks_) drawnBlocks_->allClear();
    }
    // Unique among all textures of the run, so a picture made where a freed
    // one lived is never mistaken for it.
    uint64_t serial() const { return serial_; }
    // Whether every pixel is fully opaque (worked out once per version).
    bool isOpaque() const;
    // The smallest box holding every texel that is not fully transparent
    // (worked out once per version); empty for a clear picture.
    PixelBox contentBox() const;
    // Whether every texel of `texels` is fully opaque (worked out once per
    // version, in blocks: a block with one see-through texel counts as
    // see-through, so the answer may be no for an opaque box, never yes for
    // one that is not). A picture a canvas draws into keeps its blocks as
    // it is drawn into, from the first time it is asked.
    bool opaqueOver(const PixelBox& texels) const;
    // A canvas draws into it (a render texture): its changes are all
    // touches, and `opaqueOver` keeps its blocks as they come.
    void noteDrawnInto() { drawnInto_ = true; }
    bool isDrawnInto() const { return drawnInto_; }
    // Keeps its blocks from now on, from every change as it comes, rather
    // than from the first time it is asked (a render texture, which is
    // photographed into and drawn whole).
    void keepBlocks() const;
    // What each block holds (worked out once per version); nullptr for a
    // picture wholly opaque or wholly clear. A picture drawn into always
    // has them, kept as it is drawn into.
    const BlockKinds* blockKinds() const;
    // Whether every texel is the same premultiplied pixel, and which
    // (worked out once per version, with the others).
    bool isUniform(uint32_t& pixel) const;

private:
    friend class TextureCache;
    void awaitDecoded() const {
        if (loading_) [[unlikely]]
            finishLoading();
    }
    void awaitPixels() const {
        if (loading_ || !pixels_) [[unlikely]]
            finishLoadingAndStore();
    }
    void finishLoading() const;
    void finishLoadingAndStore() const;

    struct Uninitialised {};
    Texture(int width, int height, Uninitialised);

    int width_, height_;
    // Null while a picture stores nothing (it is wholly clear, or one pixel
    // all over) or is still being decoded.
    mutable std::unique_ptr<uint32_t[]> pixels_;
    // What every texel is while none is stored: 0 (clear) but for a picture
    // decoded one pixel all over (a dimming layer), whose pixels are made
    // only when asked for (it is drawn as a solid colour).
    mutable uint32_t unstoredPixel_ = 0;
    std::string path_;
    uint64_t version_ = 0;
    uint64_t serial_;
    PixelBox drawn_;
    // Versions (after, upTo] changed the texels of `box`.
    struct Part {
        PixelBox box;
        long covered;  // about how many 16-texel squares its touches reach
    };
    struct Change {
        uint64_t after, upTo;
        PixelBox box;
        std::vector<Part> parts;  // within `box`, holding every touch
    };
    mutable std::vector<Change> changes_;
    static void addPart(std::vector<Part>& parts, const PixelBox& box);
    mutable bool spanOpen_ = false;
    mutable bool loading_ = false;  // its pixels are still being decoded
    // Whether it is opaque and what is not clear, worked out together once
    // per version (for a decoded picture, on the loader's thread).
    void summarisePixels() const;
    mutable uint64_t summaryVersion_ = ~uint64_t(0);
    mutable bool opaque_ = false;
    mutable PixelBox content_;
    mutable std::shared_ptr<const BlockKinds> blockKinds_;
    mutable bool uniform_ = false;
    mutable uint32_t uniformPixel_ = 0;
    bool drawnInto_ = false;
    // Made the first time a picture drawn into is asked what is opaque.
    mutable std::unique_ptr<DrawnBlocks> drawnBlocks_;
    const BlockKinds& keptBlocks() const;
    // `changed` cut to the picture (empty when none of it is inside).
    PixelBox within(const PixelBox& changed) const;
    // A new version whose changed texels are `box`, kept with the spans.
    void changeTexels(const PixelBox& box);
};

// Premultiplies `count` straight RGBA pixels (bytes r g b a) into packed
// a8r8g8b8, each channel rounded to nearest: round(c * a / 255).
void premultiplyRow(const uint8_t* rgba, uint32_t* out, int count);

class TextureCache {
public:
    static TextureCache& get();

    // By bare asset name or absolute path; cached by full path. A missing
    // or unreadable file logs one error and gives nullptr. Our own PNGs
    // are decoded on loader threads: the texture has its size at once and
    // its pixels when first asked for, or at the end of the frame.
    Ptr<Texture> addImage(const std::string& nameOrPath);
    // Waits for every picture still being decoded, in the order they were
    // asked for. One whose data turns out damaged is read the general way,
    // or else shows the placeholder with an error line, in that order, so
    // the event log is the same on any machine. The director calls it at
    // the end of every frame's update.
    void finishLoading();
    Ptr<Texture> find(const std::string& nameOrPath) const;
    // Drops only the cache's references: textures in use stay valid, and the
    // next load of a path reads the file again.
    void removeAllTextures();
    // Drops the textures no node holds.
    void removeUnusedTextures();
    size_t size() const { return cache_.size(); }

private:
    friend class Texture;
    class Loader;
    Loader& loader();
    void finishLoadingThrough(const Texture* texture);
    // What a failed decode leaves: the general way's pixels, or the
    // placeholder's, with the error line.
    static void recover(Texture& texture, const std::string& name);

    std::map<std::string, Ptr<Texture>> cache_;
};

}  // namespace eng
