// A pressable picture: a normal image, and optional pressed and disabled
// images. The button is as large as its normal image and is placed like a
// sprite (anchor at the centre). Its opacity and colour apply to whichever
// image it shows.
//
// A touch that begins on the button is the button's alone: its listener
// swallows it, also while the button is fully transparent. The button hits
// only while it is enabled, it and all its ancestors are visible, and its
// transform is not singular (inside a popup at scale 0 it never hits).
#pragma once

#include <functional>
#include <string>

#include "engine/EventDispatcher.h"
#include "engine/Node.h"
#include "engine/Texture.h"

namespace eng {

enum class TouchEventType {
    Began,
    Moved,
    Ended,     // released on the button
    Canceled,  // released off the button, or cancelled by the system
};

class Button : public Node {
public:
    using Callback = std::function<void(Button* sender, TouchEventType type)>;

    // Empty names mean no pressed or no disabled image (the normal one shows
    // instead). A missing file logs one error and shows the placeholder.
    static Ptr<Button> create(const std::string& normalImage, const std::string& pressedImage = "",
                              const std::string& disabledImage = "");
    Button();

    void setTouchCallback(Callback fn) { callback_ = std::move(fn); }

    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }

    // Draws the shown image a little larger while pressed; the hit box
    // keeps its size.
    void setZoomOnPress(bool zoom) { zoomOnPress_ = zoom; }
    bool isZoomOnPress() const { return zoomOnPress_; }

    // True while a finger that began on the button is down on it.
    bool isPressed() const { return pressed_; }

    void draw(Canvas& canvas, const DrawState& state) override;

private:
    bool hits(Vec2 worldPoint) const;
    Texture* shownImage() const;
    void report(TouchEventType type);

    Ptr<Texture> normalImage_, pressedImage_, disabledImage_;
    Callback callback_;
    bool enabled_ = true;
    bool zoomOnPress_ = false;
    bool pressed_ = false;
};

}  // namespace eng
