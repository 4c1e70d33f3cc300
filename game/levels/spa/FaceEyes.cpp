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
    eyeBlink_->stopAllActions();
    eyeBlink_->runAction(eng::Forever(
        eng::Seq(eng::Show::create(), eng::Delay(0.2f), eng::Hide::create(), eng::Delay(3))));
}
