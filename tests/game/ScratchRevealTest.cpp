// The scratch-off reveal: where the stamps of a stroke go, what the snapshot
// draws, the erase itself (with a picture of the mask after a stroke) and
// the ad scale around off-screen drawing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "GameFixture.h"
#include "Pixels.h"
#include "engine/Png.h"
#include "engine/Sprite.h"
#include "engine/Store.h"
#include "frame/Globals.h"
#include "levels/spa/ScratchReveal.h"

namespace {

using eng::Vec2;

TEST(ScratchStamps, OneStampPerWholeUnitFromTheLastPointPlusTheOffset) {
    struct Case {
        Vec2 last, cur;
        size_t stamps;
    };
    const Vec2 offset{0, 100};
    for (const Case& c : {Case{{100, 300}, {110.7f, 300}, 10}, Case{{100, 300}, {102, 300}, 0},
                          Case{{100, 300}, {101.2f, 301.2f}, 0}, Case{{50, 50}, {50, 52.5f}, 2},
                          Case{{0, 0}, {30, 40}, 50}}) {
        SCOPED_TRACE(c.cur.x);
        auto points = ScratchReveal::stampPoints(c.last, c.cur, offset);
        ASSERT_EQ(points.size(), c.stamps);
        if (points.empty()) continue;
        EXPECT_FLOAT_EQ(points.front().x, c.last.x + offset.x);
        EXPECT_FLOAT_EQ(points.front().y, c.last.y + offset.y);
        // Evenly one unit apart along the stroke.
        if (points.size() > 1) {
            float dx = points[1].x - points[0].x, dy = points[1].y - points[0].y;
            EXPECT_NEAR(dx * dx + dy * dy, 1, 1e-4);
        }
    }
}

class ScratchRevealTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        scene = eng::Scene::create();
        auto content = eng::Layer::create();
        layer = content.get();
        scene->addChild(content);
        runScene(scene);
        reveal = std::make_unique<ScratchReveal>(layer, 2);

        // An opaque face to photograph, a second one hidden.
        auto face = eng::Sprite::createWithTexture(solid(300, 300, kRed).get());
        face->setPosition(320, 568);
        layer->addChild(face);
        auto hidden = eng::Sprite::createWithTexture(solid(100, 100, kBlue).get());
        hidden->setPosition(100, 100);
        hidden->setVisible(false);
        layer->addChild(hidden);
        before = {face.get(), hidden.get()};
    }
    const eng::Canvas& mask() { return reveal->maskTexture()->canvas(); }

    eng::Ptr<eng::Scene> scene;
    eng::Layer* layer = nullptr;
    std::unique_ptr<ScratchReveal> reveal;
    std::vector<eng::Node*> before;
};

TEST_F(ScratchRevealTest, TheSnapshotDrawsTheVisibleListThenRevealsAndTheStrokeErasesIt) {
    bool revealed = false;
    reveal->VisitMask(before, [&] { revealed = true; });
    EXPECT_TRUE(revealed);
    EXPECT_TRUE(reveal->snapshotTaken);
    EXPECT_TRUE(near(at(mask(), 320, 568), kRed));
    EXPECT_TRUE(near(at(mask(), 100, 100), kClear));  // the hidden node drew nothing

    // A stroke across the face, 100 above the finger.
    reveal->startStroke({220, 468});
    EXPECT_EQ(reveal->BrushStroke({420, 468}, {0, 100}), 200);
    EXPECT_EQ(at(mask(), 320, 568).a, 0);
    EXPECT_TRUE(near(at(mask(), 320, 660), kRed));  // beyond the brush
    EXPECT_TRUE(near(at(mask(), 320, 468), kRed));  // under the finger, not the offset

    std::filesystem::path dir = dataDir;
    if (const char* shots = std::getenv("WEDDING_SHOTS")) dir = shots;
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(eng::png::save(mask(), (dir / "scratch_mask_after_stroke.png").string()));

    reveal->clear();
    EXPECT_TRUE(near(at(mask(), 320, 660), kClear));
}

TEST_F(ScratchRevealTest, ShortMovesEraseNothingAndAreNotCarriedOver) {
    reveal->VisitMask(before, nullptr);
    reveal->startStroke({320, 468});
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(reveal->BrushStroke({320 + 1.5f * float(i), 468}, {0, 100}), 0);
        EXPECT_FLOAT_EQ(reveal->brushLast.x, 320 + 1.5f * float(i));
    }
    EXPECT_TRUE(near(at(mask(), 325, 568), kRed));
}

TEST_F(ScratchRevealTest, TheAdScaleGoesBackOnOnlyWhenItIsARealSquash) {
    struct Case {
        float stored;
        float sceneScaleY;
    };
    for (const Case& c : {Case{1, 1}, Case{0.8f, 0.8f}, Case{0, 1}, Case{-2, 1}, Case{5, 1}}) {
        SCOPED_TRACE(c.stored);
        eng::Store::get().setFloat("AdScale", c.stored);
        scene->setScaleY(1);
        reveal->VisitMask(before, nullptr);
        EXPECT_FLOAT_EQ(scene->getScaleY(), c.sceneScaleY);
        scene->setScaleY(1);
        reveal->startStroke({0, 0});
        reveal->BrushStroke({10, 0}, {0, 0});
        EXPECT_FLOAT_EQ(scene->getScaleY(), c.sceneScaleY);
    }
}

TEST_F(ScratchRevealTest, TheSnapshotUsesEachNodesOwnPlaceAsIfTheLayerSatAtTheOrigin) {
    // The layer stands where a wide screen puts it; the face is half size.
    GameLayerPositionX = 40;
    layer->setPosition(40, 0);
    before.front()->setScale(0.5f);  // covers x 245 to 395
    reveal->VisitMask(before, nullptr);
    EXPECT_EQ(layer->getPosition(), (Vec2{40, 0}));
    EXPECT_TRUE(near(at(mask(), 250, 568), kRed));
    EXPECT_TRUE(near(at(mask(), 390, 568), kRed));
    EXPECT_TRUE(near(at(mask(), 240, 568), kClear));
    EXPECT_TRUE(near(at(mask(), 420, 568), kClear));  // not shifted by the layer's place
}

}  // namespace
