#include "levels/ceremony/HennaScene.h"

#include <utility>
#include <vector>

#include "engine/Action.h"
#include "frame/Placement.h"
#include "frame/SettingPanel.h"
#include "levels/LevelHelpers.h"
#include "levels/ceremony/CeremonyTools.h"

using level_helpers::addParticle;
using level_helpers::centreOf;
using level_helpers::design;
using level_helpers::numbered;
using level_helpers::play;

namespace {

using eng::Vec2;

constexpr float kIconsWaitRight = 1000;  // the icons wait this far right of their slots
constexpr float kLeavingY = 82;          // every leaving icon slides out at the shower's height
constexpr float kStageOpens = 1.0f;      // a new stage's first icon opens this long after it starts
constexpr float kDripBelow = 50;  // the lemon's drip, below its centre
constexpr Vec2 kPageLabelAt{94, 263};
constexpr Vec2 kPageTurnAt{97, 241};
constexpr float kPageTurnFont = 35;
constexpr eng::Color4B kPageLabelColour{191, 22, 202, 255};
constexpr float kTurnSeconds = 0.5f;
constexpr float kLabelPulse = 0.3f;
constexpr float kDonePulse = 0.5f;
constexpr float kSqueezeStep = 0.15f;

std::string pageText(int page) { return std::to_string(page) + " / " + std::to_string(HennaScene::kPages); }

ToolSpec tool(const char* panel, const char* held, Vec2 slot, Vec2 heldOffset, Vec2 probeOffset, float probeScale) {
    ToolSpec t;
    t.panelImage = panel;
    t.moveImage = held;
    t.slot = slot;
    t.pickOffset = {0, 0};
    t.moveOffset = heldOffset;
    t.probeOffset = probeOffset;
    t.probeScale = probeScale;
    return t;
}

// The cone, the lemon and the cotton: rubbed over the design until enough
// check points are met, then flown back to their icons.
ToolSpec designTool(const char* panel, const char* held, Vec2 slot, Vec2 heldOffset, Vec2 probeOffset,
                    float probeScale, const char* rubSound) {
    return ceremony::figureRub(tool(panel, held, slot, heldOffset, probeOffset, probeScale), rubSound,
                               HennaScene::kDesignThreshold);
}

std::vector<ToolSpec> hennaTools(const HennaLook& look) {
    ToolSpec shower = ceremony::shower(look.showerThreshold);
    ToolSpec towel = ceremony::towel(int(look.waterDrops.size()));

    // Never held: its taps turn the pages.
    ToolSpec book = tool("HandMahendi_Pnl_Book.png", "HandMahendi_Pnl_Book.png", {154, 160}, {0, 0}, {0, 0}, 0);

    ToolSpec cone = designTool("HandMahendi_MahendiBox.png", "HandMahendi_Move_Cone_2.png", {453, 112}, {0, 0},
                               {-50, 100}, 3, "cotton rub.mp3");
    cone.iconPart = IconPart{"HandMahendi_Mahendi_Con_2.png", {0, 0}};
    cone.strokeOffset = Vec2{-50, 100};
    cone.advance = ToolAdvance::NextStage;
    cone.stageDelay = kStageOpens;

    ToolSpec lemon = designTool("HandMahendi_Lemon.png", "HandMahendi_Move_Lemon.png", {177, 137}, {0, 50}, {0, 50},
                                3, "cotton rub.mp3");
    lemon.iconPart = IconPart{"HandMahendi_Lemon_1.png", {0, 0}};
    lemon.strokeOffset = Vec2{0, 50};

    // Rubbed over the finished design; it draws nothing.
    ToolSpec base = ceremony::cotton({465, 130});
    ToolSpec cotton = designTool(base.panelImage.c_str(), base.moveImage.c_str(), base.slot, {0, 50}, {0, 50}, 2.5f,
                                 "sponge rub.mp3");
    cotton.iconPart = base.iconPart;
    cotton.advance = ToolAdvance::LevelComplete;
    return {shower, towel, book, cone, lemon, cotton};
}

ToolSceneSetup hennaSetup(const HennaLook& look) {
    using T = HennaScene::Tool;
    ToolSceneSetup s;
    s.iconStartOffsetX = kIconsWaitRight;
    s.probeScaleResetAtPick = true;
    s.letGo = LetGo::SnapBack;
    s.tools = hennaTools(look);
    s.stages = {
        stageLeavingAt(kLeavingY, {}, {comesIn(T::Shower, 0.3f), comesIn(T::Towel, 0.6f)}),
        stageLeavingAt(kLeavingY, {T::Shower, T::Towel}, {comesIn(T::Book, 1.2f), comesIn(T::Cone, 1.6f)}),
        stageLeavingAt(kLeavingY, {T::Book, T::Cone}, {comesIn(T::Lemon, 0), comesIn(T::Cotton, 0.4f)}),
    };
    s.checkPoints = look.checkPoints;
    s.waterDrops = look.waterDrops;
    return s;
}

LevelFrame hennaFrame(const HennaLook& look) {
    // Both levels are played on the manicure's background.
    return LevelFrame{.className = look.className, .analyticsName = look.className,
                      .backgroundImage = "HandManicure_BackGround.png"};
}

}  // namespace

HennaScene::HennaScene(HennaLook look) : ToolScene(hennaFrame(look), hennaSetup(look)), look_(std::move(look)) {}

eng::ActionPtr HennaScene::RubSqueeze() {
    return eng::Seq(eng::ScaleTo::create(kSqueezeStep, 1.1f, 0.9f), eng::ScaleTo::create(kSqueezeStep, 0.9f, 1.1f),
                    eng::ScaleTo::create(kSqueezeStep, 1, 1));
}

// ---------------------------------------------------------------- building

void HennaScene::buildLevel() {
    limbFigure_ = addArt(look_.limbImage, look_.limbAt);
    // Drawn over the limb in this order, hidden until a tool reveals them.
    for (int i = 1; i <= 2; ++i) {
        const std::string& pattern = i == 1 ? look_.designPattern1 : look_.designPattern2;
        eng::Sprite* layer = addArt(numbered(pattern, designPage), look_.limbAt);
        layer->setVisible(false);
        designLayer_[size_t(i - 1)] = layer;
    }
}

eng::Sprite* HennaScene::addIconChild(int t, const std::string& image) {
    auto child = eng::Sprite::create(image);
    child->setPosition(centreOf(panelTool(t)));
    panelTool(t)->addChild(child.get());
    return child.get();
}

void HennaScene::buildAfterPanel() {
    ceremony::hangShowerSpray(moveTool(Shower));

    buildBook();
    // The box's other cones never move; the one that is lifted (its icon
    // part) stays on top of them: a z set makes it the newest of its equals.
    // Below the icon they would be hidden by the box itself.
    addIconChild(Cone, "HandMahendi_Mahendi_Con_1.png");
    iconPart(Cone)->setLocalZOrder(iconPart(Cone)->getLocalZOrder());

    eng::Sprite* lemon = moveTool(Lemon);
    addParticle(lemon, "LemonDrop.plist", centreOf(lemon) - Vec2{0, kDripBelow}, 0, true);
    ceremony::hangCottonDrip(moveTool(Cotton));
    // After the art, so the bubbles show over the limb.
    cottonBubbles_ = addParticle(gameLayer, "SpongBubblePart.plist", kParkPoint, 0, true);
}

void HennaScene::buildBook() {
    eng::Sprite* book = panelTool(Book);
    bookThumb_ = addIconChild(Book, numbered(look_.thumbPattern, designPage));

    auto label = eng::Label::createWithTTF(pageText(designPage), "BRLNSR.TTF", kPageTurnFont);
    label->setTextColor(kPageLabelColour);
    label->setPosition(kPageLabelAt);
    book->addChild(label.get());
    pageLabel_ = label.get();

    auto page = eng::Sprite::create(look_.turnPageImage);
    page->setAnchorPoint({0.5f, 1});  // it flips over its top edge
    page->setPosition(kPageTurnAt);
    page->setVisible(false);
    book->addChild(page.get());
    pageTurn_ = page.get();

    pageTurnBurst_ = addParticle(book, "PageTurnParticle.plist", centreOf(book), 0, false);

    auto done = eng::Sprite::create("sv_done_btn.png");
    done->setPosition(design(kDoneAt));
    done->setVisible(false);
    done->setOpacity(kOpacityOpen);
    gameLayer->addChild(done.get(), getBottomPanel()->getLocalZOrder());
    done->runAction(eng::Forever(
        eng::Seq(eng::ScaleTo::create(kDonePulse, 0.9f), eng::ScaleTo::create(kDonePulse, 1.0f))));
    doneButton_ = done.get();
}

void HennaScene::stageEntered(int stage) {
    if (stage != 2) return;
    // Input stays locked past the book's opening, until the hint is up.
    LockInput(kBookHintDelay, [this] { hints().showTapHint(design(kBookHintAt)); });
}

// ---------------------------------------------------------------- the book

void HennaScene::touchBegan(Vec2 p) {
    if (pressDone(p)) return;
    pick(p);
}

bool HennaScene::divertPick(int t, Vec2) {
    if (t != Book) return false;
    turnPage();
    return true;
}

void HennaScene::turnPage() {
    LockInput(kTurnLock);
    designPage = designPage % kPages + 1;
    eng::Sprite* page = pageTurn_;
    pageTurn_->runAction(eng::Seq(eng::Show::create(), eng::RotateBy::create(kTurnSeconds, -180, 0),
                                  eng::Hide::create(), eng::Call([page] { page->setRotation(0); }),
                                  eng::Call([this] { pageTurned(); })));
}

void HennaScene::pageTurned() {
    bookThumb_->setTexture(numbered(look_.thumbPattern, designPage));
    pageLabel_->setString(pageText(designPage));
    pageLabel_->runAction(
        eng::Seq(eng::ScaleTo::create(kLabelPulse, 1.1f), eng::ScaleTo::create(kLabelPulse, 1.0f)));
    pageTurnBurst_->resetSystem();
    play("spa_glitter.mp3");
    designLayer(1)->setTexture(numbered(look_.designPattern1, designPage));
    designLayer(2)->setTexture(numbered(look_.designPattern2, designPage));
    doneButton_->setVisible(true);
    hints().hideTapHint();
}

bool HennaScene::pressDone(Vec2 p) {
    if (!doneButton_->isVisible() || doneButton_->getOpacity() != kOpacityOpen ||
        !doneButton_->getBoundingBox().containsPoint(p))
        return false;
    eng::Sprite* icon = panelTool(currentTool);
    icon->stopAllActions();
    icon->setScale(1);
    TapSound();
    // Set aside at once: it no longer reacts, whenever it hides.
    doneButton_->setOpacity(kOpacityIdle);
    if (look_.doneHidesAtOnce) {
        doneButton_->setVisible(false);
        NextTool();
    } else {
        // No lock: the book still turns in the meantime.
        doneButton_->runAction(
            eng::Seq(eng::Delay(kDoneLinger), eng::Hide::create(), eng::Call([this] { NextTool(); })));
    }
    return true;
}

// ---------------------------------------------------------------- tools

void HennaScene::carryRule(int t, Vec2 p) {
    if (t == Cotton) cottonBubbles_->setPosition(p + Vec2{0, 50});
    ToolScene::carryRule(t, p);
}

eng::Node* HennaScene::rubArea(int t) { return t >= Cone ? designLayer(1) : nullptr; }

void HennaScene::rubPlayed(int t) {
    if (t == Lemon || t == Cotton) moveTool(t)->runAction(RubSqueeze());
}

void HennaScene::undoSetUp(int t) {
    if (t == Cotton) cottonBubbles_->setPosition(kParkPoint);
}

ToolScene::ScratchLook HennaScene::scratchLook(int t) {
    // A hidden layer draws nothing: the cone's snapshot is the bare limb,
    // the lemon's the limb with the first layer.
    if (t == Cone) return {{designLayer(1), limbFigure_}, [this] { designLayer(1)->setVisible(true); }};
    if (t == Lemon)
        return {{designLayer(2), limbFigure_, designLayer(1)}, [this] { designLayer(2)->setVisible(true); }};
    return {};
}

Vec2 HennaScene::burstPoint(int t) {
    return t <= Towel ? limbFigure_->getPosition() : designLayer(1)->getPosition();
}

void HennaScene::toolFinished(int t) {
    if (t == Cotton) cottonBubbles_->setPosition(kParkPoint);
}

