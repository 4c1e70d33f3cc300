/*
 * Creates the celebration particle systems up front, parked and stopped, and later fires them by
 * restarting them, so a celebration builds no new nodes. The parent nodes own the systems; this
 * class keeps plain pointers, which are valid only while those parents keep their children.
 */
#include "levels/CompletionBursts.h"

#include <string>

#include "engine/Action.h"
#include "engine/Audio.h"
#include "engine/Random.h"
#include "frame/Globals.h"
#include "frame/Placement.h"
#include "levels/LevelScene.h"

namespace {

constexpr int kBurstZ = 30;
constexpr int kEndBurstZ = 20;
constexpr float kEndBurstStep = 0.5f;

eng::ParticleSystem* addStopped(eng::Node* parent, const std::string& file, float scale, eng::Vec2 at, int z) {
    auto system = eng::ParticleSystem::create(file);
    system->setScale(scale);
    system->setPosition(at);
    parent->addChild(system, z);
    system->stopSystem();
    return system.get();
}

// The move comes first so that the restarted system emits at the new point, not at its last one.
void fireAt(eng::ParticleSystem* system, eng::Vec2 at) {
    system->setPosition(at);
    system->resetSystem();
}

}  // namespace

CompletionBursts::CompletionBursts(eng::Node* burstParent, eng::Node* starParent, eng::Node* endParent) {
    const float s = scaleS();
    const eng::Vec2 park = LevelScene::kParkPoint;
    goldStars_ = addStopped(burstParent, "ToolCompleteParticle.plist", s, park, kBurstZ);
    pinkStars_ = addStopped(burstParent, "NewStarToomComptPart.plist", s * 1.5f, park, kBurstZ);
    ring_ = addStopped(burstParent, "RoundToolCompletionParticle.plist", s * 1.5f, park, kBurstZ);
    confetti_ = addStopped(burstParent, "NewToolCompletionParticle.plist", s * 1.5f, park, kBurstZ);

    // In the parent's units as they stand, not design points.
    bool portrait = screenSize.width < screenSize.height;
    fallingStars_ = addStopped(starParent, "fallingstar.plist", s, portrait ? eng::Vec2{320, 1068} : eng::Vec2{568, 820},
                               kBurstZ);

    const eng::Vec2 endAt[4] = {{231, 774}, {538, 343}, {533, 762}, {211, 312}};
    for (int i = 0; i < 4; ++i) {
        // Files are numbered from 1 and the array from 0: i = 0 loads
        // ViewComplitionParticle_1.plist, which endBurst(1) returns.
        std::string file = "ViewComplitionParticle_" + std::to_string(i + 1) + ".plist";
        endBursts_[size_t(i)] = addStopped(endParent, file, 1, designPoint(endAt[i].x, endAt[i].y), kEndBurstZ);
    }
}

eng::ParticleSystem* CompletionBursts::endBurst(int i) const {
    if (i < 1 || i > 4) return nullptr;
    return endBursts_[size_t(i - 1)];
}

void CompletionBursts::toolBurst(eng::Vec2 pos) { toolBurst(pos, eng::Random::get().uniformInt(1, 3)); }

void CompletionBursts::toolBurst(eng::Vec2 pos, int pattern) {
    // Played before the pattern is looked at, so a number outside 1 to 3 still sounds.
    eng::Audio::get().playEffect("PARTICLE1.mp3");
    switch (pattern) {
    case 1:
        fireAt(goldStars_, pos);
        break;
    case 2:
        fireAt(pinkStars_, {pos.x, pos.y + 30});
        fireAt(ring_, pos);
        break;
    case 3:
        fireAt(confetti_, pos);
        // The same system serves pattern 2, so a quick second burst takes the pink stars away from
        // the first one's place.
        fireAt(pinkStars_, pos);
        break;
    default:
        break;
    }
}

void CompletionBursts::levelEndBurst() {
    eng::Audio::get().playEffect("cheer.mp3");
    fallingStars_->resetSystem();
    for (int i = 1; i <= 4; ++i) {
        eng::ParticleSystem* burst = endBurst(i);
        // The delay runs on the burst itself, so the captured pointer is used only by an action of
        // that same node. The fourth burst starts after 4 * 0.5 = 2 s.
        burst->runAction(eng::Seq(eng::Delay(kEndBurstStep * float(i)), eng::Call([burst] { burst->resetSystem(); })));
    }
}
