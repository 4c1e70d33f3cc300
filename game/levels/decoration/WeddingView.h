// Level 20, the wedding ceremony in the decorated mandap, on the tool
// scene: seven tools in six stages. The two garlands are dragged onto the
// groom and the bride (either garland to either, the groom first when the
// probe meets both places), the item onto its place before the couple;
// three taps start the ceremony pictures (CeremonyPopups); the last tool
// starts flower showers and brings up Done, the only way to the level end.
//
// Unlike the other tool scenes only touch-ended tests the input lock:
// touch-began and touch-moved act while it runs. Icons start at 150, 1500
// right of their slots; a placed garland's or the item's icon ends at 0, a
// tapped ceremony icon (and the shower icon after Done) at 254. A garland
// place that is hidden is still a target: its box counts whether shown or
// not. The garland and the item go back quietly when let go.
#pragma once

#include <array>
#include <memory>

#include "engine/ParticleSystem.h"
#include "engine/Sprite.h"
#include "levels/decoration/BuildCouple.h"
#include "levels/decoration/MandapSet.h"
#include "levels/spa/ToolScene.h"

class CeremonyPopups;

class WeddingView : public ToolScene {
public:
    static constexpr int kGroomGarland = 1;
    static constexpr int kBrideGarland = 2;
    static constexpr int kItem = 3;
    static constexpr int kHastMelap = 4;
    static constexpr int kMangalFera = 5;
    static constexpr int kSetho = 6;
    static constexpr int kShowers = 7;
    static constexpr int kMandapParts = MandapSet::kParts;
    static constexpr int kFlowerShowers = 3;
    // The held item is placed once the probe meets this rectangle (corner
    // at a design point, size in content units).
    static constexpr eng::Rect ItemTargetRect{255, 458, 130, 80};
    static constexpr eng::Vec2 kItemPlaceAt{307, 462};
    static constexpr eng::Vec2 kGarlandPlaceAt[2] = {{173, 590}, {467, 572}};  // the groom's, the bride's
    static constexpr eng::Vec2 kDoneAt{476, 180};
    // A held picture and the probe ride this far above the finger.
    static constexpr float kHandLift = 55;

    WeddingView();
    ~WeddingView() override;
    static eng::Ptr<eng::Scene> createScene();

    // 1-based; nullptr outside.
    eng::Sprite* garlandPlace(int k) const { return at(garlandPlace_, k); }
    eng::Sprite* mandapPart(int c) const { return at(mandapPart_, c); }
    eng::ParticleSystem* flowerShower(int k) const;
    eng::Sprite* getItemPlace() const { return itemPlace_; }
    eng::Sprite* getDoneButton() const { return doneButton_; }
    eng::Sprite* getSethoMark() const { return sethoMark_; }
    int getFlowerIndex() const { return flowerIndex_; }
    const Couple& couple() const { return couple_; }
    const MandapSet& mandap() const { return mandap_; }
    CeremonyPopups& popups() const { return *popups_; }

    // Touch-began and touch-moved never wait for the lock.
    bool onTouchesBegan(eng::Touch* touch) override;
    void onTouchesMoved(eng::Touch* touch) override;

protected:
    void buildLevel() override;

    void touchBegan(eng::Vec2 p) override;

    void iconEntered(int t) override;
    bool divertPick(int t, eng::Vec2 p) override;
    void setUpTool(int t, eng::Vec2 p) override;
    void carryRule(int t, eng::Vec2 p) override;
    void undoSetUp(int t) override;
    eng::Vec2 burstPoint(int t) override;
    void toolFinished(int t) override;

private:
    void buildMandap();
    void doneTap(eng::Vec2 p);
    // A garland icon at 255 under p, the groom's tried first; 0 for none.
    int garlandAt(eng::Vec2 p) const;
    // The first free place the probe meets, the groom's first; 0 for none.
    int freeGarlandPlace() const;
    void placeGarland(int t, int place);
    void nextShower();

    std::array<eng::Sprite*, kMandapParts> mandapPart_{};
    std::array<eng::Sprite*, 2> garlandPlace_{};
    std::array<eng::ParticleSystem*, kFlowerShowers> flowerShower_{};
    eng::Sprite* itemPlace_ = nullptr;
    eng::Sprite* doneButton_ = nullptr;
    eng::Sprite* sethoMark_ = nullptr;
    MandapSet mandap_;
    Couple couple_;
    std::unique_ptr<CeremonyPopups> popups_;
    int flowerIndex_ = 0;
    int placing_ = 0;  // the garland place being filled, while its finish runs
};
