// Start-up: the screen fit, the keys written at launch, the ad-timing values.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "GameFixture.h"
#include "frame/AppDelegate.h"
#include "frame/NativeBridge.h"
#include "frame/Placement.h"

namespace {

// One window size with the values fitScreen must derive from it. For 1080x2340 the width is scaled
// to 640, so the height becomes 2340 * 640 / 1080 = 1386.67; half of the 250.67 beyond 1136 gives
// glpy 125.33.
struct FitCase {
    int w, h;
    float vrsW, vrsH, glpx, glpy, xdiff, ydiff;
    bool pad;
    // Selects which side of the engine's window size must match the design exactly: width 640 when
    // true, height 1136 when false. The other side then stretches with the window's ratio.
    bool fixedWidth;
    eng::Size screen;
};

class ScreenFit : public GameTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(ScreenFit, SetsTheScreenGlobalsAndTheEnginePolicy) {
    const FitCase& c = GetParam();
    // The frame size has to be set before fitScreen, which works out the globals checked below
    // from it.
    director().setFrameSize({float(c.w), float(c.h)});
    AppDelegate::fitScreen();
    EXPECT_NEAR(ViewResolutionSize.width, c.vrsW, 1e-3);
    EXPECT_NEAR(ViewResolutionSize.height, c.vrsH, 1e-3);
    EXPECT_NEAR(GameLayerPositionX, c.glpx, 1e-3);
    EXPECT_NEAR(GameLayerPositionY, c.glpy, 1e-3);
    EXPECT_EQ(LongdeviceScaleXDiff, c.xdiff);
    EXPECT_EQ(LongdeviceScaleYDiff, c.ydiff);
    EXPECT_EQ(isPad, c.pad);
    EXPECT_EQ(screenSize, c.screen);
    EXPECT_EQ(Device_Resosultion_Height, float(c.h));
    // The engine's visible area is the stretched design area.
    eng::Size win = director().getWinSize();
    if (c.fixedWidth) EXPECT_EQ(win.width, 640.0f);
    else EXPECT_EQ(win.height, 1136.0f);
    EXPECT_NEAR(win.width, c.vrsW, 1e-2);
    EXPECT_NEAR(win.height, c.vrsH, 1e-2);
}

// Expected screenSize for windows taller than wide; the square and the wide window expect the
// landscape one. The layer offset is measured from a width of 640 in both: 1000x1000 gives (1136 -
// 640) / 2 = 248.
constexpr eng::Size kPortrait{640, 1136};
constexpr eng::Size kLandscape{1136, 640};

INSTANTIATE_TEST_SUITE_P(
    Windows, ScreenFit,
    ::testing::Values(
        FitCase{640, 1136, 640, 1136, 0, 0, 0, 0, false, true, kPortrait},
        FitCase{1080, 1920, 640, 1137.7778f, 0, 0.8889f, 0, 0, false, true, kPortrait},
        FitCase{1080, 2340, 640, 1386.6666f, 0, 125.3333f, 0, 35, false, true, kPortrait},
        FitCase{800, 1280, 710, 1136, 35, 0, 35, 0, true, false, kPortrait},
        FitCase{1536, 2048, 852, 1136, 106, 0, 35, 0, true, false, kPortrait},
        // exactly the design's ratio takes the tall branch
        FitCase{320, 568, 640, 1136, 0, 0, 0, 0, false, true, kPortrait},
        // the nudges need strictly more than 35 extra units
        FitCase{640, 1171, 640, 1171, 0, 17.5f, 0, 0, false, true, kPortrait},
        FitCase{640, 1172, 640, 1172, 0, 18, 0, 35, false, true, kPortrait},
        FitCase{675, 1136, 675, 1136, 17.5f, 0, 0, 0, true, false, kPortrait},
        // square and landscape windows: landscape design size, no pad
        FitCase{1000, 1000, 1136, 1136, 248, 0, 35, 0, false, false, kLandscape},
        FitCase{1920, 1080, 2019.5555f, 1136, 689.7778f, 0, 35, 0, false, false, kLandscape}),
    [](const ::testing::TestParamInfo<FitCase>& info) {
        // Names each case by its window, such as 1080x2340. The names must be unique within the
        // suite, so two rows with the same window size would clash.
        return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
    });

TEST_F(GameTest, AsksForEightBitColourDepthStencilAndNoMultisampling) {
    // Starts from values that all differ from the expected ones, so the check passes only if
    // initGLContextAttrs sets every field, including turning 4 multisamples back to 0.
    eng::Application::setGLContextAttrs({0, 0, 0, 0, 0, 0, 4});
    AppDelegate app;
    app.initGLContextAttrs();
    const eng::GLContextAttrs& asked = eng::Application::glContextAttrs();
    EXPECT_EQ((std::vector<int>{asked.red, asked.green, asked.blue, asked.alpha, asked.depth, asked.stencil,
                                asked.multisamples}),
              (std::vector<int>{8, 8, 8, 8, 24, 8, 0}));
}

TEST_F(GameTest, TheDelegateEndsTheAudioEngineWhenItGoes) {
    {
        // The inner block matters: the delegate is destroyed at its closing brace, before the last
        // check runs.
        AppDelegate app;
        eng::Audio::get().playBackgroundMusic("WeddingBGMusic.mp3", true);
        // Without this the final check would prove nothing, since music that never started is not
        // playing either.
        ASSERT_TRUE(eng::Audio::get().isBackgroundMusicPlaying());
    }
    EXPECT_FALSE(eng::Audio::get().isBackgroundMusicPlaying());
}

TEST_F(GameTest, PlacementRulesOnAPortraitScreen) {
    director().setFrameSize({640, 1136});
    AppDelegate::fitScreen();
    EXPECT_EQ(designPoint(293, 944), eng::Vec2(293, 944));
    EXPECT_FLOAT_EQ(kx(), 640.0f / 768.0f);
    EXPECT_FLOAT_EQ(ky(), 1136.0f / 1024.0f);
    // The expected scale is the mean of the two factors above: (0.833333 + 1.109375) / 2 =
    // 0.971354.
    EXPECT_NEAR(scaleS(), 0.971354f, 1e-5);
}

// Defaults that only a first launch may write. Other keys from the launch list, such as AdCounter
// and SECOND_AFTER_AD, are left out on purpose, because the later-launch test lets those be set
// again. A new first-launch default belongs both here and in the full list below.
const std::vector<std::string> kFirstLaunchKeys = {
    "isGamePlayFirstTime", "isGamePlayFirstTimeStart", "isGameLaunchFirstTime1", "isSpinEnable",
    "IsRivewDone",         "PrvDate",                  "SFXSound",               "MusicSound",
    "isMusicOn",           "isSoundOn",                "isAdmobEnable"};

// Reduces a list of store operations to the keys that were set, in order and with repeats kept:
// "set PrvDate" gives "PrvDate", while "flush" is dropped.
std::vector<std::string> keysSet(const std::vector<std::string>& ops) {
    std::vector<std::string> keys;
    for (auto& op : ops)
        if (op.rfind("set ", 0) == 0) keys.push_back(op.substr(4));
    return keys;
}

TEST_F(GameTest, FirstLaunchWritesTheDefaultsOnceInOrderEachFlushed) {
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    std::vector<std::string> ops = storeOps();
    // The Java side reads these keys too: name, type and value all matter.
    std::vector<std::string> written;
    // Turns each store record that carries a key into "key type value" text, so one comparison
    // covers names, types, values and order. Records without a key are skipped, since they have
    // nothing to list.
    for (auto& r : records)
        if (r.ev == "store" && r.field("key"))
            written.push_back(std::get<std::string>(r.field("key")->storage()) + " " +
                              std::get<std::string>(r.field("type")->storage()) + " " + r.field("value")->toJson());
    // Both ad counters start 60 seconds before the simulated launch time, the same 60 that is
    // stored as SECOND_AFTER_AD.
    const std::string counter = std::to_string(kEpoch - 60);
    EXPECT_EQ(written, (std::vector<std::string>{
                           "AdScale float 1",
                           "IsVideoComplated bool false",
                           "isGamePlayFirstTime bool true",
                           "isGamePlayFirstTimeStart bool true",
                           "isGameLaunchFirstTime1 bool true",
                           "isSpinEnable bool true",
                           "IsRivewDone bool false",
                           "PrvDate int 5032025",
                           "SFXSound float 0.7",
                           "MusicSound float 0.1",
                           "isMusicOn bool true",
                           "isSoundOn bool true",
                           "isAdmobEnable bool true",
                           "GameStartNewDay int 0",
                           "AdCounter int " + counter,
                           "OpenAdCounter int " + counter,
                           "SECOND_AFTER_AD int 60",
                       }));
    // every write is flushed at once
    for (size_t i = 0; i < ops.size(); i += 2) {
        // Operations must come in pairs, a set at each even index and its flush right after. The
        // size assertion stops the test before a trailing set without a partner would be read past
        // the end.
        EXPECT_EQ(ops[i].rfind("set ", 0), 0u) << i;
        ASSERT_LT(i + 1, ops.size());
        EXPECT_EQ(ops[i + 1], "flush") << ops[i];
    }
    // The globals must agree with what was just stored, because the running game reads them
    // without going back to the store.
    EXPECT_TRUE(isMusicOn);
    EXPECT_TRUE(isSoundOn);
    EXPECT_FLOAT_EQ(MusicSound, 0.1f);
    EXPECT_FLOAT_EQ(SFXSound, 0.7f);
    EXPECT_TRUE(isAdmobEnable);
    EXPECT_EQ(CurrentDate, 5032025);
    EXPECT_EQ(eng::Store::get().getInt("PrvDate"), 5032025);
    EXPECT_EQ(eng::Store::get().getInt("AdCounter"), int(kEpoch) - 60);
}

TEST_F(GameTest, LaterLaunchRewritesNoDefaultAndKeepsThePlayersSwitches) {
    {
        // The first launch runs in its own block so that its delegate is gone before the second
        // one is made.
        AppDelegate first;
        first.applicationDidFinishLaunching();
        AppDelegate::setMusicStatus(0);
        AppDelegate::setSoundStatus(0);
    }
    // A new process on the same data folder.
    director().reset();
    // Wipes what the first launch left in memory. Otherwise the switches checked at the end could
    // still be off from before, without having been loaded from the store.
    resetGlobals();
    eng::Store::get().open(eng::FileUtils::get().writablePath());
    // Drops the first launch's operations, so storeOps below reports the second launch alone.
    records.clear();
    AppDelegate second;
    second.applicationDidFinishLaunching();
    for (auto& key : keysSet(storeOps()))
        EXPECT_EQ(std::count(kFirstLaunchKeys.begin(), kFirstLaunchKeys.end(), key), 0) << key;
    EXPECT_FALSE(isMusicOn);
    EXPECT_FALSE(isSoundOn);
    // With a switch off, the loaded volume must be 0 and not the first-launch default of 0.1 for
    // music or 0.7 for effects.
    EXPECT_EQ(MusicSound, 0.0f);
    EXPECT_EQ(SFXSound, 0.0f);
}

TEST_F(GameTest, StoredSecondAfterAdIsLoadedAfterTheCounters) {
    struct Case { bool present; int stored; int global; int storedAfter; };
    // A stored 30 is kept, while a stored 0 counts the same as an absent key: both end as 60, in
    // the global and in the store.
    for (Case c : {Case{true, 30, 30, 30}, Case{true, 0, 60, 60}, Case{false, 0, 60, 60}}) {
        eng::Store::get().clearForTest();
        resetGlobals();
        if (c.present) eng::Store::get().setInt("SECOND_AFTER_AD", c.stored);
        AppDelegate app;
        app.applicationDidFinishLaunching();
        // The counter is 60 seconds back even when 30 is stored, because it is computed before the
        // stored value is loaded. Loading first would give kEpoch - 30 here.
        EXPECT_EQ(eng::Store::get().getInt("AdCounter"), int(kEpoch) - 60) << c.stored;
        EXPECT_EQ(SECOND_AFTER_AD, c.global);
        EXPECT_EQ(eng::Store::get().getInt("SECOND_AFTER_AD"), c.storedAfter);
        director().reset();
    }
}

TEST_F(GameTest, AdPauseTimerRestore) {
    // The end times are compared in milliseconds, so the clock's seconds are multiplied by 1000 in
    // 64 bits.
    const int64_t now = kEpoch * 1000;
    // 13-digit millisecond values: a 32-bit long would wrap them.
    struct Case {
        const char* seconds;
        std::string time;
        bool flagStored;
        // True when the launch must switch ads back on. That takes a stored flag of false, a pause
        // length other than "0", and an end time that is present and not later than now.
        bool restored;
    };
    const Case cases[] = {
        {"0", std::to_string(now - 1), false, false},        // no pause length: nothing
        {"60000", std::to_string(now - 1), false, true},     // run out: cleared
        {"60000", std::to_string(now), false, true},         // ends exactly now
        {"60000", std::to_string(now + 5000), false, false}, // still running
        {"60000", "", false, false},                         // no end time
        {"60000", std::to_string(now - 1), true, false},     // ads not held back: left as stored
    };
    for (const Case& c : cases) {
        eng::Store::get().clearForTest();
        resetGlobals();
        auto& store = eng::Store::get();
        // On a first launch the defaults would write isAdmobEnable as true, overwriting the flag
        // this case has just prepared and hiding the result of the timer.
        store.setBool("isGameLaunchFirstTime1", true);  // not a first launch
        store.setBool("isAdmobEnable", c.flagStored);
        store.setString("nextAdmobSeconds", c.seconds);
        store.setString("nextAdmobTime", c.time);
        AppDelegate app;
        app.applicationDidFinishLaunching();
        SCOPED_TRACE(std::string(c.seconds) + " / " + c.time + (c.flagStored ? " / enabled" : ""));
        // The flag ends up true either because it was stored so or because the pause ran out. The
        // last row tells the two apart: its flag is true, yet its texts stay untouched.
        EXPECT_EQ(isAdmobEnable, c.flagStored || c.restored);
        EXPECT_EQ(store.getBool("isAdmobEnable"), c.flagStored || c.restored);
        if (c.restored) {
            EXPECT_EQ(store.getString("nextAdmobSeconds"), "0");
            EXPECT_EQ(store.getString("nextAdmobTime"), "0");
            EXPECT_EQ(nextAdmobSeconds, 0);
            EXPECT_EQ(nextAdmobTime, 0);
        } else {
            // A pause that was not ended must leave both texts exactly as stored, even an empty
            // one, so that a later launch can judge them again.
            EXPECT_EQ(store.getString("nextAdmobSeconds"), c.seconds);
            EXPECT_EQ(store.getString("nextAdmobTime"), c.time);
        }
        director().reset();
    }
}

// Parsing skips leading blanks, stops at the first character that is no digit and gives 0 when
// there are no digits, so "12abc" is 12 and "abc" is 0.
TEST(NativeBridgeText, MillisecondTextRoundTripsAndParsesLikeStrtol) {
    EXPECT_EQ(NativeBridge::parseMillis(NativeBridge::formatMillis(1741176000123)), 1741176000123);
    EXPECT_EQ(NativeBridge::formatMillis(1741176000123), "1741176000123");
    struct Case { const char* text; int64_t value; };
    for (Case c : {Case{"", 0}, Case{"abc", 0}, Case{"12abc", 12}, Case{" 12", 12}, Case{"-5", -5}, Case{"0", 0}})
        EXPECT_EQ(NativeBridge::parseMillis(c.text), c.value) << c.text;
}

// The date is one number, day * 1000000 + month * 10000 + year: 5 March 2025 gives 5000000 + 30000
// + 2025 = 5032025. Only the day loses its leading zero; the month keeps two digits. Each instant
// is noon UTC, which keeps the day the same in time zones less than twelve hours away.
TEST_F(GameTest, GetDateHasNoLeadingZeroForTheDay) {
    struct Case { int64_t epoch; int date; };
    // 2025-03-05, 2025-12-15, 2025-01-31, 2024-02-09
    for (Case c : {Case{1741176000, 5032025}, Case{1765800000, 15122025}, Case{1738324800, 31012025},
                   Case{1707480000, 9022024}}) {
        eng::Clock::get().setSimulated(c.epoch);
        EXPECT_EQ(NativeBridge::getDate(), c.date);
    }
}

TEST_F(GameTest, StopSpinTimerStoresZeroTextUnderBothKeys) {
    // Values other than zero go in first, so the zeros checked afterwards must come from
    // stopSpinTimer.
    nextAdmobSeconds = 5;
    nextAdmobTime = 1741176000123;
    NativeBridge::stopSpinTimer();
    EXPECT_EQ(nextAdmobSeconds, 0);
    EXPECT_EQ(nextAdmobTime, 0);
    EXPECT_EQ(storeOps(), (std::vector<std::string>{"set nextAdmobSeconds", "flush", "set nextAdmobTime", "flush"}));
    EXPECT_EQ(eng::Store::get().getString("nextAdmobTime"), "0");
}

TEST_F(GameTest, SettersFlushAndAbsentKeysReadAsDefaults) {
    // These reads come before the writes, and the exact operation list below shows that reading an
    // absent key stores nothing.
    EXPECT_EQ(NativeBridge::GetUserDefaultInt("nothing"), 0);
    EXPECT_FALSE(NativeBridge::GetUserDefaultBool("nothing"));
    EXPECT_EQ(NativeBridge::GetUserDefaultFloat("nothing"), 0.0f);
    NativeBridge::SetUserDefaultInt("a", 3);
    NativeBridge::SetUserDefaultBool("b", true);
    NativeBridge::SetUserDefaultFloat("c", 0.7f);
    EXPECT_EQ(storeOps(), (std::vector<std::string>{"set a", "flush", "set b", "flush", "set c", "flush"}));
    // what was flushed is what a new process reads
    eng::Store::get().open(eng::FileUtils::get().writablePath());
    EXPECT_EQ(NativeBridge::GetUserDefaultInt("a"), 3);
    EXPECT_TRUE(NativeBridge::GetUserDefaultBool("b"));
    // Exact equality is intended: 0.7f must survive being written and read back without losing a
    // bit.
    EXPECT_EQ(NativeBridge::GetUserDefaultFloat("c"), 0.7f);
}

}  // namespace
