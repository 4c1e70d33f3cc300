/*
 * Sets up what the levels have in common and hands over to buildContent(), ToolEnter() and the
 * touch functions for the rest. init() builds the HUD, a scaled content layer and the background,
 * then schedules the tool steps and listens for touches and keys. The background doubles as the
 * input lock: while an action runs on it, touches are dropped. Celebrations go through
 * CompletionBursts, which buildBursts() has to create first, and LevelComplete() ends the level by
 * opening the HUD.
 */
#include "levels/LevelScene.h"

#include <algorithm>
#include <utility>

#include "engine/Action.h"
#include "engine/Director.h"
#include "engine/ParticleSystem.h"
#include "engine/Trace.h"
#include "frame/AdNetworkBridge.h"
#include "frame/BannerFit.h"
#include "frame/Globals.h"
#include "frame/Placement.h"
#include "frame/SettingPanel.h"
#include "levels/CompletionBursts.h"
#include "platform/Analytics.h"

namespace {

constexpr int kHudZ = 20;
constexpr int kBlackStripZ = 10;

// 1 for both design sizes the screen fit uses.
float gameLayerScale() {
    bool wide = screenSize.width >= screenSize.height;
    float w = screenSize.width / (wide ? 1136.0f : 640.0f);
    float h = screenSize.height / (wide ? 640.0f : 1136.0f);
    return (w + h) / 2;
}

constexpr eng::Vec2 kSparkleAt{320, 568};

void addSparkle(eng::Node* parent, const char* file, eng::Vec2 at, int z, float scale = 1) {
    auto sparkle = eng::ParticleSystem::create(file);
    sparkle->setPosition(designPoint(at.x, at.y));
    sparkle->setScale(scale);
    parent->addChild(sparkle, z);
    sparkle->resetSystem();
}

}  // namespace

// The name is read from frame_, not from the parameter, which has already been moved from when the
// body runs.
LevelScene::LevelScene(LevelFrame frame) : frame_(std::move(frame)) { setName(frame_.className); }

// Defined here, where CompletionBursts is a complete type, as the unique_ptr bursts_ needs to
// delete it.
LevelScene::~LevelScene() = default;

bool LevelScene::init() {
    // The engine's layer needs no initialisation of its own.
    if (frame_.dropsRewardListener) AdNetworkBridge::removeRewardListener();

    platform::analytics::setCurrentScreen(frame_.analyticsName, frame_.analyticsName);
    platform::analytics::logEvent(frame_.analyticsName + "Start");
    ExitName = frame_.analyticsName + "Exit";

    viewScale(this);

    currentTool = 1;
    toolStage = 1;

    eng::Ptr<SettingPanel> panel = SettingPanel::create();
    if (!panel) return false;
    settingPanel = panel.get();
    addChild(settingPanel, kHudZ);

    auto content = eng::Layer::create();
    gameLayer = content.get();
    addChild(gameLayer, 0);
    gameLayer->setScale(gameLayerScale());
    gameLayer->setPosition(GameLayerPositionX, GameLayerPositionY);

    auto picture = eng::Sprite::create(frame_.backgroundImage);
    background = picture.get();
    background->setPosition(designPoint(320, 568));
    gameLayer->addChild(background, frame_.backgroundZ);
    LockInput(kOpeningLock);

    if (frame_.starSparkle) addSparkle(gameLayer, "BGStarPart.plist", kSparkleAt, frame_.starSparkleZ);
    // A given spot wins over the plain flag, so at most one bubble system is added; only the
    // spot's version is scaled by scaleS().
    if (frame_.bubbleSpot)
        addSparkle(gameLayer, "DP_BGParticle.plist", frame_.bubbleSpot->at, frame_.bubbleSpot->z, scaleS());
    else if (frame_.bubbleSparkle)
        addSparkle(gameLayer, "DP_BGParticle.plist", kSparkleAt, frame_.starSparkleZ);

    // Runs when the HUD, gameLayer and background exist and the opening lock is on, but before the
    // tool timers are set.
    buildContent();

    // Hangs below the layer's bottom edge, in the layer's own units.
    auto strip = eng::Sprite::create("DDBlack_Part.png");
    strip->setPosition(ViewResolutionSize.width / screenSize.width * 320, 0);
    strip->setScale(1);
    strip->setAnchorPoint({0.5f, 1.0f});
    addChild(strip, kBlackStripZ);

    scheduleOnce([this](float) { ToolEnter(); }, kToolEnterAt, "ToolEnter");
    scheduleOnce([this](float) { WhichToolOpen(); }, kFirstToolOpensAt, "WhichToolOpen");
    if (frame_.checksAdEveryFrame) scheduleUpdate([this](float) { ChackAd(); }, "ChackAd");

    auto& dispatcher = eng::Director::get().eventDispatcher();
    auto touches = eng::EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(false);
    touches->onTouchBegan = [this](eng::Touch* t) { return onTouchesBegan(t); };
    touches->onTouchMoved = [this](eng::Touch* t) { onTouchesMoved(t); };
    touches->onTouchEnded = [this](eng::Touch* t) { onTouchesEnded(t); };
    touches->onTouchCancelled = [this](eng::Touch* t) { onTouchesCancelled(t); };
    dispatcher.addListenerWithSceneGraphPriority(touches.get(), this);
    dispatcher.setEnabled(true);

    auto keys = eng::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](int code) { onKeyReleased(code); };
    dispatcher.addListenerWithSceneGraphPriority(keys.get(), this);
    return true;
}

// Locks run side by side and none shortens another: after LockInput(2) and LockInput(0.5) input
// opens at 2 s, while a callback given to the second fires at 0.5 s.
void LevelScene::LockInput(float seconds, std::function<void()> then) {
    if (then) background->runAction(eng::Seq(eng::Delay(seconds), eng::Call(std::move(then))));
    else background->runAction(eng::Delay(seconds));
}

// Takes 0.45 s and ends at scale 1 x 1, whatever the node's scale was before.
eng::ActionPtr LevelScene::Squash() {
    return eng::Seq(eng::ScaleTo::create(0.15f, 0.98f, 1.05f), eng::ScaleTo::create(0.15f, 1.05f, 0.98f),
                    eng::ScaleTo::create(0.15f, 1, 1));
}

bool LevelScene::isInputLocked() const { return background->getNumberOfRunningActions() > 0; }

// Gives two results in two spaces: touchPoint in this layer's units, the return value in those of
// gameLayer, which has its own scale and position.
eng::Vec2 LevelScene::convertTouch(const eng::Touch* touch) {
    eng::Vec2 gl = eng::Director::get().convertToGL(touch->getLocationInView());
    touchPoint = convertToNodeSpace(gl);
    return gameLayer->convertToNodeSpace(gl);
}

bool LevelScene::onTouchesBegan(eng::Touch* touch) {
    // Still true under a lock, so the touch stays tracked: if the lock ends midway, touchMoved()
    // and touchEnded() can be called without a touchBegan() before them.
    if (isInputLocked()) return true;
    touchBegan(convertTouch(touch));
    return true;
}

void LevelScene::onTouchesMoved(eng::Touch* touch) {
    if (isInputLocked()) return;
    eng::Vec2 p = convertTouch(touch);
    // Only moves are clamped; the point given to touchEnded() can lie below kLowestMoveY.
    p.y = std::max(p.y, kLowestMoveY);
    touchMoved(p);
}

void LevelScene::onTouchesEnded(eng::Touch* touch) {
    if (isInputLocked()) return;
    touchEnded(convertTouch(touch), TouchEnd::Lifted);
}

void LevelScene::onTouchesCancelled(eng::Touch* touch) {
    if (isInputLocked()) return;
    touchEnded(convertTouch(touch), TouchEnd::Cancelled);
}

void LevelScene::onKeyReleased(int) {}

// ---------------------------------------------------------------- celebrations

void LevelScene::buildBursts(eng::Node* burstParent, eng::Node* starParent) {
    // The first call wins and later parents are ignored. The end bursts go into gameLayer, so
    // init() must have created it by now.
    if (bursts_) return;
    bursts_ = std::make_unique<CompletionBursts>(burstParent, starParent, gameLayer);
}

void LevelScene::Tool_Complete_Particle(eng::Vec2 pos, bool levelEnd) {
    if (!bursts_) {
        eng::trace::error(frame_.className + ": a celebration before its bursts were built");
        return;
    }
    if (!levelEnd) {
        bursts_->toolBurst(pos);
        return;
    }
    LockInput(kLevelEndLock);
    bursts_->levelEndBurst();
}

// Latched, so a second call neither celebrates nor logs again.
void LevelScene::LevelComplete() {
    if (levelCompleted_) return;
    levelCompleted_ = true;
    eng::Size size = gameLayer->getContentSize();
    Tool_Complete_Particle({size.width / 2, size.height / 2}, true);
    // Must be set before the HUD opens: OpenSettingPanel() reads it to decide whether Next rolls
    // out.
    NextBtnShow = true;
    settingPanel->OpenSettingPanel();
    platform::analytics::logEvent(analyticsName() + "End");
}
