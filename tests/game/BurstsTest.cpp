// The completion bursts: which systems each pattern fires and where, a
// second burst on the same system, and the level-end timeline.
#include <gtest/gtest.h>

#include "ToolLevelFixture.h"
#include "engine/Action.h"
#include "engine/Director.h"
#include "frame/AppDelegate.h"
#include "frame/Placement.h"
#include "levels/CompletionBursts.h"
#include "levels/spa/ToolScene.h"

namespace {

using eng::Vec2;

// Fires CompletionBursts on the test layer and watches which particle systems become active, where
// they stand and which sounds are recorded. The systems are created once, stopped, and then moved
// and restarted for each burst, so a system's position also tells which burst used it last.
class BurstsTest : public LayerTest {
protected:
    // The base set-up has to run first, because it provides the layer that the bursts are attached
    // to. One layer serves for all three arguments.
    void SetUp() override {
        LayerTest::SetUp();
        bursts = std::make_unique<CompletionBursts>(layer, layer, layer);
    }
    std::unique_ptr<CompletionBursts> bursts;
};

TEST_F(BurstsTest, EachPatternFiresItsSystemsAtThePoint) {
    // Holds a pointer to the getter and not to the system, because the table is built once while
    // the bursts object is replaced for every case.
    struct Fired {
        eng::ParticleSystem* (CompletionBursts::*system)() const;
        Vec2 at;
    };
    struct Case {
        int pattern;
        std::vector<Fired> fired;
    };
    const Vec2 p{200, 400};
    // Pattern 2 lifts the pink stars 30 units above the ring, from 400 to 430; in pattern 3 they
    // sit exactly on the point.
    const std::vector<Case> cases = {
        {1, {{&CompletionBursts::goldStars, p}}},
        {2, {{&CompletionBursts::pinkStars, {200, 430}}, {&CompletionBursts::ring, p}}},
        {3, {{&CompletionBursts::confetti, p}, {&CompletionBursts::pinkStars, p}}},
    };
    const auto all = {&CompletionBursts::goldStars, &CompletionBursts::pinkStars, &CompletionBursts::ring,
                      &CompletionBursts::confetti};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // A fresh set for each case.
        bursts = std::make_unique<CompletionBursts>(layer, layer, layer);
        records.clear();
        bursts->toolBurst(p, c.pattern);
        EXPECT_EQ(plays("PARTICLE1.mp3"), 1);
        // Counting the active systems catches one that fires without being listed, which the loop
        // over the expected ones would miss.
        int active = 0;
        for (auto system : all) active += ((*bursts).*system)()->isActive();
        EXPECT_EQ(active, int(c.fired.size()));
        for (const Fired& f : c.fired) {
            eng::ParticleSystem* system = ((*bursts).*f.system)();
            EXPECT_TRUE(system->isActive());
            EXPECT_EQ(system->getPosition(), f.at);
        }
    }
}

TEST_F(BurstsTest, ASecondBurstRestartsTheSystemAtTheNewPoint) {
    bursts->toolBurst({100, 100}, 1);
    // Two seconds outlast the gold stars, and the assertion confirms it, so the second burst has
    // to start a stopped system again.
    seconds(2);
    ASSERT_FALSE(bursts->goldStars()->isActive());
    bursts->toolBurst({300, 500}, 1);
    EXPECT_TRUE(bursts->goldStars()->isActive());
    EXPECT_EQ(bursts->goldStars()->getPosition(), (Vec2{300, 500}));
    EXPECT_EQ(plays("PARTICLE1.mp3"), 2);
}

TEST_F(BurstsTest, TheLevelEndCheersDropsStarsAndFiresTheFourBurstsHalfASecondApart) {
    bursts->levelEndBurst();
    EXPECT_EQ(plays("cheer.mp3"), 1);
    EXPECT_TRUE(bursts->fallingStars()->isActive());
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        // At 60 frames a second, 30 frames are half a second. Each burst is caught between two
        // checks: the first is still off at frame 28 and on at frame 30, the second off at 58 and
        // on at 60.
        frames(30 - 2);
        EXPECT_FALSE(bursts->endBurst(i)->isActive());
        frames(2);
        EXPECT_TRUE(bursts->endBurst(i)->isActive());
    }
}

TEST_F(BurstsTest, TheDrawnPatternIsOneOfAllThreeFromTheSharedRandomSource) {
    int seen[4] = {0, 0, 0, 0};
    for (int draw = 1; draw <= 90; ++draw) {
        // A new point each time: the system that moved there tells the pattern.
        const Vec2 p{float(draw), 400};
        bursts->toolBurst(p);
        // The pink stars are not consulted, because both pattern 2 and pattern 3 use them. The
        // other three systems belong to one pattern each, and since x grows with every draw, a
        // position left from an earlier draw cannot match.
        int pattern = bursts->goldStars()->getPosition() == p ? 1
                      : bursts->ring()->getPosition() == p   ? 2
                      : bursts->confetti()->getPosition() == p ? 3
                                                               : 0;
        ASSERT_NE(pattern, 0) << draw;
        ++seen[pattern];
    }
    // An even draw gives about 30 of each in 90, so a floor of 15 leaves wide room for chance and
    // still catches a pattern that is hardly ever drawn.
    for (int pattern = 1; pattern <= 3; ++pattern) EXPECT_GT(seen[pattern], 15) << pattern;
    EXPECT_EQ(plays("PARTICLE1.mp3"), 90);
}

TEST_F(BurstsTest, TheSetWaitsStoppedInItsPlaces) {
    const float s = scaleS();
    const Vec2 park = ToolScene::kParkPoint;
    struct Case {
        eng::ParticleSystem* system;
        float scale;
        int z;
        Vec2 at;
    };
    // The systems for the tool bursts wait at the park point and scale with the screen factor s.
    // The four end bursts keep scale 1 and already stand where they will fire.
    const std::vector<Case> cases = {
        {bursts->goldStars(), s, 30, park},          {bursts->pinkStars(), 1.5f * s, 30, park},
        {bursts->ring(), 1.5f * s, 30, park},        {bursts->confetti(), 1.5f * s, 30, park},
        {bursts->fallingStars(), s, 30, {320, 1068}}, {bursts->endBurst(1), 1, 20, {231, 774}},
        {bursts->endBurst(2), 1, 20, {538, 343}},    {bursts->endBurst(3), 1, 20, {533, 762}},
        {bursts->endBurst(4), 1, 20, {211, 312}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        EXPECT_FALSE(c.system->isActive());
        EXPECT_FLOAT_EQ(c.system->getScale(), c.scale);
        EXPECT_EQ(c.system->getLocalZOrder(), c.z);
        EXPECT_EQ(c.system->getPosition(), c.at);
    }
    // End bursts count from 1 to 4, and a number outside that range gives null.
    EXPECT_EQ(bursts->endBurst(0), nullptr);
    EXPECT_EQ(bursts->endBurst(5), nullptr);
}

}  // namespace
