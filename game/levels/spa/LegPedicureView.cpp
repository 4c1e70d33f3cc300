/*
 * Supplies ManicureScene with the pictures, points and clipper pose of the leg. The steps of play
 * are the ones the arm uses, so a difference between the two levels belongs in this data.
 */
#include "levels/spa/LegPedicureView.h"

namespace {

ManicureLook legLook() {
    ManicureLook look;
    look.className = "LegPedicureView";
    look.analyticsName = "PadicureView";
    look.limbImage = "HandManicure_Leg.png";
    look.oilyImage = "LegManicure_Oily_hand.png";
    look.nailPattern = "Legmanicure_Extra_Nail_%d.png";
    look.tool4DirtPattern = "LegManicure_Tool4_Dirt_%d.png";
    look.tool5DirtPattern = "LegManicure_Tool5_Dirt_%d.png";
    look.tool7DirtPattern = "LegManicure_Tool7_Dirt_%d.png";
    look.limbAt = {301, 790};
    look.hairAt = {308, 794};
    look.creamAt = {312, 812};
    look.stripAt = {425, 821};
    look.nails = {{{354, 355}, {280, 372}, {235, 417}, {180, 482}, {142, 564}}};
    look.tool4Dirt = {{{371, 396}, {282, 385}, {236, 434}, {186, 492}, {142, 577}}};
    look.tool5Dirt = {{{354, 354}, {276, 379}, {234, 423}, {180, 487}, {145, 567}}};
    look.tool7Dirt = {{{364, 547}, {292, 560}, {240, 589}, {189, 640}}};
    // These 37 points are counted against the oil tool's threshold of 28 in ManicureScene, so
    // removing ten would leave too few to finish.
    look.checkPoints = {{216, 708}, {242, 856}, {302, 815}, {283, 701}, {361, 679}, {248, 911}, {306, 925}, {233, 992},
                        {282, 1032}, {383, 810}, {391, 720}, {401, 650}, {297, 647}, {453, 816}, {431, 715}, {452, 611},
                        {415, 516}, {362, 618}, {296, 742}, {270, 965}, {248, 664}, {328, 680}, {284, 883}, {315, 979},
                        {337, 879}, {337, 799}, {262, 817}, {343, 732}, {249, 718}, {240, 767}, {171, 745}, {175, 694},
                        {178, 796}, {222, 936}, {213, 881}, {196, 839}, {234, 976}};
    // No drop: the sparkles start right on the nails, for nail 1 at (354, 355).
    look.sparkleDrop = 0;
    look.clipperTurn = 70;
    // The clipper stops 10 to the right of the nail and 130 below it, turned by the angle above.
    look.clipperOffset = {10, -130};
    look.binHintFrom = {578, 810};
    // limbFrame passes this flag on to the LevelFrame.
    look.checksAdEveryFrame = true;
    return look;
}

}  // namespace

LegPedicureView::LegPedicureView() : ManicureScene(legLook()) {}

eng::Ptr<eng::Scene> LegPedicureView::createScene() { return LevelScene::createLevelScene<LegPedicureView>(); }
