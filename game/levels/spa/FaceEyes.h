// The eyes of a face scene: the closed-eyes picture blinks while the eyes
// are free and holds them shut while a tool near the eyes is in use; where
// the face has a moving eyeball, it follows the finger a little and looks
// straight ahead again when the finger lifts.
#pragma once

#include <string>

#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Types.h"

class FaceEyes {
public:
    // The eyeball follows the finger by this share of its movement.
    static constexpr float kFollowShare = 0.005f;

    FaceEyes(eng::Node* parent, const std::string& image, eng::Vec2 at, int z);
    FaceEyes(const FaceEyes&) = delete;
    FaceEyes& operator=(const FaceEyes&) = delete;

    // Eyes held shut.
    void EyeBlickClose();
    // Blinking again: shown 0.2 s every 3.2 s.
    void ResetEyeBlick();

    // The level's eyeball; where it stands now is where it looks home to.
    void followWith(eng::Node* eyeBall);
    // One move of the finger by `touchDelta`.
    void follow(eng::Vec2 touchDelta);
    // The finger lifted: the eyeball back home.
    void lookHome();

    eng::Sprite* eyeBlink() const { return eyeBlink_; }
    eng::Node* eyeBall() const { return eyeBall_; }

private:
    eng::Sprite* eyeBlink_;
    eng::Node* eyeBall_ = nullptr;
    eng::Vec2 eyeBallHome_;
};
