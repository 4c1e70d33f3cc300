// The short screen between two levels: a loading animation for 3 s, an
// interstitial asked for on entry, a more-apps and a video-sponsor button,
// the icon ad when one is loaded, and the review prompt once per visit while
// RateUsManage is set. Then WhichLevel moves on by one (21 wraps to 1) and
// the level table starts that level. No input lock, no back key, no
// analytics.
#pragma once

#include <array>

#include "engine/EventDispatcher.h"
#include "engine/Node.h"
#include "engine/ProgressTimer.h"
#include "engine/Sprite.h"

class LoadingScreen : public eng::Layer {
public:
    static constexpr float kVisitSeconds = 3.0f;
    static constexpr float kFillSeconds = 0.7f;
    static constexpr float kReviewTick = 0.2f;
    static constexpr float kFirstReviewTick = 1.0f;
    static constexpr float kMoreAppsDelay = 0.3f;

    // A new scene holding a new loader; nullptr when it could not be built.
    static eng::Ptr<eng::Scene> createScene();
    static eng::Ptr<LoadingScreen> create();

    virtual ~LoadingScreen() = default;
    virtual bool init();
    // Always claims the touch; the two buttons act on touch began.
    virtual bool onTouchesBegan(eng::Touch* touch);
    virtual void onTouchesMoved(eng::Touch* touch);
    virtual void onTouchesEnded(eng::Touch* touch);

    // The review tick: asks for the review prompt once per visit.
    void rateusMethod(float dt);
    // The ad calls of leaving, then the level after WhichLevel.
    void ReplaceScene();

    eng::Sprite* more() const { return moreButton; }
    eng::Sprite* video() const { return videoButton; }
    eng::Sprite* iconFrame() const { return iconAdFrame; }
    eng::Sprite* logo() const { return loaderLogo; }
    eng::ProgressTimer* fill(int n) const { return logoFill[n]; }

private:
    eng::Vec2 touchPoint;
    bool reviewAsked = false;
    eng::Sprite* videoButton = nullptr;
    eng::Sprite* iconAdFrame = nullptr;
    eng::Sprite* moreButton = nullptr;
    eng::Sprite* loaderBackground = nullptr;
    eng::Sprite* loaderTitle = nullptr;
    eng::Sprite* loaderAnim = nullptr;
    eng::Sprite* loaderLogo = nullptr;
    std::array<eng::ProgressTimer*, 3> logoFill{};  // 1 and 2
};
