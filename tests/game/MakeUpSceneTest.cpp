// Levels 11 and 12 on their shared scene: the strip's category taps at
// touch end, the side panel's first opening and its out-and-back switch,
// the eyes that follow the finger, the blush, the face drawn from the
// stored make-up, and the jewellery set's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ToolLevelFixture.h"
#include "frame/AdNetworkBridge.h"
#include "frame/Globals.h"
#include "levels/dressup/JwelleryDecorationView.h"
#include "levels/dressup/MakeUpView.h"

namespace {

using eng::TouchPhase;
using eng::Vec2;

// Both levels keep their choices in global arrays that outlive a scene, so the fixture zeroes them
// before and after a test. A test calls start() itself, which lets it set LockManage or stored
// choices first.
template <class Level>
class MakeUpFixture : public ToolTouchTest {
protected:
    void SetUp() override {
        ToolTouchTest::SetUp();
        registerRewardNatives();
        LockManage = false;
        // Zero stands for nothing chosen; a positive entry is the item number stored for that
        // category.
        for (int c = 0; c < kChoiceSlots; ++c) MaintainMKToDP[c] = MaintainJwelery[c] = 0;
    }
    void TearDown() override {
        for (int c = 0; c < kChoiceSlots; ++c) MaintainMKToDP[c] = MaintainJwelery[c] = 0;
        ToolTouchTest::TearDown();
    }

    // A fresh visit past its opening lock and the strip's intro.
    void start() {
        // A second call in one test builds a new scene and leaves the stored choices alone, which
        // is how the tests make a revisit.
        auto scene = LevelScene::createLevelScene<Level>();
        ASSERT_TRUE(scene);
        // The level must be the scene's first child, since the static_cast checks nothing. The
        // scene owns it, and level is only a plain pointer to it.
        level = static_cast<Level*>(scene->getChildren().front().get());
        touchedLevel = level;
        runScene(scene);
        seconds(1.3);
        // Drops what the opening played or logged, so later counts begin at zero.
        records.clear();
    }
    eng::Layer* game() const { return level->getGameLayer(); }
    SidePanel& panel() const { return level->sidePanel(); }
    // Goes through world space, so the result follows the strip's scrolling and the panel's
    // current place. It has to be asked for after a scroll, not before.
    Vec2 centreOf(eng::Node* n) const {
        eng::Size s = n->getContentSize();
        return game()->convertToNodeSpace(n->convertToWorldSpace({s.width / 2, s.height / 2}));
    }
    // Scrolls the strip so that category c is in view, then taps it.
    void tapCategory(int c) {
        eng::ScrollView* strip = level->strip().view();
        float x = level->categoryThumb(c)->getPositionX();
        // Brings the thumbnail to 450, the middle of the 900 wide view, held between -1000 and 0.
        // At x 900 the offset is -450; at x 100 the 350 is cut to 0; at x 1800 the -1350 is cut to
        // -1000.
        strip->setContentOffset({std::min(0.f, std::max(450 - x, 900 - 1900.f)), 0});
        tap(centreOf(level->categoryThumb(c)));
    }
    void tapItem(int k) {
        float y = panel().thumb(k)->getPositionY();
        // Puts the item at half the view's height. Unlike the strip's offset this one isn't
        // clamped, so end items are centred too.
        panel().list()->setContentOffset({0, -(y - SidePanel::kViewHeight / 2)});
        tap(centreOf(panel().thumb(k)));
    }
    // The category is tapped only when it isn't current, because a tap on the current one is
    // ignored. The 2.7 s outlast a switch, which is over by 2.6 s, and the 1.6 s let the item
    // finish. Called again with the item already selected, it takes that item off.
    void apply(int c, int k) {
        if (level->getCurrentCategory() != c) {
            tapCategory(c);
            seconds(2.7);
        }
        tapItem(k);
        seconds(1.6);
    }

    Level* level = nullptr;
};

using MakeUpTest = MakeUpFixture<MakeUpView>;
using JewelleryTest = MakeUpFixture<JwelleryDecorationView>;

// ---------------------------------------------------------------- the panel

TEST_F(MakeUpTest, NoItemCanBeTappedBeforeTheFirstCategory) {
    start();
    EXPECT_EQ(level->getCurrentCategory(), 0);
    // The panel is parked to the right of the screen, and the taps below go to wherever its
    // thumbnails lie there.
    EXPECT_EQ(panel().panel()->getPosition(), (Vec2{1563, 702}));
    for (int k = 1; k <= 10; ++k) tapItem(k);
    for (int c = 1; c <= 7; ++c) EXPECT_EQ(level->getSelectedItem(c), 0);
    EXPECT_EQ(plays("click_btn.mp3"), 0);
}

// A first opening only slides in, with one sound; a switch slides out, changes its pictures and
// slides back, with two. The checks bracket both timelines, so a changed duration shows up here
// first.
TEST_F(MakeUpTest, FirstOpeningAgainstASwitch) {
    start();
    tapCategory(1);
    EXPECT_EQ(level->getCurrentCategory(), 1);
    EXPECT_EQ(plays("Tool Entry & Exit 1.mp3"), 1);
    seconds(0.55);
    EXPECT_EQ(panel().panel()->getPosition(), MakeUpScene::panelHome());
    seconds(0.95);  // 1.5 s
    EXPECT_FALSE(panel().list()->isTouchEnabled());
    seconds(0.1);
    EXPECT_TRUE(panel().list()->isTouchEnabled());
    EXPECT_EQ(panel().list()->getContentOffset(), (Vec2{0, 0}));  // the bottom: items 5 to 10
    // List touches and the input lock are separate: on a first opening the list scrolls while taps
    // are still refused.
    EXPECT_TRUE(level->isInputLocked());
    seconds(0.4);  // 2.05 s
    EXPECT_FALSE(level->isInputLocked());

    records.clear();
    tapCategory(3);
    EXPECT_EQ(plays("Tool Entry & Exit 1.mp3"), 1);
    seconds(0.55);
    EXPECT_GT(panel().panel()->getPositionX(), 1000);  // out of view
    // By now the pictures belong to category 3, so they were changed while the panel was away.
    EXPECT_EQ(panel().thumb(4)->getFileName(), "MK_SubThumb_3_4.png");
    seconds(0.5);
    EXPECT_EQ(plays("Tool Entry & Exit 1.mp3"), 2);
    seconds(1.0);  // 2.05 s
    // A first opening is already free at this time, but the switch started its way back only about
    // a second ago.
    EXPECT_TRUE(level->isInputLocked());
    EXPECT_FALSE(panel().list()->isTouchEnabled());
    seconds(0.55);  // 2.6 s
    EXPECT_FALSE(level->isInputLocked());
    EXPECT_TRUE(panel().list()->isTouchEnabled());
    EXPECT_EQ(panel().panel()->getPosition(), MakeUpScene::panelHome());
    EXPECT_EQ(panel().list()->getContentOffset(), (Vec2{0, 0}));
}

TEST_F(MakeUpTest, CategoryTapsNeedTheSlopAndAFreeLock) {
    start();
    Vec2 p = centreOf(level->categoryThumb(2));
    touch(TouchPhase::Began, p);
    // The finger lifts 10 units from where it went down, which is too far for a tap.
    touch(TouchPhase::Ended, {p.x + 10, p.y});
    EXPECT_EQ(level->getCurrentCategory(), 0);
    level->LockInput(1);
    tap(p);
    EXPECT_EQ(level->getCurrentCategory(), 0);
    // Outlasts the one second lock set above, so the same tap now counts.
    seconds(1.1);
    tap(p);
    EXPECT_EQ(level->getCurrentCategory(), 2);
    // The current category's thumbnail is at 254 and takes no tap.
    seconds(2.1);
    records.clear();
    tap(p);
    EXPECT_EQ(plays("click_btn.mp3"), 0);
}

TEST_F(MakeUpTest, BadgesChangeAtTheFramesActionStepInLevel11AndAtOnceInLevel12) {
    LockManage = true;
    start();
    // Called directly instead of through a tap, so that no frame runs before the first check. The
    // badge of item 3 then needs one frame to appear.
    level->SelectCategory(2);
    EXPECT_FALSE(level->locks().isLocked(2, 3));
    frames(1);
    EXPECT_TRUE(level->locks().isLocked(2, 3));
    EXPECT_FALSE(level->locks().isLocked(2, 2));
}

TEST_F(JewelleryTest, BadgesOfTheFirstOpeningShowAtOnce) {
    LockManage = true;
    start();
    level->SelectCategory(2);
    // The same direct call as in level 11, but here the badge is there with no frame in between.
    EXPECT_TRUE(level->locks().isLocked(2, 3));
}

// ---------------------------------------------------------------- the eyes

TEST_F(MakeUpTest, TheEyesFollowTheFingerEvenWhenLockedAndGoHomeAtEveryEnd) {
    start();
    // Five seconds cover all the touches below, so whatever moves the eyes does so under the lock.
    level->LockInput(5);
    eng::Sprite* eyes = level->itemLayer(1);
    Vec2 home = eyes->getPosition();
    EXPECT_EQ(home, (Vec2{264, 736}));
    touch(TouchPhase::Began, {100, 500});
    touch(TouchPhase::Moved, {300, 600});
    // The finger went 200 right and 100 up, and the eyes go 1.0 and 0.5, a two-hundredth of it.
    EXPECT_NEAR(eyes->getPositionX(), 264 + 1.0, 0.01);
    EXPECT_NEAR(eyes->getPositionY(), 736 + 0.5, 0.01);
    touch(TouchPhase::Ended, {300, 600});
    EXPECT_EQ(eyes->getPosition(), home);
    touch(TouchPhase::Began, {100, 500});
    touch(TouchPhase::Moved, {120, 500});
    // A cancelled touch is queued by hand in UI coordinates, so the point goes from game layer to
    // world to UI. The frame after it delivers the touch.
    director().queueTouch(TouchPhase::Cancelled, director().convertToUI(game()->convertToWorldSpace({120, 500})));
    frames(1);
    EXPECT_EQ(eyes->getPosition(), home);
}

// ---------------------------------------------------------------- items

TEST_F(MakeUpTest, TheBlushGlowsInPlaceOfTheBurst) {
    start();
    tapCategory(5);
    seconds(2.7);
    // Tapped without apply(), whose 1.6 s wait would run past the moment when the glow is checked.
    tapItem(1);
    seconds(0.55);
    EXPECT_EQ(plays("particle 1.mp3"), 1);
    EXPECT_EQ(plays("PARTICLE1.mp3"), 0);
    EXPECT_TRUE(level->blushParticle()->isActive());
    seconds(1.1);
    apply(4, 1);
    EXPECT_EQ(plays("PARTICLE1.mp3"), 1);
    EXPECT_EQ(MaintainMKToDP[5], 1);
    EXPECT_EQ(MaintainMKToDP[4], 1);
}

TEST_F(MakeUpTest, TheLevelEndsAfterEveryCategoryAndARevisitDrawsTheStoredFaceWaiting) {
    start();
    for (int c = 1; c <= 7; ++c) {
        EXPECT_FALSE(level->isLevelDone());
        // Category 3 gets item 2 and the others item 1, so a revisit that mixed up the records
        // would show the wrong picture.
        apply(c, c == 3 ? 2 : 1);
    }
    EXPECT_TRUE(level->isLevelDone());
    EXPECT_EQ(MaintainMKToDP[3], 2);

    start();
    for (int c = 1; c <= 7; ++c) {
        SCOPED_TRACE(c);
        // 254 marks a stored picture that is only waiting; applying the item raises it to 255, as
        // the last check shows.
        EXPECT_EQ(level->itemLayer(c)->getOpacity(), 254);
        EXPECT_TRUE(level->itemLayer(c)->isVisible());
        EXPECT_EQ(level->itemLayer(c)->getFileName(),
                  "MK_UseItem_" + std::to_string(c) + "_" + std::to_string(c == 3 ? 2 : 1) + ".png");
    }
    // The stored item is applied again, not taken off.
    apply(3, 2);
    EXPECT_EQ(level->getSelectedItem(3), 2);
    EXPECT_EQ(level->itemLayer(3)->getOpacity(), 255);
}

// ---------------------------------------------------------------- jewellery

TEST_F(JewelleryTest, TheMakeUpIsDrawnReadOnlyWithLayersFourAndFiveOnlyWhenChosen) {
    struct Case {
        int choice;
        bool fourAndFiveShown;
    };
    for (Case k : {Case{0, false}, Case{3, true}}) {
        SCOPED_TRACE(k.choice);
        // The make-up records are written directly, so level 11 need not be played first.
        for (int c = 1; c <= 7; ++c) MaintainMKToDP[c] = k.choice;
        start();
        for (int c = 1; c <= 7; ++c) {
            eng::Sprite* m = level->makeupLayer(c);
            EXPECT_EQ(m->getOpacity(), 255);
            EXPECT_EQ(m->isVisible(), (c == 4 || c == 5) ? k.fourAndFiveShown : true);
            // The picture is set even on hidden layers: with choice 0, layers 4 and 5 carry their
            // _0 image unseen.
            EXPECT_EQ(m->getFileName(), "MK_UseItem_" + std::to_string(c) + "_" + std::to_string(k.choice) + ".png");
        }
        for (int c = 2; c <= 7; ++c) EXPECT_FALSE(level->itemLayer(c)->isVisible());
        EXPECT_TRUE(level->itemLayer(1)->isVisible());
    }
}

TEST_F(JewelleryTest, TheSetTakesThePlaceOfNecklaceAndEarringsAndTheyOfIt) {
    start();
    apply(2, 1);
    apply(3, 1);
    apply(7, 4);
    // Applying the set wipes the records and selections of 2 and 3 and hides their layers, but
    // leaves the opacity at 255.
    EXPECT_EQ(MaintainJwelery[2], 0);
    EXPECT_EQ(MaintainJwelery[3], 0);
    EXPECT_EQ(MaintainJwelery[7], 4);
    EXPECT_EQ(level->getSelectedItem(2), 0);
    EXPECT_FALSE(level->itemLayer(2)->isVisible());
    EXPECT_FALSE(level->itemLayer(3)->isVisible());
    EXPECT_EQ(level->itemLayer(2)->getOpacity(), 255);  // still counted
    EXPECT_EQ(level->earringSet()->getFileName(), "Jwellery_UseEaring_7_4.png");
    EXPECT_EQ(level->earringSet()->getScaleY(), 1);

    // A necklace hides the set's necklace; its earrings stay.
    apply(2, 1);  // applies again: the set cleared the selection
    EXPECT_EQ(MaintainJwelery[2], 1);
    // The set has two pieces, layer 7 and the earring sprite. A necklace hides only the first, so
    // the record of the set must stay.
    EXPECT_EQ(MaintainJwelery[7], 4);
    EXPECT_FALSE(level->itemLayer(7)->isVisible());
    EXPECT_EQ(level->earringSet()->getScaleY(), 1);
    // Earrings flatten the set's at once.
    tapCategory(3);
    seconds(2.7);
    tapItem(2);
    // Straight after the tap the item has not landed, so the set's earrings still stand; they are
    // flat by 0.55 s.
    EXPECT_EQ(level->earringSet()->getScaleY(), 1);
    seconds(0.55);
    EXPECT_EQ(level->earringSet()->getScaleY(), 0);
}

TEST_F(JewelleryTest, NecklaceAndEarringsGrowInWithoutABurstAndTheHairBurstsAbove) {
    start();
    apply(1, 1);
    EXPECT_EQ(plays("PARTICLE1.mp3"), 1);
    records.clear();
    tapCategory(2);
    seconds(2.7);
    tapItem(1);
    seconds(0.52);
    // Caught in mid growth: less than half height at 0.52 s, full height 0.6 s later.
    EXPECT_LT(level->itemLayer(2)->getScaleY(), 0.5f);
    seconds(0.6);
    EXPECT_EQ(level->itemLayer(2)->getScaleY(), 1);
    EXPECT_EQ(plays("PARTICLE1.mp3"), 0);
}

TEST_F(JewelleryTest, TheSparkleLandsAboveTheHairAndBelowTheNecklace) {
    start();
    tapCategory(1);
    seconds(2.7);
    tapItem(1);
    seconds(0.45);
    EXPECT_NEAR(level->magicParticle()->getPositionY(), 552 + 400, 40);
    // With the 0.45 s above this makes 1.65 s, enough for the item to finish before the next
    // category is tapped.
    seconds(1.2);
    tapCategory(2);
    seconds(2.7);
    tapItem(1);
    seconds(0.45);
    EXPECT_NEAR(level->magicParticle()->getPositionY(), 495 - 100, 40);
}

TEST_F(JewelleryTest, TakingTheSetOffFlattensItsEarringsAndARevisitDrawsEveryRecord) {
    start();
    apply(7, 2);
    // apply() left the panel on category 7 with item 2 selected, so a bare tap is enough, and the
    // checks hold with no time passing.
    tapItem(2);  // the same item again takes it off
    EXPECT_EQ(MaintainJwelery[7], 0);
    EXPECT_EQ(level->earringSet()->getScaleY(), 0);

    MaintainJwelery[7] = 5;
    MaintainJwelery[2] = 3;
    start();
    EXPECT_TRUE(level->itemLayer(7)->isVisible());
    EXPECT_TRUE(level->itemLayer(2)->isVisible());
    // From the records alone both the set and the necklace are drawn whole, although tapping a
    // necklace would hide layer 7.
    EXPECT_EQ(level->earringSet()->getScaleY(), 1);
    EXPECT_EQ(level->earringSet()->getFileName(), "Jwellery_UseEaring_7_5.png");
    for (int c = 1; c <= 7; ++c) EXPECT_EQ(level->itemLayer(c)->getOpacity(), 254);
}

}  // namespace
