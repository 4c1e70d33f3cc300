/*
 * Describes the bride's haldi as a HaldiLook and passes it to HaldiScene, which holds the rules of
 * play and takes its drops, check points and thresholds from it.
 */
#include "levels/ceremony/GirlHaldiView.h"

namespace {

HaldiLook brideLook() {
    HaldiLook look;
    look.className = "GirlHaldiView";
    look.figureImage = "GirlHaldi_Girl.png";
    look.figureAt = {299, 665};
    look.eyesImage = "GirlHaldi_Girl_eyeBlink.png";
    look.eyesAt = {327, 973};
    look.pasteImage = "GirlHaldi_Girl_MaskHaldi.png";
    look.points = {{332, 857}, {298, 837}, {338, 814}, {375, 831}, {416, 817}, {187, 393}, {472, 386}, {203, 727},
                   {214, 683}, {200, 624}, {187, 571}, {200, 538}, {190, 501}, {186, 445}, {280, 624}, {257, 592},
                   {298, 564}, {275, 523}, {298, 470}, {290, 411}, {291, 354}, {294, 302}, {378, 627}, {352, 592},
                   {394, 585}, {375, 549}, {370, 504}, {375, 454}, {356, 412}, {370, 370}, {355, 331}, {377, 310},
                   {435, 791}, {446, 742}, {435, 694}, {459, 648}, {455, 597}, {471, 551}, {469, 500}, {474, 443},
                   {343, 1012}, {325, 965}, {287, 934}, {363, 943}};
    look.dropsShown = 40;
    // The table has 44 points, so the leaf and the cotton can each finish with four unmet, while
    // the towel counts the table's size and has all 44 to wipe.
    look.pointsMet = 40;
    look.starsOnLevelLayer = true;
    look.leavesAnnounce = false;
    return look;
}

}  // namespace

GirlHaldiView::GirlHaldiView() : HaldiScene(brideLook()) {}

eng::Ptr<eng::Scene> GirlHaldiView::createScene() { return LevelScene::createLevelScene<GirlHaldiView>(); }
