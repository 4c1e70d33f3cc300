// The tool scene every spa, grooming, haldi and henna level is played in:
// the bottom panel of tool icons that slide in by stage, the open icon's
// pulse, picking a tool, carrying it with its invisible hit probe, letting
// it go and finishing it, on tables of tools and stages. A level gives its
// tables in a ToolSceneSetup and scripts its special tools in the hooks.
//
// Icon opacity is the tool's state: 255 open (the only one that may be
// picked), 254 on the panel, 150 finished. Tag 1 on the current icon means
// the finger holds its tool.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/Action.h"
#include "engine/Sprite.h"
#include "levels/LevelHelpers.h"
#include "levels/LevelScene.h"
#include "levels/spa/ChoicePopup.h"
#include "levels/spa/FaceEyes.h"
#include "levels/spa/ScratchReveal.h"
#include "levels/spa/ToolHints.h"
#include "levels/spa/ToolTargets.h"

// How a held tool goes back when the finger lets go before it is done.
enum class LetGo {
    FlyBack,        // locks 0.8 s and flies to its slot, where its icon then pulses
    QuietSnapBack,  // icon back at once, pulsing; no sound, no lock
    SnapBack,       // icon back at once, pulsing, with "Panel Exit.mp3"
};

// What a tool counts while it is carried.
enum class ToolCount {
    Scripted,     // the level's own rule (carryRule)
    CheckPoints,  // unmet check points the probe meets
    ShowDrops,    // hidden drops the probe meets, shown; at the threshold all show
    WipeDrops,    // visible drops the probe meets, hidden as wiped
    Moves,        // move events while held
};

enum class ToolAdvance {
    NextTool,
    NextStage,
    LevelComplete,
    ByLevel,  // nothing here: the level advances by its own rule after the finish
};

// When the advance runs after a finish.
enum class AdvanceWhen {
    AtOnce,
    AfterReturn,  // once the hand-held picture is back on its icon
    AfterLock,    // after a lock of `advanceDelay` on the background
};

// A picture that sits on a tool's icon and goes into the hand with the tool.
struct IconPart {
    std::string image;
    eng::Vec2 offset;  // from the icon's centre, in the icon's own units
};

struct ToolSpec {
    std::string panelImage;
    std::string moveImage;  // empty: a tap tool, with no picture in the hand
    eng::Vec2 slot;
    eng::Vec2 pickOffset{0, 0};
    eng::Vec2 moveOffset{0, 50};
    eng::Vec2 probeOffset{0, 50};
    float probeScale = 0;  // 0 leaves the probe's scale as it is
    std::string loopSound;  // looped while held; all effects stop on release and at the finish
    std::string rubSound;  // a drop count rubs only in a move that shows or wipes a drop
    float rubGap = 0;
    bool shutsEyes = false;
    ToolCount count = ToolCount::Scripted;
    int threshold = 0;
    std::optional<eng::Vec2> strokeOffset;  // a scratch-off tool
    int popup = 0;  // 1-based popup of ToolSceneSetup::popups shown at the first pick
    int usedOpacity = 150;
    // Finish: all effects stop before the burst and the praise (a looping
    // tool's always do).
    bool stopsEffectsAtFinish = true;
    bool iconStaysHidden = false;  // finish: the icon is not shown again
    bool returnsToIcon = false;  // finish: flies to its icon instead of vanishing; the icon shows as it lands
    bool eyesOpenOnReturn = false;  // returnsToIcon: the eyes reopen as it lands, not at the finish
    ToolAdvance advance = ToolAdvance::NextTool;
    AdvanceWhen when = AdvanceWhen::AtOnce;
    float stageDelay = 0.5f;    // NextStage: the next icon opens this long after
    float advanceDelay = 0;     // AfterLock
    bool opensNextStage = true;  // NextStage opens the next icon
    bool iconStaysAtPick = false;  // the icon keeps showing while its tool is held
    bool movesProbe = true;  // false: the probe stays where it is while carried
    // Hidden while the tool is held; back on the icon when the tool is let
    // go or, finished, once it is home.
    std::optional<IconPart> iconPart;
    std::optional<int> moveZ;  // the held picture's z; absent: the scene's moveToolZ
    bool letGoStopsEffects = false;  // letting go stops every effect, not only the loop
};

struct StageExit {
    int tool = 0;
    std::optional<float> y;  // absent: its own slot's y
    bool squash = false;     // ends with a Squash
};

struct StageEntry {
    int tool = 0;
    float delay = 0;
    bool sound = true;  // "Panel Entry.mp3" before the slide
    float duration = 0.5f;
    bool callsBack = false;  // iconEntered(tool) at the end of the entry
};

struct Stage {
    std::vector<StageExit> leaving;
    std::vector<StageEntry> entering;
    bool soundAtStart = false;  // one "Panel Entry.mp3" as the stage starts
};

// Tool t's icon slides in after `delay`, to the "Panel Entry.mp3" sound.
StageEntry comesIn(int tool, float delay);
// A stage whose leaving icons all slide out at the design height y.
Stage stageLeavingAt(float y, const std::vector<int>& leaving, std::vector<StageEntry> entering);

struct PopupSpec {
    std::string board;
    std::array<std::string, ChoicePopup::kChoices> choices;
};

struct EyesSpec {
    std::string image;
    eng::Vec2 at;
    int z = 0;
};

struct ToolSceneSetup {
    std::string bottomPanelImage = "sv_Bottom_Panel.png";
    eng::Vec2 bottomPanelAt{320, 42};
    int bottomPanelZ = 5;
    int iconStartOpacity = 254;
    float iconStartOffsetX = 1500;  // icons wait this far right of their slots
    int moveToolZ = 15;
    eng::Vec2 probeAt{310, 599};  // where the invisible probe waits until a tool moves it
    int probeZ = -50;
    bool probeScaleResetAtPick = false;
    LetGo letGo = LetGo::FlyBack;
    bool snapBackLocks = false;  // SnapBack locks input 0.8 s first
    std::vector<ToolSpec> tools;  // tool t is tools[t - 1]
    std::vector<Stage> stages;    // stage s is stages[s - 1]; a stage beyond moves nothing
    std::vector<eng::Vec2> checkPoints;
    std::vector<eng::Vec2> waterDrops;
    int maskZ = 2;
    int ringZ = 5;
    std::optional<EyesSpec> eyes;
    std::vector<PopupSpec> popups;
    bool burstsOnLevelLayer = false;
    bool fallingStarsOnLevelLayer = false;
};

class ToolScene : public LevelScene {
public:
    static constexpr float kExitX = -1000;
    // The action that slides an icon in to its slot at a stage's start.
    static constexpr int kTagEntrySlide = 101;

    // 1-based; nullptr outside the table (and moveTool for a tap tool).
    eng::Sprite* panelTool(int t) const;
    eng::Sprite* moveTool(int t) const;
    const ToolSpec* toolSpec(int t) const;
    eng::Sprite* getHitProbe() const { return hitProbe; }
    eng::Sprite* getBottomPanel() const { return bottomPanel; }
    ToolTargets& targets() const { return *targets_; }
    ToolHints& hints() const { return *hints_; }
    ScratchReveal& scratch() const { return *scratch_; }
    FaceEyes* eyes() const { return eyes_.get(); }
    // 1-based; nullptr outside.
    ChoicePopup* popup(int i) const;
    // The picture on tool t's icon; nullptr when it has none.
    eng::Sprite* iconPart(int t) const;
    int getCurrentTool() const { return currentTool; }
    int getToolStage() const { return toolStage; }
    int getProgress() const { return progressCount; }
    bool isHeld() const;
    bool isPopupOpen() const { return popupTool_ != 0; }

    void ToolEnter() override;
    void WhichToolOpen() override;
    void NextTool();
    void NextStage(float delay, bool openNext = true);

    // The pulse of the one icon that may be picked; it carries kOpenPulseTag.
    static eng::Ptr<eng::Action> OpenPulse();
    // Runs OpenPulse on `icon` unless it already runs one: an icon opened
    // twice still pulses once.
    static void startOpenPulse(eng::Node* icon);
    static constexpr int kOpenPulseTag = 0x0b;

protected:
    ToolScene(LevelFrame frame, ToolSceneSetup setup);

    // Node k (1-based) of a level's row of sprites; nullptr outside the row.
    template <size_t N>
    static eng::Sprite* at(const std::array<eng::Sprite*, N>& nodes, int k) {
        return level_helpers::at(nodes, k);
    }
    // A sprite of the level's art at a design point on the game layer.
    eng::Sprite* addArt(const std::string& image, eng::Vec2 at, int z = 0);
    // The table's closed eyes, added now: a level with eyes calls this in
    // buildLevel where they come in its drawing order, so that art added
    // later at the same z (eye pads) draws over them. Without the call they
    // go over all of the level's art.
    void addEyes();

    // Builds the panel, targets, hints, mask and bursts around the level's
    // own content (buildLevel).
    void buildContent() final;
    // The level's figure and props, before the panel is built.
    virtual void buildLevel() {}
    // The level's own additions once the panel, targets, hints, popups and
    // bursts are built.
    virtual void buildAfterPanel() {}

    void touchBegan(eng::Vec2 p) override;
    void touchMoved(eng::Vec2 p) override;
    void touchEnded(eng::Vec2 p, TouchEnd how) override;

    // The steps of a touch, for levels that order their handlers otherwise.
    // True when the open icon was under p and took the tap.
    bool pick(eng::Vec2 p);
    void carry(eng::Vec2 p);
    void letGo();
    // The seven steps of a finished tool.
    void finishTool(int t);
    // A finished tool's picture that leaves by itself: it loses the finger
    // and its icon dims; after 0.5 s it flies off with "Tool Entry & Exit
    // 1.mp3", in 0.5 s to `to` (and is parked there after when `park`); as
    // it arrives its icon shows again, still, the count starts afresh and
    // `then` runs.
    void sendOff(int t, eng::Vec2 to, bool park, std::function<void()> then);
    // How a target ramps under the probe, towards 255 or towards 0.
    enum class Ramp { Fill, Fade };
    // One move over ramped targets, target k marked by ring k: each target
    // still on its way that the probe meets loses its ring and ramps by
    // `step`; one that gets there bursts and counts. True when the probe met
    // any target still on its way (for the rub sound).
    bool rampTargets(std::span<eng::Sprite* const> targets, Ramp ramp, int step);

    // --- hooks for what a level scripts by hand ---
    // A tap on the open icon the level takes instead of a pick.
    virtual bool divertPick(int /*t*/, eng::Vec2 /*p*/) { return false; }
    // The level's own set-up of a picked tool, after the table's.
    virtual void setUpTool(int /*t*/, eng::Vec2 /*p*/) {}
    // One move of a held tool, after the tool and probe have moved. The
    // default counts by the table and finishes the tool at its threshold.
    virtual void carryRule(int t, eng::Vec2 p);
    // Where the probe rubs for the rub sound; nullptr: wherever it goes.
    virtual eng::Node* rubArea(int /*t*/) { return nullptr; }
    // The rub sound of tool t has just played (the gap had run out).
    virtual void rubPlayed(int /*t*/) {}
    // The level's undoing of its set-up when the tool is let go, after the
    // skeleton has closed the rings and parked the arrows.
    virtual void undoSetUp(int /*t*/) {}
    // A scratch-off tool's look before it, and what to show beneath.
    struct ScratchLook {
        std::vector<eng::Node*> before;
        std::function<void()> reveal;
    };
    virtual ScratchLook scratchLook(int /*t*/) { return {}; }
    // Where the finished tool's burst goes; the probe by default.
    virtual eng::Vec2 burstPoint(int t);
    // The level's clean-up at a tool's finish (its particles, its layers),
    // after the skeleton's own (eyes, scratch texture, rings and arrows)
    // and before all effects stop for the burst and the praise.
    virtual void toolFinished(int /*t*/) {}
    // The tool's picture is back on its icon: after a fly-back, or after a
    // finished tool's flight home (`finished`), before any advance.
    virtual void toolLanded(int /*t*/, bool /*finished*/) {}
    // The level's further step once a stage has started to enter.
    virtual void stageEntered(int /*stage*/) {}
    virtual void iconEntered(int /*t*/) {}
    // The variant k (1..6) of tool t was chosen in its popup.
    virtual void applyVariant(int /*t*/, int /*k*/) {}

    int progressCount = 0;
    eng::Sprite* bottomPanel = nullptr;
    eng::Sprite* hitProbe = nullptr;
    const ToolSceneSetup& setup() const { return setup_; }

private:
    void advance(int t);
    // Rings hidden and arrows parked: a tool let go or finished leaves no
    // hint behind.
    void closeHints();
    void openPopupFor(int t);
    void choosePopup(int t, int k);

    ToolSceneSetup setup_;
    std::vector<eng::Sprite*> panelTools_;
    std::vector<eng::Sprite*> moveTools_;
    std::vector<eng::Sprite*> iconParts_;  // nullptr where a tool has none
    std::vector<bool> choiceMade_;
    std::unique_ptr<ToolTargets> targets_;
    std::unique_ptr<ToolHints> hints_;
    std::unique_ptr<ScratchReveal> scratch_;
    std::unique_ptr<FaceEyes> eyes_;
    std::vector<std::unique_ptr<ChoicePopup>> popups_;
    int popupTool_ = 0;  // the tool whose popup is open
};
