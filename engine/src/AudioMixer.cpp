// The sound device through SDL2_mixer: the music on the music stream, each
// effect on a channel of its own. Pitch is not supported by SDL2_mixer and
// is ignored; the game only ever asks for 1.
#include "engine/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "engine/Trace.h"

namespace eng {

namespace {

constexpr int kChannels = 32;

int mixerVolume(float v) { return int(std::lround(v * MIX_MAX_VOLUME)); }
Uint8 panLevel(float v) { return Uint8(std::lround(std::min(v, 1.0f) * 255)); }

class AudioMixer : public Audio {
public:
    AudioMixer() = default;
    ~AudioMixer() override { release(); }

    // False with `why` when there is no device.
    bool open(std::string& why) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            why = SDL_GetError();
            return false;
        }
        if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            why = Mix_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        Mix_AllocateChannels(kChannels);
        open_ = true;
        musicVolumeChanged();
        return true;
    }

protected:
    void musicStart(const std::string& file, const std::string& path, bool loop) override {
        if (!open_) return;
        freeMusic();
        music_ = Mix_LoadMUS(path.c_str());
        if (!music_) {
            trace::errorOnce("music " + file, "cannot play music " + file + ": " + Mix_GetError());
            return;
        }
        Mix_ResumeMusic();  // a pause of the old music must not hold the new one
        musicVolumeChanged();
        if (Mix_PlayMusic(music_, loop ? -1 : 0) != 0)
            trace::error("cannot play music " + file + ": " + Mix_GetError());
        musicVolumeChanged();
    }
    void musicStop() override {
        if (open_) freeMusic();
    }
    void musicPause() override {
        if (open_) Mix_PauseMusic();
    }
    void musicResume() override {
        if (open_) Mix_ResumeMusic();
    }
    bool musicIsPlaying() const override { return open_ && Mix_PlayingMusic(); }
    void musicVolumeChanged() override {
        if (open_) Mix_VolumeMusic(mixerVolume(getBackgroundMusicVolume()));
    }

    void effectStart(const EffectStart& e) override {
        if (!open_) return;
        Mix_Chunk* chunk = load(e.file, e.path);
        if (!chunk) return;
        int channel = Mix_PlayChannel(-1, chunk, e.loop ? -1 : 0);
        if (channel < 0 || channel >= kChannels) {
            trace::errorOnce("no free channel", "no free sound channel: some effects stay silent");
            return;
        }
        channels_[channel] = {e.id, e.gain};
        Mix_Volume(channel, mixerVolume(getEffectsVolume() * e.gain));
        // Both full is "no panning": the channel's old panning goes.
        Mix_SetPanning(channel, panLevel(1 - e.pan), panLevel(1 + e.pan));
    }
    void effectStop(unsigned id) override {
        if (int channel = channelOf(id); channel >= 0) Mix_HaltChannel(channel);
    }
    void effectPause(unsigned id) override {
        if (int channel = channelOf(id); channel >= 0) Mix_Pause(channel);
    }
    void effectResume(unsigned id) override {
        if (int channel = channelOf(id); channel >= 0) Mix_Resume(channel);
    }
    void effectsStopAll() override {
        if (open_) Mix_HaltChannel(-1);
    }
    void effectsPauseAll() override {
        if (open_) Mix_Pause(-1);
    }
    void effectsResumeAll() override {
        if (open_) Mix_Resume(-1);
    }
    void effectsVolumeChanged() override {
        if (!open_) return;
        for (int channel = 0; channel < kChannels; ++channel)
            Mix_Volume(channel, mixerVolume(getEffectsVolume() * channels_[channel].gain));
    }

    void step(double) override {}

    void release() override {
        if (!open_) return;
        open_ = false;
        Mix_HaltChannel(-1);
        freeMusic();
        for (auto& [path, chunk] : chunks_)
            if (chunk) Mix_FreeChunk(chunk);
        chunks_.clear();
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

private:
    // Which effect last started on each channel. A channel that finished or
    // went to a newer effect no longer answers to the old id, and ids are
    // never reused, so a stale id never stops a newer sound.
    struct Channel {
        unsigned id = 0;
        float gain = 1;
    };

    int channelOf(unsigned id) const {
        if (!open_ || id == 0) return -1;
        for (int channel = 0; channel < kChannels; ++channel)
            if (channels_[channel].id == id) return Mix_Playing(channel) ? channel : -1;
        return -1;
    }

    // Decoded once per file; a file that does not decode is reported once
    // and stays silent.
    Mix_Chunk* load(const std::string& file, const std::string& path) {
        auto it = chunks_.find(path);
        if (it != chunks_.end()) return it->second;
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        if (!chunk) trace::errorOnce("effect " + file, "cannot play effect " + file + ": " + Mix_GetError());
        chunks_.emplace(path, chunk);
        return chunk;
    }

    void freeMusic() {
        if (!music_) return;
        Mix_HaltMusic();
        Mix_FreeMusic(music_);
        music_ = nullptr;
    }

    bool open_ = false;
    Mix_Music* music_ = nullptr;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::array<Channel, kChannels> channels_{};
};

}  // namespace

std::unique_ptr<Audio> Audio::openMixer(std::string& why) {
    auto mixer = std::make_unique<AudioMixer>();
    if (!mixer->open(why)) return nullptr;
    return mixer;
}

}  // namespace eng
