/*
 * Checks the script parser by comparing parsed commands and whole error messages with tables of
 * expected ones. Text goes straight to parseScript, while the fixtures further down write real
 * files into a temporary folder and read them through loadScript, where includes are tried as
 * well. Both calls report success as a bool and fill a command list and an error string that the
 * caller passes in. Message wording is spelled out in the tables, so rewording an error in the
 * parser means changing it here too. Pattern matching and the options in a script's first line are
 * tested directly on strings.
 */
#include "Script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

#include "TempAssets.h"

namespace {

using K = CommandKind;

// One accepted line and the command it must give. Since fill starts from a default ScriptCommand,
// a row names only the fields that differ from the defaults.
struct ValidLine {
    std::string line;
    CommandKind kind;
    std::function<void(ScriptCommand&)> fill;  // the fields besides kind, file and line
};

TEST(Script, EveryCommandParses) {
    // For commands without arguments: the expected command keeps its defaults apart from kind,
    // file and line.
    auto nothing = [](ScriptCommand&) {};
    // The await rows fix two rules. Without a number the timeout is 120 and hasSeconds is left at
    // its default, while "await scene SpaView 3" gives 3 and sets hasSeconds, so a written timeout
    // can be told from the default one. A bare name after scene or event gives AwaitScene or
    // AwaitEvent, but "await scene name=SpaView" and a lone "await event" become AwaitLine with
    // the log kind in name. In answer, spaces inside the text are kept and those at its end are
    // dropped.
    const ValidLine cases[] = {
        {"wait 0.5", K::Wait, [](auto& c) { c.seconds = 0.5; c.hasSeconds = true; }},
        {"down 10 20.5", K::Down, [](auto& c) { c.point = {10, 20.5f}; }},
        {"move -5 1136", K::Move, [](auto& c) { c.point = {-5, 1136}; }},
        {"move 1 2 0.25", K::Move,
         [](auto& c) { c.point = {1, 2}; c.seconds = 0.25; c.hasSeconds = true; }},
        {"up", K::Up, nothing},
        {"tap 320 568", K::Tap, [](auto& c) { c.point = {320, 568}; }},
        {"drag 1 2 3 4 1.5", K::Drag,
         [](auto& c) { c.point = {1, 2}; c.point2 = {3, 4}; c.seconds = 1.5; c.hasSeconds = true; }},
        {"back", K::Back, nothing},
        {"key 59", K::Key, [](auto& c) { c.keyCode = 59; }},
        {"shot title-1.png", K::Shot, [](auto& c) { c.name = "title-1.png"; }},
        {"background", K::Background, nothing},
        {"foreground", K::Foreground, nothing},
        {"sound-off", K::SoundOff, nothing},
        {"sound-on", K::SoundOn, nothing},
        {"cancel", K::Cancel, nothing},
        {"native nativeUserEarnedReward", K::Native,
         [](auto& c) { c.name = "nativeUserEarnedReward"; }},
        {"answer bannerHeight 100", K::Answer,
         [](auto& c) { c.name = "bannerHeight"; c.text = "100"; }},
        {"answer isIconLoaded  two  words here  ", K::Answer,
         [](auto& c) { c.name = "isIconLoaded"; c.text = "two  words here"; }},
        {"await scene SpaView", K::AwaitScene, [](auto& c) { c.name = "SpaView"; c.seconds = 120; }},
        {"await scene SpaView 3", K::AwaitScene,
         [](auto& c) { c.name = "SpaView"; c.seconds = 3; c.hasSeconds = true; }},
        {"await event SpaViewStart", K::AwaitEvent,
         [](auto& c) { c.name = "SpaViewStart"; c.seconds = 120; }},
        {"\tawait   event  SpaViewStart 0.5  # trailing comment", K::AwaitEvent,
         [](auto& c) { c.name = "SpaViewStart"; c.seconds = 0.5; c.hasSeconds = true; }},
        {"await error", K::AwaitLine, [](auto& c) { c.name = "error"; c.seconds = 120; }},
        {"await end 3", K::AwaitLine,
         [](auto& c) { c.name = "end"; c.seconds = 3; c.hasSeconds = true; }},
        {"await sound op=play file=a.mp3|b*.mp3 2.5", K::AwaitLine,
         [](auto& c) {
             // The value stays one unsplit string here, stars and bars included; logValueMatches
             // is what gives them meaning. The last word, 2.5, has no '=' and so becomes the
             // timeout. A field splits at its first '=' only, as the row path=a=b.png shows with
             // the value "a=b.png".
             c.name = "sound";
             c.fields = {{"op", "play"}, {"file", "a.mp3|b*.mp3"}};
             c.seconds = 2.5;
             c.hasSeconds = true;
         }},
        {"await store key=isMusicOn value=false", K::AwaitLine,
         [](auto& c) { c.name = "store"; c.fields = {{"key", "isMusicOn"}, {"value", "false"}}; c.seconds = 120; }},
        {"await java method=bannerAdTop", K::AwaitLine,
         [](auto& c) { c.name = "java"; c.fields = {{"method", "bannerAdTop"}}; c.seconds = 120; }},
        {"await file path=a=b.png", K::AwaitLine,
         [](auto& c) { c.name = "file"; c.fields = {{"path", "a=b.png"}}; c.seconds = 120; }},
        {"await scene name=SpaView", K::AwaitLine,
         [](auto& c) { c.name = "scene"; c.fields = {{"name", "SpaView"}}; c.seconds = 120; }},
        {"await event", K::AwaitLine, [](auto& c) { c.name = "event"; c.seconds = 120; }},
        {"mark", K::Mark, nothing},
        {"none error", K::None, [](auto& c) { c.name = "error"; c.seconds = 120; }},
        {"none scene name=SpaView", K::None,
         [](auto& c) { c.name = "scene"; c.fields = {{"name", "SpaView"}}; c.seconds = 120; }},
    };
    for (const ValidLine& c : cases) {
        std::vector<ScriptCommand> commands;
        std::string error;
        // ASSERT and not EXPECT, because commands[0] is read below and must exist. A failure here
        // ends the whole test, so later rows are not tried.
        ASSERT_TRUE(parseScript(c.line, "s.txt", commands, error)) << c.line << ": " << error;
        ASSERT_EQ(commands.size(), 1u) << c.line;
        ScriptCommand expected;
        expected.kind = c.kind;
        expected.file = "s.txt";
        expected.line = 1;
        // Runs after the common fields are set, so a row has the last word on the expected
        // command.
        c.fill(expected);
        EXPECT_EQ(commands[0], expected) << c.line;
    }
}

// Lines that give no command must still move the line count on, or errors and commands would point
// at the wrong place.
TEST(Script, CommentsBlankLinesAndLineEndingsAreSkippedButCounted) {
    std::vector<ScriptCommand> commands;
    std::string error;
    // The adjacent literals join into six lines with mixed endings: a comment, an empty line, one
    // of spaces only, the tap, a commented-out wait, and back without a newline at its end. That
    // puts the tap at 4 and back at 6, and the "# press" after the tap must not count as
    // arguments.
    ASSERT_TRUE(parseScript("# wedding --level 3\r\n\r\n   \n"
                            "tap 1 2 # press\r\n"
                            "#wait 9\n"
                            "back",
                            "w.txt", commands, error))
        << error;
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].kind, K::Tap);
    EXPECT_EQ(commands[0].line, 4);
    EXPECT_EQ(commands[1].kind, K::Back);
    EXPECT_EQ(commands[1].line, 6);
}

// A script that must be refused, possibly of several lines, and the complete message it must give,
// place included.
struct InvalidScript {
    std::string text;
    std::string error;
};

TEST(Script, BadLinesAreReportedWithFileAndLine) {
    // Some rows guard less obvious rules. "Tap" is unknown because command names are
    // case-sensitive, and its place is 3 because the empty second line counts. A number is a
    // timeout only as the last word of an await, so the 1 in "op=play 1 file=a" is refused, and
    // none takes no timeout at all. inf, nan and 1e300 are refused although common number parsers
    // read them. A negative number is fine as a coordinate, as in "move -5 1136", but not as
    // seconds or a key code.
    const InvalidScript cases[] = {
        {"jump 1 2", "s.txt:1: unknown command 'jump'"},
        {"wait 1\n\nTap 1 2", "s.txt:3: unknown command 'Tap'"},
        {"tap 1", "s.txt:1: 'tap' takes 2 arguments (tap X Y), got 1"},
        {"tap 1 2 3", "s.txt:1: 'tap' takes 2 arguments (tap X Y), got 3"},
        {"wait", "s.txt:1: 'wait' takes 1 argument (wait S), got 0"},
        {"up now", "s.txt:1: 'up' takes 0 arguments (up), got 1"},
        {"move 1", "s.txt:1: 'move' takes 2 or 3 arguments (move X Y [S]), got 1"},
        {"drag 1 2 3 4", "s.txt:1: 'drag' takes 5 arguments (drag X1 Y1 X2 Y2 S), got 4"},
        {"answer bannerHeight",
         "s.txt:1: 'answer' takes at least 2 arguments (answer METHOD TEXT), got 1"},
        {"await SpaView",
         "s.txt:1: 'await' must be followed by 'scene', 'event' or a log kind (scene, screen, "
         "event, java, native, sound, store, file, error, end): await scene NAME [S], await event "
         "NAME [S] or await KIND [FIELD=VALUE ...] [S]"},
        {"await", "s.txt:1: 'await' needs a log kind (await KIND [FIELD=VALUE ...] [S]; kinds: scene, "
                  "screen, event, java, native, sound, store, file, error, end)"},
        {"none", "s.txt:1: 'none' needs a log kind (none KIND [FIELD=VALUE ...]; kinds: scene, "
                 "screen, event, java, native, sound, store, file, error, end)"},
        {"none sounds", "s.txt:1: 'sounds' is not a log kind (scene, screen, event, java, native, "
                        "sound, store, file, error, end)"},
        {"await sound fil=a.mp3",
         "s.txt:1: 'sound' lines have no field 'fil' (fields: op file loop id channel asked value)"},
        {"none end name=x", "s.txt:1: 'end' lines have no field 'name' (they have none)"},
        {"await sound op=play 1 file=a",
         "s.txt:1: '1' is not FIELD=VALUE (await KIND [FIELD=VALUE ...] [S])"},
        {"await sound op=play soon",
         "s.txt:1: 'soon' is not FIELD=VALUE nor a number of seconds from 0 to 86400 "
         "(await KIND [FIELD=VALUE ...] [S])"},
        {"none sound op=stop 1", "s.txt:1: '1' is not FIELD=VALUE (none KIND [FIELD=VALUE ...])"},
        {"none sound file=", "s.txt:1: 'file=' needs a value (none KIND [FIELD=VALUE ...])"},
        {"none sound op=play op=stop", "s.txt:1: field 'op' given twice"},
        {"mark now", "s.txt:1: 'mark' takes 0 arguments (mark), got 1"},
        {"native nativeNope",
         "s.txt:1: 'nativeNope' is not a native the Java side calls (one of nativeRewardAdLoaded, "
         "nativeRewardAdFailedToLoad, nativeUserEarnedReward, soundOff, soundOn)"},
        {"answer getTitle x",
         "s.txt:1: 'getTitle' is not a query of the Java side (one of isIconLoaded, "
         "isLoadinterstitialAd, bannerHeight)"},
        {"await event A 1 2",
         "s.txt:1: 'await event' takes 1 or 2 arguments (await event NAME [S]), got 3"},
        {"tap 1 x", "s.txt:1: 'x' is not a coordinate (tap X Y)"},
        {"down 1,5 2", "s.txt:1: '1,5' is not a coordinate (down X Y)"},
        {"tap inf 2", "s.txt:1: 'inf' is not a coordinate (tap X Y)"},
        {"wait -1", "s.txt:1: '-1' is not a number of seconds from 0 to 86400 (wait S)"},
        {"wait 2s", "s.txt:1: '2s' is not a number of seconds from 0 to 86400 (wait S)"},
        {"wait 1e300", "s.txt:1: '1e300' is not a number of seconds from 0 to 86400 (wait S)"},
        {"drag 1 2 3 4 nan",
         "s.txt:1: 'nan' is not a number of seconds from 0 to 86400 (drag X1 Y1 X2 Y2 S)"},
        {"await scene A soon",
         "s.txt:1: 'soon' is not a number of seconds from 0 to 86400 (await scene NAME [S])"},
        {"key back", "s.txt:1: 'back' is not a key code (a whole number from 0)"},
        {"key -6", "s.txt:1: '-6' is not a key code (a whole number from 0)"},
        {"shot ../escape", "s.txt:1: shot name '../escape' must be a plain file name (no '/', '\\' or '..')"},
        {"shot a/b", "s.txt:1: shot name 'a/b' must be a plain file name (no '/', '\\' or '..')"},
        {"shot ..", "s.txt:1: shot name '..' must be a plain file name (no '/', '\\' or '..')"},
        {"shot a\\b", "s.txt:1: shot name 'a\\b' must be a plain file name (no '/', '\\' or '..')"},
    };
    for (const InvalidScript& c : cases) {
        std::vector<ScriptCommand> commands;
        std::string error;
        // EXPECT keeps the loop going, so one run shows each row whose message has changed.
        EXPECT_FALSE(parseScript(c.text, "s.txt", commands, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

// The pattern must cover the whole value: "click" does not match "click_btn.mp3", but "click*"
// does. '|' separates alternatives and '*' stands for any run of characters, even an empty one. In
// "c*k*3" the stars take "lic" and "_btn.mp". The bar at the end of "a.mp3|" adds an empty
// alternative, which matches an empty value.
TEST(Script, LogValuesMatchWholeWithAlternativesAndStars) {
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"click_btn.mp3", "click_btn.mp3", true},
        {"click_btn.mp3", "click_btn.mp3x", false},
        {"click", "click_btn.mp3", false},
        {"click*", "click_btn.mp3", true},
        {"*.mp3", "click_btn.mp3", true},
        {"*btn*", "click_btn.mp3", true},
        {"c*k*3", "click_btn.mp3", true},
        {"c*z*", "click_btn.mp3", false},
        {"*", "", true},
        {"a.mp3|b.mp3", "b.mp3", true},
        {"a.mp3|b.mp3", "c.mp3", false},
        {"a.mp3|", "", true},
    };
    for (const auto& [pattern, text, matches] : cases)
        EXPECT_EQ(logValueMatches(pattern, text), matches) << pattern << " / " << text;
}

// Parsing is all or nothing: the two good lines before "fly" must not stay in the list, or a
// caller could run half a script.
TEST(Script, OneBadLineMeansNothingRuns) {
    std::vector<ScriptCommand> commands;
    std::string error;
    EXPECT_FALSE(parseScript("tap 1 2\nwait 1\nfly\ntap 3 4\n", "s.txt", commands, error));
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(error, "s.txt:3: unknown command 'fly'");
}

class ScriptFile : public ::testing::Test {
protected:
    TempAssets tempFolder{"script-test"};
    // Has to stay below tempFolder: members are initialized in the order they are declared, and
    // this one is read from tempFolder.
    const std::filesystem::path dir_ = tempFolder.dir();
};

TEST_F(ScriptFile, LoadsAFileAndNamesItInErrors) {
    std::string path = (dir_ / "walk.txt").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before loadScript opens it.
    std::ofstream(path) << "# wedding --level 2\nwait 1\nswim\n";
    std::vector<ScriptCommand> commands;
    std::string error;
    EXPECT_FALSE(loadScript(path, commands, error));
    EXPECT_EQ(error, path + ":3: unknown command 'swim'");

    // Opening the file again empties it first. The same list and error string are passed in a
    // second time, so the count of 2 also shows that nothing is left over from the failed load.
    std::ofstream(path) << "wait 1\ntap 5 6\n";
    ASSERT_TRUE(loadScript(path, commands, error)) << error;
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1].file, path);
    EXPECT_EQ(commands[1].point, eng::Vec2(5, 6));
}

// A path that does not exist and a path that is a folder give different messages. Neither has a
// line in front, since no script line asked for the file.
TEST_F(ScriptFile, AMissingFileOrAFolderIsReported) {
    std::vector<ScriptCommand> commands;
    std::string error;
    std::string missing = (dir_ / "none.txt").string();
    EXPECT_FALSE(loadScript(missing, commands, error));
    EXPECT_EQ(error, "script '" + missing + "' not found");
    EXPECT_FALSE(loadScript(dir_.string(), commands, error));
    EXPECT_EQ(error, "script '" + dir_.string() + "' is not a file");
}

// Writes each (name, text) into the test's folder.
class IncludeFiles : public ScriptFile {
protected:
    // Creates the folders above the file first, as a stream cannot open "parts/next.script" while
    // parts does not exist. An existing file of that name is replaced.
    std::string write(const std::string& name, const std::string& text) {
        std::filesystem::path path = dir_ / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
        return path.string();
    }
    // Fills the fixture's commands and error, which live on between loads within one test; each
    // test gets a fresh fixture.
    bool load(const std::string& name) { return loadScript((dir_ / name).string(), commands, error); }
    // The prefix of an error at a place: at("run.script", 2) gives the file's full path followed
    // by ":2: ".
    std::string at(const std::string& name, int line) {
        return (dir_ / name).string() + ":" + std::to_string(line) + ": ";
    }
    std::vector<ScriptCommand> commands;
    std::string error;
};

TEST_F(IncludeFiles, AFilesCommandsRunInPlaceEachWithItsOwnPlace) {
    // The level's own first line is only a comment here; a nested include is
    // found beside the file that names it.
    write("level.script", "# wedding --level 3\nwait 1\ninclude parts/next.script\n");
    // Lies in a subfolder, so the nested include is found only if its path is taken from the
    // folder of the file that names it.
    write("parts/next.script", "tap 400 1074\n");
    write("run.script", "# wedding --seed 1\ntap 1 2\ninclude level.script\nwait 2\n");
    ASSERT_TRUE(load("run.script")) << error;
    ASSERT_EQ(commands.size(), 4u);
    // The order in which the commands must run: the tap of run.script, then the wait of
    // level.script and the tap it includes, then the last wait of run.script. Each keeps the line
    // of its own file, so the last one is 4 and not its position in the joined list.
    const std::tuple<CommandKind, std::string, int> expected[] = {
        {K::Tap, "run.script", 2},
        {K::Wait, "level.script", 2},
        {K::Tap, "parts/next.script", 1},
        {K::Wait, "run.script", 4},
    };
    for (size_t i = 0; i < commands.size(); ++i) {
        const auto& [kind, file, line] = expected[i];
        EXPECT_EQ(commands[i].kind, kind) << i;
        // Compared as paths and not as strings, so a doubled separator between folders would make
        // no difference.
        EXPECT_EQ(std::filesystem::path(commands[i].file), dir_ / file) << i;
        EXPECT_EQ(commands[i].line, line) << i;
    }
}

TEST_F(IncludeFiles, UntilStopsBeforeTheFirstSuchCommand) {
    // The stop command is compared after parsing: "tap 400   1074" with its extra spaces is a
    // match, while "tap 5 5" is the same kind at another point and runs. The result is tap, wait
    // and then the up of run.script, three commands; the include drops the rest of level.script,
    // the later match too.
    write("level.script", "tap 5 5\nwait 1\ntap 400   1074\nwait 3\ntap 400 1074\n");
    write("run.script", "include level.script until tap 400 1074  # before its Next\nup\n");
    ASSERT_TRUE(load("run.script")) << error;
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].kind, K::Tap);
    EXPECT_EQ(commands[1].kind, K::Wait);
    EXPECT_EQ(commands[2].kind, K::Up);

    // An await stops there only with the same pattern and timeout.
    write("level.script", "await event A 5\nawait event A 3\nwait 1\n");
    // The await with timeout 5 is passed over and kept, and the one with 3 stops the include,
    // which leaves one command.
    write("run.script", "include level.script until await event A 3\n");
    ASSERT_TRUE(load("run.script")) << error;
    EXPECT_EQ(commands.size(), 1u);
}

TEST_F(IncludeFiles, EveryFaultNamesItsPlaceAndNothingRuns) {
    write("level.script", "wait 1\nfly\n");
    // These two files include each other, so reading either one comes back to itself.
    write("loop.script", "include loop2.script\n");
    write("loop2.script", "wait 1\ninclude loop.script\n");
    write("short.script", "wait 1\n");
    const std::pair<std::string, std::string> cases[] = {
        {"include", at("run.script", 1) + "'include' needs a file (include FILE [until COMMAND])"},
        {"include short.script tap 1 2",
         at("run.script", 1) + "after the file only 'until COMMAND' may follow (include FILE [until COMMAND])"},
        {"include short.script until",
         at("run.script", 1) + "after the file only 'until COMMAND' may follow (include FILE [until COMMAND])"},
        {"include short.script until fly", at("run.script", 1) + "after 'until': unknown command 'fly'"},
        {"include short.script until include x",
         at("run.script", 1) + "after 'until': an include cannot stop at an include"},
        {"include short.script until wait 2",
         at("run.script", 1) + "'short.script' has no command 'wait 2' to stop at"},
        {"include none.script",
         at("run.script", 1) + "script '" + (dir_ / "none.script").string() + "' not found"},
        {"include level.script",
         at("level.script", 2) + "unknown command 'fly' (included at " + (dir_ / "run.script").string() + ":1)"},
        {"include run.script", at("run.script", 1) + "'run.script' is already being included (an include loop)"},
        {"wait 1\ninclude loop.script",
         at("loop2.script", 2) + "'loop.script' is already being included (an include loop) (included at " +
             (dir_ / "loop.script").string() + ":1) (included at " + (dir_ / "run.script").string() + ":2)"},
    };
    for (const auto& [text, expected] : cases) {
        // Only run.script changes from row to row; the files written above serve all of them.
        write("run.script", text + "\n");
        EXPECT_FALSE(load("run.script")) << text;
        EXPECT_TRUE(commands.empty()) << text;
        EXPECT_EQ(error, expected);
    }
}

TEST(Script, WalkthroughOptionsComeFromTheFirstLine) {
    using Words = std::vector<std::string>;
    // Options count only when the first line is a comment whose first word is exactly "wedding".
    // The space after '#' may be left out and a tab separates words as well, but "weddings" or the
    // same comment on the second line gives no options. The carriage return must not stick to
    // "100".
    const std::pair<std::string, Words> cases[] = {
        {"# wedding --level 3 --seed 7\nwait 1\n", {"--level", "3", "--seed", "7"}},
        {"#wedding\t--epoch 100\r\n", {"--epoch", "100"}},
        {"# wedding\n", {}},
        {"# weddings --level 3\n", {}},
        {"wait 1\n# wedding --level 3\n", {}},
        {"# a walk\n", {}},
        {"", {}},
    };
    for (const auto& [text, words] : cases) EXPECT_EQ(walkthroughOptions(text), words) << text;
}

}  // namespace
