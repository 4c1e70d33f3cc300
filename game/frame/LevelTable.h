// The one place where a level number becomes a scene: the level map's house
// taps and the between-level loader both start levels through it.
#pragma once

#include "engine/Node.h"

inline constexpr int kFirstLevel = 1;
inline constexpr int kLastLevel = 21;

// Builds a level's scene; nullptr when the level could not be built.
using LevelSceneFactory = eng::Ptr<eng::Scene> (*)();

struct LevelRow {
    int level;
    LevelSceneFactory createScene;  // nullptr while the level is not in the game
};

// Replaces the running scene (plainly, without a transition) with the scene
// of `level`. A number outside 1..21, a level not in the game yet and a level
// whose scene could not be built change nothing: the running scene stays.
// True when the replacement was asked for.
bool startLevel(int level);

// For tests: while it lives, the row of `level` (1..21) builds its scene
// with `createScene`; the row is restored when it goes.
class ScopedLevelRow {
public:
    ScopedLevelRow(int level, LevelSceneFactory createScene);
    ~ScopedLevelRow();
    ScopedLevelRow(const ScopedLevelRow&) = delete;
    ScopedLevelRow& operator=(const ScopedLevelRow&) = delete;

private:
    LevelRow* row_ = nullptr;
    LevelSceneFactory saved_ = nullptr;
};
