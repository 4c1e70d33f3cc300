// The monkey's screen list against the game: a level that joins the level
// table without a monkey run, or a video level whose run does not wait for
// its video (so no badge shows and the video popup never opens), fails here
// rather than going unnoticed.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "frame/LevelTable.h"
#include "frame/RewardedAdListener.h"

namespace {

// The run lines of screens.txt (a name, then '|'), as written.
std::vector<std::string> runLines() {
    std::ifstream in(WEDDING_MONKEY_SCREENS);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        size_t bar = line.find('|');
        if (bar == std::string::npos || line[0] == '#' || line[0] == '$') continue;
        lines.push_back(line);
    }
    return lines;
}

const std::string* runOf(const std::vector<std::string>& lines, const std::string& name) {
    for (const std::string& line : lines) {
        std::string first = line.substr(0, line.find('|'));
        first.erase(first.find_last_not_of(" \t") + 1);
        if (first == name) return &line;
    }
    return nullptr;
}

class MonkeyScreens : public GameTest {};

TEST_F(MonkeyScreens, EveryLevelInTheGameHasARunAndTheVideoLevelsWaitForTheirVideo) {
    const std::vector<std::string> lines = runLines();
    ASSERT_FALSE(lines.empty()) << WEDDING_MONKEY_SCREENS;
    for (int level = kFirstLevel; level <= kLastLevel; ++level) {
        runEmptyScene();
        if (!startLevel(level)) continue;  // not in the game yet
        frames(1);
        eng::Scene* scene = director().getRunningScene();
        const std::string name = scene->screenName();
        SCOPED_TRACE("level " + std::to_string(level) + ", " + name);
        const std::string* run = runOf(lines, name);
        ASSERT_NE(run, nullptr) << "no monkey run named " << name;
        EXPECT_NE(run->find("--level " + std::to_string(level) + " "), std::string::npos) << *run;
        bool takesVideos = dynamic_cast<RewardedAdListener*>(scene->getChildren().front().get()) != nullptr;
        EXPECT_EQ(run->find("$videoLoaded") != std::string::npos, takesVideos) << *run;
    }
}

TEST_F(MonkeyScreens, TheFrameScreensAndTheExitPopupHaveRuns) {
    const std::vector<std::string> lines = runLines();
    for (const char* name : {"LodingScreen_PortraitTarnwick", "MainScreen", "LevelScreen", "LoadingScreen", "ExitPopup"})
        EXPECT_NE(runOf(lines, name), nullptr) << name;
}

}  // namespace
