/*
 * Turns the game's sound calls into trace events and backend work. Each playing, stopping, pausing
 * or volume call emits a sound event and then, where there is something to do, calls a hook that
 * the current backend overrides, so these events are the same with or without a device. A single
 * backend lives in current(): the recorder, which keeps playback as plain data and runs it down in
 * step, or the mixer. Switching destroys the old one, so a reference from get() must not be kept
 * across a switch.
 */
#include "engine/Audio.h"

#include <algorithm>
#include <cmath>

#include "engine/FileUtils.h"
#include "engine/Trace.h"

namespace eng {

namespace {

std::unique_ptr<Audio>& current() {
    static std::unique_ptr<Audio> audio;
    return audio;
}

// Shared by every backend, so an id the game kept from an earlier backend
// can never name a later sound.
unsigned nextEffectId() {
    // Counts from 1, which leaves 0 free to mean no effect, as the mixer's channel table uses it.
    static unsigned last = 0;
    return ++last;
}

// NaN takes `ifNaN`, which std::clamp would let through.
float clamped(float v, float lo, float hi, float ifNaN) {
    if (std::isnan(v)) return ifNaN;
    return std::clamp(v, lo, hi);
}

void emitSound(const char* op, std::vector<std::pair<std::string, JsonValue>> fields = {}) {
    fields.insert(fields.begin(), std::pair<std::string, JsonValue>("op", op));
    trace::emit("sound", std::move(fields));
}

// Traces both numbers: a volume of 1.5 shows as asked 1.5, value 1.
void emitVolume(const char* channel, float asked, float value) {
    emitSound("volume", {{"channel", channel}, {"asked", asked}, {"value", value}});
}

}  // namespace

Audio& Audio::get() {
    if (!current()) current() = std::make_unique<AudioRecorder>();
    return *current();
}

AudioRecorder& Audio::useRecorder() {
    current().reset();  // a mixer lets go of the device first
    auto recorder = std::make_unique<AudioRecorder>();
    AudioRecorder& ref = *recorder;
    current() = std::move(recorder);
    return ref;
}

Audio& Audio::useMixer() {
    current().reset();
    std::string why;
    current() = openMixer(why);
    if (!current()) {
        trace::error("no sound device (" + why + "): the game runs silent");
        current() = std::make_unique<AudioRecorder>();
    }
    return *current();
}

// --- music ---

void Audio::playBackgroundMusic(const std::string& file, bool loop) {
    std::string path = FileUtils::get().fullPathForFilename(file);
    emitSound("music", {{"file", file}, {"loop", loop}});
    // A file that is not found still ends the music that was playing, instead of leaving the old
    // track on.
    if (path.empty()) musicStop();
    else musicStart(file, path, loop);
}

void Audio::stopBackgroundMusic() {
    emitSound("musicstop");
    musicStop();
}

void Audio::pauseBackgroundMusic() {
    emitSound("musicpause");
    musicPause();
}

void Audio::resumeBackgroundMusic() {
    emitSound("musicresume");
    musicResume();
}

void Audio::setBackgroundMusicVolume(float volume) {
    // Stored before the hook runs, because the hook takes no argument and the mixer's reads the
    // volume back through the getter.
    musicVolume_ = clamped(volume, 0, 1, 0);
    emitVolume("music", volume, musicVolume_);
    musicVolumeChanged();
}

// --- effects ---

unsigned Audio::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    // The id is spent even when the file is not found; the caller then holds one that names no
    // sound, and stopping or pausing it finds nothing.
    unsigned id = nextEffectId();
    std::string path = FileUtils::get().fullPathForFilename(file);
    emitSound("play", {{"file", file}, {"loop", loop}, {"id", id}});
    // A NaN pan becomes the centre and a NaN gain silence; pitch goes through unchanged.
    if (!path.empty())
        effectStart({id, file, path, loop, pitch, clamped(pan, -1, 1, 0), clamped(gain, 0, 1, 0)});
    return id;
}

void Audio::stopEffect(unsigned id) {
    emitSound("stop", {{"id", id}});
    effectStop(id);
}

void Audio::stopAllEffects() {
    emitSound("stopall");
    effectsStopAll();
}

void Audio::pauseEffect(unsigned id) {
    emitSound("pause", {{"id", id}});
    effectPause(id);
}

void Audio::resumeEffect(unsigned id) {
    emitSound("resume", {{"id", id}});
    effectResume(id);
}

void Audio::pauseAllEffects() {
    emitSound("pauseall");
    effectsPauseAll();
}

void Audio::resumeAllEffects() {
    emitSound("resumeall");
    effectsResumeAll();
}

void Audio::setEffectsVolume(float volume) {
    effectsVolume_ = clamped(volume, 0, 1, 0);
    emitVolume("effects", volume, effectsVolume_);
    effectsVolumeChanged();
}

// --- the recorder ---

const AudioRecorder::Effect* AudioRecorder::effect(unsigned id) const {
    // The pointer leads into effects_, so a later start, stop or step may leave it dangling.
    for (auto& e : effects_)
        if (e.id == id) return &e;
    return nullptr;
}

AudioRecorder::Effect* AudioRecorder::find(unsigned id) {
    for (auto& e : effects_)
        if (e.id == id) return &e;
    return nullptr;
}

void AudioRecorder::simulateMusicStop() {
    music_.playing = false;
    music_.paused = false;
}

void AudioRecorder::musicStart(const std::string& file, const std::string&, bool loop) {
    // Replaces the whole state, so a pause of the previous track does not carry over. Every clip
    // counts as kClipSeconds long, whatever the file holds.
    music_ = {file, loop, true, false, kClipSeconds};
}

void AudioRecorder::musicStop() {
    music_.playing = false;
    music_.paused = false;
}

void AudioRecorder::musicPause() {
    if (music_.playing) music_.paused = true;
}

void AudioRecorder::musicResume() { music_.paused = false; }

void AudioRecorder::effectStart(const EffectStart& e) {
    effects_.push_back({e.id, e.file, e.loop, e.pitch, e.pan, e.gain, false, kClipSeconds});
}

void AudioRecorder::effectStop(unsigned id) {
    std::erase_if(effects_, [id](const Effect& e) { return e.id == id; });
}

void AudioRecorder::effectPause(unsigned id) {
    if (Effect* e = find(id)) e->paused = true;
}

void AudioRecorder::effectResume(unsigned id) {
    if (Effect* e = find(id)) e->paused = false;
}

void AudioRecorder::effectsStopAll() { effects_.clear(); }

void AudioRecorder::effectsPauseAll() {
    for (auto& e : effects_) e.paused = true;
}

void AudioRecorder::effectsResumeAll() {
    for (auto& e : effects_) e.paused = false;
}

void AudioRecorder::step(double seconds) {
    // The engine's tolerance for durations, so a 1 s clip ends on frame 60.
    constexpr double kEpsilon = 1e-6;
    for (auto& e : effects_)
        if (!e.loop && !e.paused) e.secondsLeft -= seconds;
    // Removed after the loop, since erasing inside it would invalidate its iterators. With 0.25 s
    // left, step(0.25) drops an effect that is neither looping nor paused in this same call, and
    // effect() then returns nullptr for its id.
    std::erase_if(effects_, [](const Effect& e) { return !e.loop && e.secondsLeft <= kEpsilon; });

    if (music_.playing && !music_.loop && !music_.paused) {
        music_.secondsLeft -= seconds;
        if (music_.secondsLeft <= kEpsilon) music_.playing = false;
    }
}

void AudioRecorder::release() {
    effects_.clear();
    musicStop();
}

}  // namespace eng
