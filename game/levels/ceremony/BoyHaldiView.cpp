/*
 * Fills a HaldiLook with the groom's pictures, points and thresholds and hands it to HaldiScene,
 * which runs the level from it.
 */
#include "levels/ceremony/BoyHaldiView.h"

namespace {

HaldiLook groomLook() {
    HaldiLook look;
    look.className = "BoyHaldiView";
    look.figureImage = "BoyHaldi_Char.png";
    look.figureAt = {310, 670};
    look.eyesImage = "BoyHaldi_EyeBlink.png";
    look.eyesAt = {312, 996};
    look.pasteImage = "BoyHaldi_Char_Haldi.png";
    look.points = {{287, 1025}, {318, 1026}, {311, 982}, {349, 1028}, {348, 973}, {330, 924}, {286, 927}, {284, 973},
                   {297, 881},  {362, 874},  {280, 851}, {181, 849},  {340, 842}, {181, 795}, {152, 737}, {157, 684},
                   {125, 635},  {219, 841},  {116, 581}, {181, 746},  {426, 846}, {424, 797}, {460, 786}, {440, 747},
                   {478, 712},  {459, 660},  {497, 666}, {491, 622},  {506, 581}, {202, 343}, {235, 337}, {193, 294},
                   {240, 301},  {225, 277},  {385, 345}, {416, 336},  {385, 306}, {421, 291}, {399, 274}, {135, 691}};
    // The shower is done at 35 of the table's 40 drops, but the towel's count is the table's size,
    // 40.
    look.dropsShown = 35;
    // With 40 points in the table, the leaf and the cotton must meet them all; removing a point
    // without lowering this puts the count out of reach.
    look.pointsMet = 40;
    look.starsOnLevelLayer = false;
    look.leavesAnnounce = true;
    return look;
}

}  // namespace

BoyHaldiView::BoyHaldiView() : HaldiScene(groomLook()) {}

eng::Ptr<eng::Scene> BoyHaldiView::createScene() { return LevelScene::createLevelScene<BoyHaldiView>(); }
