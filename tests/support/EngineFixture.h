// A fresh director for each test, stepped one frame (1/60 s) at a time, and
// a capture of every trace record.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Trace.h"

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Director::get().reset();
        eng::trace::resetOnce();
        eng::trace::setSink([this](const eng::TraceRecord& r) { records.push_back(r); });
    }
    void TearDown() override {
        eng::Director::get().reset();
        eng::trace::setSink(nullptr);
    }

    eng::Director& director() { return eng::Director::get(); }

    // Makes `scene` the running scene (it enters at the end of one frame).
    eng::Scene* runScene(eng::Ptr<eng::Scene> scene) {
        director().runWithScene(scene);
        director().mainLoop();
        return scene.get();
    }
    eng::Scene* runEmptyScene() { return runScene(eng::Scene::create()); }

    // One frame as the host steps it: the audio clock, then the director.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            eng::Audio::get().advance(eng::kFrameSeconds);
            director().mainLoop();
        }
    }
    // Runs round(seconds * 60) frames.
    void seconds(double s) { frames(int(s * 60 + 0.5)); }

    int errorCount() const {
        int n = 0;
        for (auto& r : records) n += r.ev == "error";
        return n;
    }
    // The message of each error record, in order.
    std::vector<std::string> errorMessages() const {
        std::vector<std::string> out;
        for (auto& r : records)
            if (r.ev == "error") out.push_back(std::get<std::string>(r.field("msg")->storage()));
        return out;
    }

    std::vector<eng::TraceRecord> records;
};
