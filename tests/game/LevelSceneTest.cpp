// The level frame, on a small test level built on it: the opening lock, the
// touch conversion, the locks, what init sets up, the two opening timers,
// cancelled touches, and a picture of the HUD rolled out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/Action.h"
#include "engine/Png.h"
#include "engine/SoftwareRenderer.h"
#include "frame/AdNetworkBridge.h"
#include "frame/AppDelegate.h"
#include "frame/LevelTable.h"
#include "frame/Placement.h"
#include "frame/RewardedAdListener.h"
#include "frame/SettingPanel.h"
#include "levels/LevelScene.h"
#include "platform/JavaStandIn.h"

namespace {

// A level with no content: it records what the frame hands it.
class TestLevel : public LevelScene {
public:
    // createLevelScene is given only the type, so the level needs a constructor without arguments.
    // This one passes a plain frame to the constructor below.
    TestLevel() : TestLevel(LevelFrame{.className = "TestLevel", .analyticsName = "TestView",
                                       .backgroundImage = "lodingscreen.png"}) {}
    explicit TestLevel(LevelFrame frame) : LevelScene(std::move(frame)) {}

    struct Heard {
        std::string what;
        eng::Vec2 p;
    };
    // Touches in the order they arrived, with the points exactly as the frame passed them on.
    std::vector<Heard> heard;
    // Frame numbers, not seconds, so that a test can compare the timers exactly.
    std::vector<uint64_t> toolEnterFrames, toolOpenFrames;
    bool builtWithFrameReady = false;

    using LevelScene::currentTool;
    using LevelScene::toolStage;

protected:
    void buildContent() override {
        // Sampled while the content is being built, because the opening lock runs out later and
        // could no longer be seen. It is true only if both layers, the panel and the lock already
        // exist at this moment.
        builtWithFrameReady = gameLayer && background && settingPanel && isInputLocked();
    }
    void ToolEnter() override { toolEnterFrames.push_back(eng::Director::get().frameCount()); }
    void WhichToolOpen() override { toolOpenFrames.push_back(eng::Director::get().frameCount()); }
    void touchBegan(eng::Vec2 p) override { heard.push_back({"began", p}); }
    void touchMoved(eng::Vec2 p) override { heard.push_back({"moved", p}); }
    // Both ways of ending a touch come through this one method; the label keeps them apart for the
    // tests.
    void touchEnded(eng::Vec2 p, TouchEnd how) override {
        heard.push_back({how == TouchEnd::Lifted ? "ended" : "cancelled", p});
    }
};

// Differs from the plain level in behaviour only by dropsRewardListener, so a different result in
// the listener test comes from that flag.
class FirstLevelLike : public TestLevel {
public:
    FirstLevelLike() : TestLevel(LevelFrame{.className = "FirstLevelLike", .analyticsName = "FirstView",
                                            .backgroundImage = "lodingscreen.png",
                                            .dropsRewardListener = true}) {}
};

// Stands for a level whose setup fails: init refuses before any of the frame is built.
class BrokenLevel : public TestLevel {
public:
    bool init() override { return false; }
};

// Does nothing on any callback; the test only compares its address.
class QuietListener : public RewardedAdListener {
public:
    void onRewardAdLoaded() override {}
    void onRewardAdFailedToLoad() override {}
    void onUserEarnedReward() override {}
};

class LevelFrameTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        platform::JavaStandIn::install();
    }

    // The window size and fitScreen come before the level is created, as its layout depends on
    // them. Clearing the records means that count sees only what this level reported. The scene
    // owns the level, so the returned pointer is good only while that scene lives.
    TestLevel* start(eng::Size window = {640, 1136}) {
        director().setFrameSize(window);
        AppDelegate::fitScreen();
        records.clear();
        auto scene = LevelScene::createLevelScene<TestLevel>();
        level = static_cast<TestLevel*>(scene->getChildren().front().get());
        runScene(scene);
        return level;
    }

    // Touches at engine coordinates, as a finger on that spot.
    void touch(eng::TouchPhase phase, eng::Vec2 p) {
        // The queue takes window coordinates, hence the conversion. The single frame delivers the
        // touch, so each call also moves the clock on by a sixtieth of a second.
        director().queueTouch(phase, director().convertToUI(p));
        frames(1);
    }
    // A point of the content layer in engine coordinates.
    eng::Vec2 onScreen(eng::Vec2 content) const { return level->getGameLayer()->convertToWorldSpace(content); }

    std::vector<std::string> heardWhat() const {
        std::vector<std::string> out;
        for (auto& h : level->heard) out.push_back(h.what);
        return out;
    }
    // Counts records of one kind with the given name. Both sides are compared as JSON text, so the
    // plain name is escaped first.
    int count(const std::string& ev, const std::string& name) const {
        int n = 0;
        for (auto& r : records)
            if (r.ev == ev)
                if (auto* f = r.field("name"); f && f->toJson() == eng::jsonEscape(name)) ++n;
        return n;
    }

    TestLevel* level = nullptr;
};

TEST_F(LevelFrameTest, ATouchInTheOpeningLockIsClaimedButDoesNothingUntilTheLockEnds) {
    start();
    seconds(0.5);
    touch(eng::TouchPhase::Began, {300, 600});
    touch(eng::TouchPhase::Moved, {310, 600});
    seconds(0.5);
    touch(eng::TouchPhase::Ended, {310, 600});
    EXPECT_TRUE(level->heard.empty());

    // The lock ends at 1.2 s. A touch begun inside it was still claimed:
    // its moves reach the level once the lock is over.
    touch(eng::TouchPhase::Began, {300, 600});
    // About 1.07 seconds have passed by now, so this wait crosses the end of the lock at 1.2.
    seconds(0.3);
    touch(eng::TouchPhase::Moved, {320, 600});
    // The beginning fell inside the lock and was swallowed; only the move is heard.
    EXPECT_EQ(heardWhat(), std::vector<std::string>{"moved"});
    touch(eng::TouchPhase::Ended, {320, 600});

    level->heard.clear();
    touch(eng::TouchPhase::Began, {300, 600});
    touch(eng::TouchPhase::Ended, {300, 600});
    EXPECT_EQ(heardWhat(), (std::vector<std::string>{"began", "ended"}));
}

TEST_F(LevelFrameTest, MovesBelowTheFloorAreRaisedToItWhileBeganAndEndedKeepTheRawPoint) {
    // A tall phone, so that the content layer is offset from the screen.
    start({1080, 2340});
    // With an offset of zero, a forgotten conversion between screen and content would go
    // unnoticed.
    ASSERT_GT(GameLayerPositionY, 0);
    seconds(1.5);
    struct Case {
        float y;
        float movedY;
    };
    // The floor is 150 in content coordinates: 40 and 149 are raised to it, 150 sits exactly on
    // it, and 400 passes unchanged. Only the moved point is affected.
    for (const Case& c : {Case{40, 150}, Case{149, 150}, Case{150, 150}, Case{400, 400}}) {
        SCOPED_TRACE(c.y);
        level->heard.clear();
        touch(eng::TouchPhase::Began, onScreen({200, c.y}));
        touch(eng::TouchPhase::Moved, onScreen({210, c.y}));
        touch(eng::TouchPhase::Ended, onScreen({220, c.y}));
        ASSERT_EQ(level->heard.size(), 3u);
        EXPECT_NEAR(level->heard[0].p.y, c.y, 1e-3);
        EXPECT_NEAR(level->heard[1].p.x, 210, 1e-3);
        EXPECT_NEAR(level->heard[1].p.y, c.movedY, 1e-3);
        EXPECT_NEAR(level->heard[2].p.y, c.y, 1e-3);
        // touchPoint is in the level layer's own space.
        EXPECT_NEAR(level->getTouchPoint().y, c.y + GameLayerPositionY, 1e-2);
    }
}

TEST_F(LevelFrameTest, OverlappingLocksHoldUntilTheLaterEnds) {
    start();
    seconds(1.5);
    int callbacks = 0;
    // The short lock ends first, at 0.5 seconds, and must not release the longer one that is still
    // running.
    level->LockInput(0.5f);
    level->LockInput(2, [&] { ++callbacks; });
    struct Probe {
        double at;
        bool heard;
    };
    double now = 0;
    // 0.7 lies after the short lock but inside the long one, 1.9 is just before the long one ends,
    // and 2.1 is just after.
    for (const Probe& probe : {Probe{0.7, false}, Probe{1.9, false}, Probe{2.1, true}}) {
        SCOPED_TRACE(probe.at);
        seconds(probe.at - now);
        // The two touches below take a frame each, so the clock has moved on by 2/60 when the next
        // probe starts. After the probe at 0.7 the next wait is 1.9 - 0.733, about 1.167 seconds.
        now = probe.at + 2.0 / 60;
        level->heard.clear();
        touch(eng::TouchPhase::Began, {300, 600});
        touch(eng::TouchPhase::Ended, {300, 600});
        EXPECT_EQ(!level->heard.empty(), probe.heard);
    }
    // The callback belongs to the long lock and runs once, when that lock ends.
    EXPECT_EQ(callbacks, 1);

    // A forever action on the background locks for good.
    level->getBackground()->runAction(eng::Forever(eng::Delay(1)));
    // Far longer than any lock above, so only the endless action can still be holding the input.
    seconds(30);
    level->heard.clear();
    touch(eng::TouchPhase::Began, {300, 600});
    EXPECT_TRUE(level->heard.empty());
}

TEST_F(LevelFrameTest, InitNamesTheLevelAndPutsTheHudOnTop) {
    start();
    EXPECT_TRUE(level->builtWithFrameReady);
    EXPECT_EQ(count("screen", "TestView"), 1);
    EXPECT_EQ(count("event", "TestViewStart"), 1);
    EXPECT_EQ(count("scene", "TestLevel"), 1);
    // The exit name is the analytics name with "Exit" added, kept in a global.
    EXPECT_EQ(ExitName, "TestViewExit");
    EXPECT_EQ(level->currentTool, 1);
    EXPECT_EQ(level->toolStage, 1);
    ASSERT_NE(level->getSettingPanel(), nullptr);
    EXPECT_EQ(level->getSettingPanel()->getParent(), level);
    // Above the content layer at 0 and the black strip at 10, so neither covers the HUD.
    EXPECT_EQ(level->getSettingPanel()->getLocalZOrder(), 20);
    EXPECT_EQ(level->getBackground()->getParent(), level->getGameLayer());
    // The centre of the 640 by 1136 design area.
    EXPECT_EQ(level->getBackground()->getPosition(), eng::Vec2(320, 568));
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(LevelFrameTest, TheContentLayerAndTheBlackStripFollowTheWindowShape) {
    // The design shape itself, a taller phone and a squarer tablet.
    for (eng::Size window : {eng::Size{640, 1136}, eng::Size{1080, 2340}, eng::Size{1536, 2048}}) {
        SCOPED_TRACE(std::to_string(int(window.width)) + "x" + std::to_string(int(window.height)));
        // Each round builds a new level within the same test, so the director and the globals must
        // go back to their starting state first.
        director().reset();
        resetGlobals();
        start(window);
        eng::Layer* content = level->getGameLayer();
        EXPECT_EQ(content->getParent(), level);
        EXPECT_EQ(content->getLocalZOrder(), 0);
        EXPECT_EQ(content->getScale(), 1.0f);
        EXPECT_EQ(content->getPosition(), eng::Vec2(GameLayerPositionX, GameLayerPositionY));
        eng::Sprite* strip = nullptr;
        // The strip is found by its picture among the level's direct children, not inside the
        // content layer.
        for (auto& child : level->getChildren())
            if (auto* s = dynamic_cast<eng::Sprite*>(child.get()); s && s->getFileName() == "DDBlack_Part.png")
                strip = s;
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->getLocalZOrder(), 10);
        // Anchored at the middle of its top edge and placed at y 0, the strip hangs down from the
        // level's lower edge.
        EXPECT_EQ(strip->getAnchorPoint(), eng::Vec2(0.5f, 1));
        EXPECT_FLOAT_EQ(strip->getPositionX(), ViewResolutionSize.width / screenSize.width * 320);
        EXPECT_EQ(strip->getPositionY(), 0);
    }
}

TEST_F(LevelFrameTest, OnlyALevelThatAsksForItDropsTheRewardListener) {
    QuietListener listener;
    director().setFrameSize({640, 1136});
    AppDelegate::fitScreen();
    // The listener is set before either level is created. The plain level leaves it alone and the
    // second one clears it, which also means that the global no longer points at this local object
    // when the test ends.
    AdNetworkBridge::setRewardListener(&listener);
    auto plain = LevelScene::createLevelScene<TestLevel>();
    EXPECT_EQ(rewardListener, &listener);
    auto first = LevelScene::createLevelScene<FirstLevelLike>();
    EXPECT_EQ(rewardListener, nullptr);
}

TEST_F(LevelFrameTest, TheOpeningTimersFireOnceAndWaitWhileTheDirectorIsPaused) {
    start();
    // Taken right after the scene starts, as the zero point for both timers.
    uint64_t startFrame = director().frameCount();
    seconds(0.5);
    director().pause();
    seconds(3);
    director().resume();
    seconds(5);
    ASSERT_EQ(level->toolEnterFrames.size(), 1u);
    ASSERT_EQ(level->toolOpenFrames.size(), 1u);
    // The frame count goes on during the pause while the timers stand still. Thirty frames run
    // before the pause, 180 pass during it and thirty more are needed after it: 240 in all for a
    // one second timer. The second timer, at 1.5 seconds, comes to 270.
    EXPECT_EQ(level->toolEnterFrames[0] - startFrame, 60u + 180u);
    EXPECT_EQ(level->toolOpenFrames[0] - startFrame, 90u + 180u);
}

TEST_F(LevelFrameTest, ACancelledTouchReachesTheLevelAsAReleaseWithoutATap) {
    start();
    seconds(1.5);
    touch(eng::TouchPhase::Began, {300, 600});
    touch(eng::TouchPhase::Moved, {330, 640});
    touch(eng::TouchPhase::Cancelled, {330, 640});
    EXPECT_EQ(heardWhat(), (std::vector<std::string>{"began", "moved", "cancelled"}));
    EXPECT_NEAR(level->heard.back().p.x, 330, 1e-3);
    // The touch is over: the next one begins afresh.
    touch(eng::TouchPhase::Began, {100, 700});
    EXPECT_EQ(level->heard.back().what, "began");

    // Inside a lock a cancel is ignored as a release would be.
    touch(eng::TouchPhase::Ended, {100, 700});
    // The touch from the check above has been ended first, so this lock meets a fresh one.
    level->LockInput(1);
    level->heard.clear();
    touch(eng::TouchPhase::Began, {300, 600});
    touch(eng::TouchPhase::Cancelled, {300, 600});
    EXPECT_TRUE(level->heard.empty());
}

TEST_F(LevelFrameTest, TheHudHearsTouchesWhateverTheLevelsLockAndTheBackKeyDoesNothing) {
    start();
    seconds(1.5);
    // Five seconds outlast the rest of the test, so the gear is pressed while the level is still
    // locked.
    level->LockInput(5);
    SettingPanel* hud = level->getSettingPanel();
    touch(eng::TouchPhase::Began, hud->gear()->getPosition());
    touch(eng::TouchPhase::Ended, hud->gear()->getPosition());
    EXPECT_TRUE(hud->isOpen());
    EXPECT_TRUE(level->heard.empty());

    eng::Scene* running = director().getRunningScene();
    // The key goes down and up, as in a real press. Checking the pending scene as well catches a
    // change that was asked for but has not happened yet.
    director().queueKey(eng::kKeyBack, true);
    director().queueKey(eng::kKeyBack, false);
    frames(2);
    EXPECT_EQ(director().getRunningScene(), running);
    EXPECT_EQ(director().getPendingScene(), nullptr);
    EXPECT_FALSE(director().hasEnded());
}

TEST_F(LevelFrameTest, ALevelThatCannotBeBuiltLeavesTheRunningSceneInPlace) {
    // A failed init gives null from both creators, so no half-built level or scene is handed out.
    EXPECT_EQ(LevelScene::createLevel<BrokenLevel>(), nullptr);
    EXPECT_EQ(LevelScene::createLevelScene<BrokenLevel>(), nullptr);
    eng::Scene* running = runEmptyScene();
    // Puts the failing creator on level 1, so that startLevel meets the failure by its normal
    // route.
    ScopedLevelRow row(1, &LevelScene::createLevelScene<BrokenLevel>);
    EXPECT_FALSE(startLevel(1));
    frames(1);
    EXPECT_EQ(director().getRunningScene(), running);
}

// The picture of the HUD rolled out, saved for a look; the four items are
// checked by the colour at their centres.
TEST_F(LevelFrameTest, TheHudRolledOutShowsItsFourItemsInARow) {
    start();
    // Set before the panel opens, since the next button is one of the four items checked below.
    NextBtnShow = true;
    level->getSettingPanel()->OpenSettingPanel();
    seconds(2);

    eng::SoftwareRenderer renderer;
    director().setRenderer(&renderer);
    // Draws one picture through the renderer set just above, whose canvas is then read back.
    director().drawScene();
    const eng::Canvas* frame = renderer.frame();
    ASSERT_NE(frame, nullptr);
    std::filesystem::path out = std::filesystem::temp_directory_path() / "wedding-hud-shots";
    std::filesystem::create_directories(out);
    std::string why;
    EXPECT_TRUE(eng::png::save(*frame, (out / "hud_rolled_out.png").string(), &why)) << why;

    SettingPanel* hud = level->getSettingPanel();
    struct Item {
        eng::Sprite* sprite;
        uint32_t rgb;
    };
    // The manifest's fills.
    const Item items[] = {{hud->gear(), 0x6c5ce7}, {hud->home(), 0xf39c12}, {hud->music(), 0x27ae60},
                          {hud->next(), 0xe84393}};
    // Far enough left that the first item passes the spacing check whatever its place.
    float lastX = -1000;
    for (const Item& item : items) {
        SCOPED_TRACE(item.sprite->getFileName());
        eng::Vec2 centre = hud->convertToWorldSpace(item.sprite->getPosition());
        EXPECT_GT(centre.x, lastX + 90);  // side by side, not overlapping
        lastX = centre.x;
        // A point inside the item away from its label.
        eng::Vec2 px = director().convertToUI(centre + eng::Vec2(0, -30));
        uint32_t pixel = frame->pixel(int(px.x), int(px.y));
        // Takes one colour channel as a signed number, so that differences can go either way. For
        // the gear, 0x6c5ce7 shifted by 16 gives 0x6c, or 108, and the tolerance of 40 accepts 68
        // to 148.
        auto channel = [](uint32_t v, int shift) { return int((v >> shift) & 0xff); };
        EXPECT_NEAR(channel(pixel, 16), channel(item.rgb, 16), 40);
        EXPECT_NEAR(channel(pixel, 8), channel(item.rgb, 8), 40);
        EXPECT_NEAR(channel(pixel, 0), channel(item.rgb, 0), 40);
    }
    // The renderer is a local object, so the director must let go of it before the test returns.
    director().setRenderer(nullptr);
}

}  // namespace
