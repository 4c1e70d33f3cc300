// The frame every level is built in: its scene, the content layer, the
// background that doubles as the input lock, the HUD, the black strip, the
// listeners and the two opening timers. A level derives from LevelScene,
// names itself with a LevelFrame and builds its own content in
// buildContent(); the frame's touch handlers test the lock, convert the
// touch and hand the point to the level's touch hooks.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Action.h"
#include "engine/EventDispatcher.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "levels/CompletionBursts.h"

class SettingPanel;

// Where a level's own background particles rise: a design point of the
// content layer and a z, at the particle scale S.
struct SparkleSpot {
    eng::Vec2 at;
    int z = 0;
};

// What differs between levels in the frame.
struct LevelFrame {
    std::string className;      // the scene's name in the event log
    std::string analyticsName;  // screen name; with "Start", "End" and "Exit" its events
    std::string backgroundImage;
    // The background's z-order; the sparkles come after it, so at an equal z
    // they draw over it.
    int backgroundZ = 0;
    bool dropsRewardListener = false;  // forget any rewarded-video listener on entry
    int starSparkleZ = 4;
    bool bubbleSparkle = true;  // "DP_BGParticle.plist" beside the stars
    bool checksAdEveryFrame = false;
    bool starSparkle = true;  // "BGStarPart.plist" at (320, 568)
    // The bubbles somewhere else than beside the stars (bubbleSparkle is
    // then not consulted).
    std::optional<SparkleSpot> bubbleSpot = std::nullopt;
};

class LevelScene : public eng::Layer {
public:
    // Every level ignores touches for its first 1.2 s.
    static constexpr float kOpeningLock = 1.2f;
    static constexpr float kToolEnterAt = 1.0f;
    static constexpr float kFirstToolOpensAt = 1.5f;
    // Moves below this y of the content layer are taken as at it.
    static constexpr float kLowestMoveY = 150;
    // Where idle sprites and particles wait, off screen.
    static constexpr eng::Vec2 kParkPoint{100000, 100000};
    // Opacity carries state in every kind of level: 255 the one icon or
    // thumbnail that reacts, 254 one that is set aside, 150 a finished tool.
    static constexpr int kOpacityOpen = 255;
    static constexpr int kOpacityIdle = 254;
    static constexpr int kOpacityUsed = 150;
    // The tag of the icon whose tool the finger holds.
    static constexpr int kTagInHand = 1;
    // How long the level-end burst locks input.
    static constexpr float kLevelEndLock = 0.5f;
    // A touch that ends this far or farther from where it began is a drag,
    // not a tap (in the level layer's units).
    static constexpr float kTapSlop = 10;

    // The little squash and stretch a piece gives as it lands.
    static eng::ActionPtr Squash();

    // A new level layer of type Level, initialised; nullptr when init fails.
    template <class Level>
    static eng::Ptr<Level> createLevel() {
        auto level = eng::make<Level>();
        if (!level->init()) return nullptr;
        return level;
    }
    // A new scene holding a new level layer; nullptr when the level could
    // not be built, so the caller keeps the scene that is running.
    template <class Level>
    static eng::Ptr<eng::Scene> createLevelScene() {
        eng::Ptr<Level> level = createLevel<Level>();
        if (!level) return nullptr;
        auto scene = eng::Scene::create();
        scene->addChild(level);
        return scene;
    }

    LevelScene(const LevelScene&) = delete;
    LevelScene& operator=(const LevelScene&) = delete;
    ~LevelScene() override;

    virtual bool init();

    // The celebrations every kind of level shares; the bursts must have
    // been built (buildBursts) first. Without levelEnd: "PARTICLE1.mp3" and
    // one of the three tool bursts at `pos`, a point of the bursts' parent.
    // With it: "cheer.mp3", a short input lock, the falling stars and the
    // four end bursts (pos plays no part).
    void Tool_Complete_Particle(eng::Vec2 pos, bool levelEnd);
    // The level's end: the end burst, Next allowed, the HUD opened and the
    // "End" event; runs once per visit.
    void LevelComplete();
    bool isLevelCompleted() const { return levelCompleted_; }
    CompletionBursts& bursts() const { return *bursts_; }

    // Runs a delay of `seconds` on the background, then `then` if given;
    // while the background runs any action the level's input is locked.
    void LockInput(float seconds, std::function<void()> then = nullptr);
    bool isInputLocked() const;

    // The listener's handlers: the lock test, the conversion, then the
    // level's touch hooks. A level that needs a different lock rule
    // overrides these and uses isInputLocked() and convertTouch().
    virtual bool onTouchesBegan(eng::Touch* touch);
    virtual void onTouchesMoved(eng::Touch* touch);
    virtual void onTouchesEnded(eng::Touch* touch);
    // A touch the system took away counts as a release.
    virtual void onTouchesCancelled(eng::Touch* touch);
    // The back key does nothing inside a level.
    virtual void onKeyReleased(int code);

    const std::string& analyticsName() const { return frame_.analyticsName; }
    SettingPanel* getSettingPanel() const { return settingPanel; }
    eng::Layer* getGameLayer() const { return gameLayer; }
    eng::Sprite* getBackground() const { return background; }
    eng::Vec2 getTouchPoint() const { return touchPoint; }

protected:
    explicit LevelScene(LevelFrame frame);

    // How a touch that was down came to an end.
    enum class TouchEnd {
        Lifted,     // the finger left the screen: tap tests and letting go
        Cancelled,  // the system took the touch: letting go only, no tap tests
    };

    // The level's own content, built between the background and the black
    // strip.
    virtual void buildContent() {}
    // Builds the completion bursts, once, where the level's content needs
    // them in its drawing order: the tool bursts into `burstParent`, the
    // falling stars into `starParent`, the end bursts into the game layer.
    void buildBursts(eng::Node* burstParent, eng::Node* starParent);
    // Run once, 1.0 s and 1.5 s after init.
    virtual void ToolEnter() {}
    virtual void WhichToolOpen() {}
    // Does nothing; one level polls it every frame.
    void ChackAd() {}

    // p is in the content layer's space; on moves its y is already raised
    // to kLowestMoveY.
    virtual void touchBegan(eng::Vec2) {}
    virtual void touchMoved(eng::Vec2) {}
    virtual void touchEnded(eng::Vec2, TouchEnd) {}

    // Stores the touch in this layer's space as touchPoint and returns it in
    // the content layer's space.
    eng::Vec2 convertTouch(const eng::Touch* touch);

    SettingPanel* settingPanel = nullptr;
    eng::Layer* gameLayer = nullptr;
    eng::Sprite* background = nullptr;
    eng::Vec2 touchPoint;
    int currentTool = 0;
    int toolStage = 0;

private:
    LevelFrame frame_;
    std::unique_ptr<CompletionBursts> bursts_;
    bool levelCompleted_ = false;
};
