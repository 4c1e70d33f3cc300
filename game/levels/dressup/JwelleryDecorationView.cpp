/*
 * Dresses the made-up face in jewellery and settles which pieces can be worn together. buildFigure
 * stacks the face, the read-only make-up from MaintainMKToDP and one layer per category from
 * MaintainJwelery, then adds a separate earring sprite for the set. The showItem and burst
 * overrides keep that sprite in step: it is shown or hidden by its vertical scale, while the
 * category layers are switched by visibility. Choosing a set also erases the recorded necklace and
 * earrings, whereas a later necklace or pair of earrings changes only what is on screen.
 */
#include "levels/dressup/JwelleryDecorationView.h"

#include "engine/Action.h"
#include "frame/Globals.h"
#include "levels/LevelHelpers.h"

namespace {

using eng::Vec2;
using level_helpers::design;
using level_helpers::numbered;

constexpr int kAddZ = 2;
constexpr float kGrow = 0.5f;  // a necklace, earrings or the set's earrings growing in

// The jewellery layers: place, anchor, z, whether the bare picture shows,
// where the sparkle lands and where the burst fires (above the layer).
struct JewelRow {
    Vec2 at;
    Vec2 anchor;
    int z;
    bool bareShown;
    float targetRise;
    float burstRise;
};
constexpr Vec2 kCentre{0.5f, 0.5f};
constexpr Vec2 kTopEdge{0.5f, 1};
// Row c - 1 belongs to category c. The necklace hangs from its top edge at y 495, so its rise of
// -100 lands the sparkle 100 below that edge instead of on it.
constexpr JewelRow kRows[MakeUpScene::kCategories] = {
    {{272, 552}, kCentre, 4, true, 400, 350},  {{272, 495}, kTopEdge, 2, false, -100, 0},
    {{263, 691}, kTopEdge, 4, false, 0, 0},    {{365, 691}, kCentre, 2, false, 0, 0},
    {{263, 805}, kCentre, 2, false, 0, 0},     {{264, 811}, kCentre, 2, false, 0, 0},
    {{270, 308}, kCentre, 2, false, 0, 0},
};
constexpr Vec2 kEarringSetAt{260, 694};
constexpr int kEarringSetZ = 4;
constexpr const char* kEarringSetImage = "Jwellery_UseEaring_7_%d.png";

MakeUpSpec jewellerySpec() {
    MakeUpSpec s = MakeUpScene::baseSpec("JwelleryDecorationView");
    ItemSelectionSpec& sel = s.selection;
    sel.listThumbImage = "Jwellery_SidePnlTool_%d_%d.png";
    sel.itemImage = "Jwellery_UseItems_%d_%d.png";
    sel.keyFormat = "jwellerydecoration_%d_%d";
    sel.choices = MaintainJwelery;
    s.stripThumbImage = "Jwellery_BottomTool_%d.png";
    s.stripPlaces = {{180, 70}, {410, 135}, {640, 40}, {870, 50}, {1140, 60}, {1430, 60}, {1740, 50}};
    // baseSpec has already filled this with seven zeros; without the clear the rows would land
    // behind them and every category would read a rise of 0.
    s.targetRise.clear();
    for (const JewelRow& row : kRows) s.targetRise.push_back(row.targetRise);
    return s;
}

}  // namespace

JwelleryDecorationView::JwelleryDecorationView() : MakeUpScene(jewellerySpec()) {}

eng::Ptr<eng::Scene> JwelleryDecorationView::createScene() {
    return LevelScene::createLevelScene<JwelleryDecorationView>();
}

// Null for a category outside 1 to 7, and also before buildFigure has filled the array; the eye
// code in MakeUpScene tests for that.
eng::Sprite* JwelleryDecorationView::makeupLayer(int c) const {
    if (c < 1 || c > kCategories) return nullptr;
    return makeup_[c - 1];
}

void JwelleryDecorationView::buildFigure() {
    buildFace();

    makeup_ = buildMakeupLayers(gameLayer, MaintainMKToDP, true);

    for (int c = 1; c <= kCategories; ++c) {
        const JewelRow& row = kRows[c - 1];
        int v = MaintainJwelery[c];
        // Every recorded piece is drawn, a set together with a later necklace too.
        auto layer = eng::Sprite::create(numbered(numbered("Jwellery_UseItems_%d_%d.png", c), v));
        layer->setVisible(row.bareShown || v != 0);
        layer->setAnchorPoint(row.anchor);
        layer->setPosition(design(row.at));
        gameLayer->addChild(layer.get(), kAddZ);
        layer->setLocalZOrder(row.z);
        setItemLayer(c, layer.get());
    }

    // With no set recorded the sprite still needs a picture, so it takes number 1 and is flattened
    // to zero height until burst gives it the chosen one.
    int set = MaintainJwelery[kSet];
    auto earrings = eng::Sprite::create(numbered(kEarringSetImage, set != 0 ? set : 1));
    earringSet_ = earrings.get();
    earringSet_->setAnchorPoint(kTopEdge);
    earringSet_->setPosition(design(kEarringSetAt));
    earringSet_->setScaleY(set != 0 ? 1 : 0);
    gameLayer->addChild(earringSet_, kEarringSetZ);
}

void JwelleryDecorationView::flattenEarringSet() {
    // A grow-in still running would scale the earrings back up after they were flattened.
    earringSet_->stopAllActions();
    earringSet_->setScaleY(0);
}

void JwelleryDecorationView::growIn(eng::Sprite* layer) {
    layer->stopAllActions();
    // Only the height starts at zero, so the piece unrolls from its anchor; the ease carries it
    // slightly past full size before it settles.
    layer->setScaleY(0);
    layer->runAction(eng::EaseBackOut::create(eng::ScaleTo::create(kGrow, 1, 1)));
}

void JwelleryDecorationView::showItem(int c, int v) {
    MakeUpScene::showItem(c, v);
    // Taking the set off takes its earrings with it.
    if (c == kSet && v == 0) flattenEarringSet();
}

void JwelleryDecorationView::burst(int c, int k, Vec2 target) {
    switch (c) {
    case kSet:
        // The set takes the place of the necklace and the earrings; they
        // keep counting for the level's end.
        for (int replaced : {kNecklace, kEarrings}) {
            // The record, the selection and the layer are cleared together, so neither the panel
            // nor the next visit brings the replaced piece back.
            MaintainJwelery[replaced] = 0;
            clearSelectedItem(replaced);
            itemLayer(replaced)->setVisible(false);
        }
        earringSet_->stopAllActions();
        // The set's earrings share the item number: set 3 uses Jwellery_UseEaring_7_3.png.
        earringSet_->setTexture(numbered(kEarringSetImage, k));
        earringSet_->setScaleY(0);
        earringSet_->runAction(eng::ScaleTo::create(kGrow, 1, 1));
        Tool_Complete_Particle(target, false);
        return;
    case kNecklace:
        itemLayer(kSet)->setVisible(false);  // the set's earrings stay
        growIn(itemLayer(c));
        return;
    case kEarrings:
        flattenEarringSet();  // the set's necklace stays
        growIn(itemLayer(c));
        return;
    default:
        // Fires from the layer's own position, not from target: the hair's sparkle lands 400 above
        // its layer but its burst fires 350 above.
        Tool_Complete_Particle(itemLayer(c)->getPosition() + Vec2{0, kRows[c - 1].burstRise}, false);
    }
}
