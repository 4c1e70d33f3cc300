/*
 * Slides a board of six pictures in over a level, tells which picture a point hits, marks the
 * chosen one and slides out again. The calls belong in the order open, choiceAt, choose, close. A
 * picture's opacity doubles as its state: 255 can be hit, while 254 looks the same but is skipped,
 * so no separate flags are kept. Everything hangs on one layer, so moving it moves the board, the
 * dimming picture and the tick together.
 */
#include "levels/spa/ChoicePopup.h"

#include "engine/Action.h"
#include "engine/Audio.h"
#include "frame/Globals.h"
#include "frame/Placement.h"
#include "levels/spa/ToolScene.h"

namespace {

constexpr int kPopupZ = 5;
constexpr float kWaitY = 2000;
constexpr int kOpen = 255;
constexpr int kClosed = 254;

}  // namespace

ChoicePopup::ChoicePopup(eng::Node* levelLayer, float scale, const std::string& board,
                         const std::array<std::string, kChoices>& choices) {
    auto layer = eng::Layer::create();
    layer->setScale(scale);
    layer->setPosition(0, kWaitY);
    levelLayer->addChild(layer, kPopupZ);
    layer_ = layer.get();

    auto dim = eng::Sprite::create("Transprant.png");
    dim->setPosition(designPoint(320, 568));
    dim->setOpacity(0);
    layer_->addChild(dim);
    dim_ = dim.get();

    auto picture = eng::Sprite::create(board);
    picture->setPosition(designPoint(320, 568));
    layer_->addChild(picture);

    // Numbered left to right, top row first: choice 1 sits at (133, 674) and choice 4 below it at
    // (133, 410).
    const eng::Vec2 at[kChoices] = {{133, 674}, {315, 674}, {502, 674}, {133, 410}, {315, 410}, {502, 410}};
    for (int k = 0; k < kChoices; ++k) {
        auto option = eng::Sprite::create(choices[size_t(k)]);
        option->setPosition(designPoint(at[k].x, at[k].y));
        option->setOpacity(kClosed);
        layer_->addChild(option);
        choices_[size_t(k)] = option.get();
    }

    auto tick = eng::Sprite::create("sv_done_btn.png");
    tick->setPosition(ToolScene::kParkPoint);
    tick->setVisible(false);
    layer_->addChild(tick);
    tick_ = tick.get();
}

eng::Sprite* ChoicePopup::choice(int k) const {
    if (k < 1 || k > kChoices) return nullptr;
    return choices_[size_t(k - 1)];
}

void ChoicePopup::open(eng::Sprite* icon) {
    if (open_) return;
    open_ = true;
    icon->stopAllActions();
    icon->setOpacity(kClosed);
    // The choices open after 0.3 s, while the board still has its 1 s slide ahead, so a quick tap
    // can already hit one.
    layer_->runAction(eng::Seq(eng::Delay(0.3f), eng::Call([this] {
                                   eng::Audio::get().playEffect("Panel Entry.mp3");
                                   for (eng::Sprite* option : choices_) option->setOpacity(kOpen);
                               }),
                               eng::EaseBackInOut::create(eng::MoveTo::create(
                                   1, {GameLayerPositionX, 3 * LongdeviceScaleYDiff}))));
    dim_->runAction(eng::FadeTo::create(1.5f, 255));
}

int ChoicePopup::choiceAt(eng::Vec2 levelPoint) const {
    // The layer is scaled and moves, so the point goes through world space into the layer's own
    // space before it is compared with the boxes.
    eng::Vec2 p = layer_->convertToNodeSpace(layer_->getParent()->convertToWorldSpace(levelPoint));
    for (int k = 1; k <= kChoices; ++k) {
        eng::Sprite* option = choice(k);
        if (option->getOpacity() == kOpen && option->getBoundingBox().containsPoint(p)) return k;
    }
    return 0;
}

void ChoicePopup::choose(int k) {
    eng::Sprite* chosen = choice(k);
    if (!chosen) return;
    // Closing all six first makes choiceAt return 0 until the board is opened again, so a second
    // tap cannot change the choice.
    for (eng::Sprite* option : choices_) option->setOpacity(kClosed);
    chosen->runAction(eng::Seq(eng::ScaleTo::create(0.3f, 0.9f), eng::ScaleTo::create(0.3f, 1)));
    tick_->setPosition(chosen->getPosition());
    tick_->setScale(0);
    tick_->setVisible(true);
    tick_->runAction(eng::EaseBackOut::create(eng::ScaleTo::create(0.5f, 1)));
}

void ChoicePopup::close(eng::Sprite* icon) {
    // A quick choice can close it before the drop-in and the dimming are
    // over; they must not fight the way back.
    layer_->stopAllActions();
    dim_->stopAllActions();
    dim_->runAction(eng::FadeTo::create(0.5f, 0));
    eng::Audio::get().playEffect("close_popup.mp3");
    layer_->runAction(eng::EaseBackIn::create(eng::MoveTo::create(1, {GameLayerPositionX, kWaitY})));
    open_ = false;
    icon->setOpacity(kOpen);
}
