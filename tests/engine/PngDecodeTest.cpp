// Pictures decoded straight into premultiplied pixels: the same pixels as
// the general SDL_image path for every kind of row filter and for RGB and
// RGBA files, the general path for everything else, and files we write
// read back as they were.
#include "EngineFixture.h"
#include "Pixels.h"
#include "TempAssets.h"

#include <SDL.h>
#include <SDL_image.h>

#include <libdeflate.h>

#include <string>

#include "engine/FileUtils.h"
#include "engine/Png.h"
#include "engine/Texture.h"

using namespace eng;

namespace {

// A picture whose rows make an encoder pick every filter: smooth ramps, hard
// noise and flat runs, with alpha from clear to opaque.
std::vector<Rgba> mixedPixels(int w, int h) {
    std::vector<Rgba> out;
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            int noise = int(seed >> 24);
            switch (y % 4) {
                case 0: out.push_back({x * 255 / w, y * 255 / h, 128, 255}); break;
                case 1: out.push_back({noise, 255 - noise, noise / 2, noise}); break;
                case 2: out.push_back({40, 40, 40, x < w / 2 ? 0 : 200}); break;
                default: out.push_back({(x * 7) & 255, (x * 13) & 255, (y * 5) & 255, (x * 3) & 255}); break;
            }
        }
    return out;
}

// What the general path makes of a file.
Ptr<Texture> throughSdl(const std::string& path) {
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(raw);
    auto t = Texture::fromStraightRGBA(rgba->w, rgba->h, static_cast<const uint8_t*>(rgba->pixels), rgba->pitch);
    SDL_FreeSurface(rgba);
    return t;
}

long differing(const Texture& a, const Texture& b) {
    if (a.width() != b.width() || a.height() != b.height()) return -1;
    long n = 0;
    for (int i = 0; i < a.width() * a.height(); ++i) n += a.pixels()[i] != b.pixels()[i];
    return n;
}

Ptr<Texture> decodeFile(const std::string& path) {
    bool ok = false;
    std::vector<uint8_t> bytes = FileUtils::readFile(path, ok);
    return ok ? png::decode(bytes.data(), bytes.size()) : nullptr;
}

class PngDecodeTest : public EngineTest {
protected:
    TempAssets assets{"png-decode-test"};
};

TEST(Premultiply, RoundsEveryChannelAndAlphaPairToNearest) {
    for (int a = 0; a < 256; ++a) {
        uint8_t row[256 * 4];
        for (int c = 0; c < 256; ++c) {
            row[4 * c] = uint8_t(c);
            row[4 * c + 1] = uint8_t(255 - c);
            row[4 * c + 2] = uint8_t(c / 2);
            row[4 * c + 3] = uint8_t(a);
        }
        uint32_t out[256];
        premultiplyRow(row, out, 256);
        for (int c = 0; c < 256; ++c) {
            auto exact = [a](int v) { return uint32_t((v * a + 127) / 255); };
            uint32_t expected = uint32_t(a) << 24 | exact(c) << 16 | exact(255 - c) << 8 | exact(c / 2);
            ASSERT_EQ(out[c], expected) << "c " << c << " a " << a;
        }
    }
}

TEST_F(PngDecodeTest, RgbaAndRgbFilesMatchTheGeneralPath) {
    const int w = 37, h = 23;
    std::vector<Rgba> pixels = mixedPixels(w, h);
    SDL_Surface* rgba = straightSurface(w, h, pixels);
    ASSERT_NE(rgba, nullptr);
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(rgba, SDL_PIXELFORMAT_RGB24, 0);
    ASSERT_NE(rgb, nullptr);
    const std::string rgbaPath = (assets.dir() / "rgba.png").string(), rgbPath = (assets.dir() / "rgb.png").string();
    ASSERT_EQ(IMG_SavePNG(rgba, rgbaPath.c_str()), 0);
    ASSERT_EQ(IMG_SavePNG(rgb, rgbPath.c_str()), 0);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(rgb);

    for (const std::string& path : {rgbaPath, rgbPath}) {
        SCOPED_TRACE(path);
        auto fast = decodeFile(path);
        auto general = throughSdl(path);
        ASSERT_NE(fast, nullptr) << "the file went the general way";
        ASSERT_NE(general, nullptr);
        EXPECT_EQ(differing(*fast, *general), 0);
        auto loaded = Texture::load(path);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(differing(*loaded, *general), 0);
    }
    EXPECT_TRUE(decodeFile(rgbPath)->isOpaque());
}

// Small pictures, and tall ones whose rows are compressed in bands on
// several threads into one stream.
TEST_F(PngDecodeTest, WrittenPicturesReadBackAsTheyWere) {
    for (auto [w, h] : {std::pair{31, 17}, std::pair{45, 700}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        auto original = Texture::fromStraightRGBA(w, h, straightBytes(mixedPixels(w, h)).data(), w * 4);
        const std::string path = (assets.dir() / "ours.png").string();
        ASSERT_TRUE(png::save(*original, path));
        auto back = decodeFile(path);
        ASSERT_NE(back, nullptr);
        auto general = throughSdl(path);
        ASSERT_NE(general, nullptr);
        EXPECT_EQ(differing(*back, *general), 0);
        // Premultiplied values survive the trip through straight alpha where
        // alpha is high enough to hold them; compare through straight colour.
        for (int i = 0; i < w * h; ++i) {
            Rgba a = unpack(original->pixels()[i]), b = unpack(back->pixels()[i]);
            ASSERT_EQ(a.a, b.a) << i;
            if (a.a == 0) EXPECT_EQ(b.r + b.g + b.b, 0) << i;
            else EXPECT_TRUE(near(b, a)) << i;
        }
    }
}

// What the fast path leaves alone is still read, by the general path; a
// damaged file reads as nothing, as before.
TEST_F(PngDecodeTest, OtherAndDamagedFilesGoTheGeneralWay) {
    const int w = 9, h = 5;
    SDL_Surface* rgba = straightSurface(w, h, mixedPixels(w, h));
    ASSERT_NE(rgba, nullptr);
    SDL_Surface* grey = SDL_CreateRGBSurfaceWithFormat(0, w, h, 8, SDL_PIXELFORMAT_INDEX8);
    ASSERT_NE(grey, nullptr);
    const std::string palettePath = (assets.dir() / "palette.png").string();
    ASSERT_EQ(IMG_SavePNG(grey, palettePath.c_str()), 0);
    SDL_FreeSurface(grey);
    EXPECT_EQ(decodeFile(palettePath), nullptr);
    auto general = Texture::load(palettePath);
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->width(), w);

    const std::string goodPath = (assets.dir() / "good.png").string();
    ASSERT_EQ(IMG_SavePNG(rgba, goodPath.c_str()), 0);
    SDL_FreeSurface(rgba);
    bool ok = false;
    std::vector<uint8_t> bytes = FileUtils::readFile(goodPath, ok);
    ASSERT_TRUE(ok);
    struct Damage {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    const Damage damages[] = {
        {"cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }},
        {"a flipped bit in the image data", [](std::vector<uint8_t>& b) { b[b.size() - 20] ^= 0x10; }},
        {"no signature", [](std::vector<uint8_t>& b) { b[1] = 'X'; }},
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> broken = bytes;
        d.apply(broken);
        EXPECT_EQ(png::decode(broken.data(), broken.size()), nullptr) << d.what;
        std::string path = assets.writeFile("broken.png", std::string(broken.begin(), broken.end()));
        EXPECT_EQ(Texture::load(path), nullptr) << d.what;
    }
}

// A file whose chunks all check out but whose compressed rows are garbage:
// only decoding it finds the damage.
std::string withGarbledRows(std::vector<uint8_t> bytes) {
    for (size_t at = 8; at + 12 <= bytes.size();) {
        uint32_t length = uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
                          bytes[at + 3];
        if (std::memcmp(&bytes[at + 4], "IDAT", 4) == 0) {
            for (uint32_t i = 2; i < length; ++i) bytes[at + 8 + i] = uint8_t(0xff - i);
            uint32_t crc = uint32_t(libdeflate_crc32(0, &bytes[at + 4], length + 4));
            for (int k = 0; k < 4; ++k) bytes[at + 8 + length + k] = uint8_t(crc >> (24 - 8 * k));
        }
        at += size_t(length) + 12;
    }
    return std::string(bytes.begin(), bytes.end());
}

// The cache decodes on its loader threads: a picture has its size at once
// and, once asked for, the same pixels as a load in place; pictures whose
// rows turn out damaged show the placeholder, and their error lines come in
// the order they were asked for, whichever is drawn first.
TEST_F(PngDecodeTest, CacheDecodesOnLoaderThreadsInBuildOrder) {
    TempAssets root("png-loader-test", TempAssets::AsAssetRoot);
    const int w = 53, h = 31;
    SDL_Surface* rgba = straightSurface(w, h, mixedPixels(w, h));
    ASSERT_NE(rgba, nullptr);
    const std::string goodPath = (root.dir() / "good.png").string();
    ASSERT_EQ(IMG_SavePNG(rgba, goodPath.c_str()), 0);
    SDL_FreeSurface(rgba);
    bool ok = false;
    std::vector<uint8_t> bytes = FileUtils::readFile(goodPath, ok);
    ASSERT_TRUE(ok);
    root.writeFile("first_broken.png", withGarbledRows(bytes));
    root.writeFile("second_broken.png", withGarbledRows(bytes));
    for (int i = 0; i < 12; ++i) root.writeFile("copy" + std::to_string(i) + ".png", std::string(bytes.begin(), bytes.end()));

    auto& cache = TextureCache::get();
    cache.removeAllTextures();
    auto first = cache.addImage("first_broken.png");
    std::vector<Ptr<Texture>> copies;
    for (int i = 0; i < 12; ++i) copies.push_back(cache.addImage("copy" + std::to_string(i) + ".png"));
    auto second = cache.addImage("second_broken.png");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->width(), w);
    EXPECT_EQ(second->height(), h);
    EXPECT_EQ(errorCount(), 0) << "nothing is known to be wrong before the pixels are asked for";

    auto inPlace = Texture::load(goodPath);
    ASSERT_NE(inPlace, nullptr);
    for (const auto& copy : copies) EXPECT_EQ(differing(*copy, *inPlace), 0);

    // The second's pixels first: the first's error line still comes first.
    EXPECT_EQ(second->pixels()[0], Texture::placeholder()->pixels()[0]);
    ASSERT_EQ(errorCount(), 2);
    EXPECT_NE(errorMessages()[0].find("first_broken.png"), std::string::npos) << errorMessages()[0];
    EXPECT_NE(errorMessages()[1].find("second_broken.png"), std::string::npos) << errorMessages()[1];
    cache.finishLoading();
    EXPECT_EQ(errorCount(), 2);
    cache.removeAllTextures();
}

}  // namespace
