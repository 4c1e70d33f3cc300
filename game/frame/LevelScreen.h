// The level map: a vertically scrolling path with one house per level. A tap
// on house n sets WhichLevel and starts that level 0.4 s later; Home goes
// back to the title screen. Every level is open; the map keeps no progress
// beyond the scroll offset of the last house tap.
#pragma once

#include <array>

#include "engine/EventDispatcher.h"
#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"
#include "frame/LevelTable.h"

class LevelScreen : public eng::Layer {
public:
    static constexpr int kHouseTagBase = 1000;
    // A touch that moves this far or more was a drag of the map, not a tap.
    static constexpr float TapSlop = 10;

    static eng::Ptr<eng::Scene> createScene();
    static eng::Ptr<LevelScreen> create();

    // The ad calls that come with starting a level from the map, then the
    // level table with WhichLevel. True when the scene is being replaced.
    static bool ReplaceScene();

    bool init();
    bool onTouchesBegan(eng::Touch* touch);
    void onTouchesMoved(eng::Touch* touch);
    void onTouchesEnded(eng::Touch* touch);

    // While the background runs an action, touches do nothing.
    bool isLocked() const;
    eng::ScrollView* mapView() const { return mapScroll; }
    eng::Sprite* house(int n) const { return levelHouse[n]; }
    eng::Sprite* home() const { return homeButton; }

private:
    void LockInput(float seconds);
    void startIntroGlide();
    void selectHouse(int n);

    eng::Vec2 touchPoint;
    eng::Vec2 touchStart;
    eng::Layer* gameLayer = nullptr;
    std::array<eng::Sprite*, 6> mapStrip{};  // 1..5; [1] is the background
    eng::Sprite* background = nullptr;
    eng::Sprite* homeButton = nullptr;
    eng::Sprite* mapFrame = nullptr;
    std::array<eng::Sprite*, kLastLevel + 1> levelHouse{};  // 1..21
    std::array<eng::Sprite*, kLastLevel + 1> houseName{};
    eng::ScrollView* mapScroll = nullptr;
    eng::Size viewSize;
    eng::ParticleSystem* houseBurst = nullptr;
    std::array<eng::ParticleSystem*, kLastLevel + 1> houseSparkle{};
};
