// A running scene holding a level layer whose own touch listener notes what
// it hears ("began", "moved", "ended"), for testing what the nodes above it
// let through.
#pragma once

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/EventDispatcher.h"
#include "engine/Node.h"

class LevelListenerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        eng::Scene* scene = runEmptyScene();
        level = eng::Layer::create();
        auto listener = eng::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](eng::Touch*) { levelHeard.push_back("began"); return true; };
        listener->onTouchMoved = [this](eng::Touch*) { levelHeard.push_back("moved"); };
        listener->onTouchEnded = [this](eng::Touch*) { levelHeard.push_back("ended"); };
        director().eventDispatcher().addListenerWithSceneGraphPriority(listener.get(), level.get());
        scene->addChild(level);
    }

    // One finger's touch at `point`, in the phase given.
    void touch(eng::TouchPhase phase, eng::Vec2 point) {
        director().eventDispatcher().dispatchTouch(phase, 0, point, point);
    }

    eng::Ptr<eng::Layer> level;
    std::vector<std::string> levelHeard;
};
