/*
 * Plays scripts against a fake host and checks which calls reach it, on which frame, and how the
 * run ends. The runner drives the target frame by frame, and during a frame the target notes log
 * records back into the same runner, which its awaits and nones then search. Time is counted in
 * frames, 60 to the second, so the expected numbers are exact and no test waits for a real clock.
 * The runner keeps its place in the log between runs, which is why most tests make a new one.
 */
#include "ScriptRunner.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <sstream>

namespace {

// Records every call as "FRAME name args", FRAME being the frames run before it.
class FakeTarget : public ScriptTarget {
public:
    // Keeps a reference, so the runner has to be created before the target and outlive it.
    explicit FakeTarget(ScriptRunner& runner) : runner_(runner) {}

    std::vector<std::string> calls;
    int64_t frame = 0;
    // The default is out of reach, so a target runs on unless a test sets a stop.
    int64_t stopAtFrame = std::numeric_limits<int64_t>::max();
    bool shotsSucceed = true;
    std::map<int64_t, std::string> sceneFromFrame;              // the scene running after that frame
    std::map<int64_t, std::vector<std::string>> eventsInFrame;  // logged during that frame
    std::map<int64_t, std::vector<eng::TraceRecord>> linesInFrame;  // logged during that frame, after its events
    std::string scene = "Empty";

    // The counter goes up first, so something listed under 5 happens during the fifth frame and is
    // noted with frame 5. Events are noted before lines, an order some tests depend on. At
    // stopAtFrame the frame is still played in full, and only then does the result tell the runner
    // to stop.
    bool stepFrame() override {
        ++frame;
        if (auto s = sceneFromFrame.find(frame); s != sceneFromFrame.end()) scene = s->second;
        if (auto e = eventsInFrame.find(frame); e != eventsInFrame.end())
            for (const std::string& name : e->second) runner_.note({"event", {{"name", name}}}, frame);
        if (auto l = linesInFrame.find(frame); l != linesInFrame.end())
            for (const eng::TraceRecord& line : l->second) runner_.note(line, frame);
        return frame < stopAtFrame;
    }
    void touchDown(eng::Vec2 p) override { record("down", p); }
    void touchMove(eng::Vec2 p) override { record("move", p); }
    void touchUp() override { record("up"); }
    void touchCancel() override { record("cancel"); }
    void keyRelease(int code) override { record("key " + std::to_string(code)); }
    bool shot(const std::string& name) override {
        record("shot " + name);
        return shotsSucceed;
    }
    void background() override { record("background"); }
    void foreground() override { record("foreground"); }
    void soundOff() override { record("sound-off"); }
    void soundOn() override { record("sound-on"); }
    void native(const std::string& name) override { record("native " + name); }
    void answer(const std::string& method, const std::string& text) override {
        record("answer " + method + "=" + text);
    }
    std::string runningSceneName() override { return scene; }
    double simulatedSeconds() override { return double(frame) / 60; }

private:
    // Called before any step, this gives the prefix 0; after one step it gives 1.
    void record(const std::string& what) { calls.push_back(std::to_string(frame) + " " + what); }
    void record(const std::string& what, eng::Vec2 p) {
        // A stream prints whole floats without decimals, so the point 10, 20 is recorded as
        // "10,20", where std::to_string would give "10.000000".
        std::ostringstream s;
        s << what << " " << p.x << "," << p.y;
        record(s.str());
    }
    ScriptRunner& runner_;
};

std::vector<ScriptCommand> script(const std::string& text) {
    std::vector<ScriptCommand> commands;
    std::string error;
    // The name passed here is what heads the runner's messages, as in "s.txt:3:". A script that
    // does not parse fails the test, though the commands read so far are still returned.
    EXPECT_TRUE(parseScript(text, "s.txt", commands, error)) << error;
    return commands;
}

struct Played {
    RunResult result;
    std::vector<std::string> calls;
    int64_t frames;
    std::string error;
};

// Returns copies of what the target recorded, since runner and target are gone when it ends.
Played play(const std::string& text) {
    ScriptRunner runner;
    FakeTarget target(runner);
    std::string error;
    RunResult result = runner.run(script(text), target, error);
    return {result, target.calls, target.frame, error};
}

struct InputCase {
    std::string script;
    std::vector<std::string> calls;
    // Frames run in total, which can be more than the last call's prefix: "tap" sends its up at 1
    // and then runs one more frame, making 2.
    int64_t frames;
};

// Plays the script to its end and checks the calls it made and the frames it took.
void expectPlayedAsListed(const InputCase& c) {
    Played p = play(c.script);
    EXPECT_EQ(p.result, RunResult::Finished) << c.script;
    EXPECT_EQ(p.calls, c.calls) << c.script;
    EXPECT_EQ(p.frames, c.frames) << c.script;
}

TEST(ScriptRunner, InputCommandsDeliverTheirEventsOnTheRightFrames) {
    using Calls = std::vector<std::string>;
    // Each touch, key, lifecycle, sound or native command is followed by one frame, so the game
    // sees events one at a time; answer and shot take none. The drag of 0.05 s costs 5 frames: one
    // after the down, three for the glide and one after the up. A wait of 0.5 s is 30 frames, 0.01
    // s still takes a whole one, and 0 takes none.
    const InputCase cases[] = {
        {"tap 10 20", Calls{"0 down 10,20", "1 up"}, 2},
        {"down 1 2\nup", Calls{"0 down 1,2", "1 up"}, 2},
        {"down 1 2\nmove 3 4", Calls{"0 down 1,2", "1 move 3,4"}, 2},
        // 0.05 s is three frames: a third of the way each frame, ending on the point.
        {"drag 0 0 60 30 0.05",
         Calls{"0 down 0,0", "1 move 20,10", "2 move 40,20", "3 move 60,30", "4 up"}, 5},
        {"down 0 0\nmove 30 -60 0.05",
         Calls{"0 down 0,0", "1 move 10,-20", "2 move 20,-40", "3 move 30,-60"}, 4},
        // A glide starts where the last move left the finger.
        {"down 0 0\nmove 10 10\nmove 40 10 0.05",
         Calls{"0 down 0,0", "1 move 10,10", "2 move 20,10", "3 move 30,10", "4 move 40,10"}, 5},
        // Too short to be one frame, a glide still arrives.
        {"drag 5 5 7 9 0", Calls{"0 down 5,5", "1 move 7,9", "2 up"}, 3},
        {"back", Calls{"0 key 6"}, 1},
        {"key 59", Calls{"0 key 59"}, 1},
        {"wait 0.5", Calls{}, 30},
        {"wait 0.01", Calls{}, 1},
        {"wait 0", Calls{}, 0},
        {"background\nforeground", Calls{"0 background", "1 foreground"}, 2},
        {"sound-off\nsound-on", Calls{"0 sound-off", "1 sound-on"}, 2},
        {"native nativeUserEarnedReward", Calls{"0 native nativeUserEarnedReward"}, 1},
        {"answer bannerHeight 100\nshot a", Calls{"0 answer bannerHeight=100", "0 shot a"}, 0},
    };
    for (const InputCase& c : cases) expectPlayedAsListed(c);
}

TEST(ScriptRunner, CommandsNeverFailOnTheFingersState) {
    using Calls = std::vector<std::string>;
    // With no finger down, up, move and cancel send nothing and use no frames, not even the second
    // that "move 5 5 1" asks for. A down while the finger is already down lifts it first: up and
    // down both carry the prefix 1, so the extra up costs no frame of its own. After a tap, a drag
    // or a cancel the finger counts as lifted.
    const InputCase cases[] = {
        {"up", Calls{}, 0},
        {"move 5 5", Calls{}, 0},
        {"move 5 5 1", Calls{}, 0},
        {"cancel", Calls{}, 0},
        {"down 1 1\ndown 2 2", Calls{"0 down 1,1", "1 up", "1 down 2,2"}, 2},
        {"down 1 1\ntap 2 2", Calls{"0 down 1,1", "1 up", "1 down 2,2", "2 up"}, 3},
        {"down 1 1\ncancel\nup\nmove 3 3", Calls{"0 down 1,1", "1 cancel"}, 2},
        {"tap 1 1\nup\ncancel", Calls{"0 down 1,1", "1 up"}, 2},
        {"drag 0 0 1 1 0\nmove 2 2", Calls{"0 down 0,0", "1 move 1,1", "2 up"}, 3},
    };
    for (const InputCase& c : cases) expectPlayedAsListed(c);
}

TEST(ScriptRunner, AwaitScenePassesAtOnceWhenTheSceneRunsAlready) {
    ScriptRunner runner;
    FakeTarget target(runner);
    target.scene = "SpaView";
    std::string error;
    EXPECT_EQ(runner.run(script("await scene SpaView 1"), target, error), RunResult::Finished);
    // The scene is looked at before the first frame is run, so nothing is stepped.
    EXPECT_EQ(target.frame, 0);
}

TEST(ScriptRunner, AwaitSceneRunsFramesUntilTheSceneRuns) {
    ScriptRunner runner;
    FakeTarget target(runner);
    target.sceneFromFrame = {{40, "SpaView"}};
    std::string error;
    EXPECT_EQ(runner.run(script("await scene SpaView 1\ntap 1 1"), target, error),
              RunResult::Finished);
    // The await ends on the frame that brought the scene, so the tap starts at 40 and not a frame
    // later.
    EXPECT_EQ(target.calls.front(), "40 down 1,1");
}

TEST(ScriptRunner, AwaitSucceedsOnTheLastFrameOfItsTimeButNotAfter) {
    // One second allows 60 frames. A scene that arrives in frame 60 is still seen, one in frame 61
    // is not, and in both cases exactly 60 frames have run.
    for (int64_t sceneFrame : {60, 61}) {
        ScriptRunner runner;
        FakeTarget target(runner);
        target.sceneFromFrame = {{sceneFrame, "SpaView"}};
        std::string error;
        RunResult result = runner.run(script("wait 0\n\nawait scene SpaView 1"), target, error);
        EXPECT_EQ(target.frame, 60);
        if (sceneFrame == 60) {
            EXPECT_EQ(result, RunResult::Finished);
        } else {
            EXPECT_EQ(result, RunResult::Failed);
            EXPECT_EQ(error, "s.txt:3: await scene SpaView timed out after 1 s");
        }
    }
}

TEST(ScriptRunner, AwaitEventTimesOutAfterTheDefault120Seconds) {
    Played p = play("tap 1 1\nawait event SpaViewStart\ntap 2 2");
    EXPECT_EQ(p.result, RunResult::Failed);
    EXPECT_EQ(p.error, "s.txt:2: await event SpaViewStart timed out after 120 s");
    // Two frames for the tap, then 120 times 60 for the await, 7202 in all.
    EXPECT_EQ(p.frames, 2 + 120 * 60);
    EXPECT_EQ(p.calls.size(), 2u);  // the tap after it never ran
}

TEST(ScriptRunner, EventsAreTakenOnceEachInTheOrderLogged) {
    ScriptRunner runner;
    FakeTarget target(runner);
    // Logged while the script waits, before anything awaits them.
    target.eventsInFrame = {{5, {"MainScreen", "Tap"}}, {20, {"Tap"}}, {90, {"Tap"}}};
    std::string error;
    // The wait runs frames 1 to 60 and gathers the events of frames 5 and 20; an await with 0 s
    // then looks only at what is there. Taking frame 5's Tap moves past MainScreen, which was
    // logged just before it, so the last await finds nothing and fails without running a frame.
    auto commands = script(
        "wait 1\n"
        "await event Tap 0\n"         // frame 5's, at once
        "await event Tap 0\n"         // frame 20's, at once
        "await event MainScreen 0\n"  // logged before the last Tap taken: gone
    );
    EXPECT_EQ(runner.run(commands, target, error), RunResult::Failed);
    EXPECT_EQ(error, "s.txt:4: await event MainScreen timed out after 0 s");
    EXPECT_EQ(target.frame, 60);

    // The cursor stays where the last success left it: frame 90's Tap is next.
    EXPECT_EQ(runner.run(script("await event Tap 1\ntap 0 0"), target, error),
              RunResult::Finished);
    EXPECT_EQ(target.calls.front(), "90 down 0,0");
}

// Builds a sound record; without a file the field is left out altogether, so a pattern naming it
// cannot match.
eng::TraceRecord sound(const char* op, const char* file = nullptr) {
    eng::TraceRecord r{"sound", {{"op", op}}};
    if (file) r.fields.emplace_back("file", file);
    return r;
}

TEST(ScriptRunner, ALinePatternMatchesItsKindAndEveryFieldItNames) {
    const eng::TraceRecord store{"store", {{"op", "set"}, {"key", "isMusicOn"}, {"type", "bool"}, {"value", false}}};
    const eng::TraceRecord volume{"sound", {{"op", "volume"}, {"channel", "effects"}, {"asked", 0.7f}, {"value", 0.7f}}};
    const eng::TraceRecord java{"java", {{"method", "showIconAd"}, {"args", std::vector<eng::JsonValue>{1, 2}}}};
    struct Case {
        // A reference, so the records above must live as long as the table.
        const eng::TraceRecord& record;
        std::string kind;
        std::vector<std::pair<std::string, std::string>> fields;
        bool matches;
    };
    // A pattern needs the right kind and a match for each field it names; naming none accepts the
    // whole kind. '*' stands for any run of characters and '|' separates alternatives, so
    // "*Sound*|isMusicOn" matches through its second half. Without a star the whole value has to
    // agree: "isMusic" does not match isMusicOn. Values are compared as text in the form the log
    // prints, hence "false", "0.7" and "[1,2]".
    const Case cases[] = {
        {store, "store", {}, true},
        {store, "sound", {}, false},
        {store, "store", {{"key", "isMusicOn"}, {"value", "false"}}, true},
        {store, "store", {{"key", "isMusicOn"}, {"value", "true"}}, false},
        {store, "store", {{"key", "isMusic"}}, false},  // whole values only
        {store, "store", {{"key", "isMusic*"}}, true},
        {store, "store", {{"key", "*Sound*|isMusicOn"}}, true},
        {store, "store", {{"key", "isSoundOn|SFXSound"}}, false},
        {store, "store", {{"msg", "*"}}, false},  // a field the line lacks
        {volume, "sound", {{"asked", "0.7"}}, true},  // floats as the log prints them
        {java, "java", {{"args", "[1,2]"}}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lineMatches(c.record, c.kind, c.fields), c.matches) << c.record.toJson() << " " << c.kind;
}

TEST(ScriptRunner, AwaitsTakeLinesInOrderAndNoneLooksAfterTheMark) {
    // Frame 10: a praise voice, then the stop of every effect; frame 20 a click.
    auto target = [](ScriptRunner& runner) {
        auto t = std::make_unique<FakeTarget>(runner);
        t->linesInFrame = {{10, {sound("play", "GOOD_JOB.mp3"), sound("stopall")}},
                           {20, {sound("play", "click_btn.mp3")}}};
        return t;
    };
    struct Case {
        std::string script;
        RunResult result;
        std::string error;
        int64_t frames;
    };
    // The frame totals follow from the log: the praise voice ends an await at 10, a further "wait
    // 1" makes 70, and a failed half second makes 10 + 30 = 40. An await for the click ends at 20,
    // and the tap after it adds 2. Times in the errors are frames over 60, so frame 10 reads
    // 0.1667 and frame 20 reads 0.3333.
    const Case cases[] = {
        // The await comes back after the voice's frame; the stop behind it counts.
        {"await sound op=play file=amzing.mp3|GOOD_JOB.mp3 1\nnone sound op=stopall", RunResult::Failed,
         "s.txt:2: none sound op=stopall: one came at t=0.1667: {\"ev\":\"sound\",\"op\":\"stopall\"}", 10},
        // A mark after that frame leaves it behind.
        {"await sound op=play 1\nmark\nnone sound op=stopall\nwait 1\nnone sound op=stopall",
         RunResult::Finished, "", 70},
        // Lines already taken are not found again...
        {"await sound op=stopall 1\nawait sound op=play 0", RunResult::Failed,
         "s.txt:2: await sound op=play timed out after 0 s", 10},
        // ...but later ones are.
        {"await sound op=stopall 1\nawait sound op=play 1\ntap 1 1", RunResult::Finished, "", 22},
        // Taking a later line skips the ones before it.
        {"await sound op=stopall 1\nawait sound op=play file=GOOD_JOB.mp3 0.5", RunResult::Failed,
         "s.txt:2: await sound op=play file=GOOD_JOB.mp3 timed out after 0.5 s", 40},
        // `none` runs no frames: nothing has come yet.
        {"none sound\nwait 0.1\nnone sound op=play file=click*", RunResult::Finished, "", 6},
        {"wait 1\nnone sound op=play file=click*", RunResult::Failed,
         "s.txt:2: none sound op=play file=click*: one came at t=0.3333: "
         "{\"ev\":\"sound\",\"op\":\"play\",\"file\":\"click_btn.mp3\"}",
         60},
    };
    for (const Case& c : cases) {
        // The place in the log belongs to the runner, so reusing one would start a case behind
        // lines it should still find.
        ScriptRunner runner;
        auto t = target(runner);
        std::string error;
        EXPECT_EQ(runner.run(script(c.script), *t, error), c.result) << c.script;
        EXPECT_EQ(error, c.error) << c.script;
        EXPECT_EQ(t->frame, c.frames) << c.script;
    }
}

TEST(ScriptRunner, EventAwaitsAndLineAwaitsShareTheMark) {
    ScriptRunner runner;
    FakeTarget target(runner);
    // Both are set for frame 5, and the fake notes a frame's events ahead of its lines.
    target.eventsInFrame = {{5, {"LevelStart"}}};
    target.linesInFrame = {{5, {sound("play", "click_btn.mp3")}}};
    std::string error;
    // The click was logged after the event: taking it leaves the event behind.
    EXPECT_EQ(runner.run(script("await sound op=play 1\nawait event LevelStart 0"), target, error),
              RunResult::Failed);
    EXPECT_EQ(error, "s.txt:2: await event LevelStart timed out after 0 s");
}

TEST(ScriptRunner, AStoppedHostEndsTheScriptAtOnce) {
    ScriptRunner runner;
    FakeTarget target(runner);
    target.stopAtFrame = 1;
    std::string error;
    EXPECT_EQ(runner.run(script("tap 1 1\ntap 2 2"), target, error), RunResult::Stopped);
    // The stop comes with the first frame, between the tap's down and its up: not even the up is
    // sent, and the second tap never begins.
    EXPECT_EQ(target.calls, std::vector<std::string>{"0 down 1,1"});

    ScriptRunner waiting;
    FakeTarget stopping(waiting);
    stopping.stopAtFrame = 30;
    // The await has its default of 120 s left when the host stops at frame 30. The result is
    // Stopped rather than Failed, and the command after the await does not run.
    EXPECT_EQ(waiting.run(script("await scene Never\nback"), stopping, error), RunResult::Stopped);
    EXPECT_EQ(stopping.frame, 30);
    EXPECT_TRUE(stopping.calls.empty());
}

TEST(ScriptRunner, AShotThatCannotBeSavedFailsTheRun) {
    ScriptRunner runner;
    FakeTarget target(runner);
    target.shotsSucceed = false;
    std::string error;
    EXPECT_EQ(runner.run(script("wait 0.1\nshot title\nback"), target, error), RunResult::Failed);
    EXPECT_EQ(error, "s.txt:2: shot title could not be saved");
    // 0.1 s is 6 frames. The failed shot ends the run there, so the back key is never sent.
    EXPECT_EQ(target.calls, std::vector<std::string>{"6 shot title"});
}

}  // namespace
