// The brand loader: its count and timers, the fast count once an interstitial
// is loaded, the hand-over to the title screen, the review flag, keys and
// touches; and a whole launch from a fresh data folder to the title screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/Label.h"
#include "engine/ProgressTimer.h"
#include "frame/AdNetworkBridge.h"
#include "frame/AppDelegate.h"
#include "frame/LodingScreen_PortraitTarnwick.h"
#include "frame/Placement.h"
#include "platform/JavaStandIn.h"
#include "platform/NativeCalls.h"

namespace {

class BrandLoader : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        java = &platform::JavaStandIn::install();
        java->setAnswer("isLoadinterstitialAd", "NO");
        director().setFrameSize({640, 1136});
        AppDelegate::fitScreen();
    }

    // Opens the loader; time 0 is the frame it starts running in.
    void openLoader() {
        auto scene = LodingScreen_PortraitTarnwick::createScene();
        loader = static_cast<LodingScreen_PortraitTarnwick*>(scene->getChildren().at(0).get());
        runScene(scene);
        for (auto& child : loader->getChildren()) {
            if (auto* label = dynamic_cast<eng::Label*>(child.get())) labels.push_back(label);
            if (auto* bar = dynamic_cast<eng::ProgressTimer*>(child.get())) fill = bar;
        }
        ASSERT_EQ(labels.size(), 2u);
        ASSERT_NE(fill, nullptr);
    }
    eng::Label* countLabel() const { return labels[0]; }
    eng::Label* percentLabel() const { return labels[1]; }
    std::string runningScreen() { return director().getRunningScene()->screenName(); }


    platform::JavaStandIn* java = nullptr;
    // Kept alive past the hand-over so the count can still be read.
    eng::Ptr<LodingScreen_PortraitTarnwick> loader;
    std::vector<eng::Label*> labels;
    eng::ProgressTimer* fill = nullptr;
};

TEST_F(BrandLoader, NothingIsCountedBeforeTheTitleFlipEnds) {
    openLoader();
    seconds(3.05);
    EXPECT_EQ(countLabel()->getScale(), 0.0f);
    EXPECT_EQ(percentLabel()->getScale(), 0.0f);
    EXPECT_EQ(fill->getPercentage(), 0.0f);
    seconds(0.1);  // the first step, 3.1 s after opening
    EXPECT_EQ(countLabel()->getString(), "1");
    EXPECT_FLOAT_EQ(countLabel()->getScale(), scaleS());
    EXPECT_FLOAT_EQ(percentLabel()->getScale(), scaleS());
    EXPECT_EQ(fill->getPercentage(), 1.0f);
}

struct CountCase {
    const char* name;
    std::optional<double> interstitialFrom;  // seconds after opening
    double seenAt;                           // the check that finds it
    double stillCountingAt;
    double titleAt;
};

class CountSpeed : public BrandLoader, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountSpeed, ReachesOneHundredOnceAndHandsOverToTheTitle) {
    const CountCase& c = GetParam();
    openLoader();
    double now = 0;
    if (c.interstitialFrom) {
        seconds(*c.interstitialFrom);
        java->setAnswer("isLoadinterstitialAd", "YES");
        now = c.seenAt + 0.05;
        seconds(now - *c.interstitialFrom);
        records.clear();
    }
    seconds(c.stillCountingAt - now);
    EXPECT_EQ(runningScreen(), "LodingScreen_PortraitTarnwick");
    EXPECT_NE(countLabel()->getString(), "100");
    seconds(c.titleAt - c.stillCountingAt);
    EXPECT_EQ(runningScreen(), "MainScreen");
    EXPECT_EQ(countLabel()->getString(), "100");
    EXPECT_EQ(fill->getPercentage(), 100.0f);
    // The numbers and the loading animation (the last node) go with the last step.
    EXPECT_FALSE(countLabel()->isVisible());
    EXPECT_FALSE(percentLabel()->isVisible());
    EXPECT_FALSE(loader->getChildren().back()->isVisible());
    seconds(2);
    EXPECT_EQ(countLabel()->getString(), "100");
    // Once counting fast the loader no longer asks for the interstitial.
    if (c.interstitialFrom) {
        EXPECT_EQ(javaCalls("isLoadinterstitialAd"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Loader, CountSpeed,
    ::testing::Values(
        // 2.5 s of intro and 100 steps of 0.6 s
        CountCase{"NoInterstitial", std::nullopt, 0, 62.4, 62.6},
        // loaded before the first check at 3.5 s: steps 2..100 at 0.05 s
        CountCase{"InterstitialAtTheFirstCheck", 0.0, 3.5, 8.4, 8.55},
        // loaded at 10 s, seen at 10.5 s after 13 slow steps
        CountCase{"InterstitialLater", 10.0, 10.5, 14.8, 14.95}),
    [](const auto& info) { return std::string(info.param.name); });

struct RateCase {
    const char* name;
    std::optional<bool> stored;
    bool rateUsManage;
};

class ReviewFlag : public BrandLoader, public ::testing::WithParamInterface<RateCase> {};

TEST_P(ReviewFlag, IsSetAtOneHundredBeforeTheTitleOpens) {
    const RateCase& c = GetParam();
    if (c.stored) eng::Store::get().setBool("FirstTimeRateUs", *c.stored);
    java->setAnswer("isLoadinterstitialAd", "YES");
    openLoader();
    seconds(8.4);
    records.clear();
    for (int frame = 0; frame < 20 && runningScreen() != "MainScreen"; ++frame) frames(1);
    ASSERT_EQ(runningScreen(), "MainScreen");
    EXPECT_EQ(RateUsManage, c.rateUsManage);
    EXPECT_TRUE(eng::Store::get().getBool("FirstTimeRateUs"));

    // The app-open call comes once, in the step that creates the title.
    std::vector<std::string> order;
    for (auto& r : records)
        if ((r.ev == "java" && textOf(r, "method") == "AppOpenMethod") || r.ev == "screen" || r.ev == "scene")
            order.push_back(r.ev + " " + (r.ev == "java" ? textOf(r, "method") : textOf(r, "name")));
    EXPECT_EQ(order, (std::vector<std::string>{"java AppOpenMethod", "screen MainScreen", "scene MainScreen"}));
}

INSTANTIATE_TEST_SUITE_P(Loader, ReviewFlag,
                         ::testing::Values(RateCase{"FirstRun", std::nullopt, false},
                                           RateCase{"StoredFalse", false, false},
                                           RateCase{"LaterRun", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct KeyCase {
    int code;
    double at;
};

class AnyKey : public BrandLoader, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(AnyKey, ReleasedEndsTheApp) {
    openLoader();
    seconds(GetParam().at);
    director().queueKey(GetParam().code, true);
    frames(1);
    EXPECT_FALSE(director().hasEnded());  // the press alone does nothing
    director().queueKey(GetParam().code, false);
    frames(1);
    EXPECT_TRUE(director().hasEnded());
}

INSTANTIATE_TEST_SUITE_P(Loader, AnyKey,
                         ::testing::Values(KeyCase{eng::kKeyBack, 1.0}, KeyCase{eng::kKeyBack, 4.0},
                                           KeyCase{32, 1.0}, KeyCase{65, 4.0}));

TEST_F(BrandLoader, TouchesChangeNothing) {
    openLoader();
    auto tapOnTheBar = [this] {
        eng::Vec2 view = director().convertToUI({323, 333});
        director().queueTouch(eng::TouchPhase::Began, view);
        frames(1);
        director().queueTouch(eng::TouchPhase::Ended, view);
        frames(1);
    };
    seconds(1.0);
    tapOnTheBar();  // during the intro
    seconds(2.2);
    tapOnTheBar();  // while counting
    EXPECT_FALSE(director().hasEnded());
    EXPECT_EQ(runningScreen(), "LodingScreen_PortraitTarnwick");
    EXPECT_EQ(countLabel()->getString(), "1");
    EXPECT_EQ(errorCount(), 0);
}

// The whole way from a fresh install to the title screen, as the host runs
// it, with the Java stand-in's own timing (interstitial and icon ad at 2 s).
TEST_F(BrandLoader, FreshLaunchReachesTheTitleWithItsCallsMusicAndPhoto) {
    java = &platform::JavaStandIn::install();
    platform::unregisterAllNatives();
    registerRewardNatives();  // the stand-in loads a rewarded video at 1 s
    AppDelegate app;
    app.applicationDidFinishLaunching();
    for (int frame = 0; frame < 20 * 60 && (!director().getRunningScene() || runningScreen() != "MainScreen" ||
                                            eng::Audio::get().getBackgroundMusicVolume() != 0.25f ||
                                            !std::filesystem::exists(dataDir / "Corvalin_PS.png"));
         ++frame) {
        java->advance(eng::kFrameSeconds);
        frames(1);
    }
    seconds(0.5);

    std::vector<std::string> seen;
    for (auto& r : records) {
        std::string what;
        if (r.ev == "java") what = textOf(r, "method");
        else if (r.ev == "screen" || r.ev == "event" || r.ev == "scene") what = textOf(r, "name");
        else if (r.ev == "sound" && textOf(r, "op") == "music") what = textOf(r, "file");
        else if (r.ev == "file") what = textOf(r, "path");
        else if (r.ev == "store" && textOf(r, "key") == "FirstTimeRateUs") what = "FirstTimeRateUs";
        else continue;
        if (seen.empty() || seen.back() != r.ev + " " + what) seen.push_back(r.ev + " " + what);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "scene LodingScreen_PortraitTarnwick", "java isLoadinterstitialAd", "java AppOpenMethod",
                        "store FirstTimeRateUs", "java hideBanner", "screen MainScreen", "event MainScreen",
                        "java isIconLoaded", "java showIconAd", "scene MainScreen", "sound WeddingBGMusic.mp3",
                        "file Corvalin_PS.png"}));
    EXPECT_FALSE(RateUsManage);
    for (auto& r : records)
        if (r.ev == "error") ADD_FAILURE() << textOf(r, "msg");
    platform::unregisterAllNatives();
}

}  // namespace
