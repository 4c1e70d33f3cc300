/*
 * Copies the given nodes into a texture over the game layer, then erases that copy along the
 * finger's path so what lies beneath shows through. VisitMask fills the texture, startStroke
 * anchors the path, and each BrushStroke erases from the previous point to the new one, so a new
 * touch needs its own anchor first.
 */
#include "levels/spa/ScratchReveal.h"

#include <cmath>

#include "engine/Sprite.h"
#include "frame/Globals.h"
#include "frame/ScreenPhoto.h"

namespace {

constexpr float kShortestStroke = 2;

}  // namespace

ScratchReveal::ScratchReveal(eng::Node* gameLayer, int z) : gameLayer_(gameLayer) {
    eng::Size size = gameLayer->getContentSize();
    mask_ = eng::RenderTexture::create(int(size.width), int(size.height));
    mask_->setPosition(size.width / 2, size.height / 2);
    gameLayer->addChild(mask_.get(), z);
}

void ScratchReveal::unsquashScene() {
    if (eng::Scene* scene = gameLayer_->getScene()) scene->setScaleY(1);
}

void ScratchReveal::restoreAdScale() { reapplyAdScale(gameLayer_->getScene()); }

void ScratchReveal::VisitMask(const std::vector<eng::Node*>& before, const std::function<void()>& reveal) {
    unsquashScene();
    // At the origin the layer's own offset cannot shift the nodes' image within the texture.
    gameLayer_->setPosition(0, 0);
    mask_->beginWithClear(0, 0, 0, 0);
    for (eng::Node* node : before)
        if (node) mask_->visit(node);
    mask_->end();
    restoreAdScale();
    gameLayer_->setPosition(GameLayerPositionX, GameLayerPositionY);
    snapshotTaken = true;
    // Runs after the capture, so the texture keeps the old look.
    if (reveal) reveal();
}

void ScratchReveal::startStroke(eng::Vec2 p) {
    brushLast = p;
    brushCur = p;
}

std::vector<eng::Vec2> ScratchReveal::stampPoints(eng::Vec2 last, eng::Vec2 cur, eng::Vec2 offset) {
    std::vector<eng::Vec2> points;
    float dx = cur.x - last.x, dy = cur.y - last.y;
    float d = std::sqrt(dx * dx + dy * dy);
    // The negated test also turns away a NaN length before the cast to int.
    if (!(d > kShortestStroke)) return points;
    int stamps = int(d);
    points.reserve(size_t(stamps));
    for (int i = 0; i < stamps; ++i) {
        // From (0,0) to (3,4), d is 5 and t runs 0 to 0.8, ending at (2.4,3.2); the next stroke
        // starts at (3,4).
        float t = float(i) / d;
        points.push_back({last.x + offset.x + dx * t, last.y + offset.y + dy * t});
    }
    return points;
}

int ScratchReveal::BrushStroke(eng::Vec2 p, eng::Vec2 offset) {
    unsquashScene();
    brushCur = p;
    std::vector<eng::Vec2> points = stampPoints(brushLast, brushCur, offset);
    if (!points.empty()) {
        mask_->begin();
        // One stamp moved along the stroke: a stroke can stamp hundreds.
        auto stamp = eng::Sprite::create("Sv_Brush.png");
        stamp->setScale(1);
        // Adds no colour and scales the texture by one minus the stamp's alpha, so opaque brush
        // pixels clear it fully.
        stamp->setBlendFunc({eng::blend::kZero, eng::blend::kOneMinusSrcAlpha});
        for (eng::Vec2 at : points) {
            stamp->setPosition(at);
            mask_->visit(stamp.get());
        }
        mask_->end();
    }
    restoreAdScale();
    brushLast = brushCur;
    return int(points.size());
}

void ScratchReveal::clear() { mask_->clear(0, 0, 0, 0); }
