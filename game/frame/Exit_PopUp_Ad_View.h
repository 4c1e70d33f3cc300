// The popup that asks, in the middle of a level, whether to leave it. The
// HUD's Home pauses the level and adds it; Yes leaves for the level map, No
// resumes the level as it was, and more-games opens the more-apps page.
// While it is up a rectangle banner stands in for the top banner, and its
// full-window catcher takes every touch that misses the buttons, so nothing
// under it reacts. Laid out on a 768 x 1024 reference scaled to the window.
#pragma once

#include "engine/Button.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

class Exit_PopUp_Ad_View : public eng::Layer {
public:
    // Where No leaves the popup's nodes: out of sight, out of reach.
    static constexpr eng::Vec2 kParked{10000, 10000};

    // A new, initialised popup; nullptr when init fails.
    static eng::Ptr<Exit_PopUp_Ad_View> create();

    virtual bool init();

    eng::Button* catcher() const { return exitCatcher; }
    eng::Button* yes() const { return exitYes; }
    eng::Button* no() const { return exitNo; }
    eng::Button* more() const { return exitMore; }
    eng::Sprite* message() const { return exitMessage; }

private:
    // Each acts when its button is pressed, not when it is released.
    void touchEvent(eng::Button* sender, eng::TouchEventType type);
    void Yes_touchEvent(eng::Button* sender, eng::TouchEventType type);
    void No_touchEvent(eng::Button* sender, eng::TouchEventType type);
    void More_touchEvent(eng::Button* sender, eng::TouchEventType type);

    eng::Size windowSize;
    eng::Vec2 exitScale;
    eng::Sprite* exitMessage = nullptr;
    eng::Button* exitCatcher = nullptr;
    eng::Button* exitYes = nullptr;
    eng::Button* exitNo = nullptr;
    eng::Button* exitMore = nullptr;
};
