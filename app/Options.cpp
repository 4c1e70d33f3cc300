/*
 * Turns the command line into a HostOptions value and builds the help text. Arguments are read
 * left to right: a flag stands alone, while an option with a value also takes the next argument,
 * which is checked for form and range before it is stored. The first problem ends parsing with a
 * message naming the option. The Java method names and log kinds come from the script parser's own
 * lists, so command line, help and scripts agree on them.
 */
#include "Options.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "Script.h"

namespace {

// The upper bound for --level. usageText spells the range out as 1-21, so a change here needs one
// there too.
constexpr int kLevelCount = 21;
// Large enough for any real screen, small enough that a typo cannot ask
// for a multi-gigabyte frame.
constexpr int kMaxWindowSide = 8192;
// The error text for --seconds repeats this number in words of its own; keep the two equal.
constexpr double kMaxSeconds = 86400;

// Accepts the text only if the number uses all of it: "12x" stops at the x and fails, as do a
// leading space or plus sign. A number too large for T fails as out of range, and an unsigned T
// takes no minus sign, so the type chosen by the caller is part of the check.
template <class T>
bool parseWhole(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

// Fractions and exponents are accepted. from_chars also reads "inf" and "nan", which the isfinite
// test turns away.
bool parseNumber(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty() && std::isfinite(value);
}

// Splits at the first lowercase x, so "640x1136" gives 640 and 1136, while "640x11x36" fails
// because "11x36" is not a whole number. `size` is written only once both sides are in range.
bool parseWindow(const std::string& text, WindowSize& size) {
    auto x = text.find('x');
    if (x == std::string::npos) return false;
    int w = 0, h = 0;
    if (!parseWhole(text.substr(0, x), w) || !parseWhole(text.substr(x + 1), h)) return false;
    if (w < 1 || h < 1 || w > kMaxWindowSide || h > kMaxWindowSide) return false;
    size = {w, h};
    return true;
}

// Gives one shape to the messages for bad values, for example "--level expects a level from 1 to
// 21, got '30'".
std::string malformed(const std::string& option, const std::string& expected,
                      const std::string& value) {
    return option + " expects " + expected + ", got '" + value + "'";
}

}  // namespace

bool parseOptions(const std::vector<std::string>& args, HostOptions& out, std::string& error) {
    // Starts from the defaults, so nothing from an earlier use of `out` survives.
    out = HostOptions{};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];

        if (option == "--help") {
            out.help = true;
            // Arguments after --help are not looked at, but a mistake before it has already been
            // reported.
            return true;
        }
        if (option == "--headless") { out.headless = true; continue; }
        if (option == "--draw-every-frame") { out.drawEveryFrame = true; continue; }
        if (option == "--check-damage") { out.checkDamage = true; continue; }

        // Each name here needs its own branch below. One without a branch would fall into the path
        // group at the end and be stored as the log path.
        static const char* const kWithValue[] = {
            "--window", "--frames", "--seconds", "--script", "--shots", "--data",
            "--log", "--seed", "--epoch", "--level", "--java-answer"};
        bool known = false;
        for (const char* name : kWithValue) known = known || option == name;
        if (!known) {
            error = "unknown option '" + option + "' (see --help)";
            return false;
        }
        // A value that looks like the next option means the value was left out.
        if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
            error = option + " needs a value";
            return false;
        }
        // Moves past the value, so the loop goes on with the next option. Only a double dash was
        // refused above: "--log -" gets through, and "--epoch -5" reaches the range check and its
        // clearer message.
        const std::string& value = args[++i];

        if (option == "--window") {
            WindowSize size;
            if (!parseWindow(value, size)) {
                error = malformed(option, "WIDTHxHEIGHT in pixels from 1 to " +
                                              std::to_string(kMaxWindowSide) + " (like 640x1136)",
                                  value);
                return false;
            }
            out.window = size;
        } else if (option == "--frames") {
            int64_t frames = 0;
            if (!parseWhole(value, frames) || frames < 1) {
                error = malformed(option, "a whole number of frames, at least 1", value);
                return false;
            }
            out.frames = frames;
        } else if (option == "--seconds") {
            double seconds = 0;
            if (!parseNumber(value, seconds) || seconds <= 0 || seconds > kMaxSeconds) {
                error = malformed(option, "a number of seconds above 0 and at most 86400", value);
                return false;
            }
            out.seconds = seconds;
        } else if (option == "--seed") {
            uint32_t seed = 0;
            // The range in the message comes from uint32_t itself: 4294967296 overflows and "-1"
            // has a sign, so both fail without a comparison.
            if (!parseWhole(value, seed)) {
                error = malformed(option, "a whole number from 0 to 4294967295", value);
                return false;
            }
            out.seed = seed;
        } else if (option == "--epoch") {
            int64_t epoch = 0;
            if (!parseWhole(value, epoch) || epoch < 0) {
                error = malformed(option, "whole seconds since 1970-01-01, at least 0", value);
                return false;
            }
            out.epochSeconds = epoch;
        } else if (option == "--level") {
            int level = 0;
            if (!parseWhole(value, level) || level < 1 || level > kLevelCount) {
                error = malformed(option, "a level from 1 to " + std::to_string(kLevelCount), value);
                return false;
            }
            out.level = level;
        } else if (option == "--java-answer") {
            // The first '=' divides the value, so the text may hold more of them: METHOD=a=b gives
            // the text "a=b". Without any '=' the whole value lands in `method` and the next test
            // refuses it.
            auto eq = value.find('=');
            std::string method = value.substr(0, eq);
            if (eq == std::string::npos || method.empty() || eq + 1 == value.size()) {
                error = malformed(option, "METHOD=TEXT (like bannerHeight=100)", value);
                return false;
            }
            // Checked here so that a misspelt method stops the start, instead of leaving an answer
            // that no query would ever pick up.
            if (!isAnswerMethod(method)) {
                error = option + ": '" + method + "' is not a query of the Java side (one of " +
                        answerMethodsText() + ")";
                return false;
            }
            std::string text = value.substr(eq + 1);
            bool replaced = false;
            // A repeated method overwrites its text in place, which keeps one entry per method and
            // the order of first mention.
            for (auto& [m, t] : out.javaAnswers) {
                if (m == method) {
                    t = text;
                    replaced = true;
                }
            }
            if (!replaced) out.javaAnswers.emplace_back(method, text);
        } else {
            // --script, --shots, --data, --log: a path.
            if (value.empty()) {
                error = option + " needs a non-empty path";
                return false;
            }
            if (option == "--script") out.scriptPath = value;
            else if (option == "--shots") out.shotsDir = value;
            else if (option == "--data") out.dataDir = value;
            else out.logPath = value;
        }
    }
    return true;
}

std::string usageText() {
    std::string kinds;
    // Built from the table that script patterns are checked against, so a new log kind shows up in
    // the help by itself.
    for (const std::string& line : logKindsText()) kinds += "    " + line + "\n";
    return "usage: wedding [options]\n"
           "\n"
           "With no options the game opens a window and plays.\n"
           "\n"
           "  --window WxH             window size in pixels (default 640x1136, or the\n"
           "                           largest of that shape the display fits)\n"
           "  --headless               no window and no sound device; frames run as fast\n"
           "                           as possible, so --frames, --seconds or --script\n"
           "                           must end the run\n"
           "  --frames N               stop after N frames\n"
           "  --seconds S              stop after S simulated seconds\n"
           "  --script FILE            play an input script\n"
           "  --shots DIR              where script shots and the last frame are saved\n"
           "  --data DIR               the data folder (default: the user's data folder)\n"
           "  --log FILE               write the event log there; - for standard output\n"
           "  --seed N                 the random seed\n"
           "  --epoch S                the clock starts at S seconds since the epoch and\n"
           "                           advances with the frames\n"
           "  --draw-every-frame       headless runs draw every frame\n"
           "  --check-damage           also draw every frame whole; a differing pixel is an error line\n"
           "  --level N                start at level N (1-21) through the level table\n"
           "  --java-answer METHOD=TEXT  the Java stand-in answers METHOD with TEXT\n"
           "                           (repeatable)\n"
           "  --help                   this text\n"
           "\n"
           "An option given twice: the last one wins.\n"
           "\n"
           "Script commands, one a line ('#' starts a comment):\n"
           "  wait S, down X Y, move X Y [S], up, tap X Y, drag X1 Y1 X2 Y2 S, back,\n"
           "  key CODE, shot NAME, background, foreground, sound-off, sound-on, cancel,\n"
           "  native NAME, answer METHOD TEXT,\n"
           "  await scene NAME [S], await event NAME [S], await KIND [FIELD=VALUE ...] [S],\n"
           "  mark, none KIND [FIELD=VALUE ...],\n"
           "  include FILE [until COMMAND] (FILE's commands, up to its first COMMAND)\n"
           "native NAME takes one of:\n"
           "  " + javaNativesText() + "\n"
           "answer METHOD TEXT and --java-answer METHOD=TEXT take one of:\n"
           "  " + answerMethodsText() + "\n"
           "\n"
           "An await runs frames until its scene runs or a log line after the mark\n"
           "matches (S seconds, 120 by default; then the run fails) and moves the mark\n"
           "past that line; mark moves it to the end of the log; none fails the run\n"
           "on a matching line after it. A VALUE matches a field's whole text as the\n"
           "log writes it (a string without quotes); '|' separates alternatives and\n"
           "'*' stands for any run of characters. Log kinds and their fields:\n" +
           kinds;
}
