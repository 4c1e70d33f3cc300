// Level 5: the groom's back, in the bride's art but for his background and
// body.
#include "levels/spa/BoyBackSpaView.h"

namespace {

// Builds the layout by value and hands it over once, in the constructor below. The positions
// belong to the groom's body picture, so another body image means going over them again.
BackSpaLayout boyLayout() {
    BackSpaLayout l;
    l.frame = LevelFrame{.className = "BoyBackSpaView", .analyticsName = "BoyBackSpaView",
                         .backgroundImage = "BoyBSpa_Background.png"};
    l.bodyImage = "BoyBSpa_Boy.png";
    l.bodyAt = {320, 568};
    l.dirtAt = {336, 499};
    l.foamAt = {330, 500};
    l.coatingAt = {325, 493};
    // The stones run down the back in steps of about 93, from y 618 to 338. The first element has
    // to name its type: a bare {325, 618} there would be taken as the initializer of the array's
    // inner storage, and the other three pairs would then be too many to compile.
    l.stoneAt = {eng::Vec2{325, 618}, {327, 525}, {329, 431}, {329, 338}};
    l.checkPoints = {{387, 611}, {424, 579}, {417, 537}, {405, 481}, {393, 422}, {382, 364}, {318, 368}, {265, 378},
                     {268, 441}, {277, 504}, {282, 548}, {260, 580}, {338, 572}, {377, 573}, {374, 523}, {345, 487},
                     {310, 435}, {343, 402}, {325, 623}, {226, 339}, {229, 405}, {231, 465}, {229, 533}, {205, 583},
                     {257, 626}, {440, 323}, {392, 319}, {326, 318}, {269, 325}, {207, 646}, {289, 668}, {364, 657},
                     {443, 638}, {474, 588}, {453, 530}, {434, 457}, {437, 393}};
    l.waterDrops = {{161, 668}, {228, 667}, {308, 669}, {383, 673}, {455, 664}, {504, 647}, {179, 587}, {262, 579},
                    {351, 593}, {433, 587}, {494, 577}, {212, 512}, {299, 496}, {397, 502}, {456, 489}, {204, 431},
                    {278, 420}, {365, 419}, {433, 409}, {210, 332}, {274, 335}, {350, 348}, {418, 329}};
    l.stoneSlide = 1000;
    return l;
}

}  // namespace

BoyBackSpaView::BoyBackSpaView() : BackSpaScene(boyLayout()) {}

eng::Ptr<eng::Scene> BoyBackSpaView::createScene() { return LevelScene::createLevelScene<BoyBackSpaView>(); }
