#include "levels/decoration/PhotoShootView.h"

#include "engine/Action.h"
#include "engine/Random.h"
#include "frame/Globals.h"
#include "frame/Placement.h"
#include "frame/ScreenPhoto.h"
#include "frame/SettingPanel.h"
#include "levels/LevelHelpers.h"

namespace {

using eng::Vec2;
using level_helpers::addSprite;
using level_helpers::at;
using level_helpers::design;
using level_helpers::numbered;
using level_helpers::play;

constexpr int kStandZ = 8;
constexpr int kStandLightZ = -1;  // behind its stand
constexpr int kUmbrellaZ = 8;
constexpr int kButtonZ = 7;
constexpr int kCameraZ = 10;  // the flash, the camera and the hint, in that order
constexpr int kCameraPartZ = -1;
constexpr int kCameraLightZ = 0;
constexpr int kPreviewZ = -1;

constexpr Vec2 kStandAt[PhotoShootView::kStands] = {{605, 421}, {544, 230}, {10, 229}};
// The lamp's glow in its stand's own units.
constexpr Vec2 kStandLightAt[PhotoShootView::kStands] = {{-126, 544}, {-98, 487}, {266, 489}};
// Where the tapping hand stands: on each stand, then on the shutter.
constexpr Vec2 kHintPoint[] = {{587, 583}, {532, 367}, {63, 359}, {455, 426}};
constexpr int kShutterHint = 4;
constexpr Vec2 kHintAtStart{536, 198};

constexpr Vec2 kUmbrellaFrom[2] = {{-500, 135}, {1122, 104}};
constexpr Vec2 kUmbrellaTo[2] = {{0, 135}, {622, 104}};
constexpr float kUmbrellaSlide = 0.5f;

constexpr Vec2 kFlashAt{315, 452};
constexpr int kFlashFrames = 4;
constexpr int kBlinks = 5;
constexpr float kBlinkHalf = 0.1f;

constexpr Vec2 kCameraAt{326, -828};
constexpr float kCameraRise = 1000;  // up to its working place (326, 172)
constexpr float kCameraRiseTime = 1.0f;
constexpr Vec2 kCameraWhitePartAt{320, 540};
constexpr Vec2 kCameraLightAt{319, 655};

// The photo shrunk into the camera's window; a tablet's window sits further right.
constexpr float kPreviewScaleX = 0.28f;
constexpr float kPreviewScaleY = 0.11f;
constexpr Vec2 kPreviewAt{318, 545};
constexpr Vec2 kPreviewAtOnPad{340, 545};
constexpr float kPreviewDelay = 0.2f;

// The studio drawn narrower in the photo, the couple narrower still.
constexpr float kPhotoLayerScaleX = 0.75f;
constexpr float kPhotoFigureScaleX = 0.55f;

constexpr float kBackdropLock = 0.5f;
constexpr float kShutterLock = 1.0f;
constexpr Vec2 kPraiseBurstAt{310, 595};

// Forever: a bounce up to 1.1, back to 1, a pause.
eng::Ptr<eng::Action> buttonPulse() {
    return eng::Forever(eng::Seq(eng::EaseBackOut::create(eng::ScaleTo::create(1, 1.1f)), eng::ScaleTo::create(0.3f, 1),
                                 eng::Delay(1)));
}

// Five blinks that end shown when `endShown`, hidden otherwise.
eng::Ptr<eng::Action> blinks(bool endShown) {
    eng::ActionPtr first = endShown ? eng::ActionPtr(eng::Hide::create()) : eng::ActionPtr(eng::Show::create());
    eng::ActionPtr second = endShown ? eng::ActionPtr(eng::Show::create()) : eng::ActionPtr(eng::Hide::create());
    return eng::Repeat::create(eng::Seq(first, eng::Delay(kBlinkHalf), second, eng::Delay(kBlinkHalf)), kBlinks);
}


}  // namespace

PhotoShootView::PhotoShootView()
    : LevelScene(LevelFrame{.className = "PhotoShootView", .analyticsName = "PhotoShootView",
                            .backgroundImage = "Photoshoot_BG_0.png", .starSparkle = false,
                            .bubbleSpot = SparkleSpot{.at = {320, 550}, .z = 0}}) {}

eng::Ptr<eng::Scene> PhotoShootView::createScene() { return LevelScene::createLevelScene<PhotoShootView>(); }

eng::Sprite* PhotoShootView::lightStand(int n) const { return at(lightStand_, n); }
eng::Sprite* PhotoShootView::standLight(int n) const { return at(standLight_, n); }
eng::Sprite* PhotoShootView::umbrella(int n) const { return at(umbrella_, n); }
eng::Sprite* PhotoShootView::cameraLight(int n) const { return at(cameraLight_, n); }

// ---------------------------------------------------------------- building

void PhotoShootView::buildContent() {
    nextLight = 1;
    couple_ = BuildCouple(gameLayer, couplePlacement(CoupleScene::Photo));

    for (int n = 1; n <= kStands; ++n) {
        eng::Sprite* stand = addSprite(gameLayer, numbered("Photo_LightStand_%d.png", n), design(kStandAt[n - 1]), kStandZ);
        stand->setOpacity(kOpacityIdle);
        eng::Sprite* glow = addSprite(stand, numbered("Photo_Light_%d.png", n), kStandLightAt[n - 1], kStandLightZ);
        glow->setVisible(false);
        lightStand_[size_t(n - 1)] = stand;
        standLight_[size_t(n - 1)] = glow;
    }
    for (int n = 1; n <= 2; ++n)
        umbrella_[size_t(n - 1)] =
            addSprite(gameLayer, numbered("Photo_Umbrela_%d.png", n), design(kUmbrellaFrom[n - 1]), kUmbrellaZ);

    bgChangeButton = addSprite(gameLayer, "Photo_BGChangeBtn.png",
                               design(61 - GameLayerPositionX, 965 + 2 * LongdeviceScaleYDiff), kButtonZ);
    bgChangeButton->setVisible(false);
    bgChangeButton->runAction(buttonPulse());

    cameraFlash = addSprite(gameLayer, numbered("PhotoShoot_Camera_Flash_%d.png", 1), design(kFlashAt), kCameraZ);
    cameraFlash->setVisible(false);
    photoCamera = addSprite(gameLayer, "PhotoShoot_Camera_Hand.png", design(kCameraAt), kCameraZ);
    photoCamera->setOpacity(kOpacityIdle);
    addSprite(photoCamera, "PhotoShoot_Camera_WhitePart.png", kCameraWhitePartAt, kCameraPartZ);
    for (int n = 1; n <= 2; ++n)
        cameraLight_[size_t(n - 1)] =
            addSprite(photoCamera, numbered("CameraLight_%d.png", n), kCameraLightAt, kCameraLightZ);
    cameraLight(2)->setVisible(false);

    headClick = addSprite(gameLayer, "head_click1.png", design(kHintAtStart), kCameraZ);
    headClick->setVisible(false);
    headClick->runAction(level_helpers::tapHandAnimation());

    buildBursts(gameLayer, gameLayer);
    // Made with the level, not on the shutter's frame, which the player
    // watches: a fresh picture of the frame's size costs every one of its
    // pages the first time it is written.
    photoPicture_ = MakeScreenPhotoPicture();
    scheduleOnce([this](float) { LightStart(); }, kToolEnterAt, "LightStart");
}

void PhotoShootView::showHint(int point) {
    headClick->setPosition(design(kHintPoint[point - 1]));
    headClick->setVisible(true);
}

void PhotoShootView::LightStart() {
    showHint(nextLight);
    lightStand(nextLight)->setOpacity(kOpacityOpen);
}

// ---------------------------------------------------------------- taps

void PhotoShootView::touchBegan(Vec2 p) {
    // Each test has its own conditions; one touch may pass more than one.
    standTap(p);
    backdropTap(p);
    shutterTap(p);
}

void PhotoShootView::standTap(Vec2 p) {
    eng::Sprite* stand = lightStand(nextLight);
    if (!stand || stand->getOpacity() != kOpacityOpen || !stand->getBoundingBox().containsPoint(p)) return;
    play("LightStart.mp3");
    stand->setOpacity(kOpacityIdle);
    standLight(nextLight)->setVisible(true);
    if (nextLight < kStands) {
        ++nextLight;
        showHint(nextLight);
        lightStand(nextLight)->setOpacity(kOpacityOpen);
        return;
    }
    // All three lit: the hand stays where it was, hidden.
    nextLight = 1;
    for (int n = 1; n <= 2; ++n)
        umbrella(n)->runAction(eng::MoveTo::create(kUmbrellaSlide, design(kUmbrellaTo[n - 1])));
    headClick->setVisible(false);
    bgChangeButton->setVisible(true);
}

void PhotoShootView::backdropTap(Vec2 p) {
    if (!bgChangeButton->isVisible() || isInputLocked() || !bgChangeButton->getBoundingBox().containsPoint(p)) return;
    TapSound();
    LockInput(kBackdropLock);
    ++bgIndex;
    play("particle 2.mp3");
    background->setTexture(numbered("Photoshoot_BG_%d.png", bgIndex));
    if (bgIndex == kBackdrops) bgIndex = 0;  // the next tap shows backdrop 1

    if (photoCamera->getOpacity() != kOpacityIdle) return;
    photoCamera->setOpacity(kOpacityOpen);
    photoCamera->runAction(eng::Seq(eng::MoveBy::create(kCameraRiseTime, {0, kCameraRise}),
                                    eng::Call([this] { showHint(kShutterHint); })));
}

void PhotoShootView::shutterTap(Vec2 p) {
    // The hand's box is the shutter whether the hand shows or not.
    if (photoCamera->getOpacity() != kOpacityOpen || isInputLocked() || !headClick->getBoundingBox().containsPoint(p))
        return;
    headClick->setVisible(false);
    LockInput(kShutterLock);
    play("CameraClick.mp3");
    CaptureScreenShot();
    scheduleOnce([this](float) { ShowSaveImage(); }, kPreviewDelay, "ShowSaveImage");

    int frame = eng::Random::get().uniformInt(1, kFlashFrames);
    cameraFlash->setTexture(numbered("PhotoShoot_Camera_Flash_%d.png", frame));
    cameraFlash->stopAllActions();
    cameraFlash->runAction(blinks(false));
    cameraLight(1)->setVisible(false);
    cameraLight(2)->setVisible(true);
    cameraLight(2)->stopAllActions();
    cameraLight(2)->runAction(blinks(true));

    LockInput(kPhotoCallbackDelay, [this] { photoCallback(); });
}

void PhotoShootView::photoCallback() {
    if (!isLevelCompleted()) {
        LevelComplete();
        return;
    }
    Tool_Complete_Particle(design(kPraiseBurstAt), false);
    settingPanel->play_vocal();
}

// ---------------------------------------------------------------- the photo

void PhotoShootView::CaptureScreenShot() {
    const float figureScale = couplePlacement(CoupleScene::Photo).scale;
    eng::Sprite* figures[] = {couple_.groom.body, couple_.bride.figure};
    eng::Node* hidden[] = {settingPanel, photoCamera, bgChangeButton};
    photoSave = SaveScreenPhoto(
        this, kPhotoFile,
        [&] {
            gameLayer->setPosition(0, 0);
            gameLayer->setScaleX(kPhotoLayerScaleX);
            for (eng::Sprite* figure : figures) figure->setScaleX(kPhotoFigureScaleX);
            for (eng::Node* node : hidden) node->setVisible(false);
        },
        [&] {
            gameLayer->setScaleX(1);
            gameLayer->setPosition(GameLayerPositionX, GameLayerPositionY);
            for (eng::Sprite* figure : figures) figure->setScale(figureScale);
            for (eng::Node* node : hidden) node->setVisible(true);
        },
        &photoPicture_);
}

void PhotoShootView::ShowSaveImage() {
    // The write ends here at the latest, before the photo is read back.
    const bool saved = photoSave.finish();
    // The older photo leaves the camera in any case: a photo that was not
    // written or cannot be read back has been reported, and the camera then
    // shows no photo rather than an older one passing for the new one.
    if (photoPreview) {
        photoPreview->removeFromParent();
        photoPreview = nullptr;
    }
    if (!saved) return;
    eng::Ptr<eng::Sprite> photo = LoadScreenPhoto(kPhotoFile);
    if (!photo) return;
    photo->setScale(kPreviewScaleX, kPreviewScaleY);
    photo->setPosition(isPad ? kPreviewAtOnPad : kPreviewAt);
    photoCamera->addChild(photo.get(), kPreviewZ);
    photoPreview = photo.get();
}
