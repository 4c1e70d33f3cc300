// Input scripts: one command a line, '#' starts a comment.
#pragma once

#include <string>
#include <vector>

#include "engine/Types.h"

enum class CommandKind {
    Wait,        // seconds
    Down,        // point
    Move,        // point, seconds if hasSeconds
    Up,
    Tap,         // point
    Drag,        // point to point2 over seconds
    Back,
    Key,         // keyCode
    Shot,        // name
    Background,
    Foreground,
    SoundOff,
    SoundOn,
    Cancel,
    Native,      // name
    Answer,      // name is the method, text the answer
    AwaitScene,  // name, seconds (timeout)
    AwaitEvent,  // name, seconds (timeout)
};

struct ScriptCommand {
    CommandKind kind = CommandKind::Wait;
    std::string file;
    int line = 0;
    eng::Vec2 point;
    eng::Vec2 point2;
    double seconds = 0;
    bool hasSeconds = false;
    int keyCode = 0;
    std::string name;
    std::string text;
    bool operator==(const ScriptCommand&) const = default;
};

constexpr double kDefaultAwaitSeconds = 120;

// Parses a whole script. On the first bad line `error` is "FILE:LINE: what
// is wrong", `out` is left empty and false is returned, so nothing runs.
bool parseScript(const std::string& text, const std::string& fileName,
                 std::vector<ScriptCommand>& out, std::string& error);

// Reads and parses a script file; a file that cannot be read is an error too.
bool loadScript(const std::string& path, std::vector<ScriptCommand>& out, std::string& error);

// A walkthrough's first line is "# wedding OPTIONS": the options, split on
// whitespace. Empty when the first line is not of that form.
std::vector<std::string> walkthroughOptions(const std::string& text);

// "FILE:LINE: " for messages about a command.
std::string commandPlace(const ScriptCommand& command);
