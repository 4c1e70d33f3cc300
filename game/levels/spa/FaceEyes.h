// The closed-eyes picture of a face scene: it blinks while the eyes are
// free and holds them shut while a tool near the eyes is in use.
#pragma once

#include <string>

#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Types.h"

class FaceEyes {
public:
    FaceEyes(eng::Node* parent, const std::string& image, eng::Vec2 at, int z);
    FaceEyes(const FaceEyes&) = delete;
    FaceEyes& operator=(const FaceEyes&) = delete;

    // Eyes held shut.
    void EyeBlickClose();
    // Blinking again: shown 0.2 s every 3.2 s.
    void ResetEyeBlick();

    eng::Sprite* eyeBlink() const { return eyeBlink_; }

private:
    eng::Sprite* eyeBlink_;
};
