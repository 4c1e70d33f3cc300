// Short synthesised clips, encoded as real MP3 (mono, 22050 Hz) with LAME.
#include <lame/lame.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "Generate.h"

namespace art {

namespace {

constexpr int kRate = 22050;
constexpr int kBitRate = 64;         // kbit/s
constexpr size_t kMaxTagBytes = 2880;  // the largest MP3 frame
constexpr double kPi = 3.14159265358979323846;

// Same noise for the same file name on every run.
struct Noise {
    uint64_t state;
    explicit Noise(std::string_view seed) : state(1469598103934665603ull) {
        for (char c : seed) state = (state ^ uint8_t(c)) * 1099511628211ull;
        if (state == 0) state = 1;
    }
    double next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return double(state >> 11) / double(1ull << 53) * 2 - 1;
    }
};

// Short fades at both ends so that no clip starts or stops with a click.
double edgeFade(double t, double duration) {
    const double fade = std::min(0.01, duration / 4);
    return std::clamp(std::min(t, duration - t) / fade, 0.0, 1.0);
}

std::vector<double> numbersOf(const Entry& e, std::string_view key) {
    std::vector<double> out;
    std::stringstream in(e.text(key));
    for (std::string part; std::getline(in, part, ',');) {
        double v = 0;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
        if (ec != std::errc() || end != part.data() + part.size() || v <= 0)
            throw ManifestError(e.where + ": " + std::string(key) + "=" + e.text(key) +
                                " is not a list of frequencies");
        out.push_back(v);
    }
    return out;
}

std::vector<double> synthesise(const Entry& e, const Asset& a) {
    const double duration = e.number("duration", 0.2);
    const int count = std::max(1, int(duration * kRate));
    const std::string tone = e.text("tone");
    const double freq = e.number("freq", 880);
    const double to = e.number("to", freq);
    if (freq <= 0 || to <= 0) throw ManifestError(e.where + ": freq and to must be above 0");
    std::vector<double> out(count);
    Noise noise(a.name);
    double phase = 0;

    if (tone == "sine" || tone == "chirp" || tone == "click") {
        // A glide from freq to `to`; a chirp and a click die away.
        double decay = tone == "click" ? 8 / duration : tone == "chirp" ? 3 / duration : 0;
        for (int i = 0; i < count; ++i) {
            double t = double(i) / kRate;
            double f = freq * std::pow(to / freq, t / duration);
            phase += 2 * kPi * f / kRate;
            double v = std::sin(phase) + 0.25 * std::sin(2 * phase);
            if (tone == "click") v += 0.3 * noise.next();
            out[i] = v * std::exp(-decay * t);
        }
    } else if (tone == "noise") {
        // White noise through a one-pole low-pass at freq, dying away.
        double k = 1 - std::exp(-2 * kPi * freq / kRate);
        double low = 0;
        for (int i = 0; i < count; ++i) {
            double t = double(i) / kRate;
            low += k * (noise.next() - low);
            double wobble = 0.75 + 0.25 * std::sin(2 * kPi * 7 * t);
            out[i] = low * wobble * std::exp(-2 / duration * t);
        }
    } else if (tone == "arpeggio") {
        // The notes one after another (each `beat` long, repeating to fill the
        // duration, or the duration shared among them), each a plucked tone.
        std::vector<double> notes = numbersOf(e, "notes");
        if (notes.empty()) throw ManifestError(e.where + ": an arpeggio needs notes=");
        double beat = e.number("beat", duration / notes.size());
        if (beat <= 0) throw ManifestError(e.where + ": beat must be above 0");
        for (int i = 0; i < count; ++i) {
            double t = double(i) / kRate;
            size_t step = size_t(t / beat);
            double inNote = t - step * beat;
            double f = notes[step % notes.size()];
            phase += 2 * kPi * f / kRate;
            double bass = std::sin(phase * 0.5);
            double v = std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.2 * bass;
            out[i] = v * std::exp(-3 * inNote / beat) * std::clamp(inNote / 0.004, 0.0, 1.0);
        }
    } else {
        throw ManifestError(e.where + ": unknown tone \"" + tone + "\" (sine, chirp, click, noise, arpeggio)");
    }

    double peak = 1e-9;
    for (int i = 0; i < count; ++i) {
        out[i] *= edgeFade(double(i) / kRate, duration);
        peak = std::max(peak, std::abs(out[i]));
    }
    double gain = std::clamp(e.number("volume", 0.5), 0.0, 1.0) / peak;
    for (double& v : out) v *= gain;
    return out;
}

// LAME keeps a few tables of its own; one encoder at a time keeps it simple.
std::mutex lameMutex;

std::vector<unsigned char> encode(const std::vector<short>& pcm, const std::string& path) {
    std::lock_guard lock(lameMutex);
    lame_global_flags* lame = lame_init();
    if (!lame) throw std::runtime_error(path + ": the MP3 encoder did not start");
    lame_set_num_channels(lame, 1);
    lame_set_mode(lame, MONO);
    lame_set_in_samplerate(lame, kRate);
    lame_set_out_samplerate(lame, kRate);
    // The encoder's first frame holds the LAME tag, which tells decoders how
    // much of its delay and padding to trim: without it every effect starts
    // 50 ms late and the music's loop has a gap at its seam. The tag needs a
    // frame of at least 64 kbit/s at this rate to fit in.
    lame_set_brate(lame, kBitRate);
    lame_set_quality(lame, 5);
    lame_set_bWriteVbrTag(lame, 1);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        throw std::runtime_error(path + ": the MP3 encoder refused its settings");
    }
    std::vector<unsigned char> mp3(pcm.size() * 5 / 4 + 7200 * 2);
    int n = lame_encode_buffer(lame, pcm.data(), nullptr, int(pcm.size()), mp3.data(), int(mp3.size()));
    int m = n < 0 ? n : lame_encode_flush(lame, mp3.data() + n, int(mp3.size()) - n);
    if (n < 0 || m < 0) {
        lame_close(lame);
        throw std::runtime_error(path + ": MP3 encoding failed");
    }
    mp3.resize(size_t(n) + size_t(m));
    // The tag replaces the empty frame the encoder put first.
    unsigned char tag[kMaxTagBytes];
    size_t tagBytes = lame_get_lametag_frame(lame, tag, sizeof tag);
    lame_close(lame);
    if (tagBytes == 0 || tagBytes > sizeof tag || tagBytes > mp3.size())
        throw std::runtime_error(path + ": the MP3 encoder wrote no LAME tag");
    std::copy(tag, tag + tagBytes, mp3.begin());
    return mp3;
}

}  // namespace

void writeSound(const Entry& e, const Asset& a, const std::string& path) {
    std::vector<double> samples = synthesise(e, a);
    std::vector<short> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        pcm[i] = short(std::lround(std::clamp(samples[i], -1.0, 1.0) * 32767));
    std::vector<unsigned char> mp3 = encode(pcm, path);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(mp3.data()), std::streamsize(mp3.size()));
    if (!file.flush()) throw std::runtime_error(path + ": cannot be written");
}

}  // namespace art
