// Small helpers every level uses: effects, design points, numbered image
// names, 1-based rows of nodes, sprites, particle systems and node centres.
// Levels write `using namespace level_helpers;` or name what they use.
#pragma once

#include <iterator>
#include <string>
#include <type_traits>

#include "engine/Action.h"
#include "engine/Audio.h"
#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "engine/Sprite.h"
#include "engine/Types.h"
#include "frame/Placement.h"

namespace level_helpers {

inline void play(const std::string& sound) { eng::Audio::get().playEffect(sound); }
inline void stopEffects() { eng::Audio::get().stopAllEffects(); }
inline eng::Vec2 design(eng::Vec2 p) { return designPoint(p.x, p.y); }
inline eng::Vec2 design(float x, float y) { return designPoint(x, y); }
// A rectangle whose corner is a design point; its size stays in content units.
inline eng::Rect design(const eng::Rect& r) {
    eng::Vec2 corner = design(r.origin);
    return {corner.x, corner.y, r.size.width, r.size.height};
}
// `pattern` with its first "%d" replaced by k; a pattern without one is
// returned as it is.
inline std::string numbered(const std::string& pattern, int k) {
    std::string name = pattern;
    size_t at = name.find("%d");
    if (at == std::string::npos) return name;
    return name.replace(at, 2, std::to_string(k));
}
// The tapping hand's two pictures, half a second each, for ever; run it on a
// "head_click1.png" sprite.
inline eng::Ptr<eng::Action> tapHandAnimation() {
    return eng::Forever(eng::Animate::create({"head_click1.png", "head_click2.png"}, 0.5f));
}

// Entry k (1-based) of a row of nodes; nullptr outside the row.
template <class Row>
auto at(const Row& row, int k) -> std::remove_cvref_t<decltype(row[0])> {
    return k >= 1 && k <= int(std::size(row)) ? row[size_t(k - 1)] : nullptr;
}
// A sprite of `image` at `where` (a point of `parent`), added at z.
inline eng::Sprite* addSprite(eng::Node* parent, const std::string& image, eng::Vec2 where, int z = 0) {
    auto sprite = eng::Sprite::create(image);
    sprite->setPosition(where);
    parent->addChild(sprite.get(), z);
    return sprite.get();
}
// A particle system of `file` at `where` (a point of `parent`), added at z,
// emitting from the start when `running`, else waiting to be restarted.
inline eng::ParticleSystem* addParticle(eng::Node* parent, const std::string& file, eng::Vec2 where, int z,
                                        bool running = true) {
    auto system = eng::ParticleSystem::create(file);
    system->setPosition(where);
    parent->addChild(system.get(), z);
    if (running) system->resetSystem();
    else system->stopSystem();
    return system.get();
}
// The centre of `node` in its own space, where its children centre on it.
inline eng::Vec2 centreOf(const eng::Node* node) {
    eng::Size size = node->getContentSize();
    return {size.width / 2, size.height / 2};
}

}  // namespace level_helpers
