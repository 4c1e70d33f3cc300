#include "Host.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Node.h"
#include "engine/Png.h"
#include "engine/Random.h"
#include "engine/SoftwareRenderer.h"
#include "engine/Store.h"
#include "engine/Texture.h"
#include "engine/Trace.h"
#include "frame/AdNetworkBridge.h"
#include "frame/AppDelegate.h"
#include "frame/Globals.h"
#include "frame/LevelScreen.h"
#include "frame/MainScreen.h"
#include "platform/JavaStandIn.h"
#include "platform/NativeCalls.h"

namespace {
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 1136;

// The one renderer of the process, drawing shots, the last frame and (with
// --draw-every-frame) every frame.
std::unique_ptr<eng::SoftwareRenderer>& renderer() {
    static std::unique_ptr<eng::SoftwareRenderer> r;
    return r;
}
}  // namespace

Host::Host(AppFactory makeApp)
    : makeApp_(makeApp ? std::move(makeApp) : [] { return std::unique_ptr<eng::Application>(new AppDelegate); }),
      log_(std::make_unique<EventLog>([this] { return frame_; })) {}

Host::~Host() { shutdown(); }

std::string Host::defaultDataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/wedding/";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/wedding/";
    return "./wedding-data/";
}

bool Host::start(const HostOptions& options, std::string& error) {
    options_ = options;
    if (!options_.scriptPath.empty() && !loadScript(options_.scriptPath, script_, error)) return false;
    // The script's awaits see the log from the launch on.
    scriptRunning_ = !script_.empty();

    std::string noDisplay;
    if (!options_.headless && !openWindow(noDisplay)) {
        window_.reset();
        options_.headless = true;
    }
    // Headless frames run as fast as they can: without an end such a run
    // would load a core for ever with nothing to show for it.
    if (options_.headless && options_.scriptPath.empty() && !options_.frames && !options_.seconds) {
        error = (noDisplay.empty() ? "" : noDisplay + ", so the run is headless; ") +
                "a headless run needs an end: --frames N, --seconds S or --script FILE";
        return false;
    }

    if (!options_.logPath.empty() && !log_->open(options_.logPath, error)) return false;
    eng::trace::setSink([this](const eng::TraceRecord& r) {
        log_->write(r);
        if (scriptRunning_) runner_.note(r, frame_);
    });
    if (!noDisplay.empty()) eng::trace::error(noDisplay + "; running headless");
    if (options_.shotsDir.empty()) {
        int shots = 0;
        for (const ScriptCommand& c : script_) shots += c.kind == CommandKind::Shot;
        if (shots)
            std::fprintf(stderr, "wedding: no --shots DIR given: the script's %d shot line%s save%s nothing\n",
                         shots, shots == 1 ? "" : "s", shots == 1 ? "s" : "");
    }

    if (options_.frames) frameLimit_ = *options_.frames;
    if (options_.seconds) {
        int64_t bySeconds = framesFor(*options_.seconds);
        frameLimit_ = frameLimit_ < 0 ? bySeconds : std::min(frameLimit_, bySeconds);
    }

    auto& files = eng::FileUtils::get();
    files.setAssetRoot(WEDDING_ASSET_DIR);
    std::string data = options_.dataDir.empty() ? defaultDataFolder() : options_.dataDir;
    files.setWritablePath(data);
    eng::Store::get().open(files.writablePath());

    eng::Random::get().seed(options_.seed ? *options_.seed : uint32_t(std::time(nullptr)));
    if (options_.epochSeconds) eng::Clock::get().setSimulated(*options_.epochSeconds);
    else eng::Clock::get().setReal();
    auto& director = eng::Director::get();
    if (window_) eng::Audio::useMixer();
    else eng::Audio::useRecorder();  // no sound device
    int w = options_.window ? options_.window->width : kDefaultWidth;
    int h = options_.window ? options_.window->height : kDefaultHeight;
    director.setFrameSize({float(w), float(h)});
    director.setDrawEveryFrame(options_.drawEveryFrame || window_ != nullptr);
    if (!renderer()) renderer() = std::make_unique<eng::SoftwareRenderer>();
    renderer()->setCheckDamage(options_.checkDamage);
    director.setRenderer(renderer().get());
    director.setEndHandler([this] {
        if (endLogged_) return;
        endLogged_ = true;
        eng::trace::emit("end");
    });

    // The desktop's Java side, with the answers asked for. The game's reward
    // natives are there for it whatever the delegate, as their JNI exports
    // are on a device.
    auto& java = platform::JavaStandIn::install();
    for (auto& [method, text] : options_.javaAnswers) java.setAnswer(method, text);
    registerRewardNatives();

    app_ = makeApp_();
    app_->initGLContextAttrs();
    if (!app_->applicationDidFinishLaunching()) {
        error = "the game did not launch";
        return false;
    }
    if (options_.level) {
        // An empty scene holds the screen while the Java side's start-up
        // events happen; then the level starts as a house tap starts it.
        int level = *options_.level;
        auto holder = eng::Scene::create();
        holder->setName("EmptyScene");
        holder->scheduleOnce(
            [level](float) {
                // The title would have applied the stored switches on the way.
                MainScreen::applySoundSwitches();
                WhichLevel = level;
                if (!LevelScreen::ReplaceScene())
                    eng::trace::error("--level " + std::to_string(level) + ": the level cannot be started");
            },
            2.0f, "startLevel");
        director.replaceScene(holder.get());
    }
    started_ = true;
    return true;
}

bool Host::limitReached() const { return frameLimit_ >= 0 && frame_ >= frameLimit_; }

bool Host::openWindow(std::string& error) {
    int w = 0, h = 0;
    if (!Window::pickSize(options_.window ? options_.window->width : 0, options_.window ? options_.window->height : 0,
                          w, h, error))
        return false;
    window_ = std::make_unique<Window>();
    if (!window_->open(w, h, error)) return false;
    options_.window = WindowSize{w, h};
    return true;
}

void Host::windowClosed() { eng::Director::get().end(); }

bool Host::stepFrame() {
    auto& director = eng::Director::get();
    if (director.hasEnded() || limitReached()) return false;
    if (window_) {
        // A fixed 1/60 s step, paced by the wall clock: frames behind time
        // run back to back until the game has caught up.
        window_->waitUntil(double(frame_) / 60.0);
        window_->pumpEvents(*this);
        if (director.hasEnded()) return false;
    }
    ++frame_;
    eng::Clock::get().advance(eng::kFrameSeconds);
    eng::Audio::get().advance(eng::kFrameSeconds);
    // Before the frame, so the natives it fires run in this frame.
    if (auto* java = platform::JavaStandIn::active()) java->advance(eng::kFrameSeconds);
    director.mainLoop();
    // A frame in which nothing changed is not presented again.
    if (window_ && renderer()->lastFrameChanged())
        if (const eng::Canvas* frame = renderer()->frame())
            window_->present(frame->pixels(), frame->width(), frame->height());
    return !director.hasEnded() && !limitReached();
}

int Host::run() {
    if (!started_) return 2;
    int status = 0;
    if (!options_.scriptPath.empty()) {  // an empty script ends the run at once too
        std::string error;
        RunResult r = runner_.run(script_, *this, error);
        scriptRunning_ = false;
        if (r == RunResult::Failed) {
            std::fprintf(stderr, "%s\n", error.c_str());
            status = 1;
        }
        if (r != RunResult::Finished || frameLimit_ < 0) {
            shutdown();
            return status;
        }
    }
    while (stepFrame()) {
    }
    shutdown();
    return status;
}

void Host::shutdown() {
    if (!started_ || shutDown_) return;
    shutDown_ = true;
    auto& director = eng::Director::get();
    if (options_.shotsDir.size()) shot("last");
    eng::Store::get().flush();
    window_.reset();
    director.reset();
    eng::TextureCache::get().removeAllTextures();
    platform::unregisterAllNatives();
    app_.reset();
    eng::Audio::get().end();
    eng::trace::setSink(nullptr);
    log_->close();
}

eng::Vec2 Host::designToView(eng::Vec2 design) const {
    return eng::Director::get().convertToUI(design);
}

void Host::touchDown(eng::Vec2 design) {
    lastView_ = designToView(design);
    eng::Director::get().queueTouch(eng::TouchPhase::Began, lastView_);
}

void Host::touchMove(eng::Vec2 design) {
    lastView_ = designToView(design);
    eng::Director::get().queueTouch(eng::TouchPhase::Moved, lastView_);
}

// The finger lifts where it last was.
void Host::touchUp() { eng::Director::get().queueTouch(eng::TouchPhase::Ended, lastView_); }
void Host::touchCancel() { eng::Director::get().queueTouch(eng::TouchPhase::Cancelled, lastView_); }

void Host::keyRelease(int code) { eng::Director::get().queueKey(code, false); }

// Without --shots a shot is taken as done: scripts run the same either way.
bool Host::shot(const std::string& name) {
    if (options_.shotsDir.empty()) return true;
    if (!renderer()) renderer() = std::make_unique<eng::SoftwareRenderer>();
    // Before the first scene runs this is a black frame.
    renderer()->drawFrame(eng::Director::get().getRunningScene());
    const eng::Canvas& frame = *renderer()->frame();
    std::error_code ec;
    std::filesystem::create_directories(options_.shotsDir, ec);
    std::string path = eng::FileUtils::joinPath(options_.shotsDir, name + ".png");
    std::string why;
    if (!eng::png::save(frame, path, &why)) {
        eng::trace::error("shot " + name + ": " + why);
        return false;
    }
    return true;
}

// The lifecycle handlers take their turn among the natives the Java side
// hands over, as on a device, where both reach the engine's thread through
// one queue: background, soundOff, foreground comes back with the sound on.
void Host::background() {
    if (inBackground_) return;
    inBackground_ = true;
    eng::Director::get().performInEngineThread([this] {
        app_->applicationDidEnterBackground();
        eng::Store::get().flush();
    });
}

void Host::foreground() {
    if (!inBackground_) return;
    inBackground_ = false;
    auto& director = eng::Director::get();
    director.performInEngineThread([this] { app_->applicationWillEnterForeground(); });
    // The stopped frame loop drains nothing: what came meanwhile runs now,
    // in order, this handler last.
    director.runHandedOverWork();
}

void Host::soundOff() { platform::callNative("soundOff"); }
void Host::soundOn() { platform::callNative("soundOn"); }
void Host::native(const std::string& name) { platform::callNative(name); }

void Host::answer(const std::string& method, const std::string& text) {
    if (auto* java = platform::JavaStandIn::active()) java->setAnswer(method, text);
    else eng::trace::error("answer " + method + ": the Java side is not the stand-in");
}

std::string Host::runningSceneName() {
    auto* s = eng::Director::get().getRunningScene();
    return s ? s->screenName() : "";
}

double Host::simulatedSeconds() { return double(frame_) / 60.0; }
