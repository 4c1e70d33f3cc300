// Drawing of each node kind.
#include <pixman.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/Canvas.h"
#include "engine/Node.h"
#include "engine/ProgressTimer.h"
#include "engine/Sprite.h"
#include "engine/Trace.h"

namespace eng {

namespace {

BlendOp blendOpLogged(BlendFunc f) {
    bool known = true;
    BlendOp op = blendOpFor(f.src, f.dst, &known);
    if (!known) {
        std::string pair = std::to_string(f.src) + ", " + std::to_string(f.dst);
        // The key holds both factors, so each unsupported pair is told apart from the others when
        // errors are limited to one report.
        trace::errorOnce("blend " + pair, "unsupported blend function (" + pair + "), drawn as the alpha blend");
    }
    return op;
}

// A node opacity of 51 under a parent opacity of 0.5 gives 0.5 * 51 / 255 = 0.1.
float opacityOf(const Node& node, const DrawState& state) { return state.parentOpacity * node.getOpacity() / 255.0f; }

// From texels of `texture` to the node's content units.
Affine texelsToContent(const Texture& texture, Size content) {
    // A 200 x 100 texture shown in 100 x 50 content units gets a scale of 0.5 on both axes. The
    // caller must rule out empty textures first, as drawable does, because the sizes are divisors.
    return {content.width / texture.width(), 0, 0, content.height / texture.height(), 0, 0};
}

bool drawable(const Texture* t, Size content) {
    return t && t->width() > 0 && t->height() > 0 && content.width > 0 && content.height > 0;
}

Color3B multiply(Color3B x, Color3B y) {
    // Adding 127 rounds to the nearest value where plain division would truncate: 200 * 200 / 255
    // is 156.9 and gives 157. Multiplying by 255 leaves a channel unchanged.
    auto m = [](uint8_t a, uint8_t b) { return uint8_t((unsigned(a) * b + 127) / 255); };
    return {m(x.r, y.r), m(x.g, y.g), m(x.b, y.b)};
}

// The sector of a radial timer, in the picture's normalised space (y up):
// from 12 o'clock clockwise by `fraction` of a turn around `centre`, as a fan
// of points along the picture's edge.
std::vector<Vec2> radialOutline(Vec2 centre, float fraction) {
    constexpr double kTurn = 2 * std::numbers::pi;
    // Angles run clockwise from straight up, hence sine for x and cosine for y. The ray stops at
    // the nearest side it faces, and the 1e-9 limits skip sides it runs parallel to, which would
    // mean dividing by almost zero. From (0.5, 0.5) at a quarter turn, t is 0.5 and the point is
    // (1, 0.5).
    auto edgePoint = [centre](double angle) {
        double dx = std::sin(angle), dy = std::cos(angle);
        double t = 1e9;
        if (dx > 1e-9) t = std::min(t, (1 - centre.x) / dx);
        if (dx < -1e-9) t = std::min(t, -centre.x / dx);
        if (dy > 1e-9) t = std::min(t, (1 - centre.y) / dy);
        if (dy < -1e-9) t = std::min(t, -centre.y / dy);
        return Vec2{float(centre.x + t * dx), float(centre.y + t * dy)};
    };
    double sweep = fraction * kTurn;
    std::vector<Vec2> points{edgePoint(0)};
    // For a centre inside the unit square, this order gives rising angles, which the fan needs to
    // keep its triangles from overlapping. Half a turn around (0.5, 0.5) yields (0.5, 1), (1, 1),
    // (1, 0) and (0.5, 0).
    for (Vec2 corner : {Vec2{1, 1}, Vec2{1, 0}, Vec2{0, 0}, Vec2{0, 1}}) {
        double angle = std::atan2(corner.x - centre.x, corner.y - centre.y);
        if (angle < 0) angle += kTurn;
        if (angle > 0 && angle < sweep) points.push_back(corner);
    }
    points.push_back(edgePoint(sweep));
    return points;
}

// A copy of `texture` with only the radial sector kept.
Ptr<Texture> radialCopy(const Texture& texture, Vec2 centre, float fraction, bool flipX, bool flipY) {
    int w = texture.width(), h = texture.height();
    auto toTexels = [&](Vec2 p) {
        // The sector is laid out on the picture as shown, while stored rows run top-first. Each
        // flip is undone here, so drawing the copy with the same flips puts the sector back in
        // place; with flipY the two inversions of y cancel out.
        double x = (flipX ? 1 - p.x : p.x) * w, y = (flipY ? p.y : 1 - p.y) * h;
        return pixman_point_fixed_t{pixman_double_to_fixed(x), pixman_double_to_fixed(y)};
    };
    std::vector<Vec2> outline = radialOutline(centre, fraction);
    std::vector<pixman_triangle_t> fan;
    for (size_t i = 0; i + 1 < outline.size(); ++i)
        fan.push_back({toTexels(centre), toTexels(outline[i]), toTexels(outline[i + 1])});

    auto copy = make<Texture>(w, h);
    pixman_image_t* shape = pixman_image_create_bits(PIXMAN_a8, w, h, nullptr, 0);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, const_cast<uint32_t*>(texture.pixels()),
                                                   texture.stride());
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, copy->pixels(), copy->stride());
    if (shape && src && dst) {
        pixman_add_triangles(shape, 0, 0, int(fan.size()), fan.data());
        // The mask holds the fan's coverage, and the source is multiplied by it, so texels outside
        // the sector end up transparent and those on its slanted edges partly so.
        pixman_image_composite32(PIXMAN_OP_SRC, src, shape, dst, 0, 0, 0, 0, 0, 0, w, h);
    }
    // Releasing the images leaves the pixels of both textures alone, since pixman only borrows
    // buffers passed to it; the mask's buffer is its own and goes with it.
    for (pixman_image_t* image : {shape, src, dst})
        if (image) pixman_image_unref(image);
    return copy;
}

}  // namespace

void Sprite::draw(Canvas& canvas, const DrawState& state) {
    Size content = getContentSize();
    if (!drawable(texture_.get(), content)) return;
    const Texture& t = *texture_;
    canvas.drawTexture(t, {0, 0, float(t.width()), float(t.height())}, state.transform * texelsToContent(t, content),
                       getColor(), opacityOf(*this, state), blendOpLogged(blend_), flipX_, flipY_);
}

void LayerColor::draw(Canvas& canvas, const DrawState& state) {
    Color3B c = getColor();
    // The colour is passed as opaque because the opacity goes in as a separate factor; putting it
    // in both would apply it twice.
    canvas.fillRect(getContentSize(), state.transform, {c.r, c.g, c.b, 255}, opacityOf(*this, state));
}

// The timer shows its sprite's picture in its own place, with the colour and
// opacity of both.
void ProgressTimer::draw(Canvas& canvas, const DrawState& state) {
    Size content = getContentSize();
    if (!sprite_ || !drawable(sprite_->getTexture(), content)) return;
    const Texture& t = *sprite_->getTexture();
    float alpha = opacityOf(*this, state) * sprite_->getOpacity() / 255.0f;
    Color3B tint = multiply(getColor(), sprite_->getColor());
    BlendOp op = blendOpLogged(sprite_->getBlendFunc());
    bool flipX = sprite_->isFlippedX(), flipY = sprite_->isFlippedY();
    Affine toCanvas = state.transform * texelsToContent(t, content);
    int w = t.width(), h = t.height();

    if (type_ == Type::Radial) {
        float fraction = percentage_ / 100.0f;
        // An empty or full timer needs no sector, which spares the texture copy that any fraction
        // in between builds on every draw.
        if (fraction <= 0) return;
        if (fraction >= 1) {
            canvas.drawTexture(t, {0, 0, float(w), float(h)}, toCanvas, tint, alpha, op, flipX, flipY);
            return;
        }
        Ptr<Texture> sector = radialCopy(t, midpoint_, fraction, flipX, flipY);
        // The copy has the size and stored orientation of the original, so the same source
        // rectangle, transform and flips apply.
        canvas.drawTexture(*sector, {0, 0, float(w), float(h)}, toCanvas, tint, alpha, op, flipX, flipY);
        return;
    }

    // The bar: the visible part in whole texels of the picture as shown (y up).
    Rect shown = visibleFraction();
    // Edges are rounded rather than the width, so a part always starts and ends on a texel
    // boundary: 0.25 to 0.75 of 101 texels gives 25 to 76. A part that rounds to no texels is not
    // drawn.
    int left = int(std::lround(shown.minX() * w)), right = int(std::lround(shown.maxX() * w));
    int bottom = int(std::lround(shown.minY() * h)), top = int(std::lround(shown.maxY() * h));
    if (right <= left || top <= bottom) return;
    // The same part in stored texels (rows top-first), mirrored by the flips.
    float srcX = flipX ? float(w - right) : float(left);
    // With a height of 100, a part from 20 to 60 counted upwards starts at stored row 40, or at
    // row 20 when flipped.
    float srcY = flipY ? float(bottom) : float(h - top);
    Rect source{srcX, srcY, float(right - left), float(top - bottom)};
    // Shifts the part from the picture's corner to its own place, in texels, before the scaling to
    // content units.
    Affine atPart{1, 0, 0, 1, float(left), float(bottom)};
    canvas.drawTexture(t, source, toCanvas * atPart, tint, alpha, op, flipX, flipY);
}

}  // namespace eng
