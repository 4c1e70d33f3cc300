// How every tool of levels 1 to 6 that the tool scene finishes ends: the
// burst and the praise are still heard after the finishing move, and a
// picture that flies home shows its icon (and opens the eyes) only as it
// lands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolLevelFixture.h"
#include "engine/Audio.h"
#include "levels/spa/BoyBackSpaView.h"
#include "levels/spa/BoySpaView.h"
#include "levels/spa/GirlBackSpaView.h"
#include "levels/spa/HandManicureView.h"
#include "levels/spa/LegPedicureView.h"
#include "levels/spa/SpaView.h"

namespace {

using eng::TouchPhase;
using eng::Vec2;

// What the finishing move's probe lands on.
enum class Aim {
    CheckPoint,  // check point 1
    Drop,        // drop 1, shown for it
    High,        // nothing: the move is high enough (steamers, perfume)
};

// How the tool gets into the hand.
enum class Take {
    Icon,        // picked from its icon
    PopupFirst,  // its popup first, then picked
    Hand,        // its icon sends a hand, which is taken
};

struct Row {
    int tool;
    int stage;
    Aim aim;
    int threshold;
    Take take = Take::Icon;
    bool iconOnLanding = false;  // the icon was hidden and shows only as the picture lands
    bool eyesOnLanding = false;  // the eyes stay shut until then
};

const char* const kPraise[] = {"amzing.mp3", "GOOD_JOB.mp3", "owsome.mp3", "Well_Done.mp3", "perfect.mp3"};

template <class Level>
class ToolFinishTest : public ToolLevelTest<JumpingLevel<Level>> {
protected:
    // A fresh level, with `row`'s tool in the hand one step short of done.
    void takeOneShort(const Row& row) {
        this->rebuild();
        this->startAt(row.tool, row.stage);
        const Vec2 slot = this->slot(row.tool);
        auto* level = this->level;
        switch (row.take) {
        case Take::Icon:
            break;
        case Take::PopupFirst:
            this->tap(slot);
            this->seconds(1.5);
            this->tap({315, 410});  // a choice
            this->seconds(1.1);
            break;
        case Take::Hand:
            this->tap(slot);
            this->seconds(1.1);
            break;
        }
        this->touch(TouchPhase::Began, row.take == Take::Hand ? level->moveTool(row.tool)->getPosition() : slot);
        ASSERT_TRUE(level->isHeld());
        level->setProgress(row.threshold - 1);
    }

    // The one move that finishes the tool.
    void finishingMove(const Row& row) {
        auto* level = this->level;
        Vec2 target{320, 600};
        if (row.aim == Aim::CheckPoint) target = level->targets().checkPoint(1)->getPosition();
        if (row.aim == Aim::Drop) {
            level->targets().waterDrop(1)->setVisible(true);
            target = level->targets().waterDrop(1)->getPosition();
        }
        this->touch(TouchPhase::Moved, target - level->toolSpec(row.tool)->probeOffset);
    }

    static int praisePlaying() {
        int n = 0;
        for (const char* file : kPraise) n += GameTest::playing(file);
        return n;
    }

    void playAll(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            SCOPED_TRACE("tool " + std::to_string(row.tool));
            takeOneShort(row);
            if (this->HasFatalFailure()) return;
            auto* level = this->level;
            eng::Sprite* icon = level->panelTool(row.tool);
            const bool iconHidden = !icon->isVisible();
            finishingMove(row);
            ASSERT_FALSE(level->isHeld()) << "the move did not finish the tool";
            EXPECT_EQ(this->playing("PARTICLE1.mp3"), 1);
            EXPECT_EQ(praisePlaying(), 1);

            eng::Sprite* eyes = level->eyes() ? level->eyes()->eyeBlink() : nullptr;
            if (row.iconOnLanding) {
                EXPECT_TRUE(iconHidden);
                EXPECT_FALSE(icon->isVisible());
            }
            if (row.eyesOnLanding) {
                EXPECT_EQ(eyes->getNumberOfRunningActions(), 0);
            }
            this->seconds(0.55);
            if (row.iconOnLanding) {
                EXPECT_TRUE(icon->isVisible());
            }
            if (row.eyesOnLanding) {
                EXPECT_GT(eyes->getNumberOfRunningActions(), 0);
            }
            this->touch(TouchPhase::Ended, {320, 600});
        }
    }
};

using SpaFinish = ToolFinishTest<SpaView>;
using ManicureFinish = ToolFinishTest<HandManicureView>;
using PedicureFinish = ToolFinishTest<LegPedicureView>;
using GirlBackSpaFinish = ToolFinishTest<GirlBackSpaView>;
using BoyBackSpaFinish = ToolFinishTest<BoyBackSpaView>;
using BoySpaFinish = ToolFinishTest<BoySpaView>;

TEST_F(SpaFinish, EveryTableFinishIsHeard) {
    playAll({{7, 4, Aim::Drop, 14},
             {11, 5, Aim::CheckPoint, 28, Take::PopupFirst},
             {14, 7, Aim::Drop, 14},
             {15, 8, Aim::High, 70}});
}

TEST_F(ManicureFinish, TheOilIsHeardAndItsIconShowsAsItLands) {
    playAll({{8, 4, Aim::CheckPoint, 28, Take::Icon, true}});
}

TEST_F(PedicureFinish, TheOilIsHeardAndItsIconShowsAsItLands) {
    playAll({{8, 4, Aim::CheckPoint, 28, Take::Icon, true}});
}

const std::vector<Row> kBackSpaRows = {
    {1, 1, Aim::CheckPoint, 30, Take::Icon, true},
    {3, 1, Aim::Drop, 23},
    {4, 2, Aim::CheckPoint, 30, Take::Hand},
    {6, 2, Aim::Drop, 23},
    {7, 3, Aim::CheckPoint, 30},
    {9, 3, Aim::Drop, 23},
    {10, 4, Aim::CheckPoint, 30, Take::Hand},
    {12, 5, Aim::Drop, 23},
    {17, 6, Aim::High, 70},
};

TEST_F(GirlBackSpaFinish, EveryTableFinishIsHeard) { playAll(kBackSpaRows); }

TEST_F(BoyBackSpaFinish, EveryTableFinishIsHeard) { playAll(kBackSpaRows); }

TEST_F(BoySpaFinish, EveryTableFinishIsHeardAndTheScratchToolsLandBeforeTheirIconsAndEyes) {
    playAll({{2, 2, Aim::CheckPoint, 23, Take::Icon, true},
             {3, 2, Aim::CheckPoint, 23, Take::Icon, true},
             {5, 3, Aim::CheckPoint, 23, Take::Icon, true, true},
             {6, 3, Aim::CheckPoint, 23, Take::Icon, true, true},
             {7, 4, Aim::CheckPoint, 23, Take::Icon, true, true},
             {9, 5, Aim::Drop, 30},
             {12, 7, Aim::CheckPoint, 23, Take::Icon, false, true},
             {15, 8, Aim::Drop, 30},
             {17, 9, Aim::High, 70}});
}

}  // namespace
