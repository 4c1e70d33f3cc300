/*
 * Builds the shade and the popup once, both closed, and opens and closes them with timed actions
 * alone. open() brings the shade over the screen first and lets the popup grow on top of it;
 * close() runs the other way, with the shade outlasting the popup. The two buttons hand their
 * touch events to one callback and are told apart by tag, while the shade is given no callback.
 */
#include "levels/dressup/VideoPopup.h"

#include <utility>

#include "engine/Action.h"
#include "engine/Sprite.h"
#include "levels/LevelHelpers.h"

namespace {

using eng::Vec2;

constexpr int kPopupZ = 1000;
constexpr Vec2 kShadeParked{3840, 5120};
constexpr Vec2 kShadeOver{384, 512};  // with its 1.2 scale it covers the screen
constexpr float kShadeScale = 1.2f;
constexpr Vec2 kBoardAt{284, 712};
constexpr Vec2 kYesAt{188, 600};
constexpr Vec2 kNoAt{388, 600};
constexpr float kFade = 0.2f;        // the shade's fade in
constexpr float kGrowAfter = 0.2f;   // the popup waits for the shade
constexpr float kGrow = 0.3f;
constexpr float kShrink = 0.2f;
constexpr float kFadeOutAfter = 0.2f;
constexpr float kFadeOut = 0.1f;
constexpr float kJumpHeight = 100;
constexpr float kPulse = 0.5f;  // each way, Yes between 0.9 and 1
constexpr float kPulseLow = 0.9f;

}  // namespace

VideoPopup::VideoPopup(eng::Node* sceneLayer, eng::Button::Callback onButton) {
    auto shade = eng::Button::create("BlackBg.png");
    shade_ = shade.get();
    shade_->setScale(kShadeScale);
    shade_->setOpacity(0);
    shade_->setZoomOnPress(false);
    shade_->setPosition(kShadeParked);
    // Added before the popup at the same z, so the popup draws over it.
    sceneLayer->addChild(shade_, kPopupZ);

    auto popup = eng::Layer::create();
    popup_ = popup.get();
    popup_->setPosition(0, 0);
    popup_->setScale(0);
    sceneLayer->addChild(popup_, kPopupZ);

    auto board = eng::Sprite::create("WVidAdPopup.png");
    board->setPosition(kBoardAt);
    popup_->addChild(board);

    auto yes = eng::Button::create("WVidAdPopBtnY.png");
    yes_ = yes.get();
    yes_->setPosition(kYesAt);
    yes_->setTag(kYesTag);
    // A copy here, since the callback is still needed for No, which takes it by move.
    yes_->setTouchCallback(onButton);
    popup_->addChild(yes_);
    yes_->runAction(eng::Forever(eng::Seq(eng::ScaleTo::create(kPulse, kPulseLow), eng::ScaleTo::create(kPulse, 1))));

    auto no = eng::Button::create("WVidAdPopBtnN.png");
    no_ = no.get();
    no_->setPosition(kNoAt);
    no_->setTag(kNoTag);
    no_->setTouchCallback(std::move(onButton));
    popup_->addChild(no_);
}

void VideoPopup::open() {
    level_helpers::play("popup_open.mp3");
    // The shade jumps into place still clear and is opaque at 0.2 s; the popup then grows from 0.2
    // s to 0.5 s.
    shade_->runAction(eng::Seq(eng::Place::create(kShadeOver), eng::FadeTo::create(kFade, 255)));
    popup_->runAction(eng::Seq(eng::Delay(kGrowAfter), eng::Together(eng::ScaleTo::create(kGrow, 1),
                                                                      eng::JumpBy::create(kGrow, {0, 0}, kJumpHeight, 1))));
}

void VideoPopup::close() {
    // A button pressed while the popup still grows: its opening must not
    // carry on and leave it open over the parked shade.
    shade_->stopAllActions();
    popup_->stopAllActions();
    // Parked last: the popup is gone at 0.2 s, the shade is clear at 0.3 s and only then leaves
    // the screen.
    shade_->runAction(eng::Seq(eng::Delay(kFadeOutAfter), eng::FadeTo::create(kFadeOut, 0), eng::Place::create(kShadeParked)));
    popup_->runAction(
        eng::Together(eng::ScaleTo::create(kShrink, 0), eng::JumpBy::create(kShrink, {0, 0}, kJumpHeight, 1)));
}
