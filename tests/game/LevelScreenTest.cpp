// The level map: its opening, house taps, locks, Home and the start of the
// tapped level.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/ScrollView.h"
#include "frame/AdNetworkBridge.h"
#include "frame/AppDelegate.h"
#include "frame/LevelScreen.h"
#include "frame/LevelTable.h"
#include "frame/RewardedAdListener.h"
#include "platform/JavaStandIn.h"

namespace {

using eng::Vec2;

// The name goes on the layer, not on the scene, yet it is what the "scene" records report, so the
// tests can tell that this scene has started.
eng::Ptr<eng::Scene> fixtureLevelScene() {
    auto scene = eng::Scene::create();
    auto layer = eng::Layer::create();
    layer->setName("FixtureLevel");
    scene->addChild(layer);
    return scene;
}

class Listener : public RewardedAdListener {
public:
    void onRewardAdLoaded() override {}
    void onRewardAdFailedToLoad() override {}
    void onUserEarnedReward() override {}
};

class LevelMap : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        platform::JavaStandIn::install();
        useWindow(640, 1136);
    }

    // fitScreen() takes no size, so the new frame size has to be set before it. Call this before
    // openMap(), as the tap cases below do.
    void useWindow(float w, float h) {
        director().setFrameSize({w, h});
        AppDelegate::fitScreen();
    }

    // The flag picks how the map opens: true glides down from the top, false starts at the offset
    // in scroll_percentage_store. Opening clears the flag, so it is set again for each map. The
    // map returned belongs to the running scene, so the pointer must not be used once another
    // scene has replaced it.
    LevelScreen* openMap(bool fromTitle) {
        IscomeFromMS = fromTitle;
        eng::Scene* scene = runScene(LevelScreen::createScene());
        return static_cast<LevelScreen*>(scene->getChildren().front().get());
    }

    // Where house n's centre is on the screen now.
    Vec2 housePoint(LevelScreen* map, int n) const {
        // The position is relative to the house's parent, and converting through that parent
        // brings in the scroll. The result goes stale as soon as the map moves.
        eng::Sprite* house = map->house(n);
        return house->getParent()->convertToWorldSpace(house->getPosition());
    }

    // Queues one phase in view coordinates and runs the frame that delivers it, so a still tap
    // takes two frames and a press that moves takes three.
    void touch(eng::TouchPhase phase, Vec2 design) {
        director().queueTouch(phase, director().convertToUI(design));
        frames(1);
    }
    void press(Vec2 start, Vec2 end) {
        touch(eng::TouchPhase::Began, start);
        if (!(start == end)) touch(eng::TouchPhase::Moved, end);
        touch(eng::TouchPhase::Ended, end);
    }
    void tap(Vec2 p) { press(p, p); }

    // The Java methods called, then the scenes that started, in order.
    std::vector<std::string> javaAndScenes() const {
        // A single pass keeps both kinds in the order they were recorded, so a test can check that
        // the ad calls come before the scene.
        std::vector<std::string> out;
        for (auto& r : records) {
            if (r.ev == "java") out.push_back(std::get<std::string>(r.field("method")->storage()));
            if (r.ev == "scene") out.push_back("scene " + std::get<std::string>(r.field("name")->storage()));
        }
        return out;
    }
};

TEST_F(LevelMap, OpeningClearsTheFlowFlagsAndTellsAdsAndAnalytics) {
    Listener listener;
    AdNetworkBridge::setRewardListener(&listener);
    // Set against the expected result, so that the check below shows the opening cleared it.
    NextBtnShow = true;
    openMap(true);
    EXPECT_EQ(rewardListener, nullptr);
    EXPECT_FALSE(NextBtnShow);
    EXPECT_FALSE(IscomeFromMS);
    std::vector<std::string> seen;
    for (auto& r : records) {
        if (r.ev == "java") seen.push_back(std::get<std::string>(r.field("method")->storage()) + " " +
                                           r.field("args")->toJson());
        if (r.ev == "screen" || r.ev == "event" || r.ev == "scene")
            seen.push_back(r.ev + " " + std::get<std::string>(r.field("name")->storage()));
    }
    // The whole list is compared, so an extra call, a missing one or a changed order fails. The
    // icon ad gets a box without width or height at y 1136.
    EXPECT_EQ(seen, (std::vector<std::string>{"hideBanner []", "showIconAd [0,1136,0,0]", "screen LevelScreen",
                                              "event LevelScreen", "scene LevelScreen"}));
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(LevelMap, FromTheTitleTheMapGlidesFromItsTopToHouse1) {
    LevelScreen* map = openMap(true);
    eng::ScrollView* view = map->mapView();
    // The map is 6800 high and the window 1136, so -5664 is the lowest offset and shows the map's
    // top end. Offset 0 shows the bottom end, where house 1 stands.
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 1136 - 6800));
    EXPECT_FALSE(view->isTouchEnabled());
    seconds(1.5);
    EXPECT_FALSE(view->isTouchEnabled());
    EXPECT_TRUE(map->isLocked());
    // The lock ends between 1.5 s and 1.6 s while the glide runs on, so the map takes touches
    // while it still moves.
    seconds(0.1);
    EXPECT_TRUE(view->isTouchEnabled());
    EXPECT_FALSE(map->isLocked());
    EXPECT_LT(view->getContentOffset().y, 0);  // still gliding
    seconds(1);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));
    // House 1 stands at (310, 735) on the map; at offset 0 it shows 130 further left, at x 180.
    Vec2 house1 = housePoint(map, 1);
    EXPECT_NEAR(house1.x, 180, 1e-3);
    EXPECT_NEAR(house1.y, 735, 1e-3);
}

TEST_F(LevelMap, AFingerOnTheGlidingMapStopsTheGlideAndDragsIt) {
    LevelScreen* map = openMap(true);
    // Two seconds fall after the lock has ended and before the glide has.
    seconds(2);
    eng::ScrollView* view = map->mapView();
    Vec2 before = view->getContentOffset();
    touch(eng::TouchPhase::Began, {320, 600});
    touch(eng::TouchPhase::Moved, {320, 560});
    // The finger rests before it lifts. A second later the offset must still be exactly the 40
    // units dragged, 600 to 560, with nothing added by the glide or the release.
    seconds(0.2);
    touch(eng::TouchPhase::Ended, {320, 560});
    seconds(1);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, before.y - 40);
    EXPECT_EQ(WhichLevel, 1);  // a drag is not a tap
    // A tap on house 1 would also leave WhichLevel at 1, so the missing sound is what shows that
    // no house was taken.
    EXPECT_EQ(plays("particle 1.mp3"), 0);
}

TEST_F(LevelMap, ATapSelectsTheHouseUnderItWhenItMovedLessThanTheSlop) {
    // Each case gives the window, the stored offset and the press. House 9, at (353, 3021) on the
    // map, shows at 353 - 130 = 223 and 3021 - 2000 = 1021. On the tall screen house 1 at offset
    // -800 shows at 735 + 125 - 800 = 60, below the frame's lower edge at 125, so only the part of
    // it above that edge can be tapped.
    struct Case {
        const char* what;
        Vec2 window;
        float offsetY;
        Vec2 start, end;
        int selected;  // 0: none
    };
    // On 640 x 1136 a content point shows at content + (-130, 0) + offset.
    const Case cases[] = {
        {"still finger on house 1", {640, 1136}, 0, {180, 735}, {180, 735}, 1},
        {"moved 9.9 units", {640, 1136}, 0, {180, 735}, {189.9f, 735}, 1},
        {"moved 10 units", {640, 1136}, 0, {180, 735}, {190, 735}, 0},
        {"between houses", {640, 1136}, 0, {400, 800}, {400, 800}, 0},
        {"house 9 with the map scrolled", {640, 1136}, -2000, {223, 1021}, {223, 1021}, 9},
        {"house 11 with the map scrolled further", {640, 1136}, -2900, {487, 580}, {487, 580}, 11},
        // On 1080 x 2340 the frame is drawn at y 125-1261, and the content
        // shows 125 units higher: house 2 stands at (484, 1211).
        {"tall screen, house 2's lower wall", {1080, 2340}, 0, {484, 1120}, {484, 1120}, 2},
        {"tall screen, house 2 above the design height", {1080, 2340}, 0, {484, 1200}, {484, 1200}, 2},
        {"tall screen, house 2's roof above the frame", {1080, 2340}, 0, {484, 1290}, {484, 1290}, 0},
        // Scrolled so that house 1 would stand at (180, 60), in the black band.
        {"tall screen, the band under the frame", {1080, 2340}, -800, {180, 60}, {180, 60}, 0},
        {"tall screen, house 1 just inside the frame", {1080, 2340}, -800, {180, 140}, {180, 140}, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        useWindow(c.window.x, c.window.y);
        // No house has number 0, so a press that selects nothing can be told from a tap on house
        // 1.
        WhichLevel = 0;
        // Holds the scroll offset in map units, zero or negative, and not a percentage.
        scroll_percentage_store = int(c.offsetY);
        openMap(false);
        press(c.start, c.end);
        EXPECT_EQ(WhichLevel, c.selected);
        EXPECT_EQ(plays("particle 1.mp3"), c.selected ? 1 : 0);
        // The sounds are counted from the records, so each case has to start with none.
        records.clear();
    }
}

TEST_F(LevelMap, EveryHouseCanBeTappedOnceScrolledTo) {
    // Where the houses stand on the map, y up from its bottom end.
    const Vec2 houses[] = {
        {310, 735},  {614, 1086}, {229, 1325}, {625, 1659}, {677, 2209}, {327, 1980}, {290, 2478},
        {604, 2717}, {353, 3021}, {167, 3368}, {617, 3412}, {614, 4012}, {261, 4178}, {652, 4414},
        {261, 4636}, {444, 4918}, {707, 5096}, {283, 5362}, {636, 5602}, {259, 5914}, {599, 6124},
    };
    // The table below is read by level number, so it needs an entry for each level up to
    // kLastLevel.
    for (int n = 1; n <= kLastLevel; ++n) {
        SCOPED_TRACE(n);
        Vec2 house = houses[n - 1];
        // Scrolled so that the house shows at mid-height, within the map's ends.
        scroll_percentage_store = int(std::clamp(568 - house.y, 1136.0f - 6800, 0.0f));
        WhichLevel = 0;
        openMap(false);
        // The point comes from the table and not from housePoint(), so a house that has been moved
        // away from its listed place fails here.
        tap({house.x - 130, house.y + float(scroll_percentage_store)});
        EXPECT_EQ(WhichLevel, n);
    }
}

// The tap lands 40 units each way from house 1's centre but only 10 from house 2's, so being
// nearer does not decide it.
TEST_F(LevelMap, WhereTwoHousesOverlapTheLowerNumberWins) {
    LevelScreen* map = openMap(false);
    map->house(2)->setPosition(map->house(1)->getPosition() + Vec2(50, 50));
    tap(housePoint(map, 1) + Vec2(40, 40));
    EXPECT_EQ(WhichLevel, 1);
}

TEST_F(LevelMap, AHouseTapSavesTheOffsetAndStartsItsLevelAfterTheAds) {
    ScopedLevelRow row(12, fixtureLevelScene);
    LevelScreen* map = openMap(false);
    map->mapView()->setContentOffset({0, -3700.7f});
    // Drops the Java calls made by opening the map, so that the lists below hold only what the tap
    // causes.
    records.clear();
    tap(housePoint(map, 12));
    EXPECT_EQ(WhichLevel, 12);
    EXPECT_EQ(scroll_percentage_store, -3700);  // cut toward zero
    EXPECT_FALSE(map->mapView()->isTouchEnabled());
    EXPECT_EQ(plays("particle 1.mp3"), 1);
    // The ads and the scene change are due together, after this check and before the next one.
    seconds(0.35);
    EXPECT_TRUE(javaAndScenes().empty());
    seconds(0.1);  // 0.4 s after the tap
    EXPECT_EQ(javaAndScenes(),
              (std::vector<std::string>{"interstitialAd", "bannerAdTop", "scene FixtureLevel"}));

    // Back from the level through the exit popup: the map where it was left.
    records.clear();
    // The old map went with its scene, so the pointer is taken afresh. This one starts at the
    // whole number that was stored, without a glide or a lock.
    map = openMap(false);
    EXPECT_EQ(map->mapView()->getContentOffset(), Vec2(0, -3700));
    EXPECT_TRUE(map->mapView()->isTouchEnabled());
    EXPECT_FALSE(map->isLocked());
    tap(housePoint(map, 13));
    EXPECT_EQ(WhichLevel, 13);
}

TEST_F(LevelMap, TapsDoNothingWhileTheMapIsLocked) {
    ScopedLevelRow notInTheGame(1, nullptr);  // the map stays after the tap on house 1
    LevelScreen* map = openMap(true);
    seconds(1.5);
    tap(housePoint(map, 20));  // within the first 1.55 s
    EXPECT_EQ(WhichLevel, 1);
    EXPECT_EQ(plays("particle 1.mp3"), 0);

    seconds(1.5);
    tap(housePoint(map, 1));
    // WhichLevel was 1 before this tap too, so the sound count is the real evidence that house 1
    // was accepted.
    EXPECT_EQ(WhichLevel, 1);
    EXPECT_EQ(plays("particle 1.mp3"), 1);
    seconds(1.5);  // within 2 s of the house tap
    tap(housePoint(map, 2));
    EXPECT_EQ(WhichLevel, 1);
    EXPECT_EQ(plays("particle 1.mp3"), 1);
    // Home obeys the same lock as the houses.
    tap(map->home()->getPosition());
    EXPECT_EQ(plays("click_btn.mp3"), 0);
}

TEST_F(LevelMap, AHouseWhoseLevelCannotStartLeavesTheMapScrolling) {
    ScopedLevelRow notInTheGame(2, nullptr);
    LevelScreen* map = openMap(false);
    tap(housePoint(map, 2));
    // The choice is stored at the tap, before it is known whether the level can start, and it
    // stays when the start fails.
    EXPECT_EQ(WhichLevel, 2);
    seconds(2);
    EXPECT_EQ(director().getRunningScene()->screenName(), "LevelScreen");
    EXPECT_TRUE(map->mapView()->isTouchEnabled());
    EXPECT_FALSE(map->isLocked());
    tap(housePoint(map, 1));
    EXPECT_EQ(WhichLevel, 1);
}

TEST_F(LevelMap, HomeReactsOnceAndReturnsToTheTitleWithoutAdCalls) {
    LevelScreen* map = openMap(false);
    records.clear();
    Vec2 home = map->home()->getPosition();
    // Home acts on the press itself, so the sound, the lock and the stopped scrolling are checked
    // before the finger lifts.
    touch(eng::TouchPhase::Began, home);
    EXPECT_EQ(plays("click_btn.mp3"), 1);
    EXPECT_EQ(map->home()->getOpacity(), 254);
    EXPECT_TRUE(map->isLocked());
    EXPECT_FALSE(map->mapView()->isTouchEnabled());
    touch(eng::TouchPhase::Ended, home);
    tap(home);
    EXPECT_EQ(plays("click_btn.mp3"), 1);
    seconds(0.5);
    // Checked before the title opens, because the title makes Java calls of its own when it does.
    EXPECT_TRUE(javaAndScenes().empty());
    seconds(0.1);  // 0.6 s after the press
    EXPECT_EQ(director().getRunningScene()->screenName(), "MainScreen");
}

TEST_F(LevelMap, TheMapsLevelStartMakesItsAdCallsWhateverTheLevelNumber) {
    runEmptyScene();
    // Both numbers lie just outside 1 to 21, so no scene can start, yet the two ad calls are still
    // made first.
    for (int level : {0, 22}) {
        SCOPED_TRACE(level);
        records.clear();
        WhichLevel = level;
        EXPECT_FALSE(LevelScreen::ReplaceScene());
        frames(1);
        EXPECT_EQ(javaAndScenes(), (std::vector<std::string>{"interstitialAd", "bannerAdTop"}));
    }
}

}  // namespace
