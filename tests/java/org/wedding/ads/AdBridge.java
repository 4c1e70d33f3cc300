package org.wedding.ads;

import java.util.HashMap;
import java.util.Map;
import org.wedding.test.Calls;

// The ad SDK's bridge as the game sees it. Queries answer what the test set
// with answer() (null until then).
public final class AdBridge {
    private static final Map<String, String> answers = new HashMap<>();

    private AdBridge() {}

    public static synchronized void answer(String method, String text) {
        answers.put(method, text);
    }

    private static synchronized String query(String method) {
        Calls.record(method + "()");
        return answers.get(method);
    }

    public static void bannerAdTop() {
        Calls.record("bannerAdTop()");
    }

    public static void hideBanner() {
        Calls.record("hideBanner()");
    }

    public static void interstitialAd() {
        Calls.record("interstitialAd()");
    }

    public static void showRectangleBanner(int position) {
        Calls.record("showRectangleBanner(" + position + ")");
    }

    public static void rectangleBannerHide() {
        Calls.record("rectangleBannerHide()");
    }

    public static void moreApps() {
        Calls.record("moreApps()");
    }

    public static void RewardVideoAD() {
        Calls.record("RewardVideoAD()");
    }

    public static void showIconAd(int left, int top, int width, int height) {
        Calls.record("showIconAd(" + left + "," + top + "," + width + "," + height + ")");
    }

    public static String isIconLoaded() {
        return query("isIconLoaded");
    }

    public static String isLoadinterstitialAd() {
        return query("isLoadinterstitialAd");
    }

    public static String bannerHeight() {
        return query("bannerHeight");
    }
}
