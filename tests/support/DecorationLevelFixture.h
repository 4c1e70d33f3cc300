// A decoration level running on a phone: its table as built, and the
// sounds of its taps and bursts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VariantLevelFixture.h"

// What a level's table must come to once it is built.
struct ExpectedTable {
    using Vec2 = eng::Vec2;
    // The vectors hold one entry per category, category 1 at index 0. All must be as long as
    // `variants`, the only one whose length is checked.
    std::string analyticsName;
    std::vector<int> variants;
    Vec2 panelAt;
    int panelZ;
    float contentWidth;
    float firstX, stepX;
    std::vector<Vec2> layerAt;
    std::vector<int> layerZ;
    std::vector<std::string> startImage;
    std::vector<bool> startShown;
};

// Categories count from 1 and the vectors from 0, hence the k - 1 throughout.
inline void expectTable(VariantScene* level, const ExpectedTable& e) {
    EXPECT_EQ(level->analyticsName(), e.analyticsName);
    // An ASSERT, since the loop below indexes by category and must not run past a shorter table.
    ASSERT_EQ(level->categories(), int(e.variants.size()));
    ThumbStrip& strip = level->strip();
    EXPECT_EQ(strip.panel()->getFileName(), "CardDeco_BottomPanel.png");
    EXPECT_EQ(strip.panel()->getPosition(), e.panelAt);
    EXPECT_EQ(strip.panel()->getLocalZOrder(), e.panelZ);
    EXPECT_EQ(strip.view()->getPosition(), (eng::Vec2{35, -40}));
    float h = strip.panel()->getContentSize().height;
    EXPECT_EQ(strip.view()->getViewSize(), (eng::Size{502, h}));
    EXPECT_EQ(strip.view()->getContentSize(), (eng::Size{e.contentWidth, h}));
    // The strip starts scrolled to its right end: content 702 wide in the 502 window gives an
    // offset of -200.
    EXPECT_EQ(strip.view()->getContentOffset(), (eng::Vec2{502 - e.contentWidth, 0}));
    for (int k = 1; k <= level->categories(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(level->cycle().count(k), e.variants[size_t(k - 1)]);
        // Thumbs are evenly spaced: with firstX 60 and stepX 110, the third sits at x = 280.
        EXPECT_EQ(strip.thumb(k)->getPosition(), (eng::Vec2{e.firstX + e.stepX * float(k - 1), h / 2 - 20}));
        eng::Sprite* layer = level->itemLayer(k);
        EXPECT_EQ(layer->getPosition(), e.layerAt[size_t(k - 1)]);
        EXPECT_EQ(layer->getLocalZOrder(), e.layerZ[size_t(k - 1)]);
        EXPECT_EQ(layer->getFileName(), e.startImage[size_t(k - 1)]);
        EXPECT_EQ(layer->isVisible(), e.startShown[size_t(k - 1)]);
        EXPECT_EQ(layer->getOpacity(), 254);
    }
}

// File names by category and variant, both as written in the name: stem "Hat" with {3, 1} gives
// "Hat1_3.png" and "Hat2_1.png".
inline std::vector<std::string> images(const std::string& stem, std::vector<int> variants) {
    std::vector<std::string> out;
    for (size_t k = 1; k <= variants.size(); ++k)
        out.push_back(stem + std::to_string(k) + "_" + std::to_string(variants[k - 1]) + ".png");
    return out;
}

// The base depends on Level, so its members are not found by plain name; the using lines bring
// `level` and `plays` into reach.
template <class Level>
class DecorationTest : public VariantLevelTest<Level> {
protected:
    using VariantLevelTest<Level>::level;
    using VariantLevelTest<Level>::plays;
    int clicks() const { return plays("click_btn.mp3"); }
    int bursts() const { return plays("PARTICLE1.mp3"); }
};

