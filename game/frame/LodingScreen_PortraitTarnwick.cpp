/*
 * Runs a timed count from 1 to 100 on a progress bar and then replaces the scene with the title
 * screen. init() builds the pictures and hangs the start of the count on the end of the title's
 * flip. From then on two named timers work together: one steps loadCount, the other polls for an
 * interstitial and, when one is loaded, restarts the first at a shorter interval. loadCount
 * carries over that change, so the bar never jumps back.
 */
#include "frame/LodingScreen_PortraitTarnwick.h"

#include <string>

#include "engine/Action.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Label.h"
#include "engine/ProgressTimer.h"
#include "engine/Sprite.h"
#include "engine/Store.h"
#include "frame/AdNetworkBridge.h"
#include "frame/AdSponsor.h"
#include "frame/Globals.h"
#include "frame/MainScreen.h"
#include "frame/Placement.h"

namespace {
constexpr const char* kCountFont = "ARCO for OSX.otf";
constexpr float kCountFontSize = 60;
constexpr float kSlowStep = 0.6f;
constexpr float kFastStep = 0.05f;
constexpr float kAdCheckInterval = 1.0f;

eng::Ptr<eng::Label> makeCountLabel(const std::string& text) {
    auto label = eng::Label::createWithTTF(text, kCountFont, kCountFontSize);
    label->setAlignment(eng::TextHAlignment::Left, eng::TextVAlignment::Top);
    label->setTextColor({255, 255, 255, 255});
    label->enableOutline({0, 0, 255, 255}, 3);
    label->setScale(0);  // shown by the first count step
    return label;
}
}  // namespace

eng::Ptr<eng::Scene> LodingScreen_PortraitTarnwick::createScene() {
    auto scene = eng::Scene::create();
    // The scene is returned even when create() gives nullptr; it then simply has no layer.
    if (auto layer = create()) scene->addChild(layer);
    return scene;
}

eng::Ptr<LodingScreen_PortraitTarnwick> LodingScreen_PortraitTarnwick::create() {
    auto layer = eng::make<LodingScreen_PortraitTarnwick>();
    if (!layer->init()) return nullptr;
    return layer;
}

bool LodingScreen_PortraitTarnwick::init() {
    setName("LodingScreen_PortraitTarnwick");
    windowSize = eng::Director::get().getWinSize();
    const float fx = kx(), fy = ky(), s = scaleS();
    auto ref = [&](float x, float y) { return eng::Vec2{x * fx, y * fy}; };

    auto bg = eng::Sprite::create("bg_tarnwick.png");
    bg->setPosition(ref(384, 512));
    bg->setScale(1.5f * fx, 2 * fy);
    addChild(bg);

    auto brand = eng::Sprite::create("title_tarnwick.png");
    brand->setPosition(ref(396.28714f, 817.511108f));
    brand->setScale(s);
    addChild(brand);

    // The bar back slides in from the left while the fill already waits at
    // its place with 0 %.
    const eng::Vec2 barPlace = ref(387.071167f, 300.138062f);
    auto back = eng::Sprite::create("progress_bar_back_part_tarnwick.png");
    back->setPosition(windowSize.width / 1024 * 387.071167f - 1000, barPlace.y);
    back->setScale(s);
    addChild(back);
    back->runAction(eng::EaseBackInOut::create(eng::MoveTo::create(0.5f, barPlace)));

    auto fill = eng::ProgressTimer::create(eng::Sprite::create("progress_bar_up_part_tarnwick.png"));
    fill->setType(eng::ProgressTimer::Type::Bar);
    // With the midpoint on the left edge and a change rate in x only, the bar grows from left to
    // right at full height.
    fill->setMidpoint({0, 0.5f});
    fill->setBarChangeRate({1, 0});
    fill->setPercentage(0);
    fill->setPosition(barPlace);
    addChild(fill);
    // The member is a plain pointer, like the labels and the animation below. The node tree keeps
    // these children alive, so removing one early would leave progress_done() with a dangling
    // pointer.
    barFill = fill;

    auto count = makeCountLabel("0");
    count->setPosition(ref(388.095184f, 377.667267f));
    addChild(count);
    countLabel = count;

    auto percent = makeCountLabel("%");
    // The 15 is added after scaling, so it does not grow with the window: x is about 465.6 when fx
    // is 1 and about 916.1 when fx is 2.
    percent->setPosition(450.559143f * fx + 15, 378.434845f * fy);
    addChild(percent);
    percentLabel = percent;

    auto loading = eng::Sprite::create("loading_01_tarnwick.png");
    loading->setPosition(ref(392.191162f, 220.306f));
    loading->setScale(fx, fy);
    addChild(loading);
    // The loop runs through pictures 02 to 04 at 0.2 s each; 01 is not part of it.
    loading->runAction(eng::Forever(eng::Animate::create(
        {"loading_02_tarnwick.png", "loading_03_tarnwick.png", "loading_04_tarnwick.png"}, 0.2f)));
    loadingAnimation = loading;

    // The title flips on its x axis; counting starts when it is done (2.5 s).
    brand->runAction(eng::Seq(eng::Delay(1.0f), eng::ScaleTo::create(0.5f, fx, fy),
                              eng::ScaleTo::create(0.5f, 0, fy), eng::ScaleTo::create(0.5f, fx, fy),
                              eng::Call([this] { progressbar_fill_start(); })));

    auto& events = eng::Director::get().eventDispatcher();
    auto keys = eng::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](int code) { onKeyReleased(code); };
    events.addListenerWithSceneGraphPriority(keys, this);
    auto touches = eng::EventListenerTouchOneByOne::create();
    touches->onTouchBegan = [this](eng::Touch* t) { return onTouchBegan(t); };
    touches->onTouchMoved = [this](eng::Touch* t) { onTouchesMoved(t); };
    touches->onTouchEnded = [this](eng::Touch* t) { onTouchesEnded(t); };
    events.addListenerWithSceneGraphPriority(touches, this);
    return true;
}

void LodingScreen_PortraitTarnwick::progressbar_fill_start() {
    schedule([this](float dt) { AdLoad(dt); }, kAdCheckInterval, "AdLoad");
    // At this pace the whole count takes 100 * 0.6 = 60 s. The timer names matter, because
    // AdLoad() and progress_done() cancel by name.
    schedule([this](float dt) { progress_done(dt); }, kSlowStep, "progress_done");
}

void LodingScreen_PortraitTarnwick::progress_done(float) {
    const float s = scaleS();
    countLabel->setScale(s);
    percentLabel->setScale(s);
    // Counting up before drawing makes 1 the first number shown, and 100 is drawn before the
    // hand-over below.
    ++loadCount;
    countLabel->setString(std::to_string(loadCount));
    barFill->setPercentage(float(loadCount));
    if (loadCount < 100) return;

    // Both timers stop before the scene changes, so no later step can repeat the app-open call.
    // After a switch to the fast count AdLoad is already gone, so this relies on unschedule
    // accepting a name that is not scheduled.
    unschedule("AdLoad");
    unschedule("progress_done");
    countLabel->setVisible(false);
    percentLabel->setVisible(false);
    loadingAnimation->setVisible(false);
    AdSponsor::AppOpenMethod();
    // The review prompt is offered from the second run that gets this far.
    auto& store = eng::Store::get();
    if (store.getBool("FirstTimeRateUs")) RateUsManage = true;
    else store.setBool("FirstTimeRateUs", true);
    eng::Director::get().replaceScene(MainScreen::createScene());
}

void LodingScreen_PortraitTarnwick::AdLoad(float) {
    if (!AdNetworkBridge::isInterstitalADLoaded()) return;
    // The check has done its work once an ad is loaded; left running, it would restart the count
    // timer each second.
    unschedule("AdLoad");
    // The slow timer is removed before the fast one takes its name, which leaves a single timer
    // stepping the count. If the ad is there at count 10, the remaining 90 steps take 4.5 s
    // instead of 54 s.
    unschedule("progress_done");
    schedule([this](float dt) { progress_done(dt); }, kFastStep, "progress_done");
}

bool LodingScreen_PortraitTarnwick::onTouchBegan(eng::Touch*) { return true; }
void LodingScreen_PortraitTarnwick::onTouchesMoved(eng::Touch*) {}
void LodingScreen_PortraitTarnwick::onTouchesEnded(eng::Touch*) {}

void LodingScreen_PortraitTarnwick::onKeyReleased(int) { eng::Director::get().end(); }
