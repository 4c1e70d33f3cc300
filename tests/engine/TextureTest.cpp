// The texture cache and sprites' pictures, against real PNG files written
// into a temporary asset folder.
#include "EngineFixture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/FileUtils.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

class TextureTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "texture-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        oldRoot = FileUtils::get().assetRoot();
        FileUtils::get().setAssetRoot(dir.string());
        TextureCache::get().removeAllTextures();
    }
    void TearDown() override {
        TextureCache::get().removeAllTextures();
        FileUtils::get().setAssetRoot(oldRoot);
        fs::remove_all(dir);
        EngineTest::TearDown();
    }

    // Writes a w x h PNG of one colour (straight alpha, as files hold it).
    std::string writePng(const std::string& name, int w, int h, Rgba colour = {255, 255, 255, 255}) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        EXPECT_NE(s, nullptr);
        if (!s) return "";
        for (int y = 0; y < h; ++y) {
            auto* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
            for (int x = 0; x < w; ++x) {
                row[4 * x] = colour.r;
                row[4 * x + 1] = colour.g;
                row[4 * x + 2] = colour.b;
                row[4 * x + 3] = colour.a;
            }
        }
        std::string path = (dir / name).string();
        EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
        SDL_FreeSurface(s);
        return path;
    }
    std::string writeBytes(const std::string& name, const std::string& bytes) {
        std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (auto& r : records)
            if (r.ev == "error") out.push_back(std::get<std::string>(r.field("msg")->storage()));
        return out;
    }

    fs::path dir;
    std::string oldRoot;
};

TEST_F(TextureTest, CacheKeepsOneTexturePerFile) {
    std::string path = writePng("MS_Camera_0.png", 4, 4);
    writePng("MS_Camera_2.png", 4, 4);
    auto& cache = TextureCache::get();

    auto byName = cache.addImage("MS_Camera_0.png");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(cache.addImage("MS_Camera_0.png"), byName);
    EXPECT_EQ(cache.addImage(path), byName);
    EXPECT_EQ(cache.addImage(dir.string() + "//MS_Camera_0.png"), byName);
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
        writePng(name, 2, 2, c.file);
        auto t = TextureCache::get().addImage(name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->pixels()[3], c.argb) << name;
    }
}

TEST_F(TextureTest, RemoveAllKeepsPicturesInUseAndTheNextLoadReadsTheFileAgain) {
    writePng("Corvalin_PS.png", 10, 20, {0, 0, 255, 255});
    auto shown = Sprite::create("Corvalin_PS.png");
    writePng("Corvalin_PS.png", 30, 40, {0, 255, 0, 255});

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
    writePng("held.png", 8, 8);
    writePng("loose.png", 8, 8);
    auto sprite = Sprite::create("held.png");
    Texture* held = sprite->getTexture();
    TextureCache::get().addImage("loose.png");

    TextureCache::get().removeUnusedTextures();
    EXPECT_EQ(TextureCache::get().find("held.png"), held);
    EXPECT_EQ(TextureCache::get().find("loose.png"), nullptr);

    writePng("loose.png", 16, 4);
    EXPECT_EQ(TextureCache::get().addImage("loose.png")->size(), Size(16, 4));
    EXPECT_EQ(TextureCache::get().addImage("held.png"), held);
}

TEST_F(TextureTest, RetexturedSpriteTakesTheNewPictureAndKeepsEverythingElse) {
    writePng("SettingItem3.png", 10, 20);
    writePng("SettingItem4.png", 30, 40);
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
    writePng("good.png", 4, 4);
    std::string good = (dir / "good.png").string();
    std::string truncated;
    {
        std::ifstream in(good, std::ios::binary);
        truncated.assign(std::istreambuf_iterator<char>(in), {});
        truncated.resize(truncated.size() / 2);
    }
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"missing", (dir / "Corvalin_PS.png").string()},
        {"not a picture", writeBytes("garbage.png", "this is not a png file")},
        {"empty", writeBytes("empty.png", "")},
        {"cut short", writeBytes("short.png", truncated)},
        {"a folder", dir.string()},
    };
    for (auto& c : cases) {
        records.clear();
        EXPECT_EQ(Sprite::createFromPath(c.path), nullptr) << c.what;
        auto errs = errors();
        ASSERT_EQ(errs.size(), 1u) << c.what;
        EXPECT_NE(errs[0].find(c.path), std::string::npos) << c.what << ": " << errs[0];
    }
    auto ok = Sprite::createFromPath(good);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->getContentSize(), Size(4, 4));
}

TEST_F(TextureTest, MissingAssetIsReportedOnceAndShowsThePlaceholder) {
    writeBytes("garbage.png", "not a png");
    auto a = Sprite::create("sv_move_tool_7_1.png");
    auto b = Sprite::create("sv_move_tool_7_1.png");
    auto c = Sprite::create("garbage.png");
    auto retextured = Sprite::create();
    retextured->setTexture("sv_move_tool_7_1.png");

    auto errs = errors();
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

}  // namespace
