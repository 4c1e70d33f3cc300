/*
 * Supplies the foot's pictures, drop places and check points as one HennaLook and hands it to the
 * HennaScene constructor. The play itself comes from the base class, so a change to the foot
 * level's art or points is made in footLook() alone.
 */
#include "levels/ceremony/LegMahendiView.h"

namespace {

HennaLook footLook() {
    HennaLook look;
    look.className = "LegMahendiView";
    look.limbImage = "LegMahendi_Leg.png";
    look.limbAt = {326, 829};
    // The page number, 1 to 10, replaces %d: page 3 gives LegMahendi_Mehndi_1_3.png. Each pattern
    // therefore needs a picture for every page.
    look.designPattern1 = "LegMahendi_Mehndi_1_%d.png";
    look.designPattern2 = "LegMahendi_Mehndi_2_%d.png";
    look.thumbPattern = "LegMahendi_Pnl_Mahendi_%d.png";
    look.turnPageImage = "LegMahendi_TurnPage.png";
    // Fifty places; the list must stay at least as long as showerThreshold.
    look.waterDrops = {{138, 1054}, {192, 1051}, {256, 1047}, {140, 991}, {137, 913}, {131, 838}, {121, 748},
                       {99, 689},   {85, 639},   {78, 577},   {189, 977}, {179, 899}, {186, 838}, {257, 970},
                       {242, 891},  {248, 806},  {268, 721},  {275, 622}, {277, 550}, {174, 772}, {224, 714},
                       {167, 680},  {138, 619},  {210, 624},  {197, 550}, {120, 552}, {391, 1061}, {444, 1056},
                       {507, 1051}, {516, 971},  {516, 882},  {518, 817}, {533, 748}, {552, 691}, {554, 631},
                       {391, 983},  {396, 902},  {402, 842},  {400, 787}, {391, 708}, {390, 634}, {387, 555},
                       {442, 969},  {448, 876},  {464, 778},  {450, 700}, {493, 662}, {445, 630}, {448, 583},
                       {519, 584}};
    // The last few drops need not be met: once 45 show, all of them do.
    look.showerThreshold = 45;
    // Forty points against a kDesignThreshold of 35, so a tool may miss five. With fewer than 35
    // here, the cone, the lemon and the cotton could not finish.
    look.checkPoints = {{129, 936}, {192, 927}, {247, 904}, {150, 857}, {127, 746}, {110, 650}, {221, 783}, {180, 680},
                        {249, 660}, {260, 579}, {168, 584}, {390, 913}, {440, 920}, {507, 908}, {446, 855}, {395, 818},
                        {395, 708}, {508, 818}, {473, 742}, {536, 734}, {562, 666}, {492, 644}, {398, 635}, {384, 563},
                        {449, 563}, {542, 591}, {505, 542}, {413, 514}, {375, 448}, {441, 447}, {495, 457}, {535, 499},
                        {579, 530}, {282, 464}, {208, 450}, {158, 477}, {113, 496}, {114, 592}, {70, 526},  {209, 536}};
    // The foot level does without the kDoneLinger wait of 0.5 s.
    look.doneHidesAtOnce = true;
    return look;
}

}  // namespace

LegMahendiView::LegMahendiView() : HennaScene(footLook()) {}

eng::Ptr<eng::Scene> LegMahendiView::createScene() { return LevelScene::createLevelScene<LegMahendiView>(); }
