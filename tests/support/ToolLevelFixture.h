// Fixtures for the tool levels and their pieces: a phone-sized screen,
// touches given in game-layer points, and looks into the recorded sounds
// and analytics events.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <variant>

#include "GameFixture.h"
#include "engine/Director.h"
#include "engine/Png.h"
#include "engine/SoftwareRenderer.h"
#include "frame/AppDelegate.h"
#include "levels/spa/ToolScene.h"
#include "platform/JavaStandIn.h"

// Draws the running scene in software and saves it as `file` under the
// temp folder's shot directory, for a person to look at.
inline void expectShotSaved(const std::string& file) {
    eng::SoftwareRenderer renderer;
    eng::Director::get().setRenderer(&renderer);
    eng::Director::get().drawScene();
    const eng::Canvas* frame = renderer.frame();
    ASSERT_NE(frame, nullptr);
    std::filesystem::path out = std::filesystem::temp_directory_path() / "wedding-loader-shots";
    std::filesystem::create_directories(out);
    std::string why;
    EXPECT_TRUE(eng::png::save(*frame, (out / file).string(), &why)) << why;
}

// A phone-sized screen with the Java stand-in, as the game runs on.
class PhoneGameTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        platform::JavaStandIn::install();
        director().setFrameSize({640, 1136});
        AppDelegate::fitScreen();
    }
    bool logged(const std::string& name) const {
        for (auto& r : records)
            if (r.ev == "event")
                if (auto* f = r.field("name"); f && f->toJson() == eng::jsonEscape(name)) return true;
        return false;
    }
};

// A running scene holding one empty layer, for one piece of a level alone.
class LayerTest : public PhoneGameTest {
protected:
    void SetUp() override {
        PhoneGameTest::SetUp();
        auto scene = eng::Scene::create();
        auto content = eng::Layer::create();
        layer = content.get();
        scene->addChild(content);
        runScene(scene);
    }

    eng::Layer* layer = nullptr;
};

// Touches on a running level, in its game layer's points.
class ToolTouchTest : public PhoneGameTest {
protected:
    void touch(eng::TouchPhase phase, eng::Vec2 content) {
        director().queueTouch(phase,
                              director().convertToUI(touchedLevel->getGameLayer()->convertToWorldSpace(content)));
        frames(1);
    }
    void tap(eng::Vec2 p) {
        touch(eng::TouchPhase::Began, p);
        touch(eng::TouchPhase::Ended, p);
    }
    // n moves around p, one unit apart so each is a real move.
    void rub(eng::Vec2 p, int n) {
        for (int i = 0; i < n; ++i) touch(eng::TouchPhase::Moved, {p.x + float(i % 2), p.y});
    }

    LevelScene* touchedLevel = nullptr;
};

// Whether a tool burst runs and every running one stands at `p` (the pink
// stars of one pattern 30 above it), in the bursts' parent's points.
inline bool toolBurstAt(const CompletionBursts& b, eng::Vec2 p) {
    int running = 0;
    for (eng::ParticleSystem* s : {b.goldStars(), b.pinkStars(), b.ring(), b.confetti()}) {
        if (!s->isActive()) continue;
        ++running;
        eng::Vec2 at = s->getPosition();
        bool above = s == b.pinkStars() && at == p + eng::Vec2{0, 30};
        if (at != p && !above) return false;
    }
    return running > 0;
}

// Where `node` comes in its parent's drawing order (0 first), -1 for none.
inline int drawingIndex(const eng::Node* node) {
    const auto& siblings = node->getParent()->getChildren();
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == node) return int(i);
    return -1;
}

// Jumps straight to a tool, as if the tools before it were done.
template <class Level>
class JumpingLevel : public Level {
public:
    void jumpTo(int tool, int stage) {
        this->currentTool = tool;
        this->toolStage = stage;
        this->progressCount = 0;
        this->ToolEnter();
        this->scheduleOnce([this](float) { this->WhichToolOpen(); }, 2, "WhichToolOpen");
    }
    // The held tool's count, as if it had got that far.
    void setProgress(int n) { this->progressCount = n; }
};

// Level At running on a phone, touched in its game layer's points.
template <class At>
class LevelTest : public ToolTouchTest {
protected:
    void SetUp() override {
        ToolTouchTest::SetUp();
        rebuild();
    }
    // A fresh level in place of the one running, for a table of cases that
    // each start from the level's beginning.
    void rebuild() {
        auto scene = LevelScene::createLevelScene<At>();
        ASSERT_NE(scene, nullptr);
        level = static_cast<At*>(scene->getChildren().front().get());
        touchedLevel = level;
        runScene(scene);
    }

    At* level = nullptr;
};

// Level At (a tool level that can jump to a tool) running on a phone.
template <class At>
class ToolLevelTest : public LevelTest<At> {
protected:
    using LevelTest<At>::level;
    using LevelTest<At>::seconds;
    using LevelTest<At>::records;

    // Starts tool `tool` at `stage` once the opening has played, with the
    // records cleared.
    void startAt(int tool, int stage) {
        seconds(2);
        level->jumpTo(tool, stage);
        seconds(2.5);
        records.clear();
    }
    eng::Vec2 slot(int t) const { return level->toolSpec(t)->slot; }
};
