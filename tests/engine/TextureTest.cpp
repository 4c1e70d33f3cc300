// The texture cache and sprites' pictures, against real PNG files written
// into a temporary asset folder.
#include "EngineFixture.h"
#include "Pixels.h"
#include "TempAssets.h"

#include <algorithm>
#include <string>
#include <vector>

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

// Which boxes of a picture are wholly opaque, told in blocks of 8 texels a
// side: never yes for a box with a texel that is not, for a picture made
// in memory or decoded from a file on the loader's thread alike.
TEST_F(TextureTest, OpaqueOverAnswersNeverYesForASeeThroughTexel) {
    constexpr int kW = 40, kH = 24;
    std::vector<Rgba> straight(size_t(kW) * kH, Rgba{90, 140, 200, 255});
    for (int y = 0; y < kH; ++y) straight[size_t(y) * kW + 20] = {90, 140, 200, 0};  // a clear column
    straight[size_t(5) * kW + 30] = {90, 140, 200, 254};                             // one texel barely see-through
    SDL_Surface* surface = straightSurface(kW, kH, straight);
    ASSERT_NE(surface, nullptr);
    std::string path = (assets.dir() / "holes.png").string();
    ASSERT_EQ(IMG_SavePNG(surface, path.c_str()), 0);
    SDL_FreeSurface(surface);
    auto decoded = TextureCache::get().addImage("holes.png");
    ASSERT_NE(decoded, nullptr);
    auto made = make<Texture>(kW, kH);
    std::copy(decoded->pixels(), decoded->pixels() + kW * kH, made->pixels());
    made->touch();

    struct Case {
        PixelBox texels;
        bool opaque;
    };
    const Case cases[] = {
        {{0, 0, 16, 24}, true},     // the first two columns of blocks
        {{0, 0, 17, 24}, false},    // reaches the block with the clear column
        {{20, 0, 21, 1}, false},    // the clear column itself
        {{24, 8, 40, 24}, true},    // under the barely see-through texel
        {{24, 0, 40, 8}, false},    // its block
        {{3, 2, 9, 11}, true},      // not on block edges
        {{30, 0, 41, 8}, false},    // past the picture's edge
        {{-1, 0, 8, 8}, false},
        {{4, 4, 4, 8}, false},      // empty
    };
    for (const Texture* t : {decoded.get(), made.get()})
        for (const Case& c : cases)
            EXPECT_EQ(t->opaqueOver(c.texels), c.opaque)
                << (t == made.get() ? "made: " : "decoded: ") << c.texels.x0 << "," << c.texels.y0 << " to "
                << c.texels.x1 << "," << c.texels.y1;

    // Changed pixels are asked again.
    made->pixels()[2 * kW + 2] = 0;
    made->touch();
    EXPECT_FALSE(made->opaqueOver({0, 0, 16, 24}));
    EXPECT_TRUE(made->opaqueOver({8, 8, 16, 24}));
    auto clear = make<Texture>(16, 16);
    EXPECT_FALSE(clear->opaqueOver({0, 0, 8, 8}));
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

// The changes of a frame are kept as a few boxes that hold every touch: a
// stroke's stamps along a diagonal make a band of boxes along it, whose
// 16-texel squares (the tiles of the frame they damage) are hardly more
// than the stamps' own and far fewer than the box around them all's;
// touches in one place stay one box; a version older than what is kept
// gives the whole picture.
TEST_F(TextureTest, ChangedPartsHoldEveryTouchAndFollowAStroke) {
    auto t = make<Texture>(640, 1136);
    const uint64_t before = t->version();
    std::vector<PixelBox> touched;
    for (int i = 0; i < 700; ++i) {
        int x = 320 - i / 3, y = 94 + i;
        touched.push_back({x - 32, y - 32, x + 32, y + 32});
        t->touch(touched.back());
    }
    std::vector<PixelBox> parts;
    t->changedPartsSince(before, parts);
    ASSERT_FALSE(parts.empty());
    auto squares = [](const std::vector<PixelBox>& boxes) {
        std::vector<uint8_t> marked(size_t(640 / 16) * (1136 / 16), 0);
        for (const PixelBox& b : boxes)
            for (int y = std::max(b.y0, 0) / 16; y < (std::min(b.y1, 1136) + 15) / 16; ++y)
                for (int x = std::max(b.x0, 0) / 16; x < (std::min(b.x1, 640) + 15) / 16; ++x)
                    marked[size_t(y) * (640 / 16) + size_t(x)] = 1;
        return std::count(marked.begin(), marked.end(), uint8_t(1));
    };
    const long stamped = squares(touched), kept = squares(parts), around = squares({t->changedSince(before)});
    EXPECT_LE(kept, stamped * 11 / 10) << "of " << stamped << " squares the stamps touch";
    EXPECT_LT(kept, around / 2);
    for (const PixelBox& b : touched) {
        long inside = 0;
        for (int y = b.y0; y < b.y1; y += 7)
            for (int x = b.x0; x < b.x1; x += 7)
                inside += std::any_of(parts.begin(), parts.end(), [&](const PixelBox& p) {
                    return x >= p.x0 && x < p.x1 && y >= p.y0 && y < p.y1;
                });
        long samples = long((b.height() + 6) / 7) * ((b.width() + 6) / 7);
        ASSERT_EQ(inside, samples) << "a touch at " << b.x0 << ", " << b.y0 << " is outside every part";
    }

    t->endChangeSpan();
    const uint64_t later = t->version();
    for (int i = 0; i < 5; ++i) t->touch({10 + i, 10, 20 + i, 20});
    parts.clear();
    t->changedPartsSince(later, parts);
    EXPECT_EQ(parts, (std::vector<PixelBox>{{10, 10, 24, 20}}));
    parts.clear();
    t->changedPartsSince(t->version(), parts);
    EXPECT_TRUE(parts.empty());

    for (int i = 0; i < 12; ++i) {
        t->endChangeSpan();
        t->touch({i, i, i + 1, i + 1});
    }
    parts.clear();
    t->changedPartsSince(before, parts);
    EXPECT_EQ(parts, (std::vector<PixelBox>{{0, 0, 640, 1136}})) << "older than the spans kept";
}

}  // namespace

// The purge frees the pixels of pictures only the cache held away from the
// frame; pictures still held, or still being decoded, keep theirs.
TEST_F(TextureTest, APurgeKeepsPicturesStillHeldOrDecodingWhole) {
    assets.writePng("kept.png", 64, 48, {255, 0, 0, 255});
    assets.writePng("decoding.png", 32, 32, {0, 0, 255, 255});
    assets.writePng("loose.png", 40, 40, {0, 255, 0, 255});
    auto& cache = TextureCache::get();
    Ptr<Texture> kept = cache.addImage("kept.png");
    cache.addImage("loose.png");
    cache.finishLoading();
    Ptr<Texture> decoding = cache.addImage("decoding.png");  // not waited for

    cache.removeAllTextures();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(decoding->pixels()[32 * 32 - 1], 0xff0000ffu);
    EXPECT_EQ(kept->pixels()[0], 0xffff0000u);
    EXPECT_EQ(kept->pixels()[64 * 48 - 1], 0xffff0000u);
    // Read again from its file.
    Ptr<Texture> again = cache.addImage("loose.png");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pixels()[40 * 40 - 1], 0xff00ff00u);
    EXPECT_NE(cache.addImage("kept.png"), kept);
}
