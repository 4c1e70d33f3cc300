/*
 * Creates the hint sprites of a tool scene once and from then on just places, shows and puts them
 * away. Rings and the tapping hand are switched by visibility, while the arrows and the dragging
 * hand are moved off to ToolScene::kParkPoint. Looping actions start in the constructor, except
 * the dragging hand's, which begins anew with each CallIndication. The sprites hang on the game
 * layer, so the plain pointers kept here rely on that layer keeping them.
 */
#include "levels/spa/ToolHints.h"

#include "engine/Action.h"
#include "frame/Placement.h"
#include "levels/LevelHelpers.h"
#include "levels/spa/ToolScene.h"

namespace {

// At the default held-tool z of 15, the tapping hand draws over a held picture, and the arrows and
// dragging hand draw under it.
constexpr int kHeadClickZ = 20;
constexpr int kArrowZ = 10;
constexpr int kHeadMoveZ = 10;

// A small hop on the spot, once a second, for as long as the arrow lives.
void bob(eng::Node* arrow) { arrow->runAction(eng::Forever(eng::JumpBy::create(1, {0, 0}, 10, 1))); }

}  // namespace

ToolHints::ToolHints(eng::Node* gameLayer, int ringZ) {
    const eng::Vec2 park = ToolScene::kParkPoint;
    for (auto& slot : rings_) {
        auto ring = eng::Sprite::create("round_Indicator.png");
        ring->setPosition(park);
        ring->setVisible(false);
        ring->setScale(0.65f);
        gameLayer->addChild(ring, ringZ);
        // The ring keeps turning while hidden, so showRing has no action to start.
        ring->runAction(eng::Forever(eng::RotateBy::create(3, 360)));
        slot = ring.get();
    }

    auto click = eng::Sprite::create("head_click1.png");
    click->setPosition(designPoint(321, 649));
    click->setVisible(false);
    gameLayer->addChild(click, kHeadClickZ);
    click->runAction(level_helpers::tapHandAnimation());
    headClick_ = click.get();

    for (auto& slot : arrows_) {
        auto arrow = eng::Sprite::create("common_ArrowIndication.png");
        arrow->setPosition(park);
        gameLayer->addChild(arrow, kArrowZ);
        bob(arrow.get());
        slot = arrow.get();
    }

    auto drag = eng::Sprite::create("head_move.png");
    drag->setPosition(park);
    gameLayer->addChild(drag, kHeadMoveZ);
    headMove_ = drag.get();
}

eng::Sprite* ToolHints::roundIndicator(int i) const {
    if (i < 1 || i > kRings) return nullptr;
    return rings_[size_t(i - 1)];
}

eng::Sprite* ToolHints::arrowIndication(int i) const {
    if (i < 1 || i > int(arrows_.size())) return nullptr;
    return arrows_[size_t(i - 1)];
}

// A number outside 1 to 8 is ignored, so a caller may walk a longer list of targets than there are
// rings.
void ToolHints::showRing(int i, eng::Vec2 at) {
    if (eng::Sprite* ring = roundIndicator(i)) {
        ring->setPosition(at);
        ring->setVisible(true);
    }
}

void ToolHints::hideRing(int i) {
    if (eng::Sprite* ring = roundIndicator(i)) {
        ring->setVisible(false);
        ring->setPosition(ToolScene::kParkPoint);
    }
}

void ToolHints::showTapHint(eng::Vec2 at) {
    headClick_->setPosition(at);
    headClick_->setVisible(true);
}

void ToolHints::hideTapHint() { headClick_->setVisible(false); }

void ToolHints::placeArrow(int i, eng::Vec2 at) {
    if (eng::Sprite* arrow = arrowIndication(i)) bobAt(arrow, at);
}

void ToolHints::parkArrows() {
    for (eng::Sprite* arrow : arrows_) bobAt(arrow, ToolScene::kParkPoint);
}

void ToolHints::bobAt(eng::Sprite* arrow, eng::Vec2 at) {
    // Moved mid-hop, the running hop would keep its lift as an offset and
    // leave the arrow below the spot for good: the hop starts again there.
    arrow->stopAllActions();
    arrow->setPosition(at);
    bob(arrow);
}

void ToolHints::hideRings() {
    for (int i = 1; i <= kRings; ++i) hideRing(i);
}

// One round takes 2 s: the hand slides and tilts by -75 degrees, then two zero-length steps put it
// back upright at the start. The old loop is stopped first, or two loops would pull at the same
// sprite.
void ToolHints::CallIndication(eng::Vec2 from, eng::Vec2 to) {
    headMove_->stopAllActions();
    headMove_->setRotation(0);
    headMove_->setPosition(from);
    headMove_->runAction(eng::Forever(eng::Seq(
        eng::Together(eng::MoveTo::create(2, to), eng::RotateBy::create(2, -75)), eng::MoveTo::create(0, from),
        eng::RotateTo::create(0, 0))));
}

void ToolHints::HideIndication() {
    // Stopped before it is moved, or the running slide would bring the hand back from the park
    // point.
    headMove_->stopAllActions();
    headMove_->setRotation(0);
    headMove_->setPosition(ToolScene::kParkPoint);
}
