/*
 * Creates the body, then hangs every layer on it in one pass, reading the global choice arrays as
 * they stand at that moment. An entry of 0 leaves a layer on its base picture. The order of the
 * steps matters, since among layers of equal z the one added or given its z last is drawn on top.
 * The returned BrideFigure keeps plain pointers into the tree, through which showDressPieces() and
 * showHairFront() change her later.
 */
#include "levels/dressup/BuildBride.h"

#include <algorithm>

#include "frame/Globals.h"
#include "levels/LevelHelpers.h"

namespace {

using eng::Vec2;
using level_helpers::centreOf;
using level_helpers::numbered;

// showHairFront() asks for a front picture only for these styles, so each style listed needs a
// "DP_UseHair_%d_Front.png". Style 0 is not among them, so it shows no front piece.
constexpr int kHairFrontStyles[] = {1, 2, 3, 10};

// Item layers: where each sits on the body and at what z it ends; the hair's
// z comes from the layering.
constexpr Vec2 kItemAt[BrideFigure::kItemLayers + 1] = {{}, {315, 503}, {278, 589}, {314, 584},
                                                         {318, 742}, {322, 93},  {324, 845}};
constexpr int kItemBuildZ = 2;
constexpr int kPopupItemZ = 4;  // item layer 2
constexpr int kFeetZ = 1;       // item layer 5
constexpr int kHair = 6;

constexpr Vec2 kWhitePartAt{322, 895};
constexpr Vec2 kDressPiecesAt{315, 503};
// From back to front, the fixed z values run: dress back -3, white part -2, shadow and base
// make-up -1, feet 1, clothes 2, hand 3, item layer 2 at 4, make-up and jewels 5, eye make-up 6,
// dress front 8.
constexpr int kDressBackZ = -3;
constexpr int kDressFrontZ = 8;
constexpr int kShadowZ = -1;
constexpr int kWhitePartZ = -2;
constexpr int kHandZ = 3;

constexpr Vec2 kFaceAt{323, 894};       // make-up layers 2 to 6 (and 7 in the couple)
constexpr Vec2 kBaseMakeupAt{322, 894};  // make-up layer 1, the face's base
constexpr int kMakeupBuildZ = 5;
constexpr int kBaseMakeupZ = -1;
constexpr int kEyeMakeupZ = 6;  // make-up layers 2 and 3

constexpr Vec2 kJewelAt[BrideFigure::kLastJewel + 1] = {{},         {},         {321, 781}, {322, 854},
                                                         {348, 873}, {322, 900}, {321, 895}, {321, 779}};
constexpr int kJewelZ = 5;
constexpr int kEarrings = 3;
constexpr Vec2 kEarringSetAt{321, 850};

// Fills one "%d" per pass: "DP_UseItms_%d_%d.png" with 3 and 7 becomes "DP_UseItms_3_%d.png", then
// "DP_UseItms_3_7.png".
std::string twoNumbered(const char* pattern, int a, int b) { return numbered(numbered(pattern, a), b); }

// A layer built with its base picture, taking the chosen picture when an
// entry is set.
eng::Sprite* addLayer(eng::Node* figure, const std::string& base, const std::string& chosen, int v, int z) {
    auto layer = eng::Sprite::create(base);
    if (v != 0) layer->setTexture(chosen);
    // The figure holds the layer from here on; the plain pointer returned is good only while it
    // stays attached.
    figure->addChild(layer.get(), z);
    return layer.get();
}

}  // namespace

bool isHairFrontStyle(int style) {
    return std::find(std::begin(kHairFrontStyles), std::end(kHairFrontStyles), style) != std::end(kHairFrontStyles);
}

std::string brideItemImage(int category, int v) { return twoNumbered("DP_UseItms_%d_%d.png", category, v); }

void BrideFigure::showDressPieces(int v) const {
    dressBack->setTexture(numbered("DP_Dress_Back_%d.png", v));
    dressFront->setTexture(numbered("DP_Dress_Front_%d.png", v));
}

void BrideFigure::showHairFront(int style) const {
    // Hiding leaves the old texture in place, which does no harm because the path that shows the
    // piece sets a new one first.
    if (!isHairFrontStyle(style)) {
        hairFront->setVisible(false);
        return;
    }
    hairFront->setTexture(numbered("DP_UseHair_%d_Front.png", style));
    hairFront->setVisible(true);
}

BrideFigure BuildBride(eng::Node* parent, Vec2 at, int z, float scale, const BrideLayering& layering) {
    BrideFigure b;
    auto body = eng::Sprite::create("DP_Character.png");
    b.figure = body.get();
    b.figure->setPosition(level_helpers::design(at));
    b.figure->setScale(scale);
    parent->addChild(b.figure, z);
    eng::Sprite* figure = b.figure;

    b.shadow = addLayer(figure, "DP_Char_Shadow.png", "", 0, kShadowZ);
    b.shadow->setPosition(centreOf(figure));
    b.whitePart = addLayer(figure, "DP_WhitePart.png", "", 0, kWhitePartZ);
    b.whitePart->setPosition(kWhitePartAt);

    // Every layer is added at one z and given its own afterwards: each z set
    // makes the layer the newest of its z, which decides what covers what.
    for (int c = 1; c <= BrideFigure::kItemLayers; ++c) {
        eng::Sprite* layer = addLayer(figure, brideItemImage(c, 0), brideItemImage(c, GirlDPMainTain[c]),
                                      GirlDPMainTain[c], kItemBuildZ);
        // The opacity doubles as state: GirlDressupView shows a popup preview at opening only if
        // this layer is at kOpacityApplied, which a pick sets.
        layer->setOpacity(layering.itemOpacity);
        layer->setPosition(kItemAt[c]);
        b.itemLayer[size_t(c)] = layer;
    }
    // Layers 1, 3 and 4 stay at z 2 in the order they were added. In the couple the hair stays
    // there too and, added last, covers them.
    b.itemLayer[2]->setLocalZOrder(kPopupItemZ);
    b.itemLayer[5]->setLocalZOrder(kFeetZ);
    // A z given again would still reorder the layer among its equals, so
    // only a layering that moves it gives it one.
    if (layering.hairZ != kItemBuildZ) b.itemLayer[kHair]->setLocalZOrder(layering.hairZ);

    // With her own style 4 and jewellery style 2, the dress-up bride gets hair 2 and its front
    // piece; the couple's bride keeps hair 4, which has none. The choice arrays are not changed.
    int hairStyle = GirlDPMainTain[kHair];
    if (layering.jewelleryHairWins && MaintainJwelery[1] != 0) {
        hairStyle = MaintainJwelery[1];
        b.itemLayer[kHair]->setTexture(brideItemImage(kHair, hairStyle));
    }

    b.dressBack = addLayer(figure, "DP_Dress_Back_0.png", "", 0, kDressBackZ);
    b.dressFront = addLayer(figure, "DP_Dress_Front_0.png", "", 0, kDressFrontZ);
    b.dressBack->setPosition(kDressPiecesAt);
    b.dressFront->setPosition(kDressPiecesAt);
    if (GirlDPMainTain[1] != 0) b.showDressPieces(GirlDPMainTain[1]);

    b.hairFront = addLayer(figure, "DP_UseHair_1_Front.png", "", 0, layering.hairFrontZ);
    b.hairFront->setPosition(kItemAt[kHair]);
    // Style 1's picture is only a start: showHairFront() below either replaces it and shows the
    // piece, or leaves it hidden.
    b.hairFront->setVisible(false);
    b.showHairFront(hairStyle);

    b.hand = addLayer(figure, "DP_Char_Hand.png", "", 0, kHandZ);
    b.hand->setPosition(centreOf(figure));

    for (int c = 1; c <= BrideFigure::kMakeupLayers; ++c) {
        int v = MaintainMKToDP[c];
        b.makeupLayer[size_t(c)] = addLayer(figure, twoNumbered("GirlMK_Maintain_UseItm_%d_%d.png", c, 0),
                                            twoNumbered("GirlMK_Maintain_UseItm_%d_%d.png", c, v), v, kMakeupBuildZ);
        b.makeupLayer[size_t(c)]->setPosition(kFaceAt);
    }
    // These overrides must follow the loop, which gives all seven layers the same z and place.
    b.makeupLayer[1]->setLocalZOrder(kBaseMakeupZ);
    b.makeupLayer[1]->setPosition(kBaseMakeupAt);
    b.makeupLayer[2]->setLocalZOrder(kEyeMakeupZ);
    b.makeupLayer[3]->setLocalZOrder(kEyeMakeupZ);
    b.makeupLayer[BrideFigure::kMakeupLayers]->setPosition(layering.lastMakeupAt);

    // Starts at 2 because entry 1 is a hair style, handled above. At z 5 and added after the
    // make-up, the jewels cover make-up layers 4 to 7 but lie under the eye make-up at 6.
    for (int c = BrideFigure::kFirstJewel; c <= BrideFigure::kLastJewel; ++c) {
        int v = MaintainJwelery[c];
        b.jewelLayer[size_t(c)] = addLayer(figure, twoNumbered("Jwelery_Maintain_UseItm_%d_%d.png", c, 0),
                                           twoNumbered("Jwelery_Maintain_UseItm_%d_%d.png", c, v), v, kJewelZ);
        b.jewelLayer[size_t(c)]->setPosition(kJewelAt[c]);
    }
    // In the dress-up level this gives the earrings the dress front's z of 8, and coming later
    // puts them on top of it.
    if (layering.earringsZ != kJewelZ) b.jewelLayer[kEarrings]->setLocalZOrder(layering.earringsZ);

    // One entry drives two layers: the set's own picture in jewelLayer[7] and these matching
    // earrings.
    int set = MaintainJwelery[BrideFigure::kLastJewel];
    b.earringSet = addLayer(figure, "Jwelery_Set_Earing_Maintain_0.png",
                            numbered("Jwelery_Set_Earing_Maintain_%d.png", set), set, layering.earringSetZ);
    b.earringSet->setPosition(kEarringSetAt);
    return b;
}
