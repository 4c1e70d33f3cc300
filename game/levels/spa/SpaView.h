// Level 1: the bride's face spa. Fifteen tools in eight stages: head towel,
// eyebrow trimmer, nose strip, cream jar, spa machine, shower, towel, cream
// tube, cotton, eye cleaner, fruit-mask brush, eye pads, shower, towel and
// steamer. The panel, stages, popups and plain rules are the tool scene's
// tables; the tools that work by themselves or by taps are scripted here.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "engine/ParticleSystem.h"
#include "engine/Sprite.h"
#include "levels/spa/ToolScene.h"

// ToolScene runs the touch cycle and calls the protected overrides below at fixed points:
// divertPick, then setUpTool as a tool is picked, carryRule on each move, undoSetUp on letting go,
// toolFinished at the finish and toolLanded when a picture is back on its icon. A tool number t in
// these hooks is 1-based and matches the order of the tool table.
class SpaView : public ToolScene {
public:
    static constexpr int kBrowHairs = 20;
    static constexpr int kPimples = 6;
    static constexpr int kAreas = 5;
    static constexpr int kDropsShown = 14;
    static constexpr eng::Vec2 kJarStand{548, 468};
    static constexpr eng::Vec2 kEyeHome{317, 743};

    SpaView();
    static eng::Ptr<eng::Scene> createScene();

    void onTouchesMoved(eng::Touch* touch) override;

    // 1-based; nullptr outside.
    eng::Sprite* browHair(int k) const { return at(browHair_, k); }
    // Numbers run from 1 to the array's size: pimple(1) is pimple_[0], pimple(6) is the last one,
    // and pimple(0) and pimple(7) give nullptr.
    eng::Sprite* pimple(int k) const { return at(pimple_, k); }
    eng::Sprite* pimpleCream(int k) const { return at(pimpleCream_, k); }
    eng::Sprite* creamArea(int k) const { return at(creamArea_, k); }
    eng::Sprite* foamArea(int k) const { return at(foamArea_, k); }
    eng::Sprite* eyeDirt(int k) const { return at(eyeDirt_, k); }
    eng::Sprite* eyeBubble(int k) const { return at(eyeBubble_, k); }
    eng::Sprite* faceDirt(int k) const { return at(faceDirt_, k); }
    eng::Sprite* eyePad(int k) const { return at(eyePad_, k); }
    eng::Sprite* iconPad(int k) const { return at(iconPad_, k); }
    eng::Sprite* eyeBall() const { return eyeBall_; }
    eng::Sprite* brideFace() const { return brideFace_; }
    eng::Sprite* brideHair() const { return brideHair_; }
    eng::Sprite* headTowel() const { return headTowel_; }
    eng::Sprite* noseDirt() const { return noseDirt_; }
    eng::Sprite* noseStrip() const { return noseStrip_; }
    eng::Sprite* fruitMask() const { return fruitMask_; }
    eng::Sprite* stripInsert() const { return stripInsert_; }
    eng::Sprite* brushInsert() const { return brushInsert_; }
    eng::ParticleSystem* spongeBubbles() const { return spongeBubbles_; }
    eng::ParticleSystem* cottonFluff() const { return cottonFluff_; }
    // The held picture of tool 4. The base fills its tool list only in buildContent, after
    // buildLevel, so this is nullptr until then.
    eng::Sprite* jar() const { return moveTool(4); }
    bool isJarHeld() const;
    int getNextPad() const { return nextPad; }

protected:
    // Runs before the base creates the panel, hints, targets and probe, so panelTool gives nullptr
    // here and hints() or targets() must not be used yet. Work that needs them belongs in
    // buildAfterPanel.
    void buildLevel() override;
    void buildAfterPanel() override;

    // These replace the base handlers, which route popup touches and call pick, carry and letGo. A
    // touch that should follow the common path has to be passed on to them.
    void touchBegan(eng::Vec2 p) override;
    void touchMoved(eng::Vec2 p) override;
    void touchEnded(eng::Vec2 p, TouchEnd how) override;

    // Returning true ends the pick before the icon is tagged as held, so the base carry and letGo
    // then ignore this finger.
    bool divertPick(int t, eng::Vec2 p) override;
    void setUpTool(int t, eng::Vec2 p) override;
    // Replaces the counting by table. A tool that relies on its count and threshold must still
    // reach ToolScene::carryRule.
    void carryRule(int t, eng::Vec2 p) override;
    eng::Node* rubArea(int t) override;
    // Called on letting go before the finish, not at the finish itself; what must also be undone
    // there belongs in toolFinished.
    void undoSetUp(int t) override;
    ScratchLook scratchLook(int t) override;
    eng::Vec2 burstPoint(int t) override;
    void toolFinished(int t) override;
    void toolLanded(int t, bool finished) override;
    void applyVariant(int t, int k) override;

private:
    void decoratePanel();

    void eyesShut();
    void eyesReopen();
    void startJarPulse();

    void towelOnHead(eng::Vec2 p);
    void trimmerMove();
    void runTrimmerPath(int brow);
    void trimmerBack();
    void stripMove();
    bool stripTap(eng::Vec2 p);
    bool jarTap(eng::Vec2 p);
    void jarMove(eng::Vec2 p);
    void jarLetGo();
    void machineMove(eng::Vec2 p);
    void showerMove(int t);
    void tubeMove();
    bool tubeTap(eng::Vec2 p);
    void cottonMove(eng::Vec2 p);
    void cleanerMove();
    void padMove();
    void steamerMove(int t);

    int nextPad = 1;
    int pimpleIndex = 0;
    // The sprite pointers below start as null and own nothing.
    std::array<eng::Sprite*, kBrowHairs> browHair_{};
    std::array<eng::Sprite*, kPimples> pimple_{};
    std::array<eng::Sprite*, kPimples> pimpleCream_{};
    std::array<eng::Sprite*, kAreas> creamArea_{};
    std::array<eng::Sprite*, kAreas> foamArea_{};
    std::array<eng::Sprite*, 2> eyeDirt_{};
    std::array<eng::Sprite*, 2> eyeBubble_{};
    std::array<eng::Sprite*, 2> faceDirt_{};
    std::array<eng::Sprite*, 2> eyePad_{};
    std::array<eng::Sprite*, 2> iconPad_{};
    eng::Sprite* eyeWhites_ = nullptr;
    eng::Sprite* eyeBall_ = nullptr;
    eng::Sprite* brideFace_ = nullptr;
    eng::Sprite* brideHair_ = nullptr;
    eng::Sprite* headTowel_ = nullptr;
    eng::Sprite* noseDirt_ = nullptr;
    eng::Sprite* noseStrip_ = nullptr;
    eng::Sprite* fruitMask_ = nullptr;
    eng::Sprite* stripInsert_ = nullptr;
    eng::Sprite* brushInsert_ = nullptr;
    eng::ParticleSystem* spongeBubbles_ = nullptr;
    eng::ParticleSystem* cottonFluff_ = nullptr;
};
