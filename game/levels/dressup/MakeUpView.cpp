/*
 * Supplies the make-up level's pictures, keys and strip places, and builds a face whose layers are
 * the ones the player changes. MaintainMKToDP serves both as the selection's store and as the
 * source of the layers in buildFigure.
 */
#include "levels/dressup/MakeUpView.h"

#include "frame/Globals.h"
#include "levels/LevelHelpers.h"

namespace {

using eng::Vec2;
using level_helpers::design;

constexpr Vec2 kHairAt{250, 709};
// Level with make-up layers 4 to 7, while layers 2 and 3, at z 4 and 3, stay in front of the hair.
constexpr int kHairZ = 2;
constexpr Vec2 kBlushAt{262, 628};
constexpr int kBlushZ = 30;

MakeUpSpec makeUpSpec() {
    MakeUpSpec s = MakeUpScene::baseSpec("MakeUpView");
    ItemSelectionSpec& sel = s.selection;
    sel.listThumbImage = "MK_SubThumb_%d_%d.png";
    sel.itemImage = "MK_UseItem_%d_%d.png";
    sel.keyFormat = "makeupview_%d_%d";
    sel.choices = MaintainMKToDP;
    s.stripThumbImage = "MK_MainThumb_%d.png";
    s.stripPlaces = {{180, 30}, {410, 30}, {640, 30}, {930, 30}, {1240, 30}, {1455, 30}, {1710, 30}};
    s.badgesAtActionStep = true;
    return s;
}

}  // namespace

MakeUpView::MakeUpView() : MakeUpScene(makeUpSpec()) {}

eng::Ptr<eng::Scene> MakeUpView::createScene() { return LevelScene::createLevelScene<MakeUpView>(); }

void MakeUpView::buildFigure() {
    buildFace();

    auto layers = buildMakeupLayers(gameLayer, MaintainMKToDP, false);
    // Registering the layers is also what gives eyeLayer its sprite, through itemLayer(kEyes).
    for (int c = 1; c <= kCategories; ++c) setItemLayer(c, layers[c - 1]);

    // Added after the layers, so it draws over those of its own z.
    auto hair = eng::Sprite::create("sv_hair.png");
    hair->setPosition(design(kHairAt));
    gameLayer->addChild(hair.get(), kHairZ);

    auto blush = eng::ParticleSystem::create("BlushParticle.plist");
    blush_ = blush.get();
    blush_->setPosition(design(kBlushAt));
    // Keeps the glow quiet on entry; burst restarts it with resetSystem.
    blush_->stopSystem();
    gameLayer->addChild(blush_, kBlushZ);
}

// For the blush the item and target are ignored, as the glow has its own fixed place.
void MakeUpView::burst(int c, int k, Vec2 target) {
    if (c != kBlush) {
        MakeUpScene::burst(c, k, target);
        return;
    }
    // The blush glows on the cheeks in place of the burst.
    level_helpers::play("particle 1.mp3");
    blush_->resetSystem();
}
