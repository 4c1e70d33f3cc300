// Levels 7 and 8: the haldi of the bride and of the groom, one scene on two
// tables. Four tools in three stages: the shower wets the figure and the
// towel dries it; the bowl's first tap opens the paste popup (three pours
// and a stir), then the leaf popup, and the chosen leaf paints the paste on;
// the wet cotton wipes it off and ends the level. The leaf and the cotton
// scratch off snapshots over one paste layer: the leaf's is the bare figure
// over the paste, the cotton's the paste over the bare figure.
//
// While `popupsOpen()` (from the paste popup's opening until the leaf popup
// closes) the touches go to the popups only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Sprite.h"
#include "levels/spa/ToolScene.h"

class PastePopup;
class LeafPopup;

// What differs between the bride's and the groom's haldi.
struct HaldiLook {
    std::string className;  // also the analytics name
    std::string figureImage;
    eng::Vec2 figureAt;
    std::string eyesImage;
    eng::Vec2 eyesAt;
    std::string pasteImage;  // the paste over the figure, at figureAt
    // The drops and the check points stand on the same points.
    std::vector<eng::Vec2> points;
    int dropsShown = 0;  // the shower is done at this drop
    int pointsMet = 0;   // the leaf and the cotton are done at this point
    bool starsOnLevelLayer = false;  // the level-end falling stars
    bool leavesAnnounce = false;     // each leaf plays "Tool Entry & Exit 1.mp3" as it comes in
};

class HaldiScene : public ToolScene {
public:
    static constexpr int kShower = 1;
    static constexpr int kTowel = 2;
    static constexpr int kLeaf = 3;  // the bowl's tool: the popups first, then the leaf
    static constexpr int kCotton = 4;
    // The tap hint on the bowl once it has come in, and how long the bowl's
    // stage keeps input locked.
    static constexpr eng::Vec2 kBowlHintAt{321, 154};
    static constexpr float kBowlStageLock = 1.7f;

    ~HaldiScene() override;

    eng::Sprite* haldiFigure() const { return haldiFigure_; }
    eng::Sprite* haldiLayer() const { return haldiLayer_; }
    eng::Sprite* bowlLeaf() const { return iconPart(kLeaf); }
    PastePopup& pastePopup() const { return *paste_; }
    LeafPopup& leafPopup() const { return *leaves_; }
    bool popupsOpen() const { return popupOpen; }
    bool isPasteStarted() const { return pasteStarted; }
    const HaldiLook& look() const { return look_; }

protected:
    explicit HaldiScene(HaldiLook look);

    void buildLevel() override;
    void buildAfterPanel() override;

    void touchBegan(eng::Vec2 p) override;
    void touchMoved(eng::Vec2 p) override;
    void touchEnded(eng::Vec2 p, TouchEnd how) override;

    bool divertPick(int t, eng::Vec2 p) override;
    eng::Node* rubArea(int t) override;
    ScratchLook scratchLook(int t) override;
    eng::Vec2 burstPoint(int t) override;
    void stageEntered(int stage) override;

private:
    friend class PastePopup;
    friend class LeafPopup;

    // The paste is done and its popup has gone up: choose a leaf.
    void pasteMixed();
    // A leaf is chosen and its popup has gone: the bowl gives the leaf.
    void leafChosen();
    // The touch in a popup's own units, as the finger is (not raised).
    eng::Vec2 touchIn(const eng::Node* popup) const;
    // A popup: a layer on this one, scaled as the content and waiting above
    // the screen, with its dim (clear) and its board.
    struct PopupBoard {
        eng::Node* layer;
        eng::Sprite* dim;
    };
    PopupBoard addPopup(const std::string& board);
    static constexpr float kPopupWaitingY = 2000;
    // Where a popup stands once it has slid in.
    static eng::Vec2 popupShownAt();

    HaldiLook look_;
    eng::Sprite* haldiFigure_ = nullptr;
    eng::Sprite* haldiLayer_ = nullptr;
    std::unique_ptr<PastePopup> paste_;
    std::unique_ptr<LeafPopup> leaves_;

protected:
    bool popupOpen = false;
    bool pasteStarted = false;
};
