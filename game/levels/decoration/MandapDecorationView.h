// Level 18: the mandap. Ten categories (the back curtain, the pillars, the
// round screen, the valance, the side drapes, the marigold garland, the
// rangoli, the flower columns, the lamp row, the stage edge) go onto the
// mandap where the couple sits, dressed as the player dressed them, between
// the fire and the six swinging lamp flames. The sixth category changes its
// back piece with it; the eighth sends up the side sparkles in place of a
// burst.
#pragma once

#include <array>

#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "levels/decoration/BuildCouple.h"
#include "levels/decoration/DecorationScene.h"
#include "levels/decoration/MandapSet.h"

class MandapDecorationView : public DecorationScene {
public:
    MandapDecorationView();
    static eng::Ptr<eng::Scene> createScene();

    const MandapSet& mandap() const { return mandap_; }
    const Couple& couple() const { return couple_; }
    // The sixth category's back piece.
    eng::Sprite* itemBackLayer() const { return mandap_.backPiece; }
    // 1 the right one, 2 the left; nullptr outside.
    eng::ParticleSystem* sideParticle(int i) const;

protected:
    void buildBesideObject() override;
    void buildBesideStrip() override;
    void reveal(int k, int v, eng::Vec2 world) override;

private:
    MandapSet mandap_;
    Couple couple_;
    std::array<eng::ParticleSystem*, 2> sideParticles_{};
};
