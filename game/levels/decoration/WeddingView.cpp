/*
 * Plays the ceremony on the tool scene by giving it a table of tools and stages and overriding its
 * hooks. A touch goes from touchBegan to pick; divertPick turns taps on the later icons into
 * ceremony pictures or flower showers, while a dragged tool goes on to carryRule, which finishes
 * it once the probe meets a place. currentTool is shared with the tool scene, and placing_ carries
 * the chosen garland place into burstPoint and toolFinished. A garland place's visibility doubles
 * as the record that it is filled.
 */
#include "levels/decoration/WeddingView.h"

#include <algorithm>

#include "engine/Action.h"
#include "frame/SettingPanel.h"
#include "levels/LevelHelpers.h"
#include "levels/decoration/CeremonyPopups.h"
#include "levels/decoration/MandapSet.h"

namespace {

using eng::Vec2;
using level_helpers::addParticle;
using level_helpers::addSprite;
using level_helpers::design;
using level_helpers::numbered;
using level_helpers::play;

constexpr int kIconZ = 15;  // the panel, its icons and the held pictures
constexpr int kProbeZ = -10;
constexpr int kDoneZ = 20;
constexpr int kShowerZ = 14;
constexpr Vec2 kShowerAt{320, 1150};
constexpr int kGarlandPlaceZ = 10;
constexpr int kItemPlaceZ = 5;
constexpr float kGarlandFall = 100;  // a placed garland drops onto its place from this high
constexpr float kGarlandFallSeconds = 0.5f;
constexpr float kStageDelay = 0.5f;
constexpr float kDonePulse = 0.5f;      // each half of the Done button's pulse
constexpr float kDoneFadeWait = 0.5f;   // Done goes from 254 to 0 after this
constexpr float kShowersLeaveWait = 1;  // after Done, before the shower icon leaves
constexpr float kShowersLeaveSeconds = 0.5f;
constexpr float kSqueezeHalf = 0.5f;    // a tapped or picked icon of tools 3 to 7
constexpr float kSqueezeScale = 0.9f;
// The garlands come in one after the other; every later tool alone.
constexpr float kGroomGarlandEntry = 0.4f;
constexpr float kBrideGarlandEntry = 0.8f;
constexpr float kLaterEntryDelay = 0.5f;

// A picked or tapped icon of tools 3 to 7 gives way under the finger.
eng::ActionPtr squeeze() {
    return eng::Seq(eng::ScaleTo::create(kSqueezeHalf, kSqueezeScale), eng::ScaleTo::create(kSqueezeHalf, 1));
}

// The three offsets share one lift, so the held picture and the probe keep the same distance from
// the finger from the pick onwards. A used opacity of 0 is also what placeGarland tests to tell a
// spent icon from one still waiting.
ToolSpec dragTool(const char* icon, const char* held, Vec2 slot) {
    ToolSpec t;
    t.panelImage = icon;
    t.moveImage = held;
    t.slot = slot;
    t.pickOffset = {0, WeddingView::kHandLift};
    t.moveOffset = {0, WeddingView::kHandLift};
    t.probeOffset = {0, WeddingView::kHandLift};
    t.usedOpacity = 0;
    t.stopsEffectsAtFinish = false;  // nothing loops here
    return t;
}

// No held picture and no offsets: divertPick answers these taps before anything could be carried.
ToolSpec tapTool(const char* icon, Vec2 slot) {
    ToolSpec t;
    t.panelImage = icon;
    t.slot = slot;
    return t;
}

// The icons of `leaving` slide out at their own heights as tool `entering` comes in.
Stage handOver(const std::vector<int>& leaving, int entering) {
    Stage stage;
    for (int t : leaving) stage.leaving.push_back(StageExit{t, std::nullopt, false});
    stage.entering = {comesIn(entering, kLaterEntryDelay)};
    return stage;
}

ToolSceneSetup weddingSetup() {
    ToolSceneSetup s;
    s.bottomPanelZ = kIconZ;
    s.moveToolZ = kIconZ;
    s.iconStartOpacity = LevelScene::kOpacityUsed;
    s.letGo = LetGo::QuietSnapBack;
    s.probeAt = LevelScene::kParkPoint;
    s.probeZ = kProbeZ;

    ToolSpec groomGarland = dragTool("Wedding_PnlTool_1.png", "Wedding_MoveItm_1.png", {234, 184});
    groomGarland.iconStaysHidden = true;
    // The level itself moves on from the garlands, because one placed garland is not enough:
    // placeGarland calls NextStage when both places are filled. The item below needs no such check
    // and advances by its own setting.
    groomGarland.advance = ToolAdvance::ByLevel;
    ToolSpec brideGarland = groomGarland;
    brideGarland.slot = {408, 181};
    ToolSpec item = dragTool("Wedding_PnlTool_2.png", "Wedding_MoveItm_2.png", {313, 123});
    item.iconStaysAtPick = true;
    item.probeScale = 1;
    item.advance = ToolAdvance::NextStage;
    item.stageDelay = kStageDelay;
    s.tools = {groomGarland,
               brideGarland,
               item,
               tapTool("Wedding_PnlTool_3.png", {312, 138}),
               tapTool("Wedding_PnlTool_4.png", {300, 186}),
               tapTool("Wedding_PnlTool_5.png", {312, 122}),
               tapTool("Wedding_PnlTool_6.png", {316, 117})};

    // The garlands open by themselves once they have landed.
    StageEntry groomEntry = comesIn(WeddingView::kGroomGarland, kGroomGarlandEntry);
    // The callback is iconEntered, which raises the icon to 255. Until then garlandAt passes it
    // over, so a garland still sliding in cannot be picked.
    groomEntry.callsBack = true;
    StageEntry brideEntry = comesIn(WeddingView::kBrideGarland, kBrideGarlandEntry);
    brideEntry.callsBack = true;
    // The first stage has nothing to send out and brings both garlands in, at 0.4 and 0.8 seconds.
    // The second sends icons 1 and 2 out for icon 3, and so on until 7 replaces 6. No stage
    // follows the showers, so doneTap slides icon 7 out itself.
    s.stages = {Stage{{}, {groomEntry, brideEntry}, false}, handOver({1, 2}, 3), handOver({3}, 4), handOver({4}, 5),
                handOver({5}, 6), handOver({6}, 7)};
    return s;
}

}  // namespace

WeddingView::WeddingView()
    : ToolScene(LevelFrame{.className = "WeddingView", .analyticsName = "WeddingView",
                           .backgroundImage = MandapSet::kBottomFloor, .backgroundZ = MandapSet::kBottomFloorZ,
                           .bubbleSparkle = false},
                weddingSetup()) {}

// Defined here, where CeremonyPopups is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
WeddingView::~WeddingView() = default;

eng::Ptr<eng::Scene> WeddingView::createScene() { return LevelScene::createLevelScene<WeddingView>(); }

eng::ParticleSystem* WeddingView::flowerShower(int k) const { return level_helpers::at(flowerShower_, k); }

// ---------------------------------------------------------------- building

void WeddingView::buildLevel() {
    // Built hidden and already pulsing; nextShower shows it at the first shower.
    doneButton_ = addSprite(gameLayer, "sv_done_btn.png", design(kDoneAt), kDoneZ);
    doneButton_->setVisible(false);
    doneButton_->runAction(eng::Forever(
        eng::Seq(eng::ScaleTo::create(kDonePulse, 1.1f), eng::ScaleTo::create(kDonePulse, 1))));

    addSprite(gameLayer, MandapSet::kTopFloor, design(MandapSet::kCentre), MandapSet::kTopFloorZ);
    for (int k = 1; k <= kFlowerShowers; ++k)
        flowerShower_[size_t(k - 1)] =
            addParticle(gameLayer, numbered("FlowerPart_%d.plist", k), design(kShowerAt), kShowerZ, false);
    addSprite(gameLayer, MandapSet::kChair, design(MandapSet::kCentre), MandapSet::kChairZ);
    buildMandap();

    itemPlace_ = addSprite(gameLayer, "Wedding_MoveItm_2.png", design(kItemPlaceAt), kItemPlaceZ);
    itemPlace_->setVisible(false);
    // The order matters from here: the mark hangs on the bride's figure, so the couple comes
    // first, and the popups take the mark, so they come last.
    couple_ = BuildCouple(gameLayer, couplePlacement(CoupleScene::Wedding));
    sethoMark_ = CeremonyPopups::hangSethoMark(couple_.bride.figure);
    for (int k = 1; k <= 2; ++k) {
        eng::Sprite* place =
            addSprite(gameLayer, "Wedding_MoveItm_1.png", design(kGarlandPlaceAt[k - 1]), kGarlandPlaceZ);
        place->setVisible(false);  // hidden, but its box is the garland's target
        garlandPlace_[size_t(k - 1)] = place;
    }
    popups_ = std::make_unique<CeremonyPopups>(*this, sethoMark_);
}

void WeddingView::buildMandap() {
    for (int c = 1; c <= kMandapParts; ++c) {
        // The name is filled in two passes, the part number first and then 0.
        eng::Sprite* part = addSprite(gameLayer, numbered(numbered(MandapSet::kPartImage, c), 0),
                                      design(MandapSet::kCentre), 0);
        part->setOpacity(kOpacityIdle);
        mandapPart_[size_t(c - 1)] = part;
    }
    // Given their places and z in part order: part 5 draws over part 3.
    for (int c = 1; c <= kMandapParts; ++c) {
        const MandapPartPlace& place = MandapSet::partPlace(c);
        mandapPart(c)->setPosition(design(place.at));
        mandapPart(c)->setAnchorPoint(place.anchor);
        mandapPart(c)->setLocalZOrder(place.z);
    }
    mandap_ = BuildMandapSet(gameLayer);
}

// ---------------------------------------------------------------- touches

bool WeddingView::onTouchesBegan(eng::Touch* touch) {
    touchBegan(convertTouch(touch));
    return true;
}

void WeddingView::onTouchesMoved(eng::Touch* touch) {
    Vec2 p = convertTouch(touch);
    // Only the height of a move is limited; touch-began uses the point as it comes.
    p.y = std::max(p.y, kLowestMoveY);
    touchMoved(p);
}

void WeddingView::touchBegan(Vec2 p) {
    doneTap(p);
    // A garland is chosen by where the finger lands, so currentTool follows the touch. It is then
    // 1 or 2, which keeps the test for the later tools from picking a second time.
    if (int t = garlandAt(p)) {
        currentTool = t;
        pick(p);
    }
    if (currentTool >= kItem) pick(p);
    popups_->sethoTap(p);
}

int WeddingView::garlandAt(Vec2 p) const {
    for (int t : {kGroomGarland, kBrideGarland}) {
        eng::Sprite* icon = panelTool(t);
        if (icon->getOpacity() == kOpacityOpen && icon->getBoundingBox().containsPoint(p)) return t;
    }
    return 0;
}

void WeddingView::doneTap(Vec2 p) {
    if (!doneButton_->isVisible() || doneButton_->getOpacity() != kOpacityOpen ||
        !doneButton_->getBoundingBox().containsPoint(p))
        return;
    // Leaving 255 at once makes the button deaf to further taps, so the exit below is started only
    // once. The button stays in sight for another half second.
    doneButton_->setOpacity(kOpacityIdle);
    doneButton_->runAction(eng::Seq(eng::Delay(kDoneFadeWait), eng::FadeTo::create(0, 0)));
    TapSound();
    eng::Sprite* icon = panelTool(kShowers);
    icon->setOpacity(kOpacityIdle);
    // The icon waits 1 second and slides for 0.5 at its own height, so the level ends 1.5 seconds
    // after the tap.
    icon->runAction(eng::Seq(eng::Delay(kShowersLeaveWait), eng::Call([] { play("Panel Exit.mp3"); }),
                             eng::MoveTo::create(kShowersLeaveSeconds, {kExitX, icon->getPositionY()}),
                             eng::Call([this] { LevelComplete(); })));
}

void WeddingView::iconEntered(int t) { panelTool(t)->setOpacity(kOpacityOpen); }

// Returning true means the tap has been dealt with here and nothing is to be carried; false lets
// the garlands and the item be picked up as usual.
bool WeddingView::divertPick(int t, Vec2) {
    if (t < CeremonyPopups::kFirstTool) return false;
    eng::Sprite* icon = panelTool(t);
    icon->stopAllActions();  // its open pulse gives way to the squeeze
    // A pulse or an earlier squeeze may have been stopped halfway, so the size is put back before
    // the new squeeze starts.
    icon->setScale(1);
    icon->runAction(squeeze());
    if (t == kShowers) nextShower();
    else popups_->open(t);
    return true;
}

void WeddingView::nextShower() {
    doneButton_->setVisible(true);
    for (eng::ParticleSystem* shower : flowerShower_) shower->stopSystem();
    play("spa_glitter.mp3");
    // Runs 1, 2, 3, then 1 again; the starting 0 means no shower yet. All showers were stopped
    // above, so just the new one is started.
    flowerIndex_ = flowerIndex_ == kFlowerShowers ? 1 : flowerIndex_ + 1;
    flowerShower(flowerIndex_)->resetSystem();
}

void WeddingView::setUpTool(int t, Vec2) {
    if (t != kItem) return;
    eng::Sprite* icon = panelTool(t);
    icon->runAction(squeeze());
    // The icon stays in the panel while the item is held and shows this second picture; undoSetUp
    // puts the first one back.
    icon->setTexture("Wedding_PnlTool_2_1.png");
}

void WeddingView::undoSetUp(int t) {
    if (t == kItem) panelTool(t)->setTexture("Wedding_PnlTool_2.png");
}

void WeddingView::carryRule(int t, Vec2) {
    if (t == kItem) {
        if (hitProbe->getBoundingBox().intersectsRect(design(ItemTargetRect))) finishTool(t);
        return;
    }
    // The place found need not match the garland carried: tool 2 over the groom's free place gives
    // place 1.
    if (int place = freeGarlandPlace()) placeGarland(t, place);
}

int WeddingView::freeGarlandPlace() const {
    for (int k = 1; k <= 2; ++k) {
        eng::Sprite* place = garlandPlace(k);
        // A visible place already wears a garland, so the second one cannot land there.
        if (!place->isVisible() && ToolTargets::meets(hitProbe, place)) return k;
    }
    return 0;
}

void WeddingView::placeGarland(int t, int place) {
    // Must be set before finishTool, since burstPoint and toolFinished index the places with
    // placing_ - 1; the resting value 0 would point before the first.
    placing_ = place;
    finishTool(t);
    placing_ = 0;
    // After the groom's garland the bride's is next, unless it was placed first and its icon is
    // already at 0. In either order currentTool is 2 when the stage moves on.
    if (currentTool == kGroomGarland) {
        currentTool = kBrideGarland;
        eng::Sprite* other = panelTool(kBrideGarland);
        if (other->getOpacity() != 0) WhichToolOpen();
    }
    // toolFinished has just shown the new place, so this holds only after the second garland. The
    // half-second delay equals the time of its fall.
    if (garlandPlace(1)->isVisible() && garlandPlace(2)->isVisible()) NextStage(kStageDelay);
}

eng::Vec2 WeddingView::burstPoint(int t) {
    return t == kItem ? design(kItemPlaceAt) : design(kGarlandPlaceAt[placing_ - 1]);
}

void WeddingView::toolFinished(int t) {
    if (t == kItem) {
        itemPlace_->setVisible(true);
        return;
    }
    eng::Sprite* place = garlandPlace(placing_);
    // Shown at once, so the place counts as filled during the fall. It starts 100 above and moves
    // down by 100, ending exactly on its place.
    place->setVisible(true);
    place->setPosition(design(kGarlandPlaceAt[placing_ - 1]) + Vec2{0, kGarlandFall});
    place->runAction(eng::MoveBy::create(kGarlandFallSeconds, {0, -kGarlandFall}));
}
