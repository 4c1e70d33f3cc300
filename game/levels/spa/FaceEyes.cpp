/*
 * Blinks a closed-eyes picture in a loop or holds it on screen, and shifts an optional eyeball by
 * a fraction of the finger's movement.
 */
#include "levels/spa/FaceEyes.h"

#include "engine/Action.h"
#include "frame/Placement.h"

FaceEyes::FaceEyes(eng::Node* parent, const std::string& image, eng::Vec2 at, int z) {
    auto eyes = eng::Sprite::create(image);
    eyes->setPosition(designPoint(at.x, at.y));
    parent->addChild(eyes, z);
    eyeBlink_ = eyes.get();
    ResetEyeBlick();
}

void FaceEyes::EyeBlickClose() {
    eyeBlink_->stopAllActions();
    eyeBlink_->setVisible(true);
}

void FaceEyes::ResetEyeBlick() {
    // Stopping the old loop first keeps repeated calls from running two blinks at once.
    eyeBlink_->stopAllActions();
    eyeBlink_->runAction(eng::Forever(
        eng::Seq(eng::Show::create(), eng::Delay(0.2f), eng::Hide::create(), eng::Delay(3))));
}

void FaceEyes::followWith(eng::Node* eyeBall) {
    eyeBall_ = eyeBall;
    if (eyeBall_) eyeBallHome_ = eyeBall_->getPosition();
}

void FaceEyes::follow(eng::Vec2 touchDelta) {
    if (!eyeBall_) return;
    // A finger move of 100 units shifts the eyeball by 0.5.
    eyeBall_->setPosition(eyeBall_->getPosition() + touchDelta * kFollowShare);
}

void FaceEyes::lookHome() {
    if (eyeBall_) eyeBall_->setPosition(eyeBallHome_);
}
