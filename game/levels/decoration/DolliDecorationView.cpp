/*
 * Describes the palanquin level as a table and passes it to DecorationScene, which runs it. The
 * palanquin's parts and the item layers share one point, so their pictures line up by themselves
 * and z alone decides the depth.
 */
#include "levels/decoration/DolliDecorationView.h"

namespace {

using eng::Vec2;

constexpr Vec2 kPalanquin{320, 646};  // every part and layer of the palanquin
constexpr float kPopSeconds = 0.2f;

// Every layer stands on the palanquin, added at z 0 and given its z-order
// once all are in; all but the first start hidden on their first variant.
ItemLayerSpec layer(int z) { return {.at = kPalanquin, .z = z, .zGivenAfter = true, .startVariant = 1}; }

DecorationLevel palanquin() {
    const Vec2 fromTop{1, 1}, down{0, 1};
    const Vec2 fromRight{1, 0}, across{1, 0};
    DecorationLevel d;
    d.className = "DolliDecorationView";
    d.analyticsName = "DoliDecorationView";
    d.backgroundImage = "Dolli_Background.png";
    // Layers with z 1 to 4 show between the back and the front part. The two at z 5 share the
    // front part's z, and the stair at 6 covers them.
    d.art = {{"Dolli_BackPart.png", kPalanquin, 0},
             {"Dolli_Handle.png", kPalanquin, 0},
             {"Dolli_FrontPart.png", kPalanquin, 5},
             {"Dolli_Front_Stair.png", kPalanquin, 6}};
    d.itemImage = "Dolli_UseItm_%d_%d.png";
    d.thumbImage = "Dolli_MainThumb_%d.png";
    d.firstX = 75;
    d.stepX = 130;
    // The ninth thumbnail stands at 75 + 8 * 130 = 1115, inside the content by 55.
    d.contentWidth = 1170;
    d.panelY = 100;
    d.panelZ = 5;
    // A changed copy of the common layer, so the other rows keep their hidden start.
    ItemLayerSpec curtain = layer(4);
    curtain.startVariant = 0;
    curtain.shown = true;
    // A row's position is its category number, which picks its item pictures and its thumbnail, so
    // moving a row also means renumbering its images.
    d.categories = {
        {10, curtain, Reveal::swap()},
        {10, layer(3), Reveal::swap()},
        {10, layer(2), Reveal::popIn(true, kPopSeconds, false).burstingAt({310, 743})},
        {10, layer(1), Reveal::wipe(fromTop, down)},
        {5, layer(1), Reveal::wipe(fromTop, down)},
        {10, layer(1), Reveal::wipe(fromTop, down).burstingAt({327, 974})},
        {10, layer(2), Reveal::wipe(fromTop, down).thenSquash()},
        {10, layer(5), Reveal::wipe(fromRight, across).thenSquash()},
        {10, layer(5), Reveal::popIn(true, kPopSeconds, false).burstingAt({325, 1016})},
    };
    return d;
}

}  // namespace

DolliDecorationView::DolliDecorationView() : DecorationScene(palanquin()) {}

eng::Ptr<eng::Scene> DolliDecorationView::createScene() { return createLevelScene<DolliDecorationView>(); }
