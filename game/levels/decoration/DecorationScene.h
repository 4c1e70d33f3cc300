// The scene of the decoration levels (the card, the palanquin, the car and
// the mandap): the object to decorate in the middle and, at the bottom, the
// decorations' own strip on "CardDeco_BottomPanel.png", a 502-wide window
// onto a longer row of thumbnails. Everything else (the tap, the variant
// cycle, the reveals, the bursts and the end) is the variant scene's; a
// level gives its DecorationLevel table.
#pragma once

#include <string>
#include <vector>

#include "levels/dressup/VariantScene.h"

// What one decoration level is.
struct DecorationLevel {
    std::string className;
    std::string analyticsName;
    std::string backgroundImage;
    int backgroundZ = 0;            // the background's z-order (the sparkles come after it)
    int starZ = 10;                 // the background sparkle's z-order
    std::vector<ArtSpec> art;       // the object, built in order before the item layers
    std::string itemImage;          // "%d_%d": category, variant (0 the base)
    std::string thumbImage;         // "%d": category
    float firstX = 0;               // content x of the first thumbnail
    float stepX = 0;                // and from one to the next
    float contentWidth = 0;         // the strip's content
    float panelY = 100;             // the panel stands at (326, panelY)
    int panelZ = 5;
    std::vector<VariantCategory> categories;
    std::vector<int> zGivenOrder;   // see VariantSceneSetup
    bool pictureAtTap = true;       // false: the reveals set the layers' pictures
    std::string magicParticle;      // "" for a level that flies none
};

class DecorationScene : public VariantScene {
public:
    static constexpr float kPanelX = 326;
    static constexpr eng::Vec2 kWindowAt{35, -40};  // the strip's window in the panel
    static constexpr float kWindowWidth = 502;

protected:
    explicit DecorationScene(const DecorationLevel& level);
};
