// Every screen of the game as the player meets it: the time to build its
// scene (cold and warm texture cache), the time to update and draw one frame
// once its intro has settled, and the memory it takes while built and run.
// Times are multiples of copying one frame's pixels (`per_copy`), measured
// in the same run; memory is in MB.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Random.h"
#include "engine/SoftwareRenderer.h"
#include "engine/Store.h"
#include "engine/Texture.h"
#include "engine/Trace.h"
#include "frame/AdNetworkBridge.h"
#include "frame/AppDelegate.h"
#include "frame/Globals.h"
#include "frame/LevelScreen.h"
#include "frame/LevelTable.h"
#include "frame/LoadingScreen.h"
#include "frame/LodingScreen_PortraitTarnwick.h"
#include "frame/MainScreen.h"
#include "platform/JavaStandIn.h"

namespace {

constexpr int kWidth = 640, kHeight = 1136;
// 2025-03-05 12:00:00 UTC, the date the game's tests start on.
constexpr int64_t kEpoch = 1741176000;
// Frames of running after the settle when memory is measured; with the
// settle, shorter than any screen stays before it hands over.
constexpr int kMemoryFrames = 60;

using Clock = std::chrono::steady_clock;
using Nanos = std::chrono::duration<double, std::nano>;

struct Screen {
    std::string name;
    // Builds the scene; the scene built, or nullptr.
    std::function<eng::Ptr<eng::Scene>()> build;
    // Seconds the intro runs before a frame is representative; shorter than
    // the time the screen hands over to the next one.
    double settleSeconds;
};

// The loader as it runs after the last level: it goes on to level 1, which
// is in the game, rather than to a level that may not be yet.
eng::Ptr<eng::Scene> loaderAfterLastLevel() {
    WhichLevel = kLastLevel;
    return LoadingScreen::createScene();
}

// The frame's screens; a new one adds its line here. Levels come from the
// level table.
std::vector<Screen> frameScreens() {
    return {
        {"LodingScreen_PortraitTarnwick", &LodingScreen_PortraitTarnwick::createScene, 2.0},
        {"MainScreen", &MainScreen::createScene, 4.0},
        {"LevelScreen", &LevelScreen::createScene, 3.0},
        {"LoadingScreen", loaderAfterLastLevel, 1.5},
    };
}
constexpr double kLevelSettleSeconds = 3.0;

// A fresh launch: empty store in a temporary folder, the simulated clock at
// a fixed date, recorded audio, the desktop's Java side and the screen fit
// of a 640x1136 frame.
std::filesystem::path dataDir() {
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("wedding-bench-" + std::to_string(::getpid()));
    return dir;
}

void freshLaunch() {
    auto& director = eng::Director::get();
    director.reset();
    eng::trace::resetOnce();
    resetGlobals();
    std::filesystem::remove_all(dataDir());
    eng::FileUtils::get().setWritablePath(dataDir().string());
    eng::FileUtils::get().setAssetRoot(WEDDING_ASSET_DIR);
    eng::Store::get().open(eng::FileUtils::get().writablePath());
    eng::Clock::get().setSimulated(kEpoch);
    eng::Random::get().seed(1);
    eng::Audio::useRecorder();
    platform::JavaStandIn::install();
    registerRewardNatives();
    director.setFrameSize({kWidth, kHeight});
    AppDelegate::fitScreen();
}

// One frame as the host steps it, without drawing.
void stepFrame() {
    eng::Clock::get().advance(eng::kFrameSeconds);
    eng::Audio::get().advance(eng::kFrameSeconds);
    if (auto* java = platform::JavaStandIn::active()) java->advance(eng::kFrameSeconds);
    eng::Director::get().mainLoop();
}

// Nanoseconds to copy one frame's pixels: the best of a few rounds.
double copyNanos() {
    static double best = [] {
        std::vector<uint32_t> from(size_t(kWidth) * kHeight, 0xff336699u), to(from.size());
        double fastest = 1e30;
        for (int round = 0; round < 5; ++round) {
            constexpr int kCopies = 50;
            auto start = Clock::now();
            for (int i = 0; i < kCopies; ++i) {
                std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
                benchmark::DoNotOptimize(to.data());
                benchmark::ClobberMemory();
            }
            fastest = std::min(fastest, Nanos(Clock::now() - start).count() / kCopies);
        }
        return fastest;
    }();
    return best;
}

void reportPerCopy(benchmark::State& state, double totalNanos) {
    state.counters["per_copy"] = totalNanos / double(state.iterations()) / copyNanos();
}

void BM_CopyFrame(benchmark::State& state) {
    std::vector<uint32_t> from(size_t(kWidth) * kHeight, 0xff336699u), to(from.size());
    auto start = Clock::now();
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    reportPerCopy(state, Nanos(Clock::now() - start).count());
}

// Nanoseconds since `start`, also made the iteration's time, so the
// benchmark's own time column leaves out what is not measured.
double timed(benchmark::State& state, Clock::time_point start) {
    Nanos took = Clock::now() - start;
    state.SetIterationTime(took.count() * 1e-9);
    return took.count();
}

// Only the build itself is timed; the fresh launch before it and the
// scene's release after it are not.
void buildScene(benchmark::State& state, const Screen& screen, bool warmCache) {
    if (warmCache) {
        freshLaunch();
        eng::TextureCache::get().removeAllTextures();
        screen.build();  // loads the screen's pictures
    }
    double total = 0;
    for (auto _ : state) {
        freshLaunch();
        if (!warmCache) eng::TextureCache::get().removeAllTextures();
        auto start = Clock::now();
        eng::Ptr<eng::Scene> scene = screen.build();
        total += timed(state, start);
        if (!scene) {
            state.SkipWithError((screen.name + " built no scene").c_str());
            return;
        }
        benchmark::DoNotOptimize(scene.get());
    }
    reportPerCopy(state, total);
}

// Builds and starts the screen, then runs its intro; nullptr (with the
// benchmark skipped) when it has handed over before the intro ended.
eng::Ptr<eng::Scene> startSettled(benchmark::State& state, const Screen& screen) {
    freshLaunch();
    eng::Ptr<eng::Scene> scene = screen.build();
    if (!scene) {
        state.SkipWithError((screen.name + " built no scene").c_str());
        return nullptr;
    }
    eng::Director::get().runWithScene(scene.get());
    int frames = int(screen.settleSeconds * 60 + 0.5);
    for (int i = 0; i <= frames; ++i) stepFrame();
    if (eng::Director::get().getRunningScene() != scene.get()) {
        state.SkipWithError((screen.name + " handed over within its settle time").c_str());
        return nullptr;
    }
    return scene;
}

// Only the frames on the screen itself are timed: when it hands over to the
// next screen, it is built and settled again, untimed.
void updateAndDraw(benchmark::State& state, const Screen& screen) {
    eng::SoftwareRenderer renderer;
    eng::Ptr<eng::Scene> scene = startSettled(state, screen);
    if (!scene) return;
    double total = 0;
    for (auto _ : state) {
        if (eng::Director::get().getRunningScene() != scene.get()) {
            scene = startSettled(state, screen);
            if (!scene) return;
        }
        auto start = Clock::now();
        stepFrame();
        renderer.drawFrame(eng::Director::get().getRunningScene());
        total += timed(state, start);
    }
    reportPerCopy(state, total);
    eng::Director::get().reset();
}

// Bytes the heap holds for the program.
double heapInUse() {
    struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

// A field of /proc/self/status in bytes, or -1.
double statusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::atof(line.c_str() + length + 1) * 1024.0;
    return -1;
}

// Makes the resident high-water mark start again from the current size.
bool resetResidentPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

// The growth over the launch state while the screen is built (cold cache),
// its intro runs and a further second of frames is drawn: `heap_MB`
// is the peak of the heap in use, sampled after each frame; `rss_MB` is the
// resident set's peak. Each is absent where it cannot be known.
void peakMemory(benchmark::State& state, const Screen& screen) {
    constexpr double kMB = 1024.0 * 1024.0;
    double heapPeak = 0, rssPeak = 0;
    bool heapKnown = false, rssKnown = false;
    for (auto _ : state) {
        freshLaunch();
        eng::TextureCache::get().removeAllTextures();
        eng::SoftwareRenderer renderer;
        renderer.drawFrame(eng::Scene::create().get());  // the frame buffer is the launch's
        malloc_trim(0);
        const double heapBefore = heapInUse();
        heapKnown = heapBefore > 0;  // the sanitizers' allocator reports nothing
        const double rssBefore = statusBytes("VmRSS");
        rssKnown = rssBefore >= 0 && resetResidentPeak();
        double heapMax = heapBefore;

        eng::Ptr<eng::Scene> scene = screen.build();
        heapMax = std::max(heapMax, heapInUse());
        if (!scene) {
            state.SkipWithError((screen.name + " built no scene").c_str());
            return;
        }
        eng::Director::get().runWithScene(scene.get());
        const int frames = int(screen.settleSeconds * 60 + 0.5) + kMemoryFrames;
        for (int i = 0; i < frames; ++i) {
            stepFrame();
            if (eng::Director::get().getRunningScene() != scene.get()) {
                state.SkipWithError((screen.name + " handed over while its memory was measured").c_str());
                return;
            }
            renderer.drawFrame(scene.get());
            heapMax = std::max(heapMax, heapInUse());
        }
        heapPeak = (heapMax - heapBefore) / kMB;
        if (rssKnown) rssPeak = (statusBytes("VmHWM") - rssBefore) / kMB;
        scene = nullptr;
        eng::Director::get().reset();
    }
    if (heapKnown) state.counters["heap_MB"] = heapPeak;
    if (rssKnown) state.counters["rss_MB"] = rssPeak;
}

// The frame's screens and then every level with a row in the level table,
// named by the scene the row builds.
std::vector<Screen> allScreens() {
    std::vector<Screen> screens = frameScreens();
    for (int level = kFirstLevel; level <= kLastLevel; ++level) {
        freshLaunch();
        if (!startLevel(level)) continue;
        std::string name = eng::Director::get().getPendingScene()->screenName();
        auto build = [level]() -> eng::Ptr<eng::Scene> {
            if (!startLevel(level)) return nullptr;
            return eng::Ptr<eng::Scene>(eng::Director::get().getPendingScene());
        };
        screens.push_back({name.empty() ? "Level" + std::to_string(level) : name, build, kLevelSettleSeconds});
    }
    eng::Director::get().reset();
    return screens;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("TZ", "UTC", 1);
    tzset();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    eng::trace::setSink(nullptr);  // error lines still reach stderr

    benchmark::RegisterBenchmark("CopyFrame", BM_CopyFrame)->Unit(benchmark::kMicrosecond);
    const std::vector<Screen> screens = allScreens();
    for (const Screen& screen : screens) {
        benchmark::RegisterBenchmark(("Build/" + screen.name + "/cold").c_str(),
                                     [&screen](benchmark::State& s) { buildScene(s, screen, false); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Build/" + screen.name + "/warm").c_str(),
                                     [&screen](benchmark::State& s) { buildScene(s, screen, true); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Frame/" + screen.name).c_str(),
                                     [&screen](benchmark::State& s) { updateAndDraw(s, screen); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Memory/" + screen.name).c_str(),
                                     [&screen](benchmark::State& s) { peakMemory(s, screen); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    eng::Director::get().reset();
    std::filesystem::remove_all(dataDir());
    return 0;
}
