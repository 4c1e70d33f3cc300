// Plays a parsed input script against the running game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Script.h"
#include "engine/Types.h"

// What the runner drives; the host implements it over the engine.
struct ScriptTarget {
    virtual ~ScriptTarget() = default;
    virtual bool stepFrame() = 0;                 // run one frame; false = the host must stop now (frame/second limit reached or the game ended)
    virtual void touchDown(eng::Vec2 design) = 0;  // design coordinates of the whole screen, origin bottom-left
    virtual void touchMove(eng::Vec2 design) = 0;
    virtual void touchUp() = 0;
    virtual void touchCancel() = 0;
    virtual void keyRelease(int code) = 0;         // back = code 6
    virtual bool shot(const std::string& name) = 0; // false = could not save (error already logged)
    virtual void background() = 0;
    virtual void foreground() = 0;
    virtual void soundOff() = 0;
    virtual void soundOn() = 0;
    virtual void native(const std::string& name) = 0;
    virtual void answer(const std::string& method, const std::string& text) = 0;
    virtual std::string runningSceneName() = 0;
    virtual double simulatedSeconds() = 0;
};

enum class RunResult {
    Finished,  // every command ran
    Stopped,   // stepFrame returned false
    Failed,    // an await timed out or a shot could not be saved; see the error
};

// Every command that hands the game something (touches, keys, the app's
// lifecycle and sound calls, native calls) runs one frame after it so the
// game has handled it. `wait` and `await` run their own frames; `shot` and
// `answer` run none. Timing is counted in frames (60 a second), so an await
// ends even while the game's own clock stands still.
class ScriptRunner {
public:
    static constexpr int kBackKey = 6;

    // The host calls this for every analytics event the game logs.
    void noteEvent(const std::string& name);

    RunResult run(const std::vector<ScriptCommand>& commands, ScriptTarget& target,
                  std::string& error);

private:
    enum class Step { Go, Stop, Fail };

    Step execute(const ScriptCommand& command, ScriptTarget& target, std::string& error);
    Step frames(ScriptTarget& target, int64_t count);
    Step fingerDown(ScriptTarget& target, eng::Vec2 point);
    Step glide(ScriptTarget& target, eng::Vec2 to, double seconds);
    Step await(const ScriptCommand& command, ScriptTarget& target, std::string& error);
    bool takeEvent(const std::string& name);

    bool fingerIsDown_ = false;
    eng::Vec2 finger_;
    std::vector<std::string> events_;
    size_t eventCursor_ = 0;
};

// round(seconds × 60)
int64_t framesFor(double seconds);
