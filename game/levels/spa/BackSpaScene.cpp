/*
 * Tables of tools and stages drive the base scene, and the overrides add what this level does
 * differently. Tools 1 to 12 form four rounds of apply, shower and towel; 13 to 16 are the stones
 * and 17 the perfume. An apply tool brings out a coating, the shower fades it and shows the drops,
 * and the towel wipes them and leads to the next stage. The hands wait on screen and the stones
 * can be taken in any order, so both have their own take and let-go paths. progressCount and
 * currentTool are reset between stones and perfume.
 */
#include "levels/spa/BackSpaScene.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/Action.h"
#include "engine/Audio.h"
#include "frame/Placement.h"
#include "frame/SettingPanel.h"
#include "levels/LevelHelpers.h"

using level_helpers::addParticle;
using level_helpers::design;
using level_helpers::play;
using level_helpers::stopEffects;

namespace {

using eng::Vec2;

constexpr int kApplyThreshold = 30;
constexpr int kDrops = 23;
// Taken off a coating's opacity at each shower move above the line: ten moves from 255 leave 225.
constexpr int kRamp = 3;
constexpr int kPerfumeMoves = 70;
constexpr float kShowerLine = 500;   // the shower rinses only with its probe this high
constexpr float kPerfumeLine = 288;  // the perfume counts only with the bottle this high
constexpr float kShowerOffX = 2000;
constexpr float kHandOffX = 1000;
constexpr float kLeavingY = 104;  // every leaving icon slides out at slot 1's height
constexpr float kFlyBackLock = 0.8f;
constexpr Vec2 kPerfumeBurst{316, 484};


ToolSpec tool(const char* panel, const char* held, Vec2 slot) {
    ToolSpec t;
    t.panelImage = panel;
    t.moveImage = held;
    t.slot = slot;
    t.pickOffset = {0, 50};
    t.moveOffset = {0, 50};
    t.probeOffset = {0, 50};
    return t;
}

// Rubs until 30 check points are counted, then flies back to its icon, and the next tool opens
// after that return.
ToolSpec applyTool(const char* panel, const char* held, Vec2 slot) {
    ToolSpec t = tool(panel, held, slot);
    t.rubSound = "sponge rub.mp3";
    t.rubGap = 1.25f;
    t.count = ToolCount::CheckPoints;
    t.threshold = kApplyThreshold;
    t.strokeOffset = Vec2{0, 50};
    t.returnsToIcon = true;
    t.when = AdvanceWhen::AfterReturn;
    return t;
}

// No count or threshold is set, because showerMove() decides itself when the rinse is over.
ToolSpec shower(Vec2 slot) {
    ToolSpec t = tool("sv_panel_tool_Shower.png", "sv_move_tool_Shower.png", slot);
    t.pickOffset = t.moveOffset = {50, -700};
    t.probeOffset = {-80, 150};
    t.loopSound = "Shower.mp3";
    return t;
}

ToolSpec towel(Vec2 slot, bool opensNext = true) {
    ToolSpec t = tool("GirLBSpa_PanelTool_Towel.png", "sv_move_tool_6.png", slot);
    t.probeScale = 3.5f;
    t.rubSound = "towel.mp3";
    t.rubGap = 0.7f;
    t.count = ToolCount::WipeDrops;
    t.threshold = kDrops;  // every drop
    t.iconStaysHidden = true;  // it leaves with its stage, hidden
    t.advance = ToolAdvance::NextStage;
    t.stageDelay = 1.0f;
    // False for tool 12 alone, whose next stage brings the stones: iconEntered() opens those.
    t.opensNextStage = opensNext;
    return t;
}

// The position in the vector is the tool's number, which the switches, the stage table and the
// loops over {4, 10} or {2, 5, 8, 11} rely on. Inserting a tool shifts the numbers of those behind
// it.
std::vector<ToolSpec> backSpaTools() {
    ToolSpec soap = applyTool("GirLBSpa_PanelTool_Soap.png", "GirLBSpa_UseTool_Soap.png", {84, 104});
    soap.probeScale = 2;
    ToolSpec maskHand = applyTool("GirLBSpa_PanelTool_MaskBox.png", "GirLBSpa_UseTool_MaskHand.png", {87, 106});
    ToolSpec sponge = applyTool("GirLBSpa_PanelTool_OilBox.png", "GirLBSpa_UseTool_OilMaskSponge.png", {85, 106});
    sponge.probeScale = 2;
    sponge.iconStaysAtPick = true;
    ToolSpec sunHand = applyTool("GirLBSpa_PanelTool_SunRizeTube.png", "GirLBSpa_UseTool_MaskHand.png", {129, 104});
    std::vector<ToolSpec> tools{soap,     shower({317, 78}), towel({545, 106}), maskHand,         shower({317, 76}),
                                towel({545, 105}), sponge,   shower({314, 77}), towel({542, 103}), sunHand,
                                shower({463, 82}), towel({306, 107}, false)};
    const Vec2 stoneSlots[BackSpaScene::kStones] = {{216, 104}, {171, 66}, {125, 98}, {169, 149}};
    for (int k = 1; k <= BackSpaScene::kStones; ++k) {
        std::string n = std::to_string(k);
        ToolSpec stone = tool("", "", stoneSlots[k - 1]);
        stone.panelImage = "GirLBSpa_PnlStone_" + n + ".png";
        stone.moveImage = "GirLBSpa_MoveStone_" + n + ".png";
        tools.push_back(stone);
    }
    ToolSpec perfume = tool("GirLBSpa_PanelTool_Perfume.png", "GirLBSpa_UseTool_Perfume_1.png", {415, 106});
    perfume.loopSound = "HairSpray.mp3";
    // perfumeMove() measures the bottle's own height and needs no probe.
    perfume.movesProbe = false;
    perfume.advance = ToolAdvance::LevelComplete;
    perfume.when = AdvanceWhen::AfterLock;
    perfume.advanceDelay = 1.0f;
    tools.push_back(perfume);
    return tools;
}

Stage stage(const std::vector<int>& out, std::vector<StageEntry> in) {
    return stageLeavingAt(kLeavingY, out, std::move(in));
}

std::vector<Stage> backSpaStages() {
    // The last towel leaves here; the five icons come in together at delay 0, so a single sound at
    // the start replaces one for each.
    Stage stones = stage({12}, {});
    stones.soundAtStart = true;
    for (int t = BackSpaScene::kFirstStone; t <= BackSpaScene::kPerfume; ++t) {
        StageEntry e = comesIn(t, 0);
        e.sound = false;
        e.callsBack = true;
        stones.entering.push_back(e);
    }
    // Tool 12 gets a stage to itself: 10 and 11 enter in stage 4, and the end of shower 11 calls
    // NextStage() to bring the towel.
    return {
        stage({}, {comesIn(1, 0.3f), comesIn(2, 0.6f), comesIn(3, 0.9f)}),
        stage({1, 2, 3}, {comesIn(4, 0.4f), comesIn(5, 0.8f), comesIn(6, 1.2f)}),
        stage({4, 5, 6}, {comesIn(7, 0.4f), comesIn(8, 0.8f), comesIn(9, 1.2f)}),
        stage({7, 8, 9}, {comesIn(10, 0.4f), comesIn(11, 0.8f)}),
        stage({10, 11}, {comesIn(12, 0)}),
        stones,
    };
}

ToolSceneSetup backSpaSetup(const BackSpaLayout& layout) {
    ToolSceneSetup s;
    s.bottomPanelImage = "GirLBSpa_BottomPanel.png";
    s.bottomPanelAt = {320, 105};
    s.tools = backSpaTools();
    s.stages = backSpaStages();
    s.checkPoints = layout.checkPoints;
    s.waterDrops = layout.waterDrops;
    return s;
}

}  // namespace

// The base is built before the member, so `layout` is still whole when its frame and tables are
// read, and is moved from last.
BackSpaScene::BackSpaScene(BackSpaLayout layout)
    : ToolScene(layout.frame, backSpaSetup(layout)), layout_(std::move(layout)) {}

// ---------------------------------------------------------------- building

eng::Ptr<eng::Action> BackSpaScene::handPulse() {
    return eng::Forever(eng::Seq(eng::ScaleTo::create(0.5f, 0.9f), eng::ScaleTo::create(0.5f, 1.0f)));
}

void BackSpaScene::buildLevel() {
    backFigure_ = addArt(layout_.bodyImage, layout_.bodyAt);
    // Indexed by the names used in toolFinished(), such as dirt_[SoapDirt], so the order of these
    // four must match those indices; the same goes for coat_.
    dirt_ = {addArt("GirLBSpa_Cream_Dirt.png", layout_.dirtAt), addArt("GirLBSpa_Mask_Dirt.png", layout_.dirtAt),
             addArt("GirLBSpa_Oil_Dirt.png", layout_.dirtAt), addArt("GirLBSpa_Soap_Dirl.png", layout_.dirtAt)};
    coat_ = {addArt("GirLBSpa_Use_Foam.png", layout_.foamAt), addArt("GirLBSpa_Use_Mask.png", layout_.coatingAt),
             addArt("GirLBSpa_Use_OilMask.png", layout_.coatingAt),
             addArt("GirLBSpa_Use_SunMask.png", layout_.coatingAt)};
    for (eng::Sprite* layer : coat_) layer->setVisible(false);
    for (int k = 1; k <= kStones; ++k) {
        eng::Sprite* target = addArt("GirLBSpa_MoveStone_" + std::to_string(k) + ".png", layout_.stoneAt[size_t(k - 1)]);
        target->setVisible(false);
        // The target blinks between two greys; stoneMove() stops this and sets it to full white
        // when its stone is placed.
        target->runAction(
            eng::Forever(eng::Seq(eng::TintTo::create(0.5f, 100, 100, 100), eng::TintTo::create(0.5f, 200, 200, 200))));
        stoneTarget_[size_t(k - 1)] = target;
    }
}

void BackSpaScene::buildAfterPanel() {
    for (int t = kFirstStone; t < kFirstStone + kStones; ++t)
        panelTool(t)->runAction(eng::Forever(
            eng::Seq(eng::ScaleTo::create(0.5f, 1.1f), eng::ScaleTo::create(0.5f, 1.0f), eng::Delay(1))));

    auto sponge = eng::Sprite::create("GirLBSpa_PanelTool_OilBox_Sponge.png");
    eng::Size box = panelTool(7)->getContentSize();
    sponge->setPosition(box.width / 2, box.height / 2);
    panelTool(7)->addChild(sponge, 0);
    oilSponge_ = sponge.get();

    Vec2 wait = design(kHandWaitPoint);
    for (int t : {4, 10}) {
        moveTool(t)->setOpacity(kOpacityIdle);
        // The hands start 1000 right of their waiting point at idle opacity, and takeHand() passes
        // over them until divertPick() has brought them in.
        moveTool(t)->setPosition(wait.x + kHandOffX, wait.y);
        moveTool(t)->runAction(handPulse());
    }
    for (int t : {2, 5, 8, 11}) addParticle(moveTool(t), "spa_shower.plist", {42, 1750}, -1);
    addParticle(moveTool(kPerfume), "cleaningSpray.plist", {75, 200}, -1);
    // One particle serves the whole level: carryRule() moves it to the probe, and the let-go and
    // finish paths park it again.
    bubbles_ = addParticle(gameLayer, "SoapBubblePart.plist", kParkPoint, 0);
}

// The perfume is left out here; OpenPerfume() opens it once the stones are done.
void BackSpaScene::iconEntered(int) {
    // The stones all open together, as each stage-6 icon lands.
    for (int t = kFirstStone; t < kFirstStone + kStones; ++t) panelTool(t)->setOpacity(kOpacityOpen);
}

// ---------------------------------------------------------------- touches

void BackSpaScene::touchBegan(Vec2 p) {
    // In stage 6 the stones are taken by their own test, never as the
    // current tool.
    if (!isStone(currentTool)) pick(p);
    // A hand is tried first, and a stone only if none was taken, so one touch takes one of them at
    // most.
    if (!takeHand(p)) takeStone(p);
}

void BackSpaScene::touchEnded(Vec2, TouchEnd) {
    if (!isHeld()) return;
    if (isHand(currentTool)) handLetGo(currentTool);
    else if (isStone(currentTool)) stoneLetGo(currentTool);
    else letGo();
}

// A hand does not go to the finger when its icon is tapped. It sounds after 0.5 s, glides for
// another 0.5 s to its waiting point and then gets opacity 255, which is what takeHand() asks for.
bool BackSpaScene::divertPick(int t, Vec2) {
    if (!isHand(t)) return false;
    ScratchLook look = scratchLook(t);
    // Prepared now, before the hand arrives, since takeHand() goes straight to startStroke().
    scratch().VisitMask(look.before, look.reveal);
    moveTool(t)->runAction(eng::Seq(eng::Delay(0.5f), eng::Call([] { play("Panel Entry.mp3"); }),
                                    eng::EaseElastic::create(eng::EaseElastic::Kind::InOut,
                                                             eng::MoveTo::create(0.5f, design(kHandWaitPoint)), 0.3f),
                                    eng::FadeTo::create(0, 255)));
    eng::Sprite* icon = panelTool(t);
    icon->setOpacity(kOpacityIdle);
    icon->stopAllActions();
    // The pulse may be stopped at any size, so the scale is put back.
    icon->setScale(1);
    return true;
}

bool BackSpaScene::takeHand(Vec2 p) {
    for (int t : {4, 10}) {
        eng::Sprite* hand = moveTool(t);
        if (hand->getOpacity() != kOpacityOpen || !hand->getBoundingBox().containsPoint(p)) continue;
        TapSound();
        hand->stopAllActions();
        hand->setScale(1);
        // The tag goes on the current tool's icon, so currentTool must already be this hand's
        // number.
        panelTool(currentTool)->setTag(kTagInHand);
        scratch().startStroke(p);
        return true;
    }
    return false;
}

bool BackSpaScene::takeStone(Vec2 p) {
    for (int t = kFirstStone; t < kFirstStone + kStones; ++t) {
        eng::Sprite* icon = panelTool(t);
        // A stone already placed has icon opacity 0 and is passed over.
        if (icon->getOpacity() != kOpacityOpen || !icon->getBoundingBox().containsPoint(p)) continue;
        TapSound();
        currentTool = t;
        icon->setTag(kTagInHand);
        icon->setVisible(false);
        moveTool(t)->setPosition(p + Vec2{0, 50});
        // Stone tools 13 to 16 have targets 1 to 4.
        stoneTarget(t - 12)->setVisible(true);
        return true;
    }
    return false;
}

void BackSpaScene::handLetGo(int t) {
    panelTool(t)->setTag(0);
    // The 0.8 s lock outlasts the 0.5 s flight, so the hand cannot be taken midway.
    LockInput(kFlyBackLock);
    play("Panel Entry.mp3");
    bubbles_->setPosition(kParkPoint);
    moveTool(t)->runAction(eng::EaseBackIn::create(eng::MoveTo::create(0.5f, design(kHandWaitPoint))));
    moveTool(t)->runAction(handPulse());
}

void BackSpaScene::stoneLetGo(int t) {
    eng::Sprite* icon = panelTool(t);
    icon->setTag(0);
    LockInput(kFlyBackLock);
    play("Panel Entry.mp3");
    stoneTarget(t - 12)->setVisible(false);
    // The icon's own pulse never stopped; the later stones pulse twice over.
    moveTool(t)->runAction(eng::Seq(eng::MoveTo::create(0.5f, design(toolSpec(t)->slot)), eng::Call([icon, t] {
                                        // The icon shows again on landing, and the held picture is
                                        // parked right after.
                                        icon->setVisible(true);
                                        if (t != kFirstStone) icon->runAction(OpenPulse());
                                    }),
                                    eng::MoveTo::create(0, kParkPoint)));
}

void BackSpaScene::setUpTool(int t, Vec2) {
    if (t == 7) oilSponge_->setVisible(false);
}

void BackSpaScene::undoSetUp(int t) {
    bubbles_->setPosition(kParkPoint);
    // A towel's rub ends with it; a brush lets a playing sound run on.
    if (isTowel(t)) stopEffects();
}

void BackSpaScene::toolLanded(int t, bool finished) {
    // A sponge let go goes back into its box; a used one is gone.
    if (t == 7 && !finished) oilSponge_->setVisible(true);
}

// ---------------------------------------------------------------- rules

void BackSpaScene::carryRule(int t, Vec2 p) {
    switch (t) {
    case 2:
    case 5:
    case 8:
    case 11: showerMove(t); break;
    case kPerfume: perfumeMove(t); break;
    default:
        if (isStone(t)) {
            stoneMove(t);
            break;
        }
        // Moved first: if the base rule finishes the tool, toolFinished() parks the bubbles, and a
        // later move would bring them back.
        bubbles_->setPosition(hitProbe->getPosition());
        ToolScene::carryRule(t, p);
        break;
    }
}

// The foam's box is where every apply tool rubs; a towel rubs on its drops.
eng::Node* BackSpaScene::rubArea(int t) { return isTowel(t) ? nullptr : coat_[Foam]; }

ToolScene::ScratchLook BackSpaScene::scratchLook(int t) {
    // A removed dirt layer is hidden and draws nothing.
    std::vector<eng::Node*> before{backFigure_};
    for (eng::Sprite* layer : dirt_) before.push_back(layer);
    // Tool 1 gives Foam, 4 Mask, 7 OilMask and 10 SunMask, the coating that showers 2, 5, 8 and 11
    // then rinse off.
    eng::Sprite* coating = coat_[size_t(t == 1 ? Foam : t == 4 ? Mask : t == 7 ? OilMask : SunMask)];
    return {before, [coating] { coating->setVisible(true); }};
}

eng::Vec2 BackSpaScene::burstPoint(int t) {
    if (t == kPerfume) return design(kPerfumeBurst);
    if (isTowel(t)) return dirt_[SoapDirt]->getPosition();
    return coat_[Foam]->getPosition();
}

void BackSpaScene::toolFinished(int t) {
    bubbles_->setPosition(kParkPoint);
    // Each apply tool removes one dirt layer, and its coating stays for the shower.
    switch (t) {
    case 1: dirt_[SoapDirt]->setVisible(false); break;
    case 4: dirt_[MaskDirt]->setVisible(false); break;
    case 7: dirt_[OilDirt]->setVisible(false); break;
    case 10: dirt_[CreamDirt]->setVisible(false); break;
    default: break;
    }
    // A finished hand flying home cannot be taken: that would stop the
    // flight that opens the next tool.
    if (isHand(t)) moveTool(t)->setOpacity(kOpacityIdle);
}

void BackSpaScene::showerMove(int t) {
    if (hitProbe->getPositionY() < design({0, kShowerLine}).y) return;
    eng::Sprite* layer = coat_[size_t(t == 2 ? Foam : t == 5 ? Mask : t == 8 ? OilMask : SunMask)];
    layer->setOpacity(layer->getOpacity() - kRamp);
    if (layer->getOpacity() > ToolTargets::kFadeDone) return;

    // The drops must be out before the towel that follows, which counts them as it wipes.
    targets().showAllDrops();
    layer->setOpacity(0);
    stopEffects();
    Tool_Complete_Particle(layer->getPosition(), false);
    settingPanel->play_vocal();
    sendOff(t, {design({kShowerOffX, 0}).x, moveTool(t)->getPositionY()}, false, [this, t] {
        // Tool 12 comes in with stage 5; after the other showers the towel's icon has already come
        // in with its stage.
        if (t == 11) NextStage(1.0f);
        else NextTool();
    });
}

void BackSpaScene::stoneMove(int t) {
    eng::Sprite* target = stoneTarget(t - 12);
    if (!ToolTargets::meets(hitProbe, target)) return;
    eng::Sprite* icon = panelTool(t);
    icon->setTag(0);
    icon->stopAllActions();
    icon->setOpacity(0);
    moveTool(t)->setPosition(kParkPoint);
    target->setVisible(true);
    target->stopAllActions();
    target->runAction(eng::TintTo::create(0, 255, 255, 255));
    Tool_Complete_Particle(target->getPosition(), false);
    if (++progressCount < kStones) return;
    settingPanel->play_vocal();
    // perfumeMove() counts on the same field; left at 4, it would finish after 66 moves.
    progressCount = 0;
    // The 1.5 s covers StonesAway(): the fourth stone starts after 0.8 s and slides for 0.5 s, so
    // it is gone at 1.3 s.
    background->runAction(eng::Seq(eng::Delay(2), eng::Call([this] { StonesAway(); }), eng::Delay(1.5f),
                                   eng::Call([this] { OpenPerfume(); })));
}

void BackSpaScene::StonesAway() {
    for (int k = 1; k <= kStones; ++k)
        stoneTarget(k)->runAction(eng::Seq(eng::Delay(0.2f * float(k)), eng::Call([] { play("Panel Exit.mp3"); }),
                                           eng::MoveBy::create(0.5f, {0, -layout_.stoneSlide}), eng::Hide::create()));
}

void BackSpaScene::OpenPerfume() {
    // While currentTool is a stone, touchBegan() skips pick(), so the perfume could not be taken
    // without this.
    currentTool = kPerfume;
    panelTool(kPerfume)->setOpacity(kOpacityOpen);
    panelTool(kPerfume)->runAction(OpenPulse());
}

void BackSpaScene::perfumeMove(int t) {
    // Moves below the line add nothing but keep the count; the 70th counted move finishes the
    // level's last tool.
    if (moveTool(t)->getPositionY() >= design({0, kPerfumeLine}).y) ++progressCount;
    if (progressCount >= kPerfumeMoves) finishTool(t);
}
