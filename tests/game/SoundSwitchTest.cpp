// The two sound switches, the activity's sound natives and what leaving and
// regaining the foreground does to the volumes.
#include <gtest/gtest.h>

#include <thread>

#include "GameFixture.h"
#include "frame/AppDelegate.h"
#include "platform/NativeCalls.h"

namespace {

// Checks how the stored switches, the natives and the app's background and foreground calls each
// act on the two volumes while the music goes on playing. SetUp runs a first launch, starts the
// music at the switch volumes and then empties the records, so what a test finds there is its own
// doing. The switches change flags, stored values and volumes together, while the other routes
// touch volumes alone and read the flags to decide what to restore. Native calls are queued, so a
// frame must run before their effect shows.
class SoundTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        app.applicationDidFinishLaunching();  // first launch: both switches on
        frames(1);
        // The music is started by hand, so that the tests can tell a muted loop from a stopped
        // one.
        audio().playBackgroundMusic("WeddingBGMusic.mp3");
        audio().setBackgroundMusicVolume(MusicSound);
        audio().setEffectsVolume(SFXSound);
        records.clear();
    }
    eng::Audio& audio() { return eng::Audio::get(); }
    AppDelegate app;
};

TEST_F(SoundTest, SwitchingOffStoresZeroAndKeepsTheMusicPlaying) {
    AppDelegate::setMusicStatus(0);
    AppDelegate::setSoundStatus(0);
    EXPECT_FALSE(isMusicOn);
    EXPECT_FALSE(isSoundOn);
    EXPECT_EQ(MusicSound, 0.0f);
    EXPECT_EQ(SFXSound, 0.0f);
    EXPECT_FALSE(eng::Store::get().getBool("isMusicOn", true));
    EXPECT_EQ(eng::Store::get().getFloat("SFXSound", 1), 0.0f);
    EXPECT_EQ(audio().getBackgroundMusicVolume(), 0.0f);
    EXPECT_EQ(audio().getEffectsVolume(), 0.0f);
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
    // Each value is flushed before the next is set, the flag ahead of its volume.
    EXPECT_EQ(storeOps(), (std::vector<std::string>{"set isMusicOn", "flush", "set MusicSound", "flush",
                                                    "set isSoundOn", "flush", "set SFXSound", "flush"}));
    // Nothing brings the sound back while the switches are off.
    soundOn();
    // Leaving sets both volumes to 0 and coming back restores the switch volumes, which are 0 here
    // as well.
    app.applicationDidEnterBackground();
    app.applicationWillEnterForeground();
    EXPECT_EQ(audio().getBackgroundMusicVolume(), 0.0f);
    EXPECT_EQ(audio().getEffectsVolume(), 0.0f);

    AppDelegate::setMusicStatus(1);
    AppDelegate::setSoundStatus(1);
    EXPECT_FLOAT_EQ(audio().getBackgroundMusicVolume(), 0.1f);
    EXPECT_FLOAT_EQ(audio().getEffectsVolume(), 0.7f);
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
    // The loop went on silently and goes on from where it is: never restarted.
    for (auto& r : records)
        if (r.ev == "sound") {
            // toJson keeps the quotation marks around a string, hence the raw literal. A play,
            // stop or pause since SetUp would fail here.
            EXPECT_EQ(r.field("op")->toJson(), R"("volume")") << r.toJson();
        }
}

TEST_F(SoundTest, BackgroundMutesAndForegroundRestoresTheSwitchVolumes) {
    app.applicationDidEnterBackground();
    EXPECT_FALSE(director().isAnimating());
    EXPECT_EQ(audio().getBackgroundMusicVolume(), 0.0f);
    EXPECT_EQ(audio().getEffectsVolume(), 0.0f);
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());  // nothing is paused or stopped
    app.applicationWillEnterForeground();
    EXPECT_TRUE(director().isAnimating());
    EXPECT_FLOAT_EQ(audio().getBackgroundMusicVolume(), 0.1f);
    EXPECT_FLOAT_EQ(audio().getEffectsVolume(), 0.7f);
}

TEST_F(SoundTest, SoundNativesChangeOnlyTheVolumes) {
    platform::callNative("soundOff");
    frames(1);  // natives run on the engine's thread, at the next frame
    EXPECT_EQ(audio().getBackgroundMusicVolume(), 0.0f);
    EXPECT_EQ(audio().getEffectsVolume(), 0.0f);
    EXPECT_TRUE(isMusicOn);
    EXPECT_TRUE(isSoundOn);
    // The natives mute for the moment only: the flags stay on and nothing is written to the store,
    // so the player's choice outlives them.
    EXPECT_TRUE(storeOps().empty());

    // One switch off: soundOn leaves that volume alone and restores the other.
    struct Case {
        bool musicOn, soundOn;
        float music, effects;
    };
    // 0.05 is neither silence nor a switch volume, so a volume left alone can be told from one set
    // to 0 or restored. With music off, music stays at 0.05 and effects go back to 0.7.
    for (Case c : {Case{false, true, 0.05f, 0.7f}, Case{true, false, 0.1f, 0.05f}}) {
        SCOPED_TRACE(std::string("music ") + (c.musicOn ? "on" : "off"));
        isMusicOn = c.musicOn;
        isSoundOn = c.soundOn;
        audio().setBackgroundMusicVolume(0.05f);
        audio().setEffectsVolume(0.05f);
        platform::callNative("soundOn");
        frames(1);
        EXPECT_FLOAT_EQ(audio().getBackgroundMusicVolume(), c.music);
        EXPECT_FLOAT_EQ(audio().getEffectsVolume(), c.effects);
    }
}

// The join comes before the frame, so both calls are queued by the time the engine thread runs
// them. The order shows in the volumes too: soundOff running last would leave them at 0.
TEST_F(SoundTest, NativesFromAnotherThreadRunOnTheEngineThreadInOrder) {
    std::thread caller([] {
        platform::callNative("soundOff");
        platform::callNative("soundOn");
    });
    caller.join();
    EXPECT_FLOAT_EQ(audio().getEffectsVolume(), 0.7f);  // nothing ran yet
    frames(1);
    EXPECT_FLOAT_EQ(audio().getBackgroundMusicVolume(), 0.1f);
    EXPECT_FLOAT_EQ(audio().getEffectsVolume(), 0.7f);
    std::vector<std::string> order;
    for (auto& r : records)
        if (r.ev == "native") order.push_back(std::get<std::string>(r.field("name")->storage()));
    EXPECT_EQ(order, (std::vector<std::string>{"soundOff", "soundOn"}));
}

}  // namespace
