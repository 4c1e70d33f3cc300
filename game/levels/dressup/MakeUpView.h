// Level 11: the bride's make-up. Seven categories of ten items (1 the eyes,
// 5 the blush) put on her face; the eyes follow the finger. The choices go
// to MaintainMKToDP, which the face is drawn from at every visit (every
// layer still waiting for this visit's choice), and which the jewellery
// level, the bride and the couple read later.
#pragma once

#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "levels/dressup/MakeUpScene.h"

class MakeUpView : public MakeUpScene {
public:
    static constexpr int kEyes = 1;
    static constexpr int kBlush = 5;

    MakeUpView();
    static eng::Ptr<eng::Scene> createScene();

    eng::ParticleSystem* blushParticle() const { return blush_; }

protected:
    void buildFigure() override;
    eng::Sprite* eyeLayer() const override { return itemLayer(kEyes); }
    void burst(int c, int k, eng::Vec2 target) override;

private:
    eng::ParticleSystem* blush_ = nullptr;
};
