// The brand loader: the first scene of every launch. It counts from 1 to 100
// (twelve times faster once an interstitial is loaded), then makes the
// app-open call, sets the review flag and hands over to the title screen.
// Releasing any key ends the app; touches are claimed and ignored.
#pragma once

#include "engine/Node.h"

namespace eng {
class Label;
class ProgressTimer;
class Sprite;
struct Touch;
}  // namespace eng

class LodingScreen_PortraitTarnwick : public eng::Layer {
public:
    static eng::Ptr<eng::Scene> createScene();
    // nullptr when init() fails.
    static eng::Ptr<LodingScreen_PortraitTarnwick> create();

    bool init();

    // Starts the count and the interstitial check.
    void progressbar_fill_start();
    // One count step; at 100 the loader hands over to the title screen.
    void progress_done(float dt);
    // Switches to the fast count once an interstitial is loaded.
    void AdLoad(float dt);

    bool onTouchBegan(eng::Touch* touch);
    void onTouchesMoved(eng::Touch* touch);
    void onTouchesEnded(eng::Touch* touch);
    void onKeyReleased(int keyCode);

private:
    eng::Size windowSize;
    eng::ProgressTimer* barFill = nullptr;
    eng::Label* countLabel = nullptr;
    eng::Label* percentLabel = nullptr;
    eng::Sprite* loadingAnimation = nullptr;
    int loadCount = 0;
};
