// Whole headless runs of a small fixture scene through the host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Host.h"
#include "TempAssets.h"
#include "engine/Action.h"
#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Node.h"
#include "engine/Random.h"
#include "engine/Trace.h"

namespace {

namespace fs = std::filesystem;

// A layer that answers touches with random draws, actions and a timer, so
// that a run exercises everything that must be repeatable.
class FixtureApp : public eng::Application {
public:
    bool applicationDidFinishLaunching() override {
        auto& d = eng::Director::get();
        d.setDesignResolutionSize(640, 1136, eng::ResolutionPolicy::FixedWidth);
        auto scene = eng::Scene::create();
        auto layer = eng::Layer::create();
        layer->setName("FixtureLayer");
        scene->addChild(layer);
        // The callbacks capture this plain pointer, which owns nothing, so they rely on the layer
        // being alive whenever a touch arrives.
        auto* l = layer.get();
        auto listener = eng::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [l](eng::Touch* t) {
            // The draw ends up in the event's name, which is how the seed becomes visible in the
            // log.
            int r = eng::Random::get().uniformInt(1, 1000);
            eng::trace::emit("event", {{"name", "touch" + std::to_string(r)},
                                       {"x", t->getLocation().x},
                                       {"y", t->getLocation().y}});
            l->runAction(eng::Seq(eng::Delay(0.5f), eng::Call([] { eng::trace::emit("event", {{"name", "later"}}); })));
            l->scheduleOnce([](float) { eng::trace::emit("event", {{"name", "timer"}}); }, 0.3f, "timer");
            return true;
        };
        listener->onTouchEnded = [](eng::Touch*) { eng::trace::emit("event", {{"name", "up"}}); };
        d.eventDispatcher().addListenerWithSceneGraphPriority(listener, layer);
        d.runWithScene(scene);
        return true;
    }
};

class HostRun : public ::testing::Test {
protected:
    // Runs the fixture once and returns the exit status: 2 if the options parse but the host
    // refuses to start, otherwise what the host's own run gives. The log and data paths are
    // appended after the caller's arguments, so the positions of those stay as the test wrote
    // them. framesRun is set only after a run that started; after a refusal it still holds the
    // earlier count.
    int run(const std::vector<std::string>& args, const std::string& logName) {
        std::vector<std::string> all = args;
        all.push_back("--log");
        all.push_back((dir / logName).string());
        all.push_back("--data");
        all.push_back((dir / "data").string());
        HostOptions options;
        std::string error;
        EXPECT_TRUE(parseOptions(all, options, error)) << error;
        // The factory gives the host the fixture in place of the application it would run by
        // default.
        Host host([] { return std::unique_ptr<eng::Application>(new FixtureApp); });
        // A test may call run several times; an old message must not pass for a new one.
        startError.clear();
        if (!host.start(options, startError)) return 2;
        int status = host.run();
        framesRun = host.frame();
        return status;
    }

    std::string startError;
    int64_t framesRun = 0;

    TempAssets tempFolder{"wedding-host"};
    // Declared after tempFolder because its initialiser reads it.
    const fs::path dir = tempFolder.dir();
};

// The logs are compared as whole texts, so one draw, one time stamp or one reordered line that
// differs fails the test. Both runs use the same data folder, so the second one also has to be
// unaffected by what the first left there.
TEST_F(HostRun, SameScriptAndSeedGiveTheSameLogTwice) {
    std::string script = tempFolder.writeFile("s.txt",
                                              "wait 0.2\n"
                                              "tap 100 200\n"
                                              "drag 10 10 300 400 0.5\n"
                                              "wait 1\n"
                                              "tap 320 568\n"
                                              "await event later\n");
    // The fixed epoch keeps the real clock out of the run. Index 4 is the seed's value, which is
    // replaced further down for the third run, so new arguments belong at the end.
    std::vector<std::string> args = {"--headless", "--script", script, "--seed", "42", "--epoch", "1741176000"};
    ASSERT_EQ(run(args, "a.jsonl"), 0);
    ASSERT_EQ(run(args, "b.jsonl"), 0);
    std::string a = readText(dir / "a.jsonl"), b = readText(dir / "b.jsonl");
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a.find("\"name\":\"FixtureLayer\""), std::string::npos);
    EXPECT_NE(a.find("\"name\":\"timer\""), std::string::npos);
    EXPECT_EQ(a.find("\"ev\":\"error\""), std::string::npos) << a;
    // a different seed draws differently
    args[4] = "43";
    ASSERT_EQ(run(args, "c.jsonl"), 0);
    // Two taps and a drag make three touches, each logging a number drawn from 1 to 1000; a
    // changed draw changes the text.
    EXPECT_NE(readText(dir / "c.jsonl"), a);
}

// The event is never logged, so the await gives up after half a second. That is status 1, a run
// that failed, as opposed to 2, a run that never started.
TEST_F(HostRun, AwaitThatTimesOutFailsTheRun) {
    std::string script = tempFolder.writeFile("s.txt", "await event never 0.5\n");
    EXPECT_EQ(run({"--headless", "--script", script}, "log.jsonl"), 1);
}

TEST_F(HostRun, MalformedScriptRunsNothing) {
    // An unknown command, a native that does not exist, a misspelt query and a misspelt field. The
    // good line put before each one shows that the script is checked as a whole before its first
    // command runs.
    for (const char* bad : {"fly 3 4", "native nativeNope", "answer bannerHight 100", "none sound fil=x"}) {
        std::string script = tempFolder.writeFile("s.txt", std::string("wait 1\n") + bad + "\n");
        EXPECT_EQ(run({"--headless", "--script", script}, "log.jsonl"), 2) << bad;
        // The data folder is still absent, so the refusal came before the host set anything up.
        EXPECT_FALSE(fs::exists(dir / "data")) << bad;
    }
}

TEST_F(HostRun, ScriptsAwaitAndRuleOutAnyLogLine) {
    // A touch logs its event, "timer" 0.3 s later and "later" 0.5 s later.
    struct Case {
        std::string script;
        int status;
    };
    // In the first case the timer line comes 0.3 s after the tap and "later" is due at 0.5 s, so
    // the none between the two awaits passes. With a full second of waiting, "later" is already
    // logged and the same none fails with status 1, unless a mark has put it behind.
    const Case cases[] = {
        {"wait 0.1\ntap 100 200\nawait event name=timer 1\nnone event name=later\nawait event later 1\n"
         "none error\n", 0},
        {"wait 0.1\ntap 100 200\nawait scene name=FixtureLayer 1\n", 0},
        {"wait 0.1\ntap 100 200\nawait scene name=Other 1\n", 1},
        {"wait 0.1\ntap 100 200\nwait 1\nnone event name=later\n", 1},
        {"wait 0.1\ntap 100 200\nwait 1\nmark\nnone event name=later\n", 0},
    };
    for (const Case& c : cases) {
        std::string script = tempFolder.writeFile("s.txt", c.script);
        EXPECT_EQ(run({"--headless", "--script", script}, "log.jsonl"), c.status) << c.script;
    }
}

// Running out of frames counts as success, status 0, yet the log just stops.
TEST_F(HostRun, TheFrameLimitStopsTheRunWithoutAnEndLine) {
    ASSERT_EQ(run({"--headless", "--frames", "30"}, "log.jsonl"), 0);
    std::string log = readText(dir / "log.jsonl");
    EXPECT_EQ(log.find("\"ev\":\"end\""), std::string::npos);
    EXPECT_NE(log.find("FixtureLayer"), std::string::npos);
}

// A script holding only a comment has no commands, so the run is over after 0 frames. With
// --frames 30 the limit decides instead, and the run goes on past the script's end to exactly 30.
TEST_F(HostRun, AnEmptyScriptEndsTheRunAtOnceUnlessALimitKeepsItGoing) {
    std::string script = tempFolder.writeFile("s.txt", "# nothing to do\n");
    EXPECT_EQ(run({"--headless", "--script", script}, "log.jsonl"), 0);
    EXPECT_EQ(framesRun, 0);
    EXPECT_EQ(run({"--headless", "--script", script, "--frames", "30"}, "log.jsonl"), 0);
    EXPECT_EQ(framesRun, 30);
}

TEST_F(HostRun, AHeadlessRunWithoutAnEndIsRefusedBeforeAnythingRuns) {
    EXPECT_EQ(run({"--headless"}, "log.jsonl"), 2);
    EXPECT_EQ(startError, "a headless run needs an end: --frames N, --seconds S or --script FILE");
    EXPECT_FALSE(fs::exists(dir / "data"));
    // The log is missing too: the check comes before the log is opened.
    EXPECT_FALSE(fs::exists(dir / "log.jsonl"));
    // Choosing a level says where the run starts, not where it ends, so it is refused as well.
    EXPECT_EQ(run({"--headless", "--level", "1"}, "log.jsonl"), 2);
}

// Without a display the host says so once and runs headless, as fast as it can.
class HostWithoutDisplay : public HostRun {
protected:
    // Clears the variables before each test, so that the outcome is the same on a desktop and on a
    // machine without a screen.
    void SetUp() override {
        for (const char* name : kDisplayVariables) {
            // Only variables that were set are kept, and as string copies, because the pointer
            // from getenv may not survive unsetenv.
            if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
    }
    static constexpr const char* kDisplayVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(HostWithoutDisplay, SaysSoOnceAndRunsHeadless) {
    testing::internal::CaptureStderr();
    // There is no --headless here; the frame limit alone lets the run go ahead once the host has
    // fallen back to it.
    EXPECT_EQ(run({"--frames", "600"}, "log.jsonl"), 0);
    std::string said = testing::internal::GetCapturedStderr();
    // The exact comparison is what proves "once": a second message would make the text longer. The
    // same message must also reach the log.
    EXPECT_EQ(said, "error: no display (DISPLAY and WAYLAND_DISPLAY are not set); running headless\n");
    EXPECT_EQ(framesRun, 600);
    std::string log = readText(dir / "log.jsonl");
    EXPECT_NE(log.find("\"msg\":\"no display (DISPLAY and WAYLAND_DISPLAY are not set); running headless\""),
              std::string::npos)
        << log;
}

TEST_F(HostWithoutDisplay, SDLsOffScreenDriverIsNoDisplayEither) {
    // Set after SetUp has cleared it. Here the reason given is the driver SDL picked, not the
    // missing variables.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EXPECT_EQ(run({"--frames", "5"}, "log.jsonl"), 0);
    EXPECT_NE(readText(dir / "log.jsonl").find("no display (SDL found only its offscreen video driver); running headless"),
              std::string::npos);
}

TEST_F(HostWithoutDisplay, WithoutAnEndItIsRefusedInOneLine) {
    EXPECT_EQ(run({}, "log.jsonl"), 2);
    // The reason for being headless and the missing end are joined in the start error, since the
    // user never asked for a headless run.
    EXPECT_EQ(startError,
              "no display (DISPLAY and WAYLAND_DISPLAY are not set), so the run is headless; "
              "a headless run needs an end: --frames N, --seconds S or --script FILE");
    EXPECT_FALSE(fs::exists(dir / "data"));
}

// Two shot lines give one message with their count, and the run still succeeds: missing pictures
// are not a failure when no folder was named.
TEST_F(HostRun, ShotsWithoutAShotsFolderAreSaidOnce) {
    std::string script = tempFolder.writeFile("s.txt", "shot a\nwait 0.1\nshot b\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(run({"--headless", "--script", script}, "log.jsonl"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "wedding: no --shots DIR given: the script's 2 shot lines save nothing\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(run({"--headless", "--script", script, "--shots", (dir / "shots").string()}, "log.jsonl"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The folder did not exist beforehand; the second shot being there shows that both the folder
    // and a later picture were written.
    EXPECT_TRUE(fs::exists(dir / "shots" / "b.png"));
}

}  // namespace
