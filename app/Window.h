// The desktop window: shows the frames the renderer draws and turns the
// mouse into the one finger, keys into key releases, and minimising and
// restoring into the app leaving and regaining the foreground.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Types.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

class Window {
public:
    struct Callbacks {
        virtual ~Callbacks() = default;
        virtual void windowBackground() = 0;
        virtual void windowForeground() = 0;
        virtual void windowClosed() = 0;
    };

    ~Window();

    // The window's pixel size: `asked` if given, else 640 x 1136, or where
    // the display is smaller the largest window of the design's shape that
    // fits (width rounded down, so the fit stays on the tall-phone path).
    static bool pickSize(int askedW, int askedH, int& w, int& h, std::string& error);

    bool open(int w, int h, std::string& error);
    // Delivers what happened since the last call to the director's queue:
    // at most one finger move a frame (the latest position).
    void pumpEvents(Callbacks& callbacks);
    void present(const uint32_t* pixels, int w, int h);
    // Waits until `dueSeconds` of wall time since open() have passed; false
    // when that time is already behind (the caller may skip presenting).
    bool waitUntil(double dueSeconds);

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texW_ = 0, texH_ = 0;
    uint64_t startTicks_ = 0;
    bool fingerDown_ = false;
    bool movePending_ = false;
    eng::Vec2 lastMouse_;
    bool minimised_ = false;
};
