/*
 * Forwards each call to a static Java method without arguments or result, found by a name that
 * must match the activity's.
 */
#include "frame/AdSponsor.h"

#include "platform/JavaBridge.h"

namespace {
void callActivity(const char* method) {
    platform::JavaBridge::get().callStaticVoid(platform::kActivityClass, method, "()V");
}
}  // namespace

void AdSponsor::RateGame() { callActivity("Review_Popup"); }
void AdSponsor::AppOpenMethod() { callActivity("AppOpenMethod"); }
void AdSponsor::showVideoSponsorAds() { callActivity("showVideoSponsorAdsMethod"); }
