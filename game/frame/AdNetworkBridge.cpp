#include "frame/AdNetworkBridge.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Node.h"
#include "frame/Globals.h"
#include "platform/JavaBridge.h"

namespace {

void callAdBridge(const char* method, const char* sig = "()V", const std::vector<int>& args = {}) {
    platform::JavaBridge::get().callStaticVoid(platform::kAdBridgeClass, method, sig, args);
}

std::string askAdBridge(const char* method) {
    return platform::JavaBridge::get().callStaticString(platform::kAdBridgeClass, method).value_or("");
}

// Cut toward zero; clamped first, since a float outside int's range has no
// int conversion.
int truncatePixels(float v) {
    if (std::isnan(v)) return 0;
    constexpr float lo = float(std::numeric_limits<int>::min());
    constexpr float hi = 2147483520.0f;  // the largest float below 2^31
    return int(std::clamp(v, lo, hi));
}

void sendIconBox(float x, float y, float w, float h) {
    // A box that is never shown, only measured as the engine measures a node.
    auto box = eng::Node::create();
    box->setContentSize({w, h});
    box->setAnchorPoint({0.5f, 0.5f});
    box->setPosition(x, y);
    eng::Rect px = eng::Director::get().rectToScreenPixels(box->getBoundingBox());
    callAdBridge("showIconAd", "(IIII)V",
                 {truncatePixels(px.minX()), truncatePixels(px.minY()), truncatePixels(px.size.width),
                  truncatePixels(px.size.height)});
}

}  // namespace

void AdNetworkBridge::showBannerAdsTop() { callAdBridge("bannerAdTop"); }
void AdNetworkBridge::hideBannerAds() { callAdBridge("hideBanner"); }
void AdNetworkBridge::showInterstitialAds() { callAdBridge("interstitialAd"); }
void AdNetworkBridge::showRectangleBanner(int position) { callAdBridge("showRectangleBanner", "(I)V", {position}); }
void AdNetworkBridge::hideRectangleBanner() { callAdBridge("rectangleBannerHide"); }
void AdNetworkBridge::showMoreApps() { callAdBridge("moreApps"); }
void AdNetworkBridge::showRewardAds() { callAdBridge("RewardVideoAD"); }

void AdNetworkBridge::showIconAd(float x, float y, float w, float h) { sendIconBox(x, y, w, h); }
void AdNetworkBridge::hideIconAd() { sendIconBox(0, 0, 0, 0); }

bool AdNetworkBridge::isIconADLoaded() { return askAdBridge("isIconLoaded") == "YES"; }
bool AdNetworkBridge::isInterstitalADLoaded() { return askAdBridge("isLoadinterstitialAd") == "YES"; }

int AdNetworkBridge::getBannerHeight() {
    // Exactly what extracting an int from a stream gives: 0 for text that
    // is not a number, the int's limit for a number out of its range.
    std::istringstream in(askAdBridge("bannerHeight"));
    int height = 0;
    in >> height;
    return height;
}

void AdNetworkBridge::setRewardListener(RewardedAdListener* listener) { rewardListener = listener; }
void AdNetworkBridge::removeRewardListener() { rewardListener = nullptr; }
