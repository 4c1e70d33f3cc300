/*
 * Checks the command-line parser by comparing whole HostOptions values, or whole error messages,
 * with what each argument list should give. Good lines start from the defaults and state only what
 * changes, so an option that also disturbs an unrelated field fails. Bad lines pin the exact text
 * the user sees, including the accepted range and the value that was given.
 */
#include "Options.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A refused line is reported as a test failure but does not stop the test; the caller then
// compares whatever had been filled in.
HostOptions parsed(const std::vector<std::string>& args) {
    HostOptions options;
    std::string error;
    EXPECT_TRUE(parseOptions(args, options, error)) << error;
    return options;
}

TEST(Options, NoArgumentsMeansAWindowedGameWithDefaults) {
    EXPECT_EQ(parsed({}), HostOptions{});
}

TEST(Options, EveryOptionIsRead) {
    // Values are chosen to differ from one another, so two options that swapped their fields would
    // show up in the comparison.
    HostOptions o = parsed({"--window", "800x1280", "--headless", "--frames", "600", "--seconds",
                            "2.5", "--script", "w.txt", "--shots", "out/shots", "--data", "d",
                            "--log", "-", "--seed", "42", "--epoch", "1700000000",
                            "--draw-every-frame", "--check-damage", "--level", "21", "--java-answer",
                            "bannerHeight=100"});
    HostOptions expected;
    expected.window = WindowSize{800, 1280};
    expected.headless = true;
    expected.frames = 600;
    expected.seconds = 2.5;
    expected.scriptPath = "w.txt";
    expected.shotsDir = "out/shots";
    expected.dataDir = "d";
    expected.logPath = "-";
    expected.seed = 42;
    expected.epochSeconds = 1700000000;
    expected.drawEveryFrame = true;
    expected.checkDamage = true;
    expected.level = 21;
    expected.javaAnswers = {{"bannerHeight", "100"}};
    EXPECT_EQ(o, expected);
}

struct ValidCase {
    std::vector<std::string> args;
    // Applied to a fresh HostOptions, so a new default needs no change in the cases.
    std::function<void(HostOptions&)> expect;  // changes from the defaults
};

TEST(Options, ValidLines) {
    // A repeated option keeps its last value: --frames 10 then 20 gives 20. --java-answer is kept
    // per method instead, so the second isIconLoaded replaces NO with YES while bannerHeight
    // stays. Its text starts after the first '=', so "isIconLoaded=a=b c" answers "a=b c". The
    // seeds 0 and 4294967295 are the two ends of the unsigned 32-bit range.
    const ValidCase cases[] = {
        {{"--frames", "10", "--frames", "20"}, [](HostOptions& o) { o.frames = 20; }},
        {{"--window", "640x960", "--window", "1080x1920"},
         [](HostOptions& o) { o.window = WindowSize{1080, 1920}; }},
        {{"--log", "a.log", "--log", "-"}, [](HostOptions& o) { o.logPath = "-"; }},
        {{"--seed", "0"}, [](HostOptions& o) { o.seed = 0u; }},
        {{"--seed", "4294967295"}, [](HostOptions& o) { o.seed = 4294967295u; }},
        {{"--seconds", "0.5"}, [](HostOptions& o) { o.seconds = 0.5; }},
        {{"--level", "1"}, [](HostOptions& o) { o.level = 1; }},
        {{"--java-answer", "isIconLoaded=NO", "--java-answer", "bannerHeight=100",
          "--java-answer", "isIconLoaded=YES"},
         [](HostOptions& o) { o.javaAnswers = {{"isIconLoaded", "YES"}, {"bannerHeight", "100"}}; }},
        {{"--java-answer", "isIconLoaded=a=b c"},
         [](HostOptions& o) { o.javaAnswers = {{"isIconLoaded", "a=b c"}}; }},
        // --help ends the parse: what follows it is not looked at.
        {{"--headless", "--help", "--no-such-option"},
         [](HostOptions& o) { o.headless = true; o.help = true; }},
    };
    for (const ValidCase& c : cases) {
        HostOptions expected;
        c.expect(expected);
        // The printed argument list tells which row failed, as the loop shares one check.
        EXPECT_EQ(parsed(c.args), expected) << ::testing::PrintToString(c.args);
    }
}

struct InvalidCase {
    std::vector<std::string> args;
    std::string error;
};

TEST(Options, InvalidLinesAreRefusedWithAClearError) {
    // A word such as --headless is not taken as the value of --script, but -3 does reach the
    // number check of --frames and is refused there for its range. Numbers must be read to their
    // end, so "12abc" is not 12, and "nan" is refused although floating-point parsers commonly
    // accept it. 4294967296 is one more than the largest seed, and level 22 one more than the last
    // level.
    const InvalidCase cases[] = {
        {{"--fullscreen"}, "unknown option '--fullscreen' (see --help)"},
        {{"level", "3"}, "unknown option 'level' (see --help)"},
        {{"--frames"}, "--frames needs a value"},
        {{"--script", "--headless"}, "--script needs a value"},
        {{"--window", "640"},
         "--window expects WIDTHxHEIGHT in pixels from 1 to 8192 (like 640x1136), got '640'"},
        {{"--window", "0x1136"},
         "--window expects WIDTHxHEIGHT in pixels from 1 to 8192 (like 640x1136), got '0x1136'"},
        {{"--window", "640x"},
         "--window expects WIDTHxHEIGHT in pixels from 1 to 8192 (like 640x1136), got '640x'"},
        {{"--frames", "-3"}, "--frames expects a whole number of frames, at least 1, got '-3'"},
        {{"--frames", "0"}, "--frames expects a whole number of frames, at least 1, got '0'"},
        {{"--frames", "12abc"}, "--frames expects a whole number of frames, at least 1, got '12abc'"},
        {{"--seconds", "0"}, "--seconds expects a number of seconds above 0 and at most 86400, got '0'"},
        {{"--seconds", "nan"},
         "--seconds expects a number of seconds above 0 and at most 86400, got 'nan'"},
        {{"--level", "x"}, "--level expects a level from 1 to 21, got 'x'"},
        {{"--level", "22"}, "--level expects a level from 1 to 21, got '22'"},
        {{"--seed", "-1"}, "--seed expects a whole number from 0 to 4294967295, got '-1'"},
        {{"--seed", "4294967296"},
         "--seed expects a whole number from 0 to 4294967295, got '4294967296'"},
        {{"--epoch", "1.5"}, "--epoch expects whole seconds since 1970-01-01, at least 0, got '1.5'"},
        {{"--java-answer", "bannerHeight"},
         "--java-answer expects METHOD=TEXT (like bannerHeight=100), got 'bannerHeight'"},
        {{"--java-answer", "=100"},
         "--java-answer expects METHOD=TEXT (like bannerHeight=100), got '=100'"},
        {{"--java-answer", "banner Height=1"},
         "--java-answer: 'banner Height' is not a query of the Java side (one of isIconLoaded, "
         "isLoadinterstitialAd, bannerHeight)"},
        {{"--java-answer", "Nope=1"},
         "--java-answer: 'Nope' is not a query of the Java side (one of isIconLoaded, "
         "isLoadinterstitialAd, bannerHeight)"},
        {{"--data", ""}, "--data needs a non-empty path"},
    };
    for (const InvalidCase& c : cases) {
        // Created anew for each row, so neither options nor an error carry over from the row
        // before.
        HostOptions options;
        std::string error;
        EXPECT_FALSE(parseOptions(c.args, options, error)) << ::testing::PrintToString(c.args);
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
