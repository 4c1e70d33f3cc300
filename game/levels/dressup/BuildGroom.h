// The groom's figure: the body "BoyDP_Body.png" carrying his pictures as
// children, built from one layer table for the groom's dress-up level and
// for the couple rebuild (mandap, wedding, photo). Children sit in the body's
// own coordinates, from its lower-left corner. Category c's picture is
// itemLayer[c] (1 outfit, 2 turban, 3 footwear, 4 turban jewel, 5 eyewear);
// outfit 6 has a front piece drawn over it. The footwear never shows its
// bare picture: "none" there means item 1.
#pragma once

#include <array>
#include <string>

#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Types.h"

inline constexpr int kGroomCategories = 5;

// Where a scene puts the groom.
struct GroomPlacement {
    eng::Vec2 position;  // a design point of the parent
    int z = 0;
    float scale = 1;
    float eyeY = 919;  // the eyes' height on the body; the photo shoot's pose has them one unit lower
};

struct GroomFigure {
    eng::Sprite* body = nullptr;  // groomFigure
    // [1..kGroomCategories]; [0] is never used.
    std::array<eng::Sprite*, kGroomCategories + 1> itemLayer{};
    eng::Sprite* front = nullptr;  // groomFront, shown only over outfit 6

    // Puts on item v of category c, 0 for none: the layer's picture and, for
    // the outfit, the front piece. Opacity and visibility are left alone.
    void wear(int c, int v) const;
};

// The picture category c shows for item v (0 = none).
std::string groomItemImage(int c, int v);

// Builds the groom into `parent`. `choices` is an array indexed by category
// from 1 (the shape of BoyDPMainTain) whose entries pick each layer's item;
// without it the groom is bare.
GroomFigure BuildGroom(eng::Node* parent, const GroomPlacement& placement, const int* choices = nullptr);
