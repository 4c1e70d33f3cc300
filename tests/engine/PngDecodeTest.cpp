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
#include <zlib.h>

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

// The predictor a row filter adds back: left a, above b, above-left c.
int predictorOf(int filter, int a, int b, int c) {
    switch (filter) {
        case 1: return a;
        case 2: return b;
        case 3: return (a + b) / 2;
        case 4: {
            int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
            return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        }
        default: return 0;
    }
}

// A PNG written by hand with the filter of each row chosen (row y takes
// filters[y % size]), so that every way of undoing a filter is met, in
// 8-bit RGB (alpha dropped) or RGBA.
std::string filteredPng(int w, int h, bool alpha, const std::vector<Rgba>& pixels, const std::vector<int>& filters) {
    const int bpp = alpha ? 4 : 3;
    const size_t rowBytes = size_t(w) * size_t(bpp);
    std::vector<uint8_t> plain(rowBytes * size_t(h)), raw;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const Rgba& p = pixels[i];
        const int channels[4] = {p.r, p.g, p.b, p.a};
        for (int k = 0; k < bpp; ++k) plain[i * size_t(bpp) + size_t(k)] = uint8_t(channels[k]);
    }
    for (int y = 0; y < h; ++y) {
        const int filter = filters[size_t(y) % filters.size()];
        raw.push_back(uint8_t(filter));
        const uint8_t* row = &plain[size_t(y) * rowBytes];
        const uint8_t* above = y > 0 ? row - rowBytes : nullptr;
        for (size_t i = 0; i < rowBytes; ++i) {
            int a = i >= size_t(bpp) ? row[i - size_t(bpp)] : 0, b = above ? above[i] : 0;
            int c = above && i >= size_t(bpp) ? above[i - size_t(bpp)] : 0;
            raw.push_back(uint8_t(row[i] - predictorOf(filter, a, b, c)));
        }
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    EXPECT_EQ(compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 6), Z_OK);
    packed.resize(packedSize);

    std::string out("\x89PNG\r\n\x1a\n", 8);
    auto chunk = [&out](const char* type, const std::vector<uint8_t>& body) {
        std::string bytes(type, 4);
        bytes.append(body.begin(), body.end());
        uint32_t length = uint32_t(body.size()), crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
        for (int shift : {24, 16, 8, 0}) out.push_back(char(length >> shift));
        out += bytes;
        for (int shift : {24, 16, 8, 0}) out.push_back(char(crc >> shift));
    };
    std::vector<uint8_t> header;
    for (uint32_t v : {uint32_t(w), uint32_t(h)})
        for (int shift : {24, 16, 8, 0}) header.push_back(uint8_t(v >> shift));
    header.insert(header.end(), {8, uint8_t(alpha ? 6 : 2), 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return out;
}

// Whether every pixel is opaque and the box of those not clear, pixel by
// pixel.
std::pair<bool, PixelBox> summaryOf(const Texture& t) {
    bool opaque = true;
    PixelBox box{t.width(), t.height(), 0, 0};
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) {
            uint32_t p = t.pixels()[size_t(y) * size_t(t.width()) + size_t(x)];
            opaque = opaque && p >> 24 == 255;
            if (p != 0) box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x + 1), std::max(box.y1, y + 1)};
        }
    return {opaque, box.empty() ? PixelBox{} : box};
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

namespace {

// Pictures of every shape the decoder treats apart (rows clear, opaque,
// see-through, repeating the row above; clear margins), in RGB and RGBA,
// one pixel wide to a few dozen, under each row filter alone and mixed:
// the same pixels as the general path, and the same opacity and clear box
// as worked out pixel by pixel, whether decoded in place or by the cache.
TEST_F(PngDecodeTest, EveryFilterColourTypeAndRowKindMatchesTheGeneralPath) {
    TempAssets root("png-table-test", TempAssets::AsAssetRoot);
    struct Kind {
        const char* name;
        std::function<Rgba(int x, int y, int w, int h)> pixel;
    };
    const Kind kinds[] = {
        {"mixed", [](int x, int y, int w, int h) { return mixedPixels(w, h)[size_t(y) * size_t(w) + size_t(x)]; }},
        {"opaque noise",
         [](int x, int y, int, int) { return Rgba{(x * 37 + y * 11) & 255, (x * x + y * 3) & 255, (x ^ y) * 9 & 255, 255}; }},
        {"flat see-through", [](int, int, int, int) { return Rgba{200, 30, 90, 153}; }},
        {"flat opaque", [](int, int, int, int) { return Rgba{20, 130, 250, 255}; }},
        {"clear", [](int x, int y, int, int) { return Rgba{x & 255, y & 255, 7, 0}; }},
        {"clear margins around a repeating middle",
         [](int x, int y, int w, int h) {
             bool inside = y >= 2 && y < h - 2 && x >= w / 3 && x < w - w / 4;
             return inside ? Rgba{90, 180, 40, y % 3 == 0 ? 255 : 120} : Rgba{255, 255, 255, 0};
         }},
        {"a shown row between clear ones",
         [](int x, int y, int w, int h) { return y == h / 2 && x == w - 1 ? Rgba{1, 2, 3, 4} : Rgba{0, 0, 0, 0}; }},
    };
    const std::vector<std::vector<int>> filterRuns = {{0}, {1}, {2}, {3}, {4}, {4, 4, 2, 0, 3, 1, 2, 2}};
    int file = 0;
    for (const Kind& kind : kinds)
        for (int w : {1, 2, 3, 5, 17, 40, 67})
            for (bool alpha : {false, true})
                for (const std::vector<int>& filters : filterRuns) {
                    const int h = 9;
                    std::vector<Rgba> pixels;
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) pixels.push_back(kind.pixel(x, y, w, h));
                    const std::string name = "t" + std::to_string(file++) + ".png";
                    const std::string path = root.writeFile(name, filteredPng(w, h, alpha, pixels, filters));
                    SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(w) + " wide, " +
                                 (alpha ? "RGBA" : "RGB") + ", filters from " + std::to_string(filters[0]));
                    auto general = throughSdl(path);
                    ASSERT_NE(general, nullptr);
                    auto [opaque, content] = summaryOf(*general);
                    auto fast = decodeFile(path);
                    auto cached = TextureCache::get().addImage(name);
                    // What each block holds, worked out from the pixels.
                    const BlockKinds* blocks = general->blockKinds();
                    for (Ptr<Texture> t : {fast, cached}) {
                        ASSERT_NE(t, nullptr) << "the file went the general way";
                        EXPECT_EQ(t->isUnstoredClear(), content.empty());
                        EXPECT_EQ(t->isOpaque(), opaque);
                        EXPECT_EQ(t->contentBox(), content);
                        EXPECT_EQ(differing(*t, *general), 0);
                        ASSERT_EQ(t->blockKinds() != nullptr, blocks != nullptr);
                        if (blocks) {
                            EXPECT_EQ(t->blockKinds()->kinds, blocks->kinds);
                        }
                    }
                }
    TextureCache::get().removeAllTextures();
}

}  // namespace

namespace {

// A picture one pixel all over (a dimming layer) keeps no pixels from the
// cache's decoding, yet reads, draws and summarises as the decoded one;
// a picture that is flat for most of its rows and then changes keeps them
// all.
TEST_F(PngDecodeTest, APictureOnePixelAllOverKeepsNoPixelsUntilRead) {
    TempAssets root("png-uniform-test", TempAssets::AsAssetRoot);
    const int w = 37, h = 300;
    struct Case {
        const char* name;
        std::vector<Rgba> pixels;
        bool uniform;
    };
    std::vector<Rgba> flat(size_t(w) * h, Rgba{0, 0, 0, 153});
    std::vector<Rgba> changesLate = flat;
    changesLate[size_t(h - 2) * w + 5] = Rgba{0, 0, 0, 152};
    std::vector<Rgba> opaque(size_t(w) * h, Rgba{20, 130, 250, 255});
    const Case cases[] = {{"flat see-through", flat, true},
                          {"flat until a late row", changesLate, false},
                          {"flat opaque", opaque, true}};
    int file = 0;
    for (const Case& c : cases)
        for (const std::vector<int>& filters : {std::vector<int>{2}, std::vector<int>{0}, std::vector<int>{4, 1, 2}})
            for (bool alpha : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (alpha ? ", RGBA" : ", RGB") + ", filters from " +
                             std::to_string(filters[0]));
                const std::string name = "u" + std::to_string(file++) + ".png";
                const std::string path = root.writeFile(name, filteredPng(w, h, alpha, c.pixels, filters));
                auto general = throughSdl(path);
                ASSERT_NE(general, nullptr);
                auto cached = TextureCache::get().addImage(name);
                ASSERT_NE(cached, nullptr);
                uint32_t pixel = 0;
                EXPECT_EQ(cached->isUniform(pixel), c.uniform || !alpha);
                EXPECT_FALSE(cached->isUnstoredClear());
                EXPECT_EQ(differing(*cached, *general), 0);
                if (c.uniform || !alpha) {
                    EXPECT_EQ(pixel, general->pixels()[0]);
                }
                EXPECT_EQ(cached->isOpaque(), !alpha || c.pixels[0].a == 255);
                EXPECT_EQ(cached->contentBox(), (PixelBox{0, 0, w, h}));
            }
    TextureCache::get().removeAllTextures();
}

}  // namespace
