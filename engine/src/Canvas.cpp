#include "engine/Canvas.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "engine/BlockOver.h"
#include "engine/FixedInverse.h"
#include "engine/MaskedColor.h"
#include "engine/RegionSearch.h"
#include "engine/ShiftedPicture.h"
#include "engine/SolidOver.h"
#include "engine/Sprite.h"
#include "engine/TurnedPicture.h"

namespace eng {

BlendOp blendOpFor(int src, int dst, bool* known) {
    using namespace blend;
    if (known) *known = true;
    if ((src == kOne || src == kSrcAlpha) && dst == kOneMinusSrcAlpha) return BlendOp::Over;
    if ((src == kSrcAlpha || src == kOne) && dst == kOne) return BlendOp::Add;
    if (src == kZero && dst == kOneMinusSrcAlpha) return BlendOp::Erase;
    if (known) *known = false;
    return BlendOp::Over;
}

namespace {

PixelBox intersect(const PixelBox& a, const PixelBox& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Pixels a rectangle of pixel space touches, or an empty box for one that
// is not finite or lies far outside any canvas.
constexpr float kFar = 1e7f;

PixelBox enclosing(const Rect& r) {
    if (!std::isfinite(r.minX()) || !std::isfinite(r.minY()) || !std::isfinite(r.maxX()) ||
        !std::isfinite(r.maxY()))
        return {};
    auto lo = [](float v) { return int(std::floor(std::clamp(v, -kFar, kFar))); };
    auto hi = [](float v) { return int(std::ceil(std::clamp(v, -kFar, kFar))); };
    return {lo(r.minX()), lo(r.minY()), hi(r.maxX()), hi(r.maxY())};
}

// Owns one reference to a pixman image.
class Image {
public:
    explicit Image(pixman_image_t* p = nullptr) : p_(p) {}
    ~Image() { if (p_) pixman_image_unref(p_); }
    Image(const Image&) = delete;
    Image(Image&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Image& operator=(Image&& o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    pixman_image_t* get() const { return p_; }

private:
    pixman_image_t* p_;
};

pixman_image_t* wrapTexels(const Texture& t, int x, int y, int w, int h) {
    auto* first = const_cast<uint32_t*>(t.pixels()) + size_t(y) * size_t(t.width()) + size_t(x);
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, first, t.stride());
}

// Rounded half up in double, where a float's value and the half are exact:
// lround's result for every float in [0, 1], without its library call (a
// frame's particles ask this four times each).
uint16_t channel16(float unit) {
    if (!(unit > 0)) return 0;
    return uint16_t(std::floor(double(std::min(unit, 1.0f) * 65535.0f) + 0.5));
}

// A solid premultiplied colour from straight RGBA and an extra alpha.
pixman_color_t premultipliedColor(Color4B c, float alpha) {
    float a = c.a / 255.0f * std::clamp(alpha, 0.0f, 1.0f);
    return {channel16(c.r / 255.0f * a), channel16(c.g / 255.0f * a), channel16(c.b / 255.0f * a),
            channel16(a)};
}

pixman_op_t pixmanOp(BlendOp op) {
    switch (op) {
        case BlendOp::Add: return PIXMAN_OP_ADD;
        case BlendOp::Erase: return PIXMAN_OP_OUT_REVERSE;
        case BlendOp::Over: break;
    }
    return PIXMAN_OP_OVER;
}

// Below this many covered pixels a picture is treated as collapsed (a
// rotation x of 90 degrees turns it into a line).
constexpr double kMinCoveredPixels = 0.25;
// A picture resampled along its axes is asked what it hides when its box
// is at least this part of the canvas (one over this many).
constexpr long kHidingShare = 4;

bool near(double v, double target) { return std::fabs(v - target) < 1e-4; }

int nearestEdge(float v) { return std::isfinite(v) ? int(std::lround(std::clamp(v, -kFar, kFar))) : 0; }

// The corners of a quadrilateral (pixels) from the top-left of `box`, in
// fixed point; false when out of range.
bool fixedCornersOf(const Vec2 (&corner)[4], const PixelBox& box, pixman_point_fixed_t (&fixedCorner)[4]) {
    constexpr float kFixedLimit = 30000;
    for (int i = 0; i < 4; ++i) {
        float x = corner[i].x - box.x0, y = corner[i].y - box.y0;
        if (!(std::fabs(x) < kFixedLimit && std::fabs(y) < kFixedLimit)) return false;
        fixedCorner[i] = {pixman_double_to_fixed(x), pixman_double_to_fixed(y)};
    }
    return true;
}

// An antialiased a8 mask, the size of `box`, of the quadrilateral with
// these corners (pixels, in order around it); empty when out of range.
Image coverageOf(const Vec2 (&corner)[4], const PixelBox& box) {
    pixman_point_fixed_t fixedCorner[4];
    if (!fixedCornersOf(corner, box, fixedCorner)) return Image();
    pixman_triangle_t halves[2] = {{fixedCorner[0], fixedCorner[1], fixedCorner[2]},
                                   {fixedCorner[0], fixedCorner[2], fixedCorner[3]}};
    Image coverage(pixman_image_create_bits(PIXMAN_a8, box.width(), box.height(), nullptr, 0));
    if (coverage.get()) pixman_add_triangles(coverage.get(), 0, 0, 2, halves);
    return coverage;
}

// How a picture of w x h texels lands on the canvas.
struct Placement {
    enum class Kind {
        Copy,     // whole pixels: a plain offset copy
        Scale,    // axis-aligned: a scaled copy with edges on whole pixels
        Turned,   // anything else: sampled, and cut by an antialiased outline
    } kind = Kind::Copy;
    PixelBox box;                  // the pixels drawn
    int offsetX = 0, offsetY = 0;  // Copy: where texel (0, 0) lands
    pixman_transform_t transform;  // Scale, Turned: from the box's (or whole's) pixels back to texels
    // Turned with hard edges: the picture is worked out whole, in pixels of
    // its own (`whole`, the corners and the transform) that land on the
    // canvas shifted by whole pixels, so one moved by whole pixels is the
    // same picture.
    bool shifted = false;
    int shiftX = 0, shiftY = 0;
    PixelBox whole;
    Affine local;                  // texels to its own pixels
    Vec2 corner[4];                // Turned: the picture's corners in pixels (its own, when shifted)
};

// `toPixels` maps texels (y down, from the picture's top-left) to canvas
// pixels. With `hardEdges` the picture ends at its outline, as if its edge
// texels went on (no fading into transparency where it is magnified);
// without, bilinear sampling fades it out over half a texel. False when
// nothing would show.
bool place(const Affine& toPixels, int w, int h, const PixelBox& clip, bool hardEdges, Placement& out) {
    double covered = std::fabs(double(toPixels.determinant())) * w * h;
    if (!(covered >= kMinCoveredPixels)) return false;

    bool axisAligned = toPixels.b == 0 && toPixels.c == 0;
    if (axisAligned && near(toPixels.a, 1) && near(toPixels.d, 1) && near(toPixels.tx, std::round(toPixels.tx)) &&
        near(toPixels.ty, std::round(toPixels.ty))) {
        out.kind = Placement::Kind::Copy;
        out.offsetX = int(std::lround(toPixels.tx));
        out.offsetY = int(std::lround(toPixels.ty));
        out.box = intersect({out.offsetX, out.offsetY, out.offsetX + w, out.offsetY + h}, clip);
        return !out.box.empty();
    }

    if (!hardEdges) {
        out.kind = axisAligned ? Placement::Kind::Scale : Placement::Kind::Turned;
        out.box = intersect(enclosing(toPixels.applyToRect({-0.5f, -0.5f, w + 1.0f, h + 1.0f})), clip);
    } else if (axisAligned) {
        out.kind = Placement::Kind::Scale;
        Rect bounds = toPixels.applyToRect({0, 0, float(w), float(h)});
        PixelBox full{nearestEdge(bounds.minX()), nearestEdge(bounds.minY()), nearestEdge(bounds.maxX()),
                      nearestEdge(bounds.maxY())};
        out.box = intersect(full, clip);
        // It is worked out in pixels of its own too, for a kept scaled copy
        // of what shows (the whole of it, or the part its clip leaves): the
        // same transform, as the fraction left is exact.
        if (!out.box.empty() && std::fabs(toPixels.tx) < kFar && std::fabs(toPixels.ty) < kFar) {
            out.shifted = true;
            out.shiftX = int(std::floor(toPixels.tx));
            out.shiftY = int(std::floor(toPixels.ty));
            out.local = toPixels;
            out.local.tx -= float(out.shiftX);
            out.local.ty -= float(out.shiftY);
            const PixelBox& shown = out.box;
            out.whole = {shown.x0 - out.shiftX, shown.y0 - out.shiftY, shown.x1 - out.shiftX, shown.y1 - out.shiftY};
        }
    } else {
        if (!(std::fabs(toPixels.tx) < kFar && std::fabs(toPixels.ty) < kFar)) return false;
        out.kind = Placement::Kind::Turned;
        out.shifted = true;
        out.shiftX = int(std::floor(toPixels.tx));
        out.shiftY = int(std::floor(toPixels.ty));
        out.local = toPixels;
        out.local.tx -= float(out.shiftX);  // exact: only the fraction is left
        out.local.ty -= float(out.shiftY);
        out.whole = enclosing(out.local.applyToRect({0, 0, float(w), float(h)}));
        PixelBox onCanvas{out.whole.x0 + out.shiftX, out.whole.y0 + out.shiftY, out.whole.x1 + out.shiftX,
                          out.whole.y1 + out.shiftY};
        out.box = intersect(onCanvas, clip);
        out.corner[0] = out.local.apply({0, 0});
        out.corner[1] = out.local.apply({float(w), 0});
        out.corner[2] = out.local.apply({float(w), float(h)});
        out.corner[3] = out.local.apply({0, float(h)});
    }
    if (out.box.empty()) return false;

    const Affine& from = out.shifted ? out.local : toPixels;
    const PixelBox& origin = out.shifted ? out.whole : out.box;
    pixman_f_transform forward;
    pixman_f_transform_init_identity(&forward);
    forward.m[0][0] = from.a;
    forward.m[0][1] = from.c;
    forward.m[0][2] = double(from.tx) - origin.x0;
    forward.m[1][0] = from.b;
    forward.m[1][1] = from.d;
    forward.m[1][2] = double(from.ty) - origin.y0;
    // Out of fixed-point range only for pictures squeezed almost flat.
    return fixedInverse(forward, out.transform);
}

// Applies a placement to a source or mask image and returns the offset to
// composite from.
void applyPlacement(pixman_image_t* image, const Placement& p, bool hardEdges, int& fromX, int& fromY) {
    if (p.kind == Placement::Kind::Copy) {
        fromX = p.box.x0 - p.offsetX;
        fromY = p.box.y0 - p.offsetY;
        return;
    }
    pixman_image_set_transform(image, &p.transform);
    pixman_image_set_filter(image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    if (hardEdges) pixman_image_set_repeat(image, PIXMAN_REPEAT_PAD);
    fromX = fromY = 0;
}

// --- tinted copies ---

uint32_t div255(uint32_t v) { return (v + 127) / 255; }

Ptr<Texture> makeTintedCopy(const Texture& source, Color3B tint) {
    auto copy = make<Texture>(source.width(), source.height());
    const uint32_t* in = source.pixels();
    uint32_t* out = copy->pixels();
    size_t n = size_t(source.width()) * size_t(source.height());
    for (size_t i = 0; i < n; ++i) {
        uint32_t p = in[i];
        uint32_t r = div255(((p >> 16) & 0xff) * tint.r);
        uint32_t g = div255(((p >> 8) & 0xff) * tint.g);
        uint32_t b = div255((p & 0xff) * tint.b);
        out[i] = (p & 0xff000000u) | (r << 16) | (g << 8) | b;
    }
    return copy;
}

struct TintedCopy {
    Ptr<const Texture> source;
    Color3B tint;
    uint64_t version = 0;
    Ptr<Texture> copy;
    uint64_t lastUse = 0;
};

// Small enough for a linear search; kept in insertion order, so nothing
// depends on addresses.
std::vector<TintedCopy>& tintedCopies() {
    static std::vector<TintedCopy> copies;
    return copies;
}

constexpr size_t kMaxTintedCopies = 64;
// A tint that changes every frame (a tint-to action) keeps the newest ones.
constexpr int kMaxTintsPerTexture = 2;

Ptr<Texture> tintedCopy(const Texture& source, Color3B tint) {
    // A texture nobody holds by reference (one on the stack) cannot be kept.
    if (source.referenceCount() == 0) return makeTintedCopy(source, tint);

    static uint64_t clock = 0;
    ++clock;
    auto& copies = tintedCopies();
    int sameSource = 0;
    auto oldestOfSource = copies.end();
    for (auto it = copies.begin(); it != copies.end(); ++it) {
        if (it->source.get() != &source) continue;
        if (it->tint == tint && it->version == source.version()) {
            it->lastUse = clock;
            return it->copy;
        }
        ++sameSource;
        if (oldestOfSource == copies.end() || it->lastUse < oldestOfSource->lastUse) oldestOfSource = it;
    }
    if (sameSource >= kMaxTintsPerTexture) {
        copies.erase(oldestOfSource);
    } else if (copies.size() >= kMaxTintedCopies) {
        copies.erase(std::min_element(copies.begin(), copies.end(),
                                      [](auto& x, auto& y) { return x.lastUse < y.lastUse; }));
    }
    TintedCopy entry{Ptr<const Texture>(&source), tint, source.version(), makeTintedCopy(source, tint), clock};
    copies.push_back(entry);
    return entry.copy;
}

bool isWhite(Color3B c) { return c.r == 255 && c.g == 255 && c.b == 255; }

// --- turned and scaled copies ---

// A turned picture, resampled and cut by its antialiased outline, or a
// scaled one, resampled, in pixels of its own; kept while its source, tint
// and transform (up to a shift by whole pixels) stay the same, so drawing
// it again is a plain offset copy.
struct TurnedCopy {
    uint64_t serial = 0, version = 0;
    Color3B tint;
    int x0 = 0, y0 = 0, w = 0, h = 0;  // the texels drawn
    Affine local;
    PixelBox whole;
    std::shared_ptr<Image> picture;
    // What its blocks hold, so it is drawn block by block like a picture
    // from a file (nullptr: opaque throughout, or drawn by pixman).
    std::shared_ptr<const BlockKinds> blocks;
    bool opaque = false;
    size_t bytes = 0;
    uint64_t lastUse = 0;
};

// A turned or scaled picture as drawn from: its pixels and, for a kept
// one, its blocks.
struct Resampled {
    std::shared_ptr<Image> picture;
    std::shared_ptr<const BlockKinds> blocks;
    bool opaque = false;  // with `blocks` unset: drawn block by block as opaque
    explicit operator bool() const { return picture != nullptr; }
};

// Works out what the blocks of a kept copy hold (its pixels are
// premultiplied, rows packed).
void summariseBlocks(TurnedCopy& c) {
    pixman_image_t* image = c.picture->get();
    const int w = pixman_image_get_width(image), h = pixman_image_get_height(image);
    if (pixman_image_get_stride(image) != w * 4) return;
    const uint32_t* p = pixman_image_get_data(image);
    uint32_t all = 0xff000000u;
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) all &= p[i];
    c.opaque = (all & 0xff000000u) == 0xff000000u;
    if (!c.opaque) c.blocks = BlockKinds::of(p, w, h, {0, 0, w, h});
}

// What the copies may hold in all; the oldest go first. Enough for every
// turned picture of a busy screen.
constexpr size_t kMaxTurnedBytes = 24u << 20;
constexpr size_t kMaxTurnedCopies = 256;

std::vector<TurnedCopy>& turnedCopies() {
    static std::vector<TurnedCopy> copies;
    return copies;
}

// Pictures drawn once so far (their keys alone), the newest last: scaled
// ones, and turned ones as many as there may be kept copies, so that a
// turn played over and over (a swaying flame) is kept from its second
// round on when its copies fit, and one longer (a light swinging for
// seconds) is drawn straight.
struct SeenOnce {
    size_t most;
    std::deque<TurnedCopy> keys;
};

SeenOnce& seenOnce(Placement::Kind kind) {
    static SeenOnce scaled{64, {}}, turned{kMaxTurnedCopies, {}};
    return kind == Placement::Kind::Scale ? scaled : turned;
}

bool sameAffine(const Affine& x, const Affine& y) {
    return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.tx == y.tx && x.ty == y.ty;
}

// A turned picture through its outline, outlined and sampled by hand
// (pixman's bytes, several times faster than its general path); null
// where pixman has to draw it.
std::shared_ptr<Image> makeTurnedByHand(const Texture& picture, int x0, int y0, int w, int h,
                                        const pixman_point_fixed_t (&corner)[4], const Placement& where) {
    const int width = where.whole.width(), height = where.whole.height();
    thread_local std::vector<uint8_t> coverage;
    thread_local std::vector<CoverageRow> rows;
    coverage.resize(size_t(width) * size_t(height));
    if (!outlineCoverage(corner, width, height, coverage.data(), width, rows)) return nullptr;
    auto out = std::make_shared<Image>(pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, nullptr, 0));
    if (!out->get()) return nullptr;
    auto* pixels = reinterpret_cast<uint32_t*>(pixman_image_get_data(out->get()));
    const int stride = pixman_image_get_stride(out->get()) / 4;
    if (!sampleThroughCoverage(picture, {x0, y0, x0 + w, y0 + h}, where.transform, coverage.data(), width, rows, pixels,
                               stride))
        return nullptr;
    return out;
}

// A scaled picture sampled by hand (pixman's bytes); null where pixman
// has to draw it.
std::shared_ptr<Image> makeScaledByHand(const Texture& picture, int x0, int y0, int w, int h, const Placement& where) {
    const int width = where.whole.width(), height = where.whole.height();
    auto out = std::make_shared<Image>(pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, nullptr, 0));
    if (!out->get()) return nullptr;
    auto* pixels = reinterpret_cast<uint32_t*>(pixman_image_get_data(out->get()));
    if (pixman_image_get_stride(out->get()) != width * 4) return nullptr;
    pixman_region32_t all;
    pixman_region32_init_rect(&all, 0, 0, unsigned(width), unsigned(height));
    const uint32_t* first = picture.pixels() + size_t(y0) * size_t(picture.width()) + size_t(x0);
    const bool drawn = drawScaledPicture(pixels, width, all, {0, 0, width, height}, where.transform, first,
                                         picture.width(), w, h, true, 255);
    pixman_region32_fini(&all);
    return drawn ? out : nullptr;
}

// Draws the picture (turned: through its outline) into an image of its
// own, the size of the placement's whole.
std::shared_ptr<Image> makeTurned(const Texture& picture, int x0, int y0, int w, int h, const Placement& where) {
    if (where.kind == Placement::Kind::Turned) {
        pixman_point_fixed_t corner[4];
        if (!fixedCornersOf(where.corner, where.whole, corner)) return nullptr;
        if (auto byHand = makeTurnedByHand(picture, x0, y0, w, h, corner, where)) return byHand;
    }
    if (where.kind == Placement::Kind::Scale) {
        if (auto byHand = makeScaledByHand(picture, x0, y0, w, h, where)) return byHand;
    }
    Image src(wrapTexels(picture, x0, y0, w, h));
    if (!src.get()) return nullptr;
    pixman_image_set_transform(src.get(), &where.transform);
    pixman_image_set_filter(src.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(src.get(), PIXMAN_REPEAT_PAD);
    Image outline;
    if (where.kind == Placement::Kind::Turned) {
        outline = coverageOf(where.corner, where.whole);
        if (!outline.get()) return nullptr;
    }
    auto out = std::make_shared<Image>(
        pixman_image_create_bits(PIXMAN_a8r8g8b8, where.whole.width(), where.whole.height(), nullptr, 0));
    if (!out->get()) return nullptr;
    pixman_image_composite32(PIXMAN_OP_SRC, src.get(), outline.get(), out->get(), 0, 0, 0, 0, 0, 0,
                             where.whole.width(), where.whole.height());
    return out;
}

// Drops the copies used longest ago until `bytes` and `count` more fit.
void keepWithinBounds(std::vector<TurnedCopy>& copies, size_t bytes, size_t count) {
    size_t held = bytes;
    for (const TurnedCopy& c : copies) held += c.bytes;
    while (!copies.empty() && (held > kMaxTurnedBytes || copies.size() + count > kMaxTurnedCopies)) {
        auto oldest = std::min_element(copies.begin(), copies.end(),
                                       [](const TurnedCopy& a, const TurnedCopy& b) { return a.lastUse < b.lastUse; });
        held -= oldest->bytes;
        copies.erase(oldest);
    }
}

// `source` is the untinted texture the key names; `picture` what is drawn.
Resampled turnedCopy(const Texture& source, const Texture& picture, Color3B tint, int x0, int y0, int w, int h,
                     const Placement& where, bool keepAtOnce) {
    static uint64_t clock = 0;
    ++clock;
    auto same = [&](const TurnedCopy& c) {
        return c.serial == source.serial() && c.version == source.version() && c.tint == tint && c.x0 == x0 &&
               c.y0 == y0 && c.w == w && c.h == h && sameAffine(c.local, where.local) && c.whole == where.whole;
    };
    auto& copies = turnedCopies();
    for (TurnedCopy& c : copies)
        if (same(c)) {
            c.lastUse = clock;
            return {c.picture, c.blocks, c.opaque};
        }
    const size_t bytes = size_t(where.whole.width()) * size_t(where.whole.height()) * 4;
    // Too large to keep: drawn straight.
    if (bytes > kMaxTurnedBytes / 4) return {};
    TurnedCopy entry{source.serial(), source.version(), tint, x0, y0, w, h, where.local, where.whole, nullptr, nullptr,
                     false, 0, clock};
    // A picture is kept from the second time it is drawn so (the next
    // frame, when it stays as it is): one being zoomed or turned (a
    // swinging light, a spinning button), or stamped once, is drawn
    // straight, only where the frame is damaged, and takes no kept copy's
    // place.
    SeenOnce& seen = seenOnce(where.kind);
    auto it = std::find_if(seen.keys.begin(), seen.keys.end(), same);
    if (it == seen.keys.end() && !keepAtOnce) {
        if (seen.keys.size() >= seen.most) seen.keys.pop_front();
        seen.keys.push_back(entry);
        return {};
    }
    if (it != seen.keys.end()) seen.keys.erase(it);
    entry.picture = makeTurned(picture, x0, y0, w, h, where);
    if (!entry.picture) return {};
    summariseBlocks(entry);
    entry.bytes = bytes;
    keepWithinBounds(copies, bytes, 1);
    copies.push_back(entry);
    return {entry.picture, entry.blocks, entry.opaque};
}

}  // namespace

void releaseUnusedTintedCopies() {
    auto& copies = tintedCopies();
    std::erase_if(copies, [](const TintedCopy& c) { return c.source->referenceCount() == 1; });
}

struct Canvas::Impl {
    Image target;
    Affine designToPixels;
    PixelBox whole;
    std::vector<PixelBox> clips;
    // The damage drawing is limited to, while there is one.
    bool limited = false;
    pixman_region32_t limit;
    // The same as tiles, when it is whole tiles (the renderer's damage is).
    RegionTiles limitTiles;
    // The call being replayed, and whether its box lies wholly inside the
    // damage (asked once per call).
    const DrawOp* replaying = nullptr;
    bool replayedInside = false;

    const PixelBox& clip() const { return clips.empty() ? whole : clips.back(); }
    ~Impl() {
        if (limited) pixman_region32_fini(&limit);
    }
};

Canvas::Canvas(int widthPixels, int heightPixels, float unitScale)
    : impl_(std::make_unique<Impl>()),
      width_(std::max(widthPixels, 0)),
      height_(std::max(heightPixels, 0)),
      unitScale_(unitScale > 0 ? unitScale : 1),
      texture_(make<Texture>(width_, height_)) {
    // pixman refuses a zero-sized image; such a canvas simply draws nothing.
    if (width_ > 0 && height_ > 0) impl_->target = Image(wrapTexels(*texture_, 0, 0, width_, height_));
    impl_->designToPixels = {unitScale_, 0, 0, -unitScale_, 0, float(height_)};
    impl_->whole = {0, 0, width_, height_};
    // Clear, and every later change touches the texels it draws.
    texture_->noteAllClear();
    texture_->noteDrawnInto();
}

Canvas::~Canvas() = default;

uint32_t* Canvas::pixels() {
    texture_->touch();
    blank_ = false;
    return texture_->pixels();
}

namespace {
uint32_t premultipliedPixel(Color4B straight) {
    uint32_t a = straight.a;
    return (a << 24) | (div255(straight.r * a) << 16) | (div255(straight.g * a) << 8) | div255(straight.b * a);
}
}  // namespace

void Canvas::clear(Color4B straight) {
    if (straight.a == 0) {
        // Outside what was drawn it is clear already: a scratch layer
        // cleared over and over costs only what was drawn into it, and
        // damages only that.
        fill(texture_->drawnBox(), straight);
        texture_->noteAllClear();
        blank_ = true;
        return;
    }
    fill(impl_->whole, straight);
    blank_ = false;
}

void Canvas::fill(const PixelBox& box, Color4B straight) {
    PixelBox inside = intersect(box, impl_->whole);
    if (inside.empty()) return;
    uint32_t p = premultipliedPixel(straight);
    // pixman's fill is several times faster than a plain loop; it takes the
    // stride in 32-bit words.
    if (!pixman_fill(texture_->pixels(), texture_->stride() / 4, 32, inside.x0, inside.y0, inside.width(),
                     inside.height(), p)) {
        for (int y = inside.y0; y < inside.y1; ++y) {
            uint32_t* row = texture_->pixels() + size_t(y) * size_t(width_);
            std::fill(row + inside.x0, row + inside.x1, p);
        }
    }
    if (p != 0) blank_ = false;
    texture_->touch(inside);
}

void Canvas::copyFrom(const Canvas& source, const std::vector<PixelBox>& boxes) {
    if (source.width_ != width_ || source.height_ != height_ || &source == this) return;
    for (const PixelBox& b : boxes) {
        PixelBox inside = intersect(b, impl_->whole);
        if (inside.empty()) continue;
        for (int y = inside.y0; y < inside.y1; ++y) {
            size_t at = size_t(y) * size_t(width_) + size_t(inside.x0);
            std::memcpy(texture_->pixels() + at, source.pixels() + at, size_t(inside.width()) * sizeof(uint32_t));
        }
        blank_ = blank_ && source.blank_;
        texture_->touch(inside);
    }
}

bool Canvas::meetsLimit(const PixelBox& box) const {
    return impl_->limitTiles.usable() && !box.empty() ? impl_->limitTiles.meets(box) : regionMeets(impl_->limit, box);
}

bool Canvas::limitCovers(const PixelBox& box) const {
    return impl_->limitTiles.usable() && !box.empty() ? impl_->limitTiles.covers(box) : regionCovers(impl_->limit, box);
}

const std::vector<PixelBox>& Canvas::inLimit(const PixelBox& box) const {
    // Asked for every picture drawn: the lists are kept, not made again.
    std::vector<PixelBox>& inside = limitParts_;
    inside.clear();
    if (impl_->limited) {
        regionPartsOf(impl_->limit, box, inside);
    } else {
        inside.push_back(box);
    }
    if (!hiddenBy_) return inside;
    // Each box by rows of tiles, in runs of the tiles not left out.
    const int side = hiddenSide_;
    const std::vector<int>& by = *hiddenBy_;
    std::vector<PixelBox>& shown = shownParts_;
    shown.clear();
    const auto hidden = [this](int call) { return call > hiddenCall_ && call < hiddenBelow_; };
    for (const PixelBox& b : inside)
        for (int ty = b.y0 / side; ty * side < b.y1; ++ty) {
            const int* row = by.data() + size_t(ty) * size_t(hiddenColumns_);
            const int y0 = std::max(b.y0, ty * side), y1 = std::min(b.y1, (ty + 1) * side);
            for (int tx = b.x0 / side; tx * side < b.x1;) {
                if (hidden(row[tx])) {
                    ++tx;
                    continue;
                }
                int end = tx + 1;
                while (end * side < b.x1 && !hidden(row[end])) ++end;
                shown.push_back({std::max(b.x0, tx * side), y0, std::min(b.x1, end * side), y1});
                tx = end;
            }
        }
    return shown;
}

bool Canvas::hidesSomeOf(const PixelBox& box) const {
    if (!hiddenBy_ || box.empty()) return false;
    PixelBox within = intersect(box, impl_->whole);
    if (impl_->limited) {
        const pixman_box32_t* e = pixman_region32_extents(&impl_->limit);
        within = intersect(within, {e->x1, e->y1, e->x2, e->y2});
    }
    if (within.empty()) return false;
    const int side = hiddenSide_;
    const int x0 = within.x0 / side, x1 = (within.x1 + side - 1) / side;
    for (int ty = within.y0 / side; ty * side < within.y1; ++ty) {
        const int* row = hiddenBy_->data() + size_t(ty) * size_t(hiddenColumns_);
        for (int tx = x0; tx < x1; ++tx)
            if (row[tx] > hiddenCall_ && row[tx] < hiddenBelow_) return true;
    }
    return false;
}

void Canvas::limitTo(const std::vector<PixelBox>* boxes) {
    if (impl_->limited) {
        pixman_region32_fini(&impl_->limit);
        impl_->limited = false;
        impl_->limitTiles.clear();
    }
    if (!boxes) {
        if (impl_->target.get()) pixman_image_set_clip_region32(impl_->target.get(), nullptr);
        return;
    }
    std::vector<pixman_box32_t> rects;
    rects.reserve(boxes->size());
    for (const PixelBox& b : *boxes)
        if (!b.empty()) rects.push_back({b.x0, b.y0, b.x1, b.y1});
    pixman_region32_init_rects(&impl_->limit, rects.data(), int(rects.size()));
    impl_->limited = true;
    // Tiles of the renderer's size.
    impl_->limitTiles.build(*boxes, width_, height_, 16);
    if (impl_->target.get()) pixman_image_set_clip_region32(impl_->target.get(), &impl_->limit);
}

void Canvas::widenLimit(const std::vector<PixelBox>& boxes) {
    if (!impl_->limited || boxes.empty()) return;
    std::vector<pixman_box32_t> rects;
    rects.reserve(boxes.size());
    for (const PixelBox& b : boxes)
        if (!b.empty()) rects.push_back({b.x0, b.y0, b.x1, b.y1});
    pixman_region32_t more;
    pixman_region32_init_rects(&more, rects.data(), int(rects.size()));
    pixman_region32_union(&impl_->limit, &impl_->limit, &more);
    pixman_region32_fini(&more);
    if (impl_->limitTiles.usable()) impl_->limitTiles.add(boxes);
    if (impl_->target.get()) pixman_image_set_clip_region32(impl_->target.get(), &impl_->limit);
}

// --- drawing calls ---

bool DrawOp::sameDrawing(const DrawOp& o) const {
    auto sameAffine = [](const Affine& x, const Affine& y) {
        return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.tx == y.tx && x.ty == y.ty;
    };
    return kind == o.kind && textureSerial == o.textureSerial && textureVersion == o.textureVersion &&
           source == o.source && sameAffine(transform, o.transform) && size == o.size && tint == o.tint &&
           color == o.color && alpha == o.alpha && op == o.op && flipX == o.flipX && flipY == o.flipY &&
           clip == o.clip && box == o.box;
}

bool DrawOp::sameButPixels(const DrawOp& o) const {
    if (kind == Kind::Fill || textureSerial != o.textureSerial || textureVersion == o.textureVersion) return false;
    // A picture drawn only around what it shows reaches further once more
    // is drawn into it; that is within its changed texels too. A box that
    // shrank is not: what it left would not be drawn again.
    if (intersect(o.box, box) != o.box) return false;
    DrawOp same = o;
    same.textureVersion = textureVersion;
    same.box = box;
    return sameDrawing(same);
}

bool DrawOp::hidesAll(const PixelBox& pixels) const {
    if (!hides || pixels.empty() || intersect(pixels, box) != pixels) return false;
    if (kind == Kind::Fill) return true;
    if (kind != Kind::Texture || !texture) return false;
    if (resampling.on()) [[unlikely]]
        return resampledHidesAll(pixels);
    return texture->opaqueOver({pixels.x0 - landX, pixels.y0 - landY, pixels.x1 - landX, pixels.y1 - landY});
}

void DrawOp::Resampling::texelsUnder(int from, int to, float perPixel, float at, int& first, int& end) {
    // Each pixel blends the two texels each way around its sample point.
    const double a = from * double(perPixel) + at, b = (to - 1) * double(perPixel) + at;
    first = int(std::floor(std::min(a, b) - 0.5)) - 1;
    end = int(std::floor(std::max(a, b) - 0.5)) + 3;
}

bool DrawOp::resampledHidesAll(const PixelBox& pixels) const {
    PixelBox texels;
    resampling.across(pixels.x0, pixels.x1, texels.x0, texels.x1);
    resampling.down(pixels.y0, pixels.y1, texels.y0, texels.y1);
    texels = intersect(texels, resampling.sampled);
    return !texels.empty() && texture->opaqueOver(texels);
}

size_t DrawOp::hash(bool withVersion) const {
    // The fields that most often tell calls apart, mixed a word at a time
    // (a frame's particles are hashed a few times each); equal hashes are
    // compared in full, so this only spreads calls apart.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) {
        h = (h ^ v) * 0x9e3779b97f4a7c15ull;
        h ^= h >> 29;
    };
    auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return uint64_t(u);
    };
    mix(uint64_t(kind) | uint64_t(op) << 8 | uint64_t(flipX) << 16 | uint64_t(flipY) << 17);
    mix(textureSerial);
    if (withVersion) mix(textureVersion);
    mix(bits(transform.tx) | bits(transform.ty) << 32);
    mix(bits(transform.a) | bits(transform.d) << 32);
    if (withVersion) mix(uint64_t(uint32_t(box.x0)) | uint64_t(uint32_t(box.y0)) << 32);
    mix(uint64_t(color.r) | uint64_t(color.g) << 8 | uint64_t(color.b) << 16 | uint64_t(color.a) << 24 |
        bits(alpha) << 32);
    return size_t(h);
}

namespace {

// Texels of the drawn part of a texture call, rounded to whole texels.
struct TexelPart {
    int x0, y0, w, h;
};

TexelPart texelPart(const Texture& texture, const Rect& source) {
    auto texel = [](float v, int limit) { return std::clamp(int(std::lround(v)), 0, limit); };
    int x0 = texel(source.minX(), texture.width()), x1 = texel(source.maxX(), texture.width());
    int y0 = texel(source.minY(), texture.height()), y1 = texel(source.maxY(), texture.height());
    return {x0, y0, x1 - x0, y1 - y0};
}

Affine texelsToLocalOf(const TexelPart& part, bool flipX, bool flipY) {
    // Texels of the drawn part (y down) into its local space (y up).
    return {flipX ? -1.0f : 1.0f, 0, 0, flipY ? 1.0f : -1.0f, flipX ? float(part.w) : 0, flipY ? 0 : float(part.h)};
}

// A picture of one pixel all over (a dimming layer) lands, copied or
// scaled with hard edges, as that pixel on every pixel it covers: drawn as
// a solid colour, tinted and faded as pixman would the picture (its fade a
// plain mask, rounded the same way), several times faster than a
// full-screen picture composited pixel by pixel.
void drawUniform(pixman_image_t* target, const PixelBox& box, uint32_t pixel, Color3B tint, float alpha,
                 BlendOp blend, uint32_t* pixels, int width, const std::vector<PixelBox>& parts) {
    auto times = [](uint32_t channel, uint32_t by) {
        uint32_t t = channel * by + 0x80;
        return ((t >> 8) + t) >> 8;
    };
    uint32_t a = pixel >> 24, r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
    if (!isWhite(tint)) {
        r = div255(r * tint.r);
        g = div255(g * tint.g);
        b = div255(b * tint.b);
    }
    if (alpha < 1) {
        const uint32_t fade = channel16(alpha) >> 8;
        a = times(a, fade);
        r = times(r, fade);
        g = times(g, fade);
        b = times(b, fade);
    }
    pixman_op_t op = pixmanOp(blend);
    if (op == PIXMAN_OP_OVER && a == 255) op = PIXMAN_OP_SRC;
    if (op == PIXMAN_OP_OVER) {
        // See-through over the whole frame: by hand, pixman's arithmetic.
        overSolid(pixels, width, parts.data(), int(parts.size()), a << 24 | r << 16 | g << 8 | b);
        return;
    }
    // pixman takes a solid colour's top eight bits of each channel.
    pixman_color_t colour{uint16_t(r * 257), uint16_t(g * 257), uint16_t(b * 257), uint16_t(a * 257)};
    Image solid(pixman_image_create_solid_fill(&colour));
    pixman_image_composite32(op, solid.get(), nullptr, target, 0, 0, 0, 0, box.x0, box.y0, box.width(),
                             box.height());
}

// An erase through a scaled picture takes only its alpha (and its
// opacity): sampled by hand with pixman's positions, weights and rounding,
// as pixman's general path would, which fetches all four channels and
// takes several times as long (a brush stroke stamps hundreds of them).
// False, with nothing drawn, where pixman has to draw it.
bool eraseThroughAlpha(uint32_t* target, int targetWidth, const pixman_region32_t* limit, const Texture& picture,
                       const TexelPart& part, const Placement& where, float alpha) {
    // The pixels the transform counts from.
    PixelBox origin = where.box;
    if (where.shifted)
        origin = {where.whole.x0 + where.shiftX, where.whole.y0 + where.shiftY, where.whole.x1 + where.shiftX,
                  where.whole.y1 + where.shiftY};
    // Black through the picture is the picture's alpha; an opacity below 1
    // is the plain mask pixman would multiply it by.
    pixman_color_t through{0, 0, 0, alpha < 1 ? channel16(alpha) : uint16_t(0xffff)};
    pixman_region32_t region;
    pixman_region32_init_rect(&region, where.box.x0, where.box.y0, unsigned(where.box.width()),
                              unsigned(where.box.height()));
    if (limit) pixman_region32_intersect(&region, &region, limit);
    PixelBox texels{part.x0, part.y0, part.x0 + part.w, part.y0 + part.h};
    bool drawn = drawThroughMask(target, targetWidth, region, origin, where.transform, picture, through,
                                 BlendOp::Erase, Edges::Extend, &texels);
    pixman_region32_fini(&region);
    return drawn;
}

// A turned picture drawn straight onto the canvas by hand, where it lands
// and the damage allows: the pixels its kept copy draws. False, with
// nothing drawn, where pixman has to draw it.
bool drawTurnedStraight(uint32_t* target, int targetWidth, const pixman_region32_t* limit, const Texture& picture,
                        const TexelPart& part, const Placement& where, float alpha, BlendOp op) {
    pixman_point_fixed_t corner[4];
    if (!fixedCornersOf(where.corner, where.whole, corner)) return false;
    const int width = where.whole.width(), height = where.whole.height();
    thread_local std::vector<uint8_t> coverage;
    thread_local std::vector<CoverageRow> rows;
    coverage.resize(size_t(width) * size_t(height));
    if (!outlineCoverage(corner, width, height, coverage.data(), width, rows)) return false;
    pixman_region32_t region;
    pixman_region32_init_rect(&region, where.box.x0, where.box.y0, unsigned(where.box.width()),
                              unsigned(where.box.height()));
    if (limit) pixman_region32_intersect(&region, &region, limit);
    // The opacity as pixman takes its plain mask: the top byte of its alpha.
    const uint32_t fade = alpha < 1 ? uint32_t(channel16(alpha) >> 8) : 0xffu;
    const bool drawn = drawThroughCoverage(picture, {part.x0, part.y0, part.x0 + part.w, part.y0 + part.h},
                                           where.transform, coverage.data(), width, rows, target, targetWidth, region,
                                           where.whole.x0 + where.shiftX, where.whole.y0 + where.shiftY, op, fade);
    pixman_region32_fini(&region);
    return drawn;
}

// A texture the caller made on the stack has no count to hold it by; a
// kept call draws a counted copy of it.
Ptr<const Texture> holdable(const Texture& t) {
    if (t.referenceCount() > 0) return Ptr<const Texture>(&t);
    auto copy = make<Texture>(t.width(), t.height());
    std::copy(t.pixels(), t.pixels() + size_t(t.width()) * size_t(t.height()), copy->pixels());
    return copy;
}

}  // namespace

void Canvas::drawTexture(const Texture& texture, const Rect& source, const Affine& toCanvas, Color3B tint,
                         float alpha, BlendOp op, bool flipX, bool flipY) {
    // A canvas cannot be its own source: pixman reads and writes it at once.
    if (!impl_->target.get() || !(alpha > 0) || &texture == texture_.get()) return;
    DrawOp d;
    d.kind = DrawOp::Kind::Texture;
    d.texture = nullptr;
    d.textureSerial = texture.serial();
    d.textureVersion = texture.version();
    d.source = source;
    d.transform = toCanvas;
    d.tint = tint;
    d.alpha = alpha;
    d.op = op;
    d.flipX = flipX;
    d.flipY = flipY;
    submit(d, &texture);
}

void Canvas::fillRect(Size size, const Affine& toCanvas, Color4B straight, float alpha) {
    if (!impl_->target.get() || size.width <= 0 || size.height <= 0) return;
    DrawOp d;
    d.kind = DrawOp::Kind::Fill;
    d.size = size;
    d.transform = toCanvas;
    d.color = straight;
    d.alpha = alpha;
    submit(d, nullptr);
}

void Canvas::drawMaskedColor(const Texture& mask, const Affine& toCanvas, Color4B straight, BlendOp op) {
    if (!impl_->target.get() || mask.width() <= 0 || mask.height() <= 0 || &mask == texture_.get()) return;
    DrawOp d;
    d.kind = DrawOp::Kind::MaskedColor;
    d.textureSerial = mask.serial();
    d.textureVersion = mask.version();
    d.transform = toCanvas;
    d.color = straight;
    d.op = op;
    submit(d, &mask);
}

void Canvas::submit(DrawOp& d, const Texture* picture) {
    d.clip = impl_->clip();
    d.owner = owner_;
    if (!recording_) {
        run(d, picture, true);
        return;
    }
    if (!run(d, picture, false)) return;
    if (picture) d.texture = holdable(*picture);
    recording_->push_back(std::move(d));
}

void Canvas::replay(const DrawOp& d) {
    if (!impl_->target.get()) return;
    if (d.kind != DrawOp::Kind::Fill && !d.texture) return;
    // Calls wholly outside the damage are skipped before any work.
    if (impl_->limited && !meetsLimit(d.box)) return;
    // A particle asks once whether the damage holds it wholly (most do).
    impl_->replayedInside = !impl_->limited;
    if (impl_->limited && d.kind == DrawOp::Kind::MaskedColor) impl_->replayedInside = limitCovers(d.box);
    DrawOp call = d;
    impl_->replaying = &call;
    run(call, d.texture.get(), true);
    impl_->replaying = nullptr;
}

PixelBox Canvas::pixelsFor(const DrawOp& d, const PixelBox& changed) const {
    if (changed.empty()) return {};
    if (d.kind == DrawOp::Kind::Fill || !d.texture) return d.box;
    // A pixel is sampled bilinearly from the texels around it, and an
    // outline's edge pixels reach a little past the picture: a margin of a
    // couple of texels and pixels holds every pixel a changed texel feeds.
    constexpr int kTexelMargin = 2, kPixelMargin = 2;
    Affine texelsToPixels;
    PixelBox texels = changed;
    if (d.kind == DrawOp::Kind::Texture) {
        TexelPart part = texelPart(*d.texture, d.source);
        texels = {changed.x0 - part.x0, changed.y0 - part.y0, changed.x1 - part.x0, changed.y1 - part.y0};
        texels = intersect(texels, {0, 0, part.w, part.h});
        texelsToPixels = impl_->designToPixels * d.transform * texelsToLocalOf(part, d.flipX, d.flipY);
    } else {
        texelsToPixels = impl_->designToPixels * d.transform * Affine{1, 0, 0, -1, 0, float(d.texture->height())};
    }
    if (texels.empty()) return {};
    Rect reach{float(texels.x0 - kTexelMargin), float(texels.y0 - kTexelMargin),
               float(texels.width() + 2 * kTexelMargin), float(texels.height() + 2 * kTexelMargin)};
    PixelBox pixels = enclosing(texelsToPixels.applyToRect(reach));
    pixels = {pixels.x0 - kPixelMargin, pixels.y0 - kPixelMargin, pixels.x1 + kPixelMargin, pixels.y1 + kPixelMargin};
    return intersect(pixels, d.box);
}

// Works out where a call lands (its box, under its clip) and, when `paint`,
// draws it. False when it shows nothing.
bool Canvas::run(DrawOp& d, const Texture* picture, bool paint) {
    bool shown = false;
    switch (d.kind) {
        case DrawOp::Kind::Texture: shown = runTexture(d, *picture, paint); break;
        case DrawOp::Kind::Fill: shown = runFill(d, paint); break;
        case DrawOp::Kind::MaskedColor: shown = runMaskedColor(d, *picture, paint); break;
    }
    if (shown && paint) {
        if (d.op == BlendOp::Erase) {
            // Erasing leaves clear texels clear: only what was drawn changes.
            PixelBox changed = intersect(d.box, texture_->drawnBox());
            if (!changed.empty()) texture_->touchTakenAway(changed);
        } else {
            blank_ = false;
            // What it covers opaquely, as the frame asks what it hides;
            // drawn everywhere in its box only when nothing limits it. A
            // resampled picture's texels do not land on whole pixels, so
            // only a copy tells its opaque blocks.
            Texture::Cover cover;
            if (d.hides && !d.resampling.on() && !impl_->limited && !hiddenBy_) {
                cover.solid = d.kind == DrawOp::Kind::Fill;
                cover.picture = d.kind == DrawOp::Kind::Texture ? picture : nullptr;
                cover.landX = d.landX;
                cover.landY = d.landY;
            }
            texture_->touchDrawnOver(d.box, cover);
        }
    }
    return shown;
}

bool Canvas::runTexture(DrawOp& d, const Texture& texture, bool paint) {
    // Clear under every blend and tint: nothing to draw, nothing damaged,
    // and no pixels taken for it (a full-window touch catcher).
    if (texture.isUnstoredClear()) return false;
    TexelPart part = texelPart(texture, d.source);
    if (part.w <= 0 || part.h <= 0) return false;
    Placement where;
    const Affine toPixels = impl_->designToPixels * d.transform * texelsToLocalOf(part, d.flipX, d.flipY);
    if (!place(toPixels, part.w, part.h, d.clip, true, where)) return false;
    if (where.kind == Placement::Kind::Copy && !texture.path().empty()) {
        // Clear texels change nothing under any blend: a picture from a file
        // is drawn (and damages) only around what it shows.
        PixelBox content = texture.contentBox();
        PixelBox shown = intersect({content.x0 - part.x0, content.y0 - part.y0, content.x1 - part.x0,
                                    content.y1 - part.y0},
                                   {0, 0, part.w, part.h});
        where.box = intersect(where.box, {where.offsetX + shown.x0, where.offsetY + shown.y0,
                                          where.offsetX + shown.x1, where.offsetY + shown.y1});
        if (where.box.empty()) return false;
    } else if (where.kind == Placement::Kind::Copy && texture.path().empty()) {
        // A picture drawn into (a render texture) is clear outside what was
        // drawn: drawn and damaged only there, the same way.
        PixelBox drawn = texture.drawnBox();
        PixelBox shown = intersect({drawn.x0 - part.x0, drawn.y0 - part.y0, drawn.x1 - part.x0, drawn.y1 - part.y0},
                                   {0, 0, part.w, part.h});
        where.box = intersect(where.box, {where.offsetX + shown.x0, where.offsetY + shown.y0,
                                          where.offsetX + shown.x1, where.offsetY + shown.y1});
        if (where.box.empty()) return false;
    }
    d.box = where.box;
    // A tint leaves the alpha as it is; only the blend and the opacity decide.
    // A picture drawn into knows its opaque blocks as one from a file does
    // (the look photographed into a scratch layer). Resampled, only a
    // picture from a file over a good part of the canvas (a popup sliding
    // in) is asked what it hides: a small one moved every frame (a held
    // tool, a pulsing button) would cost more in its tiles' questions and
    // in the calls under it drawn in pieces than it saves.
    const bool large = long(where.box.width()) * where.box.height() * kHidingShare >= long(width_) * height_;
    const bool fromFile = !texture.path().empty();
    d.hides = ((where.kind == Placement::Kind::Copy && (fromFile || texture.isDrawnInto())) ||
               (where.kind == Placement::Kind::Scale && large && fromFile)) &&
              d.op == BlendOp::Over && !(d.alpha < 1);
    d.landX = where.offsetX - part.x0;
    d.landY = where.offsetY - part.y0;
    if (d.hides && where.kind == Placement::Kind::Scale) {
        // Pixel centre x + 1/2 lands on texel (x + 1/2 - tx) / a of the part.
        d.resampling = {float(1.0 / toPixels.a), float((0.5 - double(toPixels.tx)) / toPixels.a + part.x0),
                        float(1.0 / toPixels.d), float((0.5 - double(toPixels.ty)) / toPixels.d + part.y0),
                        {part.x0, part.y0, part.x0 + part.w, part.y0 + part.h}};
    }
    if (!paint) return true;
    // Nothing to take away where nothing was drawn (a brush stamp beside
    // the photograph).
    if (d.op == BlendOp::Erase && intersect(where.box, texture_->drawnBox()).empty()) return true;

    uint32_t same = 0;
    if ((where.kind == Placement::Kind::Copy || where.kind == Placement::Kind::Scale) && !texture.path().empty() &&
        texture.isUniform(same)) {
        drawUniform(impl_->target.get(), where.box, same, d.tint, d.alpha, d.op, texture_->pixels(), width_,
                    inLimit(where.box));
        return true;
    }
    if (d.op == BlendOp::Erase && where.kind == Placement::Kind::Scale &&
        eraseThroughAlpha(texture_->pixels(), width_, impl_->limited ? &impl_->limit : nullptr, texture, part, where,
                          d.alpha))
        return true;

    Ptr<Texture> tinted;
    const Texture* picture = &texture;
    if (!isWhite(d.tint)) {
        tinted = tintedCopy(texture, d.tint);
        picture = tinted.get();
    }
    if (where.kind == Placement::Kind::Copy && d.op == BlendOp::Over &&
        (texture.path().empty() ? texture.isDrawnInto() : texture.isOpaque() || texture.blockKinds() != nullptr)) {
        // Clear blocks skipped, opaque ones copied (a tint keeps the alpha,
        // so the blocks are the picture's own); of a see-through layer over
        // damaged tiles, only what it shows costs anything.
        const std::vector<PixelBox>& boxes = inLimit(where.box);
        overByBlocks(texture_->pixels(), width_, boxes.data(), int(boxes.size()), picture->pixels(), picture->width(),
                     texture.blockKinds(), d.landX, d.landY, d.alpha < 1 ? uint32_t(channel16(d.alpha) >> 8) : 255u);
        return true;
    }
    pixman_color_t opacity{0, 0, 0, channel16(d.alpha)};
    // A kept copy lands on whole pixels at scale 1, with texel (0, 0) at
    // the top-left of its whole.
    auto drawKept = [&](const Resampled& kept, bool faded) {
        if (d.op != BlendOp::Over || !(kept.blocks || kept.opaque)) return false;
        pixman_image_t* image = kept.picture->get();
        const std::vector<PixelBox>& boxes = inLimit(where.box);
        overByBlocks(texture_->pixels(), width_, boxes.data(), int(boxes.size()), pixman_image_get_data(image),
                     pixman_image_get_width(image), kept.blocks.get(), where.whole.x0 + where.shiftX,
                     where.whole.y0 + where.shiftY, faded ? uint32_t(channel16(d.alpha) >> 8) : 255u);
        return true;
    };
    // Scaled or moved by a fraction of a pixel, drawn by hand as pixman
    // would, where the damage allows.
    auto drawByHand = [&](bool scaled) {
        if (!scaled && !onlyMoves(where.transform)) return false;
        bool replace = !(d.alpha < 1) && !picture->path().empty() && picture->isOpaque();
        pixman_region32_t region;
        if (hidesSomeOf(where.box)) {
            // Not under the tiles a later opaque call hides (a dimming
            // layer sliding out under its popup).
            const std::vector<PixelBox>& parts = inLimit(where.box);
            thread_local std::vector<pixman_box32_t> rects;
            rects.clear();
            for (const PixelBox& b : parts) rects.push_back({b.x0, b.y0, b.x1, b.y1});
            pixman_region32_init_rects(&region, rects.data(), int(rects.size()));
        } else {
            pixman_region32_init_rect(&region, where.box.x0, where.box.y0, unsigned(where.box.width()),
                                      unsigned(where.box.height()));
            if (impl_->limited) pixman_region32_intersect(&region, &region, &impl_->limit);
        }
        const uint32_t* first = picture->pixels() + size_t(part.y0) * size_t(picture->width()) + size_t(part.x0);
        bool drawn = (scaled ? drawScaledPicture : drawShiftedPicture)(
            texture_->pixels(), width_, region, where.box, where.transform, first, picture->width(), part.w, part.h,
            replace, uint8_t(opacity.alpha >> 8));
        pixman_region32_fini(&region);
        return drawn;
    };
    // Moved by a fraction of a pixel only: every pixel takes the same
    // weights.
    if (where.kind == Placement::Kind::Scale && d.op == BlendOp::Over && drawByHand(false)) return true;
    if (where.shifted && where.kind == Placement::Kind::Scale) {
        // Scaled: from its kept copy once it has one, with the opacity as a
        // plain mask.
        if (Resampled scaled =
                turnedCopy(texture, *picture, d.tint, part.x0, part.y0, part.w, part.h, where, keepAtOnce_)) {
            const bool faded = d.alpha < 1;
            if (drawKept(scaled, faded)) return true;
            Image fade;
            if (faded) fade = Image(pixman_image_create_solid_fill(&opacity));
            pixman_op_t op = pixmanOp(d.op);
            if (op == PIXMAN_OP_OVER && !faded && !picture->path().empty() && picture->isOpaque()) op = PIXMAN_OP_SRC;
            pixman_image_composite32(op, scaled.picture->get(), fade.get(), impl_->target.get(), 0, 0, 0, 0,
                                     where.box.x0, where.box.y0, where.box.width(), where.box.height());
            return true;
        }
    }
    // Scaled anew (a pulsing button) or drawn once (a photo of the screen).
    if (where.kind == Placement::Kind::Scale && d.op == BlendOp::Over && drawByHand(true)) return true;
    if (where.shifted && where.kind == Placement::Kind::Turned) {
        // Turned: from its kept copy, with the opacity as a plain mask; until
        // it has one, straight, or from a copy made for the frame.
        Resampled turned = turnedCopy(texture, *picture, d.tint, part.x0, part.y0, part.w, part.h, where, keepAtOnce_);
        if (!turned && drawTurnedStraight(texture_->pixels(), width_, impl_->limited ? &impl_->limit : nullptr,
                                          *picture, part, where, d.alpha, d.op))
            return true;
        if (!turned) turned.picture = makeTurned(*picture, part.x0, part.y0, part.w, part.h, where);
        if (!turned) return false;
        if (drawKept(turned, d.alpha < 1)) return true;
        Image fade;
        if (d.alpha < 1) fade = Image(pixman_image_create_solid_fill(&opacity));
        pixman_image_composite32(pixmanOp(d.op), turned.picture->get(), fade.get(), impl_->target.get(),
                                 where.box.x0 - (where.whole.x0 + where.shiftX),
                                 where.box.y0 - (where.whole.y0 + where.shiftY), 0, 0, where.box.x0, where.box.y0,
                                 where.box.width(), where.box.height());
        return true;
    }
    Image src(wrapTexels(*picture, part.x0, part.y0, part.w, part.h));
    int fromX, fromY;
    applyPlacement(src.get(), where, true, fromX, fromY);

    // The opacity as a plain mask.
    Image mask;
    if (d.alpha < 1) mask = Image(pixman_image_create_solid_fill(&opacity));
    // An opaque picture drawn over at full opacity replaces what is under
    // it: a plain copy gives the same pixels several times faster. Only a
    // picture from a file is asked, as its answer is worked out once.
    pixman_op_t op = pixmanOp(d.op);
    if (op == PIXMAN_OP_OVER && !mask.get() && !picture->path().empty() && picture->isOpaque()) op = PIXMAN_OP_SRC;
    pixman_image_composite32(op, src.get(), mask.get(), impl_->target.get(), fromX, fromY, 0, 0, where.box.x0,
                             where.box.y0, where.box.width(), where.box.height());
    return true;
}

bool Canvas::runFill(DrawOp& d, bool paint) {
    pixman_color_t c = premultipliedColor(d.color, d.alpha);
    if (c.alpha == 0) return false;
    Affine toPixels = impl_->designToPixels * d.transform;
    double covered = std::fabs(double(toPixels.determinant())) * d.size.width * d.size.height;
    if (!(covered >= kMinCoveredPixels)) return false;

    Rect bounds = toPixels.applyToRect({0, 0, d.size.width, d.size.height});
    if (toPixels.b == 0 && toPixels.c == 0) {
        // Axis-aligned: edges snap to the nearest pixel.
        PixelBox box = intersect({nearestEdge(bounds.minX()), nearestEdge(bounds.minY()), nearestEdge(bounds.maxX()),
                                  nearestEdge(bounds.maxY())},
                                 d.clip);
        if (box.empty()) return false;
        d.box = box;
        d.hides = c.alpha == 0xffff;
        if (!paint) return true;
        if (c.alpha != 0xffff) {
            // pixman takes a solid colour's top eight bits of each channel.
            const uint32_t colour = uint32_t(c.alpha >> 8) << 24 | uint32_t(c.red >> 8) << 16 |
                                    uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
            const std::vector<PixelBox>& parts = inLimit(box);
            overSolid(texture_->pixels(), width_, parts.data(), int(parts.size()), colour);
            return true;
        }
        Image solid(pixman_image_create_solid_fill(&c));
        pixman_image_composite32(PIXMAN_OP_OVER, solid.get(), nullptr, impl_->target.get(), 0, 0, 0, 0, box.x0,
                                 box.y0, box.width(), box.height());
        return true;
    }

    // Turned: an antialiased outline.
    PixelBox box = intersect(enclosing(bounds), d.clip);
    if (box.empty()) return false;
    d.box = box;
    if (!paint) return true;
    Vec2 corner[4] = {toPixels.apply({0, 0}), toPixels.apply({d.size.width, 0}),
                      toPixels.apply({d.size.width, d.size.height}), toPixels.apply({0, d.size.height})};
    Image coverage = coverageOf(corner, box);
    if (!coverage.get()) return false;
    Image solid(pixman_image_create_solid_fill(&c));
    pixman_image_composite32(PIXMAN_OP_OVER, solid.get(), coverage.get(), impl_->target.get(), 0, 0, 0, 0, box.x0,
                             box.y0, box.width(), box.height());
    return true;
}

bool Canvas::runMaskedColor(DrawOp& d, const Texture& mask, bool paint) {
    pixman_color_t c = premultipliedColor(d.color, 1);
    if (c.alpha == 0 || mask.isUnstoredClear()) return false;
    int w = mask.width(), h = mask.height();
    Placement where;
    static_assert(sizeof d.placed.toTexels == sizeof where.transform.matrix);
    if (d.placed.known && d.placed.height == height_ && d.placed.scale == unitScale_) {
        // Replayed: placed when it was recorded.
        where.kind = d.placed.wholePixels ? Placement::Kind::Copy : Placement::Kind::Turned;
        where.box = d.box;
        where.offsetX = d.landX;
        where.offsetY = d.landY;
        std::memcpy(where.transform.matrix, d.placed.toTexels, sizeof d.placed.toTexels);
    } else {
        Affine texelsToLocal{1, 0, 0, -1, 0, float(h)};
        // Particle pictures fade out at their edges.
        if (!place(impl_->designToPixels * d.transform * texelsToLocal, w, h, d.clip, false, where)) return false;
        d.box = where.box;
        d.landX = where.offsetX;
        d.landY = where.offsetY;
        d.placed = {true, where.kind == Placement::Kind::Copy, height_, unitScale_, {}};
        if (!d.placed.wholePixels) std::memcpy(d.placed.toTexels, where.transform.matrix, sizeof d.placed.toTexels);
    }
    if (!paint) return true;
    if (where.kind != Placement::Kind::Copy) {
        pixman_region32_t region;
        pixman_region32_init_rect(&region, where.box.x0, where.box.y0, unsigned(where.box.width()),
                                  unsigned(where.box.height()));
        // Most particles lie wholly inside one box of the damage.
        const bool known = impl_->replaying == &d && d.box == where.box;
        if (impl_->limited && !(known && impl_->replayedInside) && (known || !limitCovers(where.box)))
            pixman_region32_intersect(&region, &region, &impl_->limit);
        bool drawn = drawThroughMask(texture_->pixels(), width_, region, where.box, where.transform, mask,
                                     c, d.op);
        pixman_region32_fini(&region);
        if (drawn) return true;
    }
    Image solid(pixman_image_create_solid_fill(&c));
    Image shape(wrapTexels(mask, 0, 0, w, h));
    int fromX, fromY;
    applyPlacement(shape.get(), where, false, fromX, fromY);
    pixman_image_composite32(pixmanOp(d.op), solid.get(), shape.get(), impl_->target.get(), 0, 0, fromX, fromY,
                             where.box.x0, where.box.y0, where.box.width(), where.box.height());
    return true;
}

void Canvas::pushClip(const Rect& designRect) {
    Rect r = impl_->designToPixels.applyToRect(designRect);
    PixelBox box{nearestEdge(r.minX()), nearestEdge(r.minY()), nearestEdge(r.maxX()), nearestEdge(r.maxY())};
    impl_->clips.push_back(intersect(box, impl_->clip()));
}

void Canvas::popClip() {
    if (!impl_->clips.empty()) impl_->clips.pop_back();
}

}  // namespace eng
