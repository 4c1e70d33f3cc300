// Level 4: the bride's back.
#include "levels/spa/GirlBackSpaView.h"

namespace {

// Starts from the defaults of BackSpaLayout and sets the values that belong to this back; the view
// itself adds no behaviour to BackSpaScene.
BackSpaLayout girlLayout() {
    BackSpaLayout l;
    // Designated initializers must follow the order in which LevelFrame declares its members;
    // members not named here keep their defaults.
    l.frame = LevelFrame{.className = "GirlBackSpaView", .analyticsName = "GirlBackSpaView",
                         .backgroundImage = "GirLBSpa_Background.png"};
    l.bodyImage = "GirLBSpa_Girl.png";
    l.bodyAt = {319, 544};
    l.dirtAt = {318, 485};
    l.foamAt = {313, 478};
    l.coatingAt = {317, 472};
    // Four points running down the back, from y 569 to y 337.
    l.stoneAt = {eng::Vec2{311, 569}, {314, 487}, {314, 416}, {315, 337}};
    // 37 points spread over the back, from x 218 to 415 and from y 296 to 630.
    l.checkPoints = {{362, 504}, {292, 504}, {276, 458}, {269, 394}, {305, 359}, {369, 367}, {367, 435}, {329, 453},
                     {257, 604}, {328, 630}, {358, 586}, {380, 537}, {324, 511}, {251, 486}, {300, 407}, {330, 383},
                     {257, 340}, {324, 325}, {379, 332}, {377, 462}, {290, 522}, {376, 622}, {414, 571}, {415, 504},
                     {411, 447}, {405, 385}, {408, 325}, {364, 300}, {289, 296}, {238, 319}, {228, 386}, {225, 452},
                     {218, 521}, {257, 566}, {333, 560}, {288, 628}, {218, 605}};
    // 23 points in rough rows, working down the back.
    l.waterDrops = {{189, 613}, {249, 630}, {317, 633}, {386, 622}, {445, 591}, {188, 538}, {259, 552}, {330, 558},
                    {390, 548}, {440, 531}, {201, 467}, {268, 476}, {361, 474}, {426, 465}, {319, 475}, {210, 405},
                    {279, 400}, {328, 395}, {377, 391}, {408, 377}, {243, 341}, {308, 339}, {374, 326}};
    l.stoneSlide = 100;
    return l;
}

}  // namespace

GirlBackSpaView::GirlBackSpaView() : BackSpaScene(girlLayout()) {}

eng::Ptr<eng::Scene> GirlBackSpaView::createScene() { return LevelScene::createLevelScene<GirlBackSpaView>(); }
