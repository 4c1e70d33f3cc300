/*
 * Drives the engine's Audio interface and checks what it does through two windows: the state kept
 * by the recorder backend and the "sound" events collected in the fixture's records. The first
 * group runs on the recorder, where playback time moves forward by explicit frame steps, so clip
 * endings can be tested to the exact frame. The second group switches to the SDL2_mixer backend
 * and asks the mixer library itself what is playing and how loud. Each test starts on the recorder
 * and is put back on it afterwards, because the active backend is reached through static calls and
 * outlives a single test.
 */
#include "engine/Audio.h"
#include "engine/Director.h"

#include <SDL_mixer.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "EngineFixture.h"
#include "TempAssets.h"

namespace fs = std::filesystem;
using eng::Audio;
using eng::AudioRecorder;

namespace {

class AudioTest : public EngineTest {
protected:
    // The base fixture goes first. The clips hold the single byte "x", which is enough for the
    // recorder tests: they need the names to exist, not audio that can be decoded. The pointer
    // kept here belongs to this backend choice, so a test that switches backend should not go on
    // reading through it.
    void SetUp() override {
        EngineTest::SetUp();
        for (const char* name : {"click_btn.mp3", "bubble pop.mp3", "Tool Entry & Exit 1.mp3", "Shower.mp3",
                                 "WeddingBGMusic.mp3"})
            assets.writeFile(name, "x");
        recorder = &Audio::useRecorder();
    }
    // Selecting the recorder again undoes any switch to the mixer made in the test body, before
    // the base fixture is torn down.
    void TearDown() override {
        Audio::useRecorder();
        EngineTest::TearDown();
    }

    Audio& audio() { return Audio::get(); }

    // The host's per-frame step.
    void audioFrames(int n) {
        // Sixty of these steps make up the one second that a non-looping sound lasts on the
        // recorder.
        for (int i = 0; i < n; ++i) audio().advance(eng::kFrameSeconds);
    }

    // Keeps the order in which events were recorded and drops other event types, so the
    // comparisons below fail on a missing, extra or reordered sound event.
    std::vector<std::string> soundLines() const {
        std::vector<std::string> out;
        for (auto& r : records)
            if (r.ev == "sound") out.push_back(r.toJson());
        return out;
    }

    TempAssets assets{"audio-test", TempAssets::AsAssetRoot};
    AudioRecorder* recorder = nullptr;
};

// Builds the exact text expected from toJson, so key order and spacing matter. For example,
// ("a.mp3", false, 3) gives {"ev":"sound","op":"play","file":"a.mp3","loop":false,"id":3}. The
// file name is inserted without escaping, so it must not contain quotes or backslashes.
std::string playLine(const std::string& file, bool loop, unsigned id) {
    return R"({"ev":"sound","op":"play","file":")" + file + R"(","loop":)" + (loop ? "true" : "false") +
           R"(,"id":)" + std::to_string(id) + "}";
}

TEST_F(AudioTest, PlayLoopAndStopByIdAreRecordedAndKept) {
    unsigned click = audio().playEffect("click_btn.mp3");
    unsigned shower = audio().playEffect("Shower.mp3", true, 1, -0.5f, 0.8f);
    unsigned entry = audio().playEffect("Tool Entry & Exit 1.mp3");
    audio().stopEffect(click);

    // Stopping the first of three sounds must leave the other two. The size is asserted because
    // the lookups below depend on it.
    ASSERT_EQ(recorder->effects().size(), 2u);
    EXPECT_EQ(recorder->effect(click), nullptr);
    const auto* loop = recorder->effect(shower);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->file, "Shower.mp3");
    EXPECT_TRUE(loop->loop);
    // Pan and gain do not appear in the recorded play line, so the recorder's state is the place
    // to check them.
    EXPECT_FLOAT_EQ(loop->pan, -0.5f);
    EXPECT_FLOAT_EQ(loop->gain, 0.8f);
    ASSERT_NE(recorder->effect(entry), nullptr);
    EXPECT_FALSE(recorder->effect(entry)->loop);

    EXPECT_EQ(soundLines(), (std::vector<std::string>{
                                playLine("click_btn.mp3", false, click),
                                playLine("Shower.mp3", true, shower),
                                playLine("Tool Entry & Exit 1.mp3", false, entry),
                                R"({"ev":"sound","op":"stop","id":)" + std::to_string(click) + "}",
                            }));
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(AudioTest, AClipEndsAfterOneSecondOfFramesAndALoopNever) {
    unsigned clip = audio().playEffect("click_btn.mp3");
    unsigned loop = audio().playEffect("Shower.mp3", true);
    // Frame 59 is the last one on which the clip still exists and frame 60 removes it. The loop is
    // then run for ten more clip lengths.
    audioFrames(59);
    EXPECT_NE(recorder->effect(clip), nullptr);
    audioFrames(1);
    EXPECT_EQ(recorder->effect(clip), nullptr);
    audioFrames(600);
    EXPECT_NE(recorder->effect(loop), nullptr);
}

TEST_F(AudioTest, PausedTimeDoesNotCountTowardsTheEnd) {
    unsigned clip = audio().playEffect("click_btn.mp3");
    // 30 frames before the pause plus 29 after it make 59 that count. The 120 paused frames alone
    // would have ended the clip twice over, and the next frame is the sixtieth.
    audioFrames(30);
    audio().pauseEffect(clip);
    audioFrames(120);
    audio().resumeEffect(clip);
    audioFrames(29);
    EXPECT_NE(recorder->effect(clip), nullptr);
    audioFrames(1);
    EXPECT_EQ(recorder->effect(clip), nullptr);
}

TEST_F(AudioTest, StoppingZeroOrAFinishedIdLeavesNewerSoundsPlaying) {
    unsigned finished = audio().playEffect("bubble pop.mp3");
    // Sixty frames let the first clip run out, so its id is stale by the time it is stopped.
    audioFrames(60);
    unsigned playing = audio().playEffect("Shower.mp3", true);
    audio().stopEffect(0);
    audio().stopEffect(finished);
    // An id that has not been handed out must be ignored, just like zero and a finished one.
    audio().stopEffect(playing + 1000);
    ASSERT_EQ(recorder->effects().size(), 1u);
    EXPECT_EQ(recorder->effects()[0].id, playing);
}

TEST_F(AudioTest, IdsAreNeverZeroNorReusedEvenAcrossBackendsOrForMissingFiles) {
    std::vector<unsigned> ids;
    ids.push_back(audio().playEffect("click_btn.mp3"));
    // A missing file still uses up an id, so the caller gets a distinct non-zero value even though
    // nothing plays.
    ids.push_back(audio().playEffect("no such sound.mp3"));
    audio().stopAllEffects();
    Audio::useRecorder();
    ids.push_back(audio().playEffect("click_btn.mp3"));
    ids.push_back(audio().playEffect("click_btn.mp3"));
    EXPECT_NE(ids[0], 0u);
    // A strictly rising sequence that starts above zero proves at once that no id is zero and none
    // repeats, including across the renewed recorder selection.
    for (size_t i = 1; i < ids.size(); ++i) EXPECT_GT(ids[i], ids[i - 1]);
}

TEST_F(AudioTest, StopAllPauseAllAndResumeAll) {
    unsigned a = audio().playEffect("click_btn.mp3");
    unsigned b = audio().playEffect("Shower.mp3", true);

    audio().pauseEffect(a);
    EXPECT_TRUE(recorder->effect(a)->paused);
    EXPECT_FALSE(recorder->effect(b)->paused);

    audio().pauseAllEffects();
    EXPECT_TRUE(recorder->effect(a)->paused);
    EXPECT_TRUE(recorder->effect(b)->paused);
    // 300 frames are five times the clip's length, so the clip survives only if pausing everything
    // also stops its clock.
    audioFrames(300);
    EXPECT_NE(recorder->effect(a), nullptr);

    // Resuming everything also wakes the sound that had been paused on its own earlier.
    audio().resumeAllEffects();
    EXPECT_FALSE(recorder->effect(a)->paused);
    EXPECT_FALSE(recorder->effect(b)->paused);

    audio().stopAllEffects();
    EXPECT_TRUE(recorder->effects().empty());

    // The operations on all sounds are recorded as one event each, not as one per affected sound.
    std::vector<std::string> ops;
    for (auto& r : records)
        if (r.ev == "sound") ops.push_back(std::get<std::string>(r.field("op")->storage()));
    EXPECT_EQ(ops, (std::vector<std::string>{"play", "play", "pause", "pauseall", "resumeall", "stopall"}));
}

TEST_F(AudioTest, MusicPlaysPausesResumesAndStops) {
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    audio().playBackgroundMusic("WeddingBGMusic.mp3");
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
    EXPECT_EQ(recorder->musicFile(), "WeddingBGMusic.mp3");
    EXPECT_TRUE(recorder->musicLoops());
    audioFrames(600);
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());

    audio().pauseBackgroundMusic();
    // Paused music still counts as playing. Only the recorder's own flag tells the two states
    // apart.
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
    EXPECT_TRUE(recorder->isMusicPaused());
    audio().resumeBackgroundMusic();
    EXPECT_FALSE(recorder->isMusicPaused());

    audio().stopBackgroundMusic();
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());

    EXPECT_EQ(soundLines(), (std::vector<std::string>{
                                R"({"ev":"sound","op":"music","file":"WeddingBGMusic.mp3","loop":true})",
                                R"({"ev":"sound","op":"musicpause"})",
                                R"({"ev":"sound","op":"musicresume"})",
                                R"({"ev":"sound","op":"musicstop"})",
                            }));
}

TEST_F(AudioTest, MusicPlayedAgainStartsFreshAndUnpaused) {
    audio().playBackgroundMusic("WeddingBGMusic.mp3", false);
    audioFrames(30);
    audio().pauseBackgroundMusic();
    audio().playBackgroundMusic("WeddingBGMusic.mp3", false);
    EXPECT_FALSE(recorder->isMusicPaused());
    // Had the 30 frames of the first play carried over, the music would end after 30 more. Lasting
    // 59 and ending on the sixtieth shows that the clock was reset.
    audioFrames(59);
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
    audioFrames(1);
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
}

TEST_F(AudioTest, MusicVolumePersistsAcrossPlaysAndZeroStaysSilent) {
    audio().setBackgroundMusicVolume(0.25f);
    audio().playBackgroundMusic("WeddingBGMusic.mp3");
    audio().stopBackgroundMusic();
    audio().playBackgroundMusic("WeddingBGMusic.mp3");
    EXPECT_FLOAT_EQ(audio().getBackgroundMusicVolume(), 0.25f);

    // Zero is a real setting, not a sign that no volume was chosen, so starting music must not
    // raise it to a default.
    audio().setBackgroundMusicVolume(0);
    audio().playBackgroundMusic("WeddingBGMusic.mp3");
    EXPECT_EQ(audio().getBackgroundMusicVolume(), 0.0f);
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
}

TEST_F(AudioTest, AnExternalStopEndsTheMusicUntilItIsPlayedAgain) {
    audio().playBackgroundMusic("WeddingBGMusic.mp3");
    // Ends the music on the backend's side, without a stop call through Audio, which must then
    // report the change.
    recorder->simulateMusicStop();
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    audio().playBackgroundMusic("WeddingBGMusic.mp3");
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
}

TEST_F(AudioTest, VolumesAreClampedAndTheRecordShowsAskedAndUsed) {
    struct Case {
        float asked;
        float used;
        const char* askedText;
        const char* usedText;
    };
    // The texts are spelled out because the event shows both the requested and the clamped number.
    // NaN has no JSON form, so it is recorded as null and used as 0.
    const Case cases[] = {
        {1.2f, 1, "1.2", "1"},
        {-0.5f, 0, "-0.5", "0"},
        {0.7f, 0.7f, "0.7", "0.7"},
        {0, 0, "0", "0"},
        {std::numeric_limits<float>::quiet_NaN(), 0, "null", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.askedText);
        // Clearing per case leaves just the two events of this round. For 1.2 both end in
        // ,"asked":1.2,"value":1}.
        records.clear();
        audio().setEffectsVolume(c.asked);
        audio().setBackgroundMusicVolume(c.asked);
        EXPECT_EQ(audio().getEffectsVolume(), c.used);
        EXPECT_EQ(audio().getBackgroundMusicVolume(), c.used);
        std::string tail = std::string(R"(,"asked":)") + c.askedText + R"(,"value":)" + c.usedText + "}";
        EXPECT_EQ(soundLines(), (std::vector<std::string>{
                                    R"({"ev":"sound","op":"volume","channel":"effects")" + tail,
                                    R"({"ev":"sound","op":"volume","channel":"music")" + tail,
                                }));
    }
}

TEST_F(AudioTest, AMissingFileIsOneErrorAndPlaysNothing) {
    // The file on disk ends in lower-case .mp3, so this name counts as missing: lookup is
    // case-sensitive. The repeated request adds no second error, yet all three calls are recorded.
    unsigned first = audio().playEffect("click_btn.MP3");
    unsigned second = audio().playEffect("click_btn.MP3");
    audio().playBackgroundMusic("NoMusic.mp3");

    EXPECT_NE(first, 0u);
    EXPECT_NE(second, first);
    EXPECT_TRUE(recorder->effects().empty());
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    EXPECT_EQ(errorCount(), 2);  // one per missing name
    EXPECT_EQ(soundLines().size(), 3u);
}

TEST_F(AudioTest, EndForgetsWhatPlayed) {
    audio().playEffect("Shower.mp3", true);
    audio().playBackgroundMusic("WeddingBGMusic.mp3");
    audio().end();
    EXPECT_TRUE(recorder->effects().empty());
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
}

// --- the SDL2_mixer backend on SDL's silent "dummy" device ---

void writeSilentWav(const fs::path& path) {
    // 2205 samples of 2 bytes give 4410 data bytes, so the RIFF size field holds 36 + 4410 = 4446,
    // which leaves out the first 8 bytes of the file. Integers are written in the host's byte
    // order, which matches the format on little-endian machines.
    const uint32_t rate = 22050, samples = 2205;  // 0.1 s, mono, 16 bit
    const uint32_t dataBytes = samples * 2;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);
    u32(rate);
    // Bytes per second: 22050 frames of 2 bytes each, 44100. The next field is the size of one
    // frame.
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    for (uint32_t i = 0; i < samples; ++i) u16(0);
}

class AudioMixerTest : public AudioTest {
protected:
    // The mixer has to decode what it plays, so these tests need a genuine WAV beside the one-byte
    // clips. The recorder stays active until a test calls useMixer.
    void SetUp() override {
        AudioTest::SetUp();
        writeSilentWav(assets.dir() / "tone.wav");
    }
    // The driver choice is an environment variable of the whole process and would otherwise leak
    // into later tests.
    void TearDown() override {
        unsetenv("SDL_AUDIODRIVER");
        AudioTest::TearDown();
    }
    // Passing -1 to Mix_AllocateChannels asks for the channel count without changing it. The
    // lowest busy channel is returned, or -1 if all are idle.
    static int playingChannel() {
        for (int channel = 0; channel < Mix_AllocateChannels(-1); ++channel)
            if (Mix_Playing(channel)) return channel;
        return -1;
    }
};

TEST_F(AudioMixerTest, AStaleIdNeverStopsTheNewerSoundOnItsChannel) {
    // SDL reads the variable when it opens audio, so it must be set before useMixer. The cast that
    // follows detects the fallback to the recorder, which would make the mixer checks meaningless.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Audio& mixer = Audio::useMixer();
    ASSERT_EQ(dynamic_cast<AudioRecorder*>(&mixer), nullptr) << "no dummy audio device";

    // Both sounds loop, since a 0.1 s tone could run out before the checks.
    unsigned old = mixer.playEffect("tone.wav", true);
    mixer.stopEffect(old);
    unsigned newer = mixer.playEffect("tone.wav", true, 1, 0, 0.5f);
    mixer.stopEffect(old);
    EXPECT_EQ(Mix_Playing(-1), 1);

    mixer.setEffectsVolume(0.5f);
    int channel = playingChannel();
    ASSERT_GE(channel, 0);
    // Gain 0.5 times effects volume 0.5 is a quarter of the maximum: 128 / 4 = 32. The volume was
    // set after the sound began, so it must reach channels already playing.
    EXPECT_EQ(Mix_Volume(channel, -1), MIX_MAX_VOLUME / 4);

    mixer.stopEffect(newer);
    EXPECT_EQ(Mix_Playing(-1), 0);
    mixer.end();
}

TEST_F(AudioMixerTest, MusicStartedAtVolumeZeroStaysSilent) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Audio& mixer = Audio::useMixer();
    ASSERT_EQ(dynamic_cast<AudioRecorder*>(&mixer), nullptr) << "no dummy audio device";

    mixer.setBackgroundMusicVolume(0);
    mixer.playBackgroundMusic("tone.wav");
    EXPECT_TRUE(mixer.isBackgroundMusicPlaying());
    // An argument of -1 reads the music volume without setting it.
    EXPECT_EQ(Mix_VolumeMusic(-1), 0);
    mixer.pauseBackgroundMusic();
    EXPECT_TRUE(mixer.isBackgroundMusicPlaying());
    mixer.stopBackgroundMusic();
    EXPECT_FALSE(mixer.isBackgroundMusicPlaying());
    mixer.end();
}

TEST_F(AudioMixerTest, NoDeviceFallsBackToTheRecorderWithOneError) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Audio& audio = Audio::useMixer();
    EXPECT_NE(dynamic_cast<AudioRecorder*>(&audio), nullptr);
    EXPECT_EQ(errorCount(), 1);
    // The tone exists, so playing it on the fallback recorder adds no error to the one from the
    // failed device.
    audio.playEffect("tone.wav");
    EXPECT_EQ(errorCount(), 1);
}

}  // namespace
