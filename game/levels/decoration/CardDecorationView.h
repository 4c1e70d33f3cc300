// Level 16: the wedding card. Eight categories (the card, its inner panel,
// border, top and bottom ornaments, name band, motif and seal) go onto the
// card from the strip; the card and its panel come with a magic sparkle.
#pragma once

#include "engine/Node.h"
#include "levels/decoration/DecorationScene.h"

class CardDecorationView : public DecorationScene {
public:
    CardDecorationView();
    static eng::Ptr<eng::Scene> createScene();
};
