/*
 * Turns a HaldiLook into the frame, tools and stages that ToolScene plays, and adds what is
 * particular to the haldi: the paste layer and two popups. The bowl's first pick is diverted to
 * the paste popup, which is followed by the leaf popup; popupOpen sends touches to the popups
 * until leafChosen() gives them back to the tools. The leaf and the cotton then work on the same
 * paste layer, one uncovering it and the other clearing it away.
 */
#include "levels/ceremony/HaldiScene.h"

#include <utility>

#include "engine/Director.h"
#include "frame/Globals.h"
#include "levels/LevelHelpers.h"
#include "levels/ceremony/CeremonyTools.h"
#include "levels/ceremony/LeafPopup.h"
#include "levels/ceremony/PastePopup.h"

using level_helpers::addSprite;
using level_helpers::design;

namespace {

using eng::Vec2;

constexpr Vec2 kBowlSlot{306, 128};
constexpr Vec2 kBurstBeside{100, 0};  // the tool bursts go this far right of the figure
constexpr float kScratchProbeScale = 3;
constexpr int kPopupZ = 5;

// A scratch-off tool over the figure: the leaf paints, the cotton wipes.
ToolSpec scratchTool(ToolSpec t, int pointsMet, Vec2 moveOffset, Vec2 probeOffset, Vec2 strokeOffset) {
    t.moveOffset = moveOffset;
    t.probeOffset = probeOffset;
    // Both callers pass equal probe and stroke offsets, which keeps the spot that meets check
    // points on the spot that is scratched.
    t.strokeOffset = strokeOffset;
    t.probeScale = kScratchProbeScale;
    return ceremony::figureRub(t, "cotton rub.mp3", pointsMet);
}

std::vector<ToolSpec> haldiTools(const HaldiLook& look) {
    ToolSpec shower = ceremony::shower(look.dropsShown);
    ToolSpec towel = ceremony::towel(int(look.points.size()));
    ToolSpec bowl;
    bowl.panelImage = "GirlHaldi_Pnl_HaldiBowl.png";
    bowl.moveImage = "GirlHaldi_Move_Leaf_1.png";  // the chosen leaf's picture replaces it
    bowl.slot = kBowlSlot;
    bowl.iconPart = IconPart{"GirlHaldi_Pnl_Leaf.png", {50, 30}};
    // The leaf starts as a copy of the bowl's spec, so the bowl's icon is what stands on the panel
    // for this tool.
    ToolSpec leaf = scratchTool(bowl, look.pointsMet, {0, 50}, {-50, 50}, {-50, 50});
    leaf.advance = ToolAdvance::NextStage;
    leaf.stageDelay = 1.0f;
    ToolSpec cotton = scratchTool(ceremony::cotton(kBowlSlot), look.pointsMet, {0, 0}, {0, 50}, {0, 50});
    cotton.advance = ToolAdvance::LevelComplete;
    // The order must match kShower to kCotton, which number the tools from 1.
    std::vector<ToolSpec> tools{shower, towel, leaf, cotton};
    // The vector holds copies, so the flag is set on its elements; setting it on the named specs
    // after this point would change nothing.
    for (ToolSpec& t : tools) t.shutsEyes = true;
    return tools;
}

ToolSceneSetup haldiSetup(const HaldiLook& look) {
    ToolSceneSetup s;
    s.iconStartOffsetX = 1000;
    s.probeScaleResetAtPick = true;
    s.letGo = LetGo::SnapBack;
    s.snapBackLocks = true;
    s.tools = haldiTools(look);
    // Leaving icons go out at their own slot's height.
    s.stages = {
        Stage{{}, {StageEntry{HaldiScene::kShower, 0.3f}, StageEntry{HaldiScene::kTowel, 0.6f}}},
        Stage{{StageExit{HaldiScene::kShower, std::nullopt, false}, StageExit{HaldiScene::kTowel, std::nullopt, false}}, {StageEntry{HaldiScene::kLeaf, 1.0f}}},
        Stage{{StageExit{HaldiScene::kLeaf, std::nullopt, false}}, {StageEntry{HaldiScene::kCotton, 1.0f}}},
    };
    s.checkPoints = look.points;
    s.waterDrops = look.points;
    s.eyes = EyesSpec{look.eyesImage, look.eyesAt, 4};
    s.burstsOnLevelLayer = true;
    s.fallingStarsOnLevelLayer = look.starsOnLevelLayer;
    return s;
}

LevelFrame haldiFrame(const HaldiLook& look) {
    LevelFrame frame;
    frame.className = look.className;
    frame.analyticsName = look.className;
    frame.backgroundImage = "GirlHaldi_Background.png";
    return frame;
}

}  // namespace

// The base is initialised first, so both helpers read the look while it is whole; the move into
// look_ comes last.
HaldiScene::HaldiScene(HaldiLook look) : ToolScene(haldiFrame(look), haldiSetup(look)), look_(std::move(look)) {}

// Defined here, where PastePopup and LeafPopup are complete types, as the unique_ptr members need
// in order to delete them.
HaldiScene::~HaldiScene() = default;

void HaldiScene::buildLevel() {
    haldiFigure_ = addArt(look_.figureImage, look_.figureAt);
    // Added after the figure, so that it draws over it.
    haldiLayer_ = addArt(look_.pasteImage, look_.figureAt);
    // Stays hidden until the leaf's scratch look shows it, so the shower and the towel work on the
    // bare figure.
    haldiLayer_->setVisible(false);
}

void HaldiScene::buildAfterPanel() {
    ceremony::hangShowerSpray(moveTool(kShower));
    ceremony::hangCottonDrip(moveTool(kCotton));
    paste_ = std::make_unique<PastePopup>(*this);
    leaves_ = std::make_unique<LeafPopup>(*this);
}

// ---------------------------------------------------------------- popups

HaldiScene::PopupBoard HaldiScene::addPopup(const std::string& board) {
    auto layer = eng::Layer::create();
    layer->setScale(gameLayer->getScale());
    layer->setPosition(GameLayerPositionX, kPopupWaitingY);
    addChild(layer, kPopupZ);
    eng::Sprite* dim = addSprite(layer.get(), "Transprant.png", design(320, 568));
    // Added before the board, so the board draws over it.
    dim->setOpacity(0);
    addSprite(layer.get(), board, design(320, 568));
    return {layer.get(), dim};
}

eng::Vec2 HaldiScene::popupShownAt() { return {GameLayerPositionX, 3 * LongdeviceScaleYDiff}; }

// ---------------------------------------------------------------- touches

eng::Vec2 HaldiScene::touchIn(const eng::Node* popup) const { return popup->convertToNodeSpace(convertToWorldSpace(touchPoint)); }

// p is in the content layer's space and serves the tools; a popup gets the stored touchPoint
// converted to its own space instead. The paste popup takes touches until it is done, then the
// leaf popup does.
void HaldiScene::touchBegan(Vec2 p) {
    if (!popupOpen) {
        pick(p);
        return;
    }
    if (!paste_->isDone()) paste_->touchBegan(touchIn(paste_->layer()));
    else leaves_->touchBegan(touchIn(leaves_->layer()));
}

void HaldiScene::touchMoved(Vec2 p) {
    // Moves and releases go to the paste popup while either popup is open; the leaf popup is
    // handed just the start of a touch.
    if (popupOpen) paste_->touchMoved(touchIn(paste_->layer()));
    else carry(p);
}

// A cancel lets go as a lift does: no tap waits on the end of a touch here.
void HaldiScene::touchEnded(Vec2, TouchEnd) {
    if (popupOpen) paste_->touchEnded();
    else letGo();
}

bool HaldiScene::divertPick(int t, Vec2) {
    // Diverts the bowl's first pick. With pasteStarted set, a later pick returns false here and
    // goes on as an ordinary pick of the leaf.
    if (t != kLeaf || pasteStarted) return false;
    eng::Sprite* bowl = panelTool(kLeaf);
    bowl->stopAllActions();
    // An action stopped part way leaves the scale it had reached, so the icon is put back to full
    // size.
    bowl->setScale(1);
    hints().hideTapHint();
    popupOpen = true;
    pasteStarted = true;
    paste_->open();
    return true;
}

// popupOpen stays true between the two popups, so no touch reaches the tools while one replaces
// the other.
void HaldiScene::pasteMixed() { leaves_->open(); }

void HaldiScene::leafChosen() {
    popupOpen = false;
    // Full opacity marks the bowl as the icon that reacts, so the next touch on it can pick up the
    // leaf.
    panelTool(kLeaf)->setOpacity(kOpacityOpen);
}

// ---------------------------------------------------------------- tools

eng::Node* HaldiScene::rubArea(int t) { return t == kLeaf || t == kCotton ? haldiFigure_ : nullptr; }

ToolScene::ScratchLook HaldiScene::scratchLook(int t) {
    // The paste layer is still hidden when the snapshot is drawn, so the snapshot shows the bare
    // figure; the callback then shows the paste beneath it, and scratching uncovers it.
    if (t == kLeaf) return {{haldiLayer_, haldiFigure_}, [this] { haldiLayer_->setVisible(true); }};
    // The reverse for the cotton: the snapshot holds the paste, the layer itself is then hidden,
    // and scratching uncovers the bare figure.
    return {{haldiLayer_}, [this] { haldiLayer_->setVisible(false); }};
}

// For the groom, whose figure stands at (310, 670), the burst is at (410, 670).
eng::Vec2 HaldiScene::burstPoint(int) { return haldiFigure_->getPosition() + kBurstBeside; }

void HaldiScene::stageEntered(int stage) {
    if (stage != 2) return;
    // The bowl starts to come in at 1.0 s and the lock lasts 1.7 s, so the hint appears 0.7 s
    // after that start, just as input opens.
    LockInput(kBowlStageLock, [this] { hints().showTapHint(design(kBowlHintAt)); });
}
