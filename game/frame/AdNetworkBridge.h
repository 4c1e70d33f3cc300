// The native face of the ad SDK's Java bridge: banners, interstitials,
// rewarded videos, the icon ad, the rectangle banner, the more-apps page and
// three queries. A call whose Java method is missing does nothing; a query
// whose method is missing answers false (the banner height: 0).
//
// The SDK's rewarded-video class calls three natives back, registered by
// registerRewardNatives(): "nativeRewardAdLoaded" (sets LockManage, then
// tells the listener), "nativeRewardAdFailedToLoad" and
// "nativeUserEarnedReward" (tell the listener). They run on the engine's
// thread and read the listener there.
#pragma once

class RewardedAdListener;

// The rectangle banner's position code; the game only uses this one.
inline constexpr int rectangleBannerPostion = 1;

class AdNetworkBridge {
public:
    static void showBannerAdsTop();
    static void hideBannerAds();
    static void showInterstitialAds();
    static void showRectangleBanner(int position);
    static void hideRectangleBanner();
    static void showMoreApps();
    static void showRewardAds();
    // The icon ad over a w x h box centred on design point (x, y), sent as
    // left, top, width and height in window pixels, each cut toward zero.
    static void showIconAd(float x, float y, float w, float h);
    // The same call with an empty box at (0, 0).
    static void hideIconAd();

    // True only for the answer "YES", exactly.
    static bool isIconADLoaded();
    static bool isInterstitalADLoaded();
    // The answer read as a stream reads an int: leading white space skipped,
    // trailing text ignored, 0 for anything that does not start with a
    // number, the int's limit for a number beyond its range.
    static int getBannerHeight();

    // Replaces any earlier listener.
    static void setRewardListener(RewardedAdListener* listener);
    static void removeRewardListener();
};

// Registers the three reward natives with the platform layer.
void registerRewardNatives();
