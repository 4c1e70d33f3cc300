// The natives the Java side calls: registered by name with the platform
// layer, which hands them to the engine's thread in order, and exported
// under their JNI names where the build has JNI. The work reads
// rewardListener when it runs, not when Java calls: the scene that was
// registered then may be gone by the time the engine's thread gets to it.
#include "frame/AdNetworkBridge.h"
#include "frame/Globals.h"
#include "frame/RewardedAdListener.h"
#include "platform/NativeCalls.h"

void registerRewardNatives() {
    platform::registerNative("nativeRewardAdLoaded", [] {
        LockManage = true;
        if (rewardListener) rewardListener->onRewardAdLoaded();
    });
    platform::registerNative("nativeRewardAdFailedToLoad", [] {
        if (rewardListener) rewardListener->onRewardAdFailedToLoad();
    });
    platform::registerNative("nativeUserEarnedReward", [] {
        if (rewardListener) rewardListener->onUserEarnedReward();
    });
}

#ifdef WEDDING_HAS_JNI
#include <jni.h>

// Class paths as in platform/JavaBridge.h: org/wedding/ads/RewardedVideo and
// org/wedding/game/AppActivity.
extern "C" {

JNIEXPORT void JNICALL Java_org_wedding_ads_RewardedVideo_nativeRewardAdLoaded(JNIEnv*, jclass) {
    platform::callNative("nativeRewardAdLoaded");
}

JNIEXPORT void JNICALL Java_org_wedding_ads_RewardedVideo_nativeRewardAdFailedToLoad(JNIEnv*, jclass) {
    platform::callNative("nativeRewardAdFailedToLoad");
}

JNIEXPORT void JNICALL Java_org_wedding_ads_RewardedVideo_nativeUserEarnedReward(JNIEnv*, jclass) {
    platform::callNative("nativeUserEarnedReward");
}

JNIEXPORT void JNICALL Java_org_wedding_game_AppActivity_soundOff(JNIEnv*, jclass) {
    platform::callNative("soundOff");
}

JNIEXPORT void JNICALL Java_org_wedding_game_AppActivity_soundOn(JNIEnv*, jclass) {
    platform::callNative("soundOn");
}

}  // extern "C"
#endif
