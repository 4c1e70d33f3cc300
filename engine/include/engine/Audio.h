// Sound: one background music and any number of effects, by asset file name
// (exact, case-sensitive; spaces and "&" are fine). The host picks the
// backend once, before the game starts: the SDL2_mixer device for the
// window, the silent recorder for headless runs and tests. Both behave the
// same to the game: volumes are clamped to 0..1, effect ids are never 0 and
// never reused in a process, stopping an unknown or finished id does
// nothing, a missing file gives one error line and plays nothing. Every
// call writes one "sound" record to the trace.
//
// Time: the mixer plays in real time; the recorder's clips run on the
// host's frames, so the host calls advance(kFrameSeconds) once a frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace eng {

class AudioRecorder;

class Audio {
public:
    // The backend in use; a recorder until the host picks one.
    static Audio& get();
    // A fresh recorder (nothing playing, both volumes 1) replaces the
    // backend. Earlier references from get() are gone.
    static AudioRecorder& useRecorder();
    // Opens the sound device. Without one: one error line and a recorder.
    static Audio& useMixer();

    virtual ~Audio() = default;

    // --- background music: one at a time ---
    // Starts from the beginning, replacing what played, at the music volume
    // (so at volume 0 it starts silent).
    void playBackgroundMusic(const std::string& file, bool loop = true);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    // True from play until stopped or finished; paused counts as playing.
    bool isBackgroundMusicPlaying() const { return musicIsPlaying(); }
    // Kept across plays.
    void setBackgroundMusicVolume(float volume);
    float getBackgroundMusicVolume() const { return musicVolume_; }

    // --- effects ---
    // Gain scales this effect under the effects volume; pan runs from -1
    // (left) to 1 (right).
    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1, float pan = 0,
                        float gain = 1);
    void stopEffect(unsigned id);
    void stopAllEffects();
    void pauseEffect(unsigned id);
    void resumeEffect(unsigned id);
    void pauseAllEffects();
    void resumeAllEffects();
    // Applies at once to the effects playing and to every later one.
    void setEffectsVolume(float volume);
    float getEffectsVolume() const { return effectsVolume_; }

    // The host's frame step (see the top of this file).
    void advance(double seconds) { step(seconds); }
    // Stops everything and releases the device; later calls are safe and
    // play nothing on the mixer.
    void end() { release(); }

protected:
    // What a backend does once the public call has clamped the values,
    // looked up the file and written the trace record.
    virtual void musicStart(const std::string& file, const std::string& path, bool loop) = 0;
    virtual void musicStop() = 0;
    virtual void musicPause() = 0;
    virtual void musicResume() = 0;
    virtual bool musicIsPlaying() const = 0;
    virtual void musicVolumeChanged() = 0;

    struct EffectStart {
        unsigned id;
        std::string file;
        std::string path;
        bool loop;
        float pitch;
        float pan;
        float gain;
    };
    virtual void effectStart(const EffectStart& effect) = 0;
    virtual void effectStop(unsigned id) = 0;
    virtual void effectPause(unsigned id) = 0;
    virtual void effectResume(unsigned id) = 0;
    virtual void effectsStopAll() = 0;
    virtual void effectsPauseAll() = 0;
    virtual void effectsResumeAll() = 0;
    virtual void effectsVolumeChanged() = 0;

    virtual void step(double seconds) = 0;
    virtual void release() = 0;

private:
    // The SDL2_mixer backend, or nullptr with `why` filled in.
    static std::unique_ptr<Audio> openMixer(std::string& why);

    float musicVolume_ = 1;
    float effectsVolume_ = 1;
};

// The silent backend. It keeps what plays so tests can look: every clip
// that does not loop lasts kClipSeconds of advance() time, paused time not
// counted.
class AudioRecorder : public Audio {
public:
    static constexpr double kClipSeconds = 1.0;

    struct Effect {
        unsigned id;
        std::string file;
        bool loop;
        float pitch;
        float pan;
        float gain;
        bool paused;
        double secondsLeft;
    };
    // The effects playing now, paused ones included, oldest first.
    const std::vector<Effect>& effects() const { return effects_; }
    // The effect with that id, or nullptr once it stopped or finished.
    const Effect* effect(unsigned id) const;

    // The music last asked for ("" before any), whether it loops, and
    // whether it is paused (only while it plays).
    const std::string& musicFile() const { return music_.file; }
    bool musicLoops() const { return music_.loop; }
    bool isMusicPaused() const { return music_.playing && music_.paused; }

    // Something outside the game stopped the music, as a phone call does.
    void simulateMusicStop();

protected:
    void musicStart(const std::string& file, const std::string& path, bool loop) override;
    void musicStop() override;
    void musicPause() override;
    void musicResume() override;
    bool musicIsPlaying() const override { return music_.playing; }
    void musicVolumeChanged() override {}

    void effectStart(const EffectStart& effect) override;
    void effectStop(unsigned id) override;
    void effectPause(unsigned id) override;
    void effectResume(unsigned id) override;
    void effectsStopAll() override;
    void effectsPauseAll() override;
    void effectsResumeAll() override;
    void effectsVolumeChanged() override {}

    void step(double seconds) override;
    void release() override;

private:
    Effect* find(unsigned id);

    struct Music {
        std::string file;
        bool loop = false;
        bool playing = false;
        bool paused = false;
        double secondsLeft = 0;
    };
    Music music_;
    std::vector<Effect> effects_;
};

}  // namespace eng
