/*
 * Runs the mixing of the paste as a fixed sequence over four items, with current_ naming the one
 * in play. highlight() opens an item, touchBegan() picks it up, and touchMoved() carries it until
 * a small probe sprite meets the bowl. Items 1 to 3 then pour by themselves and move current_ on;
 * item 4, the spoon, stirs on each move over the bowl until mixed() closes the board and tells the
 * scene. Opacity and tag decide what a touch may do, and the stirs are counted in the scene's own
 * progressCount.
 */
#include "levels/ceremony/PastePopup.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Action.h"
#include "engine/Audio.h"
#include "frame/Globals.h"
#include "frame/SettingPanel.h"
#include "levels/LevelHelpers.h"
#include "levels/ceremony/HaldiScene.h"
#include "levels/ceremony/LeafPopup.h"
#include "levels/spa/ToolTargets.h"

using level_helpers::addSprite;
using level_helpers::design;
using level_helpers::numbered;
using level_helpers::play;
using level_helpers::stopEffects;

namespace {

using eng::Vec2;

constexpr int kHeldItemZ = 5;  // a held item draws over the bowl
constexpr float kGoneY = 1500;
constexpr float kOpenWait = 0.5f;
constexpr float kEntryGap = 0.2f;  // between two items popping in
constexpr float kFillSeconds = 3;
constexpr float kStirGap = 1.4f;  // seconds between two "spa_glitter.mp3"
constexpr float kSwirlFrame = 0.2f;
// The swirl gains 2 a stir, so stir 125 brings it to 250 and it is then set to 255 in the same
// call.
constexpr int kSwirlFull = 250;  // at or past this the swirl is the paste

const Vec2 kItemHome[PastePopup::kItems] = {{169, 766}, {447, 774}, {327, 557}, {92, 311}};
const Vec2 kPourPoint[PastePopup::kPourPoints] = {{429, 350}, {429, 350}, {429, 500}};
const char* const kStream[PastePopup::kPourPoints] = {"HaldiParticle.plist", "GulagWaterPart.plist", "TapWater.plist"};
const Vec2 kStreamAt[PastePopup::kPourPoints] = {{57, 200}, {60, 208}, {30, 96}};
const char* const kPourSound[PastePopup::kPourPoints] = {"washing powder.mp3", "Pour water.mp3", "Pour water.mp3"};
const Vec2 kHeldLift{0, 50};
// The spoon is drawn 50 above the finger, but its probe sits 30 left of and 40 below it, which
// puts the contact 90 below the spoon's own position.
const Vec2 kSpoonProbe{-30, -40};
const Vec2 kSpoonSparkle{-20, -40};

std::vector<std::string> swirlFrames() {
    std::vector<std::string> frames;
    for (int f = 1; f <= 4; ++f) frames.push_back(numbered("haldi_ani_bowl_%d.png", f));
    return frames;
}

}  // namespace

PastePopup::PastePopup(HaldiScene& scene) : scene_(scene) {
    HaldiScene::PopupBoard board = scene.addPopup("Haldi_Popup.png");
    layer_ = board.layer;
    dim_ = board.dim;
    for (int k = 1; k <= kItems; ++k) {
        eng::Sprite* thing = addSprite(layer_, numbered("haldi_thumb_%d.png", k), design(kItemHome[k - 1]));
        thing->setOpacity(ToolScene::kOpacityIdle);
        thing->setScale(0);
        thing->setTag(0);
        items_[size_t(k - 1)] = thing;
    }
    // The sparkle is started once and not stopped; it is moved to the spoon while stirring and
    // back to kParkPoint afterwards.
    auto sparkle = eng::ParticleSystem::create("SpoonMagicParticle.plist");
    sparkle->setPosition(ToolScene::kParkPoint);
    layer_->addChild(sparkle, 10);
    sparkle->resetSystem();
    sparkle_ = sparkle.get();

    bowlBack_ = addSprite(layer_, "haldi_bowl_back.png", design(kBowlAt));
    arrow_ = addSprite(layer_, "common_ArrowIndication.png", design(314, 312));
    arrow_->setVisible(false);
    arrow_->runAction(eng::Forever(eng::JumpBy::create(1, {0, 0}, 10, 1)));
    probe_ = addSprite(layer_, "Dummy.png", ToolScene::kParkPoint, -1);

    // The fills, the swirl and the bowl's front are children of the bowl's back, so their
    // positions are in its units. The front is added last, to cover what lies in the bowl.
    eng::Sprite* powder = addSprite(bowlBack_, "haldi_haldi_in_bowl.png", {141, 49});
    powder->setAnchorPoint({0.5f, 0});  // grows upward from the bowl's floor
    powder->setScale(0);
    fills_[0] = powder;
    for (int k = 2; k <= kPourPoints; ++k) {
        eng::Sprite* water = addSprite(bowlBack_, k == 2 ? "Rose_Liqude.png" : "haldi_water_in_bowl.png", {134, 95});
        water->setOpacity(0);
        fills_[size_t(k - 1)] = water;
    }
    swirl_ = addSprite(bowlBack_, "haldi_ani_bowl_1.png", {138, 103});
    swirl_->setOpacity(0);
    eng::Size bowl = bowlBack_->getContentSize();
    addSprite(bowlBack_, "haldi_bowl_front.png", {bowl.width / 2, bowl.height / 2});

    // Each stream hangs on its item and travels with it. Its 45 degree turn cancels the -45 of the
    // pouring item, so the stream itself is not tilted while it runs.
    for (int k = 1; k <= kPourPoints; ++k) {
        auto stream = eng::ParticleSystem::create(kStream[k - 1]);
        stream->setPosition(kStreamAt[k - 1]);
        stream->setRotation(45);
        item(k)->addChild(stream, 0);
        stream->stopSystem();
        streams_[size_t(k - 1)] = stream.get();
    }
}

eng::Sprite* PastePopup::item(int k) const { return level_helpers::at(items_, k); }
eng::Sprite* PastePopup::bowlFill(int k) const {
    return level_helpers::at(fills_, k);
}
eng::ParticleSystem* PastePopup::stream(int k) const {
    return level_helpers::at(streams_, k);
}

bool PastePopup::isHeld() const {
    eng::Sprite* held = item(current_);
    return held && held->getTag() == ToolScene::kTagInHand;
}

void PastePopup::open() {
    dim_->runAction(eng::Seq(eng::Delay(kOpenWait), eng::FadeTo::create(1.5f, 255)));
    auto entries = eng::Call([this] {
        play("Panel Entry.mp3");
        for (int k = 1; k <= kItems; ++k)
            item(k)->runAction(eng::Seq(eng::Delay(kEntryGap * float(k)),
                                        eng::Call([] { play("Tool Entry & Exit 1.mp3"); }),
                                        eng::EaseBackOut::create(eng::ScaleTo::create(0.3f, 1))));
    });
    // Items stay idle until the slide ends, 1.5 s after open(). By then item 1 has finished
    // popping in, at 1.0 s, so its pulse does not compete with that scaling.
    layer_->runAction(eng::Seq(
        eng::Delay(kOpenWait), entries,
        eng::EaseBackInOut::create(eng::MoveTo::create(1, HaldiScene::popupShownAt())),
        eng::Call([this] { highlight(1); })));
}

void PastePopup::highlight(int k) {
    eng::Sprite* next = item(k);
    if (!next) return;
    next->setOpacity(ToolScene::kOpacityOpen);
    next->runAction(eng::Forever(eng::Seq(eng::ScaleTo::create(0.5f, 0.9f), eng::ScaleTo::create(0.5f, 1.0f))));
}

bool PastePopup::touchBegan(Vec2 p) {
    eng::Sprite* open = item(current_);
    if (done_ || !open || open->getOpacity() != ToolScene::kOpacityOpen || !open->getBoundingBox().containsPoint(p))
        return false;
    arrow_->setVisible(true);
    TapSound();
    // Ends the endless pulse. highlight() starts a new one whenever the item returns, and they
    // would pile up on it otherwise.
    open->stopAllActions();
    open->setTag(ToolScene::kTagInHand);
    open->setLocalZOrder(kHeldItemZ);
    return true;
}

// For the powder and the waters the probe is at the finger itself, not at the lifted picture, so
// it is the finger that has to reach the bowl.
void PastePopup::touchMoved(Vec2 p) {
    if (!isHeld()) return;
    item(current_)->setPosition(p + kHeldLift);
    if (current_ == kSpoon) {
        sparkle_->setPosition(p + kSpoonSparkle);
        probe_->setPosition(p + kSpoonProbe);
    } else {
        probe_->setPosition(p);
    }
    if (!ToolTargets::meets(probe_, bowlBack_)) return;
    arrow_->setVisible(false);
    if (current_ == kSpoon) stir();
    else pour(current_);
}

// Clearing the tag makes isHeld() false, so further moves cannot start a second pour. current_
// stays on this idle item for the whole 4.6 s run, which leaves nothing to pick until the next
// item opens.
void PastePopup::pour(int k) {
    eng::Sprite* poured = item(k);
    // From here the drag and the lift change nothing.
    poured->setTag(0);
    poured->setOpacity(ToolScene::kOpacityIdle);
    auto start = eng::Call([this, k] {
        stream(k)->resetSystem();
        eng::Audio::get().playEffect(kPourSound[k - 1], true);
        eng::Sprite* fill = bowlFill(k);
        if (k == 1) fill->runAction(eng::ScaleTo::create(kFillSeconds, 1));
        else fill->runAction(eng::FadeTo::create(kFillSeconds, 255));
    });
    // Comes 3 s after the start, from the 2 s rise and the 1 s delay, just as the fill completes.
    // A change to kFillSeconds needs the same change in those two.
    auto finished = eng::Call([this, k] {
        stopEffects();
        scene_.Tool_Complete_Particle(design(kBowlAt), false);
        scene_.getSettingPanel()->play_vocal();
        stream(k)->stopSystem();
    });
    poured->runAction(eng::Seq(
        eng::Together(eng::EaseBackIn::create(eng::MoveTo::create(0.5f, design(kPourPoint[k - 1]))),
                      eng::RotateBy::create(0.5f, -45)),
        start, eng::MoveBy::create(2, {0, 50}), eng::Delay(1), finished, eng::Delay(0.3f), eng::RotateTo::create(0.3f, 0),
        eng::EaseBackIn::create(eng::MoveTo::create(0.5f, design(kItemHome[k - 1]))), eng::Call([this] {
            ++current_;
            highlight(current_);
        })));
}

// Works in two phases: first the fills fade as the swirl appears, then stirs are counted. Stir 125
// makes the swirl opaque and is itself the first one counted, so with progressCount starting at 0
// the paste is made on stir 174.
void PastePopup::stir() {
    ToolTargets::RubSound(scene_.getHitProbe(), "spa_glitter.mp3", kStirGap);
    if (swirl_->getOpacity() <= kSwirlFull) {
        for (eng::Sprite* fill : fills_) fill->setOpacity(std::max(0, fill->getOpacity() - kStirStep));
        swirl_->setOpacity(swirl_->getOpacity() + kStirStep);
    }
    if (swirl_->getOpacity() >= kSwirlFull) swirl_->setOpacity(255);
    if (swirl_->getOpacity() != 255) return;
    // The four frames take 0.8 s, and a new round begins only when none is running; restarting on
    // each move would hold the swirl on its first frame.
    if (swirl_->getNumberOfRunningActions() == 0) swirl_->runAction(eng::Animate::create(swirlFrames(), kSwirlFrame));
    if (++scene_.progressCount >= kStirs) mixed();
}

// done_ and the cleared tag shut out touches before the closing animation begins. The scene's
// counter goes back to 0 before pasteMixed() is called, so the fifty stirs are not carried into
// what follows.
void PastePopup::mixed() {
    done_ = true;
    sparkle_->setPosition(ToolScene::kParkPoint);
    stopEffects();
    scene_.Tool_Complete_Particle(design(kBowlAt), false);
    scene_.getSettingPanel()->play_vocal();
    swirl_->stopAllActions();
    // Set after the animation is stopped, which could otherwise replace the final picture.
    swirl_->setTexture("haldi_ani_bowl_4.png");
    eng::Sprite* spoon = item(kSpoon);
    spoon->setTag(0);
    spoon->setOpacity(ToolScene::kOpacityIdle);
    spoon->runAction(eng::EaseBackIn::create(eng::MoveTo::create(0.5f, design(kItemHome[kSpoon - 1]))));
    dim_->runAction(eng::FadeTo::create(1, 0));
    layer_->runAction(eng::Seq(eng::Delay(1), eng::Call([this] {
                                   scene_.progressCount = 0;
                                   play("close_popup.mp3");
                                   scene_.panelTool(HaldiScene::kLeaf)->runAction(ToolScene::OpenPulse());
                               }),
                               eng::EaseBackIn::create(eng::MoveTo::create(0.5f, {GameLayerPositionX, kGoneY})),
                               eng::Call([this] { scene_.pasteMixed(); })));
}

// After a pour or the last stir the item is no longer held, so lifting the finger does nothing.
// Letting go of the spoon early keeps the swirl's opacity and the count, and stirring goes on from
// there.
void PastePopup::touchEnded() {
    if (!isHeld()) return;
    eng::Sprite* held = item(current_);
    if (current_ == kSpoon) {
        stopEffects();
        swirl_->stopAllActions();  // the swirl halts on its frame
        sparkle_->setPosition(ToolScene::kParkPoint);
    }
    arrow_->setVisible(false);
    // The 0.8 s lock outlasts the 0.5 s trip home, so the item, still at open opacity, cannot be
    // caught on its way.
    scene_.LockInput(kItemLetGoLock);
    held->setTag(0);
    const int k = current_;
    held->runAction(eng::Seq(eng::EaseBackOut::create(eng::MoveTo::create(0.5f, design(kItemHome[k - 1]))),
                             eng::Call([this, k] { highlight(k); })));
}
