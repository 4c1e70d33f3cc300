// The texture cache and sprites' pictures, against real PNG files written
// into a temporary asset folder.
#include "EngineFixture.h"
#include "Pixels.h"
#include "TempAssets.h"

#include <algorithm>
#include <string>

#include "engine/Sprite.h"
#include "engine/Texture.h"

using namespace eng;

namespace {

class TextureTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        TextureCache::get().removeAllTextures();
    }
    void TearDown() override {
        TextureCache::get().removeAllTextures();
        EngineTest::TearDown();
    }

    TempAssets assets{"texture-test", TempAssets::AsAssetRoot};
};

TEST_F(TextureTest, CacheKeepsOneTexturePerFile) {
    std::string path = assets.writePng("MS_Camera_0.png", 4, 4);
    assets.writePng("MS_Camera_2.png", 4, 4);
    auto& cache = TextureCache::get();

    auto byName = cache.addImage("MS_Camera_0.png");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(cache.addImage("MS_Camera_0.png"), byName);
    EXPECT_EQ(cache.addImage(path), byName);
    EXPECT_EQ(cache.addImage(assets.dir().string() + "//MS_Camera_0.png"), byName);
    EXPECT_EQ(cache.find("MS_Camera_0.png"), byName);
    EXPECT_NE(cache.addImage("MS_Camera_2.png"), byName);
}

TEST_F(TextureTest, PixelsArePremultipliedOnLoad) {
    struct Case {
        Rgba file;
        uint32_t argb;
    };
    const Case cases[] = {
        {{255, 0, 0, 255}, 0xffff0000u},
        {{255, 0, 0, 128}, 0x80800000u},
        {{200, 100, 50, 128}, 0x80643219u},
        {{10, 20, 30, 0}, 0x00000000u},
    };
    int i = 0;
    for (auto& c : cases) {
        std::string name = "px" + std::to_string(i++) + ".png";
        assets.writePng(name, 2, 2, c.file);
        auto t = TextureCache::get().addImage(name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->pixels()[3], c.argb) << name;
    }
}

TEST_F(TextureTest, RemoveAllKeepsPicturesInUseAndTheNextLoadReadsTheFileAgain) {
    assets.writePng("Corvalin_PS.png", 10, 20, {0, 0, 255, 255});
    auto shown = Sprite::create("Corvalin_PS.png");
    assets.writePng("Corvalin_PS.png", 30, 40, {0, 255, 0, 255});

    EXPECT_EQ(Sprite::create("Corvalin_PS.png")->getContentSize(), Size(10, 20)) << "cached until purged";
    TextureCache::get().removeAllTextures();

    auto fresh = Sprite::create("Corvalin_PS.png");
    EXPECT_EQ(fresh->getContentSize(), Size(30, 40));
    EXPECT_EQ(fresh->getTexture()->pixels()[0], 0xff00ff00u);
    // The sprite made before the purge still has its whole picture.
    ASSERT_NE(shown->getTexture(), nullptr);
    EXPECT_EQ(shown->getTexture()->size(), Size(10, 20));
    EXPECT_EQ(shown->getTexture()->pixels()[10 * 20 - 1], 0xff0000ffu);
    EXPECT_EQ(shown->getContentSize(), Size(10, 20));
}

TEST_F(TextureTest, RemoveUnusedDropsOnlyTexturesNoNodeHolds) {
    assets.writePng("held.png", 8, 8);
    assets.writePng("loose.png", 8, 8);
    auto sprite = Sprite::create("held.png");
    Texture* held = sprite->getTexture();
    TextureCache::get().addImage("loose.png");

    TextureCache::get().removeUnusedTextures();
    EXPECT_EQ(TextureCache::get().find("held.png"), held);
    EXPECT_EQ(TextureCache::get().find("loose.png"), nullptr);

    assets.writePng("loose.png", 16, 4);
    EXPECT_EQ(TextureCache::get().addImage("loose.png")->size(), Size(16, 4));
    EXPECT_EQ(TextureCache::get().addImage("held.png"), held);
}

TEST_F(TextureTest, RetexturedSpriteTakesTheNewPictureAndKeepsEverythingElse) {
    assets.writePng("SettingItem3.png", 10, 20);
    assets.writePng("SettingItem4.png", 30, 40);
    auto scene = runEmptyScene();
    auto s = Sprite::create("SettingItem3.png");
    scene->addChild(s, 4, 1);
    s->setPosition(100, 200);
    s->setAnchorPoint({0.5f, 1});
    s->setScale(2, 0.5f);
    s->setRotationX(10);
    s->setRotationY(20);
    s->setOpacity(254);
    s->setFlippedX(true);
    s->setFlippedY(true);
    s->setVisible(false);
    s->setColor({1, 2, 3});
    s->setName("musicItem");

    s->setTexture("SettingItem4.png");

    EXPECT_EQ(s->getContentSize(), Size(30, 40));
    EXPECT_EQ(s->getFileName(), "SettingItem4.png");
    EXPECT_EQ(s->getPosition(), Vec2(100, 200));
    EXPECT_EQ(s->getAnchorPoint(), Vec2(0.5f, 1));
    EXPECT_EQ(s->getScaleX(), 2);
    EXPECT_EQ(s->getScaleY(), 0.5f);
    EXPECT_EQ(s->getRotationX(), 10);
    EXPECT_EQ(s->getRotationY(), 20);
    EXPECT_EQ(s->getOpacity(), 254);
    EXPECT_TRUE(s->isFlippedX());
    EXPECT_TRUE(s->isFlippedY());
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(s->getColor(), (Color3B{1, 2, 3}));
    EXPECT_EQ(s->getTag(), 1);
    EXPECT_EQ(s->getName(), "musicItem");
    EXPECT_EQ(s->getLocalZOrder(), 4);

    s->setScale(1);
    s->setRotation(0);
    EXPECT_EQ(s->getBoundingBox(), Rect(85, 160, 30, 40)) << "the box follows the new picture";
}

TEST_F(TextureTest, PictureThatCannotBeReadGivesNoSpriteAndOneError) {
    std::string good = assets.writePng("good.png", 4, 4);
    std::string truncated = readText(good);
    truncated.resize(truncated.size() / 2);
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"missing", (assets.dir() / "Corvalin_PS.png").string()},
        {"not a picture", assets.writeFile("garbage.png", "this is not a png file")},
        {"empty", assets.writeFile("empty.png", "")},
        {"cut short", assets.writeFile("short.png", truncated)},
        {"a folder", assets.dir().string()},
    };
    for (auto& c : cases) {
        records.clear();
        EXPECT_EQ(Sprite::createFromPath(c.path), nullptr) << c.what;
        auto errs = errorMessages();
        ASSERT_EQ(errs.size(), 1u) << c.what;
        EXPECT_NE(errs[0].find(c.path), std::string::npos) << c.what << ": " << errs[0];
    }
    auto ok = Sprite::createFromPath(good);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->getContentSize(), Size(4, 4));
}

TEST_F(TextureTest, MissingAssetIsReportedOnceAndShowsThePlaceholder) {
    assets.writeFile("garbage.png", "not a png");
    auto a = Sprite::create("sv_move_tool_7_1.png");
    auto b = Sprite::create("sv_move_tool_7_1.png");
    auto c = Sprite::create("garbage.png");
    auto retextured = Sprite::create();
    retextured->setTexture("sv_move_tool_7_1.png");

    auto errs = errorMessages();
    ASSERT_EQ(errs.size(), 2u);
    EXPECT_NE(errs[0].find("sv_move_tool_7_1.png"), std::string::npos) << errs[0];
    EXPECT_NE(errs[1].find("garbage.png"), std::string::npos) << errs[1];
    for (Sprite* s : {a.get(), b.get(), c.get(), retextured.get()}) {
        ASSERT_NE(s->getTexture(), nullptr);
        EXPECT_GT(s->getContentSize().width, 0);
        EXPECT_GT(s->getContentSize().height, 0);
    }
}

TEST_F(TextureTest, SpriteWithoutPictureHasNoSize) {
    auto guard = Sprite::create();
    EXPECT_EQ(guard->getTexture(), nullptr);
    EXPECT_EQ(guard->getContentSize(), Size(0, 0));
    EXPECT_EQ(guard->getAnchorPoint(), Vec2(0.5f, 0.5f));
}

// A picture wholly clear (a file, or one made transparent) keeps no pixels
// until they are asked for, then gives zeros; its size, opacity and box
// of what shows need none. The cache purges and reloads it like any other.
TEST_F(TextureTest, ClearPictureStoresNothingUntilItsPixelsAreAsked) {
    assets.writePng("see_through.png", 70, 45, Rgba{200, 10, 10, 0});
    auto& cache = TextureCache::get();
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load == 0 ? "first load" : "after a purge");
        auto t = cache.addImage("see_through.png");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->width(), 70);
        EXPECT_EQ(t->height(), 45);
        EXPECT_FALSE(t->isOpaque());
        EXPECT_TRUE(t->contentBox().empty());
        EXPECT_TRUE(t->isUnstoredClear());
        if (load == 0) {
            t = nullptr;
            cache.removeUnusedTextures();
            EXPECT_EQ(cache.find("see_through.png"), nullptr);
            continue;
        }
        const uint32_t* pixels = t->pixels();
        EXPECT_EQ(std::count(pixels, pixels + 70 * 45, 0u), 70 * 45);
        EXPECT_FALSE(t->isUnstoredClear());
        EXPECT_TRUE(t->contentBox().empty());
    }

    auto made = make<Texture>(8, 6);
    EXPECT_TRUE(made->isUnstoredClear());
    made->pixels()[2 * 8 + 3] = 0x80402010u;
    made->touch({3, 2, 4, 3});
    EXPECT_FALSE(made->isUnstoredClear());
    EXPECT_EQ(made->contentBox(), (PixelBox{3, 2, 4, 3}));
}

}  // namespace
