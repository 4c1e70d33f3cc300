// The exit popup over a paused level: its layout on two windows, No
// resuming the level with its pending timers, Yes leaving for the level
// map, More, the touches it keeps from the level and the HUD, the back key,
// and a picture of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ToolLevelFixture.h"
#include "frame/AppDelegate.h"
#include "frame/Exit_PopUp_Ad_View.h"
#include "frame/Globals.h"
#include "frame/SettingPanel.h"
#include "levels/LevelScene.h"
#include "platform/JavaStandIn.h"

namespace {

// A level with one open tool icon that a touch picks up and carries.
class FixtureLevel : public LevelScene {
public:
    FixtureLevel()
        : LevelScene(LevelFrame{.className = "FixtureLevel", .analyticsName = "FixtureView",
                                .backgroundImage = "lodingscreen.png"}) {}

    eng::Sprite* toolIcon = nullptr;
    bool toolInHand = false;
    // Counts every touch callback, on the icon or not, so a touch that slips past the popup shows
    // up even where it hits nothing.
    int touchesHeard = 0;

protected:
    void buildContent() override {
        auto icon = eng::Sprite::create("NB_More.png");
        toolIcon = icon.get();
        toolIcon->setPosition(320, 300);
        gameLayer->addChild(toolIcon, 5);
    }
    void touchBegan(eng::Vec2 p) override {
        ++touchesHeard;
        // Only the start of a touch decides whether the icon is held. A touch that begins beside
        // it and slides over it does not pick it up.
        toolInHand = toolIcon->getBoundingBox().containsPoint(p);
    }
    void touchMoved(eng::Vec2 p) override {
        ++touchesHeard;
        if (toolInHand) toolIcon->setPosition(p);
    }
    void touchEnded(eng::Vec2, TouchEnd) override {
        ++touchesHeard;
        toolInHand = false;
    }
};

// Drives a running level by queued touches and stepped frames, and reads the results back from the
// records. The level and hud pointers do not own anything: they are good only while the scene from
// the latest startLevel is alive.
class ExitPopupTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        platform::JavaStandIn::install();
    }

    // The fixture level, running, past its opening lock and the HUD's guard.
    void startLevel(eng::Size window = {640, 1136}) {
        // The window's size comes first, because fitScreen fits the design to it and the popup is
        // laid out from the width that results.
        director().setFrameSize(window);
        AppDelegate::fitScreen();
        AppDelegate::setMusicStatus(1);
        AppDelegate::setSoundStatus(1);
        auto scene = LevelScene::createLevelScene<FixtureLevel>();
        // The cast relies on the level being the first child of the scene that createLevelScene
        // returns.
        level = static_cast<FixtureLevel*>(scene->getChildren().front().get());
        runScene(scene);
        hud = level->getSettingPanel();
        seconds(1.5);
    }

    // The gear, then Home once the items have rolled out.
    Exit_PopUp_Ad_View* pressHome() {
        // Opens the panel only if it is closed, so a test that opened it beforehand goes straight
        // to Home with no 0.7 s wait.
        if (!hud->isOpen()) {
            tap(hud->gear()->getPosition());
            seconds(0.7);
        }
        // Cleared after the gear, so the caller sees only what Home itself caused.
        records.clear();
        tap(hud->home()->getPosition());
        return newestPopup();
    }

    // Goes through all the children and keeps the last match, since popups closed earlier stay in
    // the panel. Gives null if there is none.
    Exit_PopUp_Ad_View* newestPopup() const {
        Exit_PopUp_Ad_View* found = nullptr;
        for (auto& child : hud->getChildren())
            if (auto* popup = dynamic_cast<Exit_PopUp_Ad_View*>(child.get())) found = popup;
        return found;
    }
    int popupCount() const {
        return int(std::count_if(hud->getChildren().begin(), hud->getChildren().end(), [](auto& child) {
            return dynamic_cast<Exit_PopUp_Ad_View*>(child.get()) != nullptr;
        }));
    }

    // Points come in as world coordinates and are queued as UI ones. One frame is run for each
    // phase, so a tap takes two frames.
    void touch(eng::TouchPhase phase, eng::Vec2 p) {
        director().queueTouch(phase, director().convertToUI(p));
        frames(1);
    }
    void tap(eng::Vec2 p) {
        touch(eng::TouchPhase::Began, p);
        touch(eng::TouchPhase::Ended, p);
    }
    // The popup's buttons hold positions relative to their parent, so they must be converted
    // before they can be touched.
    eng::Vec2 onScreen(eng::Node* node) const { return node->getParent()->convertToWorldSpace(node->getPosition()); }

    // Gives each call as the method, a space and its arguments as JSON, for example
    // "showRectangleBanner [1]", in the order they were made.
    std::vector<std::string> java() const {
        std::vector<std::string> out;
        for (auto& r : records)
            if (r.ev == "java")
                out.push_back(std::get<std::string>(r.field("method")->storage()) + " " + r.field("args")->toJson());
        return out;
    }
    std::vector<std::string> soundOps() const {
        std::vector<std::string> out;
        for (auto& r : records)
            if (r.ev == "sound") out.push_back(std::get<std::string>(r.field("op")->storage()));
        return out;
    }
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (auto& r : records)
            if (r.ev == "event") out.push_back(std::get<std::string>(r.field("name")->storage()));
        return out;
    }
    std::string runningName() const { return eng::Director::get().getRunningScene()->screenName(); }

    FixtureLevel* level = nullptr;
    SettingPanel* hud = nullptr;
};

TEST_F(ExitPopupTest, LaysItsNodesOutOnTheWindowScaledReference) {
    struct Case {
        eng::Size window;
        float winWidth;  // in design units
    };
    // A phone of the design's shape, and a tablet fitted by height.
    for (Case c : {Case{{640, 1136}, 640}, Case{{768, 1024}, 852}}) {
        SCOPED_TRACE(c.winWidth);
        // Both windows run in one test, so the director and the globals are reset before each to
        // drop the paused level and the open popup of the first.
        director().reset();
        resetGlobals();
        startLevel(c.window);
        Exit_PopUp_Ad_View* popup = pressHome();
        ASSERT_NE(popup, nullptr);
        ASSERT_NEAR(director().getWinSize().width, c.winWidth, 0.5);
        const float w = director().getWinSize().width;
        // Positions are given on a 768 by 1024 reference and stretched separately on each axis. On
        // the phone sx is 640 / 768 = 0.833, which puts Yes at x 110; on the tablet it is 1.109
        // and Yes is at about 146.4. The height is 1136 on both, so sy is the same.
        const float sx = w / 768, sy = 1136.0f / 1024;
        // 170.000183 * 1.109375 is 188.594, and lowering it by 90 gives 98.594. The message is
        // lowered by the same 90.
        const float rowY = float(170.000183 * 1136 / 1024 - 90);
        EXPECT_NEAR(rowY, 98.594f, 1e-3);
        EXPECT_EQ(popup->catcher()->getPosition(), eng::Vec2(w / 2, 568));
        EXPECT_NEAR(popup->yes()->getPositionX(), 131.999313f * sx, 1e-3);
        EXPECT_NEAR(popup->more()->getPositionX(), 386.999176f * sx, 1e-3);
        EXPECT_NEAR(popup->no()->getPositionX(), 635.999023f * sx, 1e-3);
        for (eng::Node* button : {popup->yes(), popup->more(), popup->no()})
            EXPECT_NEAR(button->getPositionY(), rowY, 1e-3);
        EXPECT_NEAR(popup->message()->getPositionX(), 382.999146f * sx, 1e-3);
        EXPECT_NEAR(popup->message()->getPositionY(), 323.000122f * sy - 90, 1e-3);
        EXPECT_FLOAT_EQ(popup->message()->getScaleX(), sx);
        EXPECT_FLOAT_EQ(popup->message()->getScaleY(), sy);
        EXPECT_EQ(popup->getLocalZOrder(), 100);
        // The catcher covers the whole window.
        EXPECT_TRUE(popup->catcher()->getBoundingBox().containsPoint({0, 0}));
        EXPECT_TRUE(popup->catcher()->getBoundingBox().containsPoint({w, 1136}));
    }
}

TEST_F(ExitPopupTest, HomePausesTheLevelAndPutsTheRectangleBannerUp) {
    startLevel();
    Exit_PopUp_Ad_View* popup = pressHome();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(open_check, 1);
    EXPECT_TRUE(director().isPaused());
    // The pause must leave the event dispatcher on, or the popup's own buttons could not be
    // pressed.
    EXPECT_TRUE(director().eventDispatcher().isEnabled());
    // The whole list is compared, so the order counts and an extra call fails the test.
    EXPECT_EQ(java(), (std::vector<std::string>{"showIconAd [0,1136,0,0]", "hideBanner []", "showRectangleBanner [1]"}));
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(ExitPopupTest, NoLateResumesTheLevelWithItsPendingTimerKeepingItsRemainingTime) {
    startLevel();
    // The panel is opened before the timer starts. Otherwise pressHome would wait 0.7 s for the
    // items and the 0.5 s timer would fire before the pause.
    tap(hud->gear()->getPosition());
    seconds(0.7);
    uint64_t firedAt = 0;
    level->LockInput(0.5f, [&] { firedAt = director().frameCount(); });
    seconds(0.2);
    Exit_PopUp_Ad_View* popup = pressHome();
    ASSERT_NE(popup, nullptr);
    // Far longer than the timer had left, so if paused frames still counted it would have fired by
    // now.
    seconds(10);
    EXPECT_EQ(firedAt, 0u);

    records.clear();
    tap(onScreen(popup->no()));
    // The tap ran two frames, so the level resumed within a frame of this count. The tolerance of
    // 2 below takes that in.
    const uint64_t noAt = director().frameCount() - 1;
    EXPECT_EQ(open_check, 0);
    EXPECT_FALSE(director().isPaused());
    EXPECT_EQ(soundOps(), (std::vector<std::string>{"resumeall", "musicresume"}));
    EXPECT_EQ(java(), (std::vector<std::string>{"bannerAdTop []", "rectangleBannerHide []", "showIconAd [0,1136,0,0]"}));
    // No moves every part of the popup to the parking point, the catcher too, so that it no longer
    // covers the window.
    for (eng::Node* node : {static_cast<eng::Node*>(popup->catcher()), static_cast<eng::Node*>(popup->yes()),
                            static_cast<eng::Node*>(popup->no()), static_cast<eng::Node*>(popup->more()),
                            static_cast<eng::Node*>(popup->message())})
        EXPECT_EQ(node->getPosition(), Exit_PopUp_Ad_View::kParked);

    seconds(0.5);
    ASSERT_NE(firedAt, 0u);
    // The timer ran about 0.2 s before Home, which leaves 0.3 * 60 = 18 frames. A timer restarted
    // by the resume would need 30 and fail.
    EXPECT_NEAR(double(firedAt - noAt), 0.3 * 60, 2);  // 0.3 s of its 0.5 s were left

    // The parked popup stays and takes nothing; a later Home builds another.
    seconds(1);
    EXPECT_EQ(popupCount(), 1);
    Exit_PopUp_Ad_View* second = pressHome();
    EXPECT_NE(second, popup);
    EXPECT_EQ(popupCount(), 2);
    EXPECT_EQ(open_check, 1);
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(ExitPopupTest, YesLogsTheLevelsExitAndLeavesForTheLevelMapEvenWhenTheFingerSlidesOff) {
    // The second round lifts the finger at (320, 900), far from the button, and must end just like
    // the first: once pressed, Yes cannot be called off by sliding away.
    for (bool slidesOff : {false, true}) {
        SCOPED_TRACE(slidesOff);
        director().reset();
        startLevel();
        Exit_PopUp_Ad_View* popup = pressHome();
        ASSERT_NE(popup, nullptr);
        records.clear();
        eng::Vec2 yes = onScreen(popup->yes());
        touch(eng::TouchPhase::Began, yes);
        if (slidesOff) touch(eng::TouchPhase::Moved, {320, 900});
        touch(eng::TouchPhase::Ended, slidesOff ? eng::Vec2{320, 900} : yes);
        EXPECT_EQ(open_check, 0);
        EXPECT_FALSE(director().isPaused());
        std::vector<std::string> ops = soundOps();
        // Checked first, because the next line steps three entries into the list. Only the start
        // is compared, so sounds from the level map after these do not matter.
        ASSERT_GE(ops.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(ops.begin(), ops.begin() + 3),
                  (std::vector<std::string>{"stopall", "resumeall", "musicresume"}));
        std::vector<std::string> calls = java();
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 2),
                  (std::vector<std::string>{"interstitialAd []", "rectangleBannerHide []"}));
        std::vector<std::string> seen = events();
        // Exactly one, so a touch that starts and ends on Yes must not log the exit twice.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), "FixtureViewExit"), 1);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), "FixtureViewExit");  // before the map's own
        EXPECT_EQ(runningName(), "LevelScreen");
        EXPECT_EQ(errorCount(), 0);
    }
}

TEST_F(ExitPopupTest, MoreOpensTheMoreAppsPageAndThePopupStaysUntilNo) {
    startLevel();
    Exit_PopUp_Ad_View* popup = pressHome();
    ASSERT_NE(popup, nullptr);
    records.clear();
    tap(onScreen(popup->more()));
    EXPECT_EQ(java(), std::vector<std::string>{"moreApps []"});
    EXPECT_EQ(open_check, 1);
    EXPECT_TRUE(director().isPaused());
    tap(onScreen(popup->no()));
    EXPECT_FALSE(director().isPaused());
    // The records still hold the tap on More, so entry 0 is moreApps and entry 1 is the first call
    // made by No.
    EXPECT_EQ(java()[1], "bannerAdTop []");
}

TEST_F(ExitPopupTest, WhileItIsUpNoTouchOrKeyReachesTheLevelOrTheHud) {
    startLevel();
    Exit_PopUp_Ad_View* popup = pressHome();
    ASSERT_NE(popup, nullptr);
    const eng::Vec2 iconAt = level->toolIcon->getPosition();
    // The count is compared before and after instead of with 0, since the taps on the gear and
    // Home may have been heard too.
    const int heardBefore = level->touchesHeard;
    const float w = director().getWinSize().width;
    // The open tool icon, the gear, the window's corners.
    for (eng::Vec2 p : {onScreen(level->toolIcon), hud->gear()->getPosition(), eng::Vec2{1, 1},
                        eng::Vec2{w - 1, 1135}}) {
        SCOPED_TRACE(p.x);
        touch(eng::TouchPhase::Began, p);
        // Each touch also moves, so an icon picked up by mistake would be carried off and fail the
        // position check below.
        touch(eng::TouchPhase::Moved, p + eng::Vec2{40, 60});
        touch(eng::TouchPhase::Ended, p + eng::Vec2{40, 60});
    }
    // The key goes down and up within one frame. It must neither close the popup nor leave the
    // level.
    director().queueKey(eng::kKeyBack, true);
    director().queueKey(eng::kKeyBack, false);
    frames(1);
    EXPECT_EQ(level->touchesHeard, heardBefore);
    EXPECT_FALSE(level->toolInHand);
    EXPECT_EQ(level->toolIcon->getPosition(), iconAt);
    EXPECT_TRUE(hud->isOpen());  // the gear was not pressed
    EXPECT_EQ(open_check, 1);
    EXPECT_TRUE(director().isPaused());
    EXPECT_EQ(runningName(), "FixtureLevel");

    // After No the same touch on the icon reaches the level again.
    tap(onScreen(popup->no()));
    // Read after the tap on No, so that this tap cannot pass for the touch on the icon.
    const int heardAfterNo = level->touchesHeard;
    touch(eng::TouchPhase::Began, onScreen(level->toolIcon));
    // The start of the touch does not move the icon, so this target is 40 right and 60 up from
    // where it stood.
    touch(eng::TouchPhase::Moved, onScreen(level->toolIcon) + eng::Vec2{40, 60});
    EXPECT_GT(level->touchesHeard, heardAfterNo);
    // The touch is never ended here, since lifting the finger would clear toolInHand.
    EXPECT_TRUE(level->toolInHand);
    EXPECT_NE(level->toolIcon->getPosition(), iconAt);
}

TEST_F(ExitPopupTest, APictureOfThePopupOverThePausedLevel) {
    startLevel();
    ASSERT_NE(pressHome(), nullptr);
    // One more frame with the popup up before the picture is taken; the director is paused by
    // then.
    frames(1);
    expectShotSaved("exit_popup.png");
    EXPECT_EQ(errorCount(), 0);
}

}  // namespace
