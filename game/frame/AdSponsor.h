// Calls into the app's Java activity: the review prompt, the app-open call
// and the video-sponsor page. Each does nothing when the activity lacks it.
#pragma once

class AdSponsor {
public:
    static void RateGame();
    static void AppOpenMethod();
    static void showVideoSponsorAds();
};
