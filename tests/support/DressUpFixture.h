// A dress-up level (an item-selection scene with its side panel) running on
// a phone: fresh visits, taps on the list's items and on the category
// thumbnails, and presses on the scene layer's buttons.
#pragma once

#include <string>

#include "ToolLevelFixture.h"
#include "frame/AdNetworkBridge.h"
#include "frame/Globals.h"
#include "levels/dressup/ItemSelectionScene.h"

template <class Level>
class DressUpTest : public ToolTouchTest {
protected:
    void SetUp() override {
        ToolTouchTest::SetUp();
        registerRewardNatives();
        LockManage = false;  // no badges unless a test asks for them
    }

    // A fresh visit, `settle` seconds on (by default past its opening); the
    // records of the build are kept when `keepRecords`.
    void start(bool keepRecords = false, double settle = -1) {
        auto scene = LevelScene::createLevelScene<Level>();
        ASSERT_TRUE(scene);
        level = static_cast<Level*>(scene->getChildren().front().get());
        touchedLevel = level;
        runScene(scene);
        seconds(settle < 0 ? openingSeconds : settle);
        if (!keepRecords) records.clear();
    }

    SidePanel& panel() const { return level->sidePanel(); }
    eng::Layer* game() const { return level->getGameLayer(); }

    // The game-layer point of a node's centre as it stands now.
    eng::Vec2 centreOf(eng::Node* n) const {
        eng::Size s = n->getContentSize();
        return game()->convertToNodeSpace(n->convertToWorldSpace({s.width / 2, s.height / 2}));
    }
    // Scrolls the list so that item k sits in the middle of the window.
    void scrollTo(int k) {
        float y = panel().thumb(k)->getPositionY();
        panel().list()->setContentOffset({0, -(y - SidePanel::kViewHeight / 2)});
    }
    void tapItem(int k) {
        scrollTo(k);
        tap(centreOf(panel().thumb(k)));
    }
    void tapCategory(int c) { tap(centreOf(level->categoryThumb(c))); }
    // A category tap, then the wait for its lock.
    void chooseCategory(int c) {
        tapCategory(c);
        seconds(2.1);
    }
    // Item k of category c tapped, then the wait for the flight and the lock.
    void apply(int c, int k) {
        if (level->getCurrentCategory() != c) chooseCategory(c);
        tapItem(k);
        seconds(1.6);
    }
    // A touch on a point of the whole screen (a button of the scene layer).
    void touchWorld(eng::TouchPhase phase, eng::Vec2 world) {
        director().queueTouch(phase, director().convertToUI(world));
        frames(1);
    }
    void press(eng::Node* button) {
        eng::Size s = button->getContentSize();
        eng::Vec2 world = button->convertToWorldSpace({s.width / 2, s.height / 2});
        touchWorld(eng::TouchPhase::Began, world);
        touchWorld(eng::TouchPhase::Ended, world);
    }
    const std::string& layerImage(int c) const { return level->itemLayer(c)->getFileName(); }
    eng::Sprite* badge(int c, int k) const { return level->locks().badge(c, k); }

    // How long a fresh visit runs before a test goes on.
    double openingSeconds = 1.3;
    Level* level = nullptr;
};
