/*
 * Sets up the groom's wardrobe for the item selection scene, which runs the lists and calls back
 * here. groomSpec supplies the layout, the image names and the array for the choices; buildFigure
 * then makes the groom and hands over his item layers, and showItem dresses him.
 */
#include "levels/dressup/BoyDressupView.h"

#include "frame/Globals.h"

namespace {

constexpr eng::Vec2 kGroomAt{217, 547};
constexpr int kGroomZ = 1;
constexpr int kFootwear = 3;
constexpr int kFootwearDefault = 1;  // the groom is never barefoot
constexpr float kLowBadges = 50;     // below the centre on the small thumbnails

constexpr ListLayout kOutfitList{2500, 2370, 250};
constexpr ListLayout kSmallList{1200, 1138, 120};

ItemSelectionSpec groomSpec() {
    ItemSelectionSpec s = ItemSelectionScene::dressUpSpec("BoyDressupView", "BoyDP_Background.png");
    // One column position serves all five category buttons, so only their heights differ.
    float x = ItemSelectionScene::dressUpColumnX();
    s.categories = {
        {{x, 883}, kOutfitList, {215, 647}, 0},
        {{x, 779}, kSmallList, {226, 1029}, kLowBadges},
        {{x, 678}, kSmallList, {210, 86}, kLowBadges},
        {{x, 566}, kSmallList, {221, 1042}, kLowBadges},
        {{x, 458}, kSmallList, {220, 973}, kLowBadges},
    };
    s.categoryThumbImage = "BoyDP_MainThumb_%d.png";
    s.listThumbImage = "BoyDP_SubThumb_%d_%d.png";
    s.itemImage = "BoyDP_UseItms_%d_%d.png";
    s.keyFormat = "boydressup_%d_%d";
    s.choices = BoyDPMainTain;
    return s;
}

}  // namespace

BoyDressupView::BoyDressupView() : ItemSelectionScene(groomSpec()) {}

eng::Ptr<eng::Scene> BoyDressupView::createScene() { return LevelScene::createLevelScene<BoyDressupView>(); }

void BoyDressupView::buildFigure() {
    groom_ = BuildGroom(gameLayer, {kGroomAt, kGroomZ, 1});
    // Categories count from 1 here, and the layers exist only once BuildGroom has returned.
    for (int c = 1; c <= kGroomCategories; ++c) setItemLayer(c, groom_.itemLayer[c]);
}

void BoyDressupView::showItem(int c, int v) { groom_.wear(c, v); }

// Gives the item worn after a removal: 1 for category 3, and 0, nothing, for the others.
int BoyDressupView::removalDefault(int c) const { return c == kFootwear ? kFootwearDefault : 0; }
