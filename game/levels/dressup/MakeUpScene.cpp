/*
 * Runs what the two face close-up levels share: the layered face, the category strip, the eyes
 * that drift with the finger and the side panel's timed moves. A level's spec is split between the
 * base scene and a few members kept here, which buildCategoryThumbs and targetPoint read later. A
 * touch that ends as a tap on the strip goes to SelectCategory, and every touch end then goes on
 * to itemTap. SubPanelcome works from currentCategory and chains its steps as actions on the
 * panel, ending in listIntro, which gives the list its dragging back.
 */
#include "levels/dressup/MakeUpScene.h"

#include <utility>

#include "engine/Action.h"
#include "engine/Director.h"
#include "frame/Globals.h"
#include "levels/LevelHelpers.h"

namespace {

using eng::Vec2;
using level_helpers::design;
using level_helpers::numbered;
using level_helpers::play;

constexpr const char* kSlideSound = "Tool Entry & Exit 1.mp3";
constexpr float kAttentionScale = 0.9f;  // the current category's breathing
constexpr float kAttentionDown = 0.5f;
constexpr float kAttentionUp = 0.3f;
constexpr float kAttentionRest = 1;

// The strip along the bottom of the screen.
constexpr Vec2 kStripAt{320, 30};
constexpr Vec2 kStripViewAt{0, 35};
constexpr float kStripViewWidth = 900;
constexpr float kStripViewShare = 1.5f;
constexpr float kStripContentWidth = 1900;

constexpr Vec2 kEyeWhitesAt{263, 737};
constexpr Vec2 kFaceAt{268, 402};
constexpr int kEyeWhitesZ = 0;
constexpr int kFaceZ = 1;
constexpr float kThumbXOffset = 5;  // the list's thumbnails right of its middle
constexpr float kMagicOffsetY = 350;
// Every list the same: ten items 120 apart.
constexpr ListLayout kList{1200, 1140, 120};

// The make-up layers on the face, by category: place and final z. They are
// added at z 2 first; layers 1 to 4 are then given their own z.
struct MakeupRow {
    Vec2 at;
    int z;
};
// Layer 1, the eyes, ends at z 0, behind the face at z 1, and is seen through the face's opening.
// Layers 2 to 4 end at 4, 3 and 2, so a lower category covers a higher one among them.
constexpr MakeupRow kMakeupRows[MakeUpScene::kCategories] = {
    {{264, 736}, 0}, {{265, 760}, 4}, {{265, 760}, 3}, {{265, 762}, 2},
    {{262, 628}, 2}, {{262, 760}, 2}, {{262, 572}, 2},
};
constexpr int kMakeupAddZ = 2;
constexpr int kMakeupOwnZ = 4;  // layers up to this one get their own z after they are added
// Without a choice these read-only layers stay hidden: their bare pictures
// would draw over the face.
constexpr bool kHiddenBare[MakeUpScene::kCategories] = {false, false, false, true, true, false, false};

}  // namespace

// Each move takes a different member of spec, so the ones read after the selection has gone to the
// base are still intact.
MakeUpScene::MakeUpScene(MakeUpSpec spec)
    : ItemSelectionScene(std::move(spec.selection)),
      stripPlaces_(std::move(spec.stripPlaces)),
      stripThumbImage_(std::move(spec.stripThumbImage)),
      targetRise_(std::move(spec.targetRise)),
      badgesAtActionStep_(spec.badgesAtActionStep) {}

MakeUpSpec MakeUpScene::baseSpec(const std::string& name) {
    MakeUpSpec s;
    ItemSelectionSpec& sel = s.selection;
    sel.frame.className = name;
    sel.frame.analyticsName = name;
    sel.frame.backgroundImage = "MK_Background.png";
    sel.frame.bubbleSparkle = false;
    for (int c = 1; c <= kCategories; ++c) sel.categories.push_back({{0, 0}, kList, {0, 0}, 0});
    // The panel starts at its waiting place, 1000 to the right of its home x of 563, the same
    // distance kPanelTravel moves it out on a switch.
    sel.panelAt = kPanelWaits;
    sel.thumbXOffset = kThumbXOffset;
    sel.startCategory = 0;
    // Has to stay false here, as touchOver does the category taps when the finger lifts.
    sel.categoryTapAtBegan = false;
    sel.magicOffsetY = kMagicOffsetY;
    // One entry per category; a level that leaves them at 0 gets its sparkle right on the layer's
    // position.
    s.targetRise.assign(kCategories, 0);
    return s;
}

void MakeUpScene::buildFace() {
    auto whites = eng::Sprite::create("MK_WhitePart.png");
    whites->setPosition(design(kEyeWhitesAt));
    gameLayer->addChild(whites.get(), kEyeWhitesZ);
    auto face = eng::Sprite::create("MK_Character.png");
    face->setPosition(design(kFaceAt));
    gameLayer->addChild(face.get(), kFaceZ);
}

// Choices are indexed from 1, so the array needs at least eight entries; a null pointer counts as
// no choice anywhere. The returned array is indexed from 0.
std::array<eng::Sprite*, MakeUpScene::kCategories> MakeUpScene::buildMakeupLayers(eng::Node* parent,
                                                                                   const int* choices,
                                                                                   bool readOnly) {
    std::array<eng::Sprite*, kCategories> layers{};
    for (int c = 1; c <= kCategories; ++c) {
        int v = choices ? choices[c] : 0;
        auto layer = eng::Sprite::create(numbered(numbered("MK_UseItem_%d_%d.png", c), v));
        layer->setPosition(design(kMakeupRows[c - 1].at));
        if (readOnly) {
            layer->setOpacity(kOpacityOpen);
            // With nothing chosen, layers 4 and 5 are hidden and the other five show their bare
            // pictures; any choice above 0 shows its layer.
            layer->setVisible(v != 0 || !kHiddenBare[c - 1]);
        }
        parent->addChild(layer.get(), kMakeupAddZ);
        layers[c - 1] = layer.get();
    }
    for (int c = 1; c <= kMakeupOwnZ; ++c) layers[c - 1]->setLocalZOrder(kMakeupRows[c - 1].z);
    return layers;
}

Vec2 MakeUpScene::panelHome() { return design(kPanelHomeX + GameLayerPositionX, kPanelWaits.y); }

// ---------------------------------------------------------------- build hooks

std::vector<eng::Sprite*> MakeUpScene::buildCategoryThumbs() {
    ThumbStripSpec s;
    s.panelImage = "sv_Bottom_Panel.png";
    s.panelAt = kStripAt;
    s.viewAt = kStripViewAt;
    s.viewWidth = kStripViewWidth;
    s.viewHeightShare = kStripViewShare;
    s.contentWidth = kStripContentWidth;
    s.thumbImage = stripThumbImage_;
    s.places = stripPlaces_;
    // Must have run before a touch ends, since touchOver uses strip_ without testing it.
    strip_ = std::make_unique<ThumbStrip>(gameLayer, s);
    strip_->intro(background);
    std::vector<eng::Sprite*> thumbs;
    for (int c = 1; c <= strip_->thumbs(); ++c) thumbs.push_back(strip_->thumb(c));
    return thumbs;
}

// A category with no entry in the level's list gets 0, so a short list is allowed.
float MakeUpScene::targetRise(int c) const {
    if (c < 1 || c > int(targetRise_.size())) return 0;
    return targetRise_[c - 1];
}

Vec2 MakeUpScene::targetPoint(int c) const {
    eng::Sprite* layer = itemLayer(c);
    // A category whose layer has not been set has no place on the face, so the parking point
    // stands in for it.
    if (!layer) return kParkPoint;
    return layer->getPosition() + Vec2{0, targetRise(c)};
}

void MakeUpScene::startAttention(eng::Sprite* thumb) {
    ThumbStrip::pop(thumb);
    // One breath takes 1.8 seconds: 0.5 down to 0.9, 0.3 back to full size and a rest of 1.
    thumb->runAction(eng::Forever(eng::Seq(eng::EaseBackIn::create(eng::ScaleTo::create(kAttentionDown, kAttentionScale)),
                                           eng::ScaleTo::create(kAttentionUp, 1), eng::Delay(kAttentionRest))));
}

// A breath cut short can leave the thumbnail at some other size; only the scale is restored here,
// the action is not stopped.
void MakeUpScene::resetCategoryThumb(eng::Sprite* thumb) { thumb->setScale(1); }

// ---------------------------------------------------------------- touches

void MakeUpScene::onTouchesMoved(eng::Touch* touch) {
    // The eyes follow the finger whatever else is going on.
    eng::Director& d = eng::Director::get();
    Vec2 now = gameLayer->convertToNodeSpace(d.convertToGL(touch->getLocationInView()));
    Vec2 before = gameLayer->convertToNodeSpace(d.convertToGL(touch->getPreviousLocationInView()));
    // Moves by the difference between two touch points, so it builds up over a drag: 200 across
    // shifts the eyes by 1. The drift has no limit of its own and ends when touchOver sets the
    // home position.
    if (eng::Sprite* eye = eyeLayer()) eye->setPosition(eye->getPosition() + (now - before) * kEyeFollow);
}

void MakeUpScene::onTouchesEnded(eng::Touch* touch) { touchOver(touch, TouchEnd::Lifted); }

void MakeUpScene::onTouchesCancelled(eng::Touch* touch) { touchOver(touch, TouchEnd::Cancelled); }

void MakeUpScene::touchOver(eng::Touch* touch, TouchEnd how) {
    // Every touch end puts the eyes back, even one that is ignored.
    if (eng::Sprite* eye = eyeLayer()) eye->setPosition(design(kEyeHome));
    Vec2 world = eng::Director::get().convertToGL(touch->getLocationInView());
    convertTouch(touch);
    // A cancelled touch never picks a category, and a finger that travelled as far as the slop
    // counts as a drag of the strip. The window test keeps thumbnails scrolled out of sight from
    // being hit.
    if (how == TouchEnd::Lifted && touchStart.distance(touchPoint) < kTapSlop && strip_->inWindow(world) &&
        !isInputLocked()) {
        if (int c = strip_->hit(world)) SelectCategory(c);
    }
    itemTap(world, how);
}

// ---------------------------------------------------------------- the side panel

void MakeUpScene::listIntro() {
    // The scroll runs on its own once started, so the delay counts from its beginning, not its
    // end.
    background->runAction(eng::Seq(eng::Call([this] { sidePanel().list()->setContentOffsetInDuration({0, 0}, kListIntro); }),
                                   eng::Delay(kDraggingBackAfter),
                                   eng::Call([this] { sidePanel().setDragging(true); })));
}

void MakeUpScene::SubPanelcome() {
    // Copied into the later steps, so the pictures loaded when the panel is out of view belong to
    // the category this call began with.
    int c = currentCategory;
    if (c < 1 || c > categories()) return;
    SidePanel& p = sidePanel();
    eng::Sprite* panel = p.panel();
    auto images = [this, c](int k) { return listThumbImage(c, k); };

    if (!itemPanelOpened) {
        // Set before the slide starts, so a call during the opening already takes the switch path
        // below.
        itemPanelOpened = true;
        p.setDragging(false);
        p.glideToTop(spec().listGlide);
        if (badgesAtActionStep_) {
            panel->runAction(eng::Call([this] {
                locks().hideAll();
                ShowLocks();
            }));
        } else {
            locks().hideAll();
            ShowLocks();
        }
        p.retexture(images);
        play(kSlideSound);
        // The target is absolute, which lets the same home serve the first opening and every
        // return.
        panel->runAction(eng::Seq(eng::EaseBackOut::create(eng::MoveTo::create(kSlide, panelHome())),
                                  eng::Call([this] { listIntro(); })));
        return;
    }

    // A switch: out of view, new items, back in. Whether a badge shows is
    // read when the show fires, so a reward in between leaves none behind.
    panel->runAction(eng::Seq(eng::Delay(kBadgesHideAt), eng::Call([this] { locks().hideAll(); })));
    panel->runAction(eng::Seq(eng::Delay(kBadgesShowAt), eng::Call([this] { ShowLocks(); })));
    play(kSlideSound);
    // Runs beside the two badge sequences above, all counted from the same start. The panel is out
    // at 0.5 seconds, waits until 1.0 and is home at 1.5, when the list glides.
    panel->runAction(eng::Seq(
        eng::EaseBackIn::create(eng::MoveBy::create(kSlide, {kPanelTravel, 0})), eng::Call([this, c, images] {
            SidePanel& side = sidePanel();
            // thumb() gives null for item 0, so a category without a choice has nothing to wiggle.
            if (eng::Sprite* applied = side.thumb(getSelectedItem(c))) applied->runAction(Wiggle(kItemWiggle));
            side.retexture(images);
            side.setDragging(false);
            side.glideToTop(spec().listGlide);
        }),
        eng::Delay(kBackAfter), eng::Call([] { play(kSlideSound); }),
        eng::EaseBackIn::create(eng::MoveTo::create(kSlide, panelHome())), eng::Call([this] { listIntro(); })));
}
