// The particle set every tool scene celebrates with: four tool bursts, the
// falling stars and the four end bursts, all stopped until fired.
#pragma once

#include <array>

#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "engine/Types.h"

class CompletionBursts {
public:
    // The tool bursts go into `burstParent`, the falling stars into
    // `starParent`, the end bursts into `endParent`; positions are points of
    // those nodes.
    CompletionBursts(eng::Node* burstParent, eng::Node* starParent, eng::Node* endParent);
    CompletionBursts(const CompletionBursts&) = delete;
    CompletionBursts& operator=(const CompletionBursts&) = delete;

    // "PARTICLE1.mp3" and one of three patterns at `pos`: 1 the gold stars;
    // 2 the pink stars 30 above and the ring; 3 the confetti and the pink
    // stars. Any other pattern fires nothing.
    void toolBurst(eng::Vec2 pos, int pattern);
    // The same, the pattern drawn uniformly from the engine's random source.
    void toolBurst(eng::Vec2 pos);
    // "cheer.mp3", the falling stars now and end burst i after i x 0.5 s.
    void levelEndBurst();

    eng::ParticleSystem* goldStars() const { return goldStars_; }
    eng::ParticleSystem* pinkStars() const { return pinkStars_; }
    eng::ParticleSystem* ring() const { return ring_; }
    eng::ParticleSystem* confetti() const { return confetti_; }
    eng::ParticleSystem* fallingStars() const { return fallingStars_; }
    // i from 1 to 4; nullptr outside.
    eng::ParticleSystem* endBurst(int i) const;

private:
    eng::ParticleSystem* goldStars_ = nullptr;
    eng::ParticleSystem* pinkStars_ = nullptr;
    eng::ParticleSystem* ring_ = nullptr;
    eng::ParticleSystem* confetti_ = nullptr;
    eng::ParticleSystem* fallingStars_ = nullptr;
    std::array<eng::ParticleSystem*, 4> endBursts_{};
};
