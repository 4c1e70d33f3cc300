// Every screen of the game as the player meets it: the time to build its
// scene (cold and warm texture cache), the time to update and draw one frame
// once its intro has settled, the memory it takes while built and run, and
// its median and worst frame over a scripted stretch of play (walkthrough
// scripts played by the host, with damage tracking on and off).
// Times are multiples of copying one frame's pixels (`per_copy`), measured
// in the same run, both in the thread's CPU time; builds also give the CPU
// time of all threads (`all_threads_per_copy`: the loader's threads decode
// the pictures) and the wall time (`wall_per_copy`, which the machine's
// other work stretches). Memory is in MB.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <time.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "CpuClock.h"
#include "Host.h"
#include "Options.h"
#include "Script.h"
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

using Clock = CpuClock;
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
        eng::TextureCache::get().finishLoading();
    }
    double total = 0, allThreads = 0, wall = 0;
    for (auto _ : state) {
        freshLaunch();
        if (!warmCache) eng::TextureCache::get().removeAllTextures();
        auto start = Clock::now();
        auto processStart = ProcessCpuClock::now();
        auto wallStart = std::chrono::steady_clock::now();
        eng::Ptr<eng::Scene> scene = screen.build();
        // The pictures are decoded by the end of the frame that builds it.
        eng::TextureCache::get().finishLoading();
        allThreads += Nanos(ProcessCpuClock::now() - processStart).count();
        wall += Nanos(std::chrono::steady_clock::now() - wallStart).count();
        total += timed(state, start);
        if (!scene) {
            state.SkipWithError((screen.name + " built no scene").c_str());
            return;
        }
        benchmark::DoNotOptimize(scene.get());
    }
    reportPerCopy(state, total);
    state.counters["all_threads_per_copy"] = allThreads / double(state.iterations()) / copyNanos();
    state.counters["wall_per_copy"] = wall / double(state.iterations()) / copyNanos();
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

// Every level with a row in the level table, with the name of the scene
// its row builds.
std::vector<std::pair<int, std::string>> levelsInGame() {
    std::vector<std::pair<int, std::string>> levels;
    for (int level = kFirstLevel; level <= kLastLevel; ++level) {
        freshLaunch();
        if (!startLevel(level)) continue;
        std::string name = eng::Director::get().getPendingScene()->screenName();
        levels.push_back({level, name.empty() ? "Level" + std::to_string(level) : name});
    }
    eng::Director::get().reset();
    return levels;
}

// The frame's screens and then every level in the game.
std::vector<Screen> allScreens() {
    std::vector<Screen> screens = frameScreens();
    for (const auto& [level, name] : levelsInGame()) {
        auto build = [level]() -> eng::Ptr<eng::Scene> {
            if (!startLevel(level)) return nullptr;
            return eng::Ptr<eng::Scene>(eng::Director::get().getPendingScene());
        };
        screens.push_back({name, build, kLevelSettleSeconds});
    }
    return screens;
}

// --- scripted play ---

// A host that times every frame it steps (update, draw and, for a photo,
// the wait for its file) and notes the screen that ran it.
class TimedHost : public Host {
public:
    struct Frame {
        std::string screen;
        double nanos;
        double wallNanos;  // the wall time, which other threads' work can add to
    };
    bool stepFrame() override {
        auto start = Clock::now();
        auto wallStart = std::chrono::steady_clock::now();
        bool go = Host::stepFrame();
        frames.push_back({runningSceneName(), Nanos(Clock::now() - start).count(),
                          Nanos(std::chrono::steady_clock::now() - wallStart).count()});
        return go;
    }
    std::vector<Frame> frames;
};

// Per screen (in the order first met), the frame times of one play; the
// frame that builds a screen's scene (its cold or warm build) is kept apart
// from those that run it.
struct ScreenFrames {
    std::string screen;
    std::vector<double> all;
    std::vector<double> running;  // all but the frames that built the scene
    double worstRunningAt = 0;    // the simulated second of the worst of them
    double worstWall = 0;         // the worst frame in wall time
};

struct Stretch {
    std::vector<ScreenFrames> screens;
    std::vector<double> captureFrames;  // frames that drew a photo
    std::vector<double> captureWall;    // the same in wall time
    std::vector<double> joinFrames;     // frames that waited for a photo's file
    std::vector<double> joinWall;
};

ScreenFrames& framesOf(Stretch& s, const std::string& screen) {
    for (ScreenFrames& f : s.screens)
        if (f.screen == screen) return f;
    s.screens.push_back({screen, {}, {}});
    return s.screens.back();
}

// Plays a walkthrough as CTest does, headless with every frame drawn.
bool playScript(const std::string& script, bool damage, Stretch& out, std::string& error) {
    std::ifstream file(script);
    std::string firstLine;
    std::getline(file, firstLine);
    std::vector<std::string> args = walkthroughOptions(firstLine);
    const std::string log = (dataDir() / "play.jsonl").string();
    std::filesystem::remove_all(dataDir());
    std::filesystem::create_directories(dataDir());
    for (const char* a : {"--headless", "--draw-every-frame"}) args.push_back(a);
    for (const std::string& a : {std::string("--script"), script, std::string("--data"), (dataDir() / "data").string(),
                                 std::string("--log"), log})
        args.push_back(a);
    HostOptions options;
    if (!parseOptions(args, options, error)) return false;
    eng::Director::get().reset();
    resetGlobals();
    TimedHost host;
    if (!host.start(options, error)) return false;
    auto* renderer = dynamic_cast<eng::SoftwareRenderer*>(eng::Director::get().getRenderer());
    if (renderer) renderer->setDamageTracking(damage);
    int status = host.run();
    if (renderer) renderer->setDamageTracking(true);
    if (status != 0) {
        error = script + " failed";
        return false;
    }
    std::string previous;
    for (size_t i = 0; i < host.frames.size(); ++i) {
        const TimedHost::Frame& f = host.frames[i];
        ScreenFrames& frames = framesOf(out, f.screen);
        const double cost = f.nanos / copyNanos();
        frames.all.push_back(cost);
        frames.worstWall = std::max(frames.worstWall, f.wallNanos / copyNanos());
        if (f.screen == previous) {
            if (frames.running.empty() || cost > *std::max_element(frames.running.begin(), frames.running.end()))
                frames.worstRunningAt = double(i + 1) / 60;
            frames.running.push_back(cost);
        }
        previous = f.screen;
    }
    // The frames of the photos: the shutter's click is the frame that draws
    // the photo, the "file" line the frame that waits for its write to end.
    // t is the frame number over 60.
    std::ifstream events(log);
    std::string line;
    auto frameOf = [&](const std::string& l) -> const TimedHost::Frame* {
        double t = std::atof(l.c_str() + l.find(':') + 1);
        size_t frame = size_t(std::lround(t * 60));
        return frame < 1 || frame > host.frames.size() ? nullptr : &host.frames[frame - 1];
    };
    while (std::getline(events, line)) {
        std::vector<double>* cost = nullptr;
        std::vector<double>* wall = nullptr;
        if (line.find("\"ev\":\"file\"") != std::string::npos) {
            cost = &out.joinFrames;
            wall = &out.joinWall;
        } else if (line.find("\"op\":\"play\",\"file\":\"CameraClick.mp3\"") != std::string::npos) {
            cost = &out.captureFrames;
            wall = &out.captureWall;
        } else {
            continue;
        }
        if (const TimedHost::Frame* f = frameOf(line)) {
            cost->push_back(f->nanos / copyNanos());
            wall->push_back(f->wallNanos / copyNanos());
        }
    }
    return true;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A walkthrough whose frames make the stretch of the screens it is named
// for: the frames those screens ran, from a fresh launch as CTest plays it.
struct PlayStretch {
    std::string script;                // file name without ".script"
    std::vector<std::string> screens;  // the screens it reports; and its photos' frames, if any
};

// The frame's screens' walkthroughs; a new frame screen adds its line here.
std::vector<PlayStretch> frameStretches() {
    return {
        {"title_launch", {"LodingScreen_PortraitTarnwick", "MainScreen"}},
        {"map_houses", {"LevelScreen"}},
        {"loader_next", {"LoadingScreen"}},
        // The exit popup over a level: its opening frame and the level's
        // frames around it.
        {"exit_popup_no", {"SpaView"}},
    };
}

// The walkthrough of a level: the first (by name) "levelNN_*.script" that
// starts the game at that level; "" when it has none yet.
std::string levelWalkthrough(int level) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "level%02d_", level);
    const std::string start = "--level " + std::to_string(level) + " ";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(WEDDING_WALKTHROUGH_DIR)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind(prefix, 0) != 0 || entry.path().extension() != ".script") continue;
        std::ifstream in(entry.path());
        std::string firstLine;
        std::getline(in, firstLine);
        if ((firstLine + " ").find(start) != std::string::npos) names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names.empty() ? "" : names.front();
}

// The frame's stretches, then one per level in the game that has a
// walkthrough.
std::vector<PlayStretch> allStretches() {
    std::vector<PlayStretch> stretches = frameStretches();
    for (const auto& [level, name] : levelsInGame()) {
        const std::string script = levelWalkthrough(level);
        if (script.empty()) std::fprintf(stderr, "level %d (%s) has no walkthrough to play\n", level, name.c_str());
        else stretches.push_back({script, {name}});
    }
    return stretches;
}

// Each play's summary, printed as a table at the end.
std::vector<std::string>& playSummary() {
    static std::vector<std::string> lines;
    return lines;
}

void playStretch(benchmark::State& state, const PlayStretch& play, bool damage) {
    Stretch stretch;
    for (auto _ : state) {
        std::string error;
        if (!playScript(std::string(WEDDING_WALKTHROUGH_DIR) + "/" + play.script + ".script", damage, stretch, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    auto worstOf = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
    for (const std::string& screen : play.screens) {
        auto f = std::find_if(stretch.screens.begin(), stretch.screens.end(),
                              [&screen](const ScreenFrames& s) { return s.screen == screen; });
        if (f == stretch.screens.end()) {
            state.SkipWithError((play.script + " never ran " + screen).c_str());
            return;
        }
        state.counters[screen + "_median"] = median(f->all);
        state.counters[screen + "_worst"] = worstOf(f->all);
        state.counters[screen + "_worst_running"] = worstOf(f->running);
        state.counters[screen + "_worst_wall"] = f->worstWall;
        char row[256];
        std::snprintf(row, sizeof row, "| %s | %s | %s | %zu | %.1f | %.1f | %.1f (t %.2f) | %.1f |", screen.c_str(),
                      play.script.c_str(), damage ? "on" : "off", f->all.size(), median(f->all), worstOf(f->all),
                      worstOf(f->running), f->worstRunningAt, f->worstWall);
        playSummary().push_back(row);
    }
    auto photoFrames = [&](const char* name, const std::vector<double>& cost, const std::vector<double>& wall) {
        if (cost.empty()) return;
        state.counters[std::string(name) + "_frame"] = worstOf(cost);
        state.counters[std::string(name) + "_frame_wall"] = worstOf(wall);
        char row[256];
        std::snprintf(row, sizeof row, "| %s frame | %s | %s | %zu | | %.1f | | %.1f |", name, play.script.c_str(),
                      damage ? "on" : "off", cost.size(), worstOf(cost), worstOf(wall));
        playSummary().push_back(row);
    };
    photoFrames("capture", stretch.captureFrames, stretch.captureWall);
    photoFrames("join", stretch.joinFrames, stretch.joinWall);
    freshLaunch();
    eng::trace::setSink(nullptr);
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
    const std::vector<PlayStretch> stretches = allStretches();
    for (const PlayStretch& play : stretches)
        for (bool damage : {true, false})
            benchmark::RegisterBenchmark(
                ("Play/" + play.script + (damage ? "/damage_on" : "/damage_off")).c_str(),
                [&play, damage](benchmark::State& s) { playStretch(s, play, damage); })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!playSummary().empty()) {
        std::printf("\nScripted play, frames as per_copy (worst running: leaving out the frames that built the "
                    "screen's scene; worst wall: the worst frame in wall time, which the loader's threads and the machine's "
                    "other work add to):\n| screen | script | damage | frames | median | worst | worst running | "
                    "worst wall |\n|---|---|---|---|---|---|---|---|\n");
        for (const std::string& row : playSummary()) std::printf("%s\n", row.c_str());
    }
    eng::Director::get().reset();
    std::filesystem::remove_all(dataDir());
    return 0;
}
