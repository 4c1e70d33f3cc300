/*
 * Offers ten leaf brushes on a board that is built out of view, with the leaves at scale 0 and an
 * endless spin timer running on the dim. open() brings the board in and pops the leaves up. A tap
 * on an open leaf puts its picture on two of the scene's sprites, sets every leaf idle so that no
 * second choice can follow, and locks input; close() then sends the board off and tells the scene.
 * touchBegan() compares leaf opacity exactly, so a fade on a leaf would break the choice.
 */
#include "levels/ceremony/LeafPopup.h"

#include "engine/Action.h"
#include "engine/Random.h"
#include "frame/Globals.h"
#include "frame/SettingPanel.h"
#include "levels/LevelHelpers.h"
#include "levels/ceremony/HaldiScene.h"

using level_helpers::addSprite;
using level_helpers::design;
using level_helpers::numbered;
using level_helpers::play;

namespace {

using eng::Vec2;

constexpr float kOpenWait = 0.5f;
constexpr float kEntryGap = 0.2f;  // between two leaves popping in
constexpr float kSpinSeconds = 2;
constexpr float kSpinHop = 50;

const Vec2 kLeafAt[LeafPopup::kLeaves] = {{150, 796}, {323, 796}, {492, 796}, {150, 625}, {323, 625},
                                          {492, 625}, {150, 448}, {323, 448}, {492, 448}, {325, 289}};

}  // namespace

LeafPopup::LeafPopup(HaldiScene& scene) : scene_(scene) {
    HaldiScene::PopupBoard board = scene.addPopup("Leaf_Popup.png");
    layer_ = board.layer;
    dim_ = board.dim;
    for (int i = 1; i <= kLeaves; ++i) {
        eng::Sprite* leaf = addSprite(layer_, numbered("Leaf_Popup_Tool_%d.png", i), design(kLeafAt[i - 1]));
        leaf->setOpacity(ToolScene::kOpacityOpen);
        // They pop in as the popup comes; until then nothing can be chosen.
        leaf->setScale(0);
        leaves_[size_t(i - 1)] = leaf;
    }
    tick_ = addSprite(layer_, "sv_done_btn.png", ToolScene::kParkPoint);
    tick_->setVisible(false);

    dim_->runAction(eng::Forever(eng::Seq(eng::Call([this] { spin(); }), eng::Delay(kSpinGap))));
}

eng::Sprite* LeafPopup::leaf(int i) const { return level_helpers::at(leaves_, i); }

// A turn lasts 2 s and the timer waits 4 s between calls, so one leaf has finished before another
// is drawn. The hop is a JumpBy of {0, 0}, which lands the leaf where it began.
void LeafPopup::spin() {
    eng::Sprite* turning = leaf(eng::Random::get().uniformInt(1, kLeaves));
    turning->runAction(eng::Together(eng::RotateBy::create(kSpinSeconds, 360),
                                     eng::JumpBy::create(kSpinSeconds, {0, 0}, kSpinHop, 1)));
}

void LeafPopup::open() {
    const bool announce = scene_.look().leavesAnnounce;
    auto entries = eng::Call([this, announce] {
        play("Panel Entry.mp3");
        // Leaf 1 pops in after 0.2 s and leaf 10 after 2 s, so the later ones appear when the
        // board's 1 s slide is already over.
        for (int i = 1; i <= kLeaves; ++i) {
            std::vector<eng::ActionPtr> steps{eng::Delay(kEntryGap * float(i))};
            if (announce) steps.push_back(eng::Call([] { play("Tool Entry & Exit 1.mp3"); }));
            steps.push_back(eng::EaseBackOut::create(eng::ScaleTo::create(0.3f, 1)));
            leaf(i)->runAction(eng::Sequence::create(std::move(steps)));
        }
    });
    layer_->runAction(eng::Seq(
        eng::Delay(kOpenWait), entries,
        eng::EaseBackInOut::create(eng::MoveTo::create(1, HaldiScene::popupShownAt()))));
    dim_->runAction(eng::Seq(eng::Delay(kOpenWait), eng::FadeTo::create(1.5f, 255)));
}

bool LeafPopup::touchBegan(Vec2 p) {
    int found = 0;
    for (int i = 1; i <= kLeaves && !found; ++i)
        if (leaf(i)->getOpacity() == ToolScene::kOpacityOpen && leaf(i)->getBoundingBox().containsPoint(p)) found = i;
    if (!found) return false;
    chosen_ = found;
    const std::string brush = numbered("GirlHaldi_Move_Leaf_%d.png", found);
    scene_.moveTool(HaldiScene::kLeaf)->setTexture(brush);
    scene_.bowlLeaf()->setTexture(brush);
    TapSound();
    for (eng::Sprite* each : leaves_) each->setOpacity(ToolScene::kOpacityIdle);
    eng::Sprite* picked = leaf(found);
    picked->runAction(eng::Seq(eng::ScaleTo::create(0.3f, 0.9f), eng::ScaleTo::create(0.3f, 1)));
    // On the leaf's own place: a leaf caught mid-hop would carry the tick off.
    tick_->setPosition(design(kLeafAt[found - 1]));
    tick_->setScale(0);
    tick_->setVisible(true);
    tick_->runAction(eng::EaseBackOut::create(eng::ScaleTo::create(0.5f, 1)));
    // The 0.6 s pulse and the 0.5 s tick both fit within this 1 s lock.
    scene_.LockInput(kChoiceLock, [this] { close(); });
    return true;
}

// The scene hears of the choice at once, while the board still has its 1 s slide ahead. The dim is
// faded but its actions are not stopped, so the spin timer runs on.
void LeafPopup::close() {
    dim_->runAction(eng::FadeTo::create(0.5f, 0));
    play("close_popup.mp3");
    layer_->runAction(eng::EaseBackIn::create(eng::MoveTo::create(1, {GameLayerPositionX, HaldiScene::kPopupWaitingY})));
    scene_.leafChosen();
}
