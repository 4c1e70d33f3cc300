// Input scripts: one command a line, '#' starts a comment.
#pragma once

#include <string>
#include <utility>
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
    AwaitLine,   // name is the log kind, fields what its line must hold; seconds (timeout)
    Mark,        // the mark moves to the end of the log so far
    None,        // name is the log kind, fields what no line since the mark may hold
    Include,     // name is the file, text the command it stops at; replaced by the file's commands when read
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
    // FIELD=VALUE pairs of a log line pattern, in the order written.
    std::vector<std::pair<std::string, std::string>> fields;
    bool operator==(const ScriptCommand&) const = default;
};

constexpr double kDefaultAwaitSeconds = 120;

// Parses a whole script. On the first bad line `error` is "FILE:LINE: what
// is wrong", `out` is left empty and false is returned, so nothing runs.
// `include FILE [until COMMAND]` lines are replaced by FILE's commands (found
// beside `fileName`), up to the first that is COMMAND when one is given.
bool parseScript(const std::string& text, const std::string& fileName,
                 std::vector<ScriptCommand>& out, std::string& error);

// Reads and parses a script file; a file that cannot be read is an error too.
bool loadScript(const std::string& path, std::vector<ScriptCommand>& out, std::string& error);

// A walkthrough's first line is "# wedding OPTIONS": the options, split on
// whitespace. Empty when the first line is not of that form.
std::vector<std::string> walkthroughOptions(const std::string& text);

// "FILE:LINE: " for messages about a command.
std::string commandPlace(const ScriptCommand& command);

// The names `native` and `answer` (and --java-answer) accept, and the same
// as text: "a, b, c".
bool isJavaNative(const std::string& name);
bool isAnswerMethod(const std::string& method);
std::string javaNativesText();
std::string answerMethodsText();

// The event log's kinds and the fields each carries, for the awaits and
// `none` checks on log lines: "sound: op file loop id channel asked value".
std::vector<std::string> logKindsText();

// Whether a VALUE of a log line pattern matches a field's text: '|' splits
// alternatives, '*' in one stands for any run of characters.
bool logValueMatches(const std::string& pattern, const std::string& text);
