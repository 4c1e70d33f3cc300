/*
 * Builds the targets a held tool is rubbed over and turns each move of its probe into progress.
 * The constructor puts the sprites in the game layer and keeps plain pointers to them, so the
 * sprites must stay alive as long as this object is used. Which targets already count is stored in
 * the sprites themselves, as opacity for check points and visibility for drops, while the running
 * total belongs to the caller.
 */
#include "levels/spa/ToolTargets.h"

#include "engine/Action.h"
#include "engine/Audio.h"
#include "frame/Placement.h"

namespace {

constexpr int kCheckPointZ = 15;
constexpr int kDropZ = 3;
constexpr float kTrickle = 30;

}  // namespace

ToolTargets::ToolTargets(eng::Node* gameLayer, const std::vector<eng::Vec2>& checkPoints,
                         const std::vector<eng::Vec2>& drops) {
    for (eng::Vec2 at : checkPoints) {
        auto point = eng::Sprite::create("Dummy.png");
        point->setPosition(designPoint(at.x, at.y));
        point->setVisible(false);  // hidden, but its box still counts
        point->setOpacity(kUnmet);
        gameLayer->addChild(point, kCheckPointZ);
        checkPoints_.push_back(point.get());
    }
    for (size_t i = 0; i < drops.size(); ++i) {
        auto drop = eng::Sprite::create("sv_water_drop.png");
        drop->setPosition(designPoint(drops[i].x, drops[i].y));
        drop->setVisible(false);
        gameLayer->addChild(drop, kDropZ);
        // The wait is inside the loop: drop k trickles every 1 + 0.1 k s.
        float wait = 0.1f * float(i + 1);
        // One cycle slides the drop down by 30 in a second, then a zero-length move puts it back,
        // so it does not drift. Its box moves along, so a hit is tested where the drop is at that
        // moment.
        drop->runAction(eng::Forever(eng::Seq(eng::Delay(wait), eng::MoveBy::create(1, {0, -kTrickle}),
                                              eng::MoveBy::create(0, {0, kTrickle}))));
        drops_.push_back(drop.get());
    }
}

eng::Sprite* ToolTargets::checkPoint(int i) const {
    if (i < 1 || i > checkPointCount()) return nullptr;
    return checkPoints_[size_t(i - 1)];
}

eng::Sprite* ToolTargets::waterDrop(int k) const {
    if (k < 1 || k > waterDropCount()) return nullptr;
    return drops_[size_t(k - 1)];
}

bool ToolTargets::meets(const eng::Node* a, const eng::Node* b) {
    // A null node meets nothing, so a scan without a probe leaves targets and progress unchanged.
    return a && b && a->getBoundingBox().intersectsRect(b->getBoundingBox());
}

bool ToolTargets::CountCheckPoints(const eng::Node* probe, int threshold, int& progress) {
    for (eng::Sprite* point : checkPoints_) {
        if (point->getOpacity() != kUnmet || !meets(point, probe)) continue;
        point->setOpacity(kMet);
        // With progress 2, threshold 3 and two unmet points under the probe, the first makes it 3
        // and ends the scan; the second stays unmet.
        if (++progress >= threshold) return true;
    }
    return false;
}

void ToolTargets::resetCheckPoints() {
    for (eng::Sprite* point : checkPoints_) point->setOpacity(kUnmet);
}

bool ToolTargets::turnDrops(const eng::Node* probe, bool show, int threshold, int& progress) {
    for (eng::Sprite* drop : drops_) {
        // A drop already in the wanted state is skipped, so resting the probe on it adds nothing.
        if (drop->isVisible() == show || !meets(drop, probe)) continue;
        drop->setVisible(show);
        if (++progress >= threshold) return true;
    }
    return false;
}

bool ToolTargets::showDropsMet(const eng::Node* probe, int threshold, int& progress) {
    return turnDrops(probe, true, threshold, progress);
}

bool ToolTargets::wipeDrops(const eng::Node* probe, int threshold, int& progress) {
    return turnDrops(probe, false, threshold, progress);
}

void ToolTargets::showAllDrops() { showDrops(waterDropCount()); }

void ToolTargets::showDrops(int count) {
    for (int k = 1; k <= count && k <= waterDropCount(); ++k) waterDrop(k)->setVisible(true);
}

bool ToolTargets::fillRamp(eng::Node* target, const eng::Node* probe, int step) {
    if (target->getOpacity() > kFillDone || !meets(target, probe)) return false;
    // With step 50, opacity 200 becomes 250, snaps to 255 and returns true; the next move is
    // turned away above, as 255 is over 250.
    target->setOpacity(target->getOpacity() + step);
    if (target->getOpacity() < kFillDone) return false;
    target->setOpacity(255);
    return true;
}

bool ToolTargets::fadeRamp(eng::Node* target, const eng::Node* probe, int step) {
    if (target->getOpacity() < kFadeDone || !meets(target, probe)) return false;
    target->setOpacity(target->getOpacity() - step);
    if (target->getOpacity() > kFadeDone) return false;
    target->setOpacity(0);
    return true;
}

bool ToolTargets::RubSound(eng::Node* limiter, const std::string& sound, float gap) {
    if (limiter->getNumberOfRunningActions() > 0) return false;
    // The delay is the timer: until it ends the limiter has a running action. Any other action on
    // that node holds the sound back too.
    limiter->runAction(eng::Delay(gap));
    eng::Audio::get().playEffect(sound);
    return true;
}

bool ToolTargets::RubParticle(eng::ParticleSystem* particle, float gap) {
    if (particle->getNumberOfRunningActions() > 0) return false;
    particle->runAction(eng::Delay(gap));
    particle->resetSystem();
    return true;
}
