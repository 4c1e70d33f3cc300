// The between-level loader: the level after the one played (21 wraps to 1)
// 3 s after entry, its ad calls in order, the review prompt once per visit,
// the icon ad, the two buttons, the logo fills, and a picture of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolLevelFixture.h"
#include "frame/AppDelegate.h"
#include "frame/Globals.h"
#include "frame/LevelTable.h"
#include "frame/LoadingScreen.h"
#include "frame/Placement.h"
#include "frame/SettingPanel.h"
#include "levels/LevelScene.h"
#include "platform/JavaStandIn.h"

namespace {

// A level with nothing in it but the frame.
class FixtureLevel : public LevelScene {
public:
    // The class name is what the running scene reports, and the analytics name shows up in the
    // "FixtureViewStart" event that the last flow test counts.
    FixtureLevel()
        : LevelScene(LevelFrame{.className = "FixtureLevel", .analyticsName = "FixtureView",
                                .backgroundImage = "lodingscreen.png"}) {}
};

class LoaderTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        standIn = &platform::JavaStandIn::install();
    }

    // The records are cleared before the scene is built, so calls made while building count as
    // well as those made on entry. The loader belongs to its scene, so the pointer is good only
    // until the next level or a director reset takes that scene away.
    LoadingScreen* openLoader(eng::Size window = {640, 1136}) {
        director().setFrameSize(window);
        AppDelegate::fitScreen();
        records.clear();
        auto scene = LoadingScreen::createScene();
        auto* loader = static_cast<LoadingScreen*>(scene->getChildren().front().get());
        runScene(scene);
        return loader;
    }

    std::string runningName() const { return eng::Director::get().getRunningScene()->screenName(); }

    // Press and release take a frame each; tests that time a delay from the press have to count
    // both.
    void touchAt(eng::Vec2 p) {
        eng::Vec2 view = director().convertToUI(p);
        director().queueTouch(eng::TouchPhase::Began, view);
        frames(1);
        director().queueTouch(eng::TouchPhase::Ended, view);
        frames(1);
    }

    // Java calls as "method args", and scene changes as "scene NAME".
    std::vector<std::string> javaAndScenes() const {
        std::vector<std::string> out;
        for (auto& r : records) {
            if (r.ev == "java")
                out.push_back(std::get<std::string>(r.field("method")->storage()) + " " + r.field("args")->toJson());
            if (r.ev == "scene") out.push_back("scene " + std::get<std::string>(r.field("name")->storage()));
        }
        return out;
    }

    // Kept so that a test can choose the answer Java gives; it has to be set before the loader
    // opens, because the loader asks on entry.
    platform::JavaStandIn* standIn = nullptr;
};

TEST_F(LoaderTest, ThreeSecondsInTheLevelAfterThePlayedOneStarts) {
    struct Case {
        int played;
        int next;
    };
    // The last pair is the wrap: after level 21 comes 1, not 22.
    for (Case c : {Case{7, 8}, Case{1, 2}, Case{20, 21}, Case{21, 1}}) {
        SCOPED_TRACE(c.played);
        // SetUp() runs once for the whole loop, so each turn clears the director itself before it
        // opens a new loader.
        director().reset();
        ScopedLevelRow row(c.next, &LevelScene::createLevelScene<FixtureLevel>);
        WhichLevel = c.played;
        openLoader();
        // The change is due at 3 s, so 2.9 s and 3.1 s lie on either side. WhichLevel must still
        // hold the played level at the first check.
        seconds(2.9);
        EXPECT_EQ(runningName(), "LoadingScreen");
        EXPECT_EQ(WhichLevel, c.played);
        seconds(0.2);
        EXPECT_EQ(runningName(), "FixtureLevel");
        EXPECT_EQ(WhichLevel, c.next);
        EXPECT_EQ(errorCount(), 0);
    }
}

TEST_F(LoaderTest, ALevelNotInTheGameChangesNothing) {
    // An empty row, whichever levels have joined the table.
    ScopedLevelRow row(5, nullptr);
    WhichLevel = 4;
    openLoader();
    seconds(3.5);
    // The number moves on from 4 to 5 even though level 5 cannot start; it is the scene that
    // stays.
    EXPECT_EQ(WhichLevel, 5);
    EXPECT_EQ(runningName(), "LoadingScreen");
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(LoaderTest, AdCallsComeInOrderAtEntryAndAtTheEnd) {
    ScopedLevelRow row(9, &LevelScene::createLevelScene<FixtureLevel>);
    WhichLevel = 8;
    openLoader();
    // No answer was set for isIconLoaded, so the icon ad gets the empty box at the bottom edge.
    const std::vector<std::string> atEntry{"hideBanner []", "interstitialAd []", "isIconLoaded []",
                                           "showIconAd [0,1136,0,0]", "scene LoadingScreen"};
    EXPECT_EQ(javaAndScenes(), atEntry);
    records.clear();
    seconds(3.1);
    std::vector<std::string> seen = javaAndScenes();
    // The new level makes Java calls of its own, so only the loader's three are compared. Had
    // there been fewer, the list would be filled up with empty strings and the comparison would
    // fail.
    seen.resize(3);
    EXPECT_EQ(seen, (std::vector<std::string>{"rectangleBannerHide []", "bannerAdTop []", "showIconAd [0,1136,0,0]"}));
    EXPECT_EQ(javaAndScenes().back(), "scene FixtureLevel");
}

TEST_F(LoaderTest, ALoadedIconAdIsFramedAndShownElseHiddenWithTheFrameParked) {
    LoadingScreen* loader = openLoader();
    // Parked far outside the 640 x 1136 design area, and still there 2.5 s later.
    EXPECT_EQ(loader->iconFrame()->getPosition(), eng::Vec2(7200, 8400));
    EXPECT_EQ(javaCalls("showIconAd"), 1);  // the hiding call
    seconds(2.5);
    EXPECT_EQ(loader->iconFrame()->getPosition(), eng::Vec2(7200, 8400));

    director().reset();
    standIn->setAnswer("isIconLoaded", "YES");
    loader = openLoader();
    // The frame is centred 11 units lower than the ad box, at y 84 against 95. Java measures the
    // box from the top of the screen, the frame is placed from the bottom.
    EXPECT_EQ(loader->iconFrame()->getPosition(), eng::Vec2(92, 84));
    EXPECT_FLOAT_EQ(loader->iconFrame()->getScale(), scaleS());
    // A 100 x 100 box centred on (92, 95): left 42, top 1136 - 145.
    std::vector<std::string> seen = javaAndScenes();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "showIconAd [42,991,100,100]"), seen.end());
    seconds(0.5);
    // Half a second in, the frame has grown by a twentieth over its resting scale.
    EXPECT_NEAR(loader->iconFrame()->getScale(), 1.05f * scaleS(), 1e-3);
}

TEST_F(LoaderTest, TheReviewPromptIsAskedOnceAboutASecondInOnlyWhileRateUsManageIsSet) {
    // The director is reset for each value, so the second loader starts its own count of the
    // seconds.
    for (bool rateUs : {false, true}) {
        SCOPED_TRACE(rateUs);
        director().reset();
        RateUsManage = rateUs;
        openLoader();
        seconds(0.9);
        EXPECT_EQ(javaCalls("Review_Popup"), 0);
        seconds(0.2);
        EXPECT_EQ(javaCalls("Review_Popup"), rateUs ? 1 : 0);
        // This reaches 2.8 s, long enough to show that the prompt does not come again and short of
        // the 3 s at which the loader moves on.
        seconds(1.7);
        EXPECT_EQ(javaCalls("Review_Popup"), rateUs ? 1 : 0);
    }
}

TEST_F(LoaderTest, MoreOpensTheMoreAppsPageAFifthAndATenthLaterForEachTap) {
    // Taller than the design: the button above 1136 is on screen.
    LoadingScreen* loader = openLoader({640, 1500});
    // The rest of the test makes sense only if the button is on screen, so a view that is too low
    // stops it here.
    ASSERT_GT(director().getWinSize().height, 1264 + 70);
    touchAt(loader->more()->getPosition());
    frames(4);
    touchAt(loader->more()->getPosition());  // 0.1 s after the first
    EXPECT_EQ(plays("click_btn.mp3"), 2);
    seconds(0.1);
    // The delay is 0.3 s from each press. The first press is in frame 1 and the second in frame 7.
    // This check comes after frame 14, 13 frames or 0.22 s after the first press; the next two
    // come after frames 20 and 26, each 19 frames or 0.32 s after one of the presses.
    EXPECT_EQ(javaCalls("moreApps"), 0);
    seconds(0.1);
    EXPECT_EQ(javaCalls("moreApps"), 1);
    seconds(0.1);
    EXPECT_EQ(javaCalls("moreApps"), 2);
    EXPECT_EQ(javaCalls("showVideoSponsorAdsMethod"), 0);
}

TEST_F(LoaderTest, TheVideoButtonOpensTheSponsorPageAndATouchOnBothButtonsPressesBoth) {
    LoadingScreen* loader = openLoader({640, 1500});
    touchAt(loader->video()->getPosition());
    EXPECT_EQ(plays("chat.mp3"), 1);
    // Unlike the more button, this one calls Java without a delay.
    EXPECT_EQ(javaCalls("showVideoSponsorAdsMethod"), 1);
    EXPECT_EQ(plays("click_btn.mp3"), 0);

    records.clear();
    // With both buttons on one spot a single touch reaches the two of them, so neither keeps it
    // from the other. The 0.4 s covers the more button's delay.
    loader->video()->setPosition(loader->more()->getPosition());
    touchAt(loader->more()->getPosition());
    seconds(0.4);
    EXPECT_EQ(plays("click_btn.mp3"), 1);
    EXPECT_EQ(plays("chat.mp3"), 1);
    EXPECT_EQ(javaCalls("moreApps"), 1);
    EXPECT_EQ(javaCalls("showVideoSponsorAdsMethod"), 1);
}

TEST_F(LoaderTest, TheTwoFillsTakeTurnsFillingTheLogoFromTheBottom) {
    LoadingScreen* loader = openLoader();
    eng::ProgressTimer* first = loader->fill(1);
    eng::ProgressTimer* second = loader->fill(2);
    EXPECT_EQ(first->getParent(), loader->logo());
    EXPECT_EQ(first->getPosition(), eng::Vec2(loader->logo()->getContentSize().width / 2,
                                              loader->logo()->getContentSize().height / 2));
    // One fill takes 0.7 s, so 0.35 s is halfway. The tolerance of 5 leaves room for the frame
    // steps, about 2.4 percent each.
    seconds(0.35);
    EXPECT_EQ(first->getLocalZOrder(), 2);
    EXPECT_EQ(second->getLocalZOrder(), 1);
    EXPECT_NEAR(first->getPercentage(), 50, 5);
    EXPECT_EQ(first->visibleFraction().minY(), 0);  // grows up from the bottom edge
    seconds(0.7);
    // At 1.05 s the second fill is halfway up and lies in front. The first stays full behind it
    // until its next turn, which is halfway at 1.75 s.
    EXPECT_EQ(first->getLocalZOrder(), 1);
    EXPECT_EQ(second->getLocalZOrder(), 2);
    EXPECT_NEAR(second->getPercentage(), 50, 5);
    EXPECT_FLOAT_EQ(first->getPercentage(), 100);
    seconds(0.7);
    EXPECT_NEAR(first->getPercentage(), 50, 5);
}

TEST_F(LoaderTest, NextAtALevelEndLeadsThroughTheLoaderToTheFollowingLevel) {
    // Only level 3 needs a row: the loader looks it up, while the level played before it is built
    // directly.
    ScopedLevelRow row(3, &LevelScene::createLevelScene<FixtureLevel>);
    director().setFrameSize({640, 1136});
    AppDelegate::fitScreen();
    WhichLevel = 2;
    auto scene = LevelScene::createLevelScene<FixtureLevel>();
    auto* level = static_cast<FixtureLevel*>(scene->getChildren().front().get());
    runScene(scene);
    seconds(1.5);
    // What a level's end does to the HUD.
    NextBtnShow = true;
    level->getSettingPanel()->OpenSettingPanel();
    seconds(1);
    // Both levels use the same class and so log the same start event. Clearing here leaves only
    // the start of the level after the loader to be counted.
    records.clear();
    touchAt(level->getSettingPanel()->next()->getPosition());
    EXPECT_EQ(runningName(), "LoadingScreen");
    EXPECT_FALSE(NextBtnShow);
    seconds(3.1);
    EXPECT_EQ(runningName(), "FixtureLevel");
    EXPECT_EQ(WhichLevel, 3);
    int starts = 0;
    for (auto& r : records)
        starts += r.ev == "event" && std::get<std::string>(r.field("name")->storage()) == "FixtureViewStart";
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(LoaderTest, APictureOfTheLoader) {
    openLoader();
    // At 1.2 s the second fill is about 70 percent up, 0.5 s into its 0.7 s, so the picture shows
    // both fills.
    seconds(1.2);
    expectShotSaved("loader.png");
    EXPECT_EQ(errorCount(), 0);
}

}  // namespace
