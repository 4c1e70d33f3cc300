/*
 * Builds the ceremony pictures out of sight and runs them as action sequences on their own
 * sprites. open() starts the dim and then one of two courses: playThrough() queues everything up
 * to the next stage at once, while openSetho() stops after the landing and leaves the rest to
 * sethoTap(). The sequences call back into this object and the scene, so both must outlive them.
 */
#include "levels/decoration/CeremonyPopups.h"

#include "engine/Action.h"
#include "frame/SettingPanel.h"
#include "levels/LevelHelpers.h"
#include "levels/spa/ToolScene.h"

namespace {

using eng::Vec2;
using level_helpers::addSprite;
using level_helpers::design;
using level_helpers::play;

constexpr int kPopupZ = 16;  // the dim and the pictures, over the panel
constexpr int kHeadMoveZ = 20;
constexpr Vec2 kDimAt{320, 568};
constexpr Vec2 kWaitingAt{320, 1668};
constexpr Vec2 kSethoFillAt{337, 390};  // in the Setho picture's own units
constexpr Vec2 kSethoMarkAt{339, 928};  // in the bride's own units
constexpr int kSethoMarkZ = 5;
constexpr float kHeadMoveRise = 30;

const char* const kPopupImage[] = {"Wedding_HastMelap_Popup.png", "Wedding_MangalFera_Popup.png",
                                   "Wedding_Setho_Popup.png"};

// Every picture: the dim comes first, the picture follows after this.
constexpr float kSlideWait = 0.3f;
constexpr float kSlideSeconds = 0.5f;
// The picture lands at 0.3 + 0.5 = 0.8 s, so the dim is still deepening for the last 0.2 s.
constexpr float kDimInSeconds = 1;
// The pictures that play by themselves, after they have landed.
constexpr float kRestBeforeBurst = 1;
constexpr float kRestAfterBurst = 1;
constexpr float kDimOutSeconds = 0.5f;
// The Setho picture, after the tap.
constexpr float kFillSeconds = 0.5f;
constexpr float kSethoBurstWait = 1;
constexpr float kSethoDimOutSeconds = 1;
constexpr float kSethoLeaveWait = 1;  // from the burst

constexpr float kStageDelay = 0.5f;

// "Panel Entry.mp3" and the slide down to the showing place, from where
// the picture is now.
eng::ActionPtr comeDown(const eng::Node* popup) {
    // The target is fixed when the action is built, not when it runs, so this has to be called
    // while the picture is still at its waiting place.
    const Vec2 shown = popup->getPosition() - Vec2{0, CeremonyPopups::kDrop};
    return eng::Seq(eng::Call([] { play("Panel Entry.mp3"); }),
                    eng::EaseBackOut::create(eng::MoveTo::create(kSlideSeconds, shown)));
}

}  // namespace

eng::Sprite* CeremonyPopups::hangSethoMark(eng::Node* bride) {
    eng::Sprite* mark = addSprite(bride, "Wedding_Use_Setho.png", kSethoMarkAt, kSethoMarkZ);
    // sethoTap() shows it; until then the bride is drawn without the mark.
    mark->setVisible(false);
    return mark;
}

CeremonyPopups::CeremonyPopups(ToolScene& scene, eng::Sprite* sethoMark) : scene_(scene), sethoMark_(sethoMark) {
    eng::Node* layer = scene.getGameLayer();
    // Under the pictures at their z, added first; it only darkens.
    dim_ = addSprite(layer, "Transprant.png", design(kDimAt), kPopupZ);
    // Hidden by opacity and not by visibility, because open() brings it in with a fade.
    dim_->setOpacity(0);
    for (int t = kFirstTool; t <= kLastTool; ++t)
        popups_[size_t(t - kFirstTool)] = addSprite(layer, kPopupImage[t - kFirstTool], design(kWaitingAt), kPopupZ);
    // Keeps sethoTap() closed from the start, so a tap in its rectangle before the picture has
    // landed does nothing.
    popup(kLastTool)->setOpacity(ToolScene::kOpacityIdle);
    // A child of the picture, so it travels down and away with it and needs no slide of its own.
    sethoFill_ = addSprite(popup(kLastTool), "Wedding_Popup_Setho.png", kSethoFillAt, kPopupZ);
    sethoFill_->setOpacity(0);

    headMove_ = addSprite(layer, "head_move.png", design(kHeadMoveAt), kHeadMoveZ);
    headMove_->setVisible(false);
    // The hint climbs 30 in a second and drops back in no time, so it does not drift. The loop
    // starts once here; later steps change just the hint's visibility.
    headMove_->runAction(eng::Forever(
        eng::Seq(eng::MoveBy::create(1, {0, kHeadMoveRise}), eng::MoveBy::create(0, {0, -kHeadMoveRise}))));
}

eng::Sprite* CeremonyPopups::popup(int t) const {
    return t >= kFirstTool && t <= kLastTool ? popups_[size_t(t - kFirstTool)] : nullptr;
}

void CeremonyPopups::open(int t) {
    // Any tool outside 4 to 6 has no picture, and returns before its icon or the dim is touched.
    if (!popup(t)) return;
    scene_.panelTool(t)->setOpacity(ToolScene::kOpacityIdle);
    dim_->runAction(eng::FadeTo::create(kDimInSeconds, 255));
    if (t == kLastTool) openSetho();
    else playThrough(t);
}

void CeremonyPopups::playThrough(int t) {
    eng::Sprite* board = popup(t);
    const Vec2 gone = board->getPosition() + Vec2{0, kDrop};
    // Counted from the tap on the icon: landing at 0.8 s, burst at 1.8 s, leaving at 2.8 s, and
    // NextStage called at 3.3 s.
    board->runAction(eng::Seq(
        eng::Delay(kSlideWait), comeDown(board), eng::Delay(kRestBeforeBurst), eng::Call([this, board] {
            scene_.Tool_Complete_Particle(board->getPosition(), false);
            scene_.getSettingPanel()->play_vocal();
        }),
        eng::Delay(kRestAfterBurst), eng::Call([this] {
            play("close_popup.mp3");
            // Runs on the dim itself, beside the picture's slide; both take 0.5 s and end
            // together.
            dim_->runAction(eng::FadeTo::create(kDimOutSeconds, 0));
        }),
        eng::EaseBackIn::create(eng::MoveTo::create(kSlideSeconds, gone)),
        eng::Call([this] { scene_.NextStage(kStageDelay); })));
}

void CeremonyPopups::openSetho() {
    eng::Sprite* board = popup(kLastTool);
    // Opening to taps is the last step, after the landing. The sequence ends there, so the stage
    // waits as long as the player does.
    board->runAction(eng::Seq(eng::Delay(kSlideWait), comeDown(board),
                              eng::Call([this] { headMove_->setVisible(true); }),
                              eng::FadeTo::create(0, ToolScene::kOpacityOpen)));
}

bool CeremonyPopups::sethoTap(Vec2 p) {
    eng::Sprite* board = popup(kLastTool);
    // The rectangle spans 349 by 813 from its corner. False means the touch was not used here.
    if (board->getOpacity() != ToolScene::kOpacityOpen || !design(SethoTapRect).containsPoint(p)) return false;
    // Closed before anything else starts, so a second tap fails the test above and the sequence
    // with its NextStage is queued once.
    board->setOpacity(ToolScene::kOpacityIdle);
    TapSound();
    headMove_->setVisible(false);
    sethoFill_->runAction(eng::FadeTo::create(kFillSeconds, 255));
    // The mark hangs on the bride, not on the picture, so it stays when the picture leaves.
    sethoMark_->setVisible(true);
    // Read after the landing, so adding kDrop undoes comeDown() and gives the waiting place again.
    const Vec2 back = board->getPosition() + Vec2{0, kDrop};
    // Counted from this tap: burst at 1 s, leaving at 2 s as the dim reaches zero, and NextStage
    // called at 2.5 s.
    board->runAction(eng::Seq(
        eng::Delay(kSethoBurstWait), eng::Call([this] {
            dim_->runAction(eng::FadeTo::create(kSethoDimOutSeconds, 0));
            scene_.Tool_Complete_Particle(design(kSethoBurstAt), false);
            scene_.getSettingPanel()->play_vocal();
        }),
        eng::Delay(kSethoLeaveWait), eng::Call([] { play("close_popup.mp3"); }),
        eng::EaseBackOut::create(eng::MoveTo::create(kSlideSeconds, back)),
        eng::Call([this] { scene_.NextStage(kStageDelay); })));
    return true;
}
