// The desktop's Java side: its table of methods, its timeline and its
// settable answers, and the "java" records every call leaves.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/JavaStandIn.h"
#include "platform/NativeCalls.h"

namespace {

using platform::kAdBridgeClass;
using platform::kActivityClass;

class StandIn : public EngineTest {
protected:
    // The base goes first. Natives are cleared before the three are registered; the other way
    // round `heard` would stay empty.
    void SetUp() override {
        EngineTest::SetUp();
        java = &platform::JavaStandIn::install();
        platform::unregisterAllNatives();
        // `name` is captured by value because the loop variable is gone by the time a native is
        // called; the literal it points to lives on. `this` is captured too, so the natives must
        // not outlast the fixture.
        for (const char* name : {"nativeRewardAdLoaded", "nativeRewardAdFailedToLoad", "nativeUserEarnedReward"})
            platform::registerNative(name, [this, name] { heard.push_back({name, frame}); });
        runEmptyScene();
    }
    // The natives write into this fixture's members, so they are dropped before the base is torn
    // down.
    void TearDown() override {
        platform::unregisterAllNatives();
        EngineTest::TearDown();
    }

    // Frames as the host steps them: the stand-in's clock, then the director.
    void step(int n) {
        // `frame` goes up before the clock advances, so a native called from within advance() is
        // logged under the frame being stepped: the first step is frame 1, not 0.
        for (int i = 0; i < n; ++i) {
            ++frame;
            java->advance(eng::kFrameSeconds);
            director().mainLoop();
        }
    }
    // "<missing>" keeps a call that found no method apart from a method that answered "".
    std::string ask(const char* method) { return java->callStaticString(kAdBridgeClass, method).value_or("<missing>"); }
    void showVideo() { ASSERT_TRUE(java->callStaticVoid(kAdBridgeClass, "RewardVideoAD", "()V")); }

    // Copies, in the order they were recorded, so a later records.clear() leaves a result already
    // taken intact.
    std::vector<eng::TraceRecord> javaRecords() const {
        std::vector<eng::TraceRecord> out;
        for (auto& r : records)
            if (r.ev == "java") out.push_back(r);
        return out;
    }

    struct Heard {
        std::string native;
        int frame;
        // Lets a whole list be compared at once: names, frames and order must all match, and an
        // extra call fails the test as well.
        bool operator==(const Heard&) const = default;
    };
    platform::JavaStandIn* java = nullptr;
    std::vector<Heard> heard;
    int frame = 0;
};

TEST_F(StandIn, ADesktopWithoutAdsLoadsTheVideoAfterOneSecondAndTheOtherAdsAfterTwo) {
    // 60 frames make one second, so frame 59 is the last one before the video loads.
    step(59);
    EXPECT_TRUE(heard.empty());
    step(1);
    EXPECT_EQ(heard, (std::vector<Heard>{{"nativeRewardAdLoaded", 60}}));

    step(59);
    EXPECT_EQ(ask("isIconLoaded"), "NO");
    EXPECT_EQ(ask("isLoadinterstitialAd"), "NO");
    step(1);
    EXPECT_EQ(ask("isIconLoaded"), "YES");
    EXPECT_EQ(ask("isLoadinterstitialAd"), "YES");
    EXPECT_EQ(ask("bannerHeight"), "0");
    step(600);
    EXPECT_EQ(heard.size(), 1u);  // loaded once, and nothing pays out unasked
}

// The show at frame 30 is lost, not kept for when the video loads at 60. The two at frame 90 pay
// out separately, both at 90 + 120 = 210 and not yet at 209.
TEST_F(StandIn, AShownVideoPaysOutTwoSecondsLaterOnlyOnceItHasLoaded) {
    step(30);
    showVideo();  // not loaded yet: nothing comes of it
    step(60);     // 1.5 s
    showVideo();
    showVideo();
    step(119);
    EXPECT_EQ(heard, (std::vector<Heard>{{"nativeRewardAdLoaded", 60}}));
    step(1);
    EXPECT_EQ(heard, (std::vector<Heard>{{"nativeRewardAdLoaded", 60},
                                         {"nativeUserEarnedReward", 210},
                                         {"nativeUserEarnedReward", 210}}));
    step(600);
    EXPECT_EQ(heard.size(), 3u);
}

TEST_F(StandIn, AnAnswerSetReplacesTheQuerysOwnFromThenOn) {
    ASSERT_TRUE(java->setAnswer("isIconLoaded", "NO"));
    ASSERT_TRUE(java->setAnswer("bannerHeight", " 150px"));
    // Five seconds, well past the two after which isIconLoaded would turn to "YES" by itself; the
    // untouched isLoadinterstitialAd does turn.
    step(300);
    EXPECT_EQ(ask("isIconLoaded"), "NO");
    EXPECT_EQ(ask("bannerHeight"), " 150px");
    EXPECT_EQ(ask("isLoadinterstitialAd"), "YES");

    // No answer at all: a Java null, which the bridge hands on as "".
    ASSERT_TRUE(java->setAnswer("bannerHeight", std::nullopt));
    // Drops the records of the earlier questions, so that the single one expected below is the
    // null answer's.
    records.clear();
    EXPECT_EQ(ask("bannerHeight"), "");
    auto r = javaRecords();
    ASSERT_EQ(r.size(), 1u);
    // The record keeps the null that the returned "" hides.
    EXPECT_EQ(r[0].toJson(), R"({"ev":"java","class":"org/wedding/ads/AdBridge","method":"bannerHeight",)"
                             R"("sig":"()Ljava/lang/String;","args":[],"ret":null})");
    EXPECT_EQ(errorCount(), 0);
}

// Refused are a method that is no query and a query's name in the wrong case; each refusal counts
// as one error. The last line shows that the query's own answer is unchanged.
TEST_F(StandIn, OnlyQueriesTakeAnswers) {
    EXPECT_FALSE(java->setAnswer("RewardVideoAD", "YES"));
    EXPECT_FALSE(java->setAnswer("isiconloaded", "YES"));
    EXPECT_EQ(errorCount(), 2);
    EXPECT_EQ(ask("isIconLoaded"), "NO");
}

TEST_F(StandIn, EveryCallIsRecordedWithItsArgumentsAndAnswer) {
    ASSERT_TRUE(java->callStaticVoid(kAdBridgeClass, "showIconAd", "(IIII)V", {70, 1675, -3, 0}));
    ASSERT_TRUE(java->callStaticVoid(kActivityClass, "Review_Popup", "()V"));
    // No frame has been stepped, so the answer recorded is still "NO".
    ask("isIconLoaded");
    auto r = javaRecords();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].toJson(), R"({"ev":"java","class":"org/wedding/ads/AdBridge","method":"showIconAd",)"
                             R"("sig":"(IIII)V","args":[70,1675,-3,0],"ret":null})");
    EXPECT_EQ(r[1].toJson(), R"({"ev":"java","class":"org/wedding/game/AppActivity","method":"Review_Popup",)"
                             R"("sig":"()V","args":[],"ret":null})");
    EXPECT_EQ(r[2].toJson(), R"({"ev":"java","class":"org/wedding/ads/AdBridge","method":"isIconLoaded",)"
                             R"("sig":"()Ljava/lang/String;","args":[],"ret":"NO"})");
}

// Each call is made twice but adds only one error: three from the table and one from bannerHeight
// make four. The two hideBanner cases count separately, as they differ in class and signature.
TEST_F(StandIn, AMissingMethodIsNeverCalledAndReportedOnce) {
    java->removeMethod(kAdBridgeClass, "bannerAdTop");
    java->removeMethod(kAdBridgeClass, "bannerHeight");
    struct Case {
        const char* what;
        const char* cls;
        const char* method;
        const char* sig;
        std::vector<int> args;
    };
    const Case missing[] = {
        {"removed", kAdBridgeClass, "bannerAdTop", "()V", {}},
        {"wrong signature", kAdBridgeClass, "hideBanner", "(I)V", {1}},
        {"wrong class", kActivityClass, "hideBanner", "()V", {}},
    };
    for (auto& c : missing) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(java->hasStaticMethod(c.cls, c.method, c.sig));
        EXPECT_FALSE(java->callStaticVoid(c.cls, c.method, c.sig, c.args));
        EXPECT_FALSE(java->callStaticVoid(c.cls, c.method, c.sig, c.args));
    }
    // nullopt here means no method to call, unlike the "" that a null answer gives.
    EXPECT_EQ(java->callStaticString(kAdBridgeClass, "bannerHeight"), std::nullopt);
    EXPECT_EQ(java->callStaticString(kAdBridgeClass, "bannerHeight"), std::nullopt);
    EXPECT_TRUE(javaRecords().empty());
    EXPECT_EQ(errorCount(), 4);
}

// Too few arguments, none where one is due, and a string asked of a void method: each is an error
// and leaves no "java" record.
TEST_F(StandIn, ArgumentsThatDoNotFitTheSignatureAreRefused) {
    EXPECT_FALSE(java->callStaticVoid(kAdBridgeClass, "showIconAd", "(IIII)V", {1, 2, 3}));
    EXPECT_FALSE(java->callStaticVoid(kAdBridgeClass, "showRectangleBanner", "(I)V"));
    EXPECT_FALSE(java->callStaticString(kAdBridgeClass, "bannerAdTop", "()V"));
    EXPECT_TRUE(javaRecords().empty());
    EXPECT_EQ(errorCount(), 3);
}

}  // namespace
