package org.wedding.ads;

// The SDK's rewarded-video class: it tells the game that a video loaded,
// failed to load, or paid out.
public final class RewardedVideo {
    static {
        System.loadLibrary("wedding");
    }

    private RewardedVideo() {}

    public static native void nativeRewardAdLoaded();

    public static native void nativeRewardAdFailedToLoad();

    public static native void nativeUserEarnedReward();

    private static void allThree() {
        nativeRewardAdLoaded();
        nativeRewardAdFailedToLoad();
        nativeUserEarnedReward();
    }

    // The three callbacks on the calling thread (the engine's, when the
    // game's call leads here).
    public static void callBackOnThisThread() {
        allThree();
    }

    // The three callbacks from an SDK thread, as the real SDK makes them.
    public static void callBackFromAnotherThread() throws InterruptedException {
        Thread sdk = new Thread(RewardedVideo::allThree);
        sdk.start();
        sdk.join();
    }
}
