// The game's application delegate: what the engine calls at launch and when
// the app leaves or regains the foreground.
#pragma once

#include "engine/Application.h"

class AppDelegate : public eng::Application {
public:
    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};
