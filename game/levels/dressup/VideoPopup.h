// The rewarded-video offer of the item-selection scenes: a dark shade over
// the whole screen that takes every touch beginning on it, and a small popup
// with Yes (tag 1, pulsing) and No (tag 2). Closed at rest: the shade parked
// off screen at opacity 0, the popup at scale 0. The scene decides what a
// press does; the popup only reports the buttons' touch events.
#pragma once

#include <functional>

#include "engine/Button.h"
#include "engine/Node.h"

class VideoPopup {
public:
    static constexpr int kYesTag = 1;
    static constexpr int kNoTag = 2;

    // On the scene layer, above everything.
    VideoPopup(eng::Node* sceneLayer, eng::Button::Callback onButton);
    VideoPopup(const VideoPopup&) = delete;
    VideoPopup& operator=(const VideoPopup&) = delete;

    // "popup_open.mp3"; the shade fades in and the popup jumps up to full size.
    void open();
    void close();

    eng::Button* shade() const { return shade_; }
    eng::Node* popup() const { return popup_; }
    eng::Button* yesButton() const { return yes_; }
    eng::Button* noButton() const { return no_; }

private:
    eng::Button* shade_ = nullptr;
    eng::Node* popup_ = nullptr;
    eng::Button* yes_ = nullptr;
    eng::Button* no_ = nullptr;
};
