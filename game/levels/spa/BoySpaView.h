// Level 6: the groom's face spa. Seventeen tools in nine stages: a fresh
// cloth on the chest, two beard trimmers, water spray, shaving cream, razor,
// soap, shower, towel, dark-circle remover, nose-hair trimmer, face mask,
// eye pads, shower, towel, blush sponge and steamer. The six scratch-off
// tools and the towels run on the tool scene's tables; the rest are
// scripted here.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "engine/ParticleSystem.h"
#include "engine/Sprite.h"
#include "levels/spa/ToolScene.h"

class BoySpaView : public ToolScene {
public:
    static constexpr int kNoseHairs = 10;
    static constexpr int kScratchDone = 23;
    static constexpr int kSprayDone = 25;
    static constexpr int kTowelDone = 30;  // every drop
    static constexpr int kSteamMoves = 70;
    // The cloth lands when the probe meets this rectangle on the chest
    // (lower-left corner at a design point, size in content units).
    static constexpr eng::Vec2 kClothCorner{187, 333};
    static constexpr eng::Size kClothSize{250, 145};

    BoySpaView();
    static eng::Ptr<eng::Scene> createScene();

    // 1-based; nullptr outside.
    eng::Sprite* noseHair(int k) const { return at(noseHair_, k); }
    eng::Sprite* beardLayer(int k) const { return at(beard_, k); }
    eng::Sprite* darkCircle(int k) const { return at(darkCircle_, k); }
    eng::Sprite* eyePad(int k) const { return at(eyePad_, k); }
    eng::Sprite* iconPad(int k) const { return at(iconPad_, k); }
    eng::Sprite* iconInsert(int t) const;
    eng::Sprite* oldCloth() const { return oldCloth_; }
    eng::Sprite* newCloth() const { return newCloth_; }
    eng::Sprite* shaveCream() const { return shaveCream_; }
    eng::Sprite* soapFoam() const { return soapFoam_; }
    eng::Sprite* faceMask() const { return faceMask_; }
    eng::Sprite* blushDirt() const { return blushDirt_; }
    eng::Sprite* maskDirt() const { return maskDirt_; }
    eng::Sprite* soapDirt() const { return soapDirt_; }
    eng::ParticleSystem* beardParticle() const { return beardParticle_; }
    eng::ParticleSystem* creamParticle() const { return creamParticle_; }
    eng::ParticleSystem* spongeParticle() const { return spongeParticle_; }
    int getNextPad() const { return nextPad; }
    bool isNoseCut() const { return noseCut; }
    // A design is chosen once the popup has gone back up.
    bool padsChosen() const { return padsChosen_ && !isPopupOpen(); }

protected:
    void buildLevel() override;
    void buildAfterPanel() override;

    void touchEnded(eng::Vec2 p, TouchEnd how) override;

    void setUpTool(int t, eng::Vec2 p) override;
    void carryRule(int t, eng::Vec2 p) override;
    void undoSetUp(int t) override;
    ScratchLook scratchLook(int t) override;
    eng::Vec2 burstPoint(int t) override;
    void toolFinished(int t) override;
    void applyVariant(int t, int k) override;

private:
    void decoratePanel();

    void placeFollower(int t, eng::Vec2 p);
    void beardBurst(int t);
    void clothMove();
    void sprayMove();
    void showerMove(int t);
    void circleMove();
    void hairMove();
    void padMove();
    void blushMove();
    // The finished tool's picture goes to `to` (and is parked after when
    // `park`); its icon comes back and `then` runs once it is there.
    // The common start of a scripted finish: hand free, used icon, vocal.
    void releaseTool(int t, bool iconShown);

    int nextPad = 1;
    bool padsChosen_ = false;
    bool noseCut = false;
    std::array<eng::Sprite*, kNoseHairs> noseHair_{};
    std::array<eng::Sprite*, 3> beard_{};
    std::array<eng::Sprite*, 2> darkCircle_{};
    std::array<eng::Sprite*, 2> eyePad_{};
    std::array<eng::Sprite*, 2> iconPad_{};
    std::array<eng::Sprite*, 3> iconInsert_{};  // tools 7, 12, 16
    eng::Sprite* eyeWhites_ = nullptr;
    eng::Sprite* eyeballs_ = nullptr;
    eng::Sprite* groomFace_ = nullptr;
    eng::Sprite* oldCloth_ = nullptr;
    eng::Sprite* newCloth_ = nullptr;
    eng::Sprite* groomHair_ = nullptr;
    eng::Sprite* blushDirt_ = nullptr;
    eng::Sprite* maskDirt_ = nullptr;
    eng::Sprite* soapDirt_ = nullptr;
    eng::Sprite* shaveCream_ = nullptr;
    eng::Sprite* soapFoam_ = nullptr;
    eng::Sprite* faceMask_ = nullptr;
    eng::ParticleSystem* beardParticle_ = nullptr;
    eng::ParticleSystem* creamParticle_ = nullptr;
    eng::ParticleSystem* spongeParticle_ = nullptr;
};
