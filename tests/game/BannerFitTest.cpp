// viewScale on a level layer: the banner fit, done once, and the music
// watchdog, every second while the layer runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameFixture.h"
#include "frame/AppDelegate.h"
#include "frame/BannerFit.h"
#include "platform/JavaStandIn.h"

namespace {

// Serves both as the frame height and in the expected scale: a banner of 100 gives 1 - 100 / 1136,
// about 0.912.
constexpr float kWindowHeight = 1136;

class BannerFit : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        java = &platform::JavaStandIn::install();
        director().setFrameSize({640, kWindowHeight});
        AppDelegate::fitScreen();
        auto scene = eng::Scene::create();
        auto made = eng::Layer::create();
        // A plain pointer that owns nothing: the scene keeps the layer alive. Once the layer is
        // removed from its parent the pointer must not be used again.
        layer = made.get();
        scene->addChild(layer);
        runScene(scene);
        audio().playBackgroundMusic("WeddingBGMusic.mp3");
        // Drops the records of the set-up, above all the music start, so that the tests count only
        // what viewScale causes.
        records.clear();
    }

    eng::AudioRecorder& audio() { return static_cast<eng::AudioRecorder&>(eng::Audio::get()); }
    // Compares the JSON text of the field with the value written as a JSON string. Records without
    // the key are not counted.
    int count(const std::string& ev, const std::string& key, const std::string& value) const {
        int n = 0;
        for (auto& r : records)
            if (r.ev == ev)
                if (auto* f = r.field(key); f && f->toJson() == eng::jsonEscape(value)) ++n;
        return n;
    }
    int heightQueries() const { return count("java", "method", "bannerHeight"); }
    float worldY(float localY) const { return layer->convertToWorldSpace({0, localY}).y; }

    platform::JavaStandIn* java = nullptr;
    eng::Layer* layer = nullptr;
};

TEST_F(BannerFit, TheFirstBannerHeightSquashesTheLayerOnceTowardItsBottom) {
    struct Tick {
        const char* answer;
        float scaleY;
    };
    const float fitted = 1 - 100 / kWindowHeight;
    // Two answers of 0 leave the layer alone, 100 fits it, and the later 120 must change nothing
    // because the fit is done once.
    const Tick ticks[] = {{"0", 1}, {"0", 1}, {"100", fitted}, {"120", fitted}};
    for (size_t i = 0; i < std::size(ticks); ++i) {
        SCOPED_TRACE("tick " + std::to_string(i + 1));
        java->setAnswer("bannerHeight", ticks[i].answer);
        // viewScale does its first check at once, so it is the first tick. The others follow a
        // second apart.
        if (i == 0) viewScale(layer);
        else seconds(1);
        EXPECT_FLOAT_EQ(layer->getScaleY(), ticks[i].scaleY);
        EXPECT_EQ(layer->getScaleX(), 1.0f);
        EXPECT_EQ(layer->getAnchorPoint(), eng::Vec2(0.5f, 0));
    }
    EXPECT_EQ(heightQueries(), 3);  // once fitted, the bridge is not asked again
    EXPECT_NEAR(worldY(0), 0, 1e-3);
    // With the anchor at the bottom edge only the top comes down, from 1136 to 1036, which frees
    // exactly the banner's 100.
    EXPECT_NEAR(worldY(kWindowHeight), kWindowHeight - 100, 1e-3);
    EXPECT_NEAR(layer->convertToWorldSpace({0, 0}).x, 0, 1e-3);
}

TEST_F(BannerFit, AnUnbelievableHeightCountsAsNoBannerYet) {
    // A height of 1136 would fill the whole window and squash the layer to a scale of 0, so it is
    // refused like the negative and unreadable answers.
    for (const char* bad : {"-5", "1136", "1500", "99999999999", "abc", ""}) {
        SCOPED_TRACE(std::string("answer '") + bad + "'");
        // Ends the ticks of the case before and undoes its fit. Otherwise the old ticks would add
        // to the count of queries.
        layer->stopAllActions();
        layer->setScaleY(1);
        java->setAnswer("bannerHeight", bad);
        records.clear();
        viewScale(layer);
        seconds(1);
        EXPECT_EQ(layer->getScaleY(), 1.0f);
        EXPECT_EQ(heightQueries(), 2);  // asked again a second later
        java->setAnswer("bannerHeight", "100");
        seconds(1);
        EXPECT_FLOAT_EQ(layer->getScaleY(), 1 - 100 / kWindowHeight);
    }
}

TEST_F(BannerFit, TheTicksWaitWhileTheDirectorIsPausedAndEndWithTheLayer) {
    viewScale(layer);
    director().pause();
    seconds(10);
    // The single query is the one viewScale makes at once. Ten paused seconds add none, and they
    // are not caught up after resume.
    EXPECT_EQ(heightQueries(), 1);
    director().resume();
    seconds(1);
    EXPECT_EQ(heightQueries(), 2);
    layer->removeFromParent();
    // Cleared because the layer may be destroyed with its removal.
    layer = nullptr;
    seconds(5);
    EXPECT_EQ(heightQueries(), 2);
}

TEST_F(BannerFit, TheWatchdogRestartsMusicStoppedFromOutside) {
    struct Case {
        bool switchesOn;
        float music;
        float effects;
    };
    for (const Case& c : {Case{true, 0.1f, 1.0f}, Case{false, 0.0f, 0.0f}}) {
        SCOPED_TRACE(c.switchesOn ? "switches on" : "switches off");
        layer->stopAllActions();
        AppDelegate::setMusicStatus(c.switchesOn);
        AppDelegate::setSoundStatus(c.switchesOn);
        // Cleared after the switches are set, so that sounds or volumes they cause themselves are
        // not counted for the watchdog.
        records.clear();
        viewScale(layer);
        seconds(3);
        // While the music plays the watchdog leaves it and the volumes alone.
        EXPECT_EQ(count("sound", "op", "music"), 0);
        EXPECT_EQ(count("sound", "op", "volume"), 0);
        records.clear();

        audio().simulateMusicStop();
        seconds(1);
        EXPECT_TRUE(audio().isBackgroundMusicPlaying());
        EXPECT_EQ(audio().musicFile(), "WeddingBGMusic.mp3");
        EXPECT_TRUE(audio().musicLoops());
        EXPECT_EQ(count("sound", "op", "music"), 1);
        EXPECT_FLOAT_EQ(audio().getBackgroundMusicVolume(), c.music);
        EXPECT_FLOAT_EQ(audio().getEffectsVolume(), c.effects);
        if (c.switchesOn) {
            // asked for 1.2, above the switch's 0.7; the engine clamps it to 1
            std::vector<std::string> asked;
            for (auto& r : records)
                if (r.ev == "sound" && r.field("channel"))
                    asked.push_back(r.field("channel")->toJson() + " " + r.field("asked")->toJson());
            EXPECT_EQ(asked, (std::vector<std::string>{R"("music" 0.1)", R"("effects" 1.2)"}));
        } else {
            // With the switches off the music is started again but no volume is touched, so both
            // stay at 0 and nothing is heard.
            EXPECT_EQ(count("sound", "op", "volume"), 0);
        }
        // Three more ticks with the music playing must not start it again.
        seconds(3);
        EXPECT_EQ(count("sound", "op", "music"), 1);
    }
}

}  // namespace
