/*
 * Fits the game to the window, loads the stored settings into shared globals, starts analytics and
 * opens the first scene, then mutes and restores sound as the app leaves and returns. The switches
 * and volumes in the globals tie this together: launch and the two status setters write them,
 * while the foreground handler and soundOn() read them. Muting changes the audio engine alone, so
 * there is still something to restore from.
 */
#include "frame/AppDelegate.h"

#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Store.h"
#include "frame/BannerFit.h"
#include "frame/Globals.h"
#include "frame/LodingScreen_PortraitTarnwick.h"
#include "frame/NativeBridge.h"
#include "platform/Analytics.h"
#include "platform/JavaBridge.h"
#include "platform/NativeCalls.h"

namespace {
constexpr float kDesignWidth = 640;
constexpr float kDesignHeight = 1136;
constexpr float kEdgeNudge = 35;

void runFirstScene() { eng::Director::get().runWithScene(LodingScreen_PortraitTarnwick::createScene()); }
}  // namespace

AppDelegate::AppDelegate() {
    // The callbacks capture nothing and use only globals, so they do not depend on this object.
    platform::registerNative("soundOff", [] { soundOff(); });
    platform::registerNative("soundOn", [] { soundOn(); });
}

AppDelegate::~AppDelegate() { eng::Audio::get().end(); }

void AppDelegate::initGLContextAttrs() {
    eng::Application::setGLContextAttrs({8, 8, 8, 8, 24, 8, 0});
}

void AppDelegate::fitScreen() {
    auto& director = eng::Director::get();
    eng::Size win = director.getWinSize();  // pixels: no design resolution yet
    float w = win.width, h = win.height;
    CurscreenSize = {w, h};
    deviceResolutionSize = {w, h};
    designResolutionScale = kDesignWidth / kDesignHeight;
    deviceResolutionScale = w / h;

    // Compares width over height with 640 / 1136, about 0.563. A 1080 x 2340 window gives 0.46, so
    // it is tall and its view height becomes 640 / 1080 * 2340, about 1387. A 1536 x 2048 window
    // gives 0.75, so its view width becomes 852. The other dimension is filled in by the branch
    // chosen below.
    bool tall = designResolutionScale >= deviceResolutionScale;
    if (tall) ViewResolutionSize.height = (kDesignWidth / w) * h;
    else ViewResolutionSize.width = w * (kDesignHeight / h);

    ResolutionSize = {w, h};
    Device_Resosultion_Height = ResolutionSize.height;

    director.setAnimationInterval(1.0f / 60.0f);

    auto wideBranch = [&](bool pad) {
        if (pad) isPad = true;
        // Half the spare width centres the 640-wide layer: a view 852 wide gives 106.
        GameLayerPositionX = (ViewResolutionSize.width - kDesignWidth) * 0.5f;
        director.setDesignResolutionSize(kDesignWidth, kDesignHeight, eng::ResolutionPolicy::FixedHeight);
        ViewResolutionSize.height = kDesignHeight;
        if (ViewResolutionSize.width > kDesignWidth + kEdgeNudge) LongdeviceScaleXDiff = kEdgeNudge;
    };

    if (w < h) {
        screenSize = {kDesignWidth, kDesignHeight};
        if (tall) {
            // Half the spare height, as the wide branch does for width: a view 1387 high gives
            // about 125.
            GameLayerPositionY = (ViewResolutionSize.height - kDesignHeight) * 0.5f;
            director.setDesignResolutionSize(kDesignWidth, kDesignHeight, eng::ResolutionPolicy::FixedWidth);
            ViewResolutionSize.width = kDesignWidth;
            if (ViewResolutionSize.height > kDesignHeight + kEdgeNudge) LongdeviceScaleYDiff = kEdgeNudge;
        } else {
            wideBranch(true);
        }
    } else {
        screenSize = {kDesignHeight, kDesignWidth};
        // A window at least as wide as it is high has a ratio of 1 or more, so it is never tall
        // and its view width is already set.
        wideBranch(false);
    }
}

bool AppDelegate::applicationDidFinishLaunching() {
    auto& store = eng::Store::get();
    fitScreen();

    CurrentDate = NativeBridge::getDate();

    // Every launch.
    NativeBridge::SetUserDefaultFloat("AdScale", 1.0f);
    NativeBridge::SetUserDefaultBool("IsVideoComplated", false);

    // First launch only: the defaults.
    if (!NativeBridge::GetUserDefaultBool("isGameLaunchFirstTime1")) {
        NativeBridge::SetUserDefaultBool("isGamePlayFirstTime", true);
        NativeBridge::SetUserDefaultBool("isGamePlayFirstTimeStart", true);
        // Marks the defaults as written, so later launches skip this block and keep the player's
        // choices.
        NativeBridge::SetUserDefaultBool("isGameLaunchFirstTime1", true);
        NativeBridge::SetUserDefaultBool("isSpinEnable", true);
        NativeBridge::SetUserDefaultBool("IsRivewDone", false);
        NativeBridge::SetUserDefaultInt("PrvDate", CurrentDate);
        NativeBridge::SetUserDefaultFloat("SFXSound", 0.7f);
        NativeBridge::SetUserDefaultFloat("MusicSound", 0.1f);
        NativeBridge::SetUserDefaultBool("isMusicOn", true);
        NativeBridge::SetUserDefaultBool("isSoundOn", true);
        isAdmobEnable = true;
        NativeBridge::SetUserDefaultBool("isAdmobEnable", true);
    }

    NativeBridge::SetUserDefaultInt("GameStartNewDay", 0);
    // Read after the defaults are written, because a first launch has nothing stored before that.
    isMusicOn = NativeBridge::GetUserDefaultBool("isMusicOn");
    isSoundOn = NativeBridge::GetUserDefaultBool("isSoundOn");
    SFXSound = NativeBridge::GetUserDefaultFloat("SFXSound");
    MusicSound = NativeBridge::GetUserDefaultFloat("MusicSound");
    isAdmobEnable = store.getBool("isAdmobEnable", false);
    nextAdmobSeconds = NativeBridge::parseMillis(store.getString("nextAdmobSeconds", ""));
    nextAdmobTime = NativeBridge::parseMillis(store.getString("nextAdmobTime", ""));

    // The two ad counters, each with its own reading of the clock, still
    // with the SECOND_AFTER_AD from before the load below.
    store.setInt("AdCounter", int(int32_t(eng::Clock::get().nowSeconds())) - SECOND_AFTER_AD);
    store.flush();
    store.setInt("OpenAdCounter", int(int32_t(eng::Clock::get().nowSeconds())) - SECOND_AFTER_AD);
    store.flush();

    int storedSecondAfterAd = store.getInt("SECOND_AFTER_AD", 0);
    // A missing, zero or negative interval becomes 60 seconds and is stored, so the next launch
    // reads it back.
    if (storedSecondAfterAd < 1) {
        SECOND_AFTER_AD = 60;
        store.setInt("SECOND_AFTER_AD", SECOND_AFTER_AD);
        store.flush();
    } else {
        SECOND_AFTER_AD = storedSecondAfterAd;
    }

    // A stored ad pause that has run out ends now.
    if (nextAdmobSeconds != 0 && nextAdmobTime != 0 && !isAdmobEnable) {
        if (NativeBridge::getCurrentTime() >= nextAdmobTime) {
            NativeBridge::stopSpinTimer();
            isAdmobEnable = true;
            store.setBool("isAdmobEnable", true);
            store.flush();
        }
    }

    // Kept in a member so that the object outlives this call, since initialize() is handed a
    // reference to it.
    analyticsApp_ = platform::AnalyticsApp::create(platform::JavaBridge::get());
    platform::analytics::initialize(*analyticsApp_);

    // Comes last so that the scene is built with the screen fit and the settings in place.
    runFirstScene();
    return true;
}

// The leading :: picks the free function; without it this method would call itself without end.
void AppDelegate::GetBannerHeight(eng::Node* layer) { ::GetBannerHeight(layer); }

void AppDelegate::applicationDidEnterBackground() {
    eng::Director::get().stopAnimation();
    auto& audio = eng::Audio::get();
    audio.setBackgroundMusicVolume(0);
    audio.setEffectsVolume(0);
}

void AppDelegate::applicationWillEnterForeground() {
    eng::Director::get().startAnimation();
    auto& audio = eng::Audio::get();
    // A sound that is switched off gets no volume here, so it stays at the 0 set on leaving.
    if (isMusicOn) audio.setBackgroundMusicVolume(MusicSound);
    if (isSoundOn) audio.setEffectsVolume(SFXSound);
}

namespace {
// One switch: the flag, its stored copy, its volume stored and read back.
void applySwitch(bool on, bool& flag, const char* flagKey, const char* volumeKey, float onVolume, float& volume,
                 void (*setVolume)(float)) {
    flag = on;
    NativeBridge::SetUserDefaultBool(flagKey, flag);
    // Switching on stores the fixed volume passed in, not the one in use before: music turned off
    // stores 0, and turned on again stores 0.1.
    NativeBridge::SetUserDefaultFloat(volumeKey, flag ? onVolume : 0.0f);
    volume = NativeBridge::GetUserDefaultFloat(volumeKey);
    setVolume(flag ? volume : 0.0f);
}
}  // namespace

void AppDelegate::setMusicStatus(float on) {
    // Any value but 0 counts as on, and the number itself is never used as a volume.
    applySwitch(on != 0, isMusicOn, "isMusicOn", "MusicSound", 0.1f, MusicSound,
                [](float v) { eng::Audio::get().setBackgroundMusicVolume(v); });
}

void AppDelegate::setSoundStatus(float on) {
    applySwitch(on != 0, isSoundOn, "isSoundOn", "SFXSound", 0.7f, SFXSound,
                [](float v) { eng::Audio::get().setEffectsVolume(v); });
}

// Leaves the switches and stored volumes alone, unlike the status setters, so that soundOn() can
// bring back what was allowed.
void soundOff() {
    auto& audio = eng::Audio::get();
    audio.setBackgroundMusicVolume(0);
    audio.setEffectsVolume(0);
}

void soundOn() {
    auto& audio = eng::Audio::get();
    if (isMusicOn) audio.setBackgroundMusicVolume(MusicSound);
    if (isSoundOn) audio.setEffectsVolume(SFXSound);
}
