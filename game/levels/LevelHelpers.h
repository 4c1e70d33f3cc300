// Small helpers every level uses: effects, design points, numbered image
// names and 1-based rows of nodes. Levels write `using namespace
// level_helpers;` or name what they use.
#pragma once

#include <iterator>
#include <string>
#include <type_traits>

#include "engine/Action.h"
#include "engine/Audio.h"
#include "engine/Types.h"
#include "frame/Placement.h"

namespace level_helpers {

inline void play(const std::string& sound) { eng::Audio::get().playEffect(sound); }
inline void stopEffects() { eng::Audio::get().stopAllEffects(); }
inline eng::Vec2 design(eng::Vec2 p) { return designPoint(p.x, p.y); }
inline eng::Vec2 design(float x, float y) { return designPoint(x, y); }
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

}  // namespace level_helpers
