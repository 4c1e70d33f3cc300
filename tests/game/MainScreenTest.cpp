// The title screen: what opening it clears and calls, the input lock and the
// taps, the music start, the photo capture and its preview, the quit popup.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/RenderTexture.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "frame/AdNetworkBridge.h"
#include "frame/AppDelegate.h"
#include "frame/MainScreen.h"
#include "frame/Placement.h"
#include "frame/RewardedAdListener.h"
#include "platform/JavaStandIn.h"

namespace {

// Walks the tree depth first, a node before its children and the given node included. Matches are
// added to out, which is not emptied first.
void collectSprites(eng::Node* node, const std::function<bool(eng::Sprite*)>& wanted, std::vector<eng::Sprite*>& out) {
    if (auto* sprite = dynamic_cast<eng::Sprite*>(node); sprite && wanted(sprite)) out.push_back(sprite);
    for (auto& child : node->getChildren()) collectSprites(child.get(), wanted, out);
}

// Yes and No of the quit popup on a 640 x 1136 window.
constexpr eng::Vec2 kQuitYes{223.67f, 474.25f};
constexpr eng::Vec2 kQuitNo{413.90f, 474.25f};
// Points on the title's buttons in a 640 x 1136 window. On other window sizes a test has to work
// out the button's place itself.
constexpr eng::Vec2 kPlay{140, 736};
constexpr eng::Vec2 kPlayAndMore{180, 686};
constexpr eng::Vec2 kTitle{293, 950};
constexpr eng::Vec2 kMusicSwitch{54, 645};
constexpr eng::Vec2 kVideo{110, 540};

class TitleScreen : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        java = &platform::JavaStandIn::install();
        window(640, 1136);
        eng::Store::get().setFloat("AdScale", 1.0f);
    }
    void window(float w, float h) {
        director().setFrameSize({w, h});
        AppDelegate::fitScreen();
    }
    // Opens the title screen; time 0 is the frame it starts running in.
    void open() {
        // The screen pointer is borrowed from the scene, so it serves only while that scene lives.
        // Opening again points it at the new screen.
        auto scene = MainScreen::createScene();
        screen = scene->getChildren().at(0).get();
        runScene(scene);
    }
    std::string runningScreen() { return director().getRunningScene()->screenName(); }

    std::vector<eng::Sprite*> sprites(const std::string& file) {
        std::vector<eng::Sprite*> out;
        collectSprites(screen, [&](eng::Sprite* s) { return s->getFileName() == file; }, out);
        return out;
    }
    // Gives null when there is no match and also when there are several, so a non-null result
    // means exactly one sprite shows that picture.
    eng::Sprite* sprite(const std::string& file) {
        auto found = sprites(file);
        return found.size() == 1 ? found[0] : nullptr;
    }
    // The preview is loaded by its full path, so only the end is compared; the slash makes sure
    // the whole file name matches.
    eng::Sprite* photoPreview() {
        std::vector<eng::Sprite*> out;
        collectSprites(
            screen, [](eng::Sprite* s) { return s->getFileName().ends_with("/Corvalin_PS.png"); }, out);
        return out.size() == 1 ? out[0] : nullptr;
    }

    // Takes two frames, and the press is handled in the first. Tests that time something from the
    // press subtract 2 / 60 s from the wait that follows.
    void tap(eng::Vec2 at) {
        eng::Vec2 view = director().convertToUI(at);
        director().queueTouch(eng::TouchPhase::Began, view);
        frames(1);
        director().queueTouch(eng::TouchPhase::Ended, view);
        frames(1);
    }
    // Press and release are queued together and delivered within one frame.
    void back() {
        director().queueKey(eng::kKeyBack, true);
        director().queueKey(eng::kKeyBack, false);
        frames(1);
    }
    int count(const std::string& ev, const char* key, const std::string& value) const {
        int n = 0;
        for (auto& r : records) n += r.ev == ev && textOf(r, key) == value;
        return n;
    }
    // Effects and music both come as "sound" records, so the "op" is checked too and the start of
    // the music is not counted.
    int effectsPlayed(const std::string& file) const {
        int n = 0;
        for (auto& r : records) n += r.ev == "sound" && textOf(r, "op") == "play" && textOf(r, "file") == file;
        return n;
    }

    platform::JavaStandIn* java = nullptr;
    eng::Node* screen = nullptr;
};

struct NoListener : RewardedAdListener {
    void onRewardAdLoaded() override {}
    void onRewardAdFailedToLoad() override {}
    void onUserEarnedReward() override {}
};

TEST_F(TitleScreen, OpeningClearsTheChoicesAndCallsTheAdsAndAnalyticsInOrder) {
    // Filled with a value other than zero, so that the clearing shows. Slot 0 keeps its 7 below:
    // the title clears from slot 1 upward.
    for (int* choices : {MaintainMKToDP, GirlDPMainTain, BoyDPMainTain, MaintainJwelery})
        for (int slot = 0; slot < kChoiceSlots; ++slot) choices[slot] = 7;
    scroll_percentage_store = 42;
    NoListener listener;
    AdNetworkBridge::setRewardListener(&listener);
    open();
    for (int* choices : {MaintainMKToDP, GirlDPMainTain, BoyDPMainTain, MaintainJwelery}) {
        EXPECT_EQ(choices[0], 7);
        for (int slot = 1; slot < kChoiceSlots; ++slot) EXPECT_EQ(choices[slot], 0) << slot;
    }
    EXPECT_TRUE(IscomeFromMS);
    // The map's stored offset is not one of the things the title clears.
    EXPECT_EQ(scroll_percentage_store, 42);
    EXPECT_EQ(rewardListener, nullptr);
    std::vector<std::string> calls;
    for (auto& r : records)
        if (r.ev == "java" || r.ev == "screen" || r.ev == "event")
            calls.push_back(r.ev + " " + (r.ev == "java" ? textOf(r, "method") : textOf(r, "name")));
    EXPECT_EQ(calls, (std::vector<std::string>{"java hideBanner", "screen MainScreen", "event MainScreen",
                                               "java isIconLoaded", "java showIconAd"}));
}

TEST_F(TitleScreen, IgnoresTapsAndTheBackKeyForTheFirstTwoSeconds) {
    open();
    seconds(1.0);
    tap(kPlay);
    back();
    // The first tap and back key took three frames, so the second pair falls at about 1.85 s,
    // still within the lock.
    seconds(0.8);
    tap(kPlay);
    back();
    EXPECT_EQ(effectsPlayed("PARTICLE1.mp3"), 0);
    EXPECT_TRUE(sprites("QuitPopup.png").empty());
    // Play needs a second to lead to the map, so a tap that had slipped through would have changed
    // the screen by now.
    seconds(3);
    EXPECT_EQ(runningScreen(), "MainScreen");
}

struct TapCase {
    const char* name;
    eng::Vec2 at;
    bool moreApps;
};

class PlayTap : public TitleScreen, public ::testing::WithParamInterface<TapCase> {};

TEST_P(PlayTap, LeadsToTheLevelMapAfterItsPulse) {
    open();
    seconds(2.5);
    records.clear();
    tap(GetParam().at);  // the press is the tap's first frame
    // This check is 0.25 s after the press and the next 0.35 s after it; the more button's call
    // falls between them.
    seconds(0.25 - 2 / 60.0);
    EXPECT_EQ(count("java", "method", "moreApps"), 0);
    seconds(0.1);
    EXPECT_EQ(count("java", "method", "moreApps"), GetParam().moreApps ? 1 : 0);
    // One sound even where the tap hits both buttons.
    EXPECT_EQ(effectsPlayed("PARTICLE1.mp3"), 1);
    // Reaches 1.0 s after the press, with the title still running; the map is there a tenth later.
    seconds(1.0 - 0.35);
    EXPECT_EQ(runningScreen(), "MainScreen");
    seconds(0.1);
    EXPECT_EQ(runningScreen(), "LevelScreen");
}

INSTANTIATE_TEST_SUITE_P(Title, PlayTap,
                         ::testing::Values(TapCase{"Play", kPlay, false},
                                           // where Play's and the more button's boxes overlap
                                           TapCase{"PlayAndMore", kPlayAndMore, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TitleScreen, TheTitleReplaysItsJingleFromSixPointFourFiveSecondsAndThenEveryTwoAndAHalf) {
    open();
    // The intro plays the same file, so it has to be over before the taps are counted.
    seconds(3.6);  // past the intro's own jingle
    struct Step {
        double at;
        int jingles;
    };
    double now = 3.6;
    // The title is ready from 6.45 s, so 6.3 s is too early and 6.6 s works. The next replay falls
    // between 8.7 s and 9.2 s, whether the 2.5 s run from 6.45 s (8.95 s) or from the tap at 6.6 s
    // (9.1 s).
    for (Step step : {Step{6.3, 0}, Step{6.6, 1}, Step{8.7, 0}, Step{9.2, 1}}) {
        seconds(step.at - now);
        records.clear();
        tap(kTitle);
        // The tap itself used two frames, which the next wait must not count again.
        now = step.at + 2 / 60.0;
        EXPECT_EQ(effectsPlayed("VelundaTitle.mp3"), step.jingles) << "tap at " << step.at;
    }
}

struct SwitchCase {
    const char* name;
    bool onBefore;
    const char* buttonAfter;
};

class MusicSwitchTap : public TitleScreen, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(MusicSwitchTap, FlipsBothSwitchesAndLocksInputForHalfASecond) {
    const SwitchCase& c = GetParam();
    // Both switches are set before the screen opens, because the button's picture is chosen from
    // them.
    isMusicOn = c.onBefore;
    isSoundOn = c.onBefore;
    open();
    seconds(2.5);
    tap(kMusicSwitch);
    EXPECT_EQ(isMusicOn, !c.onBefore);
    EXPECT_EQ(isSoundOn, !c.onBefore);
    // The default handed in is the old value, so a setting that was not stored fails the check.
    EXPECT_EQ(eng::Store::get().getBool("isMusicOn", c.onBefore), !c.onBefore);
    EXPECT_NE(sprite(c.buttonAfter), nullptr);
    seconds(0.3);
    tap(kMusicSwitch);  // still locked
    EXPECT_EQ(isMusicOn, !c.onBefore);
    // With the frames of the two taps, the next press comes about 0.57 s after the first, just
    // past the half second.
    seconds(0.2);
    tap(kMusicSwitch);
    EXPECT_EQ(isMusicOn, c.onBefore);
    EXPECT_EQ(effectsPlayed("PARTICLE1.mp3"), 0);
    // Longer than Play takes to reach the map, so it also shows that the switch does not set off
    // Play.
    seconds(1.5);
    EXPECT_EQ(runningScreen(), "MainScreen");
}

INSTANTIATE_TEST_SUITE_P(Title, MusicSwitchTap,
                         ::testing::Values(SwitchCase{"TurnsOff", true, "SettingItem4.png"},
                                           SwitchCase{"TurnsOn", false, "SettingItem3.png"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TitleScreen, TheVideoButtonOpensTheSponsorPageWithoutLockingInput) {
    open();
    seconds(2.5);
    records.clear();
    tap(kVideo);
    // Follows the first tap directly, so a lock of any length would swallow it.
    tap(kVideo);
    EXPECT_EQ(effectsPlayed("chat.mp3"), 2);
    EXPECT_EQ(count("java", "method", "showVideoSponsorAdsMethod"), 2);
    EXPECT_EQ(count("java", "method", "moreApps"), 0);
    EXPECT_EQ(runningScreen(), "MainScreen");
}

// Each button pressed at the centre of its picture, on a phone and on a tall
// phone, does its own thing and nothing else.
TEST_F(TitleScreen, EveryButtonAnswersATapOnItsCentre) {
    const std::pair<const char*, const char*> buttons[] = {
        {"MS_Play.png", "map"},     {"SettingItem3.png", "music"}, {"NB_More.png", "more"},
        {"MS_Title.png", "jingle"}, {"YoutubeButton.png", "video"},
    };
    for (eng::Vec2 size : {eng::Vec2(640, 1136), eng::Vec2(1080, 2340)}) {
        for (const auto& [file, action] : buttons) {
            SCOPED_TRACE(std::string(file) + " on " + std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)));
            window(size.x, size.y);
            // A turn on the music button leaves both switches off, and then the button would show
            // SettingItem4.png and the search by picture would fail.
            isMusicOn = isSoundOn = true;
            open();
            seconds(7);  // the title takes taps, Play stands still between its spins
            eng::Sprite* button = sprite(file);
            ASSERT_NE(button, nullptr);
            records.clear();
            // The point comes from the sprite itself, so it is right on both window sizes.
            tap(button->getParent()->convertToWorldSpace(button->getPosition()));
            seconds(1.5);
            // Gathers every effect that can be seen, not just the expected one, so a tap that also
            // sets off a neighbour gives a longer list and fails.
            std::vector<std::string> done;
            if (runningScreen() == "LevelScreen") done.push_back("map");
            if (!isMusicOn) done.push_back("music");
            if (count("java", "method", "moreApps")) done.push_back("more");
            if (effectsPlayed("VelundaTitle.mp3")) done.push_back("jingle");
            if (count("java", "method", "showVideoSponsorAdsMethod")) done.push_back("video");
            EXPECT_EQ(done, std::vector<std::string>{action});
        }
    }
}

struct MusicCase {
    const char* name;
    bool musicOn;
    const char* button;
    float volume;
};

class TitleMusic : public TitleScreen, public ::testing::WithParamInterface<MusicCase> {};

TEST_P(TitleMusic, StartsOncePerProcess) {
    const MusicCase& c = GetParam();
    isMusicOn = c.musicOn;
    isSoundOn = c.musicOn;
    // Starts below the 0.25 expected with music on, so the later check shows that starting the
    // music raised it.
    eng::Audio::get().setBackgroundMusicVolume(c.musicOn ? 0.1f : 0);
    open();
    EXPECT_NE(sprite(c.button), nullptr);
    seconds(0.9);
    EXPECT_EQ(count("sound", "op", "music"), 0);
    seconds(0.2);
    EXPECT_EQ(count("sound", "op", "music"), 1);
    // The cast is unchecked and holds only while the tests run with the recording audio in place.
    auto& recorder = static_cast<eng::AudioRecorder&>(eng::Audio::get());
    EXPECT_EQ(recorder.musicFile(), "WeddingBGMusic.mp3");
    EXPECT_TRUE(recorder.musicLoops());
    EXPECT_FLOAT_EQ(recorder.getBackgroundMusicVolume(), c.volume);
    // The stored switches are read with true as the default, so they pass only if false was really
    // written.
    if (!c.musicOn) {
        EXPECT_FALSE(eng::Store::get().getBool("isMusicOn", true));
        EXPECT_FALSE(eng::Store::get().getBool("isSoundOn", true));
        EXPECT_EQ(recorder.getEffectsVolume(), 0.0f);
    }

    // A second visit leaves the music alone.
    recorder.setBackgroundMusicVolume(0.1f * c.musicOn);
    records.clear();
    director().replaceScene(MainScreen::createScene());
    // Twice the time the first visit needed to start the music.
    seconds(2);
    EXPECT_EQ(count("sound", "op", "music"), 0);
    EXPECT_FLOAT_EQ(recorder.getBackgroundMusicVolume(), 0.1f * c.musicOn);
}

INSTANTIATE_TEST_SUITE_P(Title, TitleMusic,
                         ::testing::Values(MusicCase{"On", true, "SettingItem3.png", 0.25f},
                                           MusicCase{"Off", false, "SettingItem4.png", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The colour at design point (x, y) of a picture covering the design area.
uint32_t rgbAt(const eng::Texture& picture, float x, float y) {
    // The rows run from the top down while y runs up, so the row is turned over: in a picture 1136
    // high, y 645 is row 490. The mask drops the top byte and keeps red, green and blue. The point
    // must lie inside the picture, as nothing checks it.
    return picture.pixels()[(picture.height() - 1 - int(y)) * picture.width() + int(x)] & 0xffffff;
}
// Tests red and green only, with blue left out, so white passes as well. That is enough to tell
// the background from the music button.
bool looksPink(uint32_t rgb) { return (rgb >> 16) > 200 && ((rgb >> 8) & 0xff) > 140; }

TEST_F(TitleScreen, PhotographsTheDesignAreaWithTheContentNarrowedAndTheCameraHidden) {
    window(1080, 2340);  // a tall phone: the content sits 125 units up
    open();
    seconds(3.6);
    // Drawn at 3.5 s; written while the flash blinks and logged when the
    // preview reads it back.
    EXPECT_EQ(count("file", "path", "Corvalin_PS.png"), 0);
    seconds(0.2);
    ASSERT_EQ(count("file", "path", "Corvalin_PS.png"), 1);
    auto photo = eng::Texture::load((dataDir / "Corvalin_PS.png").string());
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->width(), int(ViewResolutionSize.width));
    EXPECT_EQ(photo->height(), int(ViewResolutionSize.height));
    // Drawn from (0, 0): the music button (54, 645) shows at 320 - 266 * 0.75.
    EXPECT_FALSE(looksPink(rgbAt(*photo, 120.5f, 645)));
    // With the content narrowed towards the middle, the button has left its usual place and the
    // background shows there.
    EXPECT_TRUE(looksPink(rgbAt(*photo, 54, 645)));
    // The camera's place holds the background, not the camera.
    EXPECT_TRUE(looksPink(rgbAt(*photo, 450, 90)));

    // Everything is back as it was.
    auto* camera = sprite("MS_Camera_2.png");
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->isVisible());
    eng::Node* gameLayer = camera->getParent();
    EXPECT_EQ(gameLayer->getPosition(), (eng::Vec2{GameLayerPositionX, GameLayerPositionY}));
    EXPECT_EQ(gameLayer->getScaleX(), 1.0f);
    EXPECT_EQ(sprite("MS_Character.png")->getScaleX(), 1.0f);
    EXPECT_EQ(director().getRunningScene()->getScaleY(), 1.0f);
}

TEST_F(TitleScreen, ThePreviewShowsTheNewPhotoNotACachedOldOne) {
    // A tiny picture is put in the cache under the path the photo will use. If the preview took
    // the cached one, its size would be 4 x 4 and not 640 x 1136.
    auto old = eng::RenderTexture::create(4, 4);
    ASSERT_TRUE(old->saveToFile("Corvalin_PS.png"));
    ASSERT_NE(eng::TextureCache::get().addImage((dataDir / "Corvalin_PS.png").string()), nullptr);
    open();
    seconds(3.6);
    EXPECT_EQ(photoPreview(), nullptr);
    seconds(0.2);
    auto* preview = photoPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->getContentSize(), (eng::Size{640, 1136}));
    EXPECT_EQ(preview->getParent(), sprite("MS_Camera_2.png"));
    EXPECT_EQ(preview->getPosition(), (eng::Vec2{211, 356}));
    EXPECT_EQ(errorCount(), 0);
}

struct BadPhotoCase {
    const char* name;
    bool corrupt;  // else missing
};

class BadPhoto : public TitleScreen, public ::testing::WithParamInterface<BadPhotoCase> {};

TEST_P(BadPhoto, GivesAnErrorLineAndNoPreview) {
    open();
    // Well before the screen takes its own photo at 3.5 s, so no real file gets in the way.
    seconds(1);
    // The preview of a photo gone bad before it is read: asked for directly,
    // since the screen's own preview reads the file as its write ends.
    auto path = dataDir / "Corvalin_PS.png";
    // Also fine when there is no such file: remove() then just returns false.
    std::filesystem::remove(path);
    if (GetParam().corrupt) std::ofstream(path) << "not a picture";
    static_cast<MainScreen*>(screen)->ShowSaveImage();
    EXPECT_EQ(photoPreview(), nullptr);
    EXPECT_EQ(errorCount(), 1);
    bool named = false;
    // The one error has to name the file, so that the log tells which picture was bad.
    for (auto& r : records) named |= r.ev == "error" && textOf(r, "msg").find("Corvalin_PS.png") != std::string::npos;
    EXPECT_TRUE(named);
    seconds(3);
    EXPECT_EQ(runningScreen(), "MainScreen");
    EXPECT_NE(photoPreview(), nullptr);  // the real photo replaces the bad file
}

TEST_F(TitleScreen, LeftBeforeThePreviewTheScreenStillWritesAndLogsItsPhoto) {
    open();
    seconds(3.6);
    // The shutter has sounded and the picture is drawn, but its file is not logged yet: this is
    // the gap in which the test leaves the screen.
    ASSERT_EQ(effectsPlayed("CameraClick.mp3"), 1);
    ASSERT_EQ(count("file", "path", "Corvalin_PS.png"), 0);
    director().replaceScene(eng::Scene::create());
    // Two frames cover the scene change and the end of the write; the old screen is not touched
    // after this.
    frames(2);
    EXPECT_EQ(count("file", "path", "Corvalin_PS.png"), 1);
    EXPECT_NE(eng::Texture::load((dataDir / "Corvalin_PS.png").string()), nullptr);
    EXPECT_EQ(errorCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Title, BadPhoto,
                         ::testing::Values(BadPhotoCase{"Missing", false}, BadPhotoCase{"Corrupt", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TitleScreen, BackKeyOpensTheQuitPopupOnceAndNoClosesIt) {
    open();
    seconds(2.5);
    back();
    ASSERT_EQ(sprites("QuitPopup.png").size(), 1u);
    // Kept to tell later whether a popup is still this one or a new one.
    eng::Node* firstPopup = sprites("QuitPopup.png")[0]->getParent();
    back();  // while it is open: nothing
    EXPECT_EQ(sprites("QuitPopup.png").size(), 1u);

    // Gives the popup time to grow, since its buttons take no taps at scale 0.
    seconds(0.5);
    tap(kQuitNo);
    EXPECT_EQ(effectsPlayed("click_btn.mp3"), 1);
    seconds(0.6);
    EXPECT_FALSE(director().hasEnded());
    // Closing shrinks the popup to nothing but leaves it in the tree, so its scale can still be
    // read. The dimming layer, looked for next, is gone.
    EXPECT_NEAR(firstPopup->getScale(), 0, 1e-4);
    std::vector<eng::Node*> dims;
    for (auto& child : screen->getChildren())
        if (dynamic_cast<eng::LayerColor*>(child.get())) dims.push_back(child.get());
    EXPECT_TRUE(dims.empty());
    // About 0.65 s after the press on No. A back key that got through would put a new popup in
    // place of the first.
    back();  // the press still locks input
    EXPECT_EQ(sprites("QuitPopup.png")[0]->getParent(), firstPopup);

    seconds(0.3);  // past the 0.8 s lock
    back();
    auto reopened = sprites("QuitPopup.png");
    ASSERT_EQ(reopened.size(), 1u);
    EXPECT_NE(reopened[0]->getParent(), firstPopup);
}

TEST_F(TitleScreen, YesEndsTheAppButNotWhileThePopupIsStillClosed) {
    open();
    seconds(2.5);
    back();
    seconds(0.1);
    tap(kQuitYes);  // the popup is still at scale 0
    // A Yes that had been taken would end the app within about a quarter of a second, so a whole
    // second rules it out.
    seconds(1);
    EXPECT_FALSE(director().hasEnded());
    EXPECT_EQ(effectsPlayed("click_btn.mp3"), 0);

    tap(kQuitYes);
    // The end comes between 0.15 s and 0.25 s after the press on Yes, not at once.
    seconds(0.15 - 2 / 60.0);
    EXPECT_FALSE(director().hasEnded());
    seconds(0.1);
    EXPECT_TRUE(director().hasEnded());
}

}  // namespace
