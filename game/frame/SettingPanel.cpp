/*
 * Builds the gear menu over a level and turns touches into its actions. A touch is accepted only
 * while the invisible guard sprite is idle; press() then gives the common feedback and restarts
 * the guard before the item's own handler runs. The handlers share global state with the level:
 * NextBtnShow decides whether Next takes part in a roll, isMusicOn picks the music picture, and
 * the director and event dispatcher are stopped for the exit popup.
 */
#include "frame/SettingPanel.h"

#include "engine/Action.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/Random.h"
#include "engine/Texture.h"
#include "engine/Trace.h"
#include "frame/AppDelegate.h"
#include "frame/Exit_PopUp_Ad_View.h"
#include "frame/Globals.h"
#include "frame/LoadingScreen.h"
#include "frame/Placement.h"

void TapSound() { eng::Audio::get().playEffect("click_btn.mp3", false, 1, 0, 1); }

namespace {

constexpr float kGuardAtStart = 1.5f;
constexpr float kGuardAfterPress = 0.6f;
constexpr float kPulseSeconds = 0.2f;
constexpr float kPulseScale = 0.9f;
constexpr float kGearSpinSeconds = 0.4f;
constexpr float kRestAfterRollBack = 1.0f;
constexpr int kExitPopupZ = 100;

// How far out an item rolls (in gear widths), how long it takes and how far
// it spins on the way out and back.
struct Roll {
    float seconds;
    double gearWidths;
    float openTurn;
    float closeTurn;
};
// With a gear 100 wide at x = 65, Home rests at 65 + 115 = 180, Music at 295 and Next at 410. The
// turns are multiples of 360 degrees, so a roll that runs to its end leaves the item upright.
constexpr Roll kHomeRoll{0.25f, 1.15, 2160, -2160};
constexpr Roll kMusicRoll{0.5f, 2.3, 2880, -2880};
constexpr Roll kNextRoll{0.75f, 3.45, 2880, -3600};

float widthFactor() { return ViewResolutionSize.width / screenSize.width; }
float heightFactor() { return ViewResolutionSize.height / screenSize.height; }

// ---- the two screens Home and Next lead to (nullptr when not built) ----

eng::Ptr<eng::Node> createExitPopup() { return Exit_PopUp_Ad_View::create(); }

eng::Ptr<eng::Scene> createLoaderScene() { return LoadingScreen::createScene(); }

}  // namespace

eng::Ptr<SettingPanel> SettingPanel::create() {
    auto panel = eng::make<SettingPanel>();
    if (!panel->init()) return nullptr;
    return panel;
}

// With a view 768 wide over a 640 wide screen the factor is 1.2, so the 65 becomes 78 before the
// offset is added.
eng::Vec2 SettingPanel::homePoint() const {
    return {LongdeviceScaleXDiff + 65 * widthFactor(), itemRowY * heightFactor()};
}

bool SettingPanel::init() {
    const float s = scaleS();
    const eng::Vec2 p = homePoint();

    auto guard = eng::Sprite::create();
    tapGuard = guard.get();
    tapGuard->setPosition(568 * widthFactor(), 320 * heightFactor());
    tapGuard->setScale(s);
    addChild(tapGuard, 0);
    tapGuard->runAction(eng::Delay(kGuardAtStart));

    auto gear = eng::Sprite::create("SettingItem1.png");
    gearItem = gear.get();
    gearItem->setPosition(p);
    gearItem->setScale(s);
    addChild(gearItem, 1);
    // Above Home (2) and Music (3), which roll out from under the gear; Next at 10 passes over it.
    gearItem->setLocalZOrder(5);
    gearItem->setOpacity(kGearClosed);

    auto homeSprite = eng::Sprite::create("SettingItem2.png");
    homeItem = homeSprite.get();
    homeItem->setPosition(p);
    // Size zero keeps the item out of sight at the gear until a roll-out grows it; Music and Next
    // start the same way.
    homeItem->setScale(0);
    addChild(homeItem, 2);

    auto musicSprite = eng::Sprite::create("SettingItem3.png");
    musicItem = musicSprite.get();
    musicItem->setTexture(isMusicOn ? "SettingItem3.png" : "SettingItem4.png");
    musicItem->setPosition(p);
    musicItem->setScale(0);
    addChild(musicItem, 3);

    auto nextSprite = eng::Sprite::create("NextBtn.png");
    nextItem = nextSprite.get();
    nextItem->setPosition(p);
    nextItem->setScale(0);
    addChild(nextItem, 10);

    // Neither the HUD nor the level swallows: both see every touch. The HUD
    // does not hear cancels.
    auto& dispatcher = eng::Director::get().eventDispatcher();
    auto touches = eng::EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(false);
    touches->onTouchBegan = [this](eng::Touch* t) { return onTouchesBegan(t); };
    touches->onTouchMoved = [this](eng::Touch* t) { onTouchesMoved(t); };
    touches->onTouchEnded = [this](eng::Touch* t) { onTouchesEnded(t); };
    dispatcher.addListenerWithSceneGraphPriority(touches.get(), this);
    // The dispatcher belongs to the director, not to this panel, and pressHome() may have left it
    // off; without this line a new panel could stay deaf.
    dispatcher.setEnabled(true);

    auto keys = eng::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](int code) { onKeyReleased(code); };
    dispatcher.addListenerWithSceneGraphPriority(keys.get(), this);
    return true;
}

void SettingPanel::onKeyReleased(int) {}

// Returns true even when the press is ignored or hits nothing, so that the moves and the end of
// the same touch still arrive and keep touchPoint current.
bool SettingPanel::onTouchesBegan(eng::Touch* touch) {
    touchPoint = convertToNodeSpace(touch->getLocation());
    if (tapGuard->getNumberOfRunningActions() > 0) return true;
    // The order settles overlaps: closed items all sit on the gear's point, and the gear, tested
    // first, wins. Only the first hit is pressed.
    for (eng::Sprite* item : {gearItem, homeItem, musicItem, nextItem}) {
        if (!item->getBoundingBox().containsPoint(touchPoint)) continue;
        // Must come before the item's handler: it stops all the item's actions, and would end the
        // gear's spin if it ran after pressGear() had started it.
        press(item);
        if (item == gearItem) pressGear();
        else if (item == homeItem) pressHome();
        else if (item == musicItem) pressMusic();
        else pressNext();
        break;
    }
    return true;
}

void SettingPanel::onTouchesMoved(eng::Touch* touch) { touchPoint = convertToNodeSpace(touch->getLocation()); }

void SettingPanel::onTouchesEnded(eng::Touch* touch) { touchPoint = convertToNodeSpace(touch->getLocation()); }

// What every accepted press does: the sound, the pulse, and the guard.
void SettingPanel::press(eng::Sprite* item) {
    const float s = scaleS();
    eng::Audio::get().playEffect("bubble pop.mp3", false, 1, 0, 1);
    item->stopAllActions();
    item->runAction(eng::Seq(eng::ScaleTo::create(kPulseSeconds, kPulseScale * s), eng::ScaleTo::create(kPulseSeconds, s)));
    tapGuard->stopAllActions();
    tapGuard->runAction(eng::Delay(kGuardAfterPress));
}

// The roll starts with the spin, not after it.
void SettingPanel::pressGear() {
    if (!isOpen()) {
        gearItem->runAction(eng::RotateBy::create(kGearSpinSeconds, 360));
        OpenSettingPanel();
    } else {
        gearItem->runAction(eng::RotateBy::create(kGearSpinSeconds, -360));
        CloseSettingPanel();
    }
}

// Stops input, audio and the director before the popup is built, and on success returns with all
// of them still stopped; whatever closes the popup has to start them again.
void SettingPanel::pressHome() {
    if (open_check == 1) return;  // a popup is already up
    auto& cache = eng::TextureCache::get();
    cache.removeAllTextures();
    cache.removeUnusedTextures();
    auto& director = eng::Director::get();
    auto& audio = eng::Audio::get();
    director.eventDispatcher().setEnabled(false);
    audio.pauseAllEffects();
    audio.pauseBackgroundMusic();
    // Holds the level where it is: its timers and actions keep their state.
    director.pause();

    if (eng::Ptr<eng::Node> popup = createExitPopup()) {
        addChild(popup, kExitPopupZ);
        return;
    }
    // Without a popup nothing could ever resume the level.
    eng::trace::error("SettingPanel: the exit popup could not be built; the level goes on");
    // Undoes the four stops above, one for one.
    director.eventDispatcher().setEnabled(true);
    audio.resumeAllEffects();
    audio.resumeBackgroundMusic();
    director.resume();
}

void SettingPanel::pressMusic() {
    if (isMusicOn) {
        AppDelegate::setMusicStatus(0);
        AppDelegate::setSoundStatus(0);
        musicItem->setTexture("SettingItem4.png");
    } else {
        AppDelegate::setMusicStatus(1);
        AppDelegate::setSoundStatus(1);
        eng::Audio::get().playEffect("bubble pop.mp3", false, 1, 0, 1);  // now audible
        musicItem->setTexture("SettingItem3.png");
    }
}

void SettingPanel::pressNext() {
    if (!NextBtnShow) return;
    // Cleared before the loader is built, so a further press on Next returns at the check above
    // until something sets the flag again, as LevelScene::LevelComplete() does.
    NextBtnShow = false;
    if (eng::Ptr<eng::Scene> loader = createLoaderScene()) {
        eng::Director::get().replaceScene(loader);
        return;
    }
    eng::trace::error("SettingPanel: the between-level loader could not be built");
}

void SettingPanel::OpenSettingPanel() {
    if (gearItem->getOpacity() != kGearClosed) return;
    gearItem->setOpacity(kGearOpen);
    const float s = scaleS();
    const double gearX = gearItem->getPositionX();
    // The box includes the gear's scale, so the spacing between the items follows scaleS().
    const double gearWidth = gearItem->getBoundingBox().size.width;
    const float y = gearItem->getPositionY();
    auto rollOut = [&](eng::Sprite* item, const Roll& roll) {
        eng::Vec2 to{float(gearX + roll.gearWidths * gearWidth), y};
        item->runAction(eng::EaseBackOut::create(eng::Together(eng::ScaleTo::create(roll.seconds, s),
                                                               eng::MoveTo::create(roll.seconds, to),
                                                               eng::RotateBy::create(roll.seconds, roll.openTurn))));
    };
    rollOut(homeItem, kHomeRoll);
    rollOut(musicItem, kMusicRoll);
    if (NextBtnShow) rollOut(nextItem, kNextRoll);
}

// The open state flips at once, while the items are still on their way back. They keep their size
// until the move ends, then a zero-length ScaleTo hides them in one step.
void SettingPanel::CloseSettingPanel() {
    gearItem->setOpacity(kGearClosed);
    const eng::Vec2 p = homePoint();
    auto rollBack = [&](eng::Sprite* item, const Roll& roll) {
        item->runAction(eng::Seq(eng::EaseBackIn::create(eng::Together(eng::MoveTo::create(roll.seconds, p),
                                                                       eng::RotateBy::create(roll.seconds, roll.closeTurn))),
                                 eng::ScaleTo::create(0, 0), eng::Delay(kRestAfterRollBack)));
    };
    rollBack(homeItem, kHomeRoll);
    rollBack(musicItem, kMusicRoll);
    if (NextBtnShow) rollBack(nextItem, kNextRoll);
}

void SettingPanel::play_vocal() {
    auto& audio = eng::Audio::get();
    // Ends the previous voice by its id and leaves other effects playing, so that praises in quick
    // succession do not overlap.
    audio.stopEffect(vocalId);
    vocalId = audio.playEffect(pickVocal([] { return eng::Random::get().rand(); }), false, 1, 0, 1);
}

// Shares 1/2, 1/6, 1/12, 1/5 and 1/20.
const char* SettingPanel::pickVocal(const std::function<int()>& draw) {
    // Each test takes a fresh draw: 1, 3 gives GOOD_JOB.mp3, and 1, 1, 1, 5 gives perfect.mp3. One
    // shared number would not do, since an odd one is never divisible by 4 and owsome.mp3 would
    // never be chosen.
    if (draw() % 2 == 0) return "amzing.mp3";
    if (draw() % 3 == 0) return "GOOD_JOB.mp3";
    if (draw() % 4 == 0) return "owsome.mp3";
    if (draw() % 5 != 0) return "Well_Done.mp3";
    return "perfect.mp3";
}
