#include "levels/dressup/GirlDressupView.h"

#include "engine/Action.h"
#include "frame/Globals.h"
#include "frame/SettingPanel.h"
#include "levels/LevelHelpers.h"

namespace {

using eng::Vec2;
using level_helpers::numbered;
using level_helpers::play;

constexpr float kTopThumbY = 910;  // category 1's thumbnail; each next one 100 lower
constexpr float kThumbRowStep = 100;
constexpr int kThumbZ = 16;  // over the side panel
constexpr Vec2 kBrideAt{250, 568};
constexpr int kBrideZ = 1;
constexpr int kPopupZ = 5;  // on the scene layer, under the HUD
constexpr int kBadgeZ = 2;  // on its thumbnail
constexpr float kSideBadgeDrop = 30;  // the side panel's badges sit this far below the centre
constexpr int kPopupKeys = 12;        // every popup category has keys for twelve items
constexpr float kListGlide = 1.5f;
constexpr float kListIntroAfter = 0.3f;  // the list's first glide waits this long

constexpr ListLayout kDressList{2500, 2370, 250};
constexpr ListLayout kHairList{1200, 1138, 120};

ItemSelectionSpec brideSpec() {
    ItemSelectionSpec s = ItemSelectionScene::dressUpSpec("GirlDressupView", "DP_Background.png");
    float x = ItemSelectionScene::dressUpColumnX();
    auto y = [](int c) { return kTopThumbY - kThumbRowStep * float(c - 1); };
    // The popup categories never fill the side panel: their rows give the
    // thumbnail's place and the twelve keys only.
    auto popupRow = [&](int c) { return CategoryRow{{x, y(c)}, kHairList, {0, 0}, 0, kPopupKeys}; };
    s.categories = {
        {{x, y(1)}, kDressList, {268, 640}, kSideBadgeDrop},
        popupRow(2),
        popupRow(3),
        popupRow(4),
        popupRow(5),
        {{x, y(6)}, kHairList, {258, 1004}, kSideBadgeDrop},
    };
    s.categoryThumbImage = "DirlDP_MainThumb_%d.png";
    s.categoryThumbZ = kThumbZ;
    s.itemImage = "DP_UseItms_%d_%d.png";
    s.keyFormat = "girldressup_%d_%d";
    s.choices = GirlDPMainTain;
    // Her item bursts fire on this layer: the points are the scene layer's.
    s.burstsOnSceneLayer = true;
    s.listGlide = kListGlide;
    s.listReadyStopsEffects = true;
    return s;
}

}  // namespace

GirlDressupView::GirlDressupView() : ItemSelectionScene(brideSpec()) {}

eng::Ptr<eng::Scene> GirlDressupView::createScene() { return LevelScene::createLevelScene<GirlDressupView>(); }

// ---------------------------------------------------------------- build

void GirlDressupView::buildFigure() {
    bride_ = BuildBride(gameLayer, kBrideAt, kBrideZ, 1, kDressUpBride);
    for (int c = 1; c <= kCategories; ++c) setItemLayer(c, bride_.itemLayer[size_t(c)]);
}

void GirlDressupView::startListIntro() {
    SidePanel& panel = sidePanel();
    panel.setDragging(false);
    // On the list itself, not the input lock: items can be tapped meanwhile.
    panel.list()->runAction(eng::Seq(eng::Delay(kListIntroAfter),
                                     eng::Call([this] { sidePanel().glideToTop(kListGlide); }),
                                     eng::Delay(kListGlide), eng::Call([this] { listReady(); })));
}

void GirlDressupView::buildOverlays() {
    categoryPopup_ = std::make_unique<BridePopup>(this, kPopupZ, gameLayer->getScale());
}

void GirlDressupView::buildBadges() {
    addListBadges(kDress, kBadgeZ);
    addListBadges(kHair, kBadgeZ);
    // Every popup category's badge k hangs on the strip's thumbnail k, at
    // its centre as it is built.
    for (int c = BridePopup::kFirstCategory; c <= BridePopup::kLastCategory; ++c) {
        for (int k = 1; k <= BridePopup::kThumbs; ++k) {
            eng::Sprite* thumb = categoryPopup_->thumb(k);
            locks().addBadge(c, k, thumb, level_helpers::centreOf(thumb), kBadgeZ);
        }
    }
}

// ---------------------------------------------------------------- hooks

void GirlDressupView::showItem(int c, int v) {
    if (eng::Sprite* layer = itemLayer(c)) layer->setTexture(brideItemImage(c, v));
    if (c == kDress) bride_.showDressPieces(v);
    if (c == kHair) bride_.showHairFront(v);
}

std::string GirlDressupView::listThumbImage(int c, int k) const {
    if (c == kHair) return numbered("Jwellery_SidePnlTool_1_%d.png", k);
    return numbered("DP_DressThumb_%d.png", k);
}

// ---------------------------------------------------------------- touches

bool GirlDressupView::onTouchesBegan(eng::Touch* touch) {
    // Where a touch began is kept even while input is locked.
    Vec2 p = convertTouch(touch);
    touchStart = touchPoint;
    if (popupOpen) {
        tryDone(worldPoint(touch));
        return true;
    }
    int c = categoryAt(p);
    if (BridePopup::isPopupCategory(c)) openPopup(c);
    else if (c != 0) SelectCategory(c);
    return true;
}

void GirlDressupView::onTouchesEnded(eng::Touch* touch) {
    convertTouch(touch);
    Vec2 world = worldPoint(touch);
    if (popupOpen && pick(world)) return;
    itemTap(world, TouchEnd::Lifted);
}

// ---------------------------------------------------------------- the popup

void GirlDressupView::openPopup(int c) {
    TapSound();
    // The category thumbnails stay as they are: the side panel's keeps its
    // mark, and this one can be tapped again once its popup is back up.
    popupCategory = c;
    popupOpen = true;
    categoryPopup_->setTitle(c);
    PopupEnter();
    LockInput(spec().categoryLock);
}

void GirlDressupView::PopupEnter() {
    int c = popupCategory;
    if (!BridePopup::isPopupCategory(c)) return;
    // Only the popup categories' badges change: the side panel keeps its
    // own, so a locked dress or hair style still asks for its video.
    for (int p = BridePopup::kFirstCategory; p <= BridePopup::kLastCategory; ++p) locks().hideCategory(p);
    locks().show(c, ItemLocks::kFirstLockedItem, BridePopup::items(c));
    play("Panel Entry.mp3");
    // The preview shows this visit's pick, never an earlier visit's.
    categoryPopup_->enter(c, itemLayer(c)->getOpacity() == kOpacityApplied, background);
}

bool GirlDressupView::pick(Vec2 world) {
    BridePopup& popup = *categoryPopup_;
    if (touchStart.distance(touchPoint) >= kTapSlop) return false;
    if (!popup.inStrip(world)) return false;
    if (isInputLocked()) return false;

    int c = popupCategory;
    int k = popup.thumbAt(c, world);
    if (k == 0) return true;
    if (locks().isLocked(c, k)) {
        OpenVideoPopup(c);
        return true;
    }
    TapSound();
    popup.resetThumbs();
    GirlDPMainTain[c] = k;
    LockInput(kPickLock);
    popup.thumb(k)->runAction(ThumbPop());
    eng::ParticleSystem* magic = popup.magic();
    magic->setPosition(popup.layer()->convertToNodeSpace(world));
    magic->resetSystem();
    play("spa_glitter.mp3");
    magic->runAction(eng::Seq(eng::MoveTo::create(kFlight, popup.preview(c)->getPosition()),
                              eng::Call([this, c, k, opening = popup.opening()] { pickLanded(c, k, opening); })));
    // The bride wears it at once, without waiting for the sparkle.
    showItem(c, k);
    itemLayer(c)->setOpacity(kOpacityApplied);
    CheckViewComplete();
    return true;
}

void GirlDressupView::pickLanded(int c, int k, int opening) {
    BridePopup& popup = *categoryPopup_;
    popup.magic()->stopSystem();
    // A pick made as the popup went up may land after the next one has
    // opened: that one keeps its Done hidden and shows no other preview.
    if (popup.opening() == opening) popup.showPick(c, k);
    Tool_Complete_Particle(popup.preview(c)->getPosition(), false);
    settingPanel->play_vocal();
}

void GirlDressupView::tryDone(Vec2 world) {
    BridePopup& popup = *categoryPopup_;
    if (!popup.doneTakes(world)) return;
    TapSound();
    popup.pressDone();
    int c = popupCategory;
    popup.leave([this, c] {
        // The layer's place on the figure, taken as a point of this layer.
        Tool_Complete_Particle(itemLayer(c)->getPosition(), false);
        popupOpen = false;
    });
}

void GirlDressupView::CheckViewComplete() { testCompletion(); }
