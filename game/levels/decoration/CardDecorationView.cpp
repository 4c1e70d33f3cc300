/*
 * Describes the card level as a table: card() fills in the pictures, the strip's measures and one
 * row per category, and the constructor hands the result to DecorationScene, which runs the level.
 * Each row ties a layer's place and starting picture to the reveal that plays on it and the input
 * lock that follows a tap.
 */
#include "levels/decoration/CardDecorationView.h"

namespace {

using eng::Vec2;

// Input locks after a tap: longer for the card, its panel, the top
// ornament and the motif, shorter for the rest.
constexpr float kLongLock = 1.5f;
constexpr float kLock = 0.8f;
constexpr float kPopSeconds = 0.8f;

// Every layer starts on its base picture, shown, at z-order k.
ItemLayerSpec base(Vec2 at, int k) { return {.at = at, .z = k, .startVariant = 0, .shown = true}; }

DecorationLevel card() {
    const Vec2 fromTop{1, 1}, down{0, 1};
    const Vec2 fromBottom{0, 0};
    const Vec2 fromLeft{0, 0}, across{1, 0};
    DecorationLevel d;
    d.className = "CardDecorationView";
    d.analyticsName = "CardDecorationView";
    d.backgroundImage = "CardDeco_Background.png";
    d.itemImage = "CardDeco_UseItems_%d_%d.png";
    d.thumbImage = "CardDeco_BottomTool_%d.png";
    d.firstX = 80;
    d.stepX = 150;
    // The eighth thumbnail stands at 80 + 7 * 150 = 1130, 70 short of the content's end; a ninth,
    // at 1280, would need a wider content.
    d.contentWidth = 1200;
    d.panelY = 114;
    d.panelZ = 5;
    d.magicParticle = "CardMagicPart.plist";
    // A row's position is its category number and equals its layer's z, so a layer covers those of
    // the rows before it.
    d.categories = {
        {10, base({325, 611}, 1), Reveal::wipe(fromTop, down).keepingBase().withMagicFlight(), kLongLock},
        {9, base({325, 611}, 2), Reveal::wipe(fromTop, down).withMagicFlight(), kLongLock},
        {9, base({330, 622}, 3), Reveal::popIn(false, kPopSeconds, true).withSound("Tool Entry & Exit 1.mp3"), kLock},
        {9, base({330, 843}, 4), Reveal::wipe(fromBottom, down).thenSquash(), kLongLock},
        {10, base({321, 322}, 5), Reveal::squashIn(), kLock},
        {15, base({330, 432}, 6), Reveal::squashIn(), kLock},
        {5, base({328, 623}, 7), Reveal::wipe(fromLeft, across).thenSquash(), kLongLock},
        {9, base({324, 612}, 8), Reveal::swap(), kLock},
    };
    return d;
}

}  // namespace

CardDecorationView::CardDecorationView() : DecorationScene(card()) {}

eng::Ptr<eng::Scene> CardDecorationView::createScene() { return createLevelScene<CardDecorationView>(); }
