/*
 * Builds the scrolling map, turns a tap on a house into a level start and remembers where the map
 * stood. init creates the nodes, then either plays the intro glide or restores the stored offset;
 * from there the touch handlers drive the screen. A tap that ends on a house goes through
 * selectHouse, which sets WhichLevel and schedules ReplaceScene, and that hands the number to
 * startLevel. Input is locked by running an action on the first background strip, so an action
 * added to that sprite for another purpose also blocks taps.
 */
#include "frame/LevelScreen.h"

#include <string>

#include "engine/Action.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/Texture.h"
#include "frame/AdNetworkBridge.h"
#include "frame/Globals.h"
#include "frame/MainScreen.h"
#include "frame/Placement.h"
#include "frame/SettingPanel.h"
#include "platform/Analytics.h"

namespace {

constexpr float kContentHeight = 6800;
constexpr float kStripSpacing = 1400;
constexpr float kPlateRise = 160;
constexpr eng::Vec2 kParkPoint{100000, 100000};
constexpr float kStartDelay = 0.4f;
constexpr float kLockAfterPress = 2;

// Content coordinates: y runs from 0 at the bottom of the map to 6800 at
// the top.
constexpr eng::Vec2 kHousePositions[kLastLevel + 1] = {
    {},           {310, 735},   {614, 1086},  {229, 1325},  {625, 1659},  {677, 2209},
    {327, 1980},  {290, 2478},  {604, 2717},  {353, 3021},  {167, 3368},  {617, 3412},
    {614, 4012},  {261, 4178},  {652, 4414},  {261, 4636},  {444, 4918},  {707, 5096},
    {283, 5362},  {636, 5602},  {259, 5914},  {599, 6124},
};

// The content layer's scale: 1 for both design sizes the screen fit uses.
float gameLayerScale() {
    // Averages the two axis ratios: 640 x 1136 and 1136 x 640 both give (1 + 1) / 2 = 1, while 768
    // x 1024 gives (1.2 + 0.90) / 2, about 1.05.
    bool wide = screenSize.width >= screenSize.height;
    float w = screenSize.width / (wide ? 1136.0f : 640.0f);
    float h = screenSize.height / (wide ? 640.0f : 1136.0f);
    return (w + h) / 2;
}

// Edges of the stretched screen relative to the design size.
float widthFactor() { return ViewResolutionSize.width / screenSize.width; }
float heightFactor() { return ViewResolutionSize.height / screenSize.height; }

}  // namespace

eng::Ptr<eng::Scene> LevelScreen::createScene() {
    auto layer = create();
    if (!layer) return nullptr;
    auto scene = eng::Scene::create();
    scene->addChild(layer);
    return scene;
}

eng::Ptr<LevelScreen> LevelScreen::create() {
    auto layer = eng::make<LevelScreen>();
    if (!layer->init()) return nullptr;
    return layer;
}

bool LevelScreen::ReplaceScene() {
    AdNetworkBridge::showInterstitialAds();
    AdNetworkBridge::showBannerAdsTop();
    return startLevel(WhichLevel);
}

bool LevelScreen::init() {
    setName("LevelScreen");

    // The title's pictures are not needed here.
    eng::TextureCache::get().removeUnusedTextures();
    eng::TextureCache::get().removeAllTextures();

    AdNetworkBridge::removeRewardListener();
    AdNetworkBridge::hideBannerAds();
    AdNetworkBridge::hideIconAd();

    platform::analytics::setCurrentScreen("LevelScreen", "LevelScreen");
    platform::analytics::logEvent("LevelScreen");

    NextBtnShow = false;

    // addChild gives the parent its hold on the node; the raw member pointers own nothing and are
    // good only while the node stays in the tree.
    auto layer = eng::Layer::create();
    gameLayer = layer.get();
    gameLayer->setScale(gameLayerScale());
    gameLayer->setPosition(GameLayerPositionX, GameLayerPositionY);
    addChild(gameLayer, 0);

    auto home = eng::Sprite::create("HomeBtn.png");
    homeButton = home.get();
    homeButton->setPosition(65 * widthFactor(), 1073 * heightFactor());
    addChild(homeButton, 5);

    auto frame = eng::Sprite::create("ls_DummyBg.png");
    mapFrame = frame.get();
    mapFrame->setPosition(320 * widthFactor(), 568 * heightFactor());
    addChild(mapFrame, 0);

    viewSize = mapFrame->getContentSize();
    auto scroll = eng::ScrollView::create(viewSize, eng::ScrollView::Direction::Vertical);
    mapScroll = scroll.get();
    mapScroll->setContentSize({mapFrame->getContentSize().width, kContentHeight});
    mapScroll->setPosition(designPoint(0, 0));
    mapFrame->addChild(mapScroll, 0);
    // Dragging stays off until the glide is under way or the stored offset is back in place.
    mapScroll->setTouchEnabled(false);

    for (int k = 1; k <= 5; ++k) {
        auto strip = eng::Sprite::create("LS_BG_" + std::to_string(k) + ".png");
        mapStrip[k] = strip.get();
        mapScroll->addChild(mapStrip[k], 0);
    }
    // The strip centres stand 1400 apart: 568, 1968, 3368, 4768 and 6168.
    for (int k = 1; k <= 5; ++k) mapStrip[k]->setPosition(450, 568 + kStripSpacing * float(k - 1));
    background = mapStrip[1];

    auto ambient = eng::ParticleSystem::create("BGMagicParticle.plist");
    ambient->setPosition(designPoint(320, 300));
    ambient->setScale(scaleS());
    gameLayer->addChild(ambient, 0);
    ambient->resetSystem();

    for (int n = 1; n <= kLastLevel; ++n) {
        auto sprite = eng::Sprite::create("ls_levelhouse_" + std::to_string(n) + ".png");
        levelHouse[n] = sprite.get();
        mapScroll->addChild(levelHouse[n], 1, kHouseTagBase + n);
        eng::Size size = levelHouse[n]->getContentSize();
        auto sparkle = eng::ParticleSystem::create("Level_StartParticle.plist");
        houseSparkle[n] = sparkle.get();
        houseSparkle[n]->setPosition(size.width / 2, size.height / 2);
        levelHouse[n]->addChild(houseSparkle[n], 0);
        houseSparkle[n]->resetSystem();
        houseSparkle[n]->setPositionType(eng::ParticlePositionType::Grouped);
    }
    for (int n = 1; n <= kLastLevel; ++n) levelHouse[n]->setPosition(kHousePositions[n]);
    for (int n = 1; n <= kLastLevel; ++n) {
        auto plate = eng::Sprite::create("ls_levelhouse_Name_" + std::to_string(n) + ".png");
        houseName[n] = plate.get();
        eng::Size size = levelHouse[n]->getContentSize();
        houseName[n]->setPosition(size.width / 2, size.height / 2 + kPlateRise);
        levelHouse[n]->addChild(houseName[n], 10);
    }

    auto burst = eng::ParticleSystem::create("ToolCompleteParticle.plist");
    houseBurst = burst.get();
    // Parked far away and stopped until selectHouse moves the burst onto the tapped house and
    // restarts it.
    houseBurst->setPosition(kParkPoint);
    houseBurst->setScale(scaleS());
    mapScroll->addChild(houseBurst, 10);
    houseBurst->stopSystem();

    if (IscomeFromMS) {
        // Cleared at once so the glide plays for one arrival; a later visit without the flag takes
        // the stored offset.
        IscomeFromMS = false;
        startIntroGlide();
    } else {
        // Despite its name the stored value is a content offset, not a percentage; its initial 0
        // shows the bottom of the map.
        mapScroll->setContentOffsetInDuration({0, float(scroll_percentage_store)}, 0);
        mapScroll->setTouchEnabled(true);
    }

    auto strip = eng::Sprite::create("DDBlack_Part.png");
    strip->setAnchorPoint({0.5f, 1});
    strip->setPosition(320 * widthFactor(), 0);
    addChild(strip, 10);

    auto listener = eng::EventListenerTouchOneByOne::create();
    // Unswallowed touches also reach the scroll view, so one touch can drag the map while this
    // layer works out whether it was a tap.
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this](eng::Touch* t) { return onTouchesBegan(t); };
    listener->onTouchMoved = [this](eng::Touch* t) { onTouchesMoved(t); };
    listener->onTouchEnded = [this](eng::Touch* t) { onTouchesEnded(t); };
    auto& dispatcher = eng::Director::get().eventDispatcher();
    dispatcher.addListenerWithSceneGraphPriority(listener.get(), this);
    // The HUD's Home turns input off while its popup is up.
    dispatcher.setEnabled(true);
    return true;
}

// From the title: the map opens at its top and glides down to house 1.
void LevelScreen::startIntroGlide() {
    // The most negative offset shows the top: with a 1136-high frame it is 1136 - 6800 = -5664.
    // The sequence runs on the background, so taps are blocked for 0.5 + 1.05 = 1.55 s. Dragging
    // returns at that moment, although the 2 s glide begun at 0.5 s lasts until 2.5 s.
    mapScroll->setContentOffset({0, viewSize.height - kContentHeight});
    background->runAction(eng::Seq(eng::Delay(0.5f),
                                   eng::Call([this] { mapScroll->setContentOffsetInDuration({0, 0}, 2.0f); }),
                                   eng::Delay(1.05f), eng::Call([this] { mapScroll->setTouchEnabled(true); })));
}

bool LevelScreen::isLocked() const { return background->getNumberOfRunningActions() > 0; }

// Locks overlap instead of replacing one another: a 2 s lock added 1 s into another one holds
// until 3 s.
void LevelScreen::LockInput(float seconds) { background->runAction(eng::Delay(seconds)); }

bool LevelScreen::onTouchesBegan(eng::Touch* touch) {
    // Returning true keeps the touch claimed, so its end still reaches onTouchesEnded, which tests
    // the lock again.
    if (isLocked()) return true;
    touchPoint = convertToNodeSpace(touch->getLocation());
    touchStart = touchPoint;
    // Home acts on the press. An opacity of exactly 255 marks it as unused; 254 looks the same but
    // fails this test, so the button stays dead even after the lock runs out. The lock also keeps
    // the release of this touch from picking a house.
    if (homeButton->getBoundingBox().containsPoint(touchPoint) && homeButton->getOpacity() == 255) {
        TapSound();
        LockInput(kLockAfterPress);
        mapScroll->setTouchEnabled(false);
        homeButton->setOpacity(254);  // reacts once
        homeButton->runAction(eng::Seq(eng::ScaleTo::create(0.3f, 0.9f), eng::ScaleTo::create(0.3f, 1.0f),
                                       eng::Call([] { eng::Director::get().replaceScene(MainScreen::createScene()); })));
    }
    return true;
}

void LevelScreen::onTouchesMoved(eng::Touch* touch) { touchPoint = convertToNodeSpace(touch->getLocation()); }

void LevelScreen::onTouchesEnded(eng::Touch* touch) {
    if (isLocked()) return;
    touchPoint = convertToNodeSpace(touch->getLocation());
    if (!(touchStart.distance(touchPoint) < TapSlop)) return;
    // Only a tap on the map as the frame draws it: on a tall screen the frame
    // stands above the bottom edge, and the band below it shows no map.
    eng::Rect viewRect(mapScroll->getPositionX(), mapScroll->getPositionY(), viewSize.width, viewSize.height);
    if (!viewRect.containsPoint(mapFrame->convertToNodeSpace(touch->getLocation())) || isLocked()) return;
    // Content coordinates match kHousePositions at any scroll offset. The first hit wins, so where
    // two house boxes overlap the lower number is chosen.
    eng::Vec2 contentPoint = mapScroll->contentPoint(touch->getLocation());
    for (int n = 1; n <= kLastLevel; ++n) {
        eng::Sprite* h = levelHouse[n];
        if (h->getBoundingBox().containsPoint(contentPoint) && h->getOpacity() == 255 &&
            h->getTag() == kHouseTagBase + n) {
            selectHouse(n);
            return;
        }
    }
}

// WhichLevel is stored before the 0.4 s wait because ReplaceScene reads it when the timer fires;
// the 2 s lock keeps a second tap from changing it meanwhile. If the level cannot start, dragging
// returns at once, but taps stay blocked for the remaining 1.6 s.
void LevelScreen::selectHouse(int n) {
    LockInput(kLockAfterPress);
    houseBurst->setPosition(levelHouse[n]->getPosition());
    houseBurst->resetSystem();
    WhichLevel = n;
    mapScroll->setTouchEnabled(false);
    // The cast drops the fraction, so an offset of -1234.7 is kept as -1234.
    scroll_percentage_store = int(mapScroll->getContentOffset().y);
    eng::Audio::get().playEffect("particle 1.mp3", false, 1, 0, 1);
    scheduleOnce(
        [this](float) {
            // A level that cannot start leaves the player on a map that
            // still scrolls.
            if (!ReplaceScene()) mapScroll->setTouchEnabled(true);
        },
        kStartDelay, "ReplaceScene");
}
