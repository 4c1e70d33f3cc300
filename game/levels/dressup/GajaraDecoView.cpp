/*
 * Describes the hair flower scene as data and hands it to VariantScene, which does the running;
 * this class adds no behaviour of its own.
 */
#include "levels/dressup/GajaraDecoView.h"

namespace {

using eng::Vec2;

constexpr Vec2 kBride{530, 262};  // the bride and the front of her hair
constexpr float kStripWidth = 900;
constexpr float kStripContent = 1300;
constexpr float kViewHeightShare = 1.5f;  // the strip's window over the panel's height

// Fills in only what differs between the categories and leaves the other fields at their defaults.
VariantCategory flowers(int variants, Vec2 at, int z, Reveal reveal) {
    VariantCategory c;
    c.variants = variants;
    c.layer.at = at;
    c.layer.z = z;
    c.reveal = reveal;
    return c;
}

VariantSceneSetup hairFlowers() {
    VariantSceneSetup s;
    s.itemImage = "Gajara_UseItm_%d_%d.png";
    // Both pictures share one position so that they line up. By z, the first category falls
    // between the character at 0 and the hair front at 2.
    s.art = {{"Gajara_Character.png", kBride, 0}, {"Gajara_HairFront.png", kBride, 2}};
    s.categories = {
        flowers(12, {397, 982}, 1, Reveal::radialWipe()),
        flowers(10, {395, 991}, 2, Reveal::radialWipe()),
        flowers(13, {395, 991}, 3, Reveal::easedSquash().withSound("Tool Entry & Exit 1.mp3")),
        flowers(16, {397, 609}, 4, Reveal::wipe({1, 1}, {0, 1}).thenSquash()),
    };
    s.strip.panelImage = "sv_Bottom_Panel.png";
    s.strip.panelAt = {320, 30};
    // Above the flowers' highest z of 4.
    s.strip.panelZ = 5;
    s.strip.viewAt = {0, 35};
    s.strip.viewWidth = kStripWidth;
    s.strip.viewHeightShare = kViewHeightShare;
    s.strip.contentWidth = kStripContent;
    s.strip.thumbImage = "Gajara_MainThumb_%d.png";
    // One thumbnail for each of the four categories. The last stands at 190 + 300 * 3 = 1090,
    // beyond the 900 wide window but inside the 1300 of content, so it is reached by scrolling.
    s.strip.thumbs = 4;
    s.strip.firstX = 190;
    s.strip.stepX = 300;
    return s;
}

}  // namespace

GajaraDecoView::GajaraDecoView()
    : VariantScene(LevelFrame{.className = "GajaraDecoView",
                              .analyticsName = "GajaraDecorationView",
                              .backgroundImage = "Gajara_Background.png",
                              .starSparkleZ = 10,
                              .bubbleSparkle = false},
                   hairFlowers()) {}

eng::Ptr<eng::Scene> GajaraDecoView::createScene() { return createLevelScene<GajaraDecoView>(); }
