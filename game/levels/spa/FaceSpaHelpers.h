// Small helpers the two face spas share: effects, design points and
// numbered image names.
#pragma once

#include <string>

#include "engine/Audio.h"
#include "engine/Types.h"
#include "frame/Placement.h"

namespace face_spa {

inline void play(const std::string& sound) { eng::Audio::get().playEffect(sound); }
inline void stopEffects() { eng::Audio::get().stopAllEffects(); }
inline eng::Vec2 design(eng::Vec2 p) { return designPoint(p.x, p.y); }
inline eng::Vec2 design(float x, float y) { return designPoint(x, y); }
// `pattern` with its "%d" replaced by k.
inline std::string numbered(const char* pattern, int k) {
    std::string name = pattern;
    return name.replace(name.find("%d"), 2, std::to_string(k));
}

}  // namespace face_spa
