/*
 * Opens the one SDL window, feeds its input to the director and puts finished frames on the
 * screen. Both pickSize() and open() start video through startVideo(), but pickSize() shuts it
 * down again, so a size can be chosen before the window exists. open() also sets the clock that
 * waitUntil() measures against. Frames then go out through present(), while pumpEvents() turns
 * SDL's events into queued touches and keys or into callbacks, with fingerDown_, movePending_ and
 * minimised_ carrying the state from one call to the next.
 */
#include "Window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/Director.h"
#include "engine/EventDispatcher.h"

namespace {
constexpr int kDesignW = 640;
constexpr int kDesignH = 1136;

// Starts SDL's video. Where there is no display SDL still starts, with an
// off-screen driver whose windows nobody sees: that counts as no display.
bool startVideo(std::string& error) {
#if defined(__linux__)
    // Without a display to connect to, asking SDL only adds its own noise.
    auto unset = [](const char* name) {
        const char* value = SDL_getenv(name);
        return !value || !*value;
    };
    if (unset("SDL_VIDEODRIVER") && unset("DISPLAY") && unset("WAYLAND_DISPLAY")) {
        error = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
        return false;
    }
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display: ") + SDL_GetError();
        return false;
    }
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy") {
        // SDL counts how often a subsystem is started, so this gives back the start made above.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error = "no display (SDL found only its " + driver + " video driver)";
        return false;
    }
    return true;
}

int keyCodeFor(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_ESCAPE:
        case SDLK_BACKSPACE:
        case SDLK_AC_BACK: return eng::kKeyBack;
        default: return int(sym);
    }
}
}  // namespace

// The texture goes first: destroying a renderer also frees its textures, and a later call would
// then touch a freed one.
Window::~Window() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (window_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::pickSize(int askedW, int askedH, int& w, int& h, std::string& error) {
    // An asked size needs no display, so this path works headless. Both numbers must be positive;
    // 800 x 0 falls through to the computed size.
    if (askedW > 0 && askedH > 0) {
        w = askedW;
        h = askedH;
        return true;
    }
    if (!startVideo(error)) return false;
    SDL_Rect usable{0, 0, kDesignW, kDesignH};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, kDesignW, kDesignH};
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    w = kDesignW;
    h = kDesignH;
    if (usable.w < kDesignW || usable.h < kDesignH) {
        // With 1920 x 1040 usable, the scale is min(3, 0.9155); the width 585.9 becomes 585 and
        // the height 1038.4 becomes 1039, which fits.
        double scale = std::min(double(usable.w) / kDesignW, double(usable.h) / kDesignH);
        w = std::max(1, int(std::floor(kDesignW * scale)));
        h = int(std::ceil(double(w) * kDesignH / kDesignW));
        if (h > usable.h) {
            --w;
            h = int(std::ceil(double(w) * kDesignH / kDesignW));
        }
    }
    return true;
}

bool Window::open(int w, int h, std::string& error) {
    if (!startVideo(error)) return false;
    window_ = SDL_CreateWindow("Wedding", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_SHOWN);
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        error = std::string("cannot draw into the window: ") + SDL_GetError();
        return false;
    }
    startTicks_ = SDL_GetPerformanceCounter();
    return true;
}

void Window::pumpEvents(Callbacks& callbacks) {
    auto& director = eng::Director::get();
    // Sends the held-back move, if there is one. A release calls this first, so that the last
    // Moved comes before Ended.
    auto flushMove = [&] {
        if (!movePending_) return;
        movePending_ = false;
        director.queueTouch(eng::TouchPhase::Moved, lastMouse_);
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: callbacks.windowClosed(); break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button != SDL_BUTTON_LEFT || fingerDown_) break;
                fingerDown_ = true;
                lastMouse_ = {float(e.button.x), float(e.button.y)};
                SDL_CaptureMouse(SDL_TRUE);  // a drag that leaves the window goes on
                director.queueTouch(eng::TouchPhase::Began, lastMouse_);
                break;
            case SDL_MOUSEMOTION:
                if (!fingerDown_) break;
                lastMouse_ = {float(e.motion.x), float(e.motion.y)};
                // Only the position is kept: motions to (10,10), (12,11) and (15,11) between two
                // flushes become one Moved at (15,11).
                movePending_ = true;
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button != SDL_BUTTON_LEFT || !fingerDown_) break;
                flushMove();
                fingerDown_ = false;
                SDL_CaptureMouse(SDL_FALSE);
                lastMouse_ = {float(e.button.x), float(e.button.y)};
                director.queueTouch(eng::TouchPhase::Ended, lastMouse_);
                break;
            case SDL_KEYUP: director.queueKey(keyCodeFor(e.key.keysym.sym), false); break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        if (fingerDown_) {
                            // The release may never reach this window, so the touch ends as
                            // Cancelled, without its held-back move, and a late button-up is
                            // ignored.
                            movePending_ = false;
                            fingerDown_ = false;
                            SDL_CaptureMouse(SDL_FALSE);
                            director.queueTouch(eng::TouchPhase::Cancelled, lastMouse_);
                        }
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        // Hiding and minimising can both be reported for one change; the flag lets
                        // only the first through, so the two callbacks alternate.
                        if (!minimised_) {
                            minimised_ = true;
                            callbacks.windowBackground();
                        }
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                        if (minimised_) {
                            minimised_ = false;
                            callbacks.windowForeground();
                        }
                        break;
                    // SDL also sends SDL_QUIT when the last window closes, so windowClosed() can
                    // run twice for one click.
                    case SDL_WINDOWEVENT_CLOSE: callbacks.windowClosed(); break;
                    default: break;
                }
                break;
            default: break;
        }
    }
    flushMove();
}

void Window::present(const uint32_t* pixels, int w, int h) {
    if (!renderer_ || !pixels) return;
    // The texture is kept while the frame size stays the same. If creating it fails, the null
    // pointer makes the next call try again.
    if (!texture_ || texW_ != w || texH_ != h) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        texW_ = w;
        texH_ = h;
        if (!texture_) return;
    }
    // The pitch is in bytes: a row of 640 pixels of 4 bytes each makes 2560.
    SDL_UpdateTexture(texture_, nullptr, pixels, w * 4);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

bool Window::waitUntil(double dueSeconds) {
    double freq = double(SDL_GetPerformanceFrequency());
    double now = double(SDL_GetPerformanceCounter() - startTicks_) / freq;
    // Less than one 60 Hz frame late still counts as on time: 10 ms late gives true, 20 ms late
    // gives false.
    if (now >= dueSeconds) return now - dueSeconds < 1.0 / 60.0;
    while (now < dueSeconds) {
        double left = dueSeconds - now;
        // Sleeps about 1 ms short, since SDL_Delay can overrun; with 10.5 ms left it asks for 9.
        // The last 2 ms are spent re-reading the clock.
        if (left > 0.002) SDL_Delay(Uint32(left * 1000 - 1));
        now = double(SDL_GetPerformanceCounter() - startTicks_) / freq;
    }
    return true;
}
