package org.wedding.game;

import org.wedding.test.Calls;

// The app's activity as the game sees it: three static methods it calls and
// the two sound natives it is called through.
public final class AppActivity {
    static {
        System.loadLibrary("wedding");
    }

    private AppActivity() {}

    public static void Review_Popup() {
        Calls.record("Review_Popup()");
    }

    public static void AppOpenMethod() {
        Calls.record("AppOpenMethod()");
    }

    public static void showVideoSponsorAdsMethod() {
        Calls.record("showVideoSponsorAdsMethod()");
    }

    public static native void soundOff();

    public static native void soundOn();

    // The system mutes and restores the sound from a thread of its own.
    public static void soundCallsFromAnotherThread() throws InterruptedException {
        Thread system = new Thread(() -> {
            soundOff();
            soundOn();
        });
        system.start();
        system.join();
    }
}
