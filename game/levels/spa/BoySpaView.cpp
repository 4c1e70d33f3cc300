/*
 * Plays the groom's face treatment as 17 numbered tools spread over nine stages. The constants and
 * tables at the top are handed to ToolScene by the constructor, and buildLevel and buildAfterPanel
 * then create the sprites and particles those numbers refer to. While a tool is carried, carryRule
 * either runs that tool's own move function or leaves the counting to ToolScene. Both ways end by
 * calling up the next tool or stage, except for the steamer, which completes the level. Layer
 * opacity and visibility double as the record of what has been done, and progressCount is shared
 * by the tools, so changing one for looks can change the play.
 */
#include "levels/spa/BoySpaView.h"

#include <optional>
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

// Only the x of this design point is used when a finished shower or nose tool is sent away, so the
// tool leaves sideways at the height where it was let go.
constexpr float kOffScreenX = 2000;
constexpr float kFirstShowerLine = 500;   // design y the first shower's probe must reach
constexpr float kSecondShowerLine = 700;  // and the second's
constexpr float kSteamLine = 496;         // content y the steamer must reach to count
// Opacity taken off a washed or rubbed layer per carried move. From a full 255 the foam, the mask
// and the blush need 82 moves: 81 leave 12, the 82nd leaves 9, which is within kFaded and ends the
// job. As the last step starts above 10, taking 3 off can't go below zero.
constexpr int kRamp = 3;
constexpr int kFaded = 10;
// Seconds before the probe may cut another hair. Ten hairs have nine gaps between them, so the
// cutting takes at least 2.7 seconds however fast the tool is moved.
constexpr float kHairCutGap = 0.3f;
constexpr float kBeardBurstGap = 1.33f;

using level_helpers::addParticle;
using level_helpers::design;
using level_helpers::numbered;
using level_helpers::play;
using level_helpers::stopEffects;

// The first five hairs lie at x 276 to 288 and the last five at 327 to 337, one group for each of
// the two rings setUpTool shows at x 283 and 332. Moving a group means moving its ring too.
const Vec2 kNoseHairAt[BoySpaView::kNoseHairs] = {{276, 671}, {278, 668}, {284, 667}, {285, 663}, {288, 661},
                                                  {337, 667}, {335, 666}, {328, 664}, {327, 664}, {330, 664}};
const Vec2 kPadChoiceAt[] = {{133, 674}, {315, 674}, {502, 674}, {133, 410}, {315, 410}, {502, 410}};

// Fills the fields the tools share. Callers override single fields afterwards, so a change to the
// default pick offset reaches the tools that don't set their own.
ToolSpec tool(const char* panel, const char* held, Vec2 slot, Vec2 probeOffset, float probeScale = 1) {
    ToolSpec t;
    t.panelImage = panel;
    t.moveImage = held;
    t.slot = slot;
    t.pickOffset = {0, 50};
    t.probeOffset = probeOffset;
    t.probeScale = probeScale;
    return t;
}

// A scratch-off tool: 23 of the 30 check points, back to its icon at the end.
ToolSpec scratchTool(const char* panel, const char* held, Vec2 slot, Vec2 probeOffset, Vec2 strokeOffset) {
    ToolSpec t = tool(panel, held, slot, probeOffset, 2);
    t.count = ToolCount::CheckPoints;
    t.threshold = BoySpaView::kScratchDone;
    t.strokeOffset = strokeOffset;
    t.returnsToIcon = true;
    t.eyesOpenOnReturn = true;
    // The held tool goes back to its icon before the game moves on. Tools that end a stage change
    // only the advance field and keep this timing.
    t.when = AdvanceWhen::AfterReturn;
    t.stageDelay = 1.0f;
    return t;
}

ToolSpec shower(Vec2 slot) {
    ToolSpec t = tool("sv_panel_tool_Shower.png", "sv_move_tool_Shower.png", slot, {-80, 150});
    // Pick and carry use the same offset, so the shower keeps one distance from the finger from
    // the first touch on.
    t.pickOffset = t.moveOffset = {50, -700};
    t.loopSound = "Shower.mp3";
    t.shutsEyes = true;
    return t;
}

ToolSpec towel(Vec2 slot) {
    ToolSpec t = tool("sv_panel_tool_6.png", "sv_move_tool_6.png", slot, {0, 50}, 3.5f);
    t.shutsEyes = true;
    t.rubSound = "towel.mp3";
    t.rubGap = 0.7f;
    // Counts the drops wiped away. Those drops are put up by showAllDrops at the end of
    // showerMove, which is why each towel follows a shower in the table.
    t.count = ToolCount::WipeDrops;
    t.threshold = BoySpaView::kTowelDone;
    t.iconStaysHidden = true;
    t.advance = ToolAdvance::NextStage;
    t.stageDelay = 1.0f;
    return t;
}

// A tool's number is its place in the returned list, counted from 1, and those numbers are written
// into the stages and the switches below, so inserting a tool means renumbering them. The last
// table-driven tool of a stage carries NextStage: 3, 6, 7, 9 and 15. Tools 1, 11 and 13 also end
// their stages, but call NextStage from their own move functions.
std::vector<ToolSpec> boyTools() {
    ToolSpec cloth = tool("BoySpa_PanelTool_1.png", "BoySpa_MoveTool_1.png", {304, 71}, {0, 0});
    ToolSpec trimmer = scratchTool("BoySpa_PanelTool_2.png", "BoySpa_MoveTool_2.png", {177, 139}, {0, 150}, {0, 130});
    ToolSpec grinder = scratchTool("BoySpa_PanelTool_3.png", "BoySpa_MoveTool_3.png", {464, 117}, {0, 180}, {0, 180});
    grinder.loopSound = "GlanderSoundEffect.mp3";
    grinder.advance = ToolAdvance::NextStage;
    ToolSpec spray = tool("BoySpa_PanelTool_4.png", "BoySpa_MoveTool_4_1.png", {110, 202}, {-140, 200}, 3);
    spray.loopSound = "HairSpray.mp3";
    spray.shutsEyes = true;
    ToolSpec cream = scratchTool("BoySpa_PanelTool_5.png", "BoySpa_MoveTool_5.png", {294, 150}, {0, 120}, {0, 130});
    cream.shutsEyes = true;
    cream.rubSound = "sponge rub.mp3";
    cream.rubGap = 1.2f;
    ToolSpec razor = scratchTool("BoySpa_PanelTool_6.png", "BoySpa_MoveTool_6.png", {489, 98}, {-10, 200}, {-10, 200});
    razor.shutsEyes = true;
    razor.advance = ToolAdvance::NextStage;
    ToolSpec soap = scratchTool("BoySpa_PanelTool_7.png", "BoySpa_MoveTool_7.png", {332, 118}, {0, 50}, {0, 50});
    soap.shutsEyes = true;
    soap.rubSound = "sponge rub.mp3";
    soap.rubGap = 1.2f;
    soap.advance = ToolAdvance::NextStage;
    ToolSpec circles = tool("BoySpa_PanelTool_10.png", "BoySpa_MoveTool_10.png", {189, 168}, {0, 120});
    circles.shutsEyes = true;
    ToolSpec nose = tool("BoySpa_PanelTool_11.png", "BoySpa_MoveTool_11.png", {464, 121}, {-60, 135});
    ToolSpec mask = scratchTool("BoySpa_PanelTool_12.png", "BoySpa_MoveTool_12.png", {206, 141}, {0, 50}, {0, 50});
    mask.shutsEyes = true;
    mask.rubSound = "sponge rub.mp3";
    mask.rubGap = 1.2f;
    // The icon remains on the panel while the mask is carried, so setUpTool hides just the picture
    // inside it and undoSetUp brings that back. The blush works the same way, and the pads do so
    // one pad at a time.
    mask.iconStaysAtPick = true;
    ToolSpec pads = tool("BoySpa_PanelTool_13.png", "sv_move_tool_11.png", {455, 115}, {0, 50});
    pads.iconStaysAtPick = true;
    // Refers to the pad popup that boySetup adds; the choice made there arrives in applyVariant.
    pads.popup = 1;
    ToolSpec blush = tool("BoySpa_PanelTool_14.png", "BoySpa_MoveTool_14.png", {224, 135}, {0, 120}, 2);
    blush.loopSound = "sponge rub.mp3";
    blush.shutsEyes = true;
    blush.iconStaysAtPick = true;
    ToolSpec steamer = tool("BoySpa_PanelTool_15.png", "BoySpa_MoveTool_15.png", {473, 155}, {0, 0});
    // The steamer is judged by the height of the held sprite itself, in carryRule, so the probe
    // has no part in it.
    steamer.movesProbe = false;
    steamer.loopSound = "spa_steam machine.mp3";
    steamer.shutsEyes = true;
    steamer.advance = ToolAdvance::LevelComplete;
    steamer.when = AdvanceWhen::AfterLock;
    steamer.advanceDelay = 1.0f;
    return {cloth, trimmer, grinder, spray, cream, razor, soap, shower({185, 89}), towel({480, 104}),
            circles, nose, mask, pads, shower({182, 89}), towel({482, 102}), blush, steamer};
}

StageExit goesOut(int tool, std::optional<float> y = std::nullopt) {
    StageExit e;
    e.tool = tool;
    e.y = y;
    return e;
}

// Each stage sends out exactly the tools the stage before it brought in: stage 3 brings in 4, 5
// and 6, and stage 4 sends them out. Keep the two lists in step when moving a tool, and move its
// NextStage along with it, since the stage has to end with its last tool.
std::vector<Stage> boyStages() {
    constexpr float kLow = 71;  // the cloth slot's height
    StageEntry cloth = comesIn(1, 0);
    cloth.sound = false;
    cloth.duration = 1.0f;
    auto make = [](std::vector<StageExit> out, std::vector<StageEntry> in) {
        Stage s;
        s.leaving = std::move(out);
        s.entering = std::move(in);
        return s;
    };
    return {
        make({}, {cloth}),
        make({goesOut(1, kLow)}, {comesIn(2, 0.8f), comesIn(3, 1.2f)}),
        make({goesOut(2, kLow), goesOut(3, kLow)}, {comesIn(4, 0), comesIn(5, 0), comesIn(6, 0.4f)}),
        make({goesOut(4, kLow), goesOut(5, kLow), goesOut(6, kLow)}, {comesIn(7, 0.4f)}),
        make({goesOut(7)}, {comesIn(8, 0.4f), comesIn(9, 0.8f)}),
        make({goesOut(8, kLow), goesOut(9, kLow)}, {comesIn(10, 0.4f), comesIn(11, 0.8f)}),
        make({goesOut(10), goesOut(11)}, {comesIn(12, 0.4f), comesIn(13, 0.8f)}),
        make({goesOut(12), goesOut(13)}, {comesIn(14, 0.4f), comesIn(15, 0.8f)}),
        make({goesOut(14), goesOut(15)}, {comesIn(16, 0.4f), comesIn(17, 0.8f)}),
    };
}

ToolSceneSetup boySetup() {
    ToolSceneSetup s;
    s.iconStartOpacity = ToolScene::kOpacityUsed;
    s.moveToolZ = 30;
    s.probeScaleResetAtPick = true;
    s.letGo = LetGo::QuietSnapBack;
    s.tools = boyTools();
    s.stages = boyStages();
    // One set of points serves the six scratch tools, 2, 3, 5, 6, 7 and 12, and covers the lower
    // face where the beard is. With 23 needed out of 30, a tool can miss up to seven and still
    // finish.
    s.checkPoints = {{269, 636}, {307, 636}, {346, 634}, {395, 629}, {449, 616}, {482, 656}, {377, 556}, {321, 505},
                     {269, 538}, {211, 594}, {186, 626}, {411, 582}, {467, 627}, {429, 617}, {174, 662}, {248, 635},
                     {234, 565}, {240, 537}, {285, 520}, {350, 524}, {398, 553}, {434, 598}, {460, 647}, {486, 696},
                     {222, 629}, {209, 564}, {141, 713}, {150, 670}, {162, 635}, {179, 599}};
    // These 30 drops are shared: the spray brings them out as it touches them, the showers show
    // them together and the towels wipe them. kSprayDone and kTowelDone must not exceed the number
    // of entries, or those tools could not finish.
    s.waterDrops = {{155, 741}, {242, 734}, {198, 720}, {151, 679}, {180, 656}, {170, 606}, {210, 576}, {238, 534},
                    {287, 536}, {317, 498}, {355, 544}, {397, 547}, {418, 607}, {456, 610}, {471, 671}, {362, 731},
                    {392, 678}, {429, 727}, {477, 735}, {199, 886}, {275, 907}, {349, 912}, {409, 912}, {461, 891},
                    {285, 865}, {361, 865}, {307, 821}, {308, 759}, {280, 717}, {238, 674}};
    s.maskZ = 3;
    s.ringZ = 20;
    s.eyes = EyesSpec{"BoySpa_Eyeblink.png", {311, 794}, 5};
    PopupSpec pads{"sv_popup_Facial_mask.png", {}};
    // Choices are numbered from 1 in the image names and in applyVariant, so the shift by one
    // belongs to the array index alone.
    for (int k = 1; k <= ChoicePopup::kChoices; ++k) pads.choices[size_t(k - 1)] = numbered("sv_Eyemask_panel_%d.png", k);
    s.popups = {pads};
    return s;
}

}  // namespace

// The setup is made before this class's own members exist, so it holds names, numbers and
// positions but no sprites. What needs a sprite goes into buildLevel, buildAfterPanel or the
// overrides.
BoySpaView::BoySpaView()
    : ToolScene(LevelFrame{.className = "BoySpaView", .analyticsName = "BoySpaView", .backgroundImage = "sv_bg_Blure.png",
                           .dropsRewardListener = false, .starSparkleZ = 5, .bubbleSparkle = true},
                boySetup()) {}

eng::Ptr<eng::Scene> BoySpaView::createScene() { return LevelScene::createLevelScene<BoySpaView>(); }

// Gives null for a tool without an inner picture, so callers that use the result directly must
// stay with 7, 12 and 16.
eng::Sprite* BoySpaView::iconInsert(int t) const {
    switch (t) {
    case 7: return iconInsert_[0];
    case 12: return iconInsert_[1];
    case 16: return iconInsert_[2];
    default: return nullptr;
    }
}

// ---------------------------------------------------------------- building

void BoySpaView::buildLevel() {
    eyeWhites_ = addArt("BoySpa_WhitePart.png", {308, 791});
    eyeballs_ = addArt("BoySpa_Eyeball.png", {311, 797});
    groomFace_ = addArt("BoySpa_Chacrter.png", {300, 482});
    oldCloth_ = addArt(numbered("BoySpa_Cloth_%d.png", 1), {298, 476});
    newCloth_ = addArt(numbered("BoySpa_Cloth_%d.png", 2), {298, 476});
    newCloth_->setOpacity(0);
    // Opacity belongs to the endless blink below, so showing and hiding the cloth is done through
    // visibility, which setUpTool and undoSetUp switch.
    newCloth_->setVisible(false);
    // It blinks all along, so it blinks whenever it is shown.
    newCloth_->runAction(eng::Forever(eng::Seq(eng::FadeTo::create(0.4f, 0), eng::FadeTo::create(0.4f, 200))));
    darkCircle_ = {addArt(numbered("BoySpa_eyeBlackPart_%d.png", 1), {213, 785}),
                   addArt(numbered("BoySpa_eyeBlackPart_%d.png", 2), {406, 785})};
    addEyes();
    groomHair_ = addArt("BoySpa_DefHair.png", {332, 959});
    blushDirt_ = addArt("BoySpa_Blush_Dirt.png", {314, 715});
    // The layers lie on each other with the first on top at z 3. The trimmer removes the first,
    // the grinder the second and the razor the third together with the shaving cream, as
    // scratchLook sets out.
    beard_ = {addArt(numbered("BoySpa_Bread_%d.png", 1), {311, 611}, 3),
              addArt(numbered("BoySpa_Bread_%d.png", 2), {308, 609}, 2),
              addArt(numbered("BoySpa_Bread_%d.png", 3), {308, 612}, 1)};
    for (int k = 1; k <= kNoseHairs; ++k)
        noseHair_[size_t(k - 1)] = addArt(numbered("BoySpa_NoseHair_%d.png", k), kNoseHairAt[k - 1]);
    maskDirt_ = addArt("BoySpa_Mask_Dirt.png", {312, 722});
    soapDirt_ = addArt("BoySpa_Soap_Dirt.png", {317, 771});
    shaveCream_ = addArt("BoySpa_Tool5_Mask.png", {313, 600});
    soapFoam_ = addArt("BoySpa_Tool7_Mask.png", {316, 724});
    faceMask_ = addArt("BoySpa_Tool12_Mask.png", {316, 731});
    for (eng::Sprite* layer : {shaveCream_, soapFoam_, faceMask_}) layer->setVisible(false);
    // The pads are in place from the start, and their visibility records whether one has been
    // laid: padMove skips a visible pad, and setUpTool rings the eye whose pad is still hidden.
    eyePad_ = {addArt("sv_move_tool_11.png", {218, 787}, 5), addArt("sv_move_tool_11.png", {403, 787}, 5)};
    eyePad_[1]->setFlippedX(true);
    for (eng::Sprite* pad : eyePad_) pad->setVisible(false);
}

// Works on the panel icons and the held sprites, so those must exist first. The spray, shower and
// steam particles hang on their tools and move with them. The cream, sponge and beard particles
// sit on the game layer at kParkPoint until placeFollower moves them.
void BoySpaView::buildAfterPanel() {
    decoratePanel();
    // Held tools otherwise use the z of 30 from boySetup. The two showers are lowered to 5, below
    // the hint rings at 20 but still above the foam and mask layers.
    moveTool(8)->setLocalZOrder(5);
    moveTool(14)->setLocalZOrder(5);
    addParticle(moveTool(4), "WaterSprayPart.plist", {41, 360}, -1, true);
    creamParticle_ = addParticle(gameLayer, "BeardCreamPart.plist", kParkPoint, 0, true);
    addParticle(moveTool(8), "spa_shower.plist", {42, 1750}, -1, true);
    addParticle(moveTool(14), "spa_shower.plist", {42, 1750}, -1, true);
    addParticle(moveTool(17), "steam.plist", {80, 99}, 30, true)->setScale(scaleS());
    spongeParticle_ = addParticle(gameLayer, "SpongeParticle.plist", kParkPoint, 5, true);
    beardParticle_ = addParticle(gameLayer, "BeardParticle.plist", kParkPoint, 0, false);
}

void BoySpaView::decoratePanel() {
    // Without a position the picture goes to the middle of the icon, in the icon's own
    // coordinates. The icon owns it as its child, so the returned plain pointer is good for as
    // long as the icon keeps that child.
    auto insert = [this](int t, const char* image, std::optional<Vec2> at) {
        eng::Sprite* icon = panelTool(t);
        auto picture = eng::Sprite::create(image);
        eng::Size size = icon->getContentSize();
        picture->setPosition(at ? *at : Vec2{size.width / 2, size.height / 2});
        icon->addChild(picture, 6);
        return picture.get();
    };
    iconInsert_ = {insert(7, "BoySpa_PanelTool_7_1.png", Vec2{112, 90}),
                   insert(12, "BoySpa_PanelTool_12_1.png", std::nullopt),
                   insert(16, "BoySpa_PanelTool_14_1.png", std::nullopt)};
    for (int k = 1; k <= 2; ++k) {
        auto pad = eng::Sprite::create("sv_panel_tool_11_1.png");
        pad->setPosition(85, 50);
        pad->setFlippedX(k == 2);
        panelTool(13)->addChild(pad, 10);
        iconPad_[size_t(k - 1)] = pad.get();
    }
    // These loops start once here and are not restarted on a pick, so calling stopAllActions on
    // tools 2, 3, 4 or 11 would freeze their picture for the rest of the level.
    auto animate = [this](int t, std::vector<std::string> frames) {
        moveTool(t)->runAction(eng::Forever(eng::Animate::create(std::move(frames), 0.2f)));
    };
    animate(2, {"BoySpa_MoveTool_2_1.png", "BoySpa_MoveTool_2.png"});
    animate(3, {"BoySpa_MoveTool_3_1.png", "BoySpa_MoveTool_3_2.png"});
    animate(4, {"BoySpa_MoveTool_4_1.png", "BoySpa_MoveTool_4.png"});
    animate(11, {"BoySpa_MoveTool_11_1.png", "BoySpa_MoveTool_11.png"});
}

// ---------------------------------------------------------------- picking and letting go

void BoySpaView::setUpTool(int t, Vec2) {
    switch (t) {
    case 1:
        newCloth_->setVisible(true);
        break;
    case 6:
        // The razor opens after 0.3 seconds. If it is let go sooner, undoSetUp stops this action
        // before putting the closed picture back; otherwise the razor would open while nobody
        // holds it.
        moveTool(6)->runAction(eng::Seq(eng::Delay(0.3f), eng::Call([this] {
                                            play("Panel Entry.mp3");
                                            moveTool(6)->setTexture("BoySpa_MoveTool_6_1.png");
                                        })));
        break;
    case 10:
        // A dark circle already faded to zero gets no ring, so picking the tool up again points
        // just to the work that is left.
        for (int k = 1; k <= 2; ++k)
            if (darkCircle(k)->getOpacity() != 0) hints().showRing(k, darkCircle(k)->getPosition() - Vec2{0, 30});
        break;
    case 11:
        if (!noseCut) {
            hints().showRing(1, design(283, 666));
            hints().showRing(2, design(332, 661));
        }
        break;
    case 12:
        iconInsert(12)->setVisible(false);
        break;
    case 13:
        // Takes the pad now in the hand off the icon. nextPad moves on only when a pad is laid, so
        // undoSetUp can show this same pad again after a miss.
        if (eng::Sprite* pad = iconPad(nextPad)) pad->setVisible(false);
        for (int k = 1; k <= 2; ++k)
            if (!eyePad(k)->isVisible()) hints().showRing(k, eyePad(k)->getPosition());
        break;
    case 16:
        iconInsert(16)->setVisible(false);
        if (blushDirt_->getOpacity() != 0) hints().showRing(1, design(311, 730));
        break;
    default:
        break;
    }
}

// Parks the cream before the base class handles the release, because undoSetUp parks just the
// sponge particle and the cream would otherwise stay hanging on the face.
void BoySpaView::touchEnded(Vec2 p, TouchEnd how) {
    if (isHeld()) creamParticle_->setPosition(kParkPoint);
    ToolScene::touchEnded(p, how);
}

void BoySpaView::undoSetUp(int t) {
    // The tools with no sound of their own leave a playing one alone.
    if (t != 1 && t != 2 && t != 6 && t != 13) stopEffects();
    switch (t) {
    case 1: newCloth_->setVisible(false); break;
    case 6:
        moveTool(6)->stopAllActions();
        moveTool(6)->setTexture("BoySpa_MoveTool_6.png");
        break;
    // The trimmer works with the eyes open, yet its release restarts the blink.
    case 11: eyes()->ResetEyeBlick(); break;
    case 12: iconInsert(12)->setVisible(true); break;
    case 13: if (eng::Sprite* pad = iconPad(nextPad)) pad->setVisible(true); break;
    case 16: iconInsert(16)->setVisible(true); break;
    default: break;
    }
    if (t == 7 || t == 10 || t == 11 || t == 12 || t == 16) spongeParticle_->setPosition(kParkPoint);
}

// ---------------------------------------------------------------- carrying

void BoySpaView::placeFollower(int t, Vec2 p) {
    // The shaving cream keeps a fixed 150 above the finger, while the other particles sit on the
    // probe, where the contact is tested.
    switch (t) {
    case 2:
    case 3: beardParticle_->setPosition(hitProbe->getPosition()); break;
    case 5: creamParticle_->setPosition(p + Vec2{0, 150}); break;
    case 6: creamParticle_->setPosition(hitProbe->getPosition()); break;
    case 7:
    case 10:
    case 12:
    case 16: spongeParticle_->setPosition(hitProbe->getPosition()); break;
    default: break;
    }
}

// The particle follows on each call, even where the tool touches nothing. Tools 2 and 3 add their
// burst of hair and then go through the base rule as well, which does their counting; 5, 6, 7, 9,
// 12 and 15 use the base rule alone.
void BoySpaView::carryRule(int t, Vec2 p) {
    placeFollower(t, p);
    switch (t) {
    case 1: clothMove(); break;
    case 2:
    case 3:
        beardBurst(t);
        ToolScene::carryRule(t, p);
        break;
    case 4: sprayMove(); break;
    case 8:
    case 14: showerMove(t); break;
    case 10: circleMove(); break;
    case 11: hairMove(); break;
    case 13: padMove(); break;
    case 16: blushMove(); break;
    case 17:
        // The height is tested first, so a move below the line adds nothing and earlier progress
        // is kept. What counts is the number of moves, not seconds.
        if (moveTool(17)->getPositionY() >= kSteamLine && ++progressCount >= kSteamMoves) finishTool(17);
        break;
    default: ToolScene::carryRule(t, p); break;
    }
}

// An empty delay on the probe serves as the timer: while it runs, further contact is ignored, so a
// burst comes at most once in 1.33 seconds. The snipping sound is for the trimmer, as the grinder
// has its own loop.
void BoySpaView::beardBurst(int t) {
    if (!ToolTargets::meets(hitProbe, beardLayer(2)) || hitProbe->getNumberOfRunningActions() > 0) return;
    beardParticle_->resetSystem();
    hitProbe->runAction(eng::Delay(kBeardBurstGap));
    if (t == 2) play("GrassCut.mp3");
}

// Settles the icon of a tool that finishes in its own move function. It leaves the held sprite,
// the sounds and the particles alone, so the caller still has to stop those and send the sprite
// off or park it.
void BoySpaView::releaseTool(int t, bool iconShown) {
    eng::Sprite* icon = panelTool(t);
    icon->setTag(0);
    icon->setOpacity(kOpacityUsed);
    icon->setVisible(iconShown);
}

void BoySpaView::clothMove() {
    Vec2 corner = design(kClothCorner);
    eng::Rect target(corner.x, corner.y, kClothSize.width, kClothSize.height);
    if (!hitProbe->getBoundingBox().intersectsRect(target)) return;
    releaseTool(1, false);
    panelTool(1)->setOpacity(kOpacityIdle);
    moveTool(1)->setPosition(kParkPoint);
    Tool_Complete_Particle(design(300, 327), false);
    settingPanel->play_vocal();
    // The blink must stop first, or it would go on pulling the opacity between 0 and 200 against
    // the fade. The new cloth is in after 0.7 seconds, while the old one starts to go at 0.5 and
    // is gone at 1.5, so the two overlap and NextStage comes last.
    newCloth_->stopAllActions();
    newCloth_->setOpacity(0);
    newCloth_->runAction(eng::FadeTo::create(0.7f, 255));
    oldCloth_->runAction(
        eng::Seq(eng::Delay(0.5f), eng::FadeTo::create(1, 0), eng::Call([this] { NextStage(0.5f); })));
}

// Opacity marks whether a drop has been sprayed, so passing over the same drop twice counts once.
// When kSprayDone drops are reached the rest are brought out too, and the face looks evenly wet
// wherever the player sprayed.
void BoySpaView::sprayMove() {
    for (int k = 1; k <= targets().waterDropCount(); ++k) {
        eng::Sprite* drop = targets().waterDrop(k);
        if (drop->getOpacity() != ToolTargets::kUnmet || !ToolTargets::meets(hitProbe, drop)) continue;
        drop->setOpacity(ToolTargets::kMet);
        drop->setVisible(true);
        if (++progressCount >= kSprayDone) break;
    }
    if (progressCount < kSprayDone) return;
    eyes()->ResetEyeBlick();
    for (int k = 1; k <= targets().waterDropCount(); ++k) {
        targets().waterDrop(k)->setOpacity(ToolTargets::kMet);
        targets().waterDrop(k)->setVisible(true);
    }
    stopEffects();
    // With the count back at zero and the drops marked as met, another call would return early
    // instead of finishing a second time.
    progressCount = 0;
    Tool_Complete_Particle(design(300, 327), false);
    releaseTool(4, true);
    moveTool(4)->setPosition(kParkPoint);
    settingPanel->play_vocal();
    // The face glistens a second, the drops dry off, then the next tool.
    LockInput(1, [this] {
        // The drops are hidden before their opacity goes back to 255. In the other order they
        // would flash up again after drying; this way they are ready to be shown by the next
        // shower. The cream comes 1.5 seconds after the spray is done.
        for (int k = 1; k <= targets().waterDropCount(); ++k)
            targets().waterDrop(k)->runAction(
                eng::Seq(eng::FadeTo::create(0.5f, 0), eng::Hide::create(), eng::FadeTo::create(0, 255)));
        LockInput(0.5f, [this] {
            scratch().snapshotTaken = false;
            NextTool();
        });
    });
}

// Serves both showers: 8 washes off the soap foam and its dirt, 14 the face mask and its dirt.
// Each move with the probe at or above the line takes one step off the coat, and a move below it
// changes nothing.
void BoySpaView::showerMove(int t) {
    float line = t == 8 ? kFirstShowerLine : kSecondShowerLine;
    if (hitProbe->getPositionY() < design(0, line).y) return;
    if (t == 14 && eyePad(1)->getOpacity() == kOpacityOpen) {
        // Changing the first pad's opacity at once makes the test above fail on later moves, so
        // the pads are sent falling a single time.
        eyePad(1)->setOpacity(kOpacityIdle);
        play("Panel Entry.mp3");
        for (eng::Sprite* pad : eyePad_)
            pad->runAction(eng::Together(eng::RotateBy::create(1, 0, -360), eng::MoveBy::create(1, {0, -700}),
                                         eng::FadeTo::create(1, 0)));
    }
    eng::Sprite* washed = t == 8 ? soapFoam_ : faceMask_;
    washed->setOpacity(washed->getOpacity() - kRamp);
    if (washed->getOpacity() > kFaded) return;
    eyes()->ResetEyeBlick();
    // Puts the drops up for the towel, which NextTool calls in once the shower has left.
    targets().showAllDrops();
    washed->setOpacity(0);
    stopEffects();
    releaseTool(t, false);
    eng::Sprite* dirt = t == 8 ? soapDirt_ : maskDirt_;
    Tool_Complete_Particle(t == 8 ? soapFoam_->getPosition() : maskDirt_->getPosition(), false);
    dirt->setVisible(false);
    settingPanel->play_vocal();
    sendOff(t, {design(kOffScreenX, 0).x, moveTool(t)->getPositionY()}, false, [this] { NextTool(); });
}

void BoySpaView::circleMove() {
    // rampTargets fades the circles under the probe and keeps the count, so progressCount reaches
    // 2 when both are gone. The rubbing sound plays only when it reports a circle being worked on.
    if (rampTargets(darkCircle_, Ramp::Fade, kRamp)) ToolTargets::RubSound(hitProbe, "spa_steam machine.mp3", 0.7f);
    if (progressCount < 2) return;
    eyes()->ResetEyeBlick();
    spongeParticle_->setPosition(kParkPoint);
    stopEffects();
    releaseTool(10, false);
    settingPanel->play_vocal();
    sendOff(10, panelTool(10)->getPosition(), true, [this] { NextTool(); });
}

// Cuts one hair at a time even when the probe covers several: after the first cut the delay is
// running, so the next touched hair breaks the loop. The tool ends when progressCount reaches
// kNoseHairs.
void BoySpaView::hairMove() {
    for (int k = 1; k <= 2; ++k)
        if (ToolTargets::meets(hitProbe, hints().roundIndicator(k))) hints().hideRing(k);
    for (int k = 1; k <= kNoseHairs; ++k) {
        eng::Sprite* hair = noseHair(k);
        if (hair->getOpacity() != 255 || !ToolTargets::meets(hitProbe, hair)) continue;
        // The probe's delay paces the cuts.
        if (hitProbe->getNumberOfRunningActions() > 0) break;
        noseCut = true;
        hitProbe->runAction(eng::Delay(kHairCutGap));
        play("HairCutter.mp3");
        // Lowering the opacity marks the hair as cut straight away. It stays visible for its
        // one-second fall, and without the mark it would be counted again.
        hair->setOpacity(kOpacityIdle);
        hair->runAction(eng::Seq(eng::Together(eng::MoveBy::create(1, {0, -200}), eng::RotateBy::create(1, -360)),
                                 eng::Hide::create()));
        ++progressCount;
    }
    if (progressCount < kNoseHairs) return;
    stopEffects();
    releaseTool(11, false);
    Tool_Complete_Particle(design(312, 681), false);
    settingPanel->play_vocal();
    sendOff(11, {design(kOffScreenX, 0).x, moveTool(11)->getPositionY()}, false, [this] { NextStage(1.0f); });
}

// One carry lays one pad, so the loop returns after the first eye it meets. The icon then pulses
// for the second pad, and with both in place it is marked used and the stage ends.
void BoySpaView::padMove() {
    for (int k = 1; k <= 2; ++k) {
        eng::Sprite* pad = eyePad(k);
        if (pad->isVisible() || !ToolTargets::meets(hitProbe, pad)) continue;
        hints().hideRings();
        pad->setVisible(true);
        Tool_Complete_Particle(pad->getPosition(), false);
        eng::Sprite* icon = panelTool(13);
        icon->setTag(0);
        moveTool(13)->setPosition(kParkPoint);
        // The laid pad is shrunk to nothing before nextPad moves on, so a later undoSetUp brings
        // back the other pad and not this one.
        if (eng::Sprite* laid = iconPad(nextPad)) laid->setScale(0);
        ++nextPad;
        if (eyePad(1)->isVisible() && eyePad(2)->isVisible()) {
            stopEffects();
            icon->stopAllActions();
            icon->setScale(1);
            icon->setOpacity(kOpacityUsed);
            Tool_Complete_Particle(pad->getPosition(), false);
            settingPanel->play_vocal();
            NextStage(1.0f);
        } else {
            icon->runAction(OpenPulse());
        }
        return;
    }
}

// Blush already rubbed down to zero is stopped by the first test, so the finish below can't run
// twice. Reaching exactly kFaded counts as done.
void BoySpaView::blushMove() {
    if (!ToolTargets::meets(hitProbe, blushDirt_) || blushDirt_->getOpacity() < kFaded) return;
    hints().hideRing(1);
    blushDirt_->setOpacity(blushDirt_->getOpacity() - kRamp);
    if (blushDirt_->getOpacity() > kFaded) return;
    blushDirt_->setOpacity(0);
    eyes()->ResetEyeBlick();
    spongeParticle_->setPosition(kParkPoint);
    stopEffects();
    releaseTool(16, true);
    Tool_Complete_Particle(blushDirt_->getPosition(), false);
    settingPanel->play_vocal();
    sendOff(16, panelTool(16)->getPosition(), true, [this] { NextTool(); });
}

// ---------------------------------------------------------------- the table's finishes

ToolScene::ScratchLook BoySpaView::scratchLook(int t) {
    // Each case gives the nodes for the scratch and the swap of real layers that goes with it:
    // tools 2, 3 and 6 take layers away, while 5, 7 and 12 put a coat on. The face nodes follow
    // the order in which buildLevel adds them, so a new face layer has to be entered here as well.
    std::vector<eng::Node*> face{eyeWhites_, eyeballs_, groomFace_, newCloth_, darkCircle(1), darkCircle(2),
                                 groomHair_, blushDirt_, beardLayer(3)};
    for (eng::Sprite* hair : noseHair_) face.push_back(hair);
    face.push_back(maskDirt_);
    face.push_back(soapDirt_);
    switch (t) {
    case 2: return {{beardLayer(2), beardLayer(1)}, [this] { beardLayer(1)->setVisible(false); }};
    case 3: return {{beardLayer(3), beardLayer(2)}, [this] { beardLayer(2)->setVisible(false); }};
    case 5:
        face.insert(face.begin(), background);
        return {face, [this] { shaveCream_->setVisible(true); }};
    case 6:
        return {{beardLayer(3), shaveCream_}, [this] {
                    shaveCream_->setVisible(false);
                    beardLayer(3)->setVisible(false);
                }};
    case 7: return {face, [this] { soapFoam_->setVisible(true); }};
    case 12:
        // Leaves out the dark circles, the nose hairs and the beard, which earlier tools have
        // removed by the time the mask goes on.
        return {{eyeWhites_, eyeballs_, groomFace_, newCloth_, groomHair_, blushDirt_, maskDirt_, soapDirt_},
                [this] { faceMask_->setVisible(true); }};
    default: return {};
    }
}

eng::Vec2 BoySpaView::burstPoint(int t) {
    switch (t) {
    case 9:
    case 15: return soapDirt_->getPosition();
    case 17: return design(308, 700);
    default: return beardLayer(1)->getPosition();
    }
}

// Covers tools that finish through the base class; 10 and 16 park the sponge particle in their own
// move functions. A used towel's icon changes its picture here.
void BoySpaView::toolFinished(int t) {
    creamParticle_->setPosition(kParkPoint);
    if (t == 7 || t == 12) spongeParticle_->setPosition(kParkPoint);
    if (t == 9 || t == 15) panelTool(t)->setTexture("Spa_Panel_Towel.png");
}

// The eye pads get the chosen picture while still hidden, so a pad already matches the held one
// when padMove shows it.
void BoySpaView::applyVariant(int t, int k) {
    if (t != 13) return;
    for (int i = 1; i <= 2; ++i) {
        iconPad(i)->setTexture(numbered("sv_panel_tool_11_%d.png", k));
        eyePad(i)->setTexture(numbered("sv_move_tool_11_%d.png", k));
    }
    moveTool(13)->setTexture(numbered("sv_move_tool_11_%d.png", k));
    padsChosen_ = true;
}
