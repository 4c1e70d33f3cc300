#include "levels/decoration/MandapDecorationView.h"

#include "frame/SettingPanel.h"
#include "levels/LevelHelpers.h"

using level_helpers::design;
using level_helpers::numbered;

namespace {

using eng::Vec2;

constexpr int kBackPieceCategory = 6;
constexpr int kSideSparkleCategory = 8;
constexpr float kValanceSeconds = 0.5f;  // the valance unfolds down
constexpr const char* kSideParticle = "MandapSidePart.plist";
const Vec2 kSideParticlesAt[2] = {{584, 214}, {49, 214}};
constexpr int kSideParticleZ = 20;

// Each layer starts shown on its bare base, added at z 0 and placed once
// all are in.
ItemLayerSpec part(int k) {
    const MandapPartPlace& place = MandapSet::partPlace(k);
    return {.at = place.at, .z = place.z, .zGivenAfter = true, .startVariant = 0, .shown = true,
            .anchor = place.anchor};
}

DecorationLevel mandapLevel() {
    const Vec2 fromTop{1, 1}, down{0, 1};
    const Reveal wipeDown = Reveal::wipe(fromTop, down);
    DecorationLevel d;
    d.className = "MandapDecorationView";
    d.analyticsName = "MandapDecorationView";
    // The lower floor is the background, in front of the layers behind the
    // stage and under the sparkles.
    d.backgroundImage = MandapSet::kBottomFloor;
    d.backgroundZ = MandapSet::kBottomFloorZ;
    d.starZ = 4;
    d.art = {{MandapSet::kTopFloor, MandapSet::kCentre, MandapSet::kTopFloorZ},
             {MandapSet::kChair, MandapSet::kCentre, MandapSet::kChairZ}};
    d.itemImage = MandapSet::kPartImage;
    d.thumbImage = "Mandap_MainThumb_%d.png";
    d.firstX = 60;
    d.stepX = 130;
    d.contentWidth = 1300;
    d.panelY = 100;
    d.panelZ = 10;
    d.categories = {
        {11, part(1), wipeDown.keepingBase()},
        {11, part(2), wipeDown.keepingBase()},
        {10, part(3), Reveal::swap()},
        {10, part(4), Reveal::popIn(true, kValanceSeconds, true)},
        {10, part(5), wipeDown},
        {10, part(6), wipeDown},
        {10, part(7), Reveal::swap()},
        {10, part(8), Reveal::swap()},
        {10, part(9), Reveal::swap()},
        {10, part(10), Reveal::swap()},
    };
    // The drapes get their z before the round screen, which covers them.
    d.zGivenOrder = {1, 2, 5, 3, 4, 6, 7, 8, 9, 10};
    return d;
}

}  // namespace

MandapDecorationView::MandapDecorationView() : DecorationScene(mandapLevel()) {}

eng::Ptr<eng::Scene> MandapDecorationView::createScene() { return createLevelScene<MandapDecorationView>(); }

eng::ParticleSystem* MandapDecorationView::sideParticle(int i) const { return level_helpers::at(sideParticles_, i); }

void MandapDecorationView::buildBesideObject() {
    mandap_ = BuildMandapSet(gameLayer);
    // Added after the chair and the fire at their z, so the couple sits in
    // front of both.
    couple_ = BuildCouple(gameLayer, couplePlacement(CoupleScene::Mandap));
}

void MandapDecorationView::buildBesideStrip() {
    for (size_t i = 0; i < sideParticles_.size(); ++i)
        sideParticles_[i] =
            level_helpers::addParticle(gameLayer, kSideParticle, design(kSideParticlesAt[i]), kSideParticleZ, false);
}

void MandapDecorationView::reveal(int k, int v, eng::Vec2 world) {
    if (k == kSideSparkleCategory) {
        for (eng::ParticleSystem* sparkle : sideParticles_) sparkle->resetSystem();
        settingPanel->play_vocal();
        return;
    }
    if (k == kBackPieceCategory) mandap_.backPiece->setTexture(numbered(MandapSet::kBackPieceImage, v));
    DecorationScene::reveal(k, v, world);
}
