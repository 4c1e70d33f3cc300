/*
 * Draws a button as one of up to three images and turns touches on it into callback events. The
 * constructor's listener updates pressed_ and passes each step to report, which runs the callback;
 * draw only reads that state to choose the image and zoom. Hit testing uses the content size,
 * which create sets from the normal image, so the touch area stays the same whichever image is
 * shown.
 */
#include "engine/Button.h"

#include "engine/Canvas.h"
#include "engine/Director.h"
#include "engine/Trace.h"

namespace eng {

namespace {

constexpr float kPressedZoom = 1.1f;

Ptr<Texture> placeholderImage() {
    static Ptr<Texture> missing = Texture::placeholder();
    return missing;
}

// Empty names are images not given; a missing file is already reported.
Ptr<Texture> loadImage(const std::string& file) {
    // Null and the placeholder differ: null lets shownImage fall back to the normal image, while a
    // named file that did not load shows as the placeholder.
    if (file.empty()) return nullptr;
    if (auto t = TextureCache::get().addImage(file)) return t;
    return placeholderImage();
}

}  // namespace

Ptr<Button> Button::create(const std::string& normalImage, const std::string& pressedImage,
                           const std::string& disabledImage) {
    auto b = make<Button>();
    b->normalImage_ = loadImage(normalImage);
    if (!b->normalImage_) {
        trace::error("button created without a normal image");
        b->normalImage_ = placeholderImage();
    }
    b->pressedImage_ = loadImage(pressedImage);
    b->disabledImage_ = loadImage(disabledImage);
    b->setContentSize(b->normalImage_->size());
    return b;
}

Button::Button() {
    setAnchorPoint({0.5f, 0.5f});

    auto listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* t) {
        if (!hits(t->getLocation())) return false;
        pressed_ = true;
        report(TouchEventType::Began);
        return true;
    };
    listener->onTouchMoved = [this](Touch* t) {
        pressed_ = hits(t->getLocation());
        report(TouchEventType::Moved);
    };
    listener->onTouchEnded = [this](Touch* t) {
        // A button disabled or hidden during the press no longer counts as hit, so it reports
        // Canceled even with the finger still on it.
        bool inside = hits(t->getLocation());
        pressed_ = false;
        report(inside ? TouchEventType::Ended : TouchEventType::Canceled);
    };
    listener->onTouchCancelled = [this](Touch*) {
        pressed_ = false;
        report(TouchEventType::Canceled);
    };
    Director::get().eventDispatcher().addListenerWithSceneGraphPriority(listener.get(), this);
}

void Button::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) pressed_ = false;
}

bool Button::hits(Vec2 worldPoint) const {
    if (!enabled_) return false;
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    // A singular transform (scale 0 here or above) maps every point to NaN,
    // which no rectangle contains.
    Size size = getContentSize();
    return Rect(0, 0, size.width, size.height).containsPoint(convertToNodeSpace(worldPoint));
}

void Button::report(TouchEventType type) {
    Ptr<Button> hold(this);  // the callback may remove the button
    // Copied so that a callback which sets another one does not destroy the function being run.
    auto fn = callback_;
    if (fn) fn(this, type);
}

Texture* Button::shownImage() const {
    if (!enabled_ && disabledImage_) return disabledImage_.get();
    if (pressed_ && pressedImage_) return pressedImage_.get();
    return normalImage_.get();
}

void Button::draw(Canvas& canvas, const DrawState& state) {
    Texture* image = shownImage();
    if (!image || image->width() <= 0 || image->height() <= 0) return;
    // Each image is drawn at its own size, centred on the button.
    float zoom = pressed_ && zoomOnPress_ ? kPressedZoom : 1.0f;
    Size box = getContentSize();
    float w = float(image->width()), h = float(image->height());
    // Keeps the image centred as it grows: a 100 by 40 image on a box of its size at zoom 1.1 is
    // 110 by 44 and starts at (-5, -2). The zoom is not part of the node's own transform, so hits
    // does not see it.
    Affine place{zoom, 0, 0, zoom, (box.width - w * zoom) * 0.5f, (box.height - h * zoom) * 0.5f};
    float alpha = float(getOpacity()) / 255.0f * state.parentOpacity;
    canvas.drawTexture(*image, Rect(0, 0, w, h), state.transform * place, getColor(), alpha, BlendOp::Over);
}

}  // namespace eng
