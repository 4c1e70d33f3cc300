/*
 * Supplies HennaScene with the hand's pictures, water drops and check points; the scene does the
 * rest, from the shower to the cotton.
 */
#include "levels/ceremony/HandMahendiView.h"

namespace {

HennaLook handLook() {
    HennaLook look;
    look.className = "HandMahendiView";
    look.limbImage = "HandMahendi_Hand_Front.png";
    look.limbAt = {332, 786};
    // The %d in these three patterns is filled with the page number, from 1 to kPages, so each
    // pattern needs a picture for each page of the book.
    look.designPattern1 = "HandMahendi_Mehndi_1_%d.png";
    look.designPattern2 = "HandMahendi_Mehndi_2_%d.png";
    look.thumbPattern = "HandMahendi_Pnl_Mahendi_%d.png";
    look.turnPageImage = "HandMahendi_TurnPage.png";
    look.waterDrops = {{202, 924}, {272, 927}, {333, 930}, {406, 937}, {194, 850}, {247, 850}, {313, 850}, {386, 855},
                       {458, 864}, {161, 786}, {235, 778}, {314, 768}, {387, 774}, {154, 718}, {227, 708}, {306, 699},
                       {400, 702}, {133, 632}, {124, 540}, {117, 464}, {224, 571}, {214, 440}, {199, 344}, {316, 577},
                       {306, 464}, {302, 340}, {414, 582}, {415, 484}, {419, 376}};
    // Equal to the 29 drops above, so the shower has to meet them all; change the two together.
    look.showerThreshold = 29;
    look.checkPoints = {{270, 839}, {365, 745}, {198, 935}, {261, 946}, {342, 959}, {410, 930}, {465, 861}, {189, 859},
                        {171, 779}, {156, 698}, {212, 651}, {285, 645}, {368, 641}, {396, 713}, {399, 808}, {305, 875},
                        {236, 820}, {232, 736}, {308, 713}, {319, 788}, {380, 861}, {484, 786}, {497, 729}, {522, 668},
                        {139, 636}, {126, 560}, {115, 504}, {101, 429}, {228, 575}, {215, 478}, {208, 416}, {195, 342},
                        {310, 532}, {305, 461}, {307, 388}, {304, 313}, {400, 580}, {417, 505}, {418, 440}, {420, 378}};
    // The Done button lingers for kDoneLinger before it hides and the next tool comes. It stops
    // reacting at once, because its opacity drops to 254, but the book can still turn pages
    // meanwhile.
    look.doneHidesAtOnce = false;
    return look;
}

}  // namespace

HandMahendiView::HandMahendiView() : HennaScene(handLook()) {}

eng::Ptr<eng::Scene> HandMahendiView::createScene() { return LevelScene::createLevelScene<HandMahendiView>(); }
