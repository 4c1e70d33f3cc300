// The game's application delegate: what the engine calls at launch and when
// the app leaves or regains the foreground, and the two sound switches.
#pragma once

#include <memory>

#include "engine/Application.h"

namespace eng {
class Node;
}
namespace platform {
class AnalyticsApp;
}

class AppDelegate : public eng::Application {
public:
    AppDelegate();
    // Ends the audio engine.
    ~AppDelegate() override;

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // on != 0 switches on. Stores the switch and its volume, then applies it.
    static void setMusicStatus(float on);
    static void setSoundStatus(float on);
    // The banner fit and music watchdog of a level layer.
    static void GetBannerHeight(eng::Node* layer);

    // The screen fit of the launch handler's first steps, on its own so the
    // table of windows can be tested.
    static void fitScreen();

private:
    std::unique_ptr<platform::AnalyticsApp> analyticsApp_;
};

// The activity's two sound natives: mute, and restore what the switches allow.
void soundOff();
void soundOn();
