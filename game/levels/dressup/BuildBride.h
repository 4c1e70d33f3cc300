// The bride's full figure: the body "DP_Character.png" with her dress, hair,
// make-up and jewellery hung on it as child layers (placed in the body's own
// units, from its lower-left corner), each showing what the choice arrays
// hold. The bride's dress-up level and the dressed couple of the decoration
// levels both build her; they stack a few layers differently, and each
// passes its own BrideLayering.
#pragma once

#include <array>
#include <string>

#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Types.h"

// What differs between the two builds of the bride.
struct BrideLayering {
    int hairZ;               // z of the hair layer (item layer 6)
    int hairFrontZ;          // z of the hair's front piece
    int earringsZ;           // z of the earrings (jewel layer 3)
    int earringSetZ;         // z of the jewellery set's earrings
    eng::Vec2 lastMakeupAt;  // where make-up layer 7 sits
    bool jewelleryHairWins;  // a hair style chosen in the jewellery level replaces her own
    int itemOpacity;         // the item layers' opacity as built (state in the dress-up level)
};

// The bride's dress-up level: hair and earrings above the dress front, the
// item layers pending until chosen again.
inline constexpr BrideLayering kDressUpBride{
    .hairZ = 8, .hairFrontZ = 9, .earringsZ = 8, .earringSetZ = 8,
    .lastMakeupAt = {322, 894}, .jewelleryHairWins = true, .itemOpacity = 254};
// The couple: the hair among the clothes, the earrings with the other jewels.
inline constexpr BrideLayering kCoupleBride{
    .hairZ = 2, .hairFrontZ = 2, .earringsZ = 5, .earringSetZ = 5,
    .lastMakeupAt = {323, 894}, .jewelleryHairWins = false, .itemOpacity = 255};

// Hair styles that come with a front piece drawn over the hair.
bool isHairFrontStyle(int style);

struct BrideFigure {
    static constexpr int kItemLayers = 6;    // 1 the dress, 2-5 the popup categories, 6 the hair
    static constexpr int kMakeupLayers = 7;
    static constexpr int kFirstJewel = 2;    // jewellery entry 1 is a hair style
    static constexpr int kLastJewel = 7;     // 7 is the set, which also brings earringSet

    eng::Sprite* figure = nullptr;
    // Indexed from 1 like the choice arrays; index 0 (and jewel index 1)
    // stays nullptr.
    std::array<eng::Sprite*, kItemLayers + 1> itemLayer{};
    std::array<eng::Sprite*, kMakeupLayers + 1> makeupLayer{};
    std::array<eng::Sprite*, kLastJewel + 1> jewelLayer{};
    eng::Sprite* dressBack = nullptr;
    eng::Sprite* dressFront = nullptr;
    eng::Sprite* hairFront = nullptr;
    eng::Sprite* earringSet = nullptr;
    eng::Sprite* shadow = nullptr;
    eng::Sprite* whitePart = nullptr;
    eng::Sprite* hand = nullptr;

    // The dress's back and front pieces of dress v (0: the base pieces).
    void showDressPieces(int v) const;
    // The front piece of hair `style`, shown only for a style that has one.
    void showHairFront(int style) const;
};

// Builds the bride from GirlDPMainTain[1..6], MaintainMKToDP[1..7] and
// MaintainJwelery[2..7] (and [1] when the layering lets it win) and adds her
// to `parent` at `at` (a design point), z and scale.
BrideFigure BuildBride(eng::Node* parent, eng::Vec2 at, int z, float scale, const BrideLayering& layering);

// "DP_UseItms_%d_%d.png" filled with (category, v): the picture of item v
// (0 the base picture) in that category.
std::string brideItemImage(int category, int v);
