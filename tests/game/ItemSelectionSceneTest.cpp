// The item-selection skeleton with a level of its own tables and the
// default hooks: pictures from the item format, removals back to the bare
// picture, the scene's own key format and choice array, bursts on the
// scene layer.
#include <gtest/gtest.h>

#include "ToolLevelFixture.h"
#include "engine/Store.h"
#include "frame/Globals.h"
#include "levels/dressup/ItemSelectionScene.h"

namespace {

using eng::Vec2;

// Shared by every test here: the spec hands the scene this array, so the tests can read the
// scene's choices directly. Slot 1 belongs to category 1, and 0 in a slot means the bare picture.
// It outlives each level, which is why SetUp zeroes it.
int fixtureChoices[kChoiceSlots];

ItemSelectionSpec fixtureSpec() {
    ItemSelectionSpec s;
    s.frame.className = "FixtureSelection";
    s.frame.analyticsName = "FixtureSelectionView";
    s.frame.backgroundImage = "BoyDP_Background.png";
    s.frame.bubbleSparkle = false;
    s.categories = {
        {{460, 883}, {2500, 2370, 250}, {200, 600}, 0, 10},
        {{460, 779}, {1200, 1138, 120}, {200, 900}, 0, 10},
    };
    s.categoryThumbImage = "BoyDP_MainThumb_%d.png";
    s.panelAt = {566, 649};
    s.listThumbImage = "BoyDP_SubThumb_%d_%d.png";
    s.itemImage = "BoyDP_UseItms_%d_%d.png";
    // Filled with the category and then the item, so item 3 of category 2 is kept under
    // "fixtureshop_2_3".
    s.keyFormat = "fixtureshop_%d_%d";
    s.choices = fixtureChoices;
    s.burstsOnSceneLayer = true;
    return s;
}

class FixtureSelection : public ItemSelectionScene {
public:
    FixtureSelection() : ItemSelectionScene(fixtureSpec()) {}

protected:
    // Categories count from 1, matching the picture names and the choice slots. Each layer starts
    // on item 0, the bare picture, and is registered with setItemLayer so that itemLayer(c) can
    // find it later.
    void buildFigure() override {
        for (int c = 1; c <= 2; ++c) {
            auto layer = eng::Sprite::create(itemImage(c, 0));
            layer->setPosition(200, 300 * c);
            gameLayer->addChild(layer.get(), 1);
            setItemLayer(c, layer.get());
        }
    }
};

class ItemSelectionSceneTest : public ToolTouchTest {
protected:
    void SetUp() override {
        ToolTouchTest::SetUp();
        LockManage = false;
        // Both globals are set before the scene is created, so the level starts from them and not
        // from what an earlier test left behind.
        for (int& v : fixtureChoices) v = 0;
        auto scene = LevelScene::createLevelScene<FixtureSelection>();
        ASSERT_TRUE(scene);
        level = static_cast<FixtureSelection*>(scene->getChildren().front().get());
        touchedLevel = level;
        runScene(scene);
        // Runs past the 1.2 second opening lock; a tap before that would not reach the level.
        seconds(1.3);
    }
    // Scrolls thumb k to the middle of the list's view before tapping it. With a view 400 high and
    // a thumb at y 700, the offset is -500 and the thumb lands at 200. The centre then goes
    // through world space into the content layer's space.
    void tapItem(int k) {
        eng::Sprite* t = level->sidePanel().thumb(k);
        float y = t->getPositionY();
        level->sidePanel().list()->setContentOffset({0, -(y - SidePanel::kViewHeight / 2)});
        eng::Size s = t->getContentSize();
        tap(level->getGameLayer()->convertToNodeSpace(t->convertToWorldSpace({s.width / 2, s.height / 2})));
    }

    FixtureSelection* level = nullptr;
};

TEST_F(ItemSelectionSceneTest, TheDefaultHooksShowTheItemAndTakeItBackToTheBarePicture) {
    // The fallback of -1 tells a key that was never written from one stored as 0.
    EXPECT_EQ(eng::Store::get().getInt("fixtureshop_2_1", -1), 1);
    EXPECT_EQ(eng::Store::get().getInt("fixtureshop_2_3", -1), 0);
    tapItem(1);
    seconds(1.6);
    EXPECT_EQ(fixtureChoices[1], 1);
    EXPECT_EQ(level->itemLayer(1)->getFileName(), "BoyDP_UseItms_1_1.png");
    // A second tap on the chosen item takes it off again. The picture, choice and opacity are
    // checked with no wait in between.
    tapItem(1);
    EXPECT_EQ(fixtureChoices[1], 0);
    EXPECT_EQ(level->itemLayer(1)->getFileName(), "BoyDP_UseItms_1_0.png");
    EXPECT_EQ(level->itemLayer(1)->getOpacity(), 255);
    EXPECT_FALSE(level->isLevelDone());
}

TEST_F(ItemSelectionSceneTest, BurstsCanFireOnTheSceneLayer) {
    EXPECT_EQ(level->bursts().goldStars()->getParent(), level);
    // The flag moves only the gold stars to the scene layer; the falling stars stay on the content
    // layer.
    EXPECT_EQ(level->bursts().fallingStars()->getParent(), level->getGameLayer());
    tapItem(3);
    seconds(0.6);
    EXPECT_EQ(plays("PARTICLE1.mp3"), 1);
}

}  // namespace
