// Levels 4 and 5, the bride's and the groom's back spas: one play on two
// layouts. Four rounds of apply, shower and towel (soap, mask by hand, oil
// sponge, sun cream by hand), then four hot stones on their places in any
// order and a spray of perfume.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/ParticleSystem.h"
#include "engine/Sprite.h"
#include "levels/spa/ToolScene.h"

// What differs between the two backs.
struct BackSpaLayout {
    LevelFrame frame;
    std::string bodyImage;
    eng::Vec2 bodyAt;
    eng::Vec2 dirtAt;     // all four dirt layers
    eng::Vec2 foamAt;     // the soap's foam
    eng::Vec2 coatingAt;  // the mask, oil and sun cream
    std::array<eng::Vec2, 4> stoneAt;
    std::vector<eng::Vec2> checkPoints;  // 37
    std::vector<eng::Vec2> waterDrops;   // 23
    float stoneSlide = 0;  // how far the placed stones sink as they go
};

class BackSpaScene : public ToolScene {
public:
    static constexpr int kStones = 4;
    static constexpr int kFirstStone = 13;
    static constexpr int kPerfume = 17;
    static constexpr eng::Vec2 kHandWaitPoint{541, 419};

    enum Dirt { CreamDirt, MaskDirt, OilDirt, SoapDirt };
    enum Coat { Foam, Mask, OilMask, SunMask };

    eng::Sprite* backFigure() const { return backFigure_; }
    eng::Sprite* dirt(Dirt d) const { return dirt_[d]; }
    eng::Sprite* coat(Coat c) const { return coat_[c]; }
    // 1-based.
    eng::Sprite* stoneTarget(int k) const { return level_helpers::at(stoneTarget_, k); }
    eng::Sprite* oilSponge() const { return oilSponge_; }
    eng::ParticleSystem* bubbles() const { return bubbles_; }
    static bool isStone(int t) { return t >= kFirstStone && t < kFirstStone + kStones; }
    static bool isHand(int t) { return t == 4 || t == 10; }
    static bool isTowel(int t) { return t == 3 || t == 6 || t == 9 || t == 12; }

protected:
    explicit BackSpaScene(BackSpaLayout layout);

    void buildLevel() override;
    void buildAfterPanel() override;

    void touchBegan(eng::Vec2 p) override;
    void touchEnded(eng::Vec2 p, TouchEnd how) override;

    bool divertPick(int t, eng::Vec2 p) override;
    void setUpTool(int t, eng::Vec2 p) override;
    void carryRule(int t, eng::Vec2 p) override;
    eng::Node* rubArea(int t) override;
    void undoSetUp(int t) override;
    ScratchLook scratchLook(int t) override;
    eng::Vec2 burstPoint(int t) override;
    void toolFinished(int t) override;
    void toolLanded(int t, bool finished) override;
    void iconEntered(int t) override;

private:
    static eng::Ptr<eng::Action> handPulse();

    bool takeHand(eng::Vec2 p);
    bool takeStone(eng::Vec2 p);
    void handLetGo(int t);
    void stoneLetGo(int t);
    void showerMove(int t);
    void stoneMove(int t);
    void perfumeMove(int t);
    void StonesAway();
    void OpenPerfume();

    BackSpaLayout layout_;
    eng::Sprite* backFigure_ = nullptr;
    std::array<eng::Sprite*, 4> dirt_{};
    std::array<eng::Sprite*, 4> coat_{};
    std::array<eng::Sprite*, kStones> stoneTarget_{};
    eng::Sprite* oilSponge_ = nullptr;
    eng::ParticleSystem* bubbles_ = nullptr;
};
