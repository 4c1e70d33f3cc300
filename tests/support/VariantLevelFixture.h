// A variant-cycling level running on a phone: taps on its strip's
// thumbnails wherever the strip stands, and the strip moved by hand.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>

#include "ToolLevelFixture.h"
#include "levels/dressup/VariantScene.h"

template <class Level>
class VariantLevelTest : public LevelTest<Level> {
protected:
    using LevelTest<Level>::level;
    using LevelTest<Level>::records;
    using LevelTest<Level>::seconds;
    using LevelTest<Level>::tap;

    // The middle of thumbnail k as it stands now, in game-layer points.
    eng::Vec2 thumbPoint(int k) const {
        eng::Rect box = level->strip().thumb(k)->getBoundingBox();
        eng::Vec2 world = level->strip().view()->getContainer()->convertToWorldSpace({box.midX(), box.midY()});
        return level->getGameLayer()->convertToNodeSpace(world);
    }
    // Once the opening lock is over, with the records cleared.
    void open() {
        seconds(1.25);
        records.clear();
    }
    // The strip moved at once so that thumbnail k stands in the window.
    void bringIntoView(int k) {
        eng::ScrollView* view = level->strip().view();
        float viewX = view->getViewSize().width / 2;
        float x = level->strip().thumb(k)->getPositionX();
        float far = level->strip().farEnd().x;
        view->setContentOffset({std::clamp(viewX - x, far, 0.0f), 0});
    }
    // A tap on thumbnail k, brought into view first.
    void tapThumb(int k) {
        bringIntoView(k);
        tap(thumbPoint(k));
    }
    // Taps on thumbnail k, each once the previous tap's lock is over.
    void tapThumbs(std::initializer_list<int> ks) {
        for (int k : ks) {
            tapThumb(k);
            seconds(level->category(k).tapLock + 0.05);
        }
    }
    // Whether a tool burst runs at `p`, in game-layer points.
    bool burstAt(eng::Vec2 p) const { return toolBurstAt(level->bursts(), p); }
    // The picture category k's layer shows.
    std::string layerImage(int k) const { return level->itemLayer(k)->getFileName(); }
};
