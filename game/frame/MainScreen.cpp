/*
 * Builds the animated title scene and turns taps and the back key into scene changes, sound
 * switches, ad calls or a quit popup. init() creates the nodes and starts timed actions, whose
 * callbacks later start the lights, the music, the button entrances and the photo. Most art lives
 * on gameLayer, which has its own scale and position, while the video button, ad frame and popup
 * sit directly on the screen layer, so a tap is converted for each. Actions running on the
 * background block input, and while the quit popup is open it takes the taps instead of the
 * buttons beneath.
 */
#include "frame/MainScreen.h"

#include <cstdio>
#include <string>

#include "engine/Action.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/ParticleSystem.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "frame/AdNetworkBridge.h"
#include "frame/AdSponsor.h"
#include "frame/AppDelegate.h"
#include "frame/Globals.h"
#include "frame/LevelScreen.h"
#include "frame/Placement.h"
#include "frame/ScreenPhoto.h"
#include "frame/SettingPanel.h"
#include "platform/Analytics.h"

namespace {
constexpr const char* kPhotoFile = "Corvalin_PS.png";
// The title's opacity doubles as its state: 255 lets a tap replay the jingle, 254 does not, and
// the eye cannot tell them apart. Fading the title would break this test.
constexpr int kTitleMayReplay = 255;
constexpr int kTitleWaits = 254;
constexpr int kQuitYes = 1;
constexpr int kQuitNo = 2;
// The dim and the popup share this z, so the dim must be added first to lie behind. The ad frame
// at 5010 stays above both.
constexpr int kPopupZ = 5000;

void playOnce(const char* file) { eng::Audio::get().playEffect(file, false, 1, 0, 1); }

// The pattern must hold exactly one int conversion: "MS_Light_%d_2.png" with 3 gives
// "MS_Light_3_2.png". Names longer than 63 characters are cut off.
std::string numbered(const char* pattern, int n) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, n);
    return name;
}

// Takes 0.36 s and ends at scale 1, so it suits only sprites that rest at scale 1. The quit
// buttons rest at scaleS() and therefore use their own press action.
eng::Ptr<eng::FiniteTimeAction> squashPress() {
    return eng::Seq(eng::ScaleTo::create(0.12f, 0.9f, 1.1f), eng::ScaleTo::create(0.12f, 1.1f, 0.9f),
                    eng::ScaleTo::create(0.12f, 1, 1));
}

eng::Ptr<eng::Sprite> spriteAt(const std::string& file, eng::Vec2 at) {
    auto sprite = eng::Sprite::create(file);
    sprite->setPosition(at);
    return sprite;
}
}  // namespace

eng::Ptr<eng::Scene> MainScreen::createScene() {
    auto scene = eng::Scene::create();
    auto layer = eng::make<MainScreen>();
    if (layer->init()) scene->addChild(layer);
    return scene;
}

void MainScreen::applySoundSwitches() {
    if (isMusicOn) return;
    AppDelegate::setMusicStatus(0);
    AppDelegate::setSoundStatus(0);
}

bool MainScreen::init() {
    setName("MainScreen");
    IscomeFromMS = true;
    // Clears the choices kept in globals from slot 1 upwards; slot 0 is left alone.
    for (int slot = 1; slot < kChoiceSlots; ++slot) {
        MaintainMKToDP[slot] = 0;
        GirlDPMainTain[slot] = 0;
        BoyDPMainTain[slot] = 0;
        MaintainJwelery[slot] = 0;
    }
    AdNetworkBridge::removeRewardListener();
    AdNetworkBridge::hideBannerAds();
    platform::analytics::setCurrentScreen("MainScreen", "MainScreen");
    platform::analytics::logEvent("MainScreen");

    const float s = scaleS();
    const bool portrait = screenSize.width < screenSize.height;

    auto content = eng::Layer::create();
    content->setPosition(GameLayerPositionX, GameLayerPositionY);
    // The scale is the mean of the width and height ratios to a 640 by 1136 design, swapped for
    // landscape. A 768 by 1024 window gives (1.2 + 0.901) / 2, about 1.05.
    content->setScale((screenSize.width / (portrait ? 640.0f : 1136.0f) +
                       screenSize.height / (portrait ? 1136.0f : 640.0f)) / 2);
    addChild(content);
    gameLayer = content;

    auto bg = spriteAt("MS_BG.png", designPoint(320, 568));
    gameLayer->addChild(bg);
    bg->runAction(eng::Delay(1.2f));
    // This runs on the background, so it also keeps input locked for the first 2 s, until its
    // callback has started the title loop.
    bg->runAction(eng::Seq(eng::Delay(2.0f), eng::Call([this] { startTitleAttentionLoop(); })));
    background = bg;

    auto flowers = eng::ParticleSystem::create("SpaFlowerParticle.plist");
    flowers->setPosition(designPoint(320, 1704));
    gameLayer->addChild(flowers);

    // The title drops in, squashes on landing, plays its jingle and only then
    // accepts taps (opacity 255).
    auto titleArt = spriteAt("MS_Title.png", designPoint(293, 1944));
    // The drop, squash and pause put the jingle at 0.5 + 1.0 + 0.45 + 1.5 = 3.45 s and the first
    // accepted tap 3 s later, at about 6.45 s.
    titleArt->setOpacity(kTitleWaits);
    gameLayer->addChild(titleArt);
    titleArt->runAction(eng::Seq(
        eng::Delay(0.5f), eng::EaseBackOut::create(eng::MoveTo::create(1.0f, designPoint(293, 944))),
        eng::ScaleTo::create(0.15f, 0.95f, 1.05f), eng::ScaleTo::create(0.15f, 1.05f, 0.98f),
        eng::ScaleTo::create(0.15f, 1, 1), eng::Delay(1.5f), eng::Call([] { playOnce("VelundaTitle.mp3"); }),
        eng::Delay(3.0f), eng::Call([this] { titleSprite->setOpacity(kTitleMayReplay); })));
    titleSprite = titleArt;

    auto characterArt = spriteAt("MS_Character.png", designPoint(387, 422));
    gameLayer->addChild(characterArt);
    character = characterArt;

    auto play = spriteAt("MS_Play.png", designPoint(140, 736));
    play->setScale(0);
    gameLayer->addChild(play);
    playButton = play;

    applySoundSwitches();
    // Starts 1000 units to the right of its final place; ViewStart() rolls it in to x 54.
    auto music = spriteAt(isMusicOn ? "SettingItem3.png" : "SettingItem4.png", designPoint(1054, 645));
    gameLayer->addChild(music, 1);
    musicButton = music;

    auto more = spriteAt("NB_More.png", designPoint(232, 622));
    gameLayer->addChild(more);
    moreButton = more;

    auto burst = eng::ParticleSystem::create("PlayBtnParticle.plist");
    burst->setPosition(designPoint(140, 736));
    burst->setScale(s);
    gameLayer->addChild(burst);
    // Stopped at once so that nothing bursts on entry; a press on Play restarts it with
    // resetSystem().
    burst->stopSystem();
    playParticle = burst;

    const eng::Vec2 standAt[] = {{}, {700, 222}, {600, 8}, {0, 64}};
    // Lamp positions are in the coordinates of their stand, because each lamp is its child, at z
    // -1 behind it. Entry 0 is a filler that keeps k equal to the number in the file name.
    const eng::Vec2 lampAt[] = {{}, {68, 380}, {62, 246}, {30, 252}};
    // The anchor is also the pivot of the swing in lightsOn(): lamps 1 and 2 turn about their
    // lower right corner, lamp 3 about its lower left.
    const eng::Vec2 lampAnchor[] = {{}, {1, 0}, {1, 0}, {0, 0}};
    for (int k = 1; k <= 3; ++k) {
        auto stand = spriteAt(numbered("MS_LightStand_%d.png", k), designPoint(standAt[k].x, standAt[k].y));
        gameLayer->addChild(stand);
        auto lamp = spriteAt(numbered("MS_Light_%d_1.png", k), lampAt[k]);
        lamp->setAnchorPoint(lampAnchor[k]);
        stand->addChild(lamp, -1);
        lightStand[k] = stand;
        stageLight[k] = lamp;
    }
    // The callback uses all three lamps and both buntings. The buntings are only created below,
    // which is early enough because the call comes a second later.
    stageLight[1]->runAction(eng::Seq(eng::Delay(1.0f), eng::Call([this] { lightsOn(); })));

    const eng::Vec2 buntingAt[] = {{}, {746, 70}, {-76, 30}};
    for (int k = 1; k <= 2; ++k) {
        auto flags = spriteAt(numbered("MS_Charti_%d_1.png", k), designPoint(buntingAt[k].x, buntingAt[k].y));
        gameLayer->addChild(flags);
        bunting[k] = flags;
    }

    auto flash = spriteAt("PhotoShoot_Camera_Flash_1.png", designPoint(310, 244));
    // Hidden until photoStep() picks one of the flash pictures and blinks it.
    flash->setVisible(false);
    gameLayer->addChild(flash, 10);
    cameraFlash = flash;

    auto cameraBody = spriteAt("MS_Camera_1.png", designPoint(320, -930));
    cameraBody->addChild(spriteAt("MS_Camera_0.png", {209, 354}), -1);
    gameLayer->addChild(cameraBody, 10);
    cameraBody->runAction(eng::Seq(eng::Delay(3.0f), eng::MoveTo::create(0.5f, designPoint(320, 70)),
                                   eng::Call([this] { photoStep(); })));
    camera = cameraBody;

    // On the screen layer, in window coordinates.
    auto video = spriteAt("YoutubeButton.png", {130, 540});
    video->setScale(0.5f);
    addChild(video, 12);
    video->runAction(eng::Forever(eng::Seq(eng::ScaleTo::create(0.5f, 0.6f * s), eng::ScaleTo::create(0.5f, 0.5f * s))));
    videoButton = video;

    // Parked far off the screen, and brought in only if an icon ad is loaded at this moment; the
    // check is not repeated later.
    auto adFrame = spriteAt("Ad_frame_New.png", {7200, 8400});
    adFrame->setScale(s);
    addChild(adFrame, 5010);
    if (AdNetworkBridge::isIconADLoaded()) {
        adFrame->setPosition(92, 84);
        adFrame->runAction(
            eng::Forever(eng::Seq(eng::ScaleTo::create(0.5f, 1.05f * s), eng::ScaleTo::create(0.5f, s))));
        AdNetworkBridge::showIconAd(92, 95, 100, 100);
    } else {
        AdNetworkBridge::hideIconAd();
    }
    iconAdFrame = adFrame;

    auto strip = spriteAt("DDBlack_Part.png", {ViewResolutionSize.width / screenSize.width * 320, 0});
    // Anchored by its top edge at y 0, so the strip hangs below the bottom of the layer.
    strip->setAnchorPoint({0.5f, 1});
    addChild(strip, 10);

    scheduleOnce([this](float) { ViewStart(); }, 0.5f, "ViewStart");
    scheduleOnce([this](float) { LoadBgMusic(); }, 1.0f, "LoadBgMusic");

    // Listeners come last: the touch handler dereferences the buttons and the background without
    // null checks, so they must exist first.
    auto& events = eng::Director::get().eventDispatcher();
    auto touches = eng::EventListenerTouchOneByOne::create();
    touches->onTouchBegan = [this](eng::Touch* t) { return onTouchesBegan(t); };
    touches->onTouchMoved = [this](eng::Touch* t) { onTouchesMoved(t); };
    touches->onTouchEnded = [this](eng::Touch* t) { onTouchesEnded(t); };
    events.addListenerWithSceneGraphPriority(touches, this);
    events.setEnabled(true);
    auto keys = eng::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](int code) { onKeyReleased(code); };
    events.addListenerWithSceneGraphPriority(keys, this);
    return true;
}

// Any action counts, so nothing endless may run on the background, or the screen would never
// accept input again.
bool MainScreen::inputLocked() const { return background->getNumberOfRunningActions() > 0; }

// Locks overlap rather than replace each other: with 1.0 s running, a new 0.5 s lock cannot
// shorten it, and input returns when the last one ends.
void MainScreen::lockInput(float seconds) { background->runAction(eng::Delay(seconds)); }

// One round lasts 3 + 2 + 2 = 7 s. The jump has no offset, so the title lands where it started and
// does not drift.
void MainScreen::startTitleAttentionLoop() {
    titleSprite->runAction(eng::Forever(eng::Seq(
        eng::Delay(3.0f),
        eng::Together(eng::JumpBy::create(2.0f, {0, 0}, 50, 3), eng::ScaleTo::create(0.5f, 0.7f, 1.2f),
                      eng::ScaleTo::create(0.5f, 1.2f, 0.7f), eng::ScaleTo::create(0.5f, 1, 1)),
        eng::Delay(2.0f))));
}

void MainScreen::ViewStart() {
    musicButton->runAction(
        eng::Together(eng::RotateBy::create(1.0f, -360), eng::MoveTo::create(1.0f, designPoint(54, 645))));
    // ViewStart() runs 0.5 s after entry, so Play reaches full size at about 2 s, just as the
    // opening lock ends.
    playButton->runAction(eng::Seq(eng::Delay(1.0f), eng::EaseBackOut::create(eng::ScaleTo::create(0.5f, 1))));
    playButton->runAction(eng::Forever(eng::Seq(
        eng::Delay(4.0f),
        eng::Together(eng::RotateBy::create(1.0f, 360), eng::EaseBackOut::create(eng::ScaleTo::create(1.0f, 1.1f)),
                      eng::ScaleTo::create(0.3f, 1)))));
}

void MainScreen::lightsOn() {
    playOnce("LightStart.mp3");
    for (int k = 1; k <= 3; ++k) {
        // Lamp 3 is anchored on the opposite side, so it swings the other way. Each swing is
        // undone by its reverse, which keeps the angle from drifting over the 6 s round.
        float swing = k == 3 ? -15.0f : 15.0f;
        stageLight[k]->runAction(
            eng::Forever(eng::Seq(eng::RotateBy::create(3.0f, swing), eng::RotateBy::create(3.0f, -swing))));
        stageLight[k]->setTexture(numbered("MS_Light_%d_2.png", k));
    }
    for (int k = 1; k <= 2; ++k) bunting[k]->setTexture(numbered("MS_Charti_%d_2.png", k));
}

void MainScreen::LoadBgMusic() {
    // isFirstTime is false until the music has been started and true from then on, so returning to
    // this screen does not restart the track.
    if (isFirstTime) return;
    isFirstTime = true;
    auto& audio = eng::Audio::get();
    audio.playBackgroundMusic("WeddingBGMusic.mp3", true);
    if (isMusicOn) audio.setBackgroundMusicVolume(0.25f);
}

void MainScreen::photoStep() {
    camera->setTexture("MS_Camera_2.png");
    playOnce("CameraClick.mp3");
    // The picture is taken while the flash sprite is still hidden, so the flash is not in it. The
    // preview follows 0.2 s later, during the 5 * 0.2 = 1 s of blinking.
    CaptureScreenShot();
    scheduleOnce([this](float) { ShowSaveImage(); }, 0.2f, "ShowSaveImage");
    int n = eng::Random::get().uniformInt(1, 4);
    cameraFlash->setTexture(numbered("PhotoShoot_Camera_Flash_%d.png", n));
    cameraFlash->runAction(eng::Repeat::create(
        eng::Seq(eng::Show::create(), eng::Delay(0.1f), eng::Hide::create(), eng::Delay(0.1f)), 5));
}

void MainScreen::CaptureScreenShot() {
    // The photo shows the whole design area with a slimmer character and
    // without the camera itself.
    photoSave = SaveScreenPhoto(
        this,
        kPhotoFile,
        [this] {
            gameLayer->setPosition(0, 0);
            gameLayer->setScaleX(0.75f);
            character->setScaleX(0.75f);
            camera->setVisible(false);
        },
        [this] {
            gameLayer->setScaleX(1);
            character->setScaleX(1);
            gameLayer->setPosition(GameLayerPositionX, GameLayerPositionY);
            camera->setVisible(true);
        });
}

void MainScreen::ShowSaveImage() {
    // The write ends here at the latest, so the preview reads the new photo.
    // A failed write, and a missing or unreadable file, have already been
    // reported with their paths; the camera then simply shows no photo.
    photoSave.finish();
    auto photo = LoadScreenPhoto(kPhotoFile);
    if (!photo) return;
    photo->setPosition(211, 356);
    photo->setScale(0.2f, 0.08f);
    // z -1 puts the photo behind the camera body, at the same level as the camera art added in
    // init().
    camera->addChild(photo, -1);
    photoPreview = photo;
}

bool MainScreen::onTouchesBegan(eng::Touch* touch) {
    // A locked tap is still claimed, so it is swallowed here and not passed on.
    if (inputLocked()) return true;
    const eng::Vec2 inGame = gameLayer->convertToNodeSpace(touch->getLocation());
    const eng::Vec2 onScreen = convertToNodeSpace(touch->getLocation());

    // While the popup is open this branch returns for each tap, hit or miss, so the buttons
    // beneath cannot react.
    if (quitOpen) {
        // While the popup is still at scale 0 the conversion gives a point no
        // button contains, so nothing is pressed before it has opened.
        const eng::Vec2 inPopup = quitPopup->convertToNodeSpace(touch->getLocation());
        eng::Sprite* pressed = nullptr;
        if (quitYesButton->getBoundingBox().containsPoint(inPopup)) {
            quitChoice = kQuitYes;
            pressed = quitYesButton;
        } else if (quitNoButton->getBoundingBox().containsPoint(inPopup)) {
            quitChoice = kQuitNo;
            pressed = quitNoButton;
        }
        if (pressed) {
            const float s = scaleS();
            // The lock outlasts the 0.2 s press and the 0.3 s closing, so a second tap can neither
            // change quitChoice before quitAnswer() reads it nor reach the title screen while the
            // popup shrinks.
            lockInput(0.8f);
            playOnce("click_btn.mp3");
            pressed->runAction(eng::Seq(eng::ScaleTo::create(0.1f, 0.9f * s), eng::ScaleTo::create(0.1f, s),
                                        eng::Call([this] { quitAnswer(); })));
        }
        return true;
    }

    if (playButton->getBoundingBox().containsPoint(inGame)) {
        playParticle->resetSystem();
        lockInput(1.0f);
        playOnce("PARTICLE1.mp3");
        playButton->runAction(eng::Seq(squashPress(), eng::Delay(0.7f), eng::Call([] {
            eng::Director::get().replaceScene(LevelScreen::createScene());
        })));
    } else if (musicButton->getBoundingBox().containsPoint(inGame)) {
        // The sound is asked for before the switch flips, so it still falls under the old setting.
        TapSound();
        musicButton->runAction(squashPress());
        lockInput(0.5f);
        if (isMusicOn) {
            isMusicOn = false;
            AppDelegate::setMusicStatus(0);
            AppDelegate::setSoundStatus(0);
            musicButton->setTexture("SettingItem4.png");
        } else {
            isMusicOn = true;
            AppDelegate::setMusicStatus(1);
            AppDelegate::setSoundStatus(1);
            musicButton->setTexture("SettingItem3.png");
        }
    }

    // This chain is separate from the one above, so a tap that hit Play or music is tested here
    // too; keep these boxes from overlapping.
    if (moreButton->getBoundingBox().containsPoint(inGame)) {
        TapSound();
        lockInput(0.5f);
        moreButton->runAction(eng::Seq(eng::Delay(0.3f), eng::Call([] { AdNetworkBridge::showMoreApps(); })));
    } else if (titleSprite->getBoundingBox().containsPoint(inGame) && titleSprite->getOpacity() == kTitleMayReplay) {
        // Dropping to 254 blocks further replays until the callback restores 255 after 2.5 s, so
        // the jingle cannot be stacked by quick taps.
        titleSprite->setOpacity(kTitleWaits);
        titleSprite->runAction(
            eng::Seq(eng::Delay(2.5f), eng::Call([this] { titleSprite->setOpacity(kTitleMayReplay); })));
        titleSprite->runAction(eng::Seq(eng::ScaleTo::create(0.5f, 0.8f), eng::ScaleTo::create(0.3f, 1)));
        playOnce("VelundaTitle.mp3");
    } else if (videoButton->getBoundingBox().containsPoint(onScreen)) {
        playOnce("chat.mp3");
        AdSponsor::showVideoSponsorAds();
    }
    return true;
}

void MainScreen::onTouchesMoved(eng::Touch*) {}
void MainScreen::onTouchesEnded(eng::Touch*) {}

void MainScreen::onKeyReleased(int keyCode) {
    if (keyCode == eng::kKeyBack && !inputLocked() && !quitOpen) QuitPoupCreate();
}

void MainScreen::QuitPoupCreate() {
    quitOpen = true;
    // A popup answered with No stays in the tree at scale 0. It is removed here, before quitPopup
    // and the button pointers are set to the new one.
    if (quitPopup) quitPopup->removeFromParent();

    const float s = scaleS();
    const float fx = kx(), fy = ky();
    auto dim = eng::LayerColor::create({10, 10, 10, 210});
    dim->setScale(1.5f * s);
    addChild(dim, kPopupZ);
    quitDim = dim;

    auto popup = eng::Layer::create();
    popup->setScale(0);
    addChild(popup, kPopupZ);
    quitPopup = popup;

    // Returns a plain pointer that stays valid because the popup holds the sprite; it ends with
    // the popup.
    auto place = [&](const std::string& file, float x, float y) {
        auto sprite = spriteAt(file, {x * fx, y * fy});
        sprite->setScale(s);
        popup->addChild(sprite);
        return sprite.get();
    };
    place("QuitPopup.png", 384, 512);
    quitYesButton = place(numbered("QuitPopupBtn_%d.png", 1), 265, 425);
    quitNoButton = place(numbered("QuitPopupBtn_%d.png", 2), 500, 425);

    popup->runAction(eng::Seq(eng::Delay(0.2f), eng::EaseElasticInOut(eng::ScaleTo::create(0.2f, s), 0.3f)));
}

void MainScreen::quitAnswer() {
    if (quitChoice == kQuitYes) {
        eng::Director::get().end();
        return;
    }
    // Only shrinks the popup; the node and quitPopup remain until the next opening replaces them.
    quitPopup->runAction(eng::EaseElasticInOut(eng::ScaleTo::create(0.3f, 0), 0.3f));
    // The dim goes by itself; nothing here touches it again.
    if (quitDim) quitDim->runAction(eng::Seq(eng::Delay(0.3f), eng::RemoveSelf::create()));
    quitDim = nullptr;
    quitOpen = false;
}
