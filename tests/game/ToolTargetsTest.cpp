// What a held tool works on: the trickle of the water drops, the drop and
// check-point scans, the ramps over many moves and the pace of rub sounds
// and rub particles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "ToolLevelFixture.h"
#include "engine/Action.h"
#include "engine/Director.h"
#include "frame/AppDelegate.h"
#include "engine/ParticleSystem.h"
#include "levels/spa/ToolTargets.h"
#include "platform/JavaStandIn.h"

namespace {

using eng::Vec2;

// Works on ToolTargets alone, on a bare layer with no level around it. The layer sits in a running
// scene because drops, probes and particles run on actions and time, which move on through
// frames().
class ToolTargetsTest : public PhoneGameTest {
protected:
    void SetUp() override {
        PhoneGameTest::SetUp();  // design points as they are
        auto scene = eng::Scene::create();
        auto content = eng::Layer::create();
        // A bare pointer; the scene added below keeps the layer alive for the test.
        layer = content.get();
        scene->addChild(content);
        runScene(scene);
    }
    // A probe big enough to meet everything on the screen.
    eng::Ptr<eng::Sprite> wideProbe() {
        auto probe = eng::Sprite::create("Dummy.png");
        probe->setPosition(320, 568);
        probe->setScale(40);
        return probe;
    }

    eng::Layer* layer = nullptr;
};

TEST_F(ToolTargetsTest, DropKWaitsATenthOfASecondPerIndexInsideEveryRound) {
    std::vector<Vec2> at;
    for (int k = 1; k <= 5; ++k) at.push_back({100.0f * float(k), 500});
    ToolTargets targets(layer, {}, at);
    // Drop k sinks 30 in 1 s after waiting 0.1 k s, and jumps back: a round
    // of 1 + 0.1 k s. Sampled in the middle of the wait and of the sinking,
    // in three rounds each.
    struct Sample {
        int k;
        double at;
        float sunk;
    };
    std::vector<Sample> samples;
    for (int k : {1, 3, 5}) {
        // Drop 3 waits 0.3 s and sinks for 1 s, so its second round starts at 1.3 s. At 1.45 s it
        // must still be waiting; with the delay before the first round alone it would already have
        // sunk 4.5.
        double round = 1 + 0.1 * k, wait = 0.1 * k;
        for (int n = 0; n < 3; ++n) {
            samples.push_back({k, n * round + wait / 2, 0});
            samples.push_back({k, n * round + wait + 0.5, 15});
        }
    }
    // One clock serves all three drops and can only run forward, so the samples are put in order
    // of time first.
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.at < b.at; });
    int frame = 0;
    for (const Sample& s : samples) {
        int target = int(std::lround(s.at * 60));
        frames(target - frame);
        frame = target;
        SCOPED_TRACE("drop " + std::to_string(s.k) + " at " + std::to_string(s.at));
        eng::Sprite* drop = targets.waterDrop(s.k);
        EXPECT_FLOAT_EQ(drop->getPositionX(), at[size_t(s.k - 1)].x);
        // The tolerance of 1 covers the rounding to whole frames, as a drop sinks 30 / 60 = 0.5 in
        // a frame.
        EXPECT_NEAR(at[size_t(s.k - 1)].y - drop->getPositionY(), s.sunk, 1.0f);
    }
}

TEST_F(ToolTargetsTest, TheDropScanWipesOnlyVisibleDropsAndStopsAtTheThreshold) {
    ToolTargets targets(layer, {}, {{100, 500}, {200, 500}, {300, 500}, {400, 500}});
    auto probe = wideProbe();
    targets.showAllDrops();
    targets.waterDrop(2)->setVisible(false);  // wiped earlier

    int progress = 0;
    // Three of four drops are visible, so a threshold of 5 is not reached: the scan wipes all
    // three, counts 3 and answers false.
    EXPECT_FALSE(targets.wipeDrops(probe.get(), 5, progress));
    EXPECT_EQ(progress, 3);
    for (int k = 1; k <= 4; ++k) EXPECT_FALSE(targets.waterDrop(k)->isVisible()) << k;

    targets.showAllDrops();
    // The scan adds to what it is given; left at 3, the count would already be past the next
    // threshold.
    progress = 0;
    EXPECT_TRUE(targets.wipeDrops(probe.get(), 2, progress));
    EXPECT_EQ(progress, 2);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(targets.waterDrop(k)->isVisible(), k > 2) << k;

    // A shower that shows only the first drops leaves the others hidden.
    for (int k = 1; k <= 4; ++k) targets.waterDrop(k)->setVisible(false);
    // Shows drops 1 to n. A number beyond the last drop, as 99 below, simply shows them all.
    targets.showDrops(3);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(targets.waterDrop(k)->isVisible(), k <= 3) << k;
    targets.showDrops(99);
    EXPECT_TRUE(targets.waterDrop(4)->isVisible());
}

TEST_F(ToolTargetsTest, HiddenCheckPointsCountOnceEachUntilTheyAreReset) {
    ToolTargets targets(layer, {{100, 600}, {300, 600}, {500, 600}}, {});
    auto probe = eng::Sprite::create("Dummy.png");
    probe->setPosition(300, 600);
    int progress = 0;
    // Five moves on one spot meet point 2 each time, and the first marks it as met. The points are
    // invisible throughout, so unlike with the drops it is opacity and not visibility that carries
    // the mark.
    for (int move = 0; move < 5; ++move) targets.CountCheckPoints(probe.get(), 10, progress);
    EXPECT_EQ(progress, 1);  // only the point under the probe, and only once
    EXPECT_FALSE(targets.checkPoint(2)->isVisible());
    EXPECT_EQ(targets.checkPoint(2)->getOpacity(), ToolTargets::kMet);
    EXPECT_EQ(targets.checkPoint(1)->getOpacity(), ToolTargets::kUnmet);

    targets.resetCheckPoints();
    progress = 0;
    targets.CountCheckPoints(probe.get(), 10, progress);
    EXPECT_EQ(progress, 1);
    // Indices start at 1; 0 and one past the last give null.
    EXPECT_EQ(targets.checkPoint(0), nullptr);
    EXPECT_EQ(targets.checkPoint(4), nullptr);
}

TEST_F(ToolTargetsTest, ARampIsDoneOnceAfterItsNumberOfMovesAndThenStays) {
    struct Case {
        bool fill;
        int step;
        int movesToDone;
    };
    auto probe = eng::Sprite::create("Dummy.png");
    auto target = eng::Sprite::create("Dummy.png");
    // Fill by 2: 125 moves make 250, the bound at which it snaps to 255. Fade by 2: 122 moves
    // leave 11, and the 123rd leaves 9, at or under 10, so it snaps to 0.
    for (const Case& c : {Case{true, 2, 125}, Case{true, 3, 84}, Case{true, 4, 63}, Case{false, 2, 123},
                          Case{false, 3, 82}, Case{false, 4, 62}}) {
        SCOPED_TRACE(std::string(c.fill ? "fill " : "fade ") + std::to_string(c.step));
        target->setOpacity(c.fill ? 0 : 255);
        int doneAt = 0, doneCount = 0;
        // Runs far beyond the slowest ramp of 125 moves, so a target that reported done again
        // would raise doneCount above 1.
        for (int move = 1; move <= 300; ++move) {
            bool done = c.fill ? ToolTargets::fillRamp(target.get(), probe.get(), c.step)
                               : ToolTargets::fadeRamp(target.get(), probe.get(), c.step);
            if (done && ++doneCount == 1) doneAt = move;
        }
        EXPECT_EQ(doneCount, 1);
        EXPECT_EQ(doneAt, c.movesToDone);
        EXPECT_EQ(target->getOpacity(), c.fill ? 255 : 0);
    }
}

TEST_F(ToolTargetsTest, ContinuousRubbingPlaysTheSoundOncePerGap) {
    for (float gap : {0.63f, 0.7f, 1.25f, 1.41f}) {
        SCOPED_TRACE(gap);
        // A new probe for each gap, so no wait left from the last round delays the first sound. It
        // goes into the running layer because RubSound refuses a probe with an action running, and
        // actions end only as frames pass.
        auto probe = eng::Sprite::create("Dummy.png");
        layer->addChild(probe);
        records.clear();
        std::vector<int> playedAt;
        for (int frame = 0; frame < 300; ++frame) {
            if (ToolTargets::RubSound(probe.get(), "Panel Exit.mp3", gap)) playedAt.push_back(frame);
            frames(1);
        }
        EXPECT_EQ(plays("Panel Exit.mp3"), int(playedAt.size()));
        ASSERT_GE(playedAt.size(), 3u);
        EXPECT_EQ(playedAt.front(), 0);
        // The gap in whole frames, rounded up: 0.63 s is 37.8 frames, so 38. The small subtraction
        // keeps a product a hair above 42 from becoming 43.
        const int gapFrames = int(std::ceil(gap * 60 - 1e-3));
        for (size_t i = 1; i < playedAt.size(); ++i) {
            int between = playedAt[i] - playedAt[i - 1];
            EXPECT_GE(between, gapFrames);
            // One frame of slack for where the end of the wait falls between two frames.
            EXPECT_LE(between, gapFrames + 1);
        }
        probe->removeFromParent();
    }
}

TEST_F(ToolTargetsTest, AProbeBusyWithAnotherActionDoesNotRub) {
    auto probe = eng::Sprite::create("Dummy.png");
    layer->addChild(probe);
    // A plain delay that has nothing to do with sound is enough to keep it silent, so other
    // actions should stay off a probe that has to rub.
    probe->runAction(eng::Delay(1));
    EXPECT_FALSE(ToolTargets::RubSound(probe.get(), "Panel Exit.mp3", 0.7f));
    EXPECT_EQ(plays("Panel Exit.mp3"), 0);
}

TEST_F(ToolTargetsTest, ARubParticleRestartsAtMostOncePerGap) {
    auto particle = eng::ParticleSystem::create("ToolCompleteParticle.plist");
    layer->addChild(particle);
    // Stopped first, so that finding it active after RubParticle shows a real restart.
    particle->stopSystem();
    int restarts = 0;
    // The next restart after 1.0 s would be due at 1.5 s, outside these 72 frames.
    for (int frame = 0; frame < 72; ++frame) {  // 1.2 s
        if (ToolTargets::RubParticle(particle.get(), 0.5f)) {
            ++restarts;
            EXPECT_TRUE(particle->isActive());
        }
        frames(1);
    }
    EXPECT_EQ(restarts, 3);  // at 0, 0.5 and 1.0 s
}

}  // namespace
