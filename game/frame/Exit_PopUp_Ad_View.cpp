#include "frame/Exit_PopUp_Ad_View.h"

#include <string>

#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/Trace.h"
#include "frame/AdNetworkBridge.h"
#include "frame/Globals.h"
#include "frame/LevelScreen.h"
#include "platform/Analytics.h"

namespace {

constexpr double kReferenceWidth = 768;
constexpr double kReferenceHeight = 1024;
// The buttons' row sits this far below its scaled reference y, in window
// units.
constexpr double kRowDrop = 90;
constexpr double kRowY = 170.000183;

}  // namespace

eng::Ptr<Exit_PopUp_Ad_View> Exit_PopUp_Ad_View::create() {
    auto popup = eng::make<Exit_PopUp_Ad_View>();
    if (!popup->init()) return nullptr;
    return popup;
}

bool Exit_PopUp_Ad_View::init() {
    // The engine's layer needs no initialisation of its own.
    windowSize = eng::Director::get().getWinSize();
    const double sx = windowSize.width / kReferenceWidth;
    const double sy = windowSize.height / kReferenceHeight;
    exitScale = {float(sx), float(sy)};

    open_check = 1;

    AdNetworkBridge::hideIconAd();
    AdNetworkBridge::hideBannerAds();
    AdNetworkBridge::showRectangleBanner(rectangleBannerPostion);
    AdNetworkBridge::removeRewardListener();

    // A point on the reference, placed on this window.
    auto onWindow = [sx, sy](double x, double y, double drop) {
        return eng::Vec2{float(x * sx), float(y * sy - drop)};
    };
    auto addButton = [this](const char* image, eng::Vec2 at,
                            void (Exit_PopUp_Ad_View::*handler)(eng::Button*, eng::TouchEventType)) {
        auto button = eng::Button::create(image, image);
        button->setPosition(at);
        button->setScale(1);
        button->setTouchCallback([this, handler](eng::Button* b, eng::TouchEventType t) { (this->*handler)(b, t); });
        addChild(button);
        return button.get();
    };

    exitCatcher = addButton("exit_popup_tranperent_bg.png", {windowSize.width / 2, windowSize.height / 2},
                            &Exit_PopUp_Ad_View::touchEvent);

    auto messageSprite = eng::Sprite::create("all-changes-will-be-lost..png");
    exitMessage = messageSprite.get();
    exitMessage->setPosition(onWindow(382.999146, 323.000122, kRowDrop));
    exitMessage->setScale(exitScale.x, exitScale.y);
    addChild(exitMessage);

    exitYes = addButton("yes.png", onWindow(131.999313, kRowY, kRowDrop), &Exit_PopUp_Ad_View::Yes_touchEvent);
    exitNo = addButton("no.png", onWindow(635.999023, kRowY, kRowDrop), &Exit_PopUp_Ad_View::No_touchEvent);
    exitMore = addButton("exit_moregames.png", onWindow(386.999176, kRowY, kRowDrop),
                         &Exit_PopUp_Ad_View::More_touchEvent);

    // Home turned input off; the buttons must work while the level stays
    // paused.
    eng::Director::get().eventDispatcher().setEnabled(true);
    return true;
}

// Takes the touches that miss the buttons, so the paused level never sees
// them.
void Exit_PopUp_Ad_View::touchEvent(eng::Button*, eng::TouchEventType) {}

void Exit_PopUp_Ad_View::Yes_touchEvent(eng::Button*, eng::TouchEventType type) {
    if (type != eng::TouchEventType::Began) return;
    open_check = 0;
    auto& audio = eng::Audio::get();
    audio.stopAllEffects();
    eng::Director::get().resume();
    AdNetworkBridge::showInterstitialAds();
    AdNetworkBridge::hideRectangleBanner();
    platform::analytics::logEvent(ExitName);
    audio.resumeAllEffects();
    audio.resumeBackgroundMusic();
    if (eng::Ptr<eng::Scene> map = LevelScreen::createScene()) {
        eng::Director::get().replaceScene(map.get());
        return;
    }
    eng::trace::error("Exit_PopUp_Ad_View: the level map could not be built; the level goes on");
    No_touchEvent(nullptr, eng::TouchEventType::Began);
}

void Exit_PopUp_Ad_View::No_touchEvent(eng::Button*, eng::TouchEventType type) {
    if (type != eng::TouchEventType::Began) return;
    open_check = 0;
    auto& audio = eng::Audio::get();
    audio.resumeAllEffects();
    audio.resumeBackgroundMusic();
    // The level goes on where it stopped, pending timers and actions included.
    eng::Director::get().resume();
    AdNetworkBridge::showBannerAdsTop();
    AdNetworkBridge::hideRectangleBanner();
    AdNetworkBridge::hideIconAd();
    // The popup stays in the HUD until the level is left, parked and inert.
    for (eng::Node* node : {static_cast<eng::Node*>(exitCatcher), static_cast<eng::Node*>(exitYes),
                            static_cast<eng::Node*>(exitNo), static_cast<eng::Node*>(exitMore),
                            static_cast<eng::Node*>(exitMessage)})
        node->setPosition(kParked);
}

void Exit_PopUp_Ad_View::More_touchEvent(eng::Button*, eng::TouchEventType type) {
    if (type != eng::TouchEventType::Began) return;
    AdNetworkBridge::showMoreApps();
}
