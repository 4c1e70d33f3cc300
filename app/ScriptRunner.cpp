/*
 * Turns each script command into calls on the target and reports how it went as a Step, which
 * run() translates into a RunResult. Commands that let the game advance do so through stepFrame(),
 * and a false from it ends the script at once. Log lines come in separately through note() and are
 * appended under a mutex; awaits, marks and `none` checks search that list from mark_ onward.
 * Finger state, log and mark live in the runner, so a second run() on the same object continues
 * from where the first left them.
 */
#include "ScriptRunner.h"

#include "EventLog.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Without a precision, to_chars writes the fewest digits that read back as the same double, so a
// timeout of 120 prints as "120" and not "120.000000". It adds no terminator, hence the string is
// built from the pointer range.
std::string shortest(double value) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

// A field as a pattern's VALUE is written: a string without its quotes,
// anything else as in the log.
std::string fieldText(const eng::JsonValue& value) {
    if (auto* s = std::get_if<std::string>(&value.storage())) return *s;
    return value.toJson();
}

std::string patternText(const ScriptCommand& command) {
    std::string text = command.name;
    for (const auto& [field, value] : command.fields) text += " " + field + "=" + value;
    return text;
}

}  // namespace

// Halves round away from zero: 0.5 s gives 30 frames, 0.01 s (0.6) gives 1, and 0.008 s (0.48)
// gives none.
int64_t framesFor(double seconds) { return std::llround(seconds * 60); }

bool lineMatches(const eng::TraceRecord& record, const std::string& kind,
                 const std::vector<std::pair<std::string, std::string>>& fields) {
    if (record.ev != kind) return false;
    // With no fields, the kind alone decides. A field the record lacks is a mismatch whatever its
    // pattern, even `*`.
    for (const auto& [field, value] : fields) {
        const eng::JsonValue* got = record.field(field);
        if (!got || !logValueMatches(value, fieldText(*got))) return false;
    }
    return true;
}

void ScriptRunner::note(const eng::TraceRecord& record, int64_t frame) {
    // push_back may move the whole vector, so readers hold the same mutex for as long as they use
    // an element.
    std::lock_guard lock(linesMutex_);
    lines_.push_back({record, frame});
}

RunResult ScriptRunner::run(const std::vector<ScriptCommand>& commands, ScriptTarget& target,
                            std::string& error) {
    for (const ScriptCommand& command : commands) {
        switch (execute(command, target, error)) {
            case Step::Go: break;
            case Step::Stop: return RunResult::Stopped;
            case Step::Fail: return RunResult::Failed;
        }
    }
    return RunResult::Finished;
}

ScriptRunner::Step ScriptRunner::frames(ScriptTarget& target, int64_t count) {
    for (int64_t i = 0; i < count; ++i)
        if (!target.stepFrame()) return Step::Stop;
    return Step::Go;
}

ScriptRunner::Step ScriptRunner::fingerDown(ScriptTarget& target, eng::Vec2 point) {
    // A second down without an up lifts the old finger first, so the target gets paired touches.
    // No frame runs between the two calls.
    if (fingerIsDown_) target.touchUp();
    target.touchDown(point);
    fingerIsDown_ = true;
    finger_ = point;
    return frames(target, 1);
}

// One move a frame along the straight line, the last exactly on `to`; a
// glide always takes at least one step so the finger arrives.
ScriptRunner::Step ScriptRunner::glide(ScriptTarget& target, eng::Vec2 to, double seconds) {
    int64_t steps = std::max<int64_t>(1, framesFor(seconds));
    // Copied because finger_ changes on each step. Going from x=0 to x=90 in 0.05 s takes 3 steps:
    // 30, 60, 90.
    eng::Vec2 from = finger_;
    for (int64_t i = 1; i <= steps; ++i) {
        eng::Vec2 at = i == steps ? to : from + (to - from) * float(double(i) / double(steps));
        target.touchMove(at);
        finger_ = at;
        if (frames(target, 1) == Step::Stop) return Step::Stop;
    }
    return Step::Go;
}

bool ScriptRunner::takeLine(const std::string& kind,
                            const std::vector<std::pair<std::string, std::string>>& fields) {
    std::lock_guard lock(linesMutex_);
    for (size_t i = mark_; i < lines_.size(); ++i) {
        if (lineMatches(lines_[i].record, kind, fields)) {
            mark_ = i + 1;
            return true;
        }
    }
    return false;
}

ScriptRunner::Step ScriptRunner::await(const ScriptCommand& command, ScriptTarget& target,
                                       std::string& error) {
    auto arrived = [&] {
        switch (command.kind) {
            case CommandKind::AwaitScene: return target.runningSceneName() == command.name;
            // The name goes through logValueMatches, so `|` and `*` work here, while a scene name
            // must be equal.
            case CommandKind::AwaitEvent: return takeLine("event", {{"name", command.name}});
            default: return takeLine(command.name, command.fields);
        }
    };
    int64_t limit = framesFor(command.seconds);
    for (int64_t ran = 0;; ++ran) {
        // Checked before the first frame and again after the last, so something already true costs
        // no frame, and a 2 s limit means up to 120 frames and 121 checks. The mutex is held only
        // inside takeLine, never across stepFrame, which leaves note() free to add lines while a
        // frame runs.
        if (arrived()) return Step::Go;
        if (ran >= limit) break;
        if (!target.stepFrame()) return Step::Stop;
    }
    std::string what = command.kind == CommandKind::AwaitScene   ? "scene " + command.name
                       : command.kind == CommandKind::AwaitEvent ? "event " + command.name
                                                                 : patternText(command);
    error = commandPlace(command) + "await " + what + " timed out after " +
            shortest(command.seconds) + " s";
    return Step::Fail;
}

ScriptRunner::Step ScriptRunner::none(const ScriptCommand& command, std::string& error) {
    // Judges only what has been logged by now and leaves the mark alone, so several checks can
    // cover the same stretch. The lock lasts until the error text is built, since that reads the
    // line in place.
    std::lock_guard lock(linesMutex_);
    for (size_t i = mark_; i < lines_.size(); ++i) {
        if (!lineMatches(lines_[i].record, command.name, command.fields)) continue;
        error = commandPlace(command) + "none " + patternText(command) + ": one came at " +
                "t=" + formatLogTime(lines_[i].frame) + ": " + lines_[i].record.toJson();
        return Step::Fail;
    }
    return Step::Go;
}

ScriptRunner::Step ScriptRunner::execute(const ScriptCommand& command, ScriptTarget& target,
                                         std::string& error) {
    switch (command.kind) {
        case CommandKind::Wait:
            return frames(target, framesFor(command.seconds));
        case CommandKind::Down:
            return fingerDown(target, command.point);
        case CommandKind::Move:
            // Move, up and cancel without a finger down do nothing and run no frame.
            if (!fingerIsDown_) return Step::Go;
            if (command.hasSeconds) return glide(target, command.point, command.seconds);
            target.touchMove(command.point);
            finger_ = command.point;
            return frames(target, 1);
        case CommandKind::Up:
            if (!fingerIsDown_) return Step::Go;
            target.touchUp();
            fingerIsDown_ = false;
            return frames(target, 1);
        case CommandKind::Cancel:
            if (!fingerIsDown_) return Step::Go;
            target.touchCancel();
            fingerIsDown_ = false;
            return frames(target, 1);
        case CommandKind::Tap:
            // The down gets a frame of its own before the up, so a tap takes two frames.
            if (fingerDown(target, command.point) == Step::Stop) return Step::Stop;
            target.touchUp();
            fingerIsDown_ = false;
            return frames(target, 1);
        case CommandKind::Drag:
            if (fingerDown(target, command.point) == Step::Stop) return Step::Stop;
            // A drag over 0.5 s takes 32 frames: one for the down, 30 for the glide and one for
            // the up.
            if (glide(target, command.point2, command.seconds) == Step::Stop) return Step::Stop;
            target.touchUp();
            fingerIsDown_ = false;
            return frames(target, 1);
        case CommandKind::Back:
            target.keyRelease(kBackKey);
            return frames(target, 1);
        case CommandKind::Key:
            target.keyRelease(command.keyCode);
            return frames(target, 1);
        case CommandKind::Shot:
            if (target.shot(command.name)) return Step::Go;
            error = commandPlace(command) + "shot " + command.name + " could not be saved";
            return Step::Fail;
        case CommandKind::Background:
            target.background();
            return frames(target, 1);
        case CommandKind::Foreground:
            target.foreground();
            return frames(target, 1);
        case CommandKind::SoundOff:
            target.soundOff();
            return frames(target, 1);
        case CommandKind::SoundOn:
            target.soundOn();
            return frames(target, 1);
        case CommandKind::Native:
            target.native(command.name);
            return frames(target, 1);
        case CommandKind::Answer:
            target.answer(command.name, command.text);
            return Step::Go;
        case CommandKind::AwaitScene:
        case CommandKind::AwaitEvent:
        case CommandKind::AwaitLine:
            return await(command, target, error);
        // The braces give the lock its own scope; without them the later case labels would jump
        // past its initialization, which doesn't compile.
        case CommandKind::Mark: {
            std::lock_guard lock(linesMutex_);
            mark_ = lines_.size();
            return Step::Go;
        }
        case CommandKind::None:
            return none(command, error);
        case CommandKind::Include:  // replaced by the file's commands when read
            return Step::Go;
    }
    return Step::Go;
}
