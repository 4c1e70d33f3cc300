// Level 12: the bride's hair and jewellery. The face shows the make-up
// chosen in level 11, read-only; seven categories (1 the hair, 2 a
// necklace, 3 earrings, 4 to 6 more jewellery, 7 the set: a necklace with
// its own earrings on a separate sprite) are chosen as in level 11. The set
// takes the place of a necklace and earrings, and a later necklace or pair
// of earrings takes the place of the set's. The choices go to
// MaintainJwelery, from which every recorded piece is drawn at each visit.
#pragma once

#include <array>

#include "engine/Node.h"
#include "levels/dressup/MakeUpScene.h"

class JwelleryDecorationView : public MakeUpScene {
public:
    static constexpr int kHair = 1;
    static constexpr int kNecklace = 2;
    static constexpr int kEarrings = 3;
    static constexpr int kSet = 7;

    JwelleryDecorationView();
    static eng::Ptr<eng::Scene> createScene();

    eng::Sprite* makeupLayer(int c) const;
    eng::Sprite* earringSet() const { return earringSet_; }

protected:
    void buildFigure() override;
    eng::Sprite* eyeLayer() const override { return makeupLayer(1); }
    void showItem(int c, int v) override;
    void burst(int c, int k, eng::Vec2 target) override;

private:
    void flattenEarringSet();
    // The layer grows down from its top edge.
    static void growIn(eng::Sprite* layer);

    std::array<eng::Sprite*, kCategories> makeup_{};
    eng::Sprite* earringSet_ = nullptr;
};
