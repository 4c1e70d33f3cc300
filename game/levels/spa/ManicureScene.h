// Levels 2 and 3: the manicure on an arm and the pedicure on a leg, one
// design built twice. Waxing cream on the hair, a wax strip in one of 21
// designs chosen in a side panel, its pull and the bin, two rounds of nail
// dirt, the clipper on five long nails, skin spots, and the oily skin
// scratched off. Each level gives its art and points in a ManicureLook.
#pragma once

#include <array>
#include <string>

#include "engine/ParticleSystem.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"
#include "levels/spa/ToolScene.h"

struct ManicureLook {
    std::string className;
    std::string analyticsName;
    std::string limbImage;
    std::string oilyImage;
    std::string nailPattern;  // "%d" is the nail, 1..5
    std::string tool4DirtPattern, tool5DirtPattern, tool7DirtPattern;
    eng::Vec2 limbAt, hairAt, creamAt, stripAt;
    std::array<eng::Vec2, 5> nails, tool4Dirt, tool5Dirt;
    std::array<eng::Vec2, 4> tool7Dirt;
    std::vector<eng::Vec2> checkPoints;
    float sparkleDrop = 0;  // the nail sparkles wait this far below their nails
    float clipperTurn = 0;
    eng::Vec2 clipperOffset;  // where the clipper stands by a nail
    eng::Vec2 binHintFrom;
    bool checksAdEveryFrame = false;
};

class ManicureScene : public ToolScene {
public:
    static constexpr int kNails = 5;
    static constexpr int kSpots = 4;
    static constexpr int kDesigns = 21;
    static constexpr int kPullFrames = 9;
    static constexpr int kStripWaiting = 255;
    static constexpr int kStripPulled = 253;
    static constexpr eng::Vec2 kStripDrop{487, 569};

    static std::string designFrame(int design, int frame);

    // 1-based; nullptr outside.
    eng::Sprite* longNail(int i) const { return level_helpers::at(longNail_, i); }
    eng::Sprite* tool4Dirt(int i) const { return level_helpers::at(tool4Dirt_, i); }
    eng::Sprite* tool5Dirt(int i) const { return level_helpers::at(tool5Dirt_, i); }
    eng::Sprite* tool7Dirt(int i) const { return level_helpers::at(tool7Dirt_, i); }
    eng::Sprite* subThumb(int k) const { return level_helpers::at(subThumb_, k); }
    eng::Sprite* stripChild(int k) const { return level_helpers::at(stripChild_, k); }
    eng::ParticleSystem* nailSparkle(int i) const { return level_helpers::at(nailSparkle_, i); }
    eng::Sprite* limbLayer() const { return limbLayer_; }
    eng::Sprite* oilyLayer() const { return oilyLayer_; }
    eng::Sprite* hairLayer() const { return hairLayer_; }
    eng::Sprite* creamLayer() const { return creamLayer_; }
    eng::Sprite* bandageSprite() const { return bandageSprite_; }
    eng::Sprite* itemPanel() const { return itemPanel_; }
    eng::ScrollView* itemScroll() const { return itemScroll_; }
    eng::Sprite* doneButton() const { return doneButton_; }
    eng::Sprite* creamIconChild() const { return creamIconChild_; }
    eng::Sprite* binChildTop() const { return binChildTop_; }
    eng::ParticleSystem* bubbleParticle() const { return bubbleParticle_; }
    int getChosenDesign() const { return chosenDesign; }
    bool isDesignConfirmed() const { return designConfirmed; }
    // The pull's frames for the chosen design.
    std::vector<std::string> pullFrames() const;

protected:
    explicit ManicureScene(ManicureLook look);

    void buildLevel() override;
    void buildAfterPanel() override;

    void touchBegan(eng::Vec2 p) override;
    void touchMoved(eng::Vec2 p) override;
    void touchEnded(eng::Vec2 p, TouchEnd how) override;

    bool divertPick(int t, eng::Vec2 p) override;
    void setUpTool(int t, eng::Vec2 p) override;
    void carryRule(int t, eng::Vec2 p) override;
    eng::Node* rubArea(int t) override;
    ScratchLook scratchLook(int t) override;
    eng::Vec2 burstPoint(int t) override;
    void toolFinished(int t) override;

    int chosenDesign = 0;
    bool designConfirmed = false;
    eng::Vec2 touchStart;

private:
    void buildSidePanel();
    void decoratePanel();

    void OpenDesignPanel();
    bool ConfirmDesign(eng::Vec2 p);
    void PickDesign();
    bool pullTap(eng::Vec2 p);
    bool pickUpTap(eng::Vec2 p);
    void letGoHeld();
    void flyBack(int t, bool spinning);

    void creamMove();
    void stripMove();
    void binMove();
    void dirtMove(int t);
    void clipperMove();
    void clip(int i);
    void sendHome(int t, std::function<void()> then);

    ManicureLook look_;
    std::array<eng::Sprite*, kNails> longNail_{};
    std::array<eng::Sprite*, kNails> tool4Dirt_{};
    std::array<eng::Sprite*, kNails> tool5Dirt_{};
    std::array<eng::Sprite*, kSpots> tool7Dirt_{};
    std::array<eng::Sprite*, kDesigns> subThumb_{};
    std::array<eng::Sprite*, 3> stripChild_{};
    std::array<eng::ParticleSystem*, kNails> nailSparkle_{};
    std::array<eng::ParticleSystem*, 2> nailDirtParticle_{};
    eng::Sprite* limbLayer_ = nullptr;
    eng::Sprite* oilyLayer_ = nullptr;
    eng::Sprite* hairLayer_ = nullptr;
    eng::Sprite* creamLayer_ = nullptr;
    eng::Sprite* bandageSprite_ = nullptr;
    eng::Sprite* itemPanel_ = nullptr;
    eng::ScrollView* itemScroll_ = nullptr;
    eng::Sprite* doneButton_ = nullptr;
    eng::Sprite* creamIconChild_ = nullptr;
    eng::Sprite* binChildTop_ = nullptr;
    eng::ParticleSystem* bubbleParticle_ = nullptr;
    eng::ParticleSystem* magicParticle_ = nullptr;
    eng::ParticleSystem* spongeParticle_ = nullptr;
};
