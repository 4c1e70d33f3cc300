// Plays a parsed input script against the running game.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Script.h"
#include "engine/Trace.h"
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
    Failed,    // an await timed out, a `none` found a line or a shot could not be saved; see the error
};

// Every command that hands the game something (touches, keys, the app's
// lifecycle and sound calls, native calls) runs one frame after it so the
// game has handled it. `wait` and `await` run their own frames; `shot`,
// `answer`, `mark` and `none` run none. Timing is counted in frames (60 a
// second), so an await ends even while the game's own clock stands still.
//
// The runner keeps the event log's lines and a mark in them. An await on a
// line (`await event`, `await KIND ...`) looks only at lines after the mark
// and moves the mark just past the line it finds, so lines are taken once
// each, in the order logged; `mark` moves it to the end of the log so far;
// `none` fails on any matching line after it. `await scene` waits for the
// running scene and leaves the mark alone.
class ScriptRunner {
public:
    static constexpr int kBackKey = 6;

    // The host calls this for every line of the event log, `frame` being the
    // frame it belongs to. Any thread may call it.
    void note(const eng::TraceRecord& record, int64_t frame);

    RunResult run(const std::vector<ScriptCommand>& commands, ScriptTarget& target,
                  std::string& error);

private:
    enum class Step { Go, Stop, Fail };

    Step execute(const ScriptCommand& command, ScriptTarget& target, std::string& error);
    Step frames(ScriptTarget& target, int64_t count);
    Step fingerDown(ScriptTarget& target, eng::Vec2 point);
    Step glide(ScriptTarget& target, eng::Vec2 to, double seconds);
    Step await(const ScriptCommand& command, ScriptTarget& target, std::string& error);
    Step none(const ScriptCommand& command, std::string& error);
    bool takeLine(const std::string& kind, const std::vector<std::pair<std::string, std::string>>& fields);

    struct Line {
        eng::TraceRecord record;
        int64_t frame;
    };

    bool fingerIsDown_ = false;
    eng::Vec2 finger_;
    std::mutex linesMutex_;
    std::vector<Line> lines_;
    size_t mark_ = 0;  // lines before it are taken or were there before the mark
};

// Whether a log line is of `kind` and holds every FIELD=VALUE of `fields`.
bool lineMatches(const eng::TraceRecord& record, const std::string& kind,
                 const std::vector<std::pair<std::string, std::string>>& fields);

// round(seconds × 60)
int64_t framesFor(double seconds);
