#include "frame/BannerFit.h"

#include "engine/Action.h"
#include "engine/Audio.h"
#include "engine/Node.h"
#include "frame/AdNetworkBridge.h"
#include "frame/Globals.h"

namespace {
constexpr float kWatchdogMusicVolume = 0.1f;
// Above the switch's 0.7 on purpose; the audio engine clamps it to 1.
constexpr float kWatchdogEffectsVolume = 1.2f;
}  // namespace

void viewScale(eng::Node* layer) {
    GetBannerHeight(layer);
    layer->runAction(eng::Forever(eng::Seq(eng::Delay(1.0f), eng::Call([layer] { GetBannerHeight(layer); }))));
}

void GetBannerHeight(eng::Node* layer) {
    auto& audio = eng::Audio::get();
    if (!audio.isBackgroundMusicPlaying()) {
        audio.playBackgroundMusic("WeddingBGMusic.mp3", true);
        if (isMusicOn) audio.setBackgroundMusicVolume(kWatchdogMusicVolume);
        if (isSoundOn) audio.setEffectsVolume(kWatchdogEffectsVolume);
    }

    // Once the scale has left 1 the fit is done for this layer.
    if (layer->getScaleY() != 1.0f) return;
    layer->setAnchorPoint({0.5f, 0});
    float scale = layer->getScaleY();
    int banner = AdNetworkBridge::getBannerHeight();
    if (banner <= 0 || float(banner) >= Device_Resosultion_Height) return;
    layer->setScaleY(scale - float(banner) / Device_Resosultion_Height);
}
