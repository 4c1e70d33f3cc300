// A 32-bit premultiplied picture that nodes are drawn into (the window's
// frame, a render texture), and the few drawing operations every node kind
// needs. Coordinates given to the drawing calls are the canvas's own design
// space: origin at the bottom-left, y up, one unit = `unitScale` pixels.
#pragma once

#include <cstdint>
#include <vector>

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

class Canvas {
public:
    // A picture of w x h pixels; `unitScale` pixels per design unit.
    Canvas(int widthPixels, int heightPixels, float unitScale = 1);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    float unitScale() const { return unitScale_; }
    uint32_t* pixels() { return pixels_.data(); }
    const uint32_t* pixels() const { return pixels_.data(); }

    void clear(Color4B straight);

    // Draws the part `source` (in texels, origin at the texture's top-left
    // row as stored) of `texture` so that the source's unit square maps
    // through `toCanvas` (local design units, y up, (0,0) = bottom-left of
    // the drawn part, size = source size) into the canvas. `tint` multiplies
    // the colour, `alpha` (0..1) applies as a plain mask.
    void drawTexture(const Texture& texture, const Rect& source, const Affine& toCanvas, Color3B tint,
                     float alpha, BlendOp op, bool flipX = false, bool flipY = false);

    // A solid rectangle (0,0,size) under `toCanvas`, colour straight RGBA.
    void fillRect(Size size, const Affine& toCanvas, Color4B straight, float alpha = 1);

    // A solid colour drawn through the alpha of `mask` (particles).
    void drawMaskedColor(const Texture& mask, const Affine& toCanvas, Color4B straight, BlendOp op);

    // Clipping to a rectangle of the canvas's design space, nested.
    void pushClip(const Rect& designRect);
    void popClip();

    // The canvas's pixels as a texture (a render texture shown as a sprite).
    Texture& asTexture();

private:
    struct Impl;
    Impl* impl_;
    int width_, height_;
    float unitScale_;
    std::vector<uint32_t> pixels_;
};

}  // namespace eng
