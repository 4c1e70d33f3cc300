// The in-level HUD: the tap guard, the roll-out and roll-back, the level end
// with the HUD open or closed, Home, Music, Next and the praise voices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/Texture.h"
#include "frame/AppDelegate.h"
#include "frame/Placement.h"
#include "frame/SettingPanel.h"
#include "platform/JavaStandIn.h"

namespace {

// Drives a real SettingPanel with queued touches and stepped frames, then reads back its sprites,
// the shared flags and the sound records. SetUp puts a fresh panel into a running scene and
// empties the records, so a test starts inside the panel's opening guard with no sound noted. A
// test therefore waits before its first tap, and waits again between taps to get past the press
// gap. What the panel may do also hangs on globals such as NextBtnShow and open_check, which the
// tests set by hand to stand for a finished level or a popup.
class HudTest : public GameTest {
protected:
    // The order matters: the frame size goes in before fitScreen, and both switches are on before
    // the panel is created, because a panel picks its music picture while it is built. The records
    // are emptied last, so nothing from this preparation is counted by a test.
    void SetUp() override {
        GameTest::SetUp();
        platform::JavaStandIn::install();
        director().setFrameSize({640, 1136});
        AppDelegate::fitScreen();
        AppDelegate::setMusicStatus(1);
        AppDelegate::setSoundStatus(1);
        auto scene = eng::Scene::create();
        auto layer = eng::Layer::create();
        scene->addChild(layer);
        auto made = SettingPanel::create();
        panel = made.get();
        layer->addChild(panel, 20);
        runScene(scene);
        records.clear();
    }

    // The cast is unchecked and holds only while the fixture's audio is an AudioRecorder. The
    // tests need that type for effects() and effect(id), which list what is sounding.
    eng::AudioRecorder& audio() { return static_cast<eng::AudioRecorder&>(eng::Audio::get()); }

    // Takes a design point and converts it, since queued touches are in view coordinates. Began
    // and Ended get a frame each, so a tap moves the clock on by 2/60 s, which the timing tests
    // below count in.
    void tap(eng::Vec2 p) {
        eng::Vec2 view = director().convertToUI(p);
        director().queueTouch(eng::TouchPhase::Began, view);
        frames(1);
        director().queueTouch(eng::TouchPhase::Ended, view);
        frames(1);
    }
    void tapGear() { tap(panel->gear()->getPosition()); }

    // Opens the HUD by the gear once the opening guard is over, and waits
    // until every item has rolled out and the guard is over again.
    void openByGear() {
        // The second wait outlasts both the gap between presses and the longest roll-out, 0.75 s.
        // The ASSERT at the end leaves only this helper when it fails, not the test that called
        // it.
        seconds(1.5);
        tapGear();
        seconds(1);
        ASSERT_TRUE(panel->isOpen());
    }

    // "op file" for each sound record ("op" alone when it names no file).
    std::vector<std::string> sounds() const {
        // Keeps the order in which the sounds were recorded, so a test can compare a whole
        // sequence. A record with op "play" and file "bubble pop.mp3" becomes "play bubble
        // pop.mp3", and one without a file stays "pauseall". Records of other kinds are skipped.
        std::vector<std::string> out;
        for (auto& r : records) {
            if (r.ev != "sound") continue;
            std::string line = std::get<std::string>(r.field("op")->storage());
            if (auto* f = r.field("file")) line += " " + std::get<std::string>(f->storage());
            out.push_back(line);
        }
        return out;
    }

    float gearWidth() const { return panel->gear()->getBoundingBox().size.width; }
    // Distances are in gear widths as drawn, scale included, so the expected places follow the
    // screen fit. Home at 1.15 stands 1.15 gear widths right of the gear's own x.
    float rolledOutX(double gearWidths) const {
        return float(panel->gear()->getPositionX() + gearWidths * gearWidth());
    }

    // Not owned here: once SetUp's own pointer is gone, the layer it was added to keeps the panel
    // alive.
    SettingPanel* panel = nullptr;
};

TEST_F(HudTest, StartsClosedWithTheItemsHiddenUnderTheGear) {
    EXPECT_EQ(panel->gear()->getOpacity(), SettingPanel::kGearClosed);
    EXPECT_EQ(panel->gear()->getPosition(), eng::Vec2(65, 1073));
    EXPECT_FLOAT_EQ(panel->gear()->getScale(), scaleS());
    EXPECT_EQ(panel->gear()->getLocalZOrder(), 5);
    EXPECT_EQ(panel->guard()->getTexture(), nullptr);
    // The items wait stacked on one point at scale zero, so they are hidden by their size and not
    // by visibility or opacity.
    for (eng::Sprite* item : {panel->home(), panel->music(), panel->next()}) {
        EXPECT_EQ(item->getPosition(), panel->homePoint());
        EXPECT_EQ(item->getScale(), 0.0f);
    }
}

// The last step also shows that a refused press does not restart the gap. It comes about 0.33 s
// after the refused third tap, a distance that was too short a step earlier, yet it is accepted
// because 0.67 s have passed since the press that opened the HUD.
TEST_F(HudTest, TheGuardRefusesTapsInTheFirstSecondAndAHalfAndWithinAPressGap) {
    struct Step {
        double waitBefore;
        bool openAfter;
    };
    // Each tap is two frames long.
    const Step steps[] = {
        {1.0, false},  // at 1.0 s: still the opening guard
        {0.5, true},   // at 1.55 s: accepted, opens
        {0.3, true},   // 0.33 s after that press: refused
        {0.3, false},  // 0.67 s after it: accepted, closes
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("tap " + std::to_string(i + 1));
        seconds(steps[i].waitBefore);
        tapGear();
        EXPECT_EQ(panel->isOpen(), steps[i].openAfter);
    }
}

// The guard runs on the director's time. Five paused seconds do not use it up, so the tap after
// them is refused, and the one that opens comes after 1.5 s of running time.
TEST_F(HudTest, TheGuardHoldsWhileTheDirectorIsPaused) {
    director().pause();
    seconds(5);
    tapGear();
    EXPECT_FALSE(panel->isOpen());
    director().resume();
    seconds(1.5);
    tapGear();
    EXPECT_TRUE(panel->isOpen());
}

TEST_F(HudTest, ALevelEndWithTheHudClosedRollsOutHomeMusicAndNextInTurn) {
    // The flag goes up before the call, so Next takes part in this roll-out.
    NextBtnShow = true;
    panel->OpenSettingPanel();
    EXPECT_EQ(panel->gear()->getOpacity(), SettingPanel::kGearOpen);
    struct Item {
        eng::Sprite* sprite;
        double seconds;
        double gearWidths;
        float turn;
    };
    // The items end 0.25 s and 1.15 gear widths apart. The turns are whole ones, 6 for Home and 8
    // for the other two, so the pictures end upright although the rotation is not wrapped back to
    // zero.
    const Item items[] = {{panel->home(), 0.25, 1.15, 2160},
                          {panel->music(), 0.5, 2.3, 2880},
                          {panel->next(), 0.75, 3.45, 2880}};
    double elapsed = 0;
    for (const Item& item : items) {
        SCOPED_TRACE(item.seconds);
        // Stops one frame short of this item's end. For Music that is 0.5 - 0.25 - 1/60 s, as the
        // loop has already used up Home's 0.25 s. With the single frame after it, the end is
        // pinned to one exact frame.
        seconds(item.seconds - elapsed - 1.0 / 60);
        elapsed = item.seconds - 1.0 / 60;
        EXPECT_GT(item.sprite->getNumberOfRunningActions(), 0);  // one frame before its end
        frames(1);
        elapsed += 1.0 / 60;
        EXPECT_EQ(item.sprite->getNumberOfRunningActions(), 0);
        EXPECT_NEAR(item.sprite->getPositionX(), rolledOutX(item.gearWidths), 1e-3);
        EXPECT_EQ(item.sprite->getPositionY(), panel->gear()->getPositionY());
        EXPECT_FLOAT_EQ(item.sprite->getScale(), scaleS());
        EXPECT_FLOAT_EQ(item.sprite->getRotation(), item.turn);
    }
}

// Opening an open HUD does not roll Next out by itself, even with the flag up. Next joins at the
// following full roll-out, and the close in between must cope with an item that is still under the
// gear.
TEST_F(HudTest, ALevelEndWithTheHudOpenShowsNextOnlyAfterACloseAndReopen) {
    openByGear();
    NextBtnShow = true;
    panel->OpenSettingPanel();
    seconds(1);
    EXPECT_EQ(panel->next()->getScale(), 0.0f);
    EXPECT_EQ(panel->next()->getPosition(), panel->homePoint());

    tapGear();  // closes, and rolls Next back with the others
    EXPECT_GT(panel->next()->getNumberOfRunningActions(), 0);
    seconds(1);
    tapGear();  // reopens, Next among the items
    seconds(1);
    EXPECT_FLOAT_EQ(panel->next()->getScale(), scaleS());
    EXPECT_NEAR(panel->next()->getPositionX(), rolledOutX(3.45), 1e-3);
}

TEST_F(HudTest, TheGearTwiceRollsTheItemsBackUnderTheGearAtScaleZero) {
    seconds(1.5);
    tapGear();
    // Long enough for the second press to be past the gap, which would refuse it at 0.33 s.
    seconds(0.6);
    tapGear();
    EXPECT_FALSE(panel->isOpen());
    seconds(2);
    for (eng::Sprite* item : {panel->home(), panel->music(), panel->next()}) {
        EXPECT_EQ(item->getScale(), 0.0f);
        EXPECT_NEAR(item->getPositionX(), panel->homePoint().x, 1e-3);
        EXPECT_NEAR(item->getPositionY(), panel->homePoint().y, 1e-3);
    }
    // The gear span once each way and pulsed back to its scale.
    EXPECT_NEAR(panel->gear()->getRotation(), 0, 1e-3);
    EXPECT_FLOAT_EQ(panel->gear()->getScale(), scaleS());
}

TEST_F(HudTest, HomeWithAPopupUpOnlyPressesTheItem) {
    openByGear();
    // Stands for a popup being up, without building one. The records are emptied next because
    // opening by the gear has left its own.
    open_check = 1;
    records.clear();
    tap(panel->home()->getPosition());
    EXPECT_EQ(sounds(), std::vector<std::string>{"play bubble pop.mp3"});
    EXPECT_GT(panel->home()->getNumberOfRunningActions(), 0);  // the pulse
    EXPECT_FALSE(director().isPaused());
    EXPECT_TRUE(director().eventDispatcher().isEnabled());
}

TEST_F(HudTest, HomeEmptiesTheTextureCacheAndPausesTheLevelUnderThePopup) {
    openByGear();
    // Puts a known picture into the cache, so that finding nothing after the tap proves the cache
    // was emptied.
    eng::TextureCache::get().addImage("SettingItem1.png");
    records.clear();
    tap(panel->home()->getPosition());
    EXPECT_EQ(sounds(), (std::vector<std::string>{"play bubble pop.mp3", "pauseall", "musicpause"}));
    EXPECT_EQ(eng::TextureCache::get().find("SettingItem1.png"), nullptr);  // the cache was emptied
    EXPECT_TRUE(director().isPaused());
    EXPECT_EQ(open_check, 1);
    EXPECT_TRUE(director().eventDispatcher().isEnabled());  // the popup's buttons must work
    EXPECT_EQ(errorCount(), 0);
}

// The flag is raised only to get Next rolled out and is then taken down, so the first tap lands on
// a visible item with the level unfinished. It still gives the press sound but leaves the scene
// alone. The second tap, with the flag up, uses the flag up and changes the scene.
TEST_F(HudTest, NextActsOnlyOnceTheLevelIsFinished) {
    NextBtnShow = true;
    panel->OpenSettingPanel();
    seconds(1.5);
    NextBtnShow = false;
    eng::Scene* running = director().getRunningScene();
    tap(panel->next()->getPosition());
    EXPECT_EQ(sounds(), std::vector<std::string>{"play bubble pop.mp3"});
    EXPECT_EQ(errorCount(), 0);

    seconds(0.6);
    NextBtnShow = true;
    tap(panel->next()->getPosition());
    EXPECT_FALSE(NextBtnShow);
    frames(1);
    EXPECT_NE(director().getRunningScene(), running);
    EXPECT_EQ(director().getRunningScene()->screenName(), "LoadingScreen");
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(HudTest, MusicSwitchesMusicAndEffectsTogetherBothWays) {
    openByGear();
    tap(panel->music()->getPosition());
    EXPECT_FALSE(isMusicOn);
    EXPECT_FALSE(isSoundOn);
    EXPECT_EQ(audio().getBackgroundMusicVolume(), 0.0f);
    EXPECT_EQ(audio().getEffectsVolume(), 0.0f);
    EXPECT_EQ(panel->music()->getFileName(), "SettingItem4.png");

    seconds(0.6);
    records.clear();
    tap(panel->music()->getPosition());
    EXPECT_TRUE(isMusicOn);
    EXPECT_TRUE(isSoundOn);
    EXPECT_FLOAT_EQ(audio().getBackgroundMusicVolume(), 0.1f);
    EXPECT_FLOAT_EQ(audio().getEffectsVolume(), 0.7f);
    EXPECT_EQ(panel->music()->getFileName(), "SettingItem3.png");
    // The records were emptied before this tap, so both pops belong to switching on.
    int pops = 0;
    for (auto& s : sounds()) pops += s == "play bubble pop.mp3";
    EXPECT_EQ(pops, 2);
}

// Needs a second panel, because the fixture's own was built while music was on.
TEST_F(HudTest, APanelBuiltWithMusicOffShowsTheOffPicture) {
    AppDelegate::setMusicStatus(0);
    auto other = SettingPanel::create();
    EXPECT_EQ(other->music()->getFileName(), "SettingItem4.png");
}

TEST_F(HudTest, PraiseVoicesFollowTheChainOfDraws) {
    struct Case {
        std::vector<int> draws;
        const char* file;
    };
    const Case cases[] = {
        {{4}, "amzing.mp3"},
        {{1, 6}, "GOOD_JOB.mp3"},
        {{3, 7, 8}, "owsome.mp3"},
        {{1, 1, 1, 1}, "Well_Done.mp3"},
        {{9, 2, 5, 10}, "perfect.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        size_t used = 0;
        // at() throws when pickVocal draws more often than the row allows, and the count below
        // catches too few draws. For {1, 6} the first draw settles nothing and the second gives
        // GOOD_JOB.mp3.
        const char* file = SettingPanel::pickVocal([&] { return c.draws.at(used++); });
        EXPECT_STREQ(file, c.file);
        EXPECT_EQ(used, c.draws.size());
    }
}

TEST_F(HudTest, ASecondPraiseVoiceStopsTheFirst) {
    panel->play_vocal();
    ASSERT_EQ(audio().effects().size(), 1u);
    // The id is copied before the second call, which changes the list it comes from. A new id must
    // follow, so the old one finds nothing.
    unsigned first = audio().effects()[0].id;
    panel->play_vocal();
    EXPECT_EQ(audio().effect(first), nullptr);
    ASSERT_EQ(audio().effects().size(), 1u);
    EXPECT_NE(audio().effects()[0].id, first);
    // The first call stopped id 0, which is nothing.
    EXPECT_EQ(sounds().front(), "stop");
    EXPECT_EQ(errorCount(), 0);
}

}  // namespace
