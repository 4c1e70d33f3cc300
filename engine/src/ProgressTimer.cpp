/*
 * Sizes itself from its sprite and turns a percentage into the part to show, as fractions of width
 * and height.
 */
#include "engine/ProgressTimer.h"

#include <algorithm>

namespace eng {

Ptr<ProgressTimer> ProgressTimer::create(Sprite* sprite) { return make<ProgressTimer>(sprite); }

ProgressTimer::ProgressTimer(Sprite* sprite) : sprite_(sprite) {
    setAnchorPoint({0.5f, 0.5f});
    if (sprite_) setContentSize(sprite_->getContentSize());
}

Rect ProgressTimer::visibleFraction() const {
    float p = percentage_ / 100.0f;
    auto axis = [p](float mid, float rate, float& lo, float& len) {
        // At rate 1, 25 percent and midpoint 0, a length of 0.25 starts at -0.125, clamped to 0.
        len = rate * p + (1 - rate);
        lo = mid - len / 2;
        lo = std::clamp(lo, 0.0f, 1.0f - len);
    };
    float x, w, y, h;
    axis(midpoint_.x, rate_.x, x, w);
    axis(midpoint_.y, rate_.y, y, h);
    return {x, y, w, h};
}

}  // namespace eng
