// A 32-bit premultiplied picture that nodes are drawn into (the window's
// frame, a render texture), and the few drawing operations every node kind
// needs. Coordinates given to the drawing calls are the canvas's own design
// space: origin at the bottom-left, y up, one unit = `unitScale` pixels.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/Ref.h"
#include "engine/Texture.h"
#include "engine/Types.h"

namespace eng {

enum class BlendOp {
    Over,    // the default alpha blend (premultiplied ONE, ONE_MINUS_SRC_ALPHA)
    Add,     // additive particles
    Erase,   // ZERO, ONE_MINUS_SRC_ALPHA: removes what the source covers
};

// Maps a pair of GL blend factors to the operator that draws it; an unknown
// pair is Over (the caller logs it).
BlendOp blendOpFor(int src, int dst, bool* known = nullptr);

// What a node is drawn with: its transform into the canvas's design space,
// and the opacity (0..1) its cascading ancestors pass down.
struct DrawState {
    Affine transform;
    float parentOpacity = 1;
};

// One drawing call as a recording canvas keeps it: everything that decides
// its pixels, the clip it was made under and the pixels it can touch. Two
// calls that are `sameDrawing` put the same pixels in the same places, so a
// frame needs redrawing only where its calls differ from the last frame's.
struct DrawOp {
    enum class Kind : uint8_t { Texture, Fill, MaskedColor } kind = Kind::Texture;
    // Held from recording until the call is replayed, then dropped: a kept
    // list must not keep pictures alive (the texture cache purges by count).
    Ptr<const Texture> texture;
    uint64_t textureSerial = 0, textureVersion = 0;
    Rect source;
    Affine transform;
    Size size;
    Color3B tint;
    Color4B color;
    float alpha = 1;
    BlendOp op = BlendOp::Over;
    bool flipX = false, flipY = false;
    PixelBox clip;
    PixelBox box;  // the pixels the call can change, inside `clip`
    // What made the call (the node, as a number): which calls keep changing
    // is told from it. Never part of what the call draws.
    uintptr_t owner = 0;
    // Worked out with the box: whether the call replaces what is under its
    // opaque pixels (a solid fill, or a picture from a file at full opacity
    // on whole pixels or resampled along its axes: bilinear samples of
    // opaque texels are opaque), and for a picture on whole pixels, where
    // its texel (0, 0) lands.
    bool hides = false;
    int landX = 0, landY = 0;
    // For a picture that hides while scaled or moved off the pixel grid
    // (along its axes): the texel position (the whole texture's) at which
    // the centre of pixel column x is sampled is x · `perPixelX` + `atX`,
    // likewise down; it reads texels of `sampled` only (its drawn part,
    // whose edge texels go on beyond it). 0 across for a picture on whole
    // pixels.
    struct Resampling {
        float perPixelX = 0, atX = 0, perPixelY = 0, atY = 0;
        PixelBox sampled;
        bool on() const { return perPixelX != 0; }
        // The texels the pixels from `from` up to `to` sample across (or
        // down), a texel more on each side to be safe from rounding.
        void across(int from, int to, int& first, int& end) const { texelsUnder(from, to, perPixelX, atX, first, end); }
        void down(int from, int to, int& first, int& end) const { texelsUnder(from, to, perPixelY, atY, first, end); }
        static void texelsUnder(int from, int to, float perPixel, float at, int& first, int& end);
    } resampling;
    // A particle's placement, worked out with its box and kept for its
    // replays on canvases of the same height and scale as the one that
    // recorded it: on whole pixels (its texel (0, 0) at `landX`, `landY`),
    // or sampled through `toTexels`, the transform from its box's pixels
    // back to texels (16.16 fixed point, as pixman takes it).
    struct Placed {
        bool known = false, wholePixels = false;
        int height = 0;
        float scale = 0;
        int32_t toTexels[3][3] = {};
    } placed;
    // Whether every pixel of `pixels` (inside the box) is drawn opaquely
    // by the call, so that nothing drawn before it shows there.
    bool hidesAll(const PixelBox& pixels) const;
    bool resampledHidesAll(const PixelBox& pixels) const;

    bool sameDrawing(const DrawOp& o) const;
    // The same call drawn from a newer version of the same picture (a
    // render texture drawn into since), its box the same or grown.
    bool sameButPixels(const DrawOp& o) const;
    // Equal for calls that are `sameDrawing`; without the version (and the
    // box), also for calls that are `sameButPixels`.
    size_t hash(bool withVersion = true) const;
};

class Canvas {
public:
    // A picture of w x h pixels, transparent; `unitScale` pixels per design unit.
    Canvas(int widthPixels, int heightPixels, float unitScale = 1);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    float unitScale() const { return unitScale_; }
    // Rows top-first, in the texture layout. Writing through the mutable
    // accessor counts as a change of the picture.
    uint32_t* pixels();
    const uint32_t* pixels() const { return texture_->pixels(); }
    uint32_t pixel(int x, int y) const { return texture_->pixels()[size_t(y) * size_t(width_) + size_t(x)]; }

    // The whole picture, whatever the clip.
    void clear(Color4B straight);

    // Draws the part `source` (in texels, origin at the texture's top-left
    // row as stored; rounded to whole texels) of `texture` so that the
    // source's unit square maps through `toCanvas` (local design units, y up,
    // (0,0) = bottom-left of the drawn part, size = source size) into the
    // canvas. `tint` multiplies the colour (a tinted copy, cached per
    // colour), `alpha` (0..1) applies as a plain mask. Bilinear filtering;
    // a transform that collapses the picture draws nothing.
    void drawTexture(const Texture& texture, const Rect& source, const Affine& toCanvas, Color3B tint,
                     float alpha, BlendOp op, bool flipX = false, bool flipY = false);

    // A solid rectangle (0,0,size) under `toCanvas`, colour straight RGBA.
    void fillRect(Size size, const Affine& toCanvas, Color4B straight, float alpha = 1);

    // A solid colour drawn through the alpha of `mask` (particles); the
    // mask's local space is (0,0)..(its size in texels), y up.
    void drawMaskedColor(const Texture& mask, const Affine& toCanvas, Color4B straight, BlendOp op);

    // While a list is given, drawing calls are kept in it (those that can
    // show something) instead of drawn; nullptr draws again.
    void record(std::vector<DrawOp>* into) { recording_ = into; }
    // Calls made from here on are marked as made by `owner`.
    void setOwner(uintptr_t owner) { owner_ = owner; }
    // Draws a kept call, under the clip it was recorded with.
    void replay(const DrawOp& op);
    // Copies the pixels of `boxes` from a canvas of the same size.
    void copyFrom(const Canvas& source, const std::vector<PixelBox>& boxes);
    // The pixels of this canvas a recorded call (still holding its
    // picture) can draw differently when only the texels `changed` of its
    // picture changed; within the call's box.
    PixelBox pixelsFor(const DrawOp& call, const PixelBox& changed) const;
    // Limits every drawing call to these pixels (the frame's damage);
    // nullptr lifts the limit.
    void limitTo(const std::vector<PixelBox>* boxes);
    // Adds these pixels to the limit there is (more of the damage drawn
    // from here on).
    void widenLimit(const std::vector<PixelBox>& boxes);
    // While set, a picture drawn block by block is left out of the tiles
    // (squares of `side` pixels, `columns` a row) whose entry in `hiddenBy`
    // is above `call` and below `below`: an opaque call drawn after it
    // (and drawn here) hides all of them. nullptr lifts it.
    void leaveOutHidden(const std::vector<int>* hiddenBy, int side, int columns, int call,
                        int below = std::numeric_limits<int>::max()) {
        hiddenBy_ = hiddenBy;
        hiddenSide_ = side;
        hiddenColumns_ = columns;
        hiddenCall_ = call;
        hiddenBelow_ = below;
    }
    // While set, a turned or scaled picture is kept as its own copy the
    // first time it is drawn, not only the second: set while a backdrop is
    // drawn whole, whose calls mostly stay as they are (the first frame of
    // a screen), so that the next frames draw the parts they need from the
    // copy instead of making it then (a frame-sized scaled background).
    void keepResampledAtOnce(bool keep) { keepAtOnce_ = keep; }
    // Sets the pixels of `box` to a straight colour, whatever the clip.
    void fill(const PixelBox& box, Color4B straight);
    // True while nothing has been drawn since the canvas was made or
    // cleared to transparent.
    bool isBlank() const { return blank_; }

    // Clipping to a rectangle of the canvas's design space, nested: each
    // clip is the intersection with the ones pushed before it.
    void pushClip(const Rect& designRect);
    void popClip();

    // The canvas's pixels as a texture (a render texture shown as a sprite).
    // The same object for the canvas's life.
    Texture& asTexture() { return *texture_; }
    const Texture& asTexture() const { return *texture_; }

private:
    // Computes the call's box; false when it would show nothing. Records
    // it while recording, else draws it.
    void submit(DrawOp& op, const Texture* picture);
    bool run(DrawOp& op, const Texture* picture, bool paint);
    bool runTexture(DrawOp& op, const Texture& picture, bool paint);
    bool runFill(DrawOp& op, bool paint);
    bool runMaskedColor(DrawOp& op, const Texture& mask, bool paint);
    // Whether any pixel of `box` lies inside the limit (there being one).
    bool meetsLimit(const PixelBox& box) const;
    // Whether the damage drawing is limited to holds all of `box`.
    bool limitCovers(const PixelBox& box) const;
    // Whether a tile `box` touches is left out (`leaveOutHidden`).
    bool hidesSomeOf(const PixelBox& box) const;
    // The parts of `box` inside the limit (all of it when there is none),
    // but the tiles left out; good until the next call.
    const std::vector<PixelBox>& inLimit(const PixelBox& box) const;

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<DrawOp>* recording_ = nullptr;
    uintptr_t owner_ = 0;
    const std::vector<int>* hiddenBy_ = nullptr;
    int hiddenSide_ = 0, hiddenColumns_ = 0, hiddenCall_ = 0, hiddenBelow_ = 0;
    mutable std::vector<PixelBox> limitParts_, shownParts_;
    bool blank_ = true;
    bool keepAtOnce_ = false;
    int width_, height_;
    float unitScale_;
    Ptr<Texture> texture_;
};

// Drops the tinted copies of textures no one else holds any more (the
// renderer calls it once a frame).
void releaseUnusedTintedCopies();

}  // namespace eng
