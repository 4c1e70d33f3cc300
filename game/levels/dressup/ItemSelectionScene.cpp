/*
 * Runs a touch-driven loop between a category column, a scrolling item list and a figure. The
 * build makes the figure, thumbnails, panel and badges in turn, then applies the stored locks to
 * the badges. A category tap refills the panel through SelectCategory and SubPanelcome; an item
 * tap goes through itemTap to ApplyItem, RemoveItem or the video popup. An applied item is
 * recorded at once but reaches the figure when the sparkle's flight ends in itemLanded, which also
 * tests for the level's end. currentCategory, selectedItem_ and the layers' opacities are the
 * state these steps share.
 */
#include "levels/dressup/ItemSelectionScene.h"

#include <algorithm>
#include <utility>

#include "engine/Action.h"
#include "engine/Director.h"
#include "engine/Store.h"
#include "engine/Trace.h"
#include "frame/AdNetworkBridge.h"
#include "frame/Globals.h"
#include "frame/SettingPanel.h"
#include "levels/LevelHelpers.h"

namespace {

using eng::Vec2;
using level_helpers::design;
using level_helpers::numbered;
using level_helpers::play;
using level_helpers::stopEffects;

constexpr int kMagicZ = 50;
constexpr float kWiggleStep = 0.5f;
constexpr float kCategoryWiggle = 10;  // degrees, the current category's thumbnail
constexpr float kPopTo = 0.8f;         // an applied thumbnail's pop
constexpr float kPopStep = 0.3f;
// The dress-up levels' category column and side panel, from the screen's left edge.
constexpr float kDressUpColumnX = 460;
constexpr Vec2 kDressUpPanelAt{566, 649};

std::string filled(const std::string& format, int a, int b) { return numbered(numbered(format, a), b); }

}  // namespace

// The base class is initialised before spec_, so spec.frame is read before the move empties the
// parameter. The body must use spec_, not spec.
ItemSelectionScene::ItemSelectionScene(ItemSelectionSpec spec) : LevelScene(spec.frame), spec_(std::move(spec)) {
    int n = categories();
    categoryThumbs_.assign(n, nullptr);
    itemLayers_.assign(n, nullptr);
    selectedItem_.assign(n, 0);
    std::vector<int> keyed;
    for (const CategoryRow& row : spec_.categories) keyed.push_back(row.keyedItems);
    locks_ = std::make_unique<ItemLocks>(spec_.keyFormat, std::move(keyed));
}

ItemSelectionScene::~ItemSelectionScene() {
    // No later rewarded-video event may reach a scene that is gone.
    if (rewardListener == static_cast<RewardedAdListener*>(this)) AdNetworkBridge::removeRewardListener();
}

ItemSelectionSpec ItemSelectionScene::dressUpSpec(const std::string& name, const std::string& background) {
    ItemSelectionSpec s;
    s.frame.className = name;
    s.frame.analyticsName = name;
    s.frame.backgroundImage = background;
    s.frame.bubbleSparkle = false;
    s.panelAt = {kDressUpPanelAt.x + GameLayerPositionX, kDressUpPanelAt.y};
    return s;
}

float ItemSelectionScene::dressUpColumnX() { return kDressUpColumnX + GameLayerPositionX; }

// With d = 10 the thumbnail stands at 10, 0, -10 and 0 degrees after the four steps, so a full
// round of 2 s adds no drift. The rotations are relative: stopping midway leaves a tilt, which is
// why resetCategoryThumb sets the rotation back to 0.
eng::Ptr<eng::Action> ItemSelectionScene::Wiggle(float d) {
    return eng::Forever(eng::Seq(eng::RotateBy::create(kWiggleStep, d), eng::RotateBy::create(kWiggleStep, -d),
                                 eng::RotateBy::create(kWiggleStep, -d), eng::RotateBy::create(kWiggleStep, d)));
}

eng::Ptr<eng::Action> ItemSelectionScene::ThumbPop() {
    return eng::Seq(eng::EaseBackIn::create(eng::ScaleTo::create(kPopStep, kPopTo)), eng::ScaleTo::create(kPopStep, 1));
}

int ItemSelectionScene::getSelectedItem(int c) const {
    if (c < 1 || c > categories()) return 0;
    return selectedItem_[c - 1];
}

eng::Sprite* ItemSelectionScene::categoryThumb(int c) const {
    if (c < 1 || c > categories()) return nullptr;
    return categoryThumbs_[c - 1];
}

eng::Sprite* ItemSelectionScene::itemLayer(int c) const {
    if (c < 1 || c > categories()) return nullptr;
    return itemLayers_[c - 1];
}

void ItemSelectionScene::setItemLayer(int c, eng::Sprite* layer) {
    if (c < 1 || c > categories()) return;
    itemLayers_[c - 1] = layer;
}

void ItemSelectionScene::clearSelectedItem(int c) {
    if (c < 1 || c > categories()) return;
    selectedItem_[c - 1] = 0;
}

// ---------------------------------------------------------------- build

void ItemSelectionScene::buildContent() {
    // Set before any hook runs, so that buildFigure and the later build steps can already read it.
    currentCategory = spec_.startCategory;
    buildFigure();
    for (int c = 1; c <= categories(); ++c) {
        if (!itemLayer(c)) {
            // A level that forgets a layer would crash on its first apply.
            eng::trace::error(spec_.frame.className + ": no item layer for category " + std::to_string(c));
            auto stand_in = eng::Sprite::create();
            gameLayer->addChild(stand_in.get());
            setItemLayer(c, stand_in.get());
        }
        // Every category starts the visit as pending, whatever its layer shows from an earlier
        // choice; testCompletion waits until each of these has become 255.
        itemLayer(c)->setOpacity(kOpacityPending);
    }
    categoryThumbs_ = buildCategoryThumbs();
    if (int(categoryThumbs_.size()) != categories()) {
        eng::trace::error(spec_.frame.className + ": " + std::to_string(categoryThumbs_.size()) +
                          " category thumbnails for " + std::to_string(categories()) + " categories");
        categoryThumbs_.resize(categories(), nullptr);
    }
    // Each gap gets an empty sprite because categoryAt and SelectCategory use the thumbnails
    // without a null test.
    for (eng::Sprite*& thumb : categoryThumbs_) {
        if (thumb) continue;
        auto stand_in = eng::Sprite::create();
        gameLayer->addChild(stand_in.get());
        thumb = stand_in.get();
    }
    // With startCategory 0 there is no thumbnail to mark, so no category begins as the current
    // one.
    if (eng::Sprite* current = categoryThumb(currentCategory)) {
        current->setOpacity(kOpacityIdle);
        startAttention(current);
    }
    buildSidePanel();
    buildOverlays();
    buildBadges();

    auto magic = eng::ParticleSystem::create("MagicParticle.plist");
    magic_ = magic.get();
    magic_->setPosition(kParkPoint);
    magic_->stopSystem();
    gameLayer->addChild(magic_, kMagicZ);
    buildBursts(spec_.burstsOnSceneLayer ? static_cast<eng::Node*>(this) : gameLayer, gameLayer);

    popup_ = std::make_unique<VideoPopup>(
        this, [this](eng::Button* sender, eng::TouchEventType type) { OnButtonClickVideoAd(sender, type); });

    locks_->initKeys();
    // Has to follow both buildBadges, since it works on the badges, and initKeys, since it reads
    // the keys.
    locks_->applyStored(currentCategory, ItemLocks::kFirstLockedItem, SidePanel::kItems);
}

std::vector<eng::Sprite*> ItemSelectionScene::buildCategoryThumbs() {
    std::vector<eng::Sprite*> thumbs;
    for (int c = 1; c <= categories(); ++c) {
        auto thumb = eng::Sprite::create(numbered(spec_.categoryThumbImage, c));
        thumb->setPosition(design(spec_.categories[c - 1].thumbAt));
        gameLayer->addChild(thumb.get(), spec_.categoryThumbZ);
        thumbs.push_back(thumb.get());
    }
    return thumbs;
}

void ItemSelectionScene::buildSidePanel() {
    panel_ = std::make_unique<SidePanel>(gameLayer, design(spec_.panelAt), spec_.panelZ, spec_.thumbXOffset);
    // With no category chosen yet the panel still needs a layout and pictures, so it borrows those
    // of category 1. itemTap refuses taps on them while currentCategory is 0.
    int c = currentCategory >= 1 ? currentCategory : 1;
    panel_->layout(spec_.categories[c - 1].list);
    panel_->retexture([&](int k) { return listThumbImage(c, k); });
    startListIntro();
}

void ItemSelectionScene::startListIntro() { panel_->glideToTop(spec_.listGlide); }

void ItemSelectionScene::listReady() {
    if (spec_.listReadyStopsEffects) stopEffects();
    panel_->setDragging(true);
}

void ItemSelectionScene::buildBadges() {
    for (int c = 1; c <= categories(); ++c) addListBadges(c);
}

void ItemSelectionScene::addListBadges(int c, int z) {
    if (c < 1 || c > categories()) return;
    // Placed once on the thumbnails' first pictures; retexturing keeps them there.
    const CategoryRow& row = spec_.categories[c - 1];
    // The panel has only kItems thumbnails to hang badges on. A row with more keyed items than
    // that keeps the keys of the rest without badges, and ItemLocks skips those.
    for (int k = 1; k <= std::min(row.keyedItems, SidePanel::kItems); ++k) {
        eng::Sprite* thumb = panel_->thumb(k);
        eng::Size size = thumb->getContentSize();
        // On a thumbnail 100 high, a badgeDrop of 20 puts the badge at y = 30: half the height,
        // less the drop.
        locks_->addBadge(c, k, thumb, {size.width / 2, size.height / 2 - row.badgeDrop}, z);
    }
}

// ---------------------------------------------------------------- hooks

void ItemSelectionScene::showItem(int c, int v) {
    if (eng::Sprite* layer = itemLayer(c)) layer->setTexture(itemImage(c, v));
}

Vec2 ItemSelectionScene::targetPoint(int c) const { return design(spec_.categories[c - 1].target); }

void ItemSelectionScene::burst(int, int, Vec2 target) { Tool_Complete_Particle(target, false); }

std::string ItemSelectionScene::listThumbImage(int c, int k) const { return filled(spec_.listThumbImage, c, k); }

std::string ItemSelectionScene::itemImage(int c, int v) const { return filled(spec_.itemImage, c, v); }

void ItemSelectionScene::startAttention(eng::Sprite* thumb) { thumb->runAction(Wiggle(kCategoryWiggle)); }

void ItemSelectionScene::resetCategoryThumb(eng::Sprite* thumb) { thumb->setRotation(0); }

// ---------------------------------------------------------------- touches

Vec2 ItemSelectionScene::worldPoint(const eng::Touch* touch) {
    return eng::Director::get().convertToGL(touch->getLocationInView());
}

bool ItemSelectionScene::onTouchesBegan(eng::Touch* touch) {
    // Where a touch began is kept even while input is locked.
    Vec2 p = convertTouch(touch);
    touchStart = touchPoint;
    if (spec_.categoryTapAtBegan) {
        if (int c = categoryAt(p)) SelectCategory(c);
    }
    return true;
}

void ItemSelectionScene::onTouchesEnded(eng::Touch* touch) {
    // Called for touchPoint, which itemTap measures against touchStart; the returned point is not
    // needed.
    convertTouch(touch);
    itemTap(worldPoint(touch), TouchEnd::Lifted);
}

void ItemSelectionScene::onTouchesCancelled(eng::Touch* touch) {
    convertTouch(touch);
    itemTap(worldPoint(touch), TouchEnd::Cancelled);
}

// The current category's thumbnail does not have kOpacityOpen, so tapping it again finds nothing.
// Where two thumbnails overlap, the lower category number wins.
int ItemSelectionScene::categoryAt(Vec2 p) const {
    for (int c = 1; c <= categories(); ++c) {
        eng::Sprite* thumb = categoryThumb(c);
        if (thumb->getOpacity() == kOpacityOpen && thumb->getBoundingBox().containsPoint(p)) return c;
    }
    return 0;
}

// The drag test compares two points in this layer's space, while the panel's window and items are
// tested with the whole-screen point. The two kinds must not be mixed.
void ItemSelectionScene::itemTap(Vec2 world, TouchEnd how) {
    // A touch the system took away is never a tap.
    if (how == TouchEnd::Cancelled) return;
    if (touchStart.distance(touchPoint) >= kTapSlop) return;
    if (!panel_->inWindow(world)) return;
    if (isInputLocked()) return;
    int c = currentCategory;
    if (c < 1 || c > categories()) return;
    int k = panel_->itemAt(world);
    if (k == 0) return;
    // The lock is tested before any sound or change to the list, so a tap on a locked item leaves
    // the applied item as it was.
    if (locks_->isLocked(c, k)) {
        OpenVideoPopup();
        return;
    }
    TapSound();
    panel_->resetThumbs();
    // selectedItem_ starts at 0 in each visit. With item 4 applied, a tap on 4 removes it and a
    // tap on 6 replaces it; an item chosen in an earlier visit is applied again by its first tap,
    // not removed.
    if (k == getSelectedItem(c)) RemoveItem(c);
    else ApplyItem(c, k, panel_->viewY(world));
}

// ---------------------------------------------------------------- categories

void ItemSelectionScene::SelectCategory(int c) {
    if (c < 1 || c > categories()) return;
    TapSound();
    // Every thumbnail is reopened first, including the one just tapped, so that afterwards exactly
    // one is marked as current and wiggling.
    for (eng::Sprite* thumb : categoryThumbs_) {
        thumb->setOpacity(kOpacityOpen);
        thumb->stopAllActions();
        resetCategoryThumb(thumb);
    }
    panel_->resetThumbs();
    categoryThumb(c)->setOpacity(kOpacityIdle);
    startAttention(categoryThumb(c));
    LockInput(spec_.categoryLock);
    // Must precede SubPanelcome, which takes its category from this member rather than from an
    // argument.
    currentCategory = c;
    SubPanelcome();
}

// The layout and the badges change at once, while the pictures, the scroll position and the glide
// follow in a panel action. Both parts use the same c, captured by value, so the action fills the
// list for the category it was started for.
void ItemSelectionScene::SubPanelcome() {
    int c = currentCategory;
    if (c < 1 || c > categories()) return;
    panel_->layout(spec_.categories[c - 1].list);
    locks_->hideAll();
    ShowLocks();
    panel_->panel()->runAction(eng::Seq(
        eng::Call([this, c] {
            // The wiggle is started afresh because the same thumbnails serve all categories: item
            // 3's thumbnail may be the applied one in one category and not in the next.
            if (eng::Sprite* applied = panel_->thumb(getSelectedItem(c))) applied->runAction(Wiggle(kItemWiggle));
            panel_->retexture([&](int k) { return listThumbImage(c, k); });
            panel_->list()->setContentOffset({0, 0});
            // Dragging stays off while the list glides, until listReady turns it back on after
            // kDraggingBackAfter.
            panel_->setDragging(false);
            panel_->glideToTop(spec_.listGlide);
        }),
        eng::Call([this] {
            // Running the wait on background, not on the panel, also keeps input locked for its
            // 1.05 s, since a running action there is what locks input.
            background->runAction(eng::Seq(eng::Call([] {}), eng::Delay(kDraggingBackAfter),
                                           eng::Call([this] { listReady(); })));
        })));
}

// ---------------------------------------------------------------- items

void ItemSelectionScene::ApplyItem(int c, int k, float listY) {
    if (spec_.choices) spec_.choices[c] = k;
    selectedItem_[c - 1] = k;
    LockInput(spec_.itemLock);
    eng::Sprite* thumb = panel_->thumb(k);
    thumb->runAction(Wiggle(kItemWiggle));
    thumb->runAction(ThumbPop());
    // The sparkle starts level with the tapped item: a listY of 200 with the default offset of 335
    // gives y = 535, at the panel's own x.
    magic_->setPosition(panel_->panel()->getPositionX(), listY + spec_.magicOffsetY);
    magic_->resetSystem();
    play("spa_glitter.mp3");
    Vec2 target = targetPoint(c);
    // The flight lands on its own category, whatever is on show by then.
    magic_->runAction(eng::Seq(eng::MoveTo::create(kFlight, target), eng::Call([this, c, k, target] {
                                   itemLanded(c, k, target);
                               })));
}

// The layer is marked as applied before testCompletion reads the opacities; the other way round,
// the last category's item would not end the level.
void ItemSelectionScene::itemLanded(int c, int k, Vec2 target) {
    magic_->stopSystem();
    eng::Sprite* layer = itemLayer(c);
    layer->setVisible(true);
    layer->setOpacity(kOpacityApplied);
    showItem(c, k);
    burst(c, k, target);
    settingPanel->play_vocal();
    testCompletion();
}

void ItemSelectionScene::testCompletion() {
    // Items can still land once every layer is at 255, and this keeps them from ending the level
    // again.
    if (isLevelCompleted()) return;
    for (eng::Sprite* layer : itemLayers_)
        if (layer->getOpacity() != kOpacityApplied) return;
    LevelComplete();
}

// The choice array gets the level's removal default, which need not be 0, but the selection always
// becomes 0. The next tap on the same item therefore applies it again.
void ItemSelectionScene::RemoveItem(int c) {
    if (c < 1 || c > categories()) return;
    int v = removalDefault(c);
    if (spec_.choices) spec_.choices[c] = v;
    selectedItem_[c - 1] = 0;
    // The layer keeps its opacity: the category still counts as dressed.
    showItem(c, v);
}

// ---------------------------------------------------------------- locks and the video

void ItemSelectionScene::ShowLocks() { locks_->show(currentCategory, ItemLocks::kFirstLockedItem, SidePanel::kItems); }

void ItemSelectionScene::OpenVideoPopup() { OpenVideoPopup(currentCategory); }

// Only notes the category. rewardCategory is left alone until Yes is pressed, so a popup that is
// opened and dismissed does not change what a reward would unlock.
void ItemSelectionScene::OpenVideoPopup(int c) {
    videoCategory_ = c;
    popup_->open();
}

void ItemSelectionScene::CloseVideoPopup() { popup_->close(); }

void ItemSelectionScene::OnButtonClickVideoAd(eng::Button* sender, eng::TouchEventType type) {
    if (type != eng::TouchEventType::Ended) return;
    int tag = sender->getTag();
    // The lock taken just below makes a second press within kButtonLock do nothing, so one popup
    // cannot request two videos in quick succession.
    if (isInputLocked()) return;
    LockInput(kButtonLock);
    CloseVideoPopup();
    // Any button other than Yes has done its work by closing the popup.
    if (tag != VideoPopup::kYesTag) return;
    // The reward pays for the category the player asked for, even if they
    // look at another one while the video plays.
    rewardCategory = videoCategory_;
    // Registered before the video is requested, so that the reward finds this scene listening.
    AdNetworkBridge::setRewardListener(this);
    AdNetworkBridge::showRewardAds();
}

void ItemSelectionScene::onUserEarnedReward() { UnlockCategory(rewardCategory); }

void ItemSelectionScene::UnlockCategory(int c) {
    locks_->unlock(c);
    // The listener serves one reward; the next Yes registers it again.
    AdNetworkBridge::removeRewardListener();
    // The player paid with a video: the unlock must survive a kill.
    eng::Store::get().flush();
}
