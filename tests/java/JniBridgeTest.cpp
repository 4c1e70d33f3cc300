// The JNI bridge against a real JVM and the Java stand-ins of the app's
// activity and the ad SDK (tests/java/org/...).
#include <jni.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "GameFixture.h"
#include "frame/AdNetworkBridge.h"
#include "frame/AdSponsor.h"
#include "frame/AppDelegate.h"
#include "frame/RewardedAdListener.h"
#include "platform/JavaStandIn.h"
#include "platform/JniJavaBridge.h"
#include "platform/NativeCalls.h"

// This program stands in for the game's native library, linked in: the Java
// classes' System.loadLibrary("wedding") finds it through this symbol and
// then looks their natives up in the program by their JNI names.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad_wedding(JavaVM*, void*) { return JNI_VERSION_1_8; }

namespace {

// One JVM per process (JNI allows no second); the thread that makes it, the
// test's and the engine's, stays attached.
JavaVM* jvm() {
    // The lambda runs once, on the first call, and its result is kept for the whole process. A
    // failed start is kept too: later calls get the same null without another try, and SetUp stops
    // each test on it.
    static JavaVM* vm = [] {
        std::string classPath = std::string("-Djava.class.path=") + WEDDING_JAVA_CLASSES;
        // -Xcheck:jni makes the JVM check every JNI call the bridge makes.
        JavaVMOption options[] = {{const_cast<char*>(classPath.c_str()), nullptr},
                                  {const_cast<char*>("-Xcheck:jni"), nullptr},
                                  {const_cast<char*>("-XX:-UsePerfData"), nullptr}};
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = int(std::size(options));
        args.options = options;
        // With JNI_FALSE an option the JVM does not know makes JNI_CreateJavaVM fail instead of
        // being skipped, so a mistyped option shows up as a JVM that did not start.
        args.ignoreUnrecognized = JNI_FALSE;
        JavaVM* made = nullptr;
        JNIEnv* env = nullptr;
        // The cast gives both returns the type JavaVM*, which the lambda needs for its return type
        // to be deduced.
        if (JNI_CreateJavaVM(&made, reinterpret_cast<void**>(&env), &args) != JNI_OK) return (JavaVM*)nullptr;
        return made;
    }();
    return vm;
}

// One callback as it ran: which one, and on which thread. The defaulted comparison lets a test
// compare whole vectors, and so check order, count and thread at once.
struct Heard {
    std::string what;
    std::thread::id thread;
    bool operator==(const Heard&) const = default;
};

class RecordingListener : public RewardedAdListener {
public:
    // The thread id is read inside the callback, so it names the thread that runs the listener,
    // not the Java thread that made the call.
    void onRewardAdLoaded() override { heard.push_back({"loaded", std::this_thread::get_id()}); }
    void onRewardAdFailedToLoad() override { heard.push_back({"failed", std::this_thread::get_id()}); }
    void onUserEarnedReward() override { heard.push_back({"earned", std::this_thread::get_id()}); }
    std::vector<Heard> heard;
};

class JniBridge : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_NE(jvm(), nullptr) << "the JVM did not start";
        // GetEnv succeeds only on a thread attached to the JVM. The env it gives belongs to this
        // thread alone and must not be used from another.
        ASSERT_EQ(jvm()->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8), JNI_OK);
        platform::JavaBridge::use(std::make_unique<platform::JniJavaBridge>(jvm()));
        platform::unregisterAllNatives();
        registerRewardNatives();
        // The pixel arguments expected for showIconAd and hideIconAd hold for this frame size, so
        // it is set and fitted before a test makes any game call.
        director().setFrameSize({1080, 1920});
        AppDelegate::fitScreen();
        // The Java side's log lives as long as the JVM, across tests. Taking it empties it, so a
        // test starts without calls left by the one before.
        takeJavaCalls();
        // Answers outlive a test in the same way; null puts the three queries back to a known
        // state.
        for (const char* query : {"isIconLoaded", "isLoadinterstitialAd", "bannerHeight"}) answerJava(query, nullptr);
    }
    void TearDown() override {
        // The next test makes its own JNI bridge in SetUp. Dropping the natives matters because a
        // handler may capture a test's locals by reference, as the sound ones do.
        platform::JavaStandIn::install();
        platform::unregisterAllNatives();
        GameTest::TearDown();
    }

    // Test plumbing goes straight through JNI, so that the trace holds only
    // the game's own calls.
    std::string takeJavaCalls() {
        jclass cls = env->FindClass("org/wedding/test/Calls");
        jmethodID take = env->GetStaticMethodID(cls, "take", "()Ljava/lang/String;");
        auto str = static_cast<jstring>(env->CallStaticObjectMethod(cls, take));
        // JNI forbids most calls while an exception is pending, so this check comes before the
        // string is read.
        noJavaException();
        const char* chars = env->GetStringUTFChars(str, nullptr);
        // The copy has to be made before the release, after which chars is no longer valid.
        std::string out(chars);
        env->ReleaseStringUTFChars(str, chars);
        // Local references are freed by themselves only when a native method returns to Java. This
        // thread was never called from Java, so they would pile up from call to call.
        env->DeleteLocalRef(str);
        env->DeleteLocalRef(cls);
        return out;
    }
    void answerJava(const char* method, const char* text) {
        jclass cls = env->FindClass(platform::kAdBridgeClass);
        jmethodID answer = env->GetStaticMethodID(cls, "answer", "(Ljava/lang/String;Ljava/lang/String;)V");
        jstring m = env->NewStringUTF(method);
        // A null text is passed on as a Java null, which is a different answer from an empty
        // string.
        jstring t = text ? env->NewStringUTF(text) : nullptr;
        env->CallStaticVoidMethod(cls, answer, m, t);
        noJavaException();
        env->DeleteLocalRef(m);
        if (t) env->DeleteLocalRef(t);
        env->DeleteLocalRef(cls);
    }

    void noJavaException() {
        if (!env->ExceptionCheck()) return;
        // ExceptionDescribe prints the exception and also clears it, so later JNI calls may go on;
        // the failure is then added to the test.
        env->ExceptionDescribe();
        ADD_FAILURE() << "Java exception in the test's own call";
    }

    // Returns copies, so a result stays good after records is cleared, which the comparison of the
    // two bridges relies on.
    std::vector<eng::TraceRecord> javaRecords() const {
        std::vector<eng::TraceRecord> out;
        for (auto& r : records)
            if (r.ev == "java") out.push_back(r);
        return out;
    }

    JNIEnv* env = nullptr;
};

struct GameCall {
    const char* name;
    std::function<void()> call;
    // The exact text the Java log must hold after the call, converted arguments included:
    // showIconAd(92, 95, 100, 100) arrives as 70,1675,168,168 on the 1080x1920 frame.
    const char* javaSees;
};

const std::vector<GameCall>& everyGameCall() {
    static const std::vector<GameCall> calls = {
        {"RateGame", [] { AdSponsor::RateGame(); }, "Review_Popup()"},
        {"AppOpenMethod", [] { AdSponsor::AppOpenMethod(); }, "AppOpenMethod()"},
        {"showVideoSponsorAds", [] { AdSponsor::showVideoSponsorAds(); }, "showVideoSponsorAdsMethod()"},
        {"showBannerAdsTop", [] { AdNetworkBridge::showBannerAdsTop(); }, "bannerAdTop()"},
        {"hideBannerAds", [] { AdNetworkBridge::hideBannerAds(); }, "hideBanner()"},
        {"showInterstitialAds", [] { AdNetworkBridge::showInterstitialAds(); }, "interstitialAd()"},
        {"showRectangleBanner",
         [] { AdNetworkBridge::showRectangleBanner(rectangleBannerPostion); }, "showRectangleBanner(1)"},
        {"hideRectangleBanner", [] { AdNetworkBridge::hideRectangleBanner(); }, "rectangleBannerHide()"},
        {"showMoreApps", [] { AdNetworkBridge::showMoreApps(); }, "moreApps()"},
        {"showRewardAds", [] { AdNetworkBridge::showRewardAds(); }, "RewardVideoAD()"},
        {"showIconAd", [] { AdNetworkBridge::showIconAd(92, 95, 100, 100); }, "showIconAd(70,1675,168,168)"},
        {"hideIconAd", [] { AdNetworkBridge::hideIconAd(); }, "showIconAd(0,1920,0,0)"},
        {"isIconADLoaded", [] { AdNetworkBridge::isIconADLoaded(); }, "isIconLoaded()"},
        {"isInterstitalADLoaded", [] { AdNetworkBridge::isInterstitalADLoaded(); }, "isLoadinterstitialAd()"},
        {"getBannerHeight", [] { AdNetworkBridge::getBannerHeight(); }, "bannerHeight()"},
    };
    return calls;
}

// Class, method, signature and arguments of a "java" record.
std::string callOf(const eng::TraceRecord& r) {
    // The return value is left out, so two bridges that answer a query differently still compare
    // equal as calls.
    return r.field("class")->toJson() + r.field("method")->toJson() + r.field("sig")->toJson() +
           r.field("args")->toJson();
}

TEST_F(JniBridge, EveryGameCallReachesItsJavaMethodAsTheStandInHasIt) {
    for (auto& c : everyGameCall()) {
        SCOPED_TRACE(c.name);
        records.clear();
        c.call();
        // Taking the log also empties it, so the next row is compared with its own call only.
        EXPECT_EQ(takeJavaCalls(), c.javaSees);
        auto real = javaRecords();
        ASSERT_EQ(real.size(), 1u);

        // The desktop's stand-in knows the same class, method and signature.
        auto jni = std::make_unique<platform::JniJavaBridge>(jvm());
        platform::JavaStandIn::install();
        // Without this the JNI bridge's record would still be there and the count below would be
        // two.
        records.clear();
        c.call();
        auto standIn = javaRecords();
        ASSERT_EQ(standIn.size(), 1u);
        EXPECT_EQ(callOf(standIn[0]), callOf(real[0]));
        // Puts a JNI bridge back, or the next row's call would never reach the JVM.
        platform::JavaBridge::use(std::move(jni));
    }
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(JniBridge, QueriesReadTheJavaStrings) {
    // Only the exact "YES" counts as true; the lower-case "yes" below reads as false. The height
    // skips the leading space and stops at the first non-digit, so " 150px" gives 150.
    answerJava("isIconLoaded", "YES");
    answerJava("isLoadinterstitialAd", "yes");
    answerJava("bannerHeight", " 150px");
    EXPECT_TRUE(AdNetworkBridge::isIconADLoaded());
    EXPECT_FALSE(AdNetworkBridge::isInterstitalADLoaded());
    EXPECT_EQ(AdNetworkBridge::getBannerHeight(), 150);

    // A Java null is the empty string, and the record says null.
    answerJava("isIconLoaded", nullptr);
    records.clear();
    EXPECT_FALSE(AdNetworkBridge::isIconADLoaded());
    auto r = javaRecords();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].toJson(),
              R"({"ev":"java","class":"org/wedding/ads/AdBridge","method":"isIconLoaded",)"
              R"("sig":"()Ljava/lang/String;","args":[],"ret":null})");
}

TEST_F(JniBridge, AWrongSignatureOrNameIsNotFoundAndNothingIsCalled) {
    auto& java = platform::JavaBridge::get();
    EXPECT_TRUE(java.hasStaticMethod(platform::kAdBridgeClass, "showIconAd", "(IIII)V"));
    EXPECT_FALSE(java.hasStaticMethod(platform::kAdBridgeClass, "showIconAd", "(III)V"));
    // The return type is part of a JNI signature: bannerHeight exists but returns a String, so
    // asking for an int finds nothing.
    EXPECT_FALSE(java.hasStaticMethod(platform::kAdBridgeClass, "bannerHeight", "()I"));
    EXPECT_FALSE(java.hasStaticMethod(platform::kAdBridgeClass, "bannerheight", platform::kStringResult));
    EXPECT_FALSE(java.hasStaticMethod("org/wedding/ads/NoSuchBridge", "bannerAdTop", "()V"));

    // A failed JNI lookup raises a Java error such as NoSuchMethodError. The bridge has to clear
    // it and report failure, without a "java" record for a call that was not made.
    EXPECT_FALSE(java.callStaticVoid(platform::kAdBridgeClass, "showRectangleBanner", "()V"));
    EXPECT_FALSE(java.callStaticString(platform::kAdBridgeClass, "bannerHeigth"));
    EXPECT_EQ(takeJavaCalls(), "");
    EXPECT_TRUE(javaRecords().empty());

    // Nothing is left pending in the JVM: the next call goes through.
    EXPECT_TRUE(java.callStaticVoid(platform::kAdBridgeClass, "showRectangleBanner", "(I)V", {1}));
    EXPECT_EQ(takeJavaCalls(), "showRectangleBanner(1)");
}

TEST_F(JniBridge, NativesFromAnyJavaThreadRunOnTheEngineThreadInOrder) {
    RecordingListener listener;
    // The listener is a local of this test, so it is removed again at the end, before it is
    // destroyed.
    AdNetworkBridge::setRewardListener(&listener);
    std::vector<Heard> sounds;
    platform::registerNative("soundOff", [&] { sounds.push_back({"off", std::this_thread::get_id()}); });
    platform::registerNative("soundOn", [&] { sounds.push_back({"on", std::this_thread::get_id()}); });

    auto& java = platform::JavaBridge::get();
    // Even a callback made on the engine's own thread has to wait for the next frame, just like
    // those from other threads.
    ASSERT_TRUE(java.callStaticVoid(platform::kRewardedVideoClass, "callBackOnThisThread", "()V"));
    ASSERT_TRUE(java.callStaticVoid(platform::kRewardedVideoClass, "callBackFromAnotherThread", "()V"));
    ASSERT_TRUE(java.callStaticVoid(platform::kActivityClass, "soundCallsFromAnotherThread", "()V"));
    EXPECT_TRUE(listener.heard.empty());  // handed over, not run yet
    EXPECT_FALSE(LockManage);

    // A single frame runs everything handed over so far: two rounds of three reward callbacks,
    // then the two sound calls.
    frames(1);
    auto engine = std::this_thread::get_id();
    EXPECT_EQ(listener.heard, (std::vector<Heard>{{"loaded", engine}, {"failed", engine}, {"earned", engine},
                                                   {"loaded", engine}, {"failed", engine}, {"earned", engine}}));
    EXPECT_EQ(sounds, (std::vector<Heard>{{"off", engine}, {"on", engine}}));
    EXPECT_TRUE(LockManage);
    std::vector<std::string> natives;
    for (auto& r : records)
        if (r.ev == "native") natives.push_back(std::get<std::string>(r.field("name")->storage()));
    // The trace shows one order across both kinds of natives, which the separate heard and sounds
    // vectors cannot show.
    EXPECT_EQ(natives, (std::vector<std::string>{"nativeRewardAdLoaded", "nativeRewardAdFailedToLoad",
                                                 "nativeUserEarnedReward", "nativeRewardAdLoaded",
                                                 "nativeRewardAdFailedToLoad", "nativeUserEarnedReward",
                                                 "soundOff", "soundOn"}));
    AdNetworkBridge::removeRewardListener();
}

}  // namespace
