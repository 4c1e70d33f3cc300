/*
 * Runs a spa level in which fifteen tools, grouped into eight stages, clean and treat a face.
 * Tables built at the top describe the tools and stages to ToolScene, and the touch overrides pass
 * each drag through carryRule to the rule of the tool in hand. The jar, the laid nose strip and
 * the placed tube also answer taps through handlers of their own. Progress lives in the sprites
 * themselves (opacity, visibility, tag) and in the shared progressCount, so changing a sprite's
 * look can change what the player may do next. A finished tool calls NextTool, or NextStage when
 * it is the last of its stage.
 */
#include "levels/spa/SpaView.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/Action.h"
#include "engine/Audio.h"
#include "frame/Placement.h"
#include "frame/SettingPanel.h"
#include "levels/LevelHelpers.h"

namespace {

using eng::Vec2;

// Fraction of a drag passed to the eyeball: a 200-unit drag moves it by 1 unit, so the gaze drifts
// without leaving the eye.
constexpr float kEyeFollow = 0.005f;
// Design x for tools that leave sideways. They keep their current y, so the exit is a level slide.
constexpr float kFlyOffX = 1500;
constexpr float kShowerOffX = 2000;
constexpr float kShowerLine = 500;  // the shower rinses only with its probe above this
constexpr float kSteamLine = 496;   // the steamer counts only at or above this
// Opacity step per move for the foam. It is larger than kRamp, the step used for the cream, the
// eye bubbles and the fades.
constexpr int kMachineFill = 4;
constexpr int kRamp = 3;
constexpr int kSteamMoves = 70;

using level_helpers::addParticle;
using level_helpers::design;
using level_helpers::numbered;
using level_helpers::play;
using level_helpers::stopEffects;

// The order is a contract with runTrimmerPath: the first ten hairs belong to brow 1 (x from 168 to
// 282) and the last ten to brow 2 (x from 356 to 466).
const Vec2 kBrowAt[SpaView::kBrowHairs] = {
    {282, 798}, {271, 806}, {258, 810}, {248, 815}, {232, 821}, {215, 825}, {200, 825},
    {185, 820}, {177, 816}, {168, 809}, {356, 799}, {366, 804}, {378, 810}, {390, 817},
    {402, 819}, {417, 823}, {430, 823}, {445, 822}, {456, 817}, {466, 809}};
// Used twice in buildLevel, for each pimple and for the cream dab on it, so index k means the same
// spot in both arrays.
const Vec2 kPimpleAt[SpaView::kPimples] = {{321, 836}, {250, 661}, {201, 611}, {380, 675}, {449, 628}, {308, 526}};
// Cream and foam are paired by index: tool 5 fills foamArea(k) but shows its ring at creamArea(k),
// so both tables must list the areas in the same order.
const Vec2 kCreamAt[SpaView::kAreas] = {{413, 652}, {324, 670}, {221, 659}, {304, 518}, {315, 870}};
const Vec2 kFoamAt[SpaView::kAreas] = {{391, 677}, {309, 713}, {238, 671}, {325, 550}, {319, 836}};

// Fills in what the tools have in common. The {0, 50} moveOffset is a default that the shower
// replaces afterwards.
ToolSpec spaTool(const char* panel, const char* held, Vec2 slot, Vec2 probeOffset) {
    ToolSpec t;
    t.panelImage = panel;
    t.moveImage = held;
    t.slot = slot;
    t.moveOffset = {0, 50};
    t.probeOffset = probeOffset;
    return t;
}

// A tool's number everywhere else is its one-based place in the returned list, not the number in
// its image name. The brush, for example, uses the tool_10 images but is tool 11, so inserting or
// moving an entry means renumbering every switch, stage and panelTool call.
std::vector<ToolSpec> spaTools() {
    std::vector<ToolSpec> tools;
    ToolSpec headTowel = spaTool("sv_panel_tool_1.png", "sv_move_tool_1.png", {310, 217}, {0, 50});
    headTowel.iconStaysAtPick = true;
    ToolSpec trimmer = spaTool("sv_panel_tool_2.png", "sv_move_tool_2.png", {157, 84}, {0, 110});
    ToolSpec strip = spaTool("sv_panel_tool_3.png", "sv_move_tool_3.png", {468, 130}, {0, 50});
    strip.iconStaysAtPick = true;
    ToolSpec jar = spaTool("sv_panel_tool_4.png", "sv_move_tool_4.png", {193, 129}, {-100, 80});
    ToolSpec machine = spaTool("sv_panel_tool_5.png", "sv_move_tool_5.png", {454, 107}, {-30, 130});
    machine.loopSound = "SpaMachine.mp3";
    machine.shutsEyes = true;
    ToolSpec shower = spaTool("sv_panel_tool_Shower.png", "sv_move_tool_Shower.png", {185, 75}, {-80, 150});
    // The shower hangs 700 below the touch and 50 to the right, so both offsets are set together
    // to keep it from jumping between pick-up and carrying.
    shower.pickOffset = shower.moveOffset = {50, -700};
    shower.loopSound = "Shower.mp3";
    shower.shutsEyes = true;
    ToolSpec towel = spaTool("sv_panel_tool_6.png", "sv_move_tool_6.png", {458, 100}, {0, 50});
    towel.probeScale = 2.5f;
    towel.shutsEyes = true;
    towel.rubSound = "towel.mp3";
    towel.rubGap = 0.7f;
    towel.count = ToolCount::WipeDrops;
    // Must equal the number of drops showerMove reveals. With a higher threshold the towel could
    // not finish, and with a lower one it would finish with drops still showing.
    towel.threshold = SpaView::kDropsShown;  // every drop the shower left
    towel.iconStaysHidden = true;
    towel.advance = ToolAdvance::NextStage;
    towel.stageDelay = 1.0f;
    ToolSpec tube = spaTool("sv_panel_tool_7.png", "sv_move_tool_7.png", {93, 174}, {-90, 10});
    ToolSpec cotton = spaTool("sv_Panel_tool_8.png", "sv_move_tool_8.png", {169, 100}, {0, 55});
    cotton.shutsEyes = true;
    ToolSpec cleaner = spaTool("sv_panel_tool_9.png", "sv_move_tool_9.png", {310, 185}, {-80, 140});
    cleaner.loopSound = "spa_steam machine.mp3";
    cleaner.shutsEyes = true;
    ToolSpec brush = spaTool("sv_panel_tool_10.png", "sv_move_tool_10.png", {514, 163}, {0, 130});
    brush.iconStaysAtPick = true;
    brush.probeScale = 3;
    brush.shutsEyes = true;
    brush.rubSound = "sponge rub.mp3";
    brush.rubGap = 1.25f;
    brush.count = ToolCount::CheckPoints;
    // The checkPoints table in spaSetup holds 30 points, so the mask counts as painted with two
    // still missed.
    brush.threshold = 28;
    brush.strokeOffset = Vec2{0, 100};
    // One-based index into the popups list of spaSetup: 1 offers the fruit masks and 2, set on the
    // pads below, the eye masks.
    brush.popup = 1;
    brush.returnsToIcon = true;
    brush.advance = ToolAdvance::NextStage;
    brush.when = AdvanceWhen::AfterReturn;
    brush.stageDelay = 1.0f;
    ToolSpec pads = spaTool("sv_panel_tool_11.png", "sv_move_tool_11.png", {330, 93}, {0, 50});
    pads.iconStaysAtPick = true;
    pads.popup = 2;
    // Tools 13 and 14 are copies of the shower and towel with their own slots. The copies are
    // taken here, so settings added to the originals below this point would not reach them.
    ToolSpec rinse = shower;
    rinse.slot = {189, 75};
    ToolSpec dry = towel;
    dry.slot = {459, 96};
    ToolSpec steamer = spaTool("sv_panel_tool_12.png", "sv_move_tool_12.png", {321, 167}, {0, 0});
    // The steamer has no probe to follow it, so steamerMove reads the position of the tool itself.
    steamer.movesProbe = false;
    steamer.loopSound = "spa_steam machine.mp3";
    steamer.shutsEyes = true;
    steamer.advance = ToolAdvance::LevelComplete;
    steamer.when = AdvanceWhen::AfterLock;
    steamer.advanceDelay = 1.0f;
    return {headTowel, trimmer, strip, jar,  machine, shower, towel, tube,
            cotton,    cleaner, brush, pads, rinse,   dry,    steamer};
}

// A silent entry with no delay, used for tools that have a stage to themselves.
StageEntry comesAtOnce(int tool, float duration) {
    StageEntry e = comesIn(tool, 0);
    e.sound = false;
    e.duration = duration;
    return e;
}

// Builds one step of the level: the tools in out leave while those in in arrive. squashOut applies
// to every leaving tool alike.
Stage stage(std::vector<int> out, std::vector<StageEntry> in, bool squashOut = false) {
    Stage s;
    for (int t : out) {
        StageExit exit;
        exit.tool = t;
        exit.squash = squashOut;
        s.leaving.push_back(exit);
    }
    s.entering = std::move(in);
    return s;
}

// The tools in a stage must match how their rules end. The last tool of a stage moves on with
// NextStage and the earlier ones with NextTool: in the second stage the trimmer (2) calls NextTool
// and the strip (3) calls NextStage. Tool 15 completes the level instead.
std::vector<Stage> spaStages() {
    return {
        stage({}, {comesAtOnce(1, 1.0f)}),
        stage({1}, {comesIn(2, 0.8f), comesIn(3, 1.2f)}),
        stage({2, 3}, {comesIn(4, 0.4f), comesIn(5, 0.8f)}),
        stage({4, 5}, {comesIn(6, 0.4f), comesIn(7, 0.8f)}),
        stage({6, 7}, {comesIn(8, 0.4f), comesIn(9, 0.8f), comesIn(10, 1.2f), comesIn(11, 1.6f)}),
        stage({8, 9, 10, 11}, {comesAtOnce(12, 0.5f)}, true),
        stage({12}, {comesIn(13, 0.4f), comesIn(14, 0.8f)}),
        stage({13, 14}, {comesAtOnce(15, 0.5f)}),
    };
}

// Image numbers start at 1 and array slots at 0, so image k lands in slot k - 1.
std::array<std::string, ChoicePopup::kChoices> choices(const char* pattern) {
    std::array<std::string, ChoicePopup::kChoices> names;
    for (int k = 1; k <= ChoicePopup::kChoices; ++k) names[size_t(k - 1)] = numbered(pattern, k);
    return names;
}

ToolSceneSetup spaSetup() {
    ToolSceneSetup s;
    s.iconStartOpacity = ToolScene::kOpacityUsed;
    s.probeScaleResetAtPick = true;
    s.letGo = LetGo::QuietSnapBack;
    s.tools = spaTools();
    s.stages = spaStages();
    s.checkPoints = {{223, 871}, {258, 836}, {312, 872}, {411, 865}, {333, 829}, {324, 768}, {320, 707}, {319, 649},
                     {258, 651}, {194, 657}, {182, 686}, {229, 674}, {212, 611}, {252, 559}, {303, 531}, {348, 534},
                     {394, 563}, {421, 601}, {451, 656}, {461, 690}, {380, 691}, {412, 651}, {382, 651}, {382, 854},
                     {301, 810}, {351, 867}, {321, 738}, {228, 638}, {430, 684}, {425, 626}};
    s.waterDrops = {{221, 863}, {312, 889}, {316, 822}, {402, 862}, {320, 752}, {320, 688}, {173, 686}, {234, 674},
                    {197, 617}, {236, 583}, {277, 546}, {348, 539}, {400, 582}, {429, 635}, {460, 694}, {393, 677}};
    s.eyes = EyesSpec{"sv_eyeclose.png", {319, 751}, 3};
    s.popups = {PopupSpec{"sv_popup_Facial_mask.png", choices("sv_fruit_mask_panel_%d.png")},
                PopupSpec{"sv_popup_Facial_mask.png", choices("sv_Eyemask_panel_%d.png")}};
    return s;
}

}  // namespace

SpaView::SpaView()
    : ToolScene(LevelFrame{.className = "SpaView", .analyticsName = "SpaView", .backgroundImage = "sv_bg_Blure.png",
                           .dropsRewardListener = true, .bubbleSparkle = false},
                spaSetup()) {}

eng::Ptr<eng::Scene> SpaView::createScene() { return LevelScene::createLevelScene<SpaView>(); }

// ---------------------------------------------------------------- building

void SpaView::buildLevel() {
    eyeWhites_ = addArt("sv_WhitePart.png", kEyeHome);
    eyeBall_ = addArt("sv_Eyeball.png", kEyeHome);
    brideFace_ = addArt("sv_char.png", {320, 454});
    addEyes();
    brideHair_ = addArt("sv_hair.png", {304, 717}, 2);
    headTowel_ = addArt("sv_SetTowl.png", {325, 976});
    headTowel_->setOpacity(0);
    noseDirt_ = addArt("sv_nose_dirt.png", {318, 656});
    noseStrip_ = addArt("sv_move_tool_3.png", {318, 656}, 2);
    noseStrip_->setVisible(false);
    // Keeps stripTap from reacting: it accepts a tap only at kOpacityOpen, which stripMove sets
    // once the strip has been laid and its lock has ended.
    noseStrip_->setOpacity(kOpacityIdle);
    for (int k = 1; k <= kBrowHairs; ++k) browHair_[size_t(k - 1)] = addArt(numbered("sv_eyebrow_%d.png", k), kBrowAt[k - 1]);
    eyeDirt_ = {addArt("sv_eye_dirt_1.png", {224, 725}), addArt("sv_eye_dirt_2.png", {412, 728})};
    eyeBubble_ = {addArt("sv_eyeBubble_1.png", {224, 715}), addArt("sv_eyeBubble_2.png", {411, 718})};
    for (eng::Sprite* bubble : eyeBubble_) bubble->setOpacity(0);
    faceDirt_ = {addArt("sv_face_dirt_1.png", {324, 737}), addArt("sv_face_dirt_2.png", {315, 725})};
    eyePad_ = {addArt("sv_move_tool_11.png", {222, 732}, 3), addArt("sv_move_tool_11.png", {413, 732}, 3)};
    eyePad_[1]->setFlippedX(true);
    for (eng::Sprite* pad : eyePad_) pad->setVisible(false);
    fruitMask_ = addArt("sv_mask_mask_1.png", {317, 714}, 2);
    fruitMask_->setVisible(false);
    for (int k = 1; k <= kPimples; ++k) pimple_[size_t(k - 1)] = addArt("sv_pimple.png", kPimpleAt[k - 1]);
    for (int k = 1; k <= kPimples; ++k) {
        pimpleCream_[size_t(k - 1)] = addArt("sv_char_pimple_cream.png", kPimpleAt[k - 1]);
        // Hidden by scale rather than opacity, because tool 9 takes a nonzero opacity to mean
        // cream still to be wiped off.
        pimpleCream_[size_t(k - 1)]->setScale(0);
    }
    for (int k = 1; k <= kAreas; ++k) {
        creamArea_[size_t(k - 1)] = addArt(numbered("sv_cream_part_%d.png", k), kCreamAt[k - 1]);
        creamArea_[size_t(k - 1)]->setOpacity(0);
    }
    for (int k = 1; k <= kAreas; ++k) {
        foamArea_[size_t(k - 1)] = addArt(numbered("sv_mask_pink_part_%d.png", k), kFoamAt[k - 1]);
        foamArea_[size_t(k - 1)]->setOpacity(0);
    }
}

// Needs the panel and carried tools to exist, since decoratePanel hangs extra sprites and
// particles on them. The two rub effects wait at kParkPoint and are moved under a tool while it
// works.
void SpaView::buildAfterPanel() {
    decoratePanel();
    const Vec2 park = kParkPoint;
    spongeBubbles_ = addParticle(gameLayer, "SpongBubblePart.plist", park, 0);
    cottonFluff_ = addParticle(gameLayer, "CottonRubPart.plist", park, 0);
    for (eng::ParticleSystem* rub : {spongeBubbles_, cottonFluff_}) rub->setScale(scaleS());
}

void SpaView::decoratePanel() {
    for (int k = 1; k <= 2; ++k) {
        auto pad = eng::Sprite::create("sv_panel_tool_11_1.png");
        pad->setPosition(85, 50);
        pad->setFlippedX(k == 2);
        panelTool(12)->addChild(pad, 10);
        // Only a plain pointer is kept, so the insert has to stay a child of its icon for as long
        // as the rules use it. The same holds for stripInsert_ and brushInsert_.
        iconPad_[size_t(k - 1)] = pad.get();
    }
    auto strip = eng::Sprite::create("sv_move_tool_3.png");
    strip->setPosition(116, 115);
    panelTool(3)->addChild(strip, 0);
    stripInsert_ = strip.get();

    auto brush = eng::Sprite::create("sv_Pnl_Brush_1.png");
    brush->setPosition(93, 34);
    brush->setVisible(false);
    panelTool(11)->addChild(brush, 0);
    // Two small hops in half a second and then a three-second rest, repeated for good. It runs
    // even while the brush is hidden, so showing it again needs no restart.
    brush->runAction(eng::Forever(eng::Seq(eng::JumpBy::create(0.5f, {0, 0}, 20, 2), eng::Delay(3))));
    brushInsert_ = brush.get();

    moveTool(6)->setLocalZOrder(4);
    moveTool(13)->setLocalZOrder(4);

    Vec2 stand = design(kJarStand);
    jar()->setOpacity(kOpacityIdle);
    // The jar waits 1000 units to the right of its stand, out of reach, until divertPick slides it
    // in.
    jar()->setPosition(stand.x + 1000, stand.y);
    startJarPulse();
    // Keeps tubeTap from firing on a tube that has not yet been placed beside a pimple.
    moveTool(8)->setOpacity(kOpacityIdle);

    addParticle(moveTool(6), "spa_shower.plist", {42, 1750}, -1);
    addParticle(moveTool(13), "spa_shower.plist", {42, 1750}, -1);
    addParticle(moveTool(15), "steam.plist", {80, 99}, 30)->setScale(scaleS());
}

// Swings between 0.9 and full size without end. Whoever takes the jar must stop its actions and
// reset the scale, as jarTap does, or it stays at whatever size the pulse had reached.
void SpaView::startJarPulse() {
    jar()->runAction(eng::Forever(eng::Seq(eng::ScaleTo::create(0.5f, 0.9f), eng::ScaleTo::create(0.5f, 1.0f))));
}

// ---------------------------------------------------------------- touches

void SpaView::onTouchesMoved(eng::Touch* touch) {
    // The gaze stays still while input is locked, but the base class gets the event either way.
    if (!isInputLocked()) eyeBall_->setPosition(eyeBall_->getPosition() + touch->getDelta() * kEyeFollow);
    ToolScene::onTouchesMoved(touch);
}

// While a popup is open the base class handles the touch alone, so no tool can be picked up
// through it. Otherwise all four checks run in turn, and each tap handler tells from its sprite's
// opacity whether it applies.
void SpaView::touchBegan(Vec2 p) {
    if (isPopupOpen()) {
        ToolScene::touchBegan(p);
        return;
    }
    pick(p);
    jarTap(p);
    stripTap(p);
    tubeTap(p);
}

void SpaView::touchMoved(Vec2 p) {
    if (isPopupOpen()) return;
    carry(p);
    jarMove(p);
}

// The eyeball is recentred before the popup test, so a touch that ends over an open popup still
// resets the gaze. The jar needs its own release because letGo handles only tools picked up in the
// usual way.
void SpaView::touchEnded(Vec2, TouchEnd) {
    eyeBall_->setPosition(design(kEyeHome));
    if (isPopupOpen()) return;
    letGo();
    jarLetGo();
}

void SpaView::eyesShut() { eyes()->EyeBlickClose(); }
void SpaView::eyesReopen() { eyes()->ResetEyeBlick(); }

// Tool 4 is never carried from its icon. A touch there sends the jar to its stand, where jarTap
// picks it up; returning true says that the pick has been dealt with.
bool SpaView::divertPick(int t, Vec2 p) {
    if (t != 4) return false;
    eng::Sprite* icon = panelTool(4);
    icon->stopAllActions();
    icon->setOpacity(kOpacityIdle);
    hitProbe->setScale(1);
    // The jar is placed at the touch point two lines down, before the delayed MoveTo starts, so it
    // appears under the finger, waits 0.2 seconds and glides to the stand. Full opacity comes
    // last, since jarTap tests it and the jar should not be taken in flight.
    jar()->runAction(eng::Seq(eng::Delay(0.2f), eng::Call([] { play("Tool Entry & Exit 1.mp3"); }),
                              eng::MoveTo::create(0.5f, design(kJarStand)), eng::FadeTo::create(0, 255)));
    jar()->setPosition(p);
    return true;
}

// Prepares the guides for a tool just picked up. Rings and arrows go only to spots still to be
// treated, so a tool put down halfway and taken again points at what is left. undoSetUp takes
// these changes back.
void SpaView::setUpTool(int t, Vec2) {
    switch (t) {
    case 1:
        panelTool(1)->setTexture("sv_panel_tool_1_1.png");
        hints().arrowIndication(1)->setPosition(design(315, 981));
        break;
    case 2:
        moveTool(2)->stopAllActions();
        for (int i = 1; i <= 2; ++i) {
            eng::Sprite* arrow = hints().arrowIndication(i);
            // An arrow's opacity records whether its brow is done: trimmerMove sets it to
            // kOpacityIdle, so a trimmed brow gets no second arrow.
            if (arrow->getOpacity() == kOpacityOpen) arrow->setPosition(design(i == 1 ? 281 : 356, 815));
        }
        break;
    case 3:
        stripInsert_->setVisible(false);
        hints().showRing(1, noseDirt_->getPosition());
        break;
    case 5:
        for (int k = 1; k <= kAreas; ++k)
            if (foamArea(k)->getOpacity() != 255) hints().showRing(k, creamArea(k)->getPosition());
        moveTool(5)->stopAllActions();
        moveTool(5)->runAction(eng::Forever(eng::Animate::create({"sv_move_tool_5_1.png", "sv_move_tool_5_2.png"}, 0.3f)));
        break;
    case 8:
        // Opacity 255 means untreated. tubeMove lowers a pimple to kOpacityIdle as soon as the
        // tube reaches it, which drops it from these rings.
        for (int k = 1; k <= kPimples; ++k)
            if (pimple(k)->getOpacity() == 255) hints().showRing(k, pimple(k)->getPosition());
        break;
    case 9:
        hints().arrowIndication(1)->setPosition(kParkPoint);
        for (int k = 1; k <= kPimples; ++k)
            if (pimpleCream(k)->getOpacity() != 0) hints().showRing(k, pimpleCream(k)->getPosition());
        break;
    case 10:
        for (int k = 1; k <= 2; ++k)
            if (eyeBubble(k)->getOpacity() != 255) hints().showRing(k, eyeBubble(k)->getPosition());
        break;
    case 11:
        brushInsert_->setVisible(false);
        break;
    case 12:
        // nextPad is the pad about to be used. Hiding it makes the icon look one pad short while
        // that pad is carried; the null check covers an index with no pad.
        if (eng::Sprite* pad = iconPad(nextPad)) pad->setVisible(false);
        for (int k = 1; k <= 2; ++k)
            if (!eyePad(k)->isVisible()) hints().showRing(k, eyePad(k)->getPosition());
        break;
    default:
        break;
    }
}

// Returns guides and icon inserts to their resting state when a tool goes back. Case by case it
// mirrors setUpTool, so a guide added there needs its removal here.
void SpaView::undoSetUp(int t) {
    switch (t) {
    case 1:
        hints().arrowIndication(1)->setPosition(kParkPoint);
        panelTool(1)->setTexture("sv_panel_tool_1.png");
        break;
    case 2:
        for (int i = 1; i <= 2; ++i) hints().arrowIndication(i)->setPosition(kParkPoint);
        break;
    case 3:
        hints().roundIndicator(1)->setPosition(kParkPoint);
        stripInsert_->setVisible(true);
        break;
    case 5:
    case 10:
        spongeBubbles_->setPosition(kParkPoint);
        hints().hideRings();
        break;
    case 7:
    case 14:
        stopEffects();
        break;
    case 8:
        hints().hideRings();
        break;
    case 9:
        cottonFluff_->setPosition(kParkPoint);
        // Puts back the arrow that setUpTool parked on pick-up, at the same point where tubeTap
        // first places it after the last pimple.
        hints().arrowIndication(1)->setPosition(design(166, 235));
        hints().hideRings();
        break;
    case 11:
        brushInsert_->setVisible(true);
        break;
    case 12:
        moveTool(12)->setVisible(true);
        if (eng::Sprite* pad = iconPad(nextPad)) pad->setVisible(true);
        hints().hideRings();
        break;
    default:
        break;
    }
}

// Tools 7, 11 and 14 fall through to the base rule, which works from the count and threshold in
// their specs. Tool 4 never gets a rule here because jarMove handles its drag.
void SpaView::carryRule(int t, Vec2 p) {
    switch (t) {
    case 1: towelOnHead(p); break;
    case 2: trimmerMove(); break;
    case 3: stripMove(); break;
    case 5: machineMove(p); break;
    case 6:
    case 13: showerMove(t); break;
    case 8: tubeMove(); break;
    case 9: cottonMove(p); break;
    case 10: cleanerMove(); break;
    case 12: padMove(); break;
    case 15: steamerMove(t); break;
    default: ToolScene::carryRule(t, p); break;
    }
}

eng::Node* SpaView::rubArea(int t) { return t == 11 ? fruitMask_ : nullptr; }

// Lists the sprites for the picture the brush works on, together with a step that reveals the
// mask. The reveal is deferred so that the order described below holds.
ToolScene::ScratchLook SpaView::scratchLook(int) {
    // The mask is still hidden here, so it adds nothing to the photograph.
    return {{fruitMask_, brideFace_, headTowel_, faceDirt(1), faceDirt(2)}, [this] { fruitMask_->setVisible(true); }};
}

eng::Vec2 SpaView::burstPoint(int) { return faceDirt(1)->getPosition(); }

void SpaView::toolFinished(int t) {
    // A towel ends the mask's round: the next brush photographs afresh.
    if (t == 7 || t == 14) scratch().snapshotTaken = false;
}

void SpaView::toolLanded(int t, bool finished) {
    // The brush goes back into its icon.
    if (t == 11 && finished) brushInsert_->setVisible(true);
}

// Applies choice k from a popup. Every sprite that shows the product has to change together: icon,
// carried tool and the art on the face. For the pads the carried image and the one on the eyes are
// the same file.
void SpaView::applyVariant(int t, int k) {
    if (t == 11) {
        brushInsert_->setTexture(numbered("sv_Pnl_Brush_%d.png", k));
        brushInsert_->setVisible(true);
        fruitMask_->setTexture(numbered("sv_mask_mask_%d.png", k));
        panelTool(11)->setTexture(numbered("sv_panel_tool_10_%d.png", k));
        moveTool(11)->setTexture(numbered("sv_move_tool_10_%d.png", k));
    } else if (t == 12) {
        std::string iconImage = numbered("sv_panel_tool_11_%d.png", k);
        std::string eyeImage = numbered("sv_move_tool_11_%d.png", k);
        for (int i = 1; i <= 2; ++i) {
            iconPad(i)->setTexture(iconImage);
            eyePad(i)->setTexture(eyeImage);
        }
        moveTool(12)->setTexture(eyeImage);
    }
}

// ---------------------------------------------------------------- tools 1 to 3

void SpaView::towelOnHead(Vec2) {
    if (!ToolTargets::meets(hitProbe, headTowel_)) return;
    hints().arrowIndication(1)->setPosition(kParkPoint);
    panelTool(1)->setTag(0);
    panelTool(1)->setOpacity(kOpacityIdle);
    moveTool(1)->setPosition(kParkPoint);
    Tool_Complete_Particle(headTowel_->getPosition(), false);
    settingPanel->play_vocal();
    headTowel_->runAction(eng::FadeTo::create(0.7f, 255));
    brideHair_->runAction(
        eng::Seq(eng::Delay(0.5f), eng::FadeTo::create(1, 0), eng::Call([this] { NextStage(0.5f); })));
}

// Starts the automatic trim when the probe reaches the arrow of an untrimmed brow. Both arrows are
// parked straight away, so later moves cannot start the path again and the second pass of this
// loop cannot match the other arrow.
void SpaView::trimmerMove() {
    for (int i = 1; i <= 2; ++i) {
        eng::Sprite* arrow = hints().arrowIndication(i);
        if (arrow->getOpacity() != kOpacityOpen || !ToolTargets::meets(hitProbe, arrow)) continue;
        eyesShut();
        hints().arrowIndication(1)->setPosition(kParkPoint);
        hints().arrowIndication(2)->setPosition(kParkPoint);
        arrow->setOpacity(kOpacityIdle);
        panelTool(2)->setTag(0);
        panelTool(2)->setOpacity(kOpacityIdle);
        moveTool(2)->runAction(eng::Forever(eng::Animate::create({"sv_move_tool_2_1.png", "sv_move_tool_2_2.png"}, 0.3f)));
        // While the background runs the buzz, the level takes no input.
        background->runAction(eng::Forever(eng::Seq(eng::Call([] { play("HairCutter.mp3"); }), eng::Delay(0.2f))));
        runTrimmerPath(i);
    }
}

void SpaView::runTrimmerPath(int brow) {
    eng::Sprite* trimmer = moveTool(2);
    auto hairsFall = eng::Call([this, brow] {
        for (int j = 1; j <= 10; ++j) {
            // Brow 1 takes hairs 1 to 10 and brow 2 hairs 11 to 20. Hair j drops after 0.6 * j
            // seconds: the first at 0.6 and the tenth at 6.0, close to the end of strokes that
            // last 6.3 seconds for brow 1 and 6 for brow 2.
            eng::Sprite* hair = browHair(brow == 1 ? j : 10 + j);
            hair->runAction(eng::Seq(eng::Delay(0.6f * float(j)),
                                     eng::Together(eng::MoveBy::create(1, {0, -200}),
                                                   eng::RotateBy::create(1, brow == 1 ? -360.0f : 360.0f)),
                                     eng::Hide::create()));
        }
    });
    auto pathEnds = [this](Vec2 burstAt) {
        return eng::Call([this, burstAt] {
            // Ends the repeating buzz started in trimmerMove and, with it, the block on input. A
            // path that left this out would keep the level locked.
            background->stopAllActions();
            stopEffects();
            Tool_Complete_Particle(design(burstAt), false);
        });
    };
    auto back = eng::Call([this] { trimmerBack(); });
    Vec2 slot = design(toolSpec(2)->slot);
    if (brow == 1) {
        Vec2 start = design(325, 675);
        trimmer->setPosition(start.x, start.y + 50);
        // Two strokes joined by an instant hop to (300, 820). The icon is restored by back once
        // the trimmer is over its slot, and only then is the trimmer parked, so the tool never
        // seems to vanish.
        trimmer->runAction(eng::Seq(eng::RotateBy::create(0.5f, -30), hairsFall, eng::MoveTo::create(3, design(266, 767)),
                                    eng::MoveTo::create(0, design(300, 820)), eng::RotateBy::create(0.3f, -45),
                                    eng::MoveTo::create(3, design(228, 791)), pathEnds({230, 810}),
                                    eng::MoveTo::create(0.5f, slot), back, eng::MoveTo::create(0, kParkPoint)));
    } else {
        trimmer->setPosition(design(296, 739));
        trimmer->runAction(eng::Seq(eng::RotateBy::create(0.5f, 55), hairsFall, eng::MoveTo::create(3, design(331, 770)),
                                    eng::Together(eng::MoveTo::create(3, design(399, 802)), eng::RotateBy::create(3, 45)),
                                    pathEnds({408, 809}), eng::MoveTo::create(0.5f, slot), back,
                                    eng::MoveTo::create(0, kParkPoint)));
    }
}

// Runs when the trimmer is back at its slot. The level moves on only when both arrows carry the
// done mark; otherwise the icon opens again for the other brow.
void SpaView::trimmerBack() {
    eyesReopen();
    eng::Sprite* icon = panelTool(2);
    icon->setVisible(true);
    bool bothDone = hints().arrowIndication(1)->getOpacity() == kOpacityIdle &&
                    hints().arrowIndication(2)->getOpacity() == kOpacityIdle;
    if (bothDone) {
        settingPanel->play_vocal();
        icon->stopAllActions();
        NextTool();
    } else {
        icon->setOpacity(kOpacityOpen);
        // The paths turn the trimmer with relative rotations. Brow 1 leaves it at -30 - 45 = -75
        // degrees, and without this reset brow 2 would start from that tilt.
        moveTool(2)->setRotation(0);
    }
}

// The hidden strip on the nose is itself the target, and its visibility doubles as the flag that
// it has been laid, so it is laid only once.
void SpaView::stripMove() {
    if (noseStrip_->isVisible() || !ToolTargets::meets(hitProbe, noseStrip_)) return;
    hints().roundIndicator(1)->setPosition(kParkPoint);
    noseStrip_->setVisible(true);
    Tool_Complete_Particle(noseStrip_->getPosition(), false);
    eng::Sprite* icon = panelTool(3);
    icon->setOpacity(kOpacityUsed);
    icon->setTag(0);
    icon->setVisible(true);
    moveTool(3)->setPosition(kParkPoint);
    noseDirt_->runAction(eng::FadeTo::create(1, 0));
    // The dirt needs one second to fade under the strip. The two-second lock covers that, and only
    // then does the strip become tappable.
    LockInput(2, [this] {
        noseStrip_->setOpacity(kOpacityOpen);
        hints().headClick()->setVisible(true);
    });
}

bool SpaView::stripTap(Vec2 p) {
    if (noseStrip_->getOpacity() != kOpacityOpen || !noseStrip_->getBoundingBox().containsPoint(p)) return false;
    TapSound();
    // Leaving kOpacityOpen makes a second tap fail the test above, so the peel and its NextStage
    // run once.
    noseStrip_->setOpacity(kOpacityIdle);
    hints().headClick()->setVisible(false);
    noseStrip_->runAction(eng::Seq(
        eng::Delay(1), eng::Call([] { play("Bandage.mp3"); }),
        eng::Together(eng::RotateBy::create(1, 250, 0), eng::MoveBy::create(1, {300, 0}), eng::FadeTo::create(1, 0)),
        eng::Call([this] {
            Tool_Complete_Particle(noseDirt_->getPosition(), false);
            settingPanel->play_vocal();
            NextStage(0.5f);
        })));
    return true;
}

// ---------------------------------------------------------------- tools 4 to 7

bool SpaView::isJarHeld() const { return jar()->getTag() == kTagInHand; }

bool SpaView::jarTap(Vec2 p) {
    if (jar()->getOpacity() != kOpacityOpen || !jar()->getBoundingBox().containsPoint(p)) return false;
    TapSound();
    jar()->stopAllActions();
    jar()->setScale(1);
    // The tag is what marks the jar as held: jarMove and jarLetGo do nothing without it.
    jar()->setTag(kTagInHand);
    eyesShut();
    for (int k = 1; k <= kAreas; ++k)
        if (creamArea(k)->getOpacity() != 255) hints().showRing(k, creamArea(k)->getPosition());
    return true;
}

// Moves the jar and probe by hand, using the same (-100, 80) probe offset as the jar's spec, and
// fills the cream areas under the probe. The rub sound plays only on moves that change something.
void SpaView::jarMove(Vec2 p) {
    if (!isJarHeld()) return;
    jar()->setPosition(p.x, p.y + 50);
    hitProbe->setPosition(p.x - 100, p.y + 80);
    spongeBubbles_->setPosition(hitProbe->getPosition());
    if (rampTargets(creamArea_, Ramp::Fill, kRamp)) ToolTargets::RubSound(hitProbe, "spa_glitter.mp3", 1.41f);
    if (progressCount < kAreas) return;
    settingPanel->play_vocal();
    eyesReopen();
    spongeBubbles_->setPosition(kParkPoint);
    // Clearing the tag first makes later moves return early and keeps jarLetGo from pulling the
    // finished jar back to its stand.
    jar()->setTag(0);
    jar()->setOpacity(kOpacityIdle);
    jar()->runAction(eng::Seq(eng::Delay(0.5f), eng::Call([] { play("Tool Entry & Exit 1.mp3"); }),
                              eng::MoveTo::create(0.5f, {design(kFlyOffX, 0).x, jar()->getPositionY()}),
                              eng::Call([this] {
                                  // The next tool counts its areas with the same counter, so it
                                  // has to be zero before NextTool.
                                  progressCount = 0;
                                  NextTool();
                              })));
}

// For a jar let go before the work is done. progressCount is left alone, so filled areas still
// count at the next try. The 0.8-second lock outlasts the half-second flight home, and the pulse
// that jarTap stopped starts again on arrival.
void SpaView::jarLetGo() {
    if (!isJarHeld()) return;
    eyesReopen();
    hints().hideRings();
    spongeBubbles_->setPosition(kParkPoint);
    LockInput(0.8f);
    jar()->setTag(0);
    jar()->runAction(eng::Seq(eng::EaseBackIn::create(eng::MoveTo::create(0.5f, design(kJarStand))),
                              eng::Call([this] { startJarPulse(); })));
}

void SpaView::machineMove(Vec2 p) {
    spongeBubbles_->setPosition(p.x - 30, p.y + 150);
    rampTargets(foamArea_, Ramp::Fill, kMachineFill);
    if (progressCount < kAreas) return;
    eyesReopen();
    spongeBubbles_->setPosition(kParkPoint);
    hints().hideRings();
    // The foam now covers these areas, so the cream is dropped in one step and the shower that
    // follows has only foam to rinse.
    for (eng::Sprite* cream : creamArea_) cream->setOpacity(0);
    faceDirt(2)->runAction(eng::FadeTo::create(1, 0));
    stopEffects();
    settingPanel->play_vocal();
    sendOff(5, {design(kFlyOffX, 0).x, moveTool(5)->getPositionY()}, false, [this] { NextStage(0.5f); });
}

// Serves both showers: tool 6 rinses off the foam, tool 13 the eye pads and fruit mask. Only moves
// with the probe at or above kShowerLine count, and both branches end in the shared finish below.
void SpaView::showerMove(int t) {
    if (hitProbe->getPositionY() < design(0, kShowerLine).y) return;
    if (t == 6) {
        bool rinsed = false;
        for (eng::Sprite* foam : foamArea_) {
            foam->setOpacity(foam->getOpacity() - kRamp);
            // All foam areas fade in step, from 255 to 252 to 249 and so on, and the first to
            // reach kFadeDone ends the rinse for all. The loop below then clears whatever is left.
            if (foam->getOpacity() <= ToolTargets::kFadeDone) rinsed = true;
        }
        if (!rinsed) return;
        for (eng::Sprite* foam : foamArea_) {
            foam->setOpacity(0);
            foam->setScale(0);
        }
    } else {
        // Opacity serves as a one-time switch: the first counted move lowers it, so later moves do
        // not start the slide again while the mask is still fading.
        if (eyePad(1)->getOpacity() == kOpacityOpen) {
            eyePad(1)->setOpacity(kOpacityIdle);
            play("Panel Entry.mp3");
            for (eng::Sprite* pad : eyePad_)
                pad->runAction(eng::Together(eng::RotateBy::create(1, 0, -360), eng::MoveBy::create(1, {0, -700}),
                                             eng::FadeTo::create(1, 0)));
        }
        fruitMask_->setOpacity(fruitMask_->getOpacity() - kRamp);
        if (fruitMask_->getOpacity() > ToolTargets::kFadeDone) return;
        fruitMask_->setOpacity(0);
    }
    eyesReopen();
    // These are the drops the following towel has to wipe, and their number is that towel's
    // threshold.
    for (int k = 1; k <= kDropsShown; ++k) targets().waterDrop(k)->setVisible(true);
    stopEffects();
    Tool_Complete_Particle(faceDirt(1)->getPosition(), false);
    if (t == 13)
        for (eng::Sprite* dirt : faceDirt_) dirt->setVisible(false);
    settingPanel->play_vocal();
    sendOff(t, {design(kShowerOffX, 0).x, moveTool(t)->getPositionY()}, false, [this] { NextTool(); });
}

// ---------------------------------------------------------------- tools 8 to 15

void SpaView::tubeMove() {
    for (int k = 1; k <= kPimples; ++k) {
        if (pimple(k)->getOpacity() != 255 || !ToolTargets::meets(hitProbe, hints().roundIndicator(k))) continue;
        // Parked, so no later ring matches in this move.
        hitProbe->setPosition(kParkPoint);
        pimpleIndex = k;
        pimple(k)->setOpacity(kOpacityIdle);
        hints().hideRings();
        panelTool(8)->setTag(0);
        panelTool(8)->setOpacity(kOpacityIdle);
        eng::Sprite* tube = moveTool(8);
        tube->setPosition(pimple(k)->getPositionX() + 135, pimple(k)->getPositionY() + 65);
        // Arms tubeTap, which accepts the tube only at this opacity.
        tube->setOpacity(kOpacityOpen);
        hints().headClick()->setPosition(tube->getPositionX(), tube->getPositionY() - 20);
        hints().headClick()->setVisible(true);
        return;
    }
}

bool SpaView::tubeTap(Vec2 p) {
    eng::Sprite* tube = moveTool(8);
    if (tube->getOpacity() != kOpacityOpen || !tube->getBoundingBox().containsPoint(p)) return false;
    TapSound();
    hints().headClick()->setVisible(false);
    tube->setOpacity(kOpacityIdle);
    tube->runAction(eng::Seq(eng::ScaleTo::create(0.3f, 0.95f), eng::ScaleTo::create(0.3f, 1.0f)));
    eng::Sprite* cream = pimpleCream(pimpleIndex);
    cream->runAction(eng::Seq(eng::Delay(0.2f), eng::Call([tube] {
                                  tube->setTexture("sv_move_tool_7_1.png");
                                  play("cream.mp3");
                              }),
                              eng::EaseBackOut::create(eng::ScaleTo::create(0.3f, 1.0f))));
    // The half second matches the cream's 0.2-second delay plus 0.3 seconds of growth, so the
    // pimple disappears only once the cream covers it.
    LockInput(0.5f, [this, tube, cream] {
        pimple(pimpleIndex)->setVisible(false);
        Tool_Complete_Particle(cream->getPosition(), false);
        ++progressCount;
        bool last = progressCount >= kPimples;
        if (last) settingPanel->play_vocal();
        eng::Sprite* icon = panelTool(8);
        auto back = eng::Call([this, tube, icon, last] {
            icon->setVisible(true);
            tube->setTexture("sv_move_tool_7.png");
            if (!last) {
                icon->setOpacity(kOpacityOpen);
                return;
            }
            // Cleared before cottonMove starts counting wiped dabs with the same counter. On
            // earlier pimples the count stays and the icon opens again for the next one.
            progressCount = 0;
            icon->setOpacity(kOpacityIdle);
            icon->stopAllActions();
            hints().arrowIndication(1)->setPosition(design(166, 235));
            NextTool();
        });
        tube->runAction(eng::Seq(eng::MoveTo::create(0.5f, icon->getPosition()), back, eng::MoveTo::create(0, kParkPoint)));
    });
    return true;
}

// Fades the cream dabs under the probe. Once all are gone it also clears the larger cream areas
// and fades the second layer of face dirt before the cotton flies off.
void SpaView::cottonMove(Vec2 p) {
    cottonFluff_->setPosition(p.x, p.y + 55);
    if (rampTargets(pimpleCream_, Ramp::Fade, kRamp)) ToolTargets::RubSound(hitProbe, "cotton rub.mp3", 0.63f);
    if (progressCount < kPimples) return;
    eyesReopen();
    cottonFluff_->setPosition(kParkPoint);
    for (eng::Sprite* area : creamArea_) area->setOpacity(0);
    faceDirt(2)->runAction(eng::FadeTo::create(1, 0));
    stopEffects();
    settingPanel->play_vocal();
    sendOff(9, {design(kFlyOffX, 0).x, moveTool(9)->getPositionY()}, false, [this] { NextTool(); });
}

void SpaView::cleanerMove() {
    spongeBubbles_->setPosition(hitProbe->getPosition());
    rampTargets(eyeBubble_, Ramp::Fill, kRamp);
    if (progressCount < 2) return;
    eyesReopen();
    spongeBubbles_->setPosition(kParkPoint);
    for (int k = 1; k <= 2; ++k) {
        // Dirt and bubbles wait one second and then fade together, so the dirt seems to go with
        // the foam. Unlike the tools that fly off sideways, the cleaner returns to its icon.
        eyeDirt(k)->runAction(eng::Seq(eng::Delay(1), eng::FadeTo::create(1, 0)));
        eyeBubble(k)->runAction(eng::Seq(eng::Delay(1), eng::FadeTo::create(1, 0)));
    }
    stopEffects();
    settingPanel->play_vocal();
    sendOff(10, panelTool(10)->getPosition(), true, [this] { NextTool(); });
}

// Lays one pad per hit. The invisible pad on the eye is the target, so either eye can come first,
// and returning at once keeps a single move from covering both.
void SpaView::padMove() {
    for (int k = 1; k <= 2; ++k) {
        eng::Sprite* pad = eyePad(k);
        if (pad->isVisible() || !ToolTargets::meets(hitProbe, pad)) continue;
        hints().hideRings();
        pad->setVisible(true);
        Tool_Complete_Particle(pad->getPosition(), false);
        eng::Sprite* icon = panelTool(12);
        icon->setTag(0);
        icon->setVisible(true);
        moveTool(12)->setPosition(kParkPoint);
        // Shrinks the used pad on the icon before nextPad moves on. Scale is used because
        // undoSetUp switches visibility back on, and a pad at scale 0 stays out of sight
        // regardless.
        if (eng::Sprite* laid = iconPad(nextPad)) laid->setScale(0);
        ++nextPad;
        if (eyePad(1)->isVisible() && eyePad(2)->isVisible()) {
            stopEffects();
            icon->stopAllActions();
            icon->setOpacity(kOpacityUsed);
            Tool_Complete_Particle(pad->getPosition(), false);
            settingPanel->play_vocal();
            NextStage(1.0f);
        } else {
            // With one eye still bare, the icon pulses again to invite a second pick. After the
            // second pad it is marked used and the stage ends.
            icon->runAction(OpenPulse());
        }
        return;
    }
}

// Counts moves made with the steamer high enough, not time, so holding it still adds nothing. The
// count survives dips below the line, and the 70th counted move finishes the tool and, through its
// spec, the level.
void SpaView::steamerMove(int t) {
    if (moveTool(t)->getPositionY() >= kSteamLine) ++progressCount;
    if (progressCount >= kSteamMoves) finishTool(t);
}
