// The whole game through the host: the app leaving and regaining the
// foreground among the natives the Java side sends, and levels started with
// --level as the way through the title would have started them.
#include <gtest/gtest.h>

#include "Host.h"
#include "TempAssets.h"
#include "engine/Audio.h"
#include "engine/Store.h"
#include "frame/Globals.h"

namespace {

struct Order {
    const char* calls;  // in the order they come; '.' runs one frame
    bool soundBack;     // the volumes end as the switches have them
};

class HostLifecycle : public ::testing::TestWithParam<Order> {
protected:
    TempAssets tempFolder{"wedding-lifecycle"};
};

TEST_P(HostLifecycle, SoundNativesAndLifecycleHandlersRunInTheOrderTheyCame) {
    HostOptions options;
    std::string error;
    ASSERT_TRUE(parseOptions({"--headless", "--seconds", "60", "--data", tempFolder.dir().string()}, options, error)) << error;
    Host host;
    ASSERT_TRUE(host.start(options, error)) << error;
    for (int i = 0; i < 60; ++i) host.stepFrame();

    std::string calls = GetParam().calls;
    for (size_t i = 0; i < calls.size(); ++i) {
        switch (calls[i]) {
            case 'b': host.background(); break;
            case 'f': host.foreground(); break;
            case 'o': host.soundOff(); break;
            case '.': host.stepFrame(); break;
        }
    }
    for (int i = 0; i < 3; ++i) host.stepFrame();

    // The first launch's switches: music 0.1, effects 0.7.
    auto& audio = eng::Audio::get();
    if (GetParam().soundBack) {
        EXPECT_FLOAT_EQ(audio.getBackgroundMusicVolume(), 0.1f);
        EXPECT_FLOAT_EQ(audio.getEffectsVolume(), 0.7f);
    } else {
        EXPECT_EQ(audio.getBackgroundMusicVolume(), 0.0f);
        EXPECT_EQ(audio.getEffectsVolume(), 0.0f);
    }
    host.shutdown();
}

// b: background, o: the soundOff native, f: foreground.
INSTANTIATE_TEST_SUITE_P(Orders, HostLifecycle,
                         ::testing::Values(Order{"o.b.f.", true},   // the foreground brings the sound back
                                           Order{"b.o.f.", true},   // soundOff came while away: before the foreground
                                           Order{"b.f.o.", false},  // soundOff came last
                                           Order{"bof.", true},     // all within one frame
                                           Order{"ob.f.", true}),   // soundOff still queued at the background
                         [](const auto& info) {
                             std::string name;
                             for (char c : std::string(info.param.calls))
                                 name += c == 'b' ? "Back" : c == 'f' ? "Fore" : c == 'o' ? "Off" : "_";
                             return name;
                         });

class HostLevel : public ::testing::Test {
protected:
    TempAssets tempFolder{"wedding-level"};
};

TEST_F(HostLevel, ALevelStartedDirectlyKeepsTheStoredSoundSwitchesOff) {
    // As the title's music switch leaves them: both off, their volumes 0.
    auto& store = eng::Store::get();
    store.open(tempFolder.dir().string());
    store.setBool("isGameLaunchFirstTime1", true);
    store.setBool("isMusicOn", false);
    store.setBool("isSoundOn", false);
    store.setFloat("MusicSound", 0);
    store.setFloat("SFXSound", 0);
    store.flush();

    HostOptions options;
    std::string error;
    ASSERT_TRUE(parseOptions({"--headless", "--level", "1", "--seconds", "60", "--data", tempFolder.dir().string()}, options, error));
    Host host;
    ASSERT_TRUE(host.start(options, error)) << error;
    for (int i = 0; i < 3 * 60; ++i) host.stepFrame();
    ASSERT_EQ(host.runningSceneName(), "SpaView");
    EXPECT_FALSE(isMusicOn);
    EXPECT_FALSE(isSoundOn);
    EXPECT_EQ(eng::Audio::get().getEffectsVolume(), 0.0f);
    EXPECT_EQ(eng::Audio::get().getBackgroundMusicVolume(), 0.0f);
    host.shutdown();
}

}  // namespace

