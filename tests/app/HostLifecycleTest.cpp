// The app leaving and regaining the foreground among the natives the Java
// side sends: one order for both, whatever the frame loop is doing.
#include <gtest/gtest.h>

#include "Host.h"
#include "TempAssets.h"
#include "engine/Audio.h"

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
    ASSERT_TRUE(parseOptions({"--headless", "--data", tempFolder.dir().string()}, options, error)) << error;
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

}  // namespace
