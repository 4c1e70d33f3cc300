/*
 * Assembles the groom from the kLayers table: body, underlay and eyes first, then the five
 * category layers with their empty pictures, then the outfit's front piece. Choices go on last
 * through wear(), the same method that changes him later, so the front piece follows the outfit in
 * both cases.
 */
#include "levels/dressup/BuildGroom.h"

#include "engine/Trace.h"
#include "levels/LevelHelpers.h"

namespace {

constexpr int kOutfit = 1;
constexpr int kFootwear = 3;
constexpr int kOutfitWithFront = 6;  // the one outfit drawn with a front piece
constexpr int kUnderlayZ = -2;
constexpr int kEyesZ = -1;
constexpr float kEyesX = 168;

struct LayerRow {
    eng::Vec2 at;  // in the body's own units
    int z;
};

// Category 1..5; the outfit lies over the others. Rows of equal z keep this order.
const LayerRow kLayers[kGroomCategories + 1] = {
    {{0, 0}, 0}, {{166, 495}, 3}, {{172, 969}, 2}, {{158, 18}, 2}, {{173, 971}, 2}, {{167, 919}, 2},
};
constexpr LayerRow kFront = {{166, 495}, 3};  // added after the outfit, so it draws over it

}  // namespace

std::string groomItemImage(int c, int v) {
    // Footwear has no empty look, so (3, 0) gives "BoyDP_UseItms_3_1.png".
    if (c == kFootwear && v == 0) v = 1;
    return level_helpers::numbered(level_helpers::numbered("BoyDP_UseItms_%d_%d.png", c), v);
}

void GroomFigure::wear(int c, int v) const {
    // Also catches a figure that was never built, whose layers are still null; the call is logged
    // and changes nothing.
    if (c < 1 || c > kGroomCategories || !itemLayer[c]) {
        eng::trace::error("groom: no category " + std::to_string(c));
        return;
    }
    itemLayer[c]->setTexture(groomItemImage(c, v));
    // Any outfit other than 6 hides the piece again, so changing from 6 to 2 leaves nothing of it
    // behind.
    if (c == kOutfit && front) front->setVisible(v == kOutfitWithFront);
}

GroomFigure BuildGroom(eng::Node* parent, const GroomPlacement& placement, const int* choices) {
    GroomFigure groom;
    auto body = eng::Sprite::create("BoyDP_Body.png");
    groom.body = body.get();
    body->setPosition(level_helpers::design(placement.position));
    body->setScale(placement.scale);
    parent->addChild(body, placement.z);

    eng::Size size = body->getContentSize();
    auto underlay = eng::Sprite::create("BoyDP_WhitePart.png");
    underlay->setPosition(size.width / 2, size.height / 2);
    body->addChild(underlay, kUnderlayZ);
    auto eyes = eng::Sprite::create("BoyDP_EyeBall.png");
    eyes->setPosition(kEyesX, placement.eyeY);
    body->addChild(eyes, kEyesZ);

    for (int c = 1; c <= kGroomCategories; ++c) {
        auto layer = eng::Sprite::create(groomItemImage(c, 0));
        layer->setPosition(kLayers[c].at);
        body->addChild(layer, kLayers[c].z);
        groom.itemLayer[c] = layer.get();
    }
    auto front = eng::Sprite::create("BoyDP_UseItms_1_6_Front.png");
    front->setPosition(kFront.at);
    front->setVisible(false);
    body->addChild(front, kFront.z);
    groom.front = front.get();

    // `choices` is read at 1 to 5, so it needs at least six entries. Zeros are skipped because the
    // layers already show their pictures for 0.
    if (choices) {
        for (int c = 1; c <= kGroomCategories; ++c)
            if (choices[c] != 0) groom.wear(c, choices[c]);
    }
    return groom;
}
