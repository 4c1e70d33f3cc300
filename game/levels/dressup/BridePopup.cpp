/*
 * Builds one popup layer from kRows and refits the same twelve thumbnails, title and previews each
 * time it opens. enter() resets what the last category left and starts the slide down. While the
 * popup is open, the level asks inStrip() and thumbAt() what a touch hit and calls showPick() once
 * a pick lands. pressDone() and leave() close it, and closing_ blocks Done until the layer is
 * parked again. The nodes are kept as plain pointers and belong to the scene tree, so the popup
 * must not be used after its layer is gone.
 */
#include "levels/dressup/BridePopup.h"

#include <utility>

#include "engine/Action.h"
#include "frame/Globals.h"
#include "levels/LevelHelpers.h"
#include "levels/LevelScene.h"

namespace {

using eng::Vec2;
using level_helpers::design;
using level_helpers::numbered;
using level_helpers::play;

// Category 2's thumbnails stand unevenly along its strip.
constexpr float kCategory2Xs[] = {150, 370, 590, 900, 1150, 1350, 1590, 1900, 2270, 2535};

// Each popup category's layout; the pictures' "%d" takes the item.
struct PopupRow {
    const char* thumbImage;
    const char* previewImage;
    // At most kThumbs, since enter() walks the thumbnails up to it. Where xs is set, it needs this
    // many entries.
    int items;
    float contentWidth;
    const float* xs;  // each thumbnail's content x, or nullptr for firstX and stepX
    float firstX;
    float stepX;
    float thumbY;
    Vec2 previewAt;
};
constexpr PopupRow kRows[] = {
    {"GD_Popup1_PanlTool_%d.png", "GD_Popup1_UseItm_%d.png", 10, 2700, kCategory2Xs, 0, 0, 190, {233, 617}},
    {"GD_Popup2_PanlTool_%d.png", "GD_Popup2_UseItm_%d.png", 12, 3350, nullptr, 150, 270, 190, {326, 684}},
    {"GD_Popup3_PanlTool_%d.png", "GD_Popup3_UseItm_%d.png", 10, 2500, nullptr, 150, 240, 160, {317, 566}},
    {"GD_Popup4_PanlTool_%d.png", "GD_Popup4_UseItm_%d.png", 10, 2500, nullptr, 150, 240, 160, {303, 638}},
};
// The layout the popup is built with, before its first opening.
constexpr int kBuiltFor = 3;
constexpr int kFirstPreviewItem[] = {0, 0, 2, 1, 1, 1};  // [c]: the picture each preview is made with

// Unchecked: c must be 2 to 5, so the public methods test isPopupCategory() first. Category 2 is
// row 0 and category 5 is row 3.
const PopupRow& rowOf(int c) { return kRows[c - BridePopup::kFirstCategory]; }

// k counts from 1. Category 3's last item stands at 150 + 270 * 11 = 3120, inside its content
// width of 3350.
float thumbX(const PopupRow& row, int k) { return row.xs ? row.xs[k - 1] : row.firstX + row.stepX * float(k - 1); }

constexpr Vec2 kBackdropAt{320, 568};
constexpr Vec2 kTitleAt{320, 701};
constexpr Vec2 kDoneAt{551, 1041};
constexpr Vec2 kStandAt{250, 237};
constexpr Vec2 kBottomPanelAt{320, 30};
constexpr int kStripZ = 20;
constexpr int kMagicZ = 50;
constexpr float kDonePulse = 0.9f;
constexpr float kDonePulseStep = 0.5f;

// A picture of the popup at a design point, hidden unless `visible`.
eng::Sprite* addPicture(eng::Node* popup, const std::string& image, Vec2 at, bool visible = true) {
    eng::Sprite* sprite = level_helpers::addSprite(popup, image, design(at));
    sprite->setVisible(visible);
    return sprite;
}

}  // namespace

int BridePopup::items(int c) { return isPopupCategory(c) ? rowOf(c).items : 0; }

float BridePopup::contentWidth(int c) { return isPopupCategory(c) ? rowOf(c).contentWidth : 0; }

// Shares its x with shownAt(), so the slides between the two are purely vertical.
Vec2 BridePopup::parkedAt() { return {GameLayerPositionX, kParkedY}; }

Vec2 BridePopup::shownAt() { return {GameLayerPositionX, 3 * LongdeviceScaleYDiff}; }

BridePopup::BridePopup(eng::Node* sceneLayer, int z, float scale) {
    auto layer = eng::Layer::create();
    layer_ = layer.get();
    layer_->setScale(scale);
    layer_->setPosition(parkedAt());
    sceneLayer->addChild(layer_, z);

    backdrop_ = addPicture(layer_, "GDP_Popup_BG.png", kBackdropAt);
    title_ = addPicture(layer_, numbered("GD_Popup_%d.png", kBuiltFor - 1), kTitleAt);
    done_ = addPicture(layer_, "sv_done_btn.png", kDoneAt, false);
    done_->runAction(eng::Forever(eng::Seq(eng::ScaleTo::create(kDonePulseStep, kDonePulse),
                                           eng::ScaleTo::create(kDonePulseStep, 1))));
    // The drawing order of the pictures: category 2's preview stands on its
    // stand, and the bottom panel covers the foot of category 3's preview.
    auto addPreview = [this](int c) {
        const PopupRow& row = rowOf(c);
        previews_[size_t(c)] = addPicture(layer_, numbered(row.previewImage, kFirstPreviewItem[c]), row.previewAt, false);
    };
    addPreview(2);
    stand_ = addPicture(layer_, "GD_Popup1_Pipe.png", kStandAt, false);
    addPreview(3);
    addPicture(layer_, "sv_Bottom_Panel.png", kBottomPanelAt);
    addPreview(4);
    addPreview(5);

    const PopupRow& built = rowOf(kBuiltFor);
    auto strip = eng::ScrollView::create({kViewWidth, kViewHeight}, eng::ScrollView::Direction::Horizontal);
    strip_ = strip.get();
    strip_->setAnchorPoint({0, 0});
    // The negative x cancels the layer's own x offset, so at scale 1 the strip's left edge falls
    // on x 0 of the scene layer.
    strip_->setPosition(-GameLayerPositionX, 0);
    strip_->setContentSize({built.contentWidth, kContentHeight});
    strip_->setContentOffset({-(built.contentWidth - kViewWidth), 0});
    strip_->setTouchEnabled(false);
    layer_->addChild(strip_, kStripZ);
    // Places all twelve from the built row, so that row must have twelve items; category 2's list
    // of x positions holds only ten.
    for (int k = 1; k <= kThumbs; ++k) {
        auto thumb = eng::Sprite::create(numbered(built.thumbImage, k));
        thumb->setPosition(thumbX(built, k), built.thumbY);
        strip_->addChild(thumb.get());
        thumbs_[size_t(k - 1)] = thumb.get();
    }

    magic_ = level_helpers::addParticle(layer_, "MagicParticle.plist", LevelScene::kParkPoint, kMagicZ, false);
}

eng::Sprite* BridePopup::preview(int c) const { return isPopupCategory(c) ? previews_[size_t(c)] : nullptr; }

eng::Sprite* BridePopup::thumb(int k) const { return level_helpers::at(thumbs_, k); }

void BridePopup::setTitle(int c) {
    if (isPopupCategory(c)) title_->setTexture(numbered("GD_Popup_%d.png", c - 1));
}

void BridePopup::enter(int c, bool showPreview, eng::Node* lock) {
    if (!isPopupCategory(c)) return;
    ++openings_;
    backdrop_->runAction(eng::Seq(eng::Delay(kFadeAfter), eng::FadeTo::create(kFade, LevelScene::kOpacityOpen)));
    // From the far end of the strip as it was: a narrower strip starts
    // beyond its own end and glides home all the same.
    strip_->setContentOffset({-(strip_->getContentSize().width - kViewWidth), 0});
    // `lock` is first used when the slide ends, so it must live at least that long. Dragging comes
    // on 1 + 1.5 = 2.5 seconds after the opening.
    layer_->runAction(eng::Seq(
        eng::EaseBackInOut::create(eng::MoveTo::create(kSlideIn, shownAt())), eng::Call([this, lock] {
            lock->runAction(eng::Seq(eng::Call([this] { strip_->setContentOffsetInDuration({0, 0}, kStripGlide); }),
                                     eng::Delay(kStripGlide), eng::Call([this] { strip_->setTouchEnabled(true); })));
        })));

    // Done waits for this opening's first pick, even when a pick of the
    // last opening landed while that one was closing.
    done_->setVisible(false);
    stand_->setVisible(false);
    // All twelve are hidden because the loop below shows only row.items of them: after category 3,
    // a ten-item category would otherwise keep thumbnails 11 and 12.
    for (eng::Sprite* t : thumbs_) t->setVisible(false);
    for (int p = kFirstCategory; p <= kLastCategory; ++p) preview(p)->setVisible(false);

    const PopupRow& row = rowOf(c);
    if (showPreview) preview(c)->setVisible(true);
    if (c == kFirstCategory) stand_->setVisible(true);
    // The offset above was taken from the old width. A first opening for category 4 starts at
    // -(3350 - 900) = -2450, though its own far end is -(2500 - 900) = -1600.
    strip_->setContentSize({row.contentWidth, kContentHeight});
    for (int k = 1; k <= row.items; ++k) {
        eng::Sprite* t = thumb(k);
        t->setVisible(true);
        t->setTexture(numbered(row.thumbImage, k));
        t->setPosition(thumbX(row, k), row.thumbY);
    }
}

void BridePopup::pressDone() {
    // The lowered opacity makes doneTakes() refuse a second press before the button hides. Full
    // opacity returns only after the hide, unseen, so that the next showPick() brings back a
    // button that can be pressed.
    done_->setOpacity(LevelScene::kOpacityIdle);
    done_->runAction(eng::Seq(eng::Delay(kDoneHides), eng::Hide::create(),
                              eng::FadeTo::create(0, LevelScene::kOpacityOpen)));
}

void BridePopup::leave(std::function<void()> gone) {
    // Set before the wait, because showPick() can make Done visible again while the popup is
    // leaving.
    closing_ = true;
    layer_->runAction(eng::Seq(eng::Delay(kCloseAfter), eng::Call([] { play("close_popup.mp3"); }),
                               eng::EaseBackIn::create(eng::MoveTo::create(kSlideOut, parkedAt())),
                               eng::Call([this, gone = std::move(gone)] {
                                   // Cleared first, so `gone` finds the popup closed. `gone` is
                                   // called without a check and must hold a function.
                                   closing_ = false;
                                   gone();
                               })));
    // Ends at 0.5 + 1.5 = 2 seconds, half a second after `gone` runs. The equal wait in enter()
    // covers that rest if the popup reopens at once.
    backdrop_->runAction(eng::Seq(eng::Delay(kFadeAfter), eng::FadeTo::create(kFade, 0)));
}

bool BridePopup::inStrip(Vec2 world) const {
    Vec2 p = layer_->convertToNodeSpace(world);
    // The strip's anchor is {0, 0}, so its position is the window's lower-left corner in layer
    // units.
    Vec2 corner = strip_->getPosition();
    eng::Size view = strip_->getViewSize();
    return eng::Rect(corner.x, corner.y, view.width, view.height).containsPoint(p);
}

int BridePopup::thumbAt(int c, Vec2 world) const {
    // Thumbnail boxes are in content coordinates, which move with the scroll. This does not test
    // the window, so a thumbnail scrolled out of view can still match; callers ask inStrip()
    // first.
    Vec2 q = strip_->contentPoint(world);
    for (int k = 1; k <= items(c); ++k)
        if (thumb(k)->getBoundingBox().containsPoint(q)) return k;
    return 0;
}

bool BridePopup::doneTakes(Vec2 world) const {
    return !closing_ && done_->isVisible() && done_->getOpacity() == LevelScene::kOpacityOpen &&
           done_->getBoundingBox().containsPoint(layer_->convertToNodeSpace(world));
}

void BridePopup::resetThumbs() {
    for (eng::Sprite* t : thumbs_) {
        // A pop animation stopped midway leaves its rotation and scale behind, hence the two
        // resets.
        t->stopAllActions();
        t->setRotation(0);
        t->setScale(1);
    }
}

void BridePopup::showPick(int c, int k) {
    if (!isPopupCategory(c)) return;
    done_->setVisible(true);
    eng::Sprite* p = preview(c);
    p->setVisible(true);
    p->setTexture(numbered(rowOf(c).previewImage, k));
}
