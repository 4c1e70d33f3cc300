/*
 * Plays the limb level that arm and leg share: eight tools in four stages, with pictures and
 * points taken from a ManicureLook. Moves reach the tools through carryRule; tools 1 to 7 are
 * scripted here, while tool 8 runs on the tables of ToolScene. Tool 2 first opens a side panel
 * where a design is picked and confirmed; its strip is then laid, pulled off by a tap and picked
 * up as tool 3 for the bin. Opacity and the icon's tag serve as state, so changing either one
 * changes what a touch can do.
 */
#include "levels/spa/ManicureScene.h"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/Action.h"
#include "engine/Audio.h"
#include "frame/Globals.h"
#include "frame/Placement.h"
#include "frame/SettingPanel.h"
#include "levels/LevelHelpers.h"

using level_helpers::addParticle;
using level_helpers::centreOf;
using level_helpers::design;
using level_helpers::numbered;
using level_helpers::play;
using level_helpers::stopEffects;

namespace {

using eng::Vec2;

constexpr float kPanelShift = 1000;  // the side panel waits this far right
constexpr float kScrollHeight = 680;
// The list is 2520 high and 680 of it show at a time. With a gap of 120, thumb 1 sits at y 2460
// and thumb 2 at 2340.
constexpr float kListHeight = 2520;
constexpr float kThumbTop = 2460;
constexpr float kThumbGap = 120;
// Slightly longer than the 1 s glide of the list, so it cannot be dragged while it still moves by
// itself.
constexpr float kScrollUnlockDelay = 1.05f;
// Outlasts the 0.5 s glitter flight that a picked design sets off, so another thumb cannot be
// picked in the middle of it.
constexpr float kPickLock = 1.5f;
// Longer than the 0.5 s flight home of a tool that was let go.
constexpr float kLetGoLock = 0.8f;
constexpr int kCreamStep = 2;
// At 2 per move the bubbles show up after ten moves over the hair.
constexpr int kBubblesAt = 20;
constexpr int kDirtStep = 2;
// A dirt that starts at opacity 255 loses 2 per move: 122 moves leave 11, the 123rd leaves 9, and
// at 10 or below it is set to 0.
constexpr int kFadeFloor = 10;

std::string panelImage(int t) { return numbered("padicureview_PanelTool_%d.png", t); }
std::string moveImage(int t) { return numbered("padicureview_move_Tool_%d.png", t); }
std::string stripImage(int design) { return numbered("padicureview_PanelTool_2_%d.png", design); }
ToolSpec limbTool(int t, Vec2 slot, Vec2 probeOffset) {
    ToolSpec spec;
    spec.panelImage = panelImage(t);
    spec.moveImage = moveImage(t);
    spec.slot = slot;
    spec.pickOffset = {0, 55};
    spec.moveOffset = {0, 50};
    spec.probeOffset = probeOffset;
    return spec;
}

std::vector<ToolSpec> limbTools() {
    ToolSpec cream = limbTool(1, {104, 123}, {-30, 100});
    // The icon stays on the panel while this tool is carried, so setUpTool hides just the insert
    // on it.
    cream.iconStaysAtPick = true;
    ToolSpec strip = limbTool(2, {325, 139}, {0, 0});
    strip.iconStaysAtPick = true;
    ToolSpec bin = limbTool(3, {547, 146}, {0, 0});
    ToolSpec dirt1 = limbTool(4, {168, 105}, {0, 180});
    ToolSpec dirt2 = limbTool(5, {488, 101}, {0, 150});
    ToolSpec clipper = limbTool(6, {198, 114}, {-20, 90});
    clipper.moveOffset = {100, 50};
    ToolSpec spots = limbTool(7, {465, 196}, {-30, 150});
    ToolSpec oil = limbTool(8, {320, 94}, {0, 50});
    // Apart from its particle, tool 8 has no script here: its sound, counting, return and the end
    // of the level come from these fields.
    oil.probeScale = 3;
    oil.rubSound = "sponge rub.mp3";
    oil.rubGap = 1.25f;
    oil.count = ToolCount::CheckPoints;
    oil.threshold = 28;
    oil.strokeOffset = Vec2{0, 50};
    oil.returnsToIcon = true;
    oil.advance = ToolAdvance::LevelComplete;
    oil.when = AdvanceWhen::AfterReturn;
    return {cream, strip, bin, dirt1, dirt2, clipper, spots, oil};
}

// Leaving icons all go out at the first slot's height.
Stage stage(const std::vector<int>& out, std::vector<StageEntry> in) { return stageLeavingAt(123, out, std::move(in)); }

ToolSceneSetup limbSetup(const ManicureLook& look) {
    ToolSceneSetup s;
    s.tools = limbTools();
    // Finishing tool 3, 5 or 7 leads to the next stage, tool 1, 4 or 6 to the next tool of the
    // same stage, and tool 8 ends the level.
    s.stages = {
        stage({}, {comesIn(1, 0.3f), comesIn(2, 0.6f), comesIn(3, 0.9f)}),
        stage({1, 2, 3}, {comesIn(4, 1.6f), comesIn(5, 2.0f)}),
        stage({4, 5}, {comesIn(6, 0.4f), comesIn(7, 0.8f)}),
        stage({6, 7}, {comesIn(8, 0.4f)}),
    };
    s.checkPoints = look.checkPoints;
    return s;
}

LevelFrame limbFrame(const ManicureLook& look) {
    LevelFrame frame;
    frame.className = look.className;
    frame.analyticsName = look.analyticsName;
    frame.backgroundImage = "HandManicure_BackGround.png";
    frame.checksAdEveryFrame = look.checksAdEveryFrame;
    return frame;
}

}  // namespace

// A base class is constructed before the members, so limbFrame and limbSetup have read `look`
// before it is moved into look_.
ManicureScene::ManicureScene(ManicureLook look)
    : ToolScene(limbFrame(look), limbSetup(look)), look_(std::move(look)) {}

std::string ManicureScene::designFrame(int design, int frame) {
    return "padicureview_BandageAnim_" + std::to_string(design) + "_" + std::to_string(frame) + ".png";
}

std::vector<std::string> ManicureScene::pullFrames() const {
    // Frames 1 to 7 show the chosen design; frames 8 and 9 are shared by all designs and stored
    // under the number of the last one.
    std::vector<std::string> frames;
    for (int f = 1; f <= 7; ++f) frames.push_back(designFrame(chosenDesign, f));
    frames.push_back(designFrame(kDesigns, 8));
    frames.push_back(designFrame(kDesigns, 9));
    return frames;
}

// ---------------------------------------------------------------- building

void ManicureScene::buildLevel() {
    limbLayer_ = addArt(look_.limbImage, look_.limbAt);
    oilyLayer_ = addArt(look_.oilyImage, look_.limbAt);
    hairLayer_ = addArt("HandManicure_Hair.png", look_.hairAt);
    creamLayer_ = addArt("padicureview_Waxing_Cream.png", look_.creamAt);
    // Starts unseen; creamMove raises the opacity step by step.
    creamLayer_->setOpacity(0);
    bubbleParticle_ = addParticle(gameLayer, "HandBubblePart.plist", creamLayer_->getPosition(), 0, true);
    bubbleParticle_->setVisible(false);
    for (int i = 1; i <= kNails; ++i)
        longNail_[size_t(i - 1)] = addArt(numbered(look_.nailPattern, i), look_.nails[size_t(i - 1)]);
    for (int i = 1; i <= kNails; ++i)
        tool4Dirt_[size_t(i - 1)] =
            addArt(numbered(look_.tool4DirtPattern, i), look_.tool4Dirt[size_t(i - 1)]);
    for (int i = 1; i <= kNails; ++i)
        tool5Dirt_[size_t(i - 1)] =
            addArt(numbered(look_.tool5DirtPattern, i), look_.tool5Dirt[size_t(i - 1)]);
    for (int i = 1; i <= kSpots; ++i)
        tool7Dirt_[size_t(i - 1)] =
            addArt(numbered(look_.tool7DirtPattern, i), look_.tool7Dirt[size_t(i - 1)]);
    bandageSprite_ = addArt(designFrame(1, 1), look_.stripAt);
    bandageSprite_->setVisible(false);
    // This is neither of the two strip states, so pullTap and pickUpTap ignore the strip until
    // stripMove has laid it.
    bandageSprite_->setOpacity(kOpacityIdle);
}

void ManicureScene::buildAfterPanel() {
    // The inserts become children of the panel icons, so the icons have to exist by now.
    decoratePanel();
    buildSidePanel();
    for (int k = 1; k <= 2; ++k)
        nailDirtParticle_[size_t(k - 1)] = addParticle(gameLayer, numbered("NailDirt%dParticle.plist", k), kParkPoint, 1, false);
    magicParticle_ = addParticle(gameLayer, "MagicParticle.plist", kParkPoint, 50, false);
    spongeParticle_ = addParticle(gameLayer, "SpongeParticle.plist", kParkPoint, 0, true);
    for (int i = 1; i <= kNails; ++i) {
        Vec2 nail = look_.nails[size_t(i - 1)];
        // One sparkle per nail serves tools 4, 5 and 6. Tool 4 plays it at the place set here; the
        // other two move it first.
        nailSparkle_[size_t(i - 1)] =
            addParticle(gameLayer, "EaringParticle.plist", design(nail.x, nail.y - look_.sparkleDrop), 30, false);
    }
}

void ManicureScene::decoratePanel() {
    eng::Sprite* creamIcon = panelTool(1);
    auto insert = eng::Sprite::create("padicureview_PanelTool_1_1.png");
    insert->setPosition(centreOf(creamIcon));
    creamIcon->addChild(insert, 0);
    insert->runAction(eng::Forever(eng::Seq(eng::JumpBy::create(0.5f, {0, 0}, 20, 2), eng::Delay(3))));
    creamIconChild_ = insert.get();

    eng::Sprite* stripIcon = panelTool(2);
    // Strips 1 to 3 get z 3, 2 and 1 and sit 2, 4 and 6 units up, so each peeks out behind the one
    // before. Strip 2 is the one that setUpTool hides and PickDesign repaints.
    for (int k = 1; k <= 3; ++k) {
        auto strip = eng::Sprite::create(stripImage(k));
        strip->setPosition(centreOf(stripIcon) + Vec2{0, 2.0f * float(k)});
        stripIcon->addChild(strip, 4 - k);
        stripChild_[size_t(k - 1)] = strip.get();
    }
    auto front = eng::Sprite::create("padicureview_PanelTool_2_Front.png");
    front->setPosition(centreOf(stripIcon));
    stripIcon->addChild(front, 3);

    eng::Sprite* binIcon = panelTool(3);
    auto lid = eng::Sprite::create("padicureview_PanelTool_3_1.png");
    lid->setPosition(80, 157);
    // Stays hidden until binMove drops the strip into the bin.
    lid->setVisible(false);
    binIcon->addChild(lid, 3);
    binChildTop_ = lid.get();
    auto binFront = eng::Sprite::create("padicureview_PanelTool_3_2.png");
    binFront->setPosition(centreOf(binIcon));
    binIcon->addChild(binFront, 3);
}

void ManicureScene::buildSidePanel() {
    auto panel = eng::Sprite::create("PM_dressup_rightpanel.png");
    Vec2 home = design(572, 640);
    panel->setPosition(home.x + kPanelShift, home.y);
    gameLayer->addChild(panel, 15);
    itemPanel_ = panel.get();

    float width = panel->getContentSize().width;
    auto scroll = eng::ScrollView::create({width, kScrollHeight});
    scroll->setAnchorPoint({0, 0});
    scroll->setPosition(8, 30);
    scroll->setContentSize({width - 20, kListHeight});
    // Dragging is allowed from the end of the opening glide in OpenDesignPanel until
    // ConfirmDesign.
    scroll->setTouchEnabled(false);
    panel->addChild(scroll, 0);
    itemScroll_ = scroll.get();
    for (int k = 1; k <= kDesigns; ++k) {
        auto thumb = eng::Sprite::create(numbered("padicureview_SidePanelThumb_%d.png", k));
        thumb->setPosition((width - 20) / 2 + 5, kThumbTop - kThumbGap * float(k - 1));
        itemScroll_->addChild(thumb.get(), 0);
        subThumb_[size_t(k - 1)] = thumb.get();
    }
    // The top of the list comes into view while the panel is still away.
    itemScroll_->setContentOffsetInDuration({0, kScrollHeight - kListHeight}, 1);

    auto done = eng::Sprite::create("sv_done_btn.png");
    done->setPosition(design(410, 75));
    done->setVisible(false);
    gameLayer->addChild(done, 15);
    done->runAction(eng::Forever(eng::Seq(eng::ScaleTo::create(0.5f, 0.9f), eng::ScaleTo::create(0.5f, 1.0f))));
    doneButton_ = done.get();
}

// ---------------------------------------------------------------- touches

void ManicureScene::touchBegan(Vec2 p) {
    // Kept for PickDesign, which compares it with the point where the finger lifts to tell a tap
    // from a scroll.
    touchStart = touchPoint;
    bool picked = pick(p);
    if (picked && currentTool == 2 && !designConfirmed) return;  // the panel opened instead
    // Each of these returns true when it has used the touch, so one touch cannot both confirm a
    // design and pull the strip.
    if (ConfirmDesign(p)) return;
    if (pullTap(p)) return;
    pickUpTap(p);
}

void ManicureScene::touchMoved(Vec2 p) { carry(p); }

void ManicureScene::touchEnded(Vec2, TouchEnd how) {
    letGoHeld();
    // A touch that ends in another way than by lifting still lets go of the tool but picks no
    // design.
    if (how == TouchEnd::Lifted) PickDesign();
}

bool ManicureScene::divertPick(int t, Vec2) {
    // Tool 2 leads to the design panel until a design is confirmed; from then on it is picked up
    // like the others.
    if (t != 2 || designConfirmed) return false;
    OpenDesignPanel();
    return true;
}

void ManicureScene::setUpTool(int t, Vec2) {
    // Rings are numbered from 1 like their targets, so dirtMove can hide ring i for dirt i. The
    // opacity test leaves out targets already cleared when a tool is picked up again.
    auto ringsOn = [this](auto& targets, auto pending) {
        for (size_t i = 0; i < targets.size(); ++i)
            if (pending(targets[i])) hints().showRing(int(i) + 1, targets[i]->getPosition());
    };
    auto notCleared = [](eng::Sprite* s) { return s->getOpacity() != 0; };
    switch (t) {
    case 1:
        hints().showRing(1, hairLayer_->getPosition());
        creamIconChild_->setVisible(false);
        break;
    case 2:
        hints().showRing(1, hairLayer_->getPosition());
        stripChild(2)->setVisible(false);
        break;
    case 4: ringsOn(tool4Dirt_, notCleared); break;
    case 5: ringsOn(tool5Dirt_, notCleared); break;
    // A clipped nail leaves 255 at once, before it has faded from view, so it gets no new ring.
    case 6: ringsOn(longNail_, [](eng::Sprite* s) { return s->getOpacity() == 255; }); break;
    case 7: ringsOn(tool7Dirt_, notCleared); break;
    default: break;
    }
}

void ManicureScene::carryRule(int t, Vec2 p) {
    switch (t) {
    case 1: creamMove(); break;
    case 2: stripMove(); break;
    case 3: binMove(); break;
    case 4: nailDirtParticle_[0]->setPosition(p.x, p.y + 200); dirtMove(t); break;
    case 5: nailDirtParticle_[1]->setPosition(p.x, p.y + 150); dirtMove(t); break;
    case 6: clipperMove(); break;
    case 7: nailDirtParticle_[1]->setPosition(p.x - 30, p.y + 150); dirtMove(t); break;
    case 8:
        spongeParticle_->setPosition(p.x, p.y + 50);
        // Rubbing and counting for tool 8 are left to the base class; this rule just adds the
        // particle.
        ToolScene::carryRule(t, p);
        break;
    default: break;
    }
}

eng::Node* ManicureScene::rubArea(int t) { return t == 8 ? oilyLayer_ : nullptr; }

ToolScene::ScratchLook ManicureScene::scratchLook(int) {
    // Both pictures share one position, so hiding the oily one leaves the plain limb in its place.
    return {{limbLayer_, oilyLayer_}, [this] { oilyLayer_->setVisible(false); }};
}

eng::Vec2 ManicureScene::burstPoint(int t) { return t == 8 ? oilyLayer_->getPosition() : hitProbe->getPosition(); }

void ManicureScene::toolFinished(int t) {
    if (t == 8) spongeParticle_->setPosition(kParkPoint);
}

// ---------------------------------------------------------------- side panel

void ManicureScene::OpenDesignPanel() {
    eng::Sprite* icon = panelTool(2);
    // The idle opacity keeps the icon closed while the panel is out; ConfirmDesign opens it again.
    icon->setOpacity(kOpacityIdle);
    icon->stopAllActions();
    icon->setScale(1);
    Vec2 home = itemPanel_->getPosition();
    itemPanel_->runAction(eng::Seq(
        // On a window wider than the design the game layer is centred: the
        // layer's offset keeps the panel flush with the screen's right edge.
        eng::EaseBackOut::create(eng::MoveTo::create(0.5f, {GameLayerPositionX + home.x - kPanelShift, home.y})),
        eng::Call([this] {
            // Once the panel has landed, the list glides from its top end to offset 0 in 1 s, and
            // dragging is switched on 0.05 s after that.
            background->runAction(eng::Seq(eng::Call([this] { itemScroll_->setContentOffsetInDuration({0, 0}, 1); }),
                                           eng::Delay(kScrollUnlockDelay),
                                           eng::Call([this] { itemScroll_->setTouchEnabled(true); })));
        })));
}

bool ManicureScene::ConfirmDesign(Vec2 p) {
    // The button takes a tap while it is visible and at 255; the idle opacity set below makes a
    // second tap miss during the closing nod.
    if (!doneButton_->isVisible() || doneButton_->getOpacity() != 255 || !doneButton_->getBoundingBox().containsPoint(p))
        return false;
    Tool_Complete_Particle(design(319, 216), false);
    settingPanel->play_vocal();
    TapSound();
    doneButton_->setOpacity(kOpacityIdle);
    // The endless pulse from buildSidePanel has to stop first, or it would fight the nod over the
    // scale.
    doneButton_->stopAllActions();
    doneButton_->runAction(
        eng::Seq(eng::ScaleTo::create(0.3f, 0.9f), eng::ScaleTo::create(0.3f, 1.0f), eng::Hide::create()));
    itemScroll_->setTouchEnabled(false);
    Vec2 at = itemPanel_->getPosition();
    itemPanel_->runAction(
        eng::Seq(eng::Delay(1), eng::EaseBackIn::create(eng::MoveTo::create(0.5f, {at.x + kPanelShift, at.y}))));
    // PickDesign skips thumbs that are not at 255, so the design is final from here on.
    for (eng::Sprite* thumb : subThumb_) thumb->setOpacity(kOpacityIdle);
    designConfirmed = true;
    // With designConfirmed set, the reopened icon gives out the strip instead of the panel.
    panelTool(currentTool)->setOpacity(kOpacityOpen);
    return true;
}

void ManicureScene::PickDesign() {
    Vec2 end = touchPoint;
    // A finger that ended kTapSlop or more from its start was scrolling the list, not choosing.
    if (std::hypot(end.x - touchStart.x, end.y - touchStart.y) >= kTapSlop) return;
    if (isInputLocked()) return;
    Vec2 world = convertToWorldSpace(end);
    Vec2 inPanel = itemPanel_->convertToNodeSpace(world);
    eng::Size view = itemScroll_->getViewSize();
    eng::Rect list{itemScroll_->getPositionX(), itemScroll_->getPositionY(), view.width, view.height};
    // Thumbs scrolled out of sight keep their boxes in the list, so the point must first lie
    // inside the visible window.
    if (!list.containsPoint(inPanel)) return;
    // Thumb boxes are in list coordinates, which shift with scrolling, so the point needs this
    // second conversion.
    Vec2 q = itemScroll_->contentPoint(world);
    for (int k = 1; k <= kDesigns; ++k) {
        eng::Sprite* thumb = subThumb(k);
        if (!thumb->getBoundingBox().containsPoint(q) || thumb->getOpacity() != 255) continue;
        TapSound();
        LockInput(kPickLock);
        thumb->runAction(eng::Seq(eng::EaseBackIn::create(eng::ScaleTo::create(0.3f, 0.8f)),
                                  eng::ScaleTo::create(0.3f, 1.0f)));
        chosenDesign = k;
        // The strip on the limb, the one in the hand and the one on the icon all take the design,
        // and pullFrames reads it later. Until ConfirmDesign runs, another pick replaces it.
        bandageSprite_->setTexture(designFrame(k, 1));
        moveTool(2)->setTexture(stripImage(k));
        eng::Sprite* icon = panelTool(2);
        eng::Sprite* strip = stripChild(2);
        strip->setTexture(stripImage(k));
        // An earlier pick may have left this strip raised and hopping; without the reset the
        // endless hops would pile up.
        strip->stopAllActions();
        strip->setPosition(centreOf(icon));
        float yInList = itemScroll_->convertToNodeSpace(world).y;
        magicParticle_->setPosition(itemPanel_->getPositionX(), yInList + 300);
        magicParticle_->resetSystem();
        play("spa_glitter.mp3");
        magicParticle_->runAction(eng::Seq(eng::MoveTo::create(0.5f, icon->getPosition()), eng::Call([this, icon, strip] {
                                               magicParticle_->stopSystem();
                                               strip->runAction(eng::MoveTo::create(0.5f, centreOf(icon) + Vec2{0, 30}));
                                               Tool_Complete_Particle(icon->getPosition(), false);
                                               doneButton_->setVisible(true);
                                               // This loop runs beside the rise above; its first
                                               // 0.5 s wait lets the 0.5 s rise end before the
                                               // strip hops.
                                               strip->runAction(eng::Forever(eng::Seq(
                                                   eng::Delay(0.5f), eng::JumpBy::create(0.5f, {0, 0}, 15, 1),
                                                   eng::Delay(2))));
                                           })));
        return;
    }
}

// ---------------------------------------------------------------- strip and bin

bool ManicureScene::pullTap(Vec2 p) {
    // The strip's opacity tells its step: kStripWaiting once it is laid, idle while it is being
    // pulled, kStripPulled when it can be picked up.
    eng::Sprite* strip = bandageSprite_;
    if (!strip->isVisible() || strip->getOpacity() != kStripWaiting || !strip->getBoundingBox().containsPoint(p))
        return false;
    TapSound();
    strip->setOpacity(kOpacityIdle);
    hints().hideTapHint();
    // The closing fade lasts 0 s and simply sets kStripPulled, so pickUpTap accepts the strip
    // after the animation and not during it.
    strip->runAction(eng::Seq(eng::Delay(0.5f), eng::Call([] { play("Bandage.mp3"); }),
                              eng::Animate::create(pullFrames(), 0.2f), eng::Call([this] {
                                  hints().CallIndication(design(look_.binHintFrom), panelTool(3)->getPosition());
                              }),
                              eng::FadeTo::create(0, kStripPulled)));
    return true;
}

bool ManicureScene::pickUpTap(Vec2 p) {
    eng::Sprite* strip = bandageSprite_;
    if (!strip->isVisible() || strip->getOpacity() != kStripPulled || !strip->getBoundingBox().containsPoint(p))
        return false;
    TapSound();
    hints().HideIndication();
    // Shrunk, not hidden: visibility and opacity stay as they are, so the strip can be tapped
    // again once letGoHeld has scaled it back.
    strip->setScale(0);
    // Tool 3 is taken from the limb and not from its icon, so it is put in the hand here; the bin
    // icon stays in place as the target.
    currentTool = 3;
    panelTool(3)->setTag(kTagInHand);
    eng::Sprite* held = moveTool(3);
    held->setVisible(true);
    held->setPosition(p.x, p.y + 50);
    held->setScale(0);
    held->runAction(eng::ScaleTo::create(0.3f, 1));
    hints().placeArrow(1, design(548, 232));
    return true;
}

void ManicureScene::creamMove() {
    if (!ToolTargets::meets(hitProbe, hairLayer_)) return;
    hints().hideRing(1);
    ToolTargets::RubSound(hitProbe, "sponge rub.mp3", 1.25f);
    // Each move that meets the hair adds 2, wherever the probe is on it. Once kFillDone is
    // reached, the cream jumps to full.
    creamLayer_->setOpacity(std::min(255, creamLayer_->getOpacity() + kCreamStep));
    if (creamLayer_->getOpacity() >= kBubblesAt) bubbleParticle_->setVisible(true);
    if (creamLayer_->getOpacity() < ToolTargets::kFillDone) return;
    stopEffects();
    creamIconChild_->stopAllActions();
    creamLayer_->setOpacity(255);
    creamLayer_->runAction(eng::Seq(eng::Delay(0.5f), Squash()));
    Tool_Complete_Particle(creamLayer_->getPosition(), false);
    settingPanel->play_vocal();
    play("Panel Exit.mp3");
    eng::Sprite* icon = panelTool(1);
    // Tag 0 takes the tool out of the hand, so lifting the finger afterwards does not send it home
    // a second time.
    icon->setTag(0);
    icon->setOpacity(kOpacityIdle);
    // The next tool is called when this one has reached its slot; the 0 s move at the end then
    // parks the picture.
    moveTool(1)->runAction(
        eng::Seq(eng::EaseBackIn::create(eng::MoveTo::create(0.5f, design(toolSpec(1)->slot))), eng::Call([this] {
                     bubbleParticle_->setVisible(false);
                     NextTool();
                 }),
                 eng::MoveTo::create(0, kParkPoint)));
}

void ManicureScene::stripMove() {
    // One contact with the hair is enough here; there is no rubbing to count.
    if (!ToolTargets::meets(hitProbe, hairLayer_)) return;
    stopEffects();
    hints().hideRing(1);
    Tool_Complete_Particle(creamLayer_->getPosition(), false);
    settingPanel->play_vocal();
    panelTool(2)->setTag(0);
    panelTool(2)->setOpacity(kOpacityUsed);
    moveTool(2)->setPosition(kParkPoint);
    bandageSprite_->setVisible(true);
    // Hair and cream vanish after the squash, when the strip already lies there, so the pull
    // uncovers the bare limb. The opacity set here is what lets pullTap react.
    bandageSprite_->runAction(eng::Seq(Squash(), eng::Call([this] {
                                           hints().showTapHint(hairLayer_->getPosition());
                                           bandageSprite_->setOpacity(kStripWaiting);
                                           hairLayer_->setVisible(false);
                                           creamLayer_->setVisible(false);
                                       })));
}

void ManicureScene::binMove() {
    eng::Sprite* bin = panelTool(3);
    if (!ToolTargets::meets(hitProbe, bin)) return;
    // The shrunken strip is still marked as pulled, so it is moved away from where taps on the
    // limb could look for it.
    bandageSprite_->setPosition(kParkPoint);
    bin->setTag(0);
    bin->setOpacity(kOpacityUsed);
    moveTool(3)->setPosition(kParkPoint);
    hints().parkArrows();
    Tool_Complete_Particle(bin->getPosition(), false);
    settingPanel->play_vocal();
    bin->runAction(Squash());
    binChildTop_->setVisible(true);
    // The stage change is called 1.5 s after the drop: 0.5 s for the hop of the lid and 1 s of
    // rest.
    binChildTop_->runAction(eng::Seq(eng::JumpBy::create(0.5f, {0, 0}, 30, 1), eng::Delay(1),
                                     eng::Call([this] { NextStage(0.5f); })));
}

// ---------------------------------------------------------------- nails and spots

void ManicureScene::dirtMove(int t) {
    // Tools 4, 5 and 7 share this rule and differ in targets, count, particle and what follows the
    // finish.
    eng::Sprite* const* dirts = t == 4 ? tool4Dirt_.data() : t == 5 ? tool5Dirt_.data() : tool7Dirt_.data();
    const int count = t == 7 ? kSpots : kNails;
    eng::ParticleSystem* particle = nailDirtParticle_[t == 4 ? 0 : 1];
    for (int i = 1; i <= count; ++i) {
        eng::Sprite* dirt = dirts[i - 1];
        // A cleared dirt has opacity 0 and is passed over. Several dirts under the probe fade in
        // the same move.
        if (dirt->getOpacity() < kFadeFloor || !ToolTargets::meets(hitProbe, dirt)) continue;
        hints().hideRing(i);
        ToolTargets::RubParticle(particle, 0.5f);
        ToolTargets::RubSound(hitProbe, "cotton rub.mp3", 0.63f);
        dirt->setOpacity(dirt->getOpacity() - kDirtStep);
        if (dirt->getOpacity() > kFadeFloor) continue;
        dirt->setOpacity(0);
        if (t == 7) {
            Tool_Complete_Particle(dirt->getPosition(), false);
        } else {
            eng::ParticleSystem* sparkle = nailSparkle(i);
            if (t == 5) sparkle->setPosition(dirt->getPosition());
            sparkle->resetSystem();
            play("PARTICLE1.mp3");
        }
        // Parked after the effects, because they still read the dirt's position.
        dirt->setPosition(kParkPoint);
        // letGoHeld leaves this count alone, so clearing can be spread over several pickups of the
        // tool.
        if (++progressCount < count) continue;
        settingPanel->play_vocal();
        sendHome(t, [this, t] {
            // Back to 0 before the next tool is called, since the spots and the clipper use the
            // same counter.
            progressCount = 0;
            if (t == 4) NextTool();
            else NextStage(0.5f);
        });
        return;
    }
}

void ManicureScene::sendHome(int t, std::function<void()> then) {
    eng::Sprite* icon = panelTool(t);
    icon->setTag(0);
    icon->setOpacity(kOpacityUsed);
    // `then` is captured by value, because it runs 0.5 s later, when this call has long returned.
    moveTool(t)->runAction(eng::Seq(eng::MoveTo::create(0.5f, design(toolSpec(t)->slot)), eng::Call([icon, then] {
                                        icon->setVisible(true);
                                        then();
                                    }),
                                    eng::MoveTo::create(0, kParkPoint)));
}

void ManicureScene::clipperMove() {
    for (int i = 1; i <= kNails; ++i) {
        eng::Sprite* nail = longNail(i);
        // clip lowers the opacity at once, so further moves over the same nail do not cut it
        // again.
        if (nail->getOpacity() == 255 && ToolTargets::meets(hitProbe, nail)) clip(i);
    }
}

void ManicureScene::clip(int i) {
    eng::Sprite* nail = longNail(i);
    eng::Sprite* icon = panelTool(6);
    eng::Sprite* clipper = moveTool(6);
    nail->setOpacity(kOpacityIdle);
    // All rings go for the cut; the next pickup rings the nails that are left.
    hints().hideRings();
    icon->setTag(0);
    // The icon stays closed for the whole cut; `back` opens it again if nails remain.
    icon->setOpacity(kOpacityIdle);
    // The snips and the falling nail run as actions of their own beside the main sequence, whose
    // waits give them time to play.
    auto snip = eng::Call([nail, clipper] {
        clipper->runAction(eng::Repeat::create(
            eng::Seq(eng::Call([] { play("HairCutter.mp3"); }),
                     eng::Animate::create({"padicureview_move_Tool_6.png", "padicureview_move_Tool_6_1.png"}, 0.2f)),
            3));
        nail->runAction(eng::Seq(eng::Delay(0.2f), eng::Together(eng::MoveBy::create(1, {0, -400}),
                                                                 eng::RotateBy::create(1, -360),
                                                                 eng::FadeTo::create(2, 0))));
    });
    auto sparkle = eng::Call([this, i] {
        nailSparkle(i)->setPosition(design(look_.nails[size_t(i - 1)]));
        nailSparkle(i)->resetSystem();
        play("PARTICLE1.mp3");
    });
    auto back = eng::Call([this, icon, clipper] {
        icon->setVisible(true);
        // Undoes clipperTurn, which is a relative turn and would otherwise add up from nail to
        // nail.
        clipper->setRotation(0);
        if (++progressCount < kNails) {
            icon->setOpacity(kOpacityOpen);
            return;
        }
        settingPanel->play_vocal();
        icon->setOpacity(kOpacityUsed);
        NextTool();
        progressCount = 0;
    });
    // The clipper reaches the nail after 0.5 s, the sparkle follows at 1 s, the flight back starts
    // at 2 s and `back` runs at 2.5 s.
    clipper->runAction(eng::Seq(
        eng::Together(eng::RotateBy::create(0.5f, look_.clipperTurn),
                      eng::MoveTo::create(0.5f, nail->getPosition() + look_.clipperOffset)),
        snip, eng::Delay(0.5f), sparkle, eng::Delay(1), eng::Call([] { play("Panel Entry.mp3"); }),
        eng::MoveTo::create(0.5f, icon->getPosition()), back, eng::MoveTo::create(0, kParkPoint)));
}

// ---------------------------------------------------------------- letting go

void ManicureScene::letGoHeld() {
    if (!isHeld()) return;
    const int t = currentTool;
    panelTool(t)->setTag(0);
    LockInput(kLetGoLock);
    play("Panel Entry.mp3");
    switch (t) {
    case 3: {
        hints().parkArrows();
        // The strip has no icon to go back to: its carried picture drops to kStripDrop and is
        // parked, while the one on the limb grows back and the hint points to the bin again.
        moveTool(3)->runAction(eng::Seq(eng::MoveTo::create(0.5f, design(kStripDrop)), eng::Call([this] {
                                            play("Panel Entry.mp3");
                                            bandageSprite_->runAction(eng::ScaleTo::create(0.1f, 1));
                                            hints().CallIndication(design(look_.binHintFrom),
                                                                   panelTool(3)->getPosition());
                                        }),
                                        eng::MoveTo::create(0, kParkPoint)));
        return;
    }
    case 4: nailDirtParticle_[0]->setPosition(kParkPoint); break;
    case 5:
    case 7: nailDirtParticle_[1]->setPosition(kParkPoint); break;
    case 8: spongeParticle_->setPosition(kParkPoint); break;
    default: break;
    }
    hints().hideRings();
    // The clipper and the oil tool fly back without the spin.
    flyBack(t, t != 6 && t != 8);
}

void ManicureScene::flyBack(int t, bool spinning) {
    eng::Sprite* icon = panelTool(t);
    eng::Sprite* held = moveTool(t);
    held->runAction(eng::Seq(eng::MoveTo::create(0.5f, design(toolSpec(t)->slot)), eng::Call([this, icon] {
                                 // Shows the insert again that setUpTool hid when the tool was
                                 // picked up.
                                 if (currentTool == 2) stripChild(2)->setVisible(true);
                                 if (currentTool == 1) creamIconChild_->setVisible(true);
                                 icon->setVisible(true);
                                 icon->runAction(OpenPulse());
                             }),
                             eng::MoveTo::create(0, kParkPoint)));
    // One full turn takes as long as the flight, so the tool lands at the angle it had and needs
    // no reset.
    if (spinning) held->runAction(eng::RotateBy::create(0.5f, -360));
}
