#include "levels/dressup/MakeUpView.h"

#include "frame/Globals.h"
#include "levels/LevelHelpers.h"

namespace {

using eng::Vec2;
using level_helpers::design;

constexpr Vec2 kEyeWhitesAt{263, 737};
constexpr Vec2 kFaceAt{268, 402};
constexpr Vec2 kHairAt{250, 709};
constexpr int kEyeWhitesZ = 0;
constexpr int kFaceZ = 1;
constexpr int kHairZ = 2;
constexpr Vec2 kBlushAt{262, 628};
constexpr int kBlushZ = 30;

// Every list the same: ten items 120 apart.
constexpr ListLayout kList{1200, 1140, 120};

MakeUpSpec makeUpSpec() {
    MakeUpSpec s;
    ItemSelectionSpec& sel = s.selection;
    sel.frame.className = "MakeUpView";
    sel.frame.analyticsName = "MakeUpView";
    sel.frame.backgroundImage = "MK_Background.png";
    sel.frame.bubbleSparkle = false;
    for (int c = 1; c <= MakeUpScene::kCategories; ++c) sel.categories.push_back({{0, 0}, kList, {0, 0}, 0});
    sel.panelAt = MakeUpScene::kPanelWaits;
    sel.thumbXOffset = 5;
    sel.listThumbImage = "MK_SubThumb_%d_%d.png";
    sel.itemImage = "MK_UseItem_%d_%d.png";
    sel.keyFormat = "makeupview_%d_%d";
    sel.choices = MaintainMKToDP;
    sel.startCategory = 0;
    sel.categoryTapAtBegan = false;
    sel.magicOffsetY = 350;
    s.stripThumbImage = "MK_MainThumb_%d.png";
    s.stripPlaces = {{180, 30}, {410, 30}, {640, 30}, {930, 30}, {1240, 30}, {1455, 30}, {1710, 30}};
    s.targetRise = std::vector<float>(MakeUpScene::kCategories, 0);
    s.badgesAtActionStep = true;
    return s;
}

}  // namespace

MakeUpView::MakeUpView() : MakeUpScene(makeUpSpec()) {}

eng::Ptr<eng::Scene> MakeUpView::createScene() { return LevelScene::createLevelScene<MakeUpView>(); }

void MakeUpView::buildFigure() {
    auto whites = eng::Sprite::create("MK_WhitePart.png");
    whites->setPosition(design(kEyeWhitesAt));
    gameLayer->addChild(whites.get(), kEyeWhitesZ);
    auto face = eng::Sprite::create("MK_Character.png");
    face->setPosition(design(kFaceAt));
    gameLayer->addChild(face.get(), kFaceZ);

    auto layers = buildMakeupLayers(gameLayer, MaintainMKToDP, false);
    for (int c = 1; c <= kCategories; ++c) setItemLayer(c, layers[c - 1]);

    // Added after the layers, so it draws over those of its own z.
    auto hair = eng::Sprite::create("sv_hair.png");
    hair->setPosition(design(kHairAt));
    gameLayer->addChild(hair.get(), kHairZ);

    auto blush = eng::ParticleSystem::create("BlushParticle.plist");
    blush_ = blush.get();
    blush_->setPosition(design(kBlushAt));
    blush_->stopSystem();
    gameLayer->addChild(blush_, kBlushZ);
}

void MakeUpView::burst(int c, int k, Vec2 target) {
    if (c != kBlush) {
        MakeUpScene::burst(c, k, target);
        return;
    }
    // The blush glows on the cheeks in place of the burst.
    level_helpers::play("particle 1.mp3");
    blush_->resetSystem();
}
