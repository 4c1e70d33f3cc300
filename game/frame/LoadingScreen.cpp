/*
 * Shows an animated waiting screen, then moves on to the next level by itself. init builds the
 * picture, the ads and the repeating actions and starts two clocks: a delay sequence on loaderAnim
 * that ends in ReplaceScene, and a scheduled tick that calls rateusMethod. The touch handlers
 * serve the two buttons and do not end the visit. ReplaceScene tidies the ads, advances WhichLevel
 * and leaves the scene change to startLevel.
 */
#include "frame/LoadingScreen.h"

#include <string>

#include "engine/Action.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/ParticleSystem.h"
#include "engine/Trace.h"
#include "frame/AdNetworkBridge.h"
#include "frame/AdSponsor.h"
#include "frame/Globals.h"
#include "frame/LevelTable.h"
#include "frame/Placement.h"
#include "frame/SettingPanel.h"

namespace {

constexpr int kParticleZ = 10;
// The video button is drawn over the bubbles, the icon frame and the black strip, which all stand
// at 10.
constexpr int kVideoButtonZ = 12;
constexpr int kIconFrameZ = 10;
constexpr int kBlackStripZ = 10;
constexpr float kVideoScaleLow = 0.5f;
constexpr float kVideoScaleHigh = 0.6f;
constexpr float kPulseSeconds = 0.5f;
constexpr float kIconPulseScale = 1.05f;
constexpr float kTitleJumpSeconds = 3.0f;
constexpr float kTitleJumpHeight = 30;
constexpr float kFrameSeconds = 0.2f;
// The visit is timed as two delays on the animation: 2 s, then the rest.
constexpr float kFirstWait = 2.0f;

bool isLandscape() { return screenSize.width > screenSize.height; }

// The design's long and short sides, matched to the screen's orientation.
float designHeight() { return isLandscape() ? 640.0f : 1136.0f; }
float designWidth() { return isLandscape() ? 1136.0f : 640.0f; }

}  // namespace

eng::Ptr<eng::Scene> LoadingScreen::createScene() {
    auto layer = create();
    if (!layer) return nullptr;
    auto scene = eng::Scene::create();
    scene->addChild(layer);
    return scene;
}

eng::Ptr<LoadingScreen> LoadingScreen::create() {
    auto layer = eng::make<LoadingScreen>();
    if (!layer->init()) return nullptr;
    return layer;
}

bool LoadingScreen::init() {
    // The engine's layer needs no initialisation of its own.
    setName("LoadingScreen");
    reviewAsked = false;
    const float s = scaleS();

    AdNetworkBridge::hideBannerAds();
    AdNetworkBridge::removeRewardListener();
    AdNetworkBridge::showInterstitialAds();

    auto backgroundSprite = eng::Sprite::create("lodingscreen.png");
    loaderBackground = backgroundSprite.get();
    loaderBackground->setPosition(designPoint(320, 700));
    addChild(loaderBackground, 0);

    auto bubbles = eng::ParticleSystem::create("DP_BGParticle.plist");
    bubbles->setPosition(designPoint(320, 568));
    bubbles->setScale(s);
    addChild(bubbles, kParticleZ);

    auto logoSprite = eng::Sprite::create("loading_logo_1.png");
    loaderLogo = logoSprite.get();
    loaderLogo->setPosition(designPoint(310, 623));
    addChild(loaderLogo, 0);

    // Both fills grow upward from the logo's bottom edge.
    const char* fillImages[3] = {nullptr, "loading_logo_2.png", "loading_logo_1.png"};
    const eng::Size logoSize = loaderLogo->getContentSize();
    for (int n : {1, 2}) {
        auto image = eng::Sprite::create(fillImages[n]);
        auto fill = eng::ProgressTimer::create(image.get());
        logoFill[n] = fill.get();
        logoFill[n]->setType(eng::ProgressTimer::Type::Bar);
        // The change rate {0, 1} keeps the full width and varies the height alone; the midpoint's
        // y of 0 pins the growth to the bottom.
        logoFill[n]->setMidpoint({1, 0});
        logoFill[n]->setBarChangeRate({0, 1});
        logoFill[n]->setPercentage(0);
        logoFill[n]->setPosition(logoSize.width / 2, logoSize.height / 2);
        loaderLogo->addChild(logoFill[n], 0);
    }

    // The two images take turns filling the logo, the filling one on top.
    auto startFill = [this](int top, int below) {
        // The call finishes in an instant and leaves the filling to a separate action. Setting 0
        // first keeps the raised image from showing its previous full fill until that action's
        // first step; from the second turn on, the image below stands full behind it.
        return eng::Call([this, top, below] {
            logoFill[top]->setLocalZOrder(2);
            logoFill[below]->setLocalZOrder(1);
            logoFill[top]->setPercentage(0);
            logoFill[top]->runAction(eng::ProgressFromTo::create(kFillSeconds, 0, 100));
        });
    };
    // Since each call returns at once, the delays give each fill its time: image 1 fills, then
    // image 2 over it, and a round takes 2 x kFillSeconds.
    logoFill[1]->runAction(eng::Forever(
        eng::Seq(startFill(1, 2), eng::Delay(kFillSeconds), startFill(2, 1), eng::Delay(kFillSeconds))));

    auto titleSprite = eng::Sprite::create("Loading_Title.png");
    loaderTitle = titleSprite.get();
    loaderTitle->setPosition(designPoint(322, 866));
    addChild(loaderTitle, 0);
    // The jump has no net movement, so the title lands where it started and repeated jumps do not
    // drift.
    loaderTitle->runAction(eng::Forever(eng::JumpBy::create(kTitleJumpSeconds, {0, 0}, kTitleJumpHeight, 1)));

    auto animSprite = eng::Sprite::create("Loading_Img_1.png");
    loaderAnim = animSprite.get();
    loaderAnim->setPosition(designPoint(336, 398));
    addChild(loaderAnim, 0);

    // Above the design height: it shows only on screens taller than the design.
    auto moreSprite = eng::Sprite::create("NB_More.png");
    moreButton = moreSprite.get();
    moreButton->setPosition(designPoint(567, 1264));
    addChild(moreButton, 0);

    auto videoSprite = eng::Sprite::create("YoutubeButton.png");
    videoButton = videoSprite.get();
    videoButton->setPosition(designPoint(555, 67));
    videoButton->setScale(kVideoScaleLow);
    addChild(videoButton, kVideoButtonZ);
    // With s = 1 the button swings between 0.6 and 0.5, one round a second.
    videoButton->runAction(eng::Forever(eng::Seq(eng::ScaleTo::create(kPulseSeconds, kVideoScaleHigh * s),
                                                 eng::ScaleTo::create(kPulseSeconds, kVideoScaleLow * s))));

    // Waits off screen unless an icon ad is there to frame.
    auto frameSprite = eng::Sprite::create("Ad_frame_New.png");
    iconAdFrame = frameSprite.get();
    // Both coordinates use the height ratio: on a 768 x 1024 screen 1024 / 1136 = 0.90 puts the
    // frame near (6490, 7572), far outside.
    const float parkFactor = screenSize.height / designHeight();
    iconAdFrame->setPosition(7200 * parkFactor, 8400 * parkFactor);
    iconAdFrame->setScale(s);
    addChild(iconAdFrame, kIconFrameZ);
    // Asked once per visit: an icon ad that finishes loading later leaves the frame parked.
    if (AdNetworkBridge::isIconADLoaded()) {
        iconAdFrame->setPosition(designPoint(92, 84));
        iconAdFrame->runAction(eng::Forever(eng::Seq(eng::ScaleTo::create(kPulseSeconds, kIconPulseScale * s),
                                                     eng::ScaleTo::create(kPulseSeconds, s))));
        const eng::Vec2 iconCentre = designPoint(92, 95);
        AdNetworkBridge::showIconAd(iconCentre.x, iconCentre.y, 100, 100);
    } else {
        AdNetworkBridge::hideIconAd();
    }

    loaderAnim->runAction(eng::Forever(eng::Animate::create(
        {"Loading_Img_1.png", "Loading_Img_2.png", "Loading_Img_3.png", "Loading_Img_4.png"}, kFrameSeconds)));
    // Runs beside the endless animation on the same sprite. The second delay is the remainder, so
    // the wait totals kVisitSeconds for any value from 2 s up.
    loaderAnim->runAction(eng::Seq(eng::Delay(kFirstWait), eng::Delay(kVisitSeconds - kFirstWait),
                                   eng::Call([this] { ReplaceScene(); })));

    // Hangs below the bottom edge.
    auto strip = eng::Sprite::create("DDBlack_Part.png");
    strip->setPosition(568 * screenSize.width / designWidth(), 0);
    strip->setAnchorPoint({0.5f, 1.0f});
    addChild(strip, kBlackStripZ);

    // The tick repeats, so RateUsManage being set after init is still noticed while the loader is
    // up.
    schedule([this](float dt) { rateusMethod(dt); }, kReviewTick, eng::kRepeatForever, kFirstReviewTick, "rateusMethod");

    auto& dispatcher = eng::Director::get().eventDispatcher();
    auto touches = eng::EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(false);
    touches->onTouchBegan = [this](eng::Touch* t) { return onTouchesBegan(t); };
    touches->onTouchMoved = [this](eng::Touch* t) { onTouchesMoved(t); };
    touches->onTouchEnded = [this](eng::Touch* t) { onTouchesEnded(t); };
    dispatcher.addListenerWithSceneGraphPriority(touches.get(), this);
    // Dispatch is one switch for the whole game; had an earlier screen left it off, these buttons
    // would be dead.
    dispatcher.setEnabled(true);
    return true;
}

void LoadingScreen::rateusMethod(float) {
    // Asks at most once per visit. RateUsManage is not cleared here, so the next loader, which
    // starts with reviewAsked false, asks again if the flag is still set.
    if (!RateUsManage || reviewAsked) return;
    reviewAsked = true;
    AdSponsor::RateGame();
}

bool LoadingScreen::onTouchesBegan(eng::Touch* touch) {
    // Both buttons are direct children of this layer, so their bounding boxes and the converted
    // point share one coordinate space.
    touchPoint = convertToNodeSpace(touch->getLocation());
    // Both tests run: a touch on both buttons presses both.
    if (moreButton->getBoundingBox().containsPoint(touchPoint)) {
        TapSound();
        moreButton->runAction(eng::Seq(eng::Delay(kMoreAppsDelay), eng::Call([] { AdNetworkBridge::showMoreApps(); })));
    }
    if (videoButton->getBoundingBox().containsPoint(touchPoint)) {
        eng::Audio::get().playEffect("chat.mp3", false, 1, 0, 1);
        AdSponsor::showVideoSponsorAds();
    }
    return true;
}

void LoadingScreen::onTouchesMoved(eng::Touch* touch) { touchPoint = convertToNodeSpace(touch->getLocation()); }

void LoadingScreen::onTouchesEnded(eng::Touch* touch) { touchPoint = convertToNodeSpace(touch->getLocation()); }

void LoadingScreen::ReplaceScene() {
    AdNetworkBridge::hideRectangleBanner();
    AdNetworkBridge::showBannerAdsTop();
    AdNetworkBridge::hideIconAd();
    // Advances before starting, whereas the map starts the tapped number as it stands: 5 becomes
    // 6, and 21 gives 22 == 22 and wraps to 1. The new number stays stored even when startLevel
    // returns false.
    WhichLevel = WhichLevel + 1 == kLastLevel + 1 ? kFirstLevel : WhichLevel + 1;
    // A level not in the game yet changes nothing: the loader stays up.
    startLevel(WhichLevel);
}
