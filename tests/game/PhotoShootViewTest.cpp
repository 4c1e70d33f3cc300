// Level 21, the photo shoot: the stands lit in order, the backdrops, the
// camera, the photo written and shown in the camera, the level end after the
// first photo and praise after later ones, a photo that cannot be written,
// and the ad scale the capture puts back.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Pixels.h"
#include "ToolLevelFixture.h"
#include "engine/ParticleSystem.h"
#include "engine/Store.h"
#include "frame/Globals.h"
#include "frame/Placement.h"
#include "frame/SettingPanel.h"
#include "levels/decoration/PhotoShootView.h"

namespace {

using eng::Vec2;

// Where the hand points for each stand, in lighting order. The last point matters again later: the
// hidden hand stays there until the camera is up.
constexpr Vec2 kStandHint[] = {{587, 583}, {532, 367}, {63, 359}};
constexpr Vec2 kShutter{455, 426};
constexpr Vec2 kButton{61, 965};

// Notes what the photo's draw saw: whether the HUD, the camera and the
// backdrop button were shown while the level was drawn.
class DrawWitness : public eng::Node {
public:
    // The level is held by a plain pointer, which is sound because the witness is added as the
    // level's child and is drawn as part of it.
    DrawWitness(const PhotoShootView* level) : level_(level) {}
    void draw(eng::Canvas&, const eng::DrawState&) override {
        shown.push_back({level_->getSettingPanel()->isVisible(), level_->getPhotoCamera()->isVisible(),
                         level_->getBgChangeButton()->isVisible()});
    }
    // One entry per draw, each holding HUD, camera and button in that order, so its length also
    // tells how often the level was drawn.
    std::vector<std::vector<bool>> shown;

private:
    const PhotoShootView* level_;
};

class PhotoTest : public ToolTouchTest {
protected:
    void SetUp() override {
        ToolTouchTest::SetUp();
        openLevel();
    }
    // Kept apart from SetUp so that a test which leaves its level can open a fresh one and have
    // both pointers renewed.
    void openLevel() {
        auto scene = PhotoShootView::createScene();
        ASSERT_TRUE(scene);
        level = static_cast<PhotoShootView*>(scene->getChildren().front().get());
        touchedLevel = level;
        runScene(scene);
    }

    // The opening lock lasts 1.2 s, so a tap before that would be lost and the stands after it
    // would then be out of order. The three taps themselves need no pause between them.
    void lightAll() {
        seconds(1.3);
        for (Vec2 p : kStandHint) tap(p);
    }
    // The stands lit, the first backdrop shown and the camera up.
    void raiseCamera() {
        lightAll();
        tap(kButton);
        // The camera is still rising 0.9 s after the tap and stands in its place by 1.05 s.
        seconds(1.1);
    }
    std::filesystem::path photoPath() const { return dataDir / PhotoShootView::kPhotoFile; }
    // Both sides are compared as JSON text, since the record's field is turned back into its
    // quoted and escaped form. Records of other files are left out of the count.
    int fileRecords() const {
        int n = 0;
        for (auto& r : records)
            if (r.ev == "file" && r.field("path")->toJson() == eng::jsonEscape(PhotoShootView::kPhotoFile)) ++n;
        return n;
    }
    // Counts how often the current preview is among the camera's children; each comparison adds 0
    // or 1.
    int previews() const {
        int n = 0;
        for (auto& child : level->getPhotoCamera()->getChildren()) n += child.get() == level->getPhotoPreview();
        return n;
    }
    // Adds up the plays of five praise sounds, so a test can ask for one praise without knowing
    // which is picked.
    int praises() const {
        return plays("amzing.mp3") + plays("GOOD_JOB.mp3") + plays("owsome.mp3") + plays("Well_Done.mp3") +
               plays("perfect.mp3");
    }

    PhotoShootView* level = nullptr;
};

TEST_F(PhotoTest, TheStudioHasItsOwnParticlesAndTheCoupleAmongTheZeroArt) {
    eng::Node* layer = level->getGameLayer();
    const auto& children = layer->getChildren();
    ASSERT_GE(children.size(), 4u);
    EXPECT_EQ(children[0].get(), level->getBackground());
    auto* studio = dynamic_cast<eng::ParticleSystem*>(children[1].get());
    ASSERT_NE(studio, nullptr);
    EXPECT_EQ(studio->getPosition(), designPoint(320, 550));
    EXPECT_FLOAT_EQ(studio->getScale(), scaleS());
    EXPECT_EQ(children[2].get(), level->couple().groom.body);
    EXPECT_EQ(children[3].get(), level->couple().bride.figure);
    // Looks at z 0 alone, and each match adds 1, so a second particle system beside the studio's
    // own would be noticed.
    int particlesAtZeroZ = 0;
    for (auto& child : children)
        particlesAtZeroZ += child->getLocalZOrder() == 0 && dynamic_cast<eng::ParticleSystem*>(child.get());
    EXPECT_EQ(particlesAtZeroZ, 1);  // no star sparkle
    EXPECT_TRUE(logged("PhotoShootViewStart"));
    EXPECT_EQ(ExitName, "PhotoShootViewExit");
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(PhotoTest, StandsLightOnlyInOrderAndTheThirdBringsTheUmbrellasAndTheButton) {
    seconds(1.05);
    EXPECT_TRUE(level->getHeadClick()->isVisible());
    EXPECT_EQ(level->getHeadClick()->getPosition(), kStandHint[0]);
    // Opacity tells an unlit stand (255) from a lit one (254); the step is too small to be seen.
    EXPECT_EQ(level->lightStand(1)->getOpacity(), 255);
    tap(kStandHint[0]);  // marked, but the opening lock holds until 1.2 s
    EXPECT_EQ(level->getNextLight(), 1);
    // 1.25 s have now passed and the lock is over, so the next two taps fail because of their
    // order and not because of the lock.
    seconds(0.2);
    tap(kStandHint[2]);
    tap(kStandHint[1]);
    EXPECT_EQ(level->getNextLight(), 1);
    EXPECT_EQ(plays("LightStart.mp3"), 0);

    for (int n = 1; n <= 2; ++n) {
        tap(kStandHint[n - 1]);
        EXPECT_EQ(level->lightStand(n)->getOpacity(), 254);
        EXPECT_TRUE(level->standLight(n)->isVisible());
        EXPECT_EQ(level->getNextLight(), n + 1);
        EXPECT_EQ(level->getHeadClick()->getPosition(), kStandHint[n]);
        EXPECT_TRUE(level->getHeadClick()->isVisible());
        EXPECT_EQ(level->lightStand(n + 1)->getOpacity(), 255);
        // This tap falls on a stand that is already lit. The sound count staying at n shows that
        // it is not lit a second time.
        tap(kStandHint[n - 1]);  // a lit stand does nothing
        EXPECT_EQ(plays("LightStart.mp3"), n);
    }
    EXPECT_FALSE(level->getBgChangeButton()->isVisible());
    tap(kStandHint[2]);
    EXPECT_EQ(plays("LightStart.mp3"), 3);
    // The counter goes back to 1 after the third stand, so it cannot be read as a sign that
    // lighting is still to come. The tap on stand 1 further down confirms this: no fourth sound.
    EXPECT_EQ(level->getNextLight(), 1);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(level->lightStand(n)->getOpacity(), 254);
        EXPECT_TRUE(level->standLight(n)->isVisible());
    }
    EXPECT_FALSE(level->getHeadClick()->isVisible());
    // The hand is hidden but not moved. Its place still matters, because a hidden hand can serve
    // as the shutter.
    EXPECT_EQ(level->getHeadClick()->getPosition(), kStandHint[2]);
    EXPECT_TRUE(level->getBgChangeButton()->isVisible());
    seconds(0.5);
    EXPECT_EQ(level->umbrella(1)->getPosition(), (Vec2{0, 135}));
    EXPECT_EQ(level->umbrella(2)->getPosition(), (Vec2{622, 104}));
    tap(kStandHint[0]);
    EXPECT_EQ(plays("LightStart.mp3"), 3);
    EXPECT_EQ(level->lightStand(4), nullptr);
}

TEST_F(PhotoTest, BackdropsCycleOneToTenAndOnlyTheFirstRaisesTheCamera) {
    lightAll();
    tap(kButton);
    EXPECT_EQ(level->getBackground()->getFileName(), "Photoshoot_BG_1.png");
    EXPECT_EQ(plays("click_btn.mp3"), 1);
    EXPECT_EQ(plays("particle 2.mp3"), 1);
    EXPECT_EQ(level->getPhotoCamera()->getOpacity(), 255);
    tap(kButton);  // within the half-second lock
    EXPECT_EQ(level->getBackground()->getFileName(), "Photoshoot_BG_1.png");
    seconds(0.9);
    EXPECT_LT(level->getPhotoCamera()->getPositionY(), 172);
    EXPECT_FALSE(level->getHeadClick()->isVisible());
    seconds(0.15);
    EXPECT_EQ(level->getPhotoCamera()->getPosition(), (Vec2{326, 172}));
    EXPECT_TRUE(level->getHeadClick()->isVisible());
    EXPECT_EQ(level->getHeadClick()->getPosition(), kShutter);

    std::vector<std::string> shown;
    // Tap k shows backdrop (k - 1) % 10 + 1: tap 10 gives 10, tap 11 gives 1 again and tap 12
    // gives 2. The half second after each tap lets the lock run out, or the next tap would be
    // dropped and the list would shift.
    for (int k = 2; k <= 12; ++k) {
        tap(kButton);
        shown.push_back(level->getBackground()->getFileName());
        seconds(0.5);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Photoshoot_BG_2.png", "Photoshoot_BG_3.png", "Photoshoot_BG_4.png",
                                               "Photoshoot_BG_5.png", "Photoshoot_BG_6.png", "Photoshoot_BG_7.png",
                                               "Photoshoot_BG_8.png", "Photoshoot_BG_9.png", "Photoshoot_BG_10.png",
                                               "Photoshoot_BG_1.png", "Photoshoot_BG_2.png"}));
    EXPECT_EQ(level->getPhotoCamera()->getPosition(), (Vec2{326, 172}));
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(PhotoTest, TheShutterWritesThePhotoWithoutTheHudCameraAndButtonAndShowsItInTheCamera) {
    raiseCamera();
    // Added once the camera is up, so the record starts with the shutter and not with frames drawn
    // before it.
    auto witness = eng::make<DrawWitness>(level);
    level->addChild(witness.get());
    records.clear();
    tap(kShutter);
    EXPECT_EQ(plays("CameraClick.mp3"), 1);
    EXPECT_EQ(fileRecords(), 0);  // written while the flash blinks
    // A single entry of three false values: the level is drawn once during the tap, with the HUD,
    // camera and button hidden for that draw. The lines after it show that the three are back
    // before the tap returns, so the player does not see them go.
    EXPECT_EQ(witness->shown, (std::vector<std::vector<bool>>{{false, false, false}}));
    EXPECT_TRUE(level->getSettingPanel()->isVisible());
    EXPECT_TRUE(level->getPhotoCamera()->isVisible());
    EXPECT_TRUE(level->getBgChangeButton()->isVisible());
    EXPECT_FALSE(level->getHeadClick()->isVisible());
    // The layer must stand at its usual place and scale once the capture is over, and the couple
    // at 0.85, or the level on screen would stay shifted or resized.
    EXPECT_EQ(level->getGameLayer()->getPosition(), (Vec2{GameLayerPositionX, GameLayerPositionY}));
    EXPECT_FLOAT_EQ(level->getGameLayer()->getScaleX(), 1);
    for (eng::Node* figure : {static_cast<eng::Node*>(level->couple().groom.body),
                              static_cast<eng::Node*>(level->couple().bride.figure)}) {
        EXPECT_FLOAT_EQ(figure->getScaleX(), 0.85f);
        EXPECT_FLOAT_EQ(figure->getScaleY(), 0.85f);
    }
    EXPECT_FALSE(level->cameraLight(1)->isVisible());

    seconds(0.15);
    // At 0.15 s there is neither a preview nor a file record; at 0.25 s both are there.
    EXPECT_EQ(level->getPhotoPreview(), nullptr);
    EXPECT_EQ(fileRecords(), 0);
    seconds(0.1);
    // Logged in the frame of the preview, which reads the file back.
    EXPECT_EQ(fileRecords(), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(photoPath()));
    eng::Sprite* preview = level->getPhotoPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->getParent(), level->getPhotoCamera());
    EXPECT_EQ(preview->getLocalZOrder(), -1);
    EXPECT_EQ(preview->getPosition(), (Vec2{318, 545}));
    // The two scales differ, so the photo is squeezed to fit: 640 * 0.28 is about 179 units wide
    // and 1136 * 0.11 about 125 high.
    EXPECT_FLOAT_EQ(preview->getScaleX(), 0.28f);
    EXPECT_FLOAT_EQ(preview->getScaleY(), 0.11f);
    // The design area in design units, read back from the file.
    EXPECT_EQ(preview->getContentSize(), (eng::Size{640, 1136}));
    // The flash blinks five times and ends hidden; light 2 ends shown.
    seconds(1);
    EXPECT_FALSE(level->getCameraFlash()->isVisible());
    EXPECT_TRUE(level->cameraLight(2)->isVisible());
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(PhotoTest, TheFirstPhotoEndsTheLevelTwoSecondsLaterAndLaterOnesBurstWithAPraise) {
    raiseCamera();
    records.clear();
    tap(kShutter);
    seconds(1.5);
    // 1.5 s after the first photo the lock still holds, so the click count stays at 1. The end of
    // the level follows between 1.9 and 2 s.
    tap(kShutter);  // input stays locked until the photo's callback
    EXPECT_EQ(plays("CameraClick.mp3"), 1);
    seconds(0.4);
    EXPECT_FALSE(logged("PhotoShootViewEnd"));
    seconds(0.1);
    EXPECT_TRUE(logged("PhotoShootViewEnd"));
    EXPECT_TRUE(NextBtnShow);
    EXPECT_EQ(praises(), 0);

    seconds(0.6);  // the level end's own short lock
    eng::Texture* firstPhoto = level->getPhotoPreview()->getTexture();
    // Holding the first texture keeps its pixels for the comparison below. It also keeps its
    // address from being reused, without which two different textures could compare as the same
    // pointer.
    eng::Ptr<eng::Texture> keep(firstPhoto);
    tap(kButton);  // another backdrop for the second photo
    seconds(0.6);
    records.clear();
    tap(kShutter);  // the hand is hidden, its box is still the shutter
    EXPECT_EQ(plays("CameraClick.mp3"), 1);
    seconds(0.3);
    EXPECT_EQ(fileRecords(), 1);
    ASSERT_NE(level->getPhotoPreview(), nullptr);
    EXPECT_EQ(previews(), 1);
    EXPECT_NE(level->getPhotoPreview()->getTexture(), firstPhoto);  // read afresh, not from the cache
    const eng::Texture& second = *level->getPhotoPreview()->getTexture();
    // Below the couple, between the umbrellas, the photo shows only the backdrop.
    int x = 240, row = second.height() - 1 - 60;
    // The row lies 60 pixels above the last one: with a height of 1136 it is 1075. Each photo's
    // index uses its own width, and since the backdrop was changed between the photos, the pixels
    // there must differ.
    EXPECT_NE(second.pixels()[row * second.width() + x], keep->pixels()[row * keep->width() + x]);

    seconds(1.8);
    EXPECT_FALSE(logged("PhotoShootViewEnd"));
    EXPECT_EQ(praises(), 1);
    EXPECT_EQ(plays("PARTICLE1.mp3"), 1);
    const Vec2 burst = designPoint(310, 595);
    CompletionBursts& b = level->bursts();
    // The burst may be any of three particle systems, so one that is active at the right point is
    // enough. Testing the place as well rules out a burst left over from elsewhere.
    bool burstThere = (b.goldStars()->isActive() && b.goldStars()->getPosition() == burst) ||
                      (b.ring()->isActive() && b.ring()->getPosition() == burst) ||
                      (b.confetti()->isActive() && b.confetti()->getPosition() == burst);
    EXPECT_TRUE(burstThere);
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(PhotoTest, APhotoThatCannotBeWrittenShowsNoPreviewSaysSoOnceAndStillEndsTheLevel) {
    raiseCamera();
    // A folder in the photo's place: no write can replace it.
    std::filesystem::create_directories(photoPath());
    records.clear();
    tap(kShutter);
    // The tap returns before the write has ended, so a failure cannot be reported yet.
    EXPECT_EQ(errorCount(), 0);  // known when the write ends, at the preview
    seconds(0.5);
    EXPECT_EQ(fileRecords(), 0);
    EXPECT_EQ(level->getPhotoPreview(), nullptr);
    EXPECT_EQ(errorCount(), 1);
    for (const std::string& message : errorMessages())
        EXPECT_NE(message.find(PhotoShootView::kPhotoFile), std::string::npos) << message;
    // 2.1 s after the shutter the level has ended, as it does after a good photo: the failed write
    // must not leave the player stuck.
    seconds(1.6);
    EXPECT_TRUE(logged("PhotoShootViewEnd"));
}

TEST_F(PhotoTest, AFailedLaterPhotoTakesTheOlderOneOutOfTheCamera) {
    raiseCamera();
    // Taken before the first photo, so that the count at the end can show that the older preview
    // has left and nothing was put in its stead.
    const size_t previewlessCameraChildren = level->getPhotoCamera()->getChildren().size();
    tap(kShutter);
    seconds(2.6);
    // This reference keeps the sprite alive after the camera lets it go; without it, asking for
    // its parent further down would read freed memory.
    eng::Ptr<eng::Sprite> first(level->getPhotoPreview());
    ASSERT_NE(first, nullptr);
    // The first photo's file has to go before a folder can take its name. The folder inside makes
    // it non-empty, so it cannot simply be replaced or removed like an empty one.
    std::filesystem::remove(photoPath());
    std::filesystem::create_directories(photoPath() / "blocked");
    records.clear();
    tap(kShutter);
    seconds(0.1);
    EXPECT_EQ(first->getParent(), level->getPhotoCamera());  // the capture has not replaced it yet
    seconds(0.2);
    EXPECT_EQ(level->getPhotoPreview(), nullptr);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(level->getPhotoCamera()->getChildren().size(), previewlessCameraChildren);
    EXPECT_EQ(errorCount(), 1);
    seconds(1.8);
    EXPECT_EQ(praises(), 1);  // a later photo, failed or not, still gets its praise
}

// Tells when the node it is part of has been freed.
class FreedWitness : public eng::Node {
public:
    // The flag is held by reference, so it must outlive the node, which the test ensures by
    // declaring it before the node is made.
    explicit FreedWitness(bool& freed) : freed_(freed) {}
    ~FreedWitness() override { freed_ = true; }

private:
    bool& freed_;
};

TEST_F(PhotoTest, ALevelLeftBeforeThePreviewStillWritesAndLogsItsPhoto) {
    struct Case {
        const char* name;
        // The way of leaving is a plain function pointer, which the lambdas below can turn into
        // because they capture nothing.
        void (*leave)(eng::Director&);
    } cases[] = {
        {"next scene", [](eng::Director& d) { d.replaceScene(eng::Scene::create()); }},
        {"quit", [](eng::Director& d) { d.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case uses the level that SetUp opened; the next needs a new one, since the
        // level before it has been freed.
        if (&c != &cases[0]) openLevel();
        raiseCamera();
        bool freed = false;
        level->addChild(eng::make<FreedWitness>(freed).get());
        // Takes away the photo of the case before, so the file found at the end is this case's
        // own. Where there is none, remove just returns false.
        std::filesystem::remove(photoPath());
        records.clear();
        tap(kShutter);
        c.leave(director());
        frames(2);
        // Proves that the level was gone before the photo is checked. From here `level` points to
        // freed memory and must not be used until openLevel sets it again.
        ASSERT_TRUE(freed);
        EXPECT_EQ(fileRecords(), 1);
        // Loading the file shows that a whole image was written, not just that a file exists.
        EXPECT_NE(eng::Texture::load(photoPath().string()), nullptr);
        EXPECT_EQ(errorCount(), 0);
    }
}

TEST_F(PhotoTest, TheCapturePutsBackOnlyARealAdScale) {
    struct Case {
        const char* stored;  // nullptr: never written
        float scene;
    };
    // The case without a stored value has to come first, because a value once set stays in the
    // store for the cases after it. The rest shows the range that counts: 0.8 is taken over, while
    // 0, 1.5 and -0.5 leave the scene at 1.
    const Case cases[] = {{nullptr, 1}, {"0.8", 0.8f}, {"1", 1}, {"0", 1}, {"1.5", 1}, {"-0.5", 1}};
    raiseCamera();
    eng::Scene* scene = level->getScene();
    for (const Case& c : cases) {
        if (c.stored) eng::Store::get().setFloat("AdScale", std::stof(c.stored));
        // Set back before each shot, or the 0.8 of an earlier case could still be there and be
        // mistaken for this one's result.
        scene->setScaleY(1);
        tap(kShutter);
        EXPECT_FLOAT_EQ(scene->getScaleY(), c.scene) << (c.stored ? c.stored : "missing");
        // Long enough for the photo's two seconds and the short lock of the level's end, so that
        // the next case's tap is not swallowed.
        seconds(2.6);
    }
}

TEST_F(PhotoTest, OnATabletThePreviewSitsFurtherRight) {
    // Set after the level has been built, so the preview's place is chosen when the photo is
    // shown. Only x differs from the phone: 340 in place of 318.
    isPad = true;
    raiseCamera();
    tap(kShutter);
    seconds(0.3);
    ASSERT_NE(level->getPhotoPreview(), nullptr);
    EXPECT_EQ(level->getPhotoPreview()->getPosition(), (Vec2{340, 545}));
}

TEST_F(PhotoTest, WhileTheCameraRisesTheHiddenHandOnTheLastStandIsAlreadyTheShutter) {
    lightAll();
    tap(kButton);
    // At 0.4 s the backdrop's half-second lock still holds. At 0.6 s it is over while the camera
    // is still on its way up, and the hand, hidden at the third stand, already takes a photo when
    // its spot is tapped.
    seconds(0.4);
    tap(kStandHint[2]);  // still in the backdrop's lock
    EXPECT_EQ(plays("CameraClick.mp3"), 0);
    seconds(0.2);
    tap(kStandHint[2]);
    EXPECT_EQ(plays("CameraClick.mp3"), 1);
}

}  // namespace
