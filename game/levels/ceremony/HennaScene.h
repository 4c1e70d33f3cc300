// Levels 9 and 10: henna on the bride's hand and on her foot, one play on
// two looks. The shower wets the skin and the towel dries it; a design is
// chosen in a ten-page book and accepted with Done; the henna cone draws its
// first layer, the lemon its second, and the cotton is rubbed over the
// design to end the level. Each level gives its art and points in a
// HennaLook.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/Label.h"
#include "engine/ParticleSystem.h"
#include "engine/Sprite.h"
#include "levels/spa/ToolScene.h"

struct HennaLook {
    std::string className;  // also the analytics name
    std::string limbImage;
    eng::Vec2 limbAt;  // the limb and both design layers
    std::string designPattern1, designPattern2;  // "%d" is the page
    std::string thumbPattern;                    // the book's thumbnail of a page
    std::string turnPageImage;
    std::vector<eng::Vec2> waterDrops;
    int showerThreshold = 0;  // drops shown; the towel wipes every drop
    std::vector<eng::Vec2> checkPoints;
    bool doneHidesAtOnce = false;  // else Done hides, and the cone opens, a moment later
};

class HennaScene : public ToolScene {
public:
    enum Tool { Shower = 1, Towel, Book, Cone, Lemon, Cotton };
    static constexpr int kPages = 10;
    // The cone, the lemon and the cotton are done at this many check points.
    static constexpr int kDesignThreshold = 35;
    // How long a page turn locks input.
    static constexpr float kTurnLock = 1.0f;
    // How long Done stays up after its tap in the levels that wait.
    static constexpr float kDoneLinger = 0.5f;
    // The stage-2 entry keeps input locked this long, then shows the hint.
    static constexpr float kBookHintDelay = 2.5f;
    static constexpr eng::Vec2 kBookHintAt{159, 163};
    static constexpr eng::Vec2 kDoneAt{256, 67};

    eng::Sprite* limbFigure() const { return limbFigure_; }
    // 1 the cone's layer, 2 the lemon's; nullptr outside.
    eng::Sprite* designLayer(int i) const { return at(designLayer_, i); }
    eng::Sprite* bookThumb() const { return bookThumb_; }
    eng::Label* pageLabel() const { return pageLabel_; }
    eng::Sprite* pageTurn() const { return pageTurn_; }
    eng::ParticleSystem* pageTurnBurst() const { return pageTurnBurst_; }
    eng::Sprite* doneButton() const { return doneButton_; }
    eng::Sprite* coneInBox() const { return iconPart(Cone); }
    eng::Sprite* lemonHalf() const { return iconPart(Lemon); }
    eng::Sprite* cottonBall() const { return iconPart(Cotton); }
    eng::ParticleSystem* cottonBubbles() const { return cottonBubbles_; }
    int getDesignPage() const { return designPage; }
    const HennaLook& look() const { return look_; }

    // The animation of the picture of a tool whose rub sound plays.
    static eng::ActionPtr RubSqueeze();

protected:
    explicit HennaScene(HennaLook look);

    void buildLevel() override;
    void buildAfterPanel() override;

    void touchBegan(eng::Vec2 p) override;

    bool divertPick(int t, eng::Vec2 p) override;
    void carryRule(int t, eng::Vec2 p) override;
    eng::Node* rubArea(int t) override;
    void rubPlayed(int t) override;
    void undoSetUp(int t) override;
    ScratchLook scratchLook(int t) override;
    eng::Vec2 burstPoint(int t) override;
    void toolFinished(int t) override;
    void stageEntered(int stage) override;

    int designPage = 1;

private:
    eng::Sprite* addIconChild(int t, const std::string& image);
    void buildBook();

    void turnPage();
    void pageTurned();
    bool pressDone(eng::Vec2 p);

    HennaLook look_;
    eng::Sprite* limbFigure_ = nullptr;
    std::array<eng::Sprite*, 2> designLayer_{};
    eng::Sprite* bookThumb_ = nullptr;
    eng::Label* pageLabel_ = nullptr;
    eng::Sprite* pageTurn_ = nullptr;
    eng::ParticleSystem* pageTurnBurst_ = nullptr;
    eng::Sprite* doneButton_ = nullptr;
    eng::ParticleSystem* cottonBubbles_ = nullptr;
};
