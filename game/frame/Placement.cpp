/*
 * Maps design coordinates and reference-size factors onto the current screen, reading the screen
 * and window sizes anew at each call.
 */
#include "frame/Placement.h"

#include "engine/Director.h"
#include "frame/Globals.h"

namespace {
bool screenIsPortrait() { return screenSize.width < screenSize.height; }
}  // namespace

eng::Vec2 designPoint(float x, float y) {
    if (screenSize.width >= screenSize.height)
        return {x * screenSize.width / 1136.0f, y * screenSize.height / 640.0f};
    return {x * screenSize.width / 640.0f, y * screenSize.height / 1136.0f};
}

float kx() {
    eng::Size win = eng::Director::get().getWinSize();
    float numerator = screenIsPortrait() ? 640.0f : 1136.0f;
    float divisor = win.width < win.height ? 768.0f : 1024.0f;
    return numerator / divisor;
}

float ky() {
    eng::Size win = eng::Director::get().getWinSize();
    float numerator = screenIsPortrait() ? 1136.0f : 640.0f;
    float divisor = win.width > win.height ? 768.0f : 1024.0f;
    return numerator / divisor;
}

// On a 640 x 1136 screen with a portrait window kx() is 640 / 768 = 0.833, ky() is 1136 / 1024 =
// 1.109, and the mean about 0.971.
float scaleS() { return (kx() + ky()) / 2; }
