#include "levels/decoration/CarDecorationView.h"

namespace {

using eng::Vec2;

constexpr Vec2 kCar{315, 575};     // the car's back and front
constexpr Vec2 kLayers{311, 571};  // every item layer
// Some copies start this far right of the finger in the strip's window.
constexpr float kFarStart = 250;

// On its base picture, shown; given its z-order once all are added.
ItemLayerSpec layer(int z) { return {.at = kLayers, .z = z, .zGivenAfter = true, .startVariant = 0, .shown = true}; }
// Stays at z 0, where it was added.
ItemLayerSpec layerAtZero() { return {.at = kLayers, .z = 0, .startVariant = 0, .shown = true}; }

DecorationLevel car() {
    const Vec2 fromTop{0, 1}, down{0, 1};
    DecorationLevel d;
    d.className = "CarDecorationView";
    d.analyticsName = "CarDecorationView";
    d.backgroundImage = "CarDeco_BG_1.png";
    d.starZ = 4;
    d.art = {{"CarDeco_BG_2.png", {320, 568}, 5}, {"CarDeco_CarBack.png", kCar, 0}, {"CarDeco_CarFront.png", kCar, 5}};
    d.itemImage = "CarDeco_UseItm_%d_%d.png";
    d.thumbImage = "CarDeco_MainThumb_%d.png";
    d.firstX = 60;
    d.stepX = 130;
    d.contentWidth = 1040;
    d.panelY = 100;
    d.panelZ = 10;
    d.pictureAtTap = false;
    d.categories = {
        {19, layer(2), Reveal::wipe(fromTop, down).keepingBase()},
        {11, layer(3), Reveal::wipe(fromTop, down).keepingBase()},
        {10, layerAtZero(), Reveal::flyIn({300, 670}, 0)},
        {10, layerAtZero(), Reveal::flyIn({376, 563}, 0).burstingAt({185, 647})},
        {15, layer(7), Reveal::flyIn({292, 623}, kFarStart)},
        {11, layer(5), Reveal::flyIn(kLayers, 0)},
        {10, layer(5), Reveal::flyIn(kLayers, 0)},
        {10, layer(5), Reveal::flyIn({292, 623}, kFarStart)},
    };
    return d;
}

}  // namespace

CarDecorationView::CarDecorationView() : DecorationScene(car()) {}

eng::Ptr<eng::Scene> CarDecorationView::createScene() { return createLevelScene<CarDecorationView>(); }
