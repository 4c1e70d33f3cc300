/*
 * Fills a ManicureLook with the pictures and design points of the arm and hands it to
 * ManicureScene, which holds the play itself. Pictures are numbered from 1, so the first entry of
 * a list of nails or dirts belongs to the picture numbered 1.
 */
#include "levels/spa/HandManicureView.h"

namespace {

ManicureLook armLook() {
    ManicureLook look;
    look.className = "HandManicureView";
    look.analyticsName = "ManicureView";
    look.limbImage = "HandManicure_Hand.png";
    look.oilyImage = "HandManicure_Oily_hand.png";
    look.nailPattern = "manicure_Extra_Nail_%d.png";
    look.tool4DirtPattern = "HandManicure_Tool4_Dirt_%d.png";
    look.tool5DirtPattern = "HandManicure_Tool5_Dirt_%d.png";
    look.tool7DirtPattern = "HandManicure_Tool7_Dirt_%d.png";
    look.limbAt = {330, 454};
    look.hairAt = {293, 485};
    look.creamAt = {291, 490};
    look.stripAt = {412, 510};
    look.nails = {{{611, 697}, {499, 988}, {368, 1067}, {241, 1033}, {61, 911}}};
    look.tool4Dirt = {{{592, 667}, {490, 940}, {362, 1020}, {237, 992}, {71, 867}}};
    look.tool5Dirt = {{{610, 692}, {496, 980}, {368, 1058}, {241, 1022}, {62, 901}}};
    look.tool7Dirt = {{{452, 518}, {367, 689}, {274, 705}, {176, 667}}};
    // The oil tool in ManicureScene counts these 37 points against a threshold of 28, so the list
    // has to stay longer than that.
    look.checkPoints = {{86, 822},  {99, 777},  {115, 715}, {137, 654}, {142, 584}, {201, 636}, {282, 645}, {357, 641},
                        {401, 597}, {419, 522}, {455, 472}, {502, 527}, {533, 583}, {552, 620}, {421, 688}, {435, 752},
                        {455, 831}, {477, 886}, {319, 742}, {336, 840}, {345, 868}, {350, 914}, {245, 927}, {242, 843},
                        {241, 772}, {244, 686}, {168, 515}, {240, 511}, {349, 481}, {255, 423}, {400, 439}, {413, 443},
                        {198, 584}, {330, 798}, {230, 803}, {452, 784}, {169, 456}};
    // Each nail's sparkle is first placed this far below the nail: for nail 1 at (611, 697) that
    // is (611, 647).
    look.sparkleDrop = 50;
    look.clipperTurn = -90;
    // Added to the nail's position when the clipper flies there, so it has to suit the turn set
    // above.
    look.clipperOffset = {35, 110};
    look.binHintFrom = {580, 527};
    return look;
}

}  // namespace

HandManicureView::HandManicureView() : ManicureScene(armLook()) {}

eng::Ptr<eng::Scene> HandManicureView::createScene() { return LevelScene::createLevelScene<HandManicureView>(); }
