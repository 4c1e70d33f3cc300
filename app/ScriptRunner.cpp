#include "ScriptRunner.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

std::string shortest(double value) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

}  // namespace

int64_t framesFor(double seconds) { return std::llround(seconds * 60); }

void ScriptRunner::noteEvent(const std::string& name) { events_.push_back(name); }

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
    eng::Vec2 from = finger_;
    for (int64_t i = 1; i <= steps; ++i) {
        eng::Vec2 at = i == steps ? to : from + (to - from) * float(double(i) / double(steps));
        target.touchMove(at);
        finger_ = at;
        if (frames(target, 1) == Step::Stop) return Step::Stop;
    }
    return Step::Go;
}

bool ScriptRunner::takeEvent(const std::string& name) {
    auto found = std::find(events_.begin() + long(eventCursor_), events_.end(), name);
    if (found == events_.end()) return false;
    eventCursor_ = size_t(found - events_.begin()) + 1;
    return true;
}

ScriptRunner::Step ScriptRunner::await(const ScriptCommand& command, ScriptTarget& target,
                                       std::string& error) {
    bool forScene = command.kind == CommandKind::AwaitScene;
    auto arrived = [&] {
        return forScene ? target.runningSceneName() == command.name : takeEvent(command.name);
    };
    int64_t limit = framesFor(command.seconds);
    for (int64_t ran = 0;; ++ran) {
        if (arrived()) return Step::Go;
        if (ran >= limit) break;
        if (!target.stepFrame()) return Step::Stop;
    }
    error = commandPlace(command) + "await " + (forScene ? "scene " : "event ") + command.name +
            " timed out after " + shortest(command.seconds) + " s";
    return Step::Fail;
}

ScriptRunner::Step ScriptRunner::execute(const ScriptCommand& command, ScriptTarget& target,
                                         std::string& error) {
    switch (command.kind) {
        case CommandKind::Wait:
            return frames(target, framesFor(command.seconds));
        case CommandKind::Down:
            return fingerDown(target, command.point);
        case CommandKind::Move:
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
            if (fingerDown(target, command.point) == Step::Stop) return Step::Stop;
            target.touchUp();
            fingerIsDown_ = false;
            return frames(target, 1);
        case CommandKind::Drag:
            if (fingerDown(target, command.point) == Step::Stop) return Step::Stop;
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
            return await(command, target, error);
    }
    return Step::Go;
}
