// The variant popup: how it drops in and when its choices open, the tap on
// a choice, the tick, the way back up; and, in a tool scene, that it opens
// once, takes every tap while open and hands the tool over in its variant.
#include <gtest/gtest.h>

#include <string>

#include "GameFixture.h"
#include "ToolLevelFixture.h"
#include "engine/Director.h"
#include "frame/AppDelegate.h"
#include "frame/Globals.h"
#include "levels/spa/ChoicePopup.h"
#include "levels/spa/ToolScene.h"
#include "platform/JavaStandIn.h"

namespace {

using eng::TouchPhase;
using eng::Vec2;

// One picture is enough for all six, because the tests tell the choices apart by number and place.
const std::array<std::string, ChoicePopup::kChoices> kChoiceImages = {"Dummy.png", "Dummy.png", "Dummy.png",
                                                                      "Dummy.png", "Dummy.png", "Dummy.png"};
// Two rows of three, in the popup layer's own coordinates. Choice k is at index k - 1.
const Vec2 kChoiceAt[ChoicePopup::kChoices] = {{133, 674}, {315, 674}, {502, 674},
                                               {133, 410}, {315, 410}, {502, 410}};


// Drives a ChoicePopup by hand through open, choose and close, with no tool scene around it, and
// samples its layer, dim and choices as frames pass. Opacity serves as the state of a choice or
// icon: 255 is open to taps, 254 looks the same but is closed.
class ChoicePopupTest : public PhoneGameTest {
protected:
    void SetUp() override {
        PhoneGameTest::SetUp();
        // A wide, tall screen's offsets, so that the popup's targets show.
        GameLayerPositionX = 12;
        // With zero offsets a popup that ignored them would still pass. Here the 12 reappears as
        // the x of its resting place, {12, 90}.
        LongdeviceScaleYDiff = 30;
        auto scene = eng::Scene::create();
        auto content = eng::Layer::create();
        level = content.get();
        scene->addChild(content);
        runScene(scene);
        popup = std::make_unique<ChoicePopup>(level, 1.0f, "Transprant.png", kChoiceImages);
        auto pulsing = eng::Sprite::create("Dummy.png");
        icon = pulsing.get();
        level->addChild(pulsing);
        icon->setOpacity(255);
        // Gives the icon a running pulse, so that open() has something to stop.
        icon->runAction(ToolScene::OpenPulse());
        records.clear();
    }
    // Choice k's point in the level layer, wherever the popup is.
    Vec2 onChoice(int k) const { return popup->layer()->getPosition() + kChoiceAt[k - 1]; }

    eng::Layer* level = nullptr;
    eng::Sprite* icon = nullptr;
    std::unique_ptr<ChoicePopup> popup;
};

TEST_F(ChoicePopupTest, ItWaitsAboveClosedAndItsChoicesOpenAThirdOfASecondAfterItIsCalled) {
    EXPECT_EQ(popup->layer()->getPosition(), (Vec2{0, 2000}));
    EXPECT_EQ(popup->dim()->getOpacity(), 0);
    EXPECT_FALSE(popup->tick()->isVisible());
    EXPECT_FALSE(popup->isOpen());

    popup->open(icon);
    EXPECT_TRUE(popup->isOpen());
    EXPECT_EQ(icon->getOpacity(), 254);  // set aside, its pulse stopped
    EXPECT_EQ(icon->getNumberOfRunningActions(), 0);
    // The choices open between frame 17 and frame 19, about 0.3 s after the call. The two checks
    // enclose that moment, and the entry sound falls into the same gap.
    frames(17);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(popup->choice(k)->getOpacity(), 254) << k;
    // The point is right on choice 1, yet the answer is 0, because a choice at 254 does not count
    // as hit.
    EXPECT_EQ(popup->choiceAt(onChoice(1)), 0);
    EXPECT_EQ(plays("Panel Entry.mp3"), 0);
    frames(2);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(popup->choice(k)->getOpacity(), 255) << k;
    EXPECT_EQ(plays("Panel Entry.mp3"), 1);

    popup->open(icon);  // already open: nothing starts again
    seconds(1.1);       // 1.3 s in: the drop-in is over
    EXPECT_EQ(popup->layer()->getPosition(), (Vec2{12, 90}));
    EXPECT_LT(popup->dim()->getOpacity(), 255);
    // The dim finishes later than the drop-in: it is still fading when the board has landed and is
    // full a quarter of a second on.
    seconds(0.25);
    EXPECT_EQ(popup->dim()->getOpacity(), 255);
    EXPECT_EQ(plays("Panel Entry.mp3"), 1);
}

TEST_F(ChoicePopupTest, OnlyAPointOnAnOpenChoiceChoosesIt) {
    popup->open(icon);
    seconds(1.5);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(popup->choiceAt(onChoice(k)), k) << k;
    // The first point lies midway between neighbours: 224 is halfway from 133 to 315, and 542
    // halfway from 410 to 674. The others are above the top row and near the lower left corner.
    for (Vec2 off : {Vec2{224, 542}, Vec2{320, 1000}, Vec2{30, 100}})
        EXPECT_EQ(popup->choiceAt(popup->layer()->getPosition() + off), 0) << off.x << "," << off.y;
    // Closing a single choice takes it out of the hit test although the popup itself stays open.
    popup->choice(5)->setOpacity(254);
    EXPECT_EQ(popup->choiceAt(onChoice(5)), 0);
}

TEST_F(ChoicePopupTest, TheChosenOneNodsAndTheTickGrowsOnIt) {
    popup->open(icon);
    seconds(1.5);
    popup->choose(4);
    // Choosing closes all six at once, the chosen one included, so a second tap cannot pick
    // another variant while the first is being shown.
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(popup->choice(k)->getOpacity(), 254) << k;
    EXPECT_EQ(popup->choiceAt(onChoice(2)), 0);
    EXPECT_EQ(popup->tick()->getPosition(), kChoiceAt[3]);
    EXPECT_TRUE(popup->tick()->isVisible());
    EXPECT_FLOAT_EQ(popup->tick()->getScale(), 0);
    // The nod and the tick overlap: the choice is down to 0.9 at 0.3 s, the tick has reached full
    // size at 0.5 s, and the choice is back at 1 by 0.6 s.
    seconds(0.3);
    EXPECT_NEAR(popup->choice(4)->getScale(), 0.9f, 1e-3);
    EXPECT_FLOAT_EQ(popup->choice(1)->getScale(), 1);
    seconds(0.2);
    EXPECT_FLOAT_EQ(popup->tick()->getScale(), 1);
    seconds(0.1);
    EXPECT_FLOAT_EQ(popup->choice(4)->getScale(), 1);
    popup->choose(7);  // no such choice: nothing
    EXPECT_EQ(popup->tick()->getPosition(), kChoiceAt[3]);
}

TEST_F(ChoicePopupTest, ClosingTakesItBackUpAndOpensTheIconWithoutAPulse) {
    popup->open(icon);
    seconds(1.5);
    popup->choose(1);
    seconds(1);
    records.clear();
    popup->close(icon);
    // The popup counts as closed as soon as close() is called, although the board is still on the
    // screen and moving.
    EXPECT_FALSE(popup->isOpen());
    EXPECT_EQ(icon->getOpacity(), 255);
    EXPECT_EQ(icon->getNumberOfRunningActions(), 0);
    EXPECT_EQ(plays("close_popup.mp3"), 1);
    seconds(0.5);
    // The dim is gone after half a second, while the board needs up to a full second to reach its
    // waiting height.
    EXPECT_EQ(popup->dim()->getOpacity(), 0);
    EXPECT_LT(popup->layer()->getPositionY(), 2000);
    seconds(0.5);
    // Only the height goes back to the start: x keeps the screen offset of 12, where the untouched
    // popup waited at 0.
    EXPECT_EQ(popup->layer()->getPosition(), (Vec2{12, 2000}));
}

TEST_F(ChoicePopupTest, AnEarlyCloseIsNotUndoneByTheDropInStillRunning) {
    popup->open(icon);
    frames(19);
    popup->choose(2);
    // 19 and 30 frames make about 0.8 s, so the drop-in has not finished when close() comes. If it
    // kept running, it would pull the board back down and darken the screen again.
    frames(30);
    popup->close(icon);
    // Long enough for both movements to have ended, so a leftover drop-in would show in the final
    // position.
    seconds(1.5);
    EXPECT_EQ(popup->layer()->getPosition(), (Vec2{12, 2000}));
    EXPECT_EQ(popup->dim()->getOpacity(), 0);
}

// ---------------------------------------------------------------- in a scene

ToolSceneSetup popupSetup() {
    ToolSceneSetup s;
    ToolSpec pads;
    pads.panelImage = "yes.png";
    pads.moveImage = "no.png";
    pads.slot = {100, 100};
    // Popups are numbered from 1, so this tool opens the first entry of s.popups.
    pads.popup = 1;
    s.tools = {pads};
    s.letGo = LetGo::QuietSnapBack;
    Stage first;
    StageEntry in;
    // Tool numbers count from 1 as well; this is the first entry of s.tools.
    in.tool = 1;
    first.entering = {in};
    s.stages = {first};
    PopupSpec board;
    board.board = "Transprant.png";
    board.choices = kChoiceImages;
    s.popups = {board};
    return s;
}

// A minimal level with one tool and one popup. It overrides applyVariant only to record the calls,
// so the tests can see which variant arrived and how often.
class PopupScene : public ToolScene {
public:
    PopupScene()
        : ToolScene(LevelFrame{.className = "PopupScene", .analyticsName = "PopupView",
                               .backgroundImage = "lodingscreen.png"},
                    popupSetup()) {}
    // One entry per call in order of arrival; an empty list means that no choice has been made
    // yet.
    std::vector<int> variants;

protected:
    // The first argument is ignored, since the scene has a single tool; k is the number of the
    // tapped choice, counted from 1.
    void applyVariant(int, int k) override { variants.push_back(k); }
};

// Runs PopupScene with real touches sent through the director, so that the scene itself decides
// whether a tap goes to the popup or picks up the tool.
class PopupSceneTest : public PhoneGameTest {
protected:
    void SetUp() override {
        PhoneGameTest::SetUp();
        auto scene = LevelScene::createLevelScene<PopupScene>();
        // The unchecked cast relies on the level being the first child of the scene that
        // createLevelScene returns.
        level = static_cast<PopupScene*>(scene->getChildren().front().get());
        runScene(scene);
        // Gives the tool time to enter and open before the first tap.
        seconds(3);
        records.clear();
    }
    void tap(Vec2 content) {
        // Touches are queued in UI coordinates, so a point in the content layer goes through world
        // space first.
        Vec2 ui = director().convertToUI(level->getGameLayer()->convertToWorldSpace(content));
        director().queueTouch(TouchPhase::Began, ui);
        // A frame after each touch lets the scene handle Began before Ended arrives.
        frames(1);
        director().queueTouch(TouchPhase::Ended, ui);
        frames(1);
    }
    // Choice k's point in the content layer.
    Vec2 onChoice(int k) const {
        // Going through world space gives the right point wherever the board is, so this also
        // works while it is still dropping.
        ChoicePopup* board = level->popup(1);
        return level->getGameLayer()->convertToNodeSpace(
            board->layer()->convertToWorldSpace(board->choice(k)->getPosition()));
    }

    PopupScene* level = nullptr;
};

TEST_F(PopupSceneTest, TheFirstTapOpensThePopupWhichTakesEveryTapUntilAChoiceClosesIt) {
    const Vec2 iconAt{100, 100};
    tap(iconAt);
    ChoicePopup* board = level->popup(1);
    ASSERT_TRUE(board->isOpen());
    // The first tap only opens the popup; the tool is not picked up and its icon is set aside.
    EXPECT_FALSE(level->isHeld());
    EXPECT_EQ(level->panelTool(1)->getOpacity(), 254);

    tap(onChoice(1));  // still closed choices
    // Waits until the choices are open, so that the taps below are refused for where they land and
    // not for coming too early.
    seconds(1.5);
    tap(iconAt);        // no pick while it is open
    tap({600, 900});    // beside the choices
    EXPECT_TRUE(level->variants.empty());
    EXPECT_FALSE(level->isHeld());
    EXPECT_TRUE(level->panelTool(1)->isVisible());

    tap(onChoice(4));
    EXPECT_EQ(level->variants, std::vector<int>{4});
    // Input stays locked from the choice on, while the board is still showing the tick.
    EXPECT_TRUE(level->isInputLocked());
    // The popup closes by itself about a second after the choice: still open after 0.9 s, closed
    // after 1.1 s.
    seconds(0.9);
    EXPECT_TRUE(board->isOpen());
    seconds(0.2);
    EXPECT_FALSE(board->isOpen());
    EXPECT_EQ(level->panelTool(1)->getOpacity(), 255);
    EXPECT_EQ(level->panelTool(1)->getNumberOfRunningActions(), 0);  // open, but no pulse
    // Lets the board travel back up before the tool is touched again.
    seconds(1);

    // Now the tool is picked in its variant, and the popup never comes back.
    for (int pick = 0; pick < 2; ++pick) {
        SCOPED_TRACE(pick);
        director().queueTouch(TouchPhase::Began,
                              director().convertToUI(level->getGameLayer()->convertToWorldSpace(iconAt)));
        frames(1);
        // The same tap that opened the popup before now picks the tool up, and letting go releases
        // it again.
        EXPECT_TRUE(level->isHeld());
        EXPECT_FALSE(board->isOpen());
        director().queueTouch(TouchPhase::Ended,
                              director().convertToUI(level->getGameLayer()->convertToWorldSpace(iconAt)));
        frames(1);
        EXPECT_FALSE(level->isHeld());
    }
    // The variant was handed over once, at the choice; picking the tool up does not apply it
    // again.
    EXPECT_EQ(level->variants.size(), 1u);
}

}  // namespace
