// The host: wires the game to the engine, steps frames, plays an input
// script and keeps the event log. Headless here; the desktop window shares
// everything but the frame pacing and the source of input.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "EventLog.h"
#include "Options.h"
#include "ScriptRunner.h"
#include "Window.h"

namespace eng {
class Application;
}

class Host : public ScriptTarget, private Window::Callbacks {
public:
    using AppFactory = std::function<std::unique_ptr<eng::Application>()>;
    // The game's delegate unless a test brings its own.
    explicit Host(AppFactory makeApp = nullptr);
    ~Host() override;

    // Applies the options, opens the log and launches the game. False (with
    // `error`) when the host cannot start; the exit status to use is then 2.
    bool start(const HostOptions& options, std::string& error);
    // Runs to the end: the script, then until the frame or time limit or the
    // game's own end. Returns the process exit status.
    int run();
    // Leaves the game: flushes the store, releases the scene.
    void shutdown();

    // ScriptTarget
    bool stepFrame() override;
    void touchDown(eng::Vec2 design) override;
    void touchMove(eng::Vec2 design) override;
    void touchUp() override;
    void touchCancel() override;
    void keyRelease(int code) override;
    bool shot(const std::string& name) override;
    void background() override;
    void foreground() override;
    void soundOff() override;
    void soundOn() override;
    void native(const std::string& name) override;
    void answer(const std::string& method, const std::string& text) override;
    std::string runningSceneName() override;
    double simulatedSeconds() override;

    int64_t frame() const { return frame_; }
    EventLog& log() { return *log_; }

    // The user's data folder when --data is not given.
    static std::string defaultDataFolder();

private:
    bool limitReached() const;
    bool openWindow(std::string& error);
    // Window::Callbacks
    void windowBackground() override { background(); }
    void windowForeground() override { foreground(); }
    void windowClosed() override;
    eng::Vec2 designToView(eng::Vec2 design) const;

    AppFactory makeApp_;
    HostOptions options_;
    std::unique_ptr<eng::Application> app_;
    std::unique_ptr<EventLog> log_;
    std::unique_ptr<Window> window_;
    ScriptRunner runner_;
    std::vector<ScriptCommand> script_;
    eng::Vec2 lastView_;
    int64_t frame_ = 0;
    int64_t frameLimit_ = -1;
    bool inBackground_ = false;
    bool scriptRunning_ = false;  // the runner keeps the log's lines for its awaits
    bool started_ = false;
    bool shutDown_ = false;
    bool endLogged_ = false;
};
