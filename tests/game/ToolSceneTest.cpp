// The tool-scene skeleton on a small fixture scene of two stages: tool 1
// counts check points, tool 2 rubs, tool 3 scratches and ends the level.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "GameFixture.h"
#include "ToolLevelFixture.h"
#include "engine/Director.h"
#include "frame/AppDelegate.h"
#include "frame/Globals.h"
#include "frame/SettingPanel.h"
#include "levels/spa/ToolScene.h"
#include "platform/JavaStandIn.h"

namespace {

using eng::TouchPhase;
using eng::Vec2;

// Fills in the fields the tests rely on and leaves the rest of ToolSpec at its defaults. Both
// pictures are set because an empty moveImage means a tool that is tapped and not held:
// moveTool(i) is then null.
ToolSpec tool(Vec2 slot, ToolCount count, int threshold) {
    ToolSpec t;
    t.panelImage = "yes.png";
    t.moveImage = "no.png";
    t.slot = slot;
    t.count = count;
    t.threshold = threshold;
    return t;
}

StageEntry entry(int tool, float delay, bool sound = true, float duration = 0.5f) {
    StageEntry e;
    e.tool = tool;
    e.delay = delay;
    e.sound = sound;
    e.duration = duration;
    return e;
}

// Builds the tables afresh on each call, so a tweak to one scene cannot reach the next. Many tests
// below lean on these exact slots, thresholds and points, so a changed number here has to be
// followed through them.
ToolSceneSetup fixtureSetup() {
    ToolSceneSetup s;
    ToolSpec counter = tool({100, 100}, ToolCount::CheckPoints, 3);
    // With no offset the probe stands right on the finger, so a touch at (100, 600) meets check
    // point 1 and not its neighbour 100 to the right.
    counter.moveOffset = counter.probeOffset = {0, 0};
    // The threshold is far above the 120 moves of the rub test, so rubbing never finishes this
    // tool by accident.
    ToolSpec rubber = tool({300, 100}, ToolCount::Moves, 100000);
    rubber.rubSound = "Panel Exit.mp3";
    rubber.rubGap = 0.7f;
    rubber.advance = ToolAdvance::NextStage;
    ToolSpec scratcher = tool({500, 100}, ToolCount::CheckPoints, 4);
    scratcher.strokeOffset = Vec2{0, 100};
    scratcher.advance = ToolAdvance::LevelComplete;
    // The level end waits for a lock of advanceDelay, 1 s, after the fourth check point.
    // TheLevelEndRunsOncePerVisit measures on both sides of that second.
    scratcher.when = AdvanceWhen::AfterLock;
    scratcher.advanceDelay = 1;
    s.tools = {counter, rubber, scratcher};

    Stage first, second;
    // Tool 1 comes in silently and tool 2 with its sound, which is why the first stage is
    // announced once and not twice.
    first.entering = {entry(1, 0, false, 1.0f), entry(2, 0.3f)};
    StageExit out1, out2;
    out1.tool = 1;
    out2.tool = 2;
    second.leaving = {out1, out2};
    second.entering = {entry(3, 0.4f)};
    s.stages = {first, second};
    // Five points at x 100, 200, 300, 400 and 500 on one row. That is more than the thresholds of
    // 3 and 4, so a probe that covers all of them can show whether the scan stops in time.
    for (int i = 0; i < 5; ++i) s.checkPoints.push_back({100 + 100.0f * float(i), 600});
    return s;
}

// Declared ahead of its body because the two need each other: the constructor of FixtureScene
// calls it, and its body reads FixtureScene::tweak.
ToolSceneSetup tweakedSetup();

// A concrete level over the fixture's tables. The tables go to the base constructor before any
// member of this class exists, so a test's change cannot travel in an instance; it waits in the
// static `tweak`, which tweakedSetup() applies on the way in.
class FixtureScene : public ToolScene {
public:
    FixtureScene()
        : ToolScene(LevelFrame{.className = "FixtureScene", .analyticsName = "FixtureView",
                               .backgroundImage = "lodingscreen.png"},
                    tweakedSetup()) {}
    // A change to the fixture's tables for the next scene built.
    static inline std::function<void(ToolSceneSetup&)> tweak;
    // Counts the calls of scratchLook(), so that a test can tell a first pick, which takes the
    // snapshot, from a later one, which must not.
    int snapshots = 0;
    using ToolScene::finishTool;

protected:
    ScratchLook scratchLook(int) override {
        ++snapshots;
        return {{background}, nullptr};
    }
    // Every tool marks its work with a ring and an arrow.
    void setUpTool(int, Vec2) override {
        // Ring and arrow share x 300, away from the park point, so
        // LettingGoAndFinishingLeaveNoRingOrArrowBehind can tell a shown arrow from a parked one
        // by its x alone.
        hints().showRing(1, {300, 600});
        hints().placeArrow(1, {300, 650});
    }
};

ToolSceneSetup tweakedSetup() {
    ToolSceneSetup s = fixtureSetup();
    if (FixtureScene::tweak) FixtureScene::tweak(s);
    return s;
}

// Runs a FixtureScene and drives it by touches in the game layer's own coordinates. SetUp() leaves
// the plain fixture running; a test that needs other tables calls rebuild(), after which sprite
// pointers taken from the earlier scene must be fetched again.
class ToolSceneTest : public PhoneGameTest {
protected:
    void SetUp() override {
        PhoneGameTest::SetUp();
        rebuild(nullptr);
    }
    // A fresh fixture scene with its tables changed by `tweak`.
    void rebuild(std::function<void(ToolSceneSetup&)> tweak) {
        // Must be set before the scene is created, since the constructor reads it. A null tweak
        // makes an empty function, which tweakedSetup() skips.
        FixtureScene::tweak = std::move(tweak);
        auto scene = LevelScene::createLevelScene<FixtureScene>();
        // Cleared at once, so the change holds for this one scene and does not leak into a later
        // one.
        FixtureScene::tweak = nullptr;
        // The level is the scene's first child. This is a bare pointer, replaced at every rebuild.
        level = static_cast<FixtureScene*>(scene->getChildren().front().get());
        runScene(scene);
        // Comes after runScene so that whatever the start logged is not counted by plays() and
        // events().
        records.clear();
    }
    void touch(TouchPhase phase, Vec2 content) {
        // The point goes from the layer to the world and then to UI coordinates, the form the
        // director's queue takes. The single frame that follows delivers it, so every touch also
        // moves the clock on by 1/60 s: 120 touches are two seconds.
        director().queueTouch(phase, director().convertToUI(level->getGameLayer()->convertToWorldSpace(content)));
        frames(1);
    }
    // Picks the open tool at its slot.
    void pickAt(Vec2 p) { touch(TouchPhase::Began, p); }
    // Compares the JSON text of the field with the name escaped the same way, quotes and all. An
    // event without a "name" field is passed over.
    int events(const std::string& name) const {
        int n = 0;
        for (auto& r : records)
            if (r.ev == "event")
                if (auto* f = r.field("name"); f && f->toJson() == eng::jsonEscape(name)) ++n;
        return n;
    }
    bool held() const { return level->isHeld(); }

    FixtureScene* level = nullptr;
};

TEST_F(ToolSceneTest, OnlyAnIconAtExactly255CanBePicked) {
    // Three seconds let the icons slide in and the opening lock run out; before that a refused
    // pick would prove nothing about opacity.
    seconds(3);
    ASSERT_EQ(level->panelTool(1)->getOpacity(), 255);
    // The next tool's icon, on the panel but not open, refuses.
    pickAt({300, 100});
    EXPECT_FALSE(held());
    touch(TouchPhase::Ended, {300, 100});
    // 255 comes last because it is the one that picks. 254 is there to catch a test of "nearly
    // opaque" in place of exactly 255.
    for (int opacity : {150, 254, 255}) {
        SCOPED_TRACE(opacity);
        level->panelTool(1)->setOpacity(opacity);
        pickAt({100, 100});
        EXPECT_EQ(held(), opacity == 255);
        EXPECT_EQ(level->panelTool(1)->isVisible(), opacity != 255);
        touch(TouchPhase::Ended, {100, 100});
        seconds(1);  // the fly-back's lock
    }
}

TEST_F(ToolSceneTest, ATouchBegunInTheStageLockPicksNothingEvenHeldPastIt) {
    seconds(3);
    // Starts the stage's entrance again, and its lock with it, although the icon is already open.
    // The refusal below is therefore the lock's doing and not the icon's.
    level->ToolEnter();
    pickAt({100, 100});
    // Outlasts the lock with the finger still down. The move that follows is accepted as input but
    // finds nothing in hand, because a tool is taken at touch-began alone.
    seconds(0.6);
    touch(TouchPhase::Moved, {100, 300});
    EXPECT_FALSE(held());
    EXPECT_EQ(level->moveTool(1)->getPosition(), ToolScene::kParkPoint);
    touch(TouchPhase::Ended, {100, 300});
    // The same spot picks at once with a new touch, which shows that the lock really was over when
    // the move came.
    pickAt({100, 100});
    EXPECT_TRUE(held());
}

TEST_F(ToolSceneTest, TheFirstStageIsAnnouncedOnceAndLaterStagesTwiceHalfASecondApart) {
    seconds(2);
    EXPECT_EQ(plays("Tool Entry & Exit 1.mp3"), 1);
    records.clear();
    // NextTool() goes from tool 1 to tool 2, the last of the first stage, so that NextStage() is
    // called from where play would call it.
    level->NextTool();
    level->NextStage(0.5f);
    EXPECT_EQ(plays("Tool Entry & Exit 1.mp3"), 1);
    // 0.45 s and then 0.1 s more bracket the second announcement at half a second: not yet at
    // 0.45, heard by 0.55.
    seconds(0.45);
    EXPECT_EQ(plays("Tool Entry & Exit 1.mp3"), 1);
    seconds(0.1);
    EXPECT_EQ(plays("Tool Entry & Exit 1.mp3"), 2);
    EXPECT_EQ(level->panelTool(3)->getOpacity(), 255);
}

TEST_F(ToolSceneTest, LettingGoKeepsTheCountAndTheThirdPointFinishesTheTool) {
    seconds(3);
    pickAt({100, 100});
    touch(TouchPhase::Moved, {100, 600});
    EXPECT_EQ(level->getProgress(), 1);
    touch(TouchPhase::Ended, {100, 600});
    EXPECT_FALSE(held());
    EXPECT_TRUE(level->isInputLocked());  // the fly-back
    // The release locked the input, and the next pick would be refused until the fly-back is done.
    seconds(1);
    EXPECT_TRUE(level->panelTool(1)->isVisible());

    pickAt({100, 100});
    touch(TouchPhase::Moved, {200, 600});
    EXPECT_EQ(level->getProgress(), 2);
    // The third point brings the count to the threshold inside this move. The finish sets the
    // count back to 0 before the move returns, so a progress of 3 is never seen from here.
    touch(TouchPhase::Moved, {300, 600});
    EXPECT_EQ(level->getCurrentTool(), 2);
    // A finished icon goes down to 150 and the next one up to 255, the one value at which it can
    // be picked.
    EXPECT_EQ(level->panelTool(1)->getOpacity(), 150);
    EXPECT_EQ(level->panelTool(2)->getOpacity(), 255);
    EXPECT_EQ(level->getProgress(), 0);
    EXPECT_EQ(plays("PARTICLE1.mp3"), 1);
}

TEST_F(ToolSceneTest, TheScanStopsAtTheThresholdInsideOneMove) {
    seconds(3);
    eng::Ptr<eng::Sprite> wide = eng::Sprite::create("Dummy.png");
    wide->setPosition(300, 600);
    wide->setScale(20);  // meets all five
    // The caller owns the count; the scan adds to it and compares it with the threshold given.
    int progress = 0;
    EXPECT_TRUE(level->targets().CountCheckPoints(wide.get(), 3, progress));
    EXPECT_EQ(progress, 3);
    // Opacity is the mark of a point: 255 not yet met, 254 met. The points are taken in index
    // order, so 1 to 3 are used up and 4 and 5, though also under the probe, are left.
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(level->targets().checkPoint(i)->getOpacity(), i <= 3 ? 254 : 255) << i;
    // Without this the held probe would find just points 4 and 5, reach 2 of 3 and not finish.
    level->targets().resetCheckPoints();

    // Held, the same wide probe finishes the tool and the next starts at 0.
    pickAt({100, 100});
    // Set after the pick, because a pick may set the probe's scale itself.
    level->getHitProbe()->setScale(20);
    touch(TouchPhase::Moved, {300, 600});
    EXPECT_EQ(level->getCurrentTool(), 2);
    EXPECT_EQ(level->getProgress(), 0);
    // Finishing puts every point back to unmet, so that the next tool can count them all again.
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(level->targets().checkPoint(i)->getOpacity(), 255) << i;
}

TEST_F(ToolSceneTest, RampsSnapAtTheirBoundsAndNeverCountATargetTwice) {
    struct Case {
        bool fill;
        int start, after;
        bool done;
    };
    // Probe and target stay where they were created, on top of each other, so every case below
    // counts as a hit.
    eng::Ptr<eng::Sprite> probe = eng::Sprite::create("Dummy.png");
    eng::Ptr<eng::Sprite> target = eng::Sprite::create("Dummy.png");
    // With step 3 a fill acts from 250 down and snaps to 255 once the sum reaches 250: 246 gives
    // 249 and goes on, 247 gives 250 and is done. A fade acts from 10 up and snaps to 0 once it is
    // down to 10: 14 gives 11, 13 gives 10 and is done. Beyond those bounds the ramp does nothing
    // and reports false, which is what keeps a finished target from counting twice.
    for (const Case& c : {Case{true, 0, 3, false}, Case{true, 246, 249, false}, Case{true, 247, 255, true},
                          Case{true, 250, 255, true}, Case{true, 251, 251, false}, Case{true, 255, 255, false},
                          Case{false, 255, 252, false}, Case{false, 14, 11, false}, Case{false, 13, 0, true},
                          Case{false, 10, 0, true}, Case{false, 9, 9, false}, Case{false, 0, 0, false}}) {
        SCOPED_TRACE(std::to_string(c.fill) + " " + std::to_string(c.start));
        target->setOpacity(c.start);
        bool done = c.fill ? ToolTargets::fillRamp(target.get(), probe.get(), 3)
                           : ToolTargets::fadeRamp(target.get(), probe.get(), 3);
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(target->getOpacity(), c.after);
    }
    // A probe elsewhere changes nothing.
    probe->setPosition(500, 500);
    // 100 lies well inside the range of the ramp, so just the missing contact can explain that it
    // stays.
    target->setOpacity(100);
    EXPECT_FALSE(ToolTargets::fillRamp(target.get(), probe.get(), 3));
    EXPECT_EQ(target->getOpacity(), 100);
}

TEST_F(ToolSceneTest, TheRubSoundPlaysAtMostOncePerGap) {
    seconds(3);
    level->NextTool();
    pickAt({300, 100});
    ASSERT_TRUE(held());
    // x swings between 300 and 305 so that each touch is a real move. The fourth sound would be
    // due at 2.1 s, just after the end.
    for (int i = 0; i < 120; ++i) touch(TouchPhase::Moved, {300.0f + float(i % 2) * 5, 500});
    EXPECT_EQ(plays("Panel Exit.mp3"), 3);  // at 0, 0.7 and 1.4 s of two seconds' rubbing
}

TEST_F(ToolSceneTest, AShowerShowsTheDropsItMeetsAndAllOfThemAtItsThreshold) {
    rebuild([](ToolSceneSetup& s) {
        // The drops take the places of the check points, so the same touches meet drop k where
        // they would meet point k.
        s.waterDrops = s.checkPoints;
        s.tools[0].count = ToolCount::ShowDrops;
    });
    seconds(3);
    pickAt({100, 100});
    touch(TouchPhase::Moved, {100, 600});
    touch(TouchPhase::Moved, {101, 600});  // the same drop again counts once
    EXPECT_EQ(level->getProgress(), 1);
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(level->targets().waterDrop(k)->isVisible(), k == 1) << k;
    level->getHitProbe()->setScale(6);  // meets drops 1 to 3
    // Drop 1 already shows and is not counted again; drops 2 and 3 bring the count from 1 to the
    // threshold of 3.
    touch(TouchPhase::Moved, {200, 600});
    // The third drop finishes it; the two it never met show as well.
    EXPECT_EQ(level->getCurrentTool(), 2);
    for (int k = 1; k <= 5; ++k) EXPECT_TRUE(level->targets().waterDrop(k)->isVisible()) << k;
}

TEST_F(ToolSceneTest, ADropToolRubsOnlyInAMoveThatTurnsADrop) {
    rebuild([](ToolSceneSetup& s) {
        s.waterDrops = s.checkPoints;
        s.tools[0].count = ToolCount::WipeDrops;
        s.tools[0].rubSound = "towel.mp3";
        s.tools[0].rubGap = 0.7f;
    });
    seconds(3);
    // A wipe works on visible drops, so they have to be shown before there is anything to turn.
    level->targets().showAllDrops();
    pickAt({100, 100});
    touch(TouchPhase::Moved, {100, 400});  // between the drops
    EXPECT_EQ(plays("towel.mp3"), 0);
    touch(TouchPhase::Moved, {100, 600});
    EXPECT_EQ(plays("towel.mp3"), 1);
    EXPECT_FALSE(level->targets().waterDrop(1)->isVisible());
    // Longer than the gap of 0.7 s, so the silence of the next move comes from the drop already
    // wiped and not from the pace of the sound.
    seconds(0.8);
    touch(TouchPhase::Moved, {101, 600});  // a wiped drop rubs no more
    EXPECT_EQ(plays("towel.mp3"), 1);
    touch(TouchPhase::Moved, {200, 600});
    EXPECT_EQ(plays("towel.mp3"), 2);
    EXPECT_EQ(level->getProgress(), 2);
}

TEST_F(ToolSceneTest, TheScratchToolSnapshotsOnceAndARePickStrokesFromTheFinger) {
    seconds(3);
    // Jumps to the second stage without playing the first, since tool 3 opens there.
    level->NextTool();
    level->NextStage(0.5f);
    seconds(2);
    pickAt({500, 100});
    ASSERT_TRUE(held());
    touch(TouchPhase::Moved, {300, 400});
    touch(TouchPhase::Ended, {300, 400});
    seconds(1);  // the fly-back's lock
    pickAt({500, 100});
    ASSERT_TRUE(held());
    EXPECT_EQ(level->snapshots, 1);
    // The last brush point is the finger of the new pick. Had (300, 400) been kept from the first
    // hold, the next stroke would be drawn from there across the picture.
    EXPECT_EQ(level->scratch().brushLast, (Vec2{500, 100}));
    touch(TouchPhase::Ended, {500, 100});
}

TEST_F(ToolSceneTest, TheLevelEndRunsOncePerVisit) {
    seconds(3);
    level->NextTool();
    level->NextStage(0.5f);
    seconds(2);
    pickAt({500, 100});
    // At this scale the probe covers all five points, and one move reaches the threshold of 4.
    level->getHitProbe()->setScale(20);
    touch(TouchPhase::Moved, {300, 600});
    // The last tool advances after a 1 s lock.
    EXPECT_EQ(events("FixtureViewEnd"), 0);
    seconds(1.05);
    EXPECT_EQ(events("FixtureViewEnd"), 1);
    EXPECT_EQ(plays("cheer.mp3"), 1);
    EXPECT_TRUE(NextBtnShow);
    EXPECT_TRUE(level->getSettingPanel()->isOpen());
    // The end brings a lock of its own, over within the next half second, so that the panel it
    // opened can be used.
    EXPECT_TRUE(level->isInputLocked());
    EXPECT_TRUE(level->bursts().fallingStars()->isActive());
    seconds(0.5);
    EXPECT_FALSE(level->isInputLocked());

    // A direct second call stands for any further road to the end: the event and the cheer stay at
    // one.
    level->LevelComplete();
    EXPECT_EQ(events("FixtureViewEnd"), 1);
    EXPECT_EQ(plays("cheer.mp3"), 1);
}

TEST_F(ToolSceneTest, APickResetsTheProbeScaleOnlyWhereTheSceneSaysSo) {
    struct Case {
        bool resetAtPick;
        float toolScale;  // 0: the tool sets none
        float expected;
    };
    // A scale named by the tool wins whatever the flag says. The flag decides just where the tool
    // names none: 3 goes back to 1 with it and stays 3 without it.
    for (const Case& c : {Case{true, 0, 1}, Case{true, 2.5f, 2.5f}, Case{false, 0, 3}, Case{false, 2.5f, 2.5f}}) {
        SCOPED_TRACE(std::to_string(c.resetAtPick) + " " + std::to_string(c.toolScale));
        rebuild([c](ToolSceneSetup& s) {
            s.probeScaleResetAtPick = c.resetAtPick;
            s.tools[0].probeScale = c.toolScale;
        });
        seconds(3);
        level->getHitProbe()->setScale(3);  // what the last tool left
        pickAt({100, 100});
        ASSERT_TRUE(held());
        EXPECT_FLOAT_EQ(level->getHitProbe()->getScale(), c.expected);
        touch(TouchPhase::Ended, {100, 100});
    }
}

TEST_F(ToolSceneTest, EachFormOfLettingGoBringsTheIconBackItsOwnWay) {
    struct Case {
        LetGo form;
        bool locks;
        const char* sound;  // nullptr: none
        bool iconBackAtOnce;
    };
    for (const Case& c : {Case{LetGo::FlyBack, true, "Panel Entry.mp3", false},
                          Case{LetGo::QuietSnapBack, false, nullptr, true},
                          Case{LetGo::SnapBack, false, "Panel Exit.mp3", true}}) {
        SCOPED_TRACE(int(c.form));
        rebuild([c](ToolSceneSetup& s) { s.letGo = c.form; });
        seconds(3);
        pickAt({100, 100});
        touch(TouchPhase::Moved, {100, 600});
        ASSERT_EQ(level->getProgress(), 1);
        // Drops the sounds of the pick and the move, so the counts below belong to the release
        // alone.
        records.clear();
        touch(TouchPhase::Ended, {100, 600});

        eng::Sprite* icon = level->panelTool(1);
        EXPECT_FALSE(held());
        EXPECT_EQ(level->isInputLocked(), c.locks);
        // A bool stands for the expected count, 1 or 0. The null check comes first because a
        // std::string must not be built from nullptr.
        EXPECT_EQ(plays("Panel Entry.mp3"), c.sound && std::string(c.sound) == "Panel Entry.mp3");
        EXPECT_EQ(plays("Panel Exit.mp3"), c.sound && std::string(c.sound) == "Panel Exit.mp3");
        EXPECT_EQ(icon->isVisible(), c.iconBackAtOnce);
        EXPECT_EQ(icon->getNumberOfRunningActions() > 0, c.iconBackAtOnce);  // the pulse
        // In a fly-back the picture is still in the air here, so the icon stays hidden and still
        // until it lands; both snap-backs have parked it already.
        EXPECT_EQ(level->moveTool(1)->getPosition() == ToolScene::kParkPoint, c.iconBackAtOnce);

        seconds(0.55);  // a fly-back has landed on its icon
        EXPECT_TRUE(icon->isVisible());
        EXPECT_GT(icon->getNumberOfRunningActions(), 0);
        EXPECT_EQ(level->moveTool(1)->getPosition(), ToolScene::kParkPoint);
        EXPECT_EQ(icon->getOpacity(), 255);
        // 0.85 s after the release in all, past the lock, which outlasts the flight itself.
        seconds(0.3);
        EXPECT_FALSE(level->isInputLocked());
        EXPECT_EQ(level->getProgress(), 1);  // the count stays
    }
    // The snap-back that locks first, as some levels let go.
    rebuild([](ToolSceneSetup& s) {
        s.letGo = LetGo::SnapBack;
        s.snapBackLocks = true;
    });
    seconds(3);
    pickAt({100, 100});
    touch(TouchPhase::Ended, {100, 100});
    EXPECT_TRUE(level->isInputLocked());
    EXPECT_TRUE(level->panelTool(1)->isVisible());
    seconds(0.85);
    EXPECT_FALSE(level->isInputLocked());
}

TEST_F(ToolSceneTest, AToolThatShutsTheEyesHoldsThemShutWhileHeld) {
    rebuild([](ToolSceneSetup& s) {
        s.eyes = EyesSpec{"Dummy.png", {319, 751}, 3};
        s.tools[0].shutsEyes = true;
    });
    // Fetched after rebuild(), as the sprite belongs to the new scene. Visible with no action
    // running means held shut; a running action means blinking.
    eng::Sprite* eyes = level->eyes()->eyeBlink();
    seconds(3);
    pickAt({100, 100});
    seconds(4);
    EXPECT_TRUE(eyes->isVisible());
    EXPECT_EQ(eyes->getNumberOfRunningActions(), 0);
    touch(TouchPhase::Ended, {100, 100});
    EXPECT_GT(eyes->getNumberOfRunningActions(), 0);  // blinking again
    seconds(1);

    pickAt({100, 100});
    EXPECT_EQ(eyes->getNumberOfRunningActions(), 0);
    level->getHitProbe()->setScale(20);
    // A finish takes the tool out of the hand without a release, so it must let the eyes go as
    // well, or they would stay shut for the rest of the level.
    touch(TouchPhase::Moved, {300, 600});  // finishes the tool
    ASSERT_EQ(level->getCurrentTool(), 2);
    EXPECT_GT(eyes->getNumberOfRunningActions(), 0);
    seconds(0.5);
    EXPECT_FALSE(eyes->isVisible());
}

TEST_F(ToolSceneTest, AFlyBackLandsOnTheSlotEvenWhenTheIconWasPickedOnItsWay) {
    seconds(3);
    eng::Sprite* icon = level->panelTool(1);
    const Vec2 slot{100, 100};
    // Moves the icon 60 off its slot by hand, as if the slide had not ended, so that a flight
    // aimed at the icon and one aimed at the slot can be told apart.
    icon->setPosition(160, 100);  // still sliding in
    pickAt({150, 100});
    ASSERT_TRUE(held());
    touch(TouchPhase::Moved, {400, 500});
    touch(TouchPhase::Ended, {400, 500});
    frames(15);  // 16 of the flight's 30 frames, counting the release's
    Vec2 mid = level->moveTool(1)->getPosition();
    // Halfway in numbers: 400 - 300 * 16/30 = 240. A flight to the icon's x of 160 would be at
    // 272, far outside the tolerance of 2.
    EXPECT_NEAR(mid.x, 400 + (slot.x - 400) * 16 / 30, 2);
    EXPECT_NEAR(mid.y, 500 + (slot.y - 500) * 16 / 30, 2);
    seconds(0.3);
    EXPECT_EQ(level->moveTool(1)->getPosition(), ToolScene::kParkPoint);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(icon->getPosition(), slot);
}

TEST_F(ToolSceneTest, LettingGoAndFinishingLeaveNoRingOrArrowBehind) {
    seconds(3);
    eng::Sprite* ring = level->hints().roundIndicator(1);
    eng::Sprite* arrow = level->hints().arrowIndication(1);
    // Letting go comes first because it leaves tool 1 open for the second round; the finish closes
    // it.
    for (bool finish : {false, true}) {
        SCOPED_TRACE(finish ? "finished" : "let go");
        pickAt({100, 100});
        ASSERT_TRUE(held());
        EXPECT_TRUE(ring->isVisible());
        EXPECT_EQ(arrow->getPositionX(), 300);  // it hops on the spot
        if (finish) {
            level->getHitProbe()->setScale(20);
            touch(TouchPhase::Moved, {300, 600});
            ASSERT_EQ(level->getCurrentTool(), 2);
        } else {
            touch(TouchPhase::Ended, {100, 100});
        }
        EXPECT_FALSE(ring->isVisible());
        EXPECT_EQ(arrow->getPositionX(), ToolScene::kParkPoint.x);
        // Ends the touch that a finish leaves down. After a let-go there is nothing more in hand
        // to release.
        touch(TouchPhase::Ended, {100, 100});
        seconds(1);
    }
}

TEST_F(ToolSceneTest, AnIconOpenedTwicePulsesOnce) {
    seconds(3);
    eng::Sprite* icon = level->panelTool(1);
    // The slide is over, so the one action left is the pulse. Opening again must replace it: two
    // pulses on one icon would both work on its scale.
    ASSERT_EQ(icon->getNumberOfRunningActions(), 1);
    level->WhichToolOpen();
    EXPECT_EQ(icon->getNumberOfRunningActions(), 1);
    // Let go, the icon pulses again, once.
    pickAt({100, 100});
    touch(TouchPhase::Ended, {100, 100});
    seconds(1);
    level->WhichToolOpen();
    EXPECT_EQ(icon->getNumberOfRunningActions(), 1);
}

TEST_F(ToolSceneTest, AFinishStopsTheEffectsBeforeItsBurstAndPraise) {
    for (bool stops : {true, false}) {
        SCOPED_TRACE(stops);
        rebuild([stops](ToolSceneSetup& s) { s.tools[0].stopsEffectsAtFinish = stops; });
        seconds(3);
        pickAt({100, 100});
        eng::Audio::get().playEffect("towel.mp3");  // a rub still sounding
        level->getHitProbe()->setScale(20);
        touch(TouchPhase::Moved, {300, 600});
        ASSERT_EQ(level->getCurrentTool(), 2);
        EXPECT_EQ(playing("towel.mp3"), stops ? 0 : 1);
        // The burst's sound plays in both cases. If the stop came after it, it would be silenced
        // too and this would be 0.
        EXPECT_EQ(playing("PARTICLE1.mp3"), 1);
        touch(TouchPhase::Ended, {300, 600});
    }
}

TEST_F(ToolSceneTest, AnIconPartGoesWithItsToolAndComesBackWithIt) {
    rebuild([](ToolSceneSetup& s) {
        // A snap-back returns the part within the release, so it can be checked without waiting
        // for a flight.
        s.letGo = LetGo::QuietSnapBack;
        ToolSpec& t = s.tools[0];
        t.iconPart = IconPart{"Dummy.png", {10, 0}};
        t.iconStaysAtPick = true;
        t.returnsToIcon = true;
        // The next tool waits until the picture is home. That is why the current tool is still 1
        // right after the finish and 2 only once the flight of half a second is over.
        t.when = AdvanceWhen::AfterReturn;
        t.moveZ = 4;
        t.letGoStopsEffects = true;
    });
    eng::Sprite* part = level->iconPart(1);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->getParent(), level->panelTool(1));
    EXPECT_EQ(level->iconPart(2), nullptr);
    EXPECT_EQ(level->moveTool(1)->getLocalZOrder(), 4);
    EXPECT_EQ(level->moveTool(2)->getLocalZOrder(), 15);
    seconds(3);
    pickAt({100, 100});
    EXPECT_TRUE(level->panelTool(1)->isVisible());
    EXPECT_FALSE(part->isVisible());
    records.clear();
    touch(TouchPhase::Ended, {100, 100});
    EXPECT_TRUE(part->isVisible());
    bool stopped = false;
    // Looks for the stop among the sound records of the release. Each such record has to carry a
    // string "op", or the read would fail.
    for (auto& r : records)
        if (r.ev == "sound" && std::get<std::string>(r.field("op")->storage()) == "stopall") stopped = true;
    EXPECT_TRUE(stopped);

    pickAt({100, 100});
    level->getHitProbe()->setScale(20);
    touch(TouchPhase::Moved, {300, 600});  // finishes: the picture flies home
    EXPECT_FALSE(part->isVisible());
    EXPECT_EQ(level->getCurrentTool(), 1);
    seconds(0.55);
    EXPECT_TRUE(part->isVisible());
    EXPECT_EQ(level->getCurrentTool(), 2);
}

TEST_F(ToolSceneTest, ATapToolWithoutAPictureTakesTheTapAndHoldsNothing) {
    rebuild([](ToolSceneSetup& s) {
        s.tools[0].moveImage.clear();
        s.probeAt = ToolScene::kParkPoint;
        s.probeZ = -10;
    });
    EXPECT_EQ(level->moveTool(1), nullptr);
    EXPECT_NE(level->moveTool(2), nullptr);
    EXPECT_EQ(level->getHitProbe()->getPosition(), ToolScene::kParkPoint);
    EXPECT_EQ(level->getHitProbe()->getLocalZOrder(), -10);
    seconds(3);
    pickAt({100, 100});
    EXPECT_FALSE(held());
    EXPECT_TRUE(level->panelTool(1)->isVisible());
    EXPECT_EQ(plays("click_btn.mp3"), 1);
    // A move over check point 2 with nothing in hand: the probe stays parked, so the point cannot
    // be met.
    touch(TouchPhase::Moved, {200, 600});
    touch(TouchPhase::Ended, {200, 600});
    EXPECT_EQ(level->getHitProbe()->getPosition(), ToolScene::kParkPoint);
    for (auto& r : records) EXPECT_NE(r.ev, "error") << textOf(r, "msg");
}

}  // namespace
