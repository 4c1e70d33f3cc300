// What a held tool works on: the invisible check points, the water drops,
// and the rules every tool scene counts them by. Every test is the meeting
// of the hit probe's box with a target's box, both in the content layer.
#pragma once

#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "engine/Sprite.h"
#include "engine/Types.h"

class ToolTargets {
public:
    static constexpr int kUnmet = 255;
    static constexpr int kMet = 254;
    // Ramp bounds: a fill at or above kFillDone snaps to 255, a fade at or
    // below kFadeDone to 0.
    static constexpr int kFillDone = 250;
    static constexpr int kFadeDone = 10;

    // Check points and drops at the given design points, in `gameLayer`.
    ToolTargets(eng::Node* gameLayer, const std::vector<eng::Vec2>& checkPoints, const std::vector<eng::Vec2>& drops);
    ToolTargets(const ToolTargets&) = delete;
    ToolTargets& operator=(const ToolTargets&) = delete;

    // The scan of one move: each unmet check point the probe meets becomes
    // met and counts; the scan stops when `progress` reaches `threshold`.
    // True when it did.
    bool CountCheckPoints(const eng::Node* probe, int threshold, int& progress);
    // Every check point unmet again, for the next tool.
    void resetCheckPoints();
    // The same scan over the hidden drops, each drop met shown.
    bool showDropsMet(const eng::Node* probe, int threshold, int& progress);
    // The same scan over the visible drops, each wiped drop hidden.
    bool wipeDrops(const eng::Node* probe, int threshold, int& progress);
    void showAllDrops();
    // Drops 1..count shown, for a level whose last drops never appear.
    void showDrops(int count);

    // One move of a ramp over `target`; true only in the move that makes it
    // done, so a finished target never counts twice.
    static bool fillRamp(eng::Node* target, const eng::Node* probe, int step);
    static bool fadeRamp(eng::Node* target, const eng::Node* probe, int step);
    // Plays `sound` once when `limiter` runs no action, and makes it wait
    // `gap` seconds before the next; true when it played.
    static bool RubSound(eng::Node* limiter, const std::string& sound, float gap);
    // The same pace for a rub particle: restarted only when it runs no
    // action, then it waits `gap` seconds itself; true when restarted.
    static bool RubParticle(eng::ParticleSystem* particle, float gap);
    static bool meets(const eng::Node* a, const eng::Node* b);

    // 1-based; nullptr outside.
    eng::Sprite* checkPoint(int i) const;
    eng::Sprite* waterDrop(int k) const;
    int checkPointCount() const { return int(checkPoints_.size()); }
    int waterDropCount() const { return int(drops_.size()); }

private:
    // Shows (or hides) each drop the probe meets that is not so yet.
    bool turnDrops(const eng::Node* probe, bool show, int threshold, int& progress);

    std::vector<eng::Sprite*> checkPoints_;
    std::vector<eng::Sprite*> drops_;
};
