/*
 * Reads input scripts into a flat list of commands and matches log values against script patterns.
 * Text is cut into lines, comments are dropped, and each remaining line becomes one command that
 * remembers its file and line for messages. An include is replaced on the spot by the commands of
 * the named file, which goes through the same parser, so the finished list holds no includes.
 * Parsing helpers return what is wrong as text, empty for success, and the callers add the place.
 * The first error ends the whole load.
 */
#include "Script.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/JavaStandIn.h"
#include "platform/NativeCalls.h"

namespace {

// Longer than any script step needs; keeps frame counts far from overflow.
constexpr double kMaxStepSeconds = 86400;

// One row of the command table. parseLine checks the argument count against the bounds before it
// reads any argument, and quotes `usage` in its messages.
struct Syntax {
    const char* name;
    CommandKind kind;
    size_t minArgs;
    size_t maxArgs;
    const char* usage;
};

// "await scene" and "await event" are looked up as one name, which parseLine joins from two words.
// Awaits on log lines, `none` and `include` have no row, as they are parsed apart from the table.
constexpr Syntax kSyntax[] = {
    {"wait", CommandKind::Wait, 1, 1, "wait S"},
    {"down", CommandKind::Down, 2, 2, "down X Y"},
    {"move", CommandKind::Move, 2, 3, "move X Y [S]"},
    {"up", CommandKind::Up, 0, 0, "up"},
    {"tap", CommandKind::Tap, 2, 2, "tap X Y"},
    {"drag", CommandKind::Drag, 5, 5, "drag X1 Y1 X2 Y2 S"},
    {"back", CommandKind::Back, 0, 0, "back"},
    {"key", CommandKind::Key, 1, 1, "key CODE"},
    {"shot", CommandKind::Shot, 1, 1, "shot NAME"},
    {"background", CommandKind::Background, 0, 0, "background"},
    {"foreground", CommandKind::Foreground, 0, 0, "foreground"},
    {"sound-off", CommandKind::SoundOff, 0, 0, "sound-off"},
    {"sound-on", CommandKind::SoundOn, 0, 0, "sound-on"},
    {"cancel", CommandKind::Cancel, 0, 0, "cancel"},
    {"native", CommandKind::Native, 1, 1, "native NAME"},
    // The answer's text is the rest of the line, so any count from 2 up.
    {"answer", CommandKind::Answer, 2, SIZE_MAX, "answer METHOD TEXT"},
    {"await scene", CommandKind::AwaitScene, 1, 2, "await scene NAME [S]"},
    {"await event", CommandKind::AwaitEvent, 1, 2, "await event NAME [S]"},
    {"mark", CommandKind::Mark, 0, 0, "mark"},
};

constexpr const char* kAwaitLineUsage = "await KIND [FIELD=VALUE ...] [S]";
constexpr const char* kNoneUsage = "none KIND [FIELD=VALUE ...]";

// The event log's kinds and their fields. A pattern may name only these, so
// that a misspelt field fails when the script is read instead of making a
// `none` check pass for ever.
struct LogKind {
    const char* name;
    const char* fields;  // space-separated
};

// A record kind or field must be listed here before a script can name it. An empty field list, as
// for "end", makes any FIELD=VALUE on that kind an error.
constexpr LogKind kLogKinds[] = {
    {"scene", "name"},
    {"screen", "name"},
    {"event", "name"},
    {"java", "class method sig args ret"},
    {"native", "name"},
    {"sound", "op file loop id channel asked value"},
    {"store", "op key type value"},
    {"file", "path"},
    {"error", "msg"},
    {"end", ""},
};

// Counting '\r' as space lets files with CRLF line ends parse, since they are read in binary mode.
// '\n' is not needed, because parseText has already cut the lines.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The words are views into `s`, not copies, so they must not outlive its text. Callers also rely
// on this to find where a word sits in its line by subtracting pointers.
std::vector<std::string_view> splitWords(std::string_view s) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isSpace(s[i])) ++i;
        size_t start = i;
        while (i < s.size() && !isSpace(s[i])) ++i;
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Reads as double first, so the limit of 1e9 either way is tested before narrowing to float. On
// failure `value` keeps what it had.
bool parseFloat(std::string_view text, float& value) {
    double d = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, d);
    if (ec != std::errc() || ptr != end || !std::isfinite(d) || std::fabs(d) > 1e9) return false;
    value = float(d);
    return true;
}

// Zero is allowed. A number out of range is still stored before the refusal: "90000" leaves 90000
// in `value` and returns false, so callers must treat the command as failed.
bool parseSeconds(std::string_view text, double& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value) && value >= 0 &&
           value <= kMaxStepSeconds;
}

bool parseKeyCode(std::string_view text, int& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && value >= 0;
}

// Shots land in the shots folder; a name must not reach outside it.
bool isPlainFileName(std::string_view name) {
    // Two dots anywhere are refused, so "a..b" fails as well; a single dot as in "a.b" is fine.
    return name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

// The result points into the constant table and stays valid for the whole run; null means the kind
// is unknown.
const LogKind* findLogKind(std::string_view name) {
    for (const LogKind& kind : kLogKinds)
        if (name == kind.name) return &kind;
    return nullptr;
}

std::string joined(const std::vector<std::string>& words, const char* between) {
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : between) + w;
    return text;
}

std::string logKindNames() {
    std::vector<std::string> names;
    for (const LogKind& kind : kLogKinds) names.push_back(kind.name);
    return joined(names, ", ");
}

// KIND [FIELD=VALUE ...], then seconds when `usage` is the await's.
std::string parsePattern(const std::vector<std::string_view>& args, const char* usage,
                         ScriptCommand& command) {
    // The caller must have set command.kind already, because it decides the wording of the
    // messages and whether a trailing number is allowed.
    bool isAwait = command.kind == CommandKind::AwaitLine;
    std::string_view verb = isAwait ? "await" : "none";
    if (args.empty())
        return "'" + std::string(verb) + "' needs a log kind (" + usage + "; kinds: " +
               logKindNames() + ")";
    const LogKind* kind = findLogKind(args[0]);
    if (!kind)
        return "'" + std::string(args[0]) + "' is not a log kind (" + logKindNames() + ")";
    command.name = kind->name;
    std::vector<std::string_view> fields = splitWords(kind->fields);
    command.seconds = kDefaultAwaitSeconds;
    for (size_t i = 1; i < args.size(); ++i) {
        std::string_view word = args[i];
        size_t eq = word.find('=');
        if (eq == std::string_view::npos) {
            // Only the last word of an await may be a number. "await end 5" waits up to 5 seconds,
            // while "none end 5" is an error, since `none` looks back and has nothing to wait for.
            if (isAwait && i + 1 == args.size() && parseSeconds(word, command.seconds)) {
                command.hasSeconds = true;
                break;
            }
            return "'" + std::string(word) + "' is not FIELD=VALUE" +
                   (isAwait && i + 1 == args.size() ? " nor a number of seconds from 0 to 86400"
                                                     : "") +
                   " (" + usage + ")";
        }
        // Split at the first '=', so a value may contain further ones.
        std::string field(word.substr(0, eq)), value(word.substr(eq + 1));
        if (std::find(fields.begin(), fields.end(), field) == fields.end())
            return "'" + command.name + "' lines have no field '" + field + "' (" +
                   (fields.empty() ? std::string("they have none")
                                   : "fields: " + std::string(kind->fields)) +
                   ")";
        if (value.empty()) return "'" + field + "=' needs a value (" + usage + ")";
        // A field may appear once; several accepted values for it go into one pattern with '|'.
        for (const auto& [seen, _] : command.fields)
            if (seen == field) return "field '" + field + "' given twice";
        command.fields.emplace_back(field, value);
    }
    return {};
}

// The "or" form fits only rows whose bounds are one apart, as with 2 and 3 for move. A wider range
// in the table would need other words.
std::string argumentCountText(const Syntax& syntax) {
    if (syntax.maxArgs == SIZE_MAX) return "at least " + std::to_string(syntax.minArgs);
    if (syntax.minArgs == syntax.maxArgs) return std::to_string(syntax.minArgs);
    return std::to_string(syntax.minArgs) + " or " + std::to_string(syntax.maxArgs);
}

// Parses one non-empty, comment-free line into `command`; returns what is
// wrong, or an empty string.
std::string parseLine(std::string_view line, ScriptCommand& command) {
    // The line must hold at least one word, as words[0] is read unchecked. parseText skips blank
    // lines, and the text after `until` starts at a word.
    std::vector<std::string_view> words = splitWords(line);
    std::string name(words[0]);
    size_t firstArg = 1;
    // `await scene NAME` and `await event NAME` are the short forms; with
    // FIELD=VALUE pairs, or nothing, after the kind an await is on log lines.
    bool shortForm = words.size() >= 3 && (words[1] == "scene" || words[1] == "event") &&
                     words[2].find('=') == std::string_view::npos;
    // A lone "await" also comes this way and gets the message listing the kinds. "await scene 5"
    // does not: it is the short form, waiting for a scene named 5.
    if (name == "await" && !shortForm) {
        command.kind = CommandKind::AwaitLine;
        if (words.size() >= 2 && !findLogKind(words[1]))
            return "'await' must be followed by 'scene', 'event' or a log kind (" +
                   logKindNames() + "): await scene NAME [S], await event NAME [S] or " +
                   kAwaitLineUsage;
        return parsePattern({words.begin() + 1, words.end()}, kAwaitLineUsage, command);
    }
    if (name == "none") {
        command.kind = CommandKind::None;
        return parsePattern({words.begin() + 1, words.end()}, kNoneUsage, command);
    }
    if (name == "await") {
        // words[1] exists here, because the short form requires at least three words.
        name += " " + std::string(words[1]);
        firstArg = 2;
    }

    const Syntax* syntax = nullptr;
    for (const Syntax& s : kSyntax)
        if (name == s.name) syntax = &s;
    if (!syntax) return "unknown command '" + name + "'";

    std::vector<std::string_view> args(words.begin() + long(firstArg), words.end());
    if (args.size() < syntax->minArgs || args.size() > syntax->maxArgs) {
        return "'" + name + "' takes " + argumentCountText(*syntax) + " argument" +
               (syntax->maxArgs == 1 ? "" : "s") + " (" + syntax->usage + "), got " +
               std::to_string(args.size());
    }

    // From here on the count is within the row's bounds, so the cases may read their required
    // arguments without checking; only optional ones, such as the seconds of move, look at
    // args.size().
    command.kind = syntax->kind;
    auto coordinate = [&](size_t i, float& value) -> std::string {
        if (parseFloat(args[i], value)) return {};
        return "'" + std::string(args[i]) + "' is not a coordinate (" + syntax->usage + ")";
    };
    // Sets hasSeconds along with the value, so a time written in the script can be told from a
    // default or a missing one.
    auto seconds = [&](size_t i) -> std::string {
        if (parseSeconds(args[i], command.seconds)) {
            command.hasSeconds = true;
            return {};
        }
        return "'" + std::string(args[i]) + "' is not a number of seconds from 0 to 86400 (" +
               syntax->usage + ")";
    };

    // Holds the first problem found. Each further argument is parsed only while this is empty, so
    // a later message cannot replace an earlier one.
    std::string wrong;
    // There is no default case, so a compiler that warns about unhandled enum values will point
    // here when a command kind is added.
    switch (command.kind) {
        case CommandKind::Wait:
            wrong = seconds(0);
            break;
        case CommandKind::Down:
        case CommandKind::Tap:
            wrong = coordinate(0, command.point.x);
            if (wrong.empty()) wrong = coordinate(1, command.point.y);
            break;
        case CommandKind::Move:
            wrong = coordinate(0, command.point.x);
            if (wrong.empty()) wrong = coordinate(1, command.point.y);
            if (wrong.empty() && args.size() == 3) wrong = seconds(2);
            break;
        case CommandKind::Drag:
            wrong = coordinate(0, command.point.x);
            if (wrong.empty()) wrong = coordinate(1, command.point.y);
            if (wrong.empty()) wrong = coordinate(2, command.point2.x);
            if (wrong.empty()) wrong = coordinate(3, command.point2.y);
            if (wrong.empty()) wrong = seconds(4);
            break;
        case CommandKind::Key:
            if (!parseKeyCode(args[0], command.keyCode))
                wrong = "'" + std::string(args[0]) + "' is not a key code (a whole number from 0)";
            break;
        case CommandKind::Shot:
            command.name = args[0];
            if (!isPlainFileName(command.name))
                wrong = "shot name '" + command.name +
                        "' must be a plain file name (no '/', '\\' or '..')";
            break;
        case CommandKind::Native:
            command.name = args[0];
            if (!isJavaNative(command.name))
                wrong = "'" + command.name + "' is not a native the Java side calls (one of " +
                        javaNativesText() + ")";
            break;
        case CommandKind::Answer: {
            command.name = args[0];
            if (!isAnswerMethod(command.name)) {
                wrong = "'" + command.name + "' is not a query of the Java side (one of " +
                        answerMethodsText() + ")";
                break;
            }
            // The text runs from its first word to the end of the line.
            size_t start = size_t(args[1].data() - line.data());
            // Cut from the line rather than joined from the words, which keeps the spacing inside:
            // "answer METHOD a  b " gives "a  b" with both inner spaces.
            command.text = trimRight(line.substr(start));
            break;
        }
        case CommandKind::AwaitScene:
        case CommandKind::AwaitEvent:
            command.name = args[0];
            command.seconds = kDefaultAwaitSeconds;
            if (args.size() == 2) wrong = seconds(1);
            break;
        case CommandKind::AwaitLine:
        case CommandKind::None:  // parsed above
        case CommandKind::Include:  // parsed by parseInclude
        case CommandKind::Mark:
        case CommandKind::Up:
        case CommandKind::Back:
        case CommandKind::Background:
        case CommandKind::Foreground:
        case CommandKind::SoundOff:
        case CommandKind::SoundOn:
        case CommandKind::Cancel:
            break;
    }
    return wrong;
}

// `include FILE [until COMMAND]`: the file in `name`, the COMMAND's text in
// `text`. Leaves `command` alone (and says nothing) for any other line.
std::string parseInclude(std::string_view line, ScriptCommand& command) {
    // An empty result means either a good include or some other command; the caller tells them
    // apart by command.kind. The file name is a single word, so a name with a space in it runs
    // into the `until` check and fails.
    std::vector<std::string_view> words = splitWords(line);
    if (words[0] != "include") return {};
    command.kind = CommandKind::Include;
    constexpr const char* usage = "include FILE [until COMMAND]";
    if (words.size() < 2) return std::string("'include' needs a file (") + usage + ")";
    command.name = words[1];
    if (words.size() == 2) return {};
    if (words[2] != "until" || words.size() == 3)
        return "after the file only 'until COMMAND' may follow (" + std::string(usage) + ")";
    size_t start = size_t(words[3].data() - line.data());
    // Kept as plain text at this point; expandInclude parses it when it looks for the stopping
    // command.
    command.text = trimRight(line.substr(start));
    return {};
}

}  // namespace

std::string commandPlace(const ScriptCommand& command) {
    return command.file + ":" + std::to_string(command.line) + ": ";
}

bool isJavaNative(const std::string& name) {
    const auto& names = platform::javaNativeNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isAnswerMethod(const std::string& method) {
    const auto& methods = platform::JavaStandIn::queryMethods();
    return std::find(methods.begin(), methods.end(), method) != methods.end();
}

std::string javaNativesText() { return joined(platform::javaNativeNames(), ", "); }
std::string answerMethodsText() { return joined(platform::JavaStandIn::queryMethods(), ", "); }

std::vector<std::string> logKindsText() {
    std::vector<std::string> lines;
    // A kind without fields reads "end: (no fields)".
    for (const LogKind& kind : kLogKinds)
        lines.push_back(std::string(kind.name) + ": " + (*kind.fields ? kind.fields : "(no fields)"));
    return lines;
}

namespace {
// '*' stands for any run of characters, everything else for itself.
bool globMatches(std::string_view pattern, std::string_view text) {
    // Walks both strings once and remembers only the latest star. On a mismatch that star takes
    // one more character and matching resumes behind it. For "*ab" and "aab" the star first takes
    // nothing, 'b' fails against the second 'a', the star then takes one 'a', and "ab" matches the
    // rest.
    size_t p = 0, t = 0, starAt = std::string_view::npos, textAtStar = 0;
    while (t < text.size()) {
        // Tested before the plain comparison, so a star in the pattern stays a wildcard even where
        // the text has a star too.
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            textAtStar = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            t = ++textAtStar;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The text is used up; the match holds only if the pattern is as well, apart from trailing
    // stars, which may stand for nothing.
    return p == pattern.size();
}
}  // namespace

// Tries the alternatives from left to right, and each must match the whole text: "a|b*" accepts
// "a" and "bc" but not "ab". A '|' in the text itself can be matched only through a star.
bool logValueMatches(const std::string& pattern, const std::string& text) {
    std::string_view rest = pattern;
    for (;;) {
        size_t bar = rest.find('|');
        if (globMatches(rest.substr(0, bar), text)) return true;
        if (bar == std::string_view::npos) return false;
        rest.remove_prefix(bar + 1);
    }
}

namespace {

bool readScriptFile(const std::string& path, std::string& text, std::string& error) {
    std::error_code ec;
    // This check and the next give plain messages for a missing file or a folder; on some systems
    // a folder opens without complaint and fails only when read. The error_code overloads keep
    // them from throwing.
    if (!std::filesystem::exists(path, ec)) {
        error = "script '" + path + "' not found";
        return false;
    }
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "script '" + path + "' is not a file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read script '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    // Tests bad() and not fail(), so an empty file passes and yields an empty script.
    if (in.bad()) {
        error = "cannot read script '" + path + "'";
        return false;
    }
    text = content.str();
    return true;
}

// Whether two commands do the same, wherever they are written.
bool sameCommand(ScriptCommand a, const ScriptCommand& b) {
    // `a` is a copy, so giving it the place of `b` changes neither original and leaves only the
    // commands themselves to compare.
    a.file = b.file;
    a.line = b.line;
    return a == b;
}

// Declared ahead because parseText and expandInclude call each other for nested includes.
bool parseText(const std::string& text, const std::string& fileName,
               std::vector<std::string>& including, std::vector<ScriptCommand>& out,
               std::string& error);

// `include FILE [until COMMAND]`: FILE's commands, each keeping its own
// FILE:LINE, up to the first that is COMMAND. FILE is found beside the
// script that names it; its first line's options are only a comment here.
bool expandInclude(const ScriptCommand& include, std::vector<std::string>& including,
                   std::vector<ScriptCommand>& out, std::string& error) {
    const std::string here = commandPlace(include);
    std::filesystem::path path(include.name);
    // With "lib/a.txt" including "b.txt" this gives "lib/b.txt", whatever the working directory
    // is.
    if (path.is_relative()) path = std::filesystem::path(include.file).parent_path() / path;
    std::error_code ec;
    // Resolving links and dots gives one key per file, so a loop is found even if the file is
    // spelt differently each time.
    std::string key = std::filesystem::weakly_canonical(path, ec).string();
    if (ec) key = path.lexically_normal().string();
    if (std::find(including.begin(), including.end(), key) != including.end()) {
        error = here + "'" + include.name + "' is already being included (an include loop)";
        return false;
    }
    ScriptCommand stop;
    // The stopping command is parsed like any script line, so a typo in it is reported as such and
    // not as a command that was not found.
    if (!include.text.empty()) {
        stop.file = include.file;
        stop.line = include.line;
        std::string wrong = splitWords(include.text)[0] == "include"
                                ? "an include cannot stop at an include"
                                : parseLine(include.text, stop);
        if (!wrong.empty()) {
            error = here + "after 'until': " + wrong;
            return false;
        }
    }
    std::string text;
    if (!readScriptFile(path.string(), text, error)) {
        error = here + error;
        return false;
    }
    std::vector<ScriptCommand> commands;
    // `including` is a stack of the files being parsed right now. Taking the key off again, on
    // failure too, allows the same file to be included twice in a row; only nesting it within
    // itself is refused.
    including.push_back(key);
    bool parsed = parseText(text, path.string(), including, commands, error);
    including.pop_back();
    if (!parsed) {
        // Each level adds its own note, so the message starts at the faulty line and leads
        // outwards through the includes.
        error += " (included at " + include.file + ":" + std::to_string(include.line) + ")";
        return false;
    }
    auto end = commands.end();
    if (!include.text.empty()) {
        // The search runs over parsed commands with nested includes already expanded. The match
        // itself is left out, along with all that follows. Since the whole file was parsed first,
        // an error after the stopping point still fails the load.
        end = std::find_if(commands.begin(), commands.end(),
                           [&](const ScriptCommand& c) { return sameCommand(c, stop); });
        if (end == commands.end()) {
            error = here + "'" + include.name + "' has no command '" + include.text +
                    "' to stop at";
            return false;
        }
    }
    out.insert(out.end(), std::make_move_iterator(commands.begin()), std::make_move_iterator(end));
    return true;
}

bool parseText(const std::string& text, const std::string& fileName,
               std::vector<std::string>& including, std::vector<ScriptCommand>& out,
               std::string& error) {
    // Commands gather here and reach `out` only when the whole text has parsed.
    std::vector<ScriptCommand> commands;
    std::string_view rest = text;
    int lineNumber = 0;
    while (!rest.empty()) {
        // Blank and comment lines count too, so the number agrees with what an editor shows.
        ++lineNumber;
        size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);

        // A '#' starts a comment anywhere in the line, even inside an answer's text: "answer
        // METHOD a#b" keeps only "a".
        line = line.substr(0, line.find('#'));
        if (splitWords(line).empty()) continue;

        ScriptCommand command;
        command.file = fileName;
        command.line = lineNumber;
        std::string wrong = parseInclude(line, command);
        if (wrong.empty() && command.kind != CommandKind::Include) wrong = parseLine(line, command);
        if (!wrong.empty()) {
            error = commandPlace(command) + wrong;
            return false;
        }
        if (command.kind == CommandKind::Include) {
            // Appends to the commands gathered so far, which puts the included ones exactly where
            // the include line stood.
            if (!expandInclude(command, including, commands, error)) return false;
            continue;
        }
        commands.push_back(std::move(command));
    }
    out = std::move(commands);
    return true;
}

}  // namespace

bool parseScript(const std::string& text, const std::string& fileName,
                 std::vector<ScriptCommand>& out, std::string& error) {
    out.clear();
    std::vector<std::string> including;
    std::error_code ec;
    std::string key = std::filesystem::weakly_canonical(fileName, ec).string();
    // The script itself goes on the stack first, so a file that includes it back is caught as a
    // loop.
    including.push_back(ec ? fileName : key);
    return parseText(text, fileName, including, out, error);
}

// `out` is cleared before reading, so a file that cannot be read leaves it empty rather than
// holding an older script.
bool loadScript(const std::string& path, std::vector<ScriptCommand>& out, std::string& error) {
    out.clear();
    std::string text;
    return readScriptFile(path, text, error) && parseScript(text, path, out, error);
}

// Reads arguments from a first line such as "# wedding --seed 7", which gives "--seed" and "7".
// Any other first line gives an empty list. Words are split at spaces with no quoting, so a value
// cannot contain one.
std::vector<std::string> walkthroughOptions(const std::string& text) {
    std::string_view first = std::string_view(text).substr(0, text.find('\n'));
    if (!first.starts_with('#')) return {};
    std::vector<std::string_view> words = splitWords(first.substr(1));
    if (words.empty() || words[0] != "wedding") return {};
    return {words.begin() + 1, words.end()};
}
