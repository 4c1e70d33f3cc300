/*
 * Runs the tap-to-cycle levels from their table. buildContent() lays out the art, one item layer
 * per category, the strip and the particles. A touch that ends close to where it began goes
 * through the strip's hit test to tapCategory(), which advances the cycle, marks the layer shown
 * by its opacity and starts the category's reveal; the reveals here come to revealEnded(), at once
 * or from a callback. The end of the level is tested at the tap, without waiting for the reveal.
 * Callbacks ask cycle_ which category was tapped last, so a tap made meanwhile changes where a
 * late reveal lands.
 */
#include "levels/dressup/VariantScene.h"

#include <utility>

#include "engine/Action.h"
#include "engine/Director.h"
#include "frame/SettingPanel.h"
#include "levels/LevelHelpers.h"

using level_helpers::design;
using level_helpers::numbered;
using level_helpers::play;

namespace {

// The eased squash a hair-flower layer grows in with.
constexpr float kEasedSquashStep = 0.15f;

// Index 0 holds category 1's count. The constructor calls this on setup_, which is declared before
// cycle_ and so is already filled.
std::vector<int> variantCounts(const VariantSceneSetup& setup) {
    std::vector<int> counts;
    for (const VariantCategory& c : setup.categories) counts.push_back(c.variants);
    return counts;
}

}  // namespace

// ---------------------------------------------------------------- reveals

Reveal Reveal::wipe(eng::Vec2 midpoint, eng::Vec2 rate) {
    Reveal r;
    r.kind = Kind::Wipe;
    r.midpoint = midpoint;
    r.rate = rate;
    return r;
}

Reveal Reveal::radialWipe() {
    Reveal r;
    r.kind = Kind::Wipe;
    r.radial = true;
    r.midpoint = {0.5f, 0.5f};  // a clockwise sweep about the picture's centre
    return r;
}

Reveal Reveal::popIn(bool alongY, float seconds, bool burstAtEnd) {
    Reveal r;
    r.kind = Kind::PopIn;
    r.alongY = alongY;
    r.seconds = seconds;
    r.burstAtEnd = burstAtEnd;
    return r;
}

Reveal Reveal::squashIn() {
    Reveal r;
    r.kind = Kind::SquashIn;
    return r;
}

Reveal Reveal::easedSquash() {
    Reveal r;
    r.kind = Kind::EasedSquash;
    return r;
}

Reveal Reveal::flyIn(eng::Vec2 target, float startOffset) {
    Reveal r;
    r.kind = Kind::FlyIn;
    r.target = target;
    r.startOffset = startOffset;
    return r;
}

// The modifiers work on a copy and return it, so they can be chained on a factory's result, as in
// wipe(...).keepingBase().thenSquash().
Reveal Reveal::keepingBase() const {
    Reveal r = *this;
    r.keepsBase = true;
    return r;
}

Reveal Reveal::thenSquash() const {
    Reveal r = *this;
    r.squashAfter = true;
    return r;
}

Reveal Reveal::withMagicFlight() const {
    Reveal r = *this;
    r.magicFlight = true;
    return r;
}

Reveal Reveal::withSound(std::string file) const {
    Reveal r = *this;
    r.sound = std::move(file);
    return r;
}

Reveal Reveal::burstingAt(eng::Vec2 point) const {
    Reveal r = *this;
    r.burstAt = point;
    return r;
}

// ---------------------------------------------------------------- the scene

VariantScene::VariantScene(LevelFrame frame, VariantSceneSetup setup)
    : LevelScene(std::move(frame)), setup_(std::move(setup)), cycle_(variantCounts(setup_)) {}

eng::Sprite* VariantScene::itemLayer(int k) const { return level_helpers::at(itemLayers_, k); }
eng::ProgressTimer* VariantScene::revealTimer(int k) const { return level_helpers::at(revealTimers_, k); }

// The inner call puts in the category and the outer the variant, so "%d_%d" with k = 3 and v = 2
// becomes "3_2".
std::string VariantScene::itemImage(int k, int v) const { return numbered(numbered(setup_.itemImage, k), v); }

void VariantScene::buildContent() {
    for (const ArtSpec& art : setup_.art) {
        auto sprite = eng::Sprite::create(art.image);
        sprite->setPosition(design(art.at));
        gameLayer->addChild(sprite, art.z);
    }

    for (int k = 1; k <= categories(); ++k) {
        const ItemLayerSpec& spec = category(k).layer;
        auto layer = eng::Sprite::create(itemImage(k, spec.startVariant));
        layer->setPosition(design(spec.at));
        layer->setAnchorPoint(spec.anchor);
        layer->setVisible(spec.shown);
        // completionTest() waits for this opacity to change, so a layer that is visible from the
        // start still counts as not yet tapped.
        layer->setOpacity(kOpacityIdle);
        gameLayer->addChild(layer, spec.zGivenAfter ? 0 : spec.z);
        itemLayers_.push_back(layer.get());
    }
    std::vector<int> order = setup_.zGivenOrder;
    if (order.empty())
        for (int k = 1; k <= categories(); ++k) order.push_back(k);
    // A number outside 1 to N gives a null layer and is passed over before category() would throw
    // on it.
    for (int k : order)
        if (eng::Sprite* layer = itemLayer(k); layer && category(k).layer.zGivenAfter)
            layer->setLocalZOrder(category(k).layer.z);
    // One slot per category from the start, as wipe() writes to its slot by index.
    revealTimers_.assign(itemLayers_.size(), nullptr);
    buildBesideObject();

    strip_ = std::make_unique<ThumbStrip>(gameLayer, setup_.strip);
    strip_->intro(background);
    buildBesideStrip();

    if (!setup_.magicParticle.empty()) {
        auto magic = eng::ParticleSystem::create(setup_.magicParticle);
        magic_ = magic.get();
        magic_->setPositionType(eng::ParticlePositionType::Grouped);
        magic_->setPosition(kParkPoint);
        gameLayer->addChild(magic_, kMagicZ);
        magic_->stopSystem();
    }
    buildBursts(gameLayer, gameLayer);
}

bool VariantScene::onTouchesBegan(eng::Touch* touch) {
    convertTouch(touch);
    touchStart = touchPoint;
    return true;
}

void VariantScene::touchEnded(eng::Vec2, TouchEnd how) {
    // The lock was tested by the frame; a touch the system took is no tap.
    if (how == TouchEnd::Cancelled) return;
    // A travel of exactly kTapSlop is no longer a tap.
    if (!(touchPoint.distance(touchStart) < kTapSlop)) return;
    eng::Vec2 world = convertToWorldSpace(touchPoint);
    int k = strip_->hit(world);
    if (k == 0) return;
    tapCategory(k, world);
}

void VariantScene::tapCategory(int k, eng::Vec2 world) {
    LockInput(category(k).tapLock);
    TapSound();
    strip_->pop(k);
    // Advanced before the reveal, because flyIn() and revealEnded() read the last category and its
    // variant back from cycle_.
    int v = cycle_.next(k);
    eng::Sprite* layer = itemLayer(k);
    if (setup_.pictureAtTap) layer->setTexture(itemImage(k, v));
    layer->setVisible(true);
    // Set before completionTest(), or the tap that shows the last missing category would not end
    // the level.
    layer->setOpacity(kOpacityOpen);
    reveal(k, v, world);
    completionTest();
}

void VariantScene::reveal(int k, int v, eng::Vec2 world) {
    const Reveal& r = category(k).reveal;
    eng::Sprite* layer = itemLayer(k);
    if (!r.sound.empty()) play(r.sound);
    switch (r.kind) {
    case Reveal::Kind::Swap:
        revealEnded(k);
        break;
    case Reveal::Kind::Wipe:
        wipe(k, v);
        break;
    case Reveal::Kind::PopIn: {
        // Only the growing axis starts at 0, yet the ScaleTo below drives both to 1.
        if (r.alongY) layer->setScaleY(0);
        else layer->setScaleX(0);
        eng::ActionPtr grow = eng::EaseBackOut::create(eng::ScaleTo::create(r.seconds, 1, 1));
        if (r.burstAtEnd) {
            layer->runAction(eng::Seq(grow, eng::Call([this, k] { revealEnded(k); })));
        } else {
            layer->runAction(grow.get());
            revealEnded(k);
        }
        break;
    }
    case Reveal::Kind::SquashIn:
        layer->setScaleX(0);
        layer->runAction(Squash().get());
        revealEnded(k);
        break;
    case Reveal::Kind::EasedSquash:
        layer->setScaleX(0);
        // Three steps of 0.15 s put the burst 0.45 s after the reveal starts.
        layer->runAction(eng::Seq(eng::EaseBackOut::create(eng::ScaleTo::create(kEasedSquashStep, 0.98f, 1.05f)),
                                  eng::EaseBackIn::create(eng::ScaleTo::create(kEasedSquashStep, 1.05f, 0.98f)),
                                  eng::ScaleTo::create(kEasedSquashStep, 1, 1),
                                  eng::Call([this, k] { revealEnded(k); })));
        break;
    case Reveal::Kind::FlyIn:
        flyIn(k, v, world);
        break;
    }
}

void VariantScene::wipe(int k, int v) {
    const Reveal& r = category(k).reveal;
    eng::Sprite* layer = itemLayer(k);
    // With a base the layer shows variant 0 beneath the growing picture. Otherwise it is hidden,
    // and the timer, which stays at 100 after the wipe, goes on standing in for it until the
    // category's next tap.
    if (r.keepsBase) layer->setTexture(itemImage(k, 0));
    else layer->setVisible(false);

    // The running wipe goes at once, and its burst with it.
    eng::ProgressTimer*& timer = revealTimers_[size_t(k - 1)];
    if (timer) timer->removeFromParent();
    auto picture = eng::Sprite::create(itemImage(k, v));
    auto fresh = eng::ProgressTimer::create(picture.get());
    // `timer` is a reference to the category's slot, so this also stores the new timer for the
    // next wipe to remove.
    timer = fresh.get();
    timer->setType(r.radial ? eng::ProgressTimer::Type::Radial : eng::ProgressTimer::Type::Bar);
    timer->setMidpoint(r.midpoint);
    timer->setBarChangeRate(r.rate);
    timer->setPercentage(0);
    timer->setPosition(layer->getPosition());
    // The layer's own z, added later, so that the timer draws over it.
    gameLayer->addChild(timer, layer->getLocalZOrder());

    std::vector<eng::ActionPtr> steps{eng::ProgressFromTo::create(kWipeSeconds, 0, 100)};
    // A sequence runs in order, so the squash starts after the burst. With a magic flight the
    // burst is left to flyMagic(); adding it here too would fire it twice.
    if (!r.magicFlight) steps.push_back(eng::Call([this, k] { revealEnded(k); }));
    if (r.squashAfter) steps.push_back(Squash());
    timer->runAction(eng::Sequence::create(std::move(steps)));
    if (r.magicFlight) flyMagic(k);
}

void VariantScene::flyMagic(int k) {
    // No particle was built for this level, so the reveal ends now and the burst still comes.
    if (!magic_) {
        revealEnded(k);
        return;
    }
    play("particle 1.mp3");
    magic_->setPosition(design(kMagicFrom));
    magic_->resetSystem();
    magic_->runAction(eng::Seq(eng::MoveTo::create(kMagicSeconds, design(kMagicTo)), eng::Call([this, k] {
                                   magic_->stopSystem();
                                   revealEnded(k);
                               })));
}

void VariantScene::flyIn(int k, int v, eng::Vec2 world) {
    const Reveal& r = category(k).reveal;
    auto copy = eng::Sprite::create(itemImage(k, v));
    // Height from the panel, x from the window: a finger 200 into the window with an offset of 40
    // starts the copy at x 240.
    copy->setPosition(strip_->inView(world).x + r.startOffset, strip_->panel()->getPositionY());
    gameLayer->addChild(copy, kFlyZ);
    copy->runAction(eng::Seq(eng::MoveTo::create(kFlySeconds, design(r.target)), eng::Call([this, k] {
                                 // The layer of the category tapped last takes its newest picture.
                                 int last = cycle_.lastCategory();
                                 if (eng::Sprite* landed = itemLayer(last)) {
                                     landed->setTexture(itemImage(last, cycle_.currentVariant()));
                                     landed->runAction(eng::JumpBy::create(kJumpSeconds, {0, 0}, kJumpHeight, 1));
                                 }
                                 revealEnded(k);
                             }),
                             eng::RemoveSelf::create()));
}

void VariantScene::revealEnded(int k) {
    // A level's fixed point, or wherever the layer of the category tapped
    // last stands now: a reveal that outlasts its lock bursts on the
    // category tapped after it.
    const std::optional<eng::Vec2>& fixed = category(k).reveal.burstAt;
    // The null test below falls back on category k's own layer when cycle_ names none.
    eng::Sprite* last = itemLayer(cycle_.lastCategory());
    eng::Vec2 at = fixed ? design(*fixed) : (last ? last : itemLayer(k))->getPosition();
    Tool_Complete_Particle(at, false);
    settingPanel->play_vocal();
}

void VariantScene::completionTest() {
    // Taps go on cycling after the end, and this keeps them from completing the level again.
    if (isLevelCompleted()) return;
    for (eng::Sprite* layer : itemLayers_)
        if (layer->getOpacity() != kOpacityOpen) return;
    LockInput(kEndLock);
    LevelComplete();
}
