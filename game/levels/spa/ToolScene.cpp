/*
 * Plays a level as a series of tools worked one after another, driven by the tables in setup_.
 * buildContent turns each tool row into an icon and, where given, a held picture and an icon part;
 * ToolEnter slides a stage's icons and WhichToolOpen opens the current one. A touch passes through
 * pick, carry and letGo. carryRule raises progressCount until finishTool puts the tool away, and
 * advance then moves to the next tool, the next stage or the level's end. currentTool, toolStage
 * and progressCount tie these steps together.
 */
#include "levels/spa/ToolScene.h"

#include <utility>

#include "engine/Action.h"
#include "engine/Audio.h"
#include "frame/Globals.h"
#include "frame/Placement.h"
#include "frame/SettingPanel.h"
#include "levels/LevelHelpers.h"
#include "platform/Analytics.h"

using level_helpers::design;
using level_helpers::play;
using level_helpers::stopEffects;

namespace {

constexpr float kStageAnnounceGap = 0.5f;
// Longer than the 0.5 s flight of kReturnSeconds, so input stays locked until the picture has
// landed and its icon is back.
constexpr float kFlyBackLock = 0.8f;
constexpr float kReturnSeconds = 0.5f;
constexpr float kSendOffWait = 0.5f;  // a finished tool rests this long before it leaves

}  // namespace

StageEntry comesIn(int tool, float delay) {
    StageEntry e;
    e.tool = tool;
    e.delay = delay;
    return e;
}

Stage stageLeavingAt(float y, const std::vector<int>& leaving, std::vector<StageEntry> entering) {
    Stage s;
    for (int t : leaving) s.leaving.push_back(StageExit{t, y, false});
    s.entering = std::move(entering);
    return s;
}

ToolScene::ToolScene(LevelFrame frame, ToolSceneSetup setup) : LevelScene(std::move(frame)), setup_(std::move(setup)) {}

eng::Sprite* ToolScene::addArt(const std::string& image, eng::Vec2 at, int z) {
    return level_helpers::addSprite(gameLayer, image, design(at), z);
}

// Does nothing when the eyes exist already, so buildContent can call it again after a buildLevel
// that has added them in its own drawing order.
void ToolScene::addEyes() {
    if (setup_.eyes && !eyes_)
        eyes_ = std::make_unique<FaceEyes>(gameLayer, setup_.eyes->image, setup_.eyes->at, setup_.eyes->z);
}

eng::Sprite* ToolScene::panelTool(int t) const { return level_helpers::at(panelTools_, t); }
eng::Sprite* ToolScene::moveTool(int t) const { return level_helpers::at(moveTools_, t); }

// The pointer leads into setup_, which lives as long as the scene. Callers here dereference it
// unchecked once they know that tool t has an icon, since both come from the same table.
const ToolSpec* ToolScene::toolSpec(int t) const {
    if (t < 1 || t > int(setup_.tools.size())) return nullptr;
    return &setup_.tools[size_t(t - 1)];
}

eng::Sprite* ToolScene::iconPart(int t) const {
    if (t < 1 || t > int(iconParts_.size())) return nullptr;
    return iconParts_[size_t(t - 1)];
}

ChoicePopup* ToolScene::popup(int i) const {
    if (i < 1 || i > int(popups_.size())) return nullptr;
    return popups_[size_t(i - 1)].get();
}

// Looks at the current tool alone. Once a finish clears the tag, the rest of the same touch is
// ignored by carry and letGo.
bool ToolScene::isHeld() const {
    eng::Sprite* icon = panelTool(currentTool);
    return icon && icon->getTag() == kTagInHand;
}

// One round lasts 3 s: 0.5 s up to 1.1, 0.5 s back to 1.0 and 2 s of rest. The tag sits on the
// outer endless action, the one startOpenPulse looks up on the icon.
eng::Ptr<eng::Action> ToolScene::OpenPulse() {
    auto pulse = eng::Forever(eng::Seq(eng::EaseBackOut::create(eng::ScaleTo::create(0.5f, 1.1f)),
                                       eng::ScaleTo::create(0.5f, 1.0f), eng::Delay(2)));
    pulse->setTag(kOpenPulseTag);
    return pulse;
}

void ToolScene::startOpenPulse(eng::Node* icon) {
    if (!icon->getActionByTag(kOpenPulseTag)) icon->runAction(OpenPulse());
}

void ToolScene::buildContent() {
    // The level's art goes in first, so that panel parts added later at the same z draw over it.
    buildLevel();

    auto panel = eng::Sprite::create(setup_.bottomPanelImage);
    panel->setPosition(designPoint(setup_.bottomPanelAt.x, setup_.bottomPanelAt.y));
    gameLayer->addChild(panel, setup_.bottomPanelZ);
    bottomPanel = panel.get();

    for (const ToolSpec& spec : setup_.tools) {
        eng::Vec2 slot = designPoint(spec.slot.x, spec.slot.y);
        auto icon = eng::Sprite::create(spec.panelImage);
        icon->setPosition(slot.x + setup_.iconStartOffsetX, slot.y);
        icon->setOpacity(setup_.iconStartOpacity);
        icon->setTag(0);
        gameLayer->addChild(icon, setup_.bottomPanelZ);
        panelTools_.push_back(icon.get());
        eng::Sprite* part = nullptr;
        if (spec.iconPart) {
            auto sprite = eng::Sprite::create(spec.iconPart->image);
            // The part is a child of the icon, so its place is counted in the icon's own space,
            // where the centre is half the content size. It slides and pulses along with the icon.
            eng::Size size = icon->getContentSize();
            sprite->setPosition(eng::Vec2{size.width / 2, size.height / 2} + spec.iconPart->offset);
            icon->addChild(sprite, 0);
            part = sprite.get();
        }
        iconParts_.push_back(part);

        if (spec.moveImage.empty()) {
            // The null entry keeps panelTools_, iconParts_ and moveTools_ in step, so tool t stays
            // at index t - 1 in each of them.
            moveTools_.push_back(nullptr);
            continue;
        }
        auto held = eng::Sprite::create(spec.moveImage);
        held->setPosition(kParkPoint);
        gameLayer->addChild(held, spec.moveZ.value_or(setup_.moveToolZ));
        moveTools_.push_back(held.get());
    }
    // One entry more than there are tools, so that the 1-based tool number is the index: 15 tools
    // give 16 entries, with entry 0 unused.
    choiceMade_.assign(setup_.tools.size() + 1, false);

    targets_ = std::make_unique<ToolTargets>(gameLayer, setup_.checkPoints, setup_.waterDrops);
    hints_ = std::make_unique<ToolHints>(gameLayer, setup_.ringZ);
    addEyes();
    scratch_ = std::make_unique<ScratchReveal>(gameLayer, setup_.maskZ);
    for (const PopupSpec& spec : setup_.popups)
        popups_.push_back(std::make_unique<ChoicePopup>(this, gameLayer->getScale(), spec.board, spec.choices));

    auto probe = eng::Sprite::create("Dummy.png");
    // The probe shares the game layer with the held pictures, so carry can place it from the same
    // touch point without converting.
    probe->setPosition(design(setup_.probeAt));
    probe->setScale(1);
    gameLayer->addChild(probe, setup_.probeZ);
    hitProbe = probe.get();

    eng::Node* burstParent = setup_.burstsOnLevelLayer ? static_cast<eng::Node*>(this) : gameLayer;
    eng::Node* starParent = setup_.fallingStarsOnLevelLayer ? static_cast<eng::Node*>(this) : gameLayer;
    buildBursts(burstParent, starParent);
    buildAfterPanel();
}

// ---------------------------------------------------------------- panel

void ToolScene::ToolEnter() {
    play("Tool Entry & Exit 1.mp3");
    // The lock comes before the range check, so a stage beyond the table still locks input and
    // sounds. toolStage is read when the lock ends, and the second sound is left out for stage 1.
    LockInput(kStageAnnounceGap, [this] {
        if (toolStage != 1) play("Tool Entry & Exit 1.mp3");
    });
    if (toolStage < 1 || toolStage > int(setup_.stages.size())) return;
    const Stage& stage = setup_.stages[size_t(toolStage - 1)];
    if (stage.soundAtStart) play("Panel Entry.mp3");

    for (const StageExit& exit : stage.leaving) {
        eng::Sprite* icon = panelTool(exit.tool);
        if (!icon) continue;
        // A height from the table is a design height and must be converted; the icon's own height
        // is already in layer units.
        float y = exit.y ? designPoint(0, *exit.y).y : icon->getPositionY();
        auto move = eng::MoveTo::create(1, {kExitX, y});
        if (exit.squash) icon->runAction(eng::Seq(move, Squash()));
        else icon->runAction(move);
    }
    for (const StageEntry& entry : stage.entering) {
        eng::Sprite* icon = panelTool(entry.tool);
        const ToolSpec* spec = toolSpec(entry.tool);
        if (!icon) continue;
        // For comesIn(2, 0.3f) the steps are a wait of 0.3 s, the sound and a slide of 0.5 s that
        // lands 0.8 s after the stage started, followed by the squash.
        std::vector<eng::ActionPtr> steps;
        if (entry.delay > 0) steps.push_back(eng::Delay(entry.delay));
        if (entry.sound) steps.push_back(eng::Call([] { play("Panel Entry.mp3"); }));
        steps.push_back(eng::EaseBackOut::create(
            eng::MoveTo::create(entry.duration, designPoint(spec->slot.x, spec->slot.y))));
        steps.push_back(Squash());
        if (entry.callsBack) steps.push_back(eng::Call([this, t = entry.tool] { iconEntered(t); }));
        auto slide = eng::Sequence::create(std::move(steps));
        // pick finds the slide by this tag when the icon is touched before it has come to rest.
        slide->setTag(kTagEntrySlide);
        icon->runAction(slide);
    }
    stageEntered(toolStage);
}

void ToolScene::WhichToolOpen() {
    eng::Sprite* icon = panelTool(currentTool);
    if (!icon) return;
    // This opacity is what pick tests for. When currentTool has run past the table there is no
    // icon and nothing opens.
    icon->setOpacity(kOpacityOpen);
    startOpenPulse(icon);
}

void ToolScene::NextTool() {
    ++currentTool;
    WhichToolOpen();
}

// currentTool moves on at once, but its icon cannot be picked until the delayed WhichToolOpen sets
// the open opacity. With a delay of 0.5 s and an entry that lands at 0.8 s, the icon opens while
// still sliding, a case that pick handles. With openNext false, the level has to open the icon
// itself.
void ToolScene::NextStage(float delay, bool openNext) {
    ++currentTool;
    ++toolStage;
    ToolEnter();
    if (openNext) scheduleOnce([this](float) { WhichToolOpen(); }, delay, "WhichToolOpen");
}

// ---------------------------------------------------------------- touches

void ToolScene::touchBegan(eng::Vec2 p) {
    // While a board is open it takes every new touch, and one that hits no choice is dropped, so
    // no tool can be picked behind it.
    if (popupTool_) {
        ChoicePopup* board = popup(toolSpec(popupTool_)->popup);
        // p is in game-layer space but the boards are built on the scene itself, so the point goes
        // through world space to the scene's.
        if (int k = board->choiceAt(convertToNodeSpace(gameLayer->convertToWorldSpace(p)))) choosePopup(popupTool_, k);
        return;
    }
    pick(p);
}

void ToolScene::touchMoved(eng::Vec2 p) { carry(p); }

void ToolScene::touchEnded(eng::Vec2, TouchEnd) { letGo(); }

bool ToolScene::pick(eng::Vec2 p) {
    const int t = currentTool;
    eng::Sprite* icon = panelTool(t);
    // The exact opacity is the gate: an icon at 254 looks almost the same as one at 255 but is
    // refused.
    if (!icon || icon->getOpacity() != kOpacityOpen || !icon->getBoundingBox().containsPoint(p)) return false;
    const ToolSpec& spec = *toolSpec(t);
    // An icon opened while it still slides in is taken on its slot: stopping
    // its slide where it is would leave it off its place for the stage.
    if (icon->getActionByTag(kTagEntrySlide)) {
        icon->stopActionByTag(kTagEntrySlide);
        // The slide ends with a squash, which may have been stopped halfway and left the icon out
        // of shape.
        icon->setScale(1);
        icon->setPosition(designPoint(spec.slot.x, spec.slot.y));
    }
    TapSound();
    // The first tap only opens the board and leaves the hand empty. Once a choice is recorded, a
    // later tap goes past this and picks the tool up.
    if (spec.popup && popup(spec.popup) && !choiceMade_[size_t(t)]) {
        openPopupFor(t);
        return true;
    }
    if (divertPick(t, p)) return true;
    // A tap tool the level did not take leaves nothing in the hand.
    if (!moveTool(t)) return true;

    // From here isHeld is true. The pulse is then stopped, and the scale set back because it may
    // have been caught near 1.1.
    icon->setTag(kTagInHand);
    icon->stopAllActions();
    icon->setScale(1);
    // Reset first, then the tool's own scale. Without the reset, a tool whose probeScale is 0
    // works with whatever scale the tool before it left.
    if (setup_.probeScaleResetAtPick) hitProbe->setScale(1);
    if (spec.probeScale > 0) hitProbe->setScale(spec.probeScale);
    if (!spec.loopSound.empty()) eng::Audio::get().playEffect(spec.loopSound, true);
    if (spec.shutsEyes && eyes_) eyes_->EyeBlickClose();
    if (spec.strokeOffset) {
        // finishTool clears this flag, letGo does not. A tool put down halfway and picked up again
        // therefore goes on without a second VisitMask.
        if (!scratch_->snapshotTaken) {
            ScratchLook look = scratchLook(t);
            scratch_->VisitMask(look.before, look.reveal);
        }
        // Every pick: a re-pick strokes from the finger, never from afar.
        scratch_->startStroke(p);
    }
    // Runs before the held picture is shown and put at the finger, so a position or visibility set
    // on that picture in the hook is overwritten below.
    setUpTool(t, p);
    if (!spec.iconStaysAtPick) icon->setVisible(false);
    if (eng::Sprite* part = iconPart(t)) part->setVisible(false);
    eng::Sprite* held = moveTool(t);
    held->setVisible(true);
    held->setPosition(p + spec.pickOffset);
    return true;
}

void ToolScene::carry(eng::Vec2 p) {
    if (!isHeld()) return;
    const int t = currentTool;
    const ToolSpec& spec = *toolSpec(t);
    // With the default offsets a finger at (300, 400) puts both picture and probe at (300, 450),
    // above the fingertip. It is the probe, not the finger, that meets the targets.
    moveTool(t)->setPosition(p + spec.moveOffset);
    if (spec.movesProbe) hitProbe->setPosition(p + spec.probeOffset);
    carryRule(t, p);
}

void ToolScene::carryRule(int t, eng::Vec2 p) {
    const ToolSpec& spec = *toolSpec(t);
    if (spec.strokeOffset) scratch_->BrushStroke(p, *spec.strokeOffset);
    const bool countsDrops = spec.count == ToolCount::ShowDrops || spec.count == ToolCount::WipeDrops;
    auto rub = [&] {
        if (spec.rubSound.empty()) return;
        eng::Node* area = rubArea(t);
        if (area && !ToolTargets::meets(hitProbe, area)) return;
        if (ToolTargets::RubSound(hitProbe, spec.rubSound, spec.rubGap)) rubPlayed(t);
    };
    // Tools that count drops wait with the sound until the count is known; the others may rub on
    // each move, even one that meets no target.
    if (!countsDrops) rub();
    const int before = progressCount;
    bool done = false;
    switch (spec.count) {
    case ToolCount::CheckPoints:
        done = targets_->CountCheckPoints(hitProbe, spec.threshold, progressCount);
        break;
    case ToolCount::ShowDrops:
        done = targets_->showDropsMet(hitProbe, spec.threshold, progressCount);
        // A shower done before it met every drop still leaves them all wet.
        if (done) targets_->showAllDrops();
        break;
    case ToolCount::WipeDrops:
        done = targets_->wipeDrops(hitProbe, spec.threshold, progressCount);
        break;
    case ToolCount::Moves:
        // The move that reaches the threshold finishes the tool: with a threshold of 40, the 40th
        // move does, wherever the finger is.
        done = ++progressCount >= spec.threshold;
        break;
    case ToolCount::Scripted:
        break;
    }
    // If the count went from 4 to 5 a drop was met and the sound may play; a move that leaves it
    // at 4 stays silent.
    if (countsDrops && progressCount > before) rub();
    // Kept last, because finishing zeroes progressCount and may already have moved currentTool on.
    if (done) finishTool(t);
}

void ToolScene::letGo() {
    // A tool that finished under the finger has lost its tag, so lifting the finger does nothing
    // more. progressCount is not reset here: 30 moves made before letting go still count at the
    // next pick.
    if (!isHeld()) return;
    const int t = currentTool;
    const ToolSpec& spec = *toolSpec(t);
    eng::Sprite* icon = panelTool(t);
    eng::Sprite* held = moveTool(t);
    if (!spec.loopSound.empty() || spec.letGoStopsEffects) stopEffects();
    if (spec.shutsEyes && eyes_) eyes_->ResetEyeBlick();
    closeHints();
    undoSetUp(t);
    eng::Sprite* part = iconPart(t);

    switch (setup_.letGo) {
    case LetGo::FlyBack: {
        icon->setTag(0);
        LockInput(kFlyBackLock);
        play("Panel Entry.mp3");
        // Home is the slot, wherever the icon stood when it was picked.
        const eng::Vec2 slot = design(spec.slot);
        // The icon comes back in the callback, when the picture reaches the slot, and the picture
        // is parked in the same sequence right after. toolLanded gets false because the tool is
        // not done.
        held->runAction(eng::Seq(eng::MoveTo::create(kReturnSeconds, slot), eng::Call([this, t, icon, part, slot] {
                                     icon->setPosition(slot);
                                     icon->setVisible(true);
                                     if (part) part->setVisible(true);
                                     startOpenPulse(icon);
                                     toolLanded(t, false);
                                 }),
                                 eng::MoveTo::create(0, kParkPoint)));
        break;
    }
    case LetGo::SnapBack:
        if (setup_.snapBackLocks) LockInput(kFlyBackLock);
        play("Panel Exit.mp3");
        [[fallthrough]];
    // SnapBack falls through to here, so the two ways differ just in the sound and the optional
    // lock.
    case LetGo::QuietSnapBack:
        icon->setVisible(true);
        if (part) part->setVisible(true);
        startOpenPulse(icon);
        icon->setTag(0);
        held->setPosition(kParkPoint);
        break;
    }
}

// The tapping and dragging hands are not touched here; a level that shows them must hide them
// itself.
void ToolScene::closeHints() {
    hints_->hideRings();
    hints_->parkArrows();
}

// ---------------------------------------------------------------- finishing

eng::Vec2 ToolScene::burstPoint(int) { return hitProbe->getPosition(); }

void ToolScene::finishTool(int t) {
    const ToolSpec& spec = *toolSpec(t);
    eng::Sprite* icon = panelTool(t);
    eng::Sprite* held = moveTool(t);

    // The eyes reopen now unless the tool flies home and asks for them to open on landing; the
    // callback below does it then.
    if (spec.shutsEyes && eyes_ && !(spec.returnsToIcon && spec.eyesOpenOnReturn)) eyes_->ResetEyeBlick();
    // The finished look shows whole at once; the snapshot is done with, and
    // the icon's part back on it, once the tool is home.
    auto home = [this, t, spec] {
        if (spec.strokeOffset) scratch_->snapshotTaken = false;
        if (eng::Sprite* part = iconPart(t)) part->setVisible(true);
    };
    if (spec.strokeOffset) scratch_->clear();
    closeHints();
    toolFinished(t);
    // Before the burst and the praise, so that both are heard.
    if (spec.stopsEffectsAtFinish || !spec.loopSound.empty()) stopEffects();

    // Clearing the tag ends the hold and the lower opacity shuts pick out. A usedOpacity of 255
    // would leave the icon open for as long as currentTool stays on it.
    icon->setTag(0);
    icon->setOpacity(spec.usedOpacity);
    if (spec.returnsToIcon) {
        // The icon shows as the picture lands on it, never both at once.
        held->runAction(eng::Seq(eng::MoveTo::create(kReturnSeconds, icon->getPosition()), eng::Call([this, t, spec, home] {
                                     home();
                                     if (!spec.iconStaysHidden) panelTool(t)->setVisible(true);
                                     if (spec.shutsEyes && spec.eyesOpenOnReturn && eyes_) eyes_->ResetEyeBlick();
                                     toolLanded(t, true);
                                     if (spec.when == AdvanceWhen::AfterReturn) advance(t);
                                 }),
                                 eng::MoveTo::create(0, kParkPoint)));
    } else {
        icon->setVisible(!spec.iconStaysHidden);
        held->setPosition(kParkPoint);
        home();
    }

    Tool_Complete_Particle(burstPoint(t), false);
    settingPanel->play_vocal();

    // Reset before any advance below, so that the next tool starts from zero. Met check points are
    // likewise reset for a later tool that counts them.
    progressCount = 0;
    if (spec.count == ToolCount::CheckPoints) targets_->resetCheckPoints();

    switch (spec.when) {
    case AdvanceWhen::AtOnce:
        advance(t);
        break;
    case AdvanceWhen::AfterReturn:
        // A tool that flies home advances in its landing callback instead, so each finish advances
        // once.
        if (!spec.returnsToIcon) advance(t);
        break;
    case AdvanceWhen::AfterLock:
        LockInput(spec.advanceDelay, [this, t] { advance(t); });
        break;
    }
}

// `then` runs 1 s after the call: 0.5 s of rest and 0.5 s of flight. Nothing here advances the
// level or closes the hints, so the caller sees to both.
void ToolScene::sendOff(int t, eng::Vec2 to, bool park, std::function<void()> then) {
    eng::Sprite* icon = panelTool(t);
    icon->setTag(0);
    icon->setOpacity(kOpacityUsed);
    auto arrived = eng::Call([this, icon, then = std::move(then)] {
        icon->setVisible(true);
        icon->stopAllActions();
        progressCount = 0;
        if (then) then();
    });
    std::vector<eng::ActionPtr> steps{eng::Delay(kSendOffWait), eng::Call([] { play("Tool Entry & Exit 1.mp3"); }),
                                      eng::MoveTo::create(kReturnSeconds, to), arrived};
    // Added after the arrival step, so `then` runs while the picture is still at `to`. Without
    // parking it stays there.
    if (park) steps.push_back(eng::MoveTo::create(0, kParkPoint));
    moveTool(t)->runAction(eng::Sequence::create(std::move(steps)));
}

bool ToolScene::rampTargets(std::span<eng::Sprite* const> targets, Ramp ramp, int step) {
    bool met = false;
    for (size_t i = 0; i < targets.size(); ++i) {
        eng::Sprite* target = targets[i];
        // Targets past their limit are skipped, so one that is finished cannot burst or count a
        // second time while the probe lingers on it.
        const bool onItsWay = ramp == Ramp::Fill ? target->getOpacity() <= ToolTargets::kFillDone
                                                 : target->getOpacity() >= ToolTargets::kFadeDone;
        if (!onItsWay || !ToolTargets::meets(hitProbe, target)) continue;
        met = true;
        hints_->hideRing(int(i) + 1);
        bool done = ramp == Ramp::Fill ? ToolTargets::fillRamp(target, hitProbe, step)
                                       : ToolTargets::fadeRamp(target, hitProbe, step);
        if (!done) continue;
        Tool_Complete_Particle(target->getPosition(), false);
        // Only the count goes up; the caller compares it with the number of its targets and
        // finishes the tool.
        ++progressCount;
    }
    return met;
}

void ToolScene::advance(int t) {
    const ToolSpec& spec = *toolSpec(t);
    switch (spec.advance) {
    case ToolAdvance::NextTool:
        NextTool();
        break;
    case ToolAdvance::NextStage:
        NextStage(spec.stageDelay, spec.opensNextStage);
        break;
    case ToolAdvance::LevelComplete:
        LevelComplete();
        break;
    case ToolAdvance::ByLevel:
        break;
    }
}

// ---------------------------------------------------------------- popups

void ToolScene::openPopupFor(int t) {
    // Setting this sends new touches to the board. The icon is not tagged as held, so moving or
    // lifting the finger that opened it does nothing.
    popupTool_ = t;
    popup(toolSpec(t)->popup)->open(panelTool(t));
}

void ToolScene::choosePopup(int t, int k) {
    ChoicePopup* board = popup(toolSpec(t)->popup);
    applyVariant(t, k);
    TapSound();
    board->choose(k);
    // The board stays up for 1 s to show the choice. The tool is marked as chosen and touches go
    // back to the panel only when the lock ends; the tool itself stays current and still has to be
    // picked.
    LockInput(1.0f, [this, t, board] {
        board->close(panelTool(t));
        choiceMade_[size_t(t)] = true;
        popupTool_ = 0;
    });
}
