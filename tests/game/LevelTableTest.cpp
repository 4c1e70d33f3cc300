// The level table: which numbers start a level, and what happens when a
// level is not in the game or cannot be built.
#include <gtest/gtest.h>

#include <string>

#include "GameFixture.h"
#include "frame/LevelTable.h"

namespace {

eng::Ptr<eng::Scene> fixtureLevelScene() {
    auto scene = eng::Scene::create();
    auto layer = eng::Layer::create();
    layer->setName("FixtureLevel");
    scene->addChild(layer);
    return scene;
}

// Stands for a level that is in the game but fails to build, unlike a row with a null factory,
// which has no level at all.
eng::Ptr<eng::Scene> failingLevelScene() { return nullptr; }

class LevelTable : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Gives the tests a running scene to compare with when a level is refused.
        runEmptyScene();
    }
};

TEST_F(LevelTable, OnlyABuildableLevelFrom1To21ReplacesTheScene) {
    struct Case {
        const char* what;
        int rowLevel;  // the level given a temporary row (0: none)
        LevelSceneFactory build;  // nullptr: the level is not in the game
        int started;
        bool replaced;
    };
    // The last three cases put a buildable level at the nearest valid number, so a start that
    // clamped 0 or -1 to 1, or 22 to 21, would replace the scene and fail.
    const Case cases[] = {
        {"first level", 1, fixtureLevelScene, 1, true},
        {"last level", 21, fixtureLevelScene, 21, true},
        {"a level not in the game yet", 7, nullptr, 7, false},
        {"a level whose scene fails to build", 12, failingLevelScene, 12, false},
        {"zero", 1, fixtureLevelScene, 0, false},
        {"one past the last", 21, fixtureLevelScene, 22, false},
        {"negative", 1, fixtureLevelScene, -1, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        eng::Scene* before = director().getRunningScene();
        // The row lasts until the end of this turn of the loop, so it is in place for the start
        // and gone before the next case.
        ScopedLevelRow row(c.rowLevel, c.build);
        EXPECT_EQ(startLevel(c.started), c.replaced);
        // The result is known at once, but the running scene is looked at only after a frame.
        frames(1);
        if (c.replaced) {
            EXPECT_EQ(director().getRunningScene()->screenName(), "FixtureLevel");
            runEmptyScene();
        } else {
            EXPECT_EQ(director().getRunningScene(), before);
        }
    }
    // Even the level that fails to build is refused without an error record.
    EXPECT_EQ(errorCount(), 0);
}

// The empty rows on both sides catch a lookup that is off by one. Level 5 goes last because it is
// the start that succeeds.
TEST_F(LevelTable, ARowStartsOnlyItsOwnLevel) {
    ScopedLevelRow before(4, nullptr);
    ScopedLevelRow own(5, fixtureLevelScene);
    ScopedLevelRow after(6, nullptr);
    EXPECT_FALSE(startLevel(4));
    EXPECT_FALSE(startLevel(6));
    EXPECT_TRUE(startLevel(5));
}

// The inner row ends at its closing brace and must put back the outer factory; if the failing one
// stayed, the start would return false.
TEST_F(LevelTable, ATemporaryRowGivesBackTheRowItReplaced) {
    ScopedLevelRow outer(3, fixtureLevelScene);
    { ScopedLevelRow inner(3, failingLevelScene); }
    EXPECT_TRUE(startLevel(3));
}

}  // namespace
