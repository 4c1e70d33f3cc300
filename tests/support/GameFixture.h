// A fresh engine, fresh game globals and an empty store in a temporary data
// folder for each test; the simulated clock starts at a fixed date.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "EngineFixture.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/FileUtils.h"
#include "engine/Random.h"
#include "engine/Store.h"
#include "frame/Globals.h"

// A record's text field, "" when it has none or it is not text.
inline std::string textOf(const eng::TraceRecord& r, const char* key) {
    auto* f = r.field(key);
    if (!f) return "";
    auto* s = std::get_if<std::string>(&f->storage());
    return s ? *s : "";
}

class GameTest : public EngineTest {
protected:
    // 2025-03-05 12:00:00 UTC
    static constexpr int64_t kEpoch = 1741176000;

    void SetUp() override {
        EngineTest::SetUp();
        setenv("TZ", "UTC", 1);
        tzset();
        resetGlobals();
        dataDir = std::filesystem::temp_directory_path() /
                  ("wedding-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter()));
        std::filesystem::remove_all(dataDir);
        eng::FileUtils::get().setWritablePath(dataDir.string());
        eng::FileUtils::get().setAssetRoot(WEDDING_ASSET_DIR);
        eng::Store::get().open(eng::FileUtils::get().writablePath());
        eng::Clock::get().setSimulated(kEpoch);
        eng::Random::get().seed(1);
        eng::Audio::useRecorder();
        records.clear();
    }
    void TearDown() override {
        EngineTest::TearDown();
        std::filesystem::remove_all(dataDir);
    }

    // The store records ("set" and "flush") in order, as "set KEY" / "flush".
    std::vector<std::string> storeOps() const {
        std::vector<std::string> out;
        for (auto& r : records) {
            if (r.ev != "store") continue;
            auto* op = std::get_if<std::string>(&r.field("op")->storage());
            if (*op == "flush") out.push_back("flush");
            else out.push_back("set " + std::get<std::string>(r.field("key")->storage()));
        }
        return out;
    }

    // How many times the effect `file` was played.
    int plays(const std::string& file) const {
        int n = 0;
        for (auto& r : records)
            if (r.ev == "sound" && std::get<std::string>(r.field("op")->storage()) == "play" &&
                std::get<std::string>(r.field("file")->storage()) == file)
                ++n;
        return n;
    }

    // How many effects `file` are playing now (the recorder's view).
    static int playing(const std::string& file) {
        int n = 0;
        for (const auto& effect : static_cast<eng::AudioRecorder&>(eng::Audio::get()).effects()) n += effect.file == file;
        return n;
    }

    // How many times the Java method `method` was called.
    int javaCalls(const std::string& method) const {
        int n = 0;
        for (auto& r : records) n += r.ev == "java" && textOf(r, "method") == method;
        return n;
    }

    // How many praise voices (play_vocal) were played.
    int praises() const {
        int n = 0;
        for (const char* voice : {"amzing.mp3", "GOOD_JOB.mp3", "owsome.mp3", "Well_Done.mp3", "perfect.mp3"})
            n += plays(voice);
        return n;
    }

    std::filesystem::path dataDir;

private:
    static int& counter() {
        static int c = 0;
        return c;
    }
};
