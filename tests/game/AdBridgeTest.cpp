// The game's side of the Java bridges: which Java method each operation
// calls, how the answers are read, the icon-ad rectangle, the listener and
// the three reward natives.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "frame/AdNetworkBridge.h"
#include "frame/AdSponsor.h"
#include "frame/AppDelegate.h"
#include "frame/RewardedAdListener.h"
#include "platform/JavaStandIn.h"
#include "platform/NativeCalls.h"

namespace {

class AdBridge : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        java = &platform::JavaStandIn::install();
        platform::unregisterAllNatives();
        registerRewardNatives();
        // The natives are dropped and registered anew before the scene runs, and the records are
        // cleared last, so that calls made while starting up don't count towards a test.
        runEmptyScene();
        records.clear();
    }
    void TearDown() override {
        platform::unregisterAllNatives();
        GameTest::TearDown();
    }

    std::vector<eng::TraceRecord> javaRecords() const {
        std::vector<eng::TraceRecord> out;
        for (auto& r : records)
            if (r.ev == "java") out.push_back(r);
        return out;
    }
    // method, signature and arguments of the one Java call made since the last look
    std::string onlyJavaCall() {
        // This is a copy, so clearing the records on the next line leaves it intact. They are
        // cleared even when the count is wrong, so one bad case doesn't spoil the next.
        auto r = javaRecords();
        records.clear();
        // A wrong count comes back as text such as "2 calls", which fails the caller's comparison
        // and shows the number in its message.
        if (r.size() != 1) return std::to_string(r.size()) + " calls";
        return std::get<std::string>(r[0].field("method")->storage()) + " " +
               std::get<std::string>(r[0].field("sig")->storage()) + " " + r[0].field("args")->toJson();
    }

    platform::JavaStandIn* java = nullptr;
};

TEST_F(AdBridge, EachOperationCallsItsJavaMethodWithItsSignature) {
    // At this size one unit is one pixel, so the icon's numbers can be read off directly: centred
    // on (92, 95) with a side of 100, its left is 92 - 50 = 42 and its top, counted down from the
    // window's top, is 1136 - 95 - 50 = 991.
    director().setFrameSize({640, 1136});
    AppDelegate::fitScreen();
    struct Case {
        const char* operation;
        std::function<void()> call;
        const char* cls;
        const char* expected;
    };
    const char* activity = platform::kActivityClass;
    const char* bridge = platform::kAdBridgeClass;
    // Hiding the icon has no Java method of its own: it goes out as showIconAd with a box of no
    // size at the window's bottom edge.
    const Case cases[] = {
        {"RateGame", [] { AdSponsor::RateGame(); }, activity, "Review_Popup ()V []"},
        {"AppOpenMethod", [] { AdSponsor::AppOpenMethod(); }, activity, "AppOpenMethod ()V []"},
        {"showVideoSponsorAds", [] { AdSponsor::showVideoSponsorAds(); }, activity,
         "showVideoSponsorAdsMethod ()V []"},
        {"showBannerAdsTop", [] { AdNetworkBridge::showBannerAdsTop(); }, bridge, "bannerAdTop ()V []"},
        {"hideBannerAds", [] { AdNetworkBridge::hideBannerAds(); }, bridge, "hideBanner ()V []"},
        {"showInterstitialAds", [] { AdNetworkBridge::showInterstitialAds(); }, bridge, "interstitialAd ()V []"},
        {"showRectangleBanner", [] { AdNetworkBridge::showRectangleBanner(rectangleBannerPostion); }, bridge,
         "showRectangleBanner (I)V [1]"},
        {"hideRectangleBanner", [] { AdNetworkBridge::hideRectangleBanner(); }, bridge,
         "rectangleBannerHide ()V []"},
        {"showMoreApps", [] { AdNetworkBridge::showMoreApps(); }, bridge, "moreApps ()V []"},
        {"showRewardAds", [] { AdNetworkBridge::showRewardAds(); }, bridge, "RewardVideoAD ()V []"},
        {"showIconAd", [] { AdNetworkBridge::showIconAd(92, 95, 100, 100); }, bridge,
         "showIconAd (IIII)V [42,991,100,100]"},
        {"hideIconAd", [] { AdNetworkBridge::hideIconAd(); }, bridge, "showIconAd (IIII)V [0,1136,0,0]"},
        {"isIconADLoaded", [] { AdNetworkBridge::isIconADLoaded(); }, bridge,
         "isIconLoaded ()Ljava/lang/String; []"},
        {"isInterstitalADLoaded", [] { AdNetworkBridge::isInterstitalADLoaded(); }, bridge,
         "isLoadinterstitialAd ()Ljava/lang/String; []"},
        {"getBannerHeight", [] { AdNetworkBridge::getBannerHeight(); }, bridge,
         "bannerHeight ()Ljava/lang/String; []"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.operation);
        c.call();
        // Read without clearing, to get at the class, which onlyJavaCall() leaves out of its text.
        // That call then clears the records for the next case.
        auto r = javaRecords();
        // Has to be an ASSERT, because r[0] is read right after it.
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(std::get<std::string>(r[0].field("class")->storage()), c.cls);
        EXPECT_EQ(onlyJavaCall(), c.expected);
    }
}

TEST_F(AdBridge, OnlyAnExactYesMeansLoaded) {
    struct Case {
        const char* what;
        std::optional<std::string> answer;
        bool methodThere;
        bool loaded;
    };
    // The missing method still has "YES" as its answer, so a result of false there can only come
    // from the method not being found.
    const Case cases[] = {
        {"YES", "YES", true, true},         {"lower case", "yes", true, false},
        {"trailing space", "YES ", true, false}, {"empty", "", true, false},
        {"Java null", std::nullopt, true, false}, {"method missing", "YES", false, false},
    };
    for (const char* method : {"isIconLoaded", "isLoadinterstitialAd"}) {
        auto ask = std::string(method) == "isIconLoaded" ? &AdNetworkBridge::isIconADLoaded
                                                         : &AdNetworkBridge::isInterstitalADLoaded;
        for (auto& c : cases) {
            SCOPED_TRACE(std::string(method) + ": " + c.what);
            java = &platform::JavaStandIn::install();
            java->setAnswer(method, c.answer);
            if (!c.methodThere) java->removeMethod(platform::kAdBridgeClass, method);
            records.clear();
            EXPECT_EQ(ask(), c.loaded);
            EXPECT_EQ(javaRecords().size(), c.methodThere ? 1u : 0u);  // a missing method is not called
        }
    }
}

TEST_F(AdBridge, TheBannerHeightIsReadAsAStreamReadsAnInt) {
    struct Case {
        std::optional<std::string> answer;
        int height;
    };
    // Leading white space and a sign are accepted, and reading stops at the first character that
    // can't belong to the number, so " 150px" gives 150. Text with no number at its start gives 0,
    // as does a Java null.
    const Case cases[] = {
        {"150", 150},
        {" 150px", 150},
        {"\t+7 rows", 7},
        {"-20", -20},
        {"px", 0},
        {"", 0},
        {std::nullopt, 0},
        // beyond int's range a stream stops at the limit
        {"99999999999", std::numeric_limits<int>::max()},
        {"-99999999999", std::numeric_limits<int>::min()},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.answer.value_or("<null>"));
        java->setAnswer("bannerHeight", c.answer);
        EXPECT_EQ(AdNetworkBridge::getBannerHeight(), c.height);
    }
    // The last answer set was "-99999999999", so the 0 expected below shows that the method was
    // found missing and no answer was read.
    java->removeMethod(platform::kAdBridgeClass, "bannerHeight");
    records.clear();
    EXPECT_EQ(AdNetworkBridge::getBannerHeight(), 0);
    EXPECT_TRUE(javaRecords().empty());
}

TEST_F(AdBridge, TheIconAdBoxIsSentInWindowPixelsCutTowardZero) {
    // The box's top is 1920 - (95 + 50) * 1.6875 = 1675.3125. The left and the side have fractions
    // above a half, so rounding would send 71 and 169 where cutting sends 70 and 168.
    director().setFrameSize({1080, 1920});
    AppDelegate::fitScreen();
    // 1080 / 640 = 1.6875 pixels a unit: left 70.875, top 1675.3125, side 168.75
    AdNetworkBridge::showIconAd(92, 95, 100, 100);
    EXPECT_EQ(onlyJavaCall(), "showIconAd (IIII)V [70,1675,168,168]");
    AdNetworkBridge::hideIconAd();
    EXPECT_EQ(onlyJavaCall(), "showIconAd (IIII)V [0,1920,0,0]");
}

// Keeps the calls in the order they arrive, so a test can check sequence as well as content.
class Listener : public RewardedAdListener {
public:
    void onRewardAdLoaded() override { heard.push_back("loaded"); }
    void onRewardAdFailedToLoad() override { heard.push_back("failed"); }
    void onUserEarnedReward() override {
        heard.push_back("earned");
        // Unregisters from within the callback, so the bridge has to cope with its listener being
        // cleared while it is still calling it.
        AdNetworkBridge::removeRewardListener();
    }
    std::vector<std::string> heard;
};

TEST_F(AdBridge, AVideoLoadedWithoutAListenerOnlyUnlocksTheLocks) {
    // Nobody is registered here, so the failure and the reward have no one to tell and must pass
    // without an error. The load comes last and still has to set LockManage.
    for (const char* native : {"nativeRewardAdFailedToLoad", "nativeUserEarnedReward", "nativeRewardAdLoaded"})
        platform::callNative(native);
    frames(1);
    EXPECT_TRUE(LockManage);
    EXPECT_EQ(rewardListener, nullptr);
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(AdBridge, OnlyTheLastListenerRegisteredHearsTheNatives) {
    Listener first, second;
    AdNetworkBridge::setRewardListener(&first);
    // There is one listener slot: the second registration replaces the first and doesn't add to
    // it.
    AdNetworkBridge::setRewardListener(&second);
    for (const char* native : {"nativeRewardAdLoaded", "nativeRewardAdFailedToLoad", "nativeUserEarnedReward",
                               "nativeRewardAdLoaded"})
        platform::callNative(native);
    EXPECT_TRUE(second.heard.empty());  // handed to the engine's next frame
    // One frame runs the four waiting calls in the order Java made them.
    frames(1);
    EXPECT_TRUE(first.heard.empty());
    // The reward clears the listener, so the later load reaches nobody.
    EXPECT_EQ(second.heard, (std::vector<std::string>{"loaded", "failed", "earned"}));
    EXPECT_EQ(rewardListener, nullptr);
    EXPECT_TRUE(LockManage);
}

TEST_F(AdBridge, ANativeReadsTheListenerWhenItRunsNotWhenJavaCalls) {
    Listener leaving;
    AdNetworkBridge::setRewardListener(&leaving);
    platform::callNative("nativeUserEarnedReward");
    // The reward is already waiting for the frame at this point. Had the native picked up the
    // listener when Java called, the frame would still reach a listener that had been removed, and
    // in a game that object might be gone by then.
    AdNetworkBridge::removeRewardListener();  // the scene left before the frame
    AdNetworkBridge::removeRewardListener();  // and again: nothing happens
    frames(1);
    EXPECT_TRUE(leaving.heard.empty());
}

}  // namespace
