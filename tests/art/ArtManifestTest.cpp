// The placeholder art: the manifest reader, every generated file against
// its entry, and every asset name in the game's code against the manifest.
#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "Manifest.h"
#include "engine/Texture.h"

namespace fs = std::filesystem;

namespace {

const std::string kAssetDir = WEDDING_ASSET_DIR;

// A file that cannot be opened gives an empty vector and no error. The callers must notice that
// themselves: pngSize turns it into (0, 0), but walkMp3 reports no fault for it, only zero frames.
std::vector<uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Read once, at the first call, and shared by the tests as a constant. If loading throws, the
// static stays uninitialized and the next call tries again.
const art::Manifest& manifest() {
    static const art::Manifest m = art::loadManifest(WEDDING_ART_MANIFEST);
    return m;
}

// The message of the refusal, or an empty string when the text is accepted. Other exception types
// pass through to the test.
std::string manifestErrorOf(const std::string& text) {
    try {
        art::parseManifest(text, "m.txt");
    } catch (const art::ManifestError& e) {
        return e.what();
    }
    return "";
}

// Width and height from a PNG's header, or (0, 0) when it is not a PNG.
std::pair<uint32_t, uint32_t> pngSize(const std::vector<uint8_t>& b) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The size is tested first because the later checks and reads go up to byte 23. The signature
    // takes bytes 0 to 7 and the first chunk's length 8 to 11, its type must be IHDR at 12 to 15,
    // and width and height follow at 16 and 20.
    if (b.size() < 24 || !std::equal(signature, signature + 8, b.begin()) ||
        std::string(b.begin() + 12, b.begin() + 16) != "IHDR")
        return {0, 0};
    // PNG numbers are big-endian: the bytes 00 00 01 40 give 320. The first byte is made unsigned
    // before its shift, since a value of 0x80 or more shifted by 24 would not fit an int.
    auto be32 = [&](size_t i) { return uint32_t(b[i]) << 24 | b[i + 1] << 16 | b[i + 2] << 8 | b[i + 3]; };
    return {be32(16), be32(20)};
}

struct Mp3Walk {
    int frames = 0;
    // The rate of the last frame walked, not a check that all frames agree.
    int sampleRate = 0;
    double seconds = 0;
    std::string fault;  // empty when every byte belongs to a whole frame
};

// Steps from frame header to frame header through a Layer III stream.
Mp3Walk walkMp3(const std::vector<uint8_t>& b) {
    // Layer III bit rates in kbit/s, indexed by the header's four-bit field. Entry 0 only fills
    // the place of the "free" rate; the walk refuses both 0 and 15, so the index stays within 1 to
    // 14. The second table serves MPEG-2 and MPEG-2.5.
    static const int mpeg1Rates[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int mpeg2Rates[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    Mp3Walk w;
    size_t pos = 0;
    while (pos < b.size()) {
        // The length test comes first so that a stray tail of one to three bytes is reported and
        // not read past. A header starts with eleven set bits: all of the first byte and the top
        // three of the second.
        if (pos + 4 > b.size() || b[pos] != 0xff || (b[pos + 1] & 0xe0) != 0xe0) {
            w.fault = "no frame sync at byte " + std::to_string(pos);
            return w;
        }
        int version = (b[pos + 1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
        int layer = (b[pos + 1] >> 1) & 3;    // 1 is Layer III
        int rateIndex = b[pos + 2] >> 4;
        int srIndex = (b[pos + 2] >> 2) & 3;
        int padding = (b[pos + 2] >> 1) & 1;
        // Besides refusing reserved values, this keeps rateIndex and srIndex inside the tables
        // used below.
        if (version == 1 || layer != 1 || rateIndex == 0 || rateIndex == 15 || srIndex == 3) {
            w.fault = "bad frame header at byte " + std::to_string(pos);
            return w;
        }
        static const int baseRates[] = {44100, 48000, 32000};
        // MPEG-2 halves the base rate and MPEG-2.5 quarters it, so index 0 gives 44100, 22050 or
        // 11025.
        int sampleRate = baseRates[srIndex] / (version == 3 ? 1 : version == 2 ? 2 : 4);
        int kbps = version == 3 ? mpeg1Rates[rateIndex] : mpeg2Rates[rateIndex];
        int samples = version == 3 ? 1152 : 576;
        // The frame's size in bytes, header included, so that pos lands on the next header. The
        // integer division must come last, as the format drops the fraction: at 64 kbit/s and
        // 22050 Hz, 576 / 8 * 64 * 1000 is 4608000, and dividing by 22050 gives 208, or 209 with
        // the padding byte.
        size_t length = size_t(samples / 8 * kbps * 1000 / sampleRate + padding);
        w.sampleRate = sampleRate;
        w.seconds += double(samples) / sampleRate;
        ++w.frames;
        pos += length;
    }
    // A cut last frame has a good header but pushes pos beyond the end, which also ends the loop.
    // It is already counted in frames and seconds by then, so callers look at fault first.
    if (pos != b.size()) w.fault = "the last frame is cut short";
    return w;
}

// The plist's dict as key -> (value element name, text).
std::map<std::string, std::pair<std::string, std::string>> plistDict(const pugi::xml_document& doc) {
    std::map<std::string, std::pair<std::string, std::string>> out;
    pugi::xml_node dict = doc.child("plist").child("dict");
    for (pugi::xml_node key = dict.child("key"); key; key = key.next_sibling("key")) {
        // In a plist dict the value is the element right after its key. pugixml gives null nodes
        // with empty names and texts where something is absent, so a file without plist or dict
        // ends in an empty map and not in a crash. If a key occurs twice, the later value wins.
        pugi::xml_node value = key.next_sibling();
        out[key.child_value()] = {value.name(), value.child_value()};
    }
    return out;
}

// Asset names in source text: string literals ending in an asset extension,
// without any folder in front (the game joins folders to bare names).
std::vector<std::string> assetLiterals(const std::string& text) {
    // A backslash is taken together with the character after it, so an escaped quote does not end
    // the literal. The extension must stand directly before the closing quote, and its case does
    // not matter.
    static const std::regex literal(R"re("((?:[^"\\\n]|\\.)*\.(?:png|plist|mp3|ttf|otf))")re",
                                    std::regex::icase);
    std::vector<std::string> out;
    for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it) {
        // This is the source spelling: escapes such as \" stay as written and are not decoded.
        std::string name = (*it)[1];
        // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
        // name.
        name = name.substr(name.find_last_of('/') + 1);
        // Drops a literal that is only an extension, such as ".png", which code appends to a name
        // made elsewhere.
        if (name.find('.') != 0) out.push_back(name);
    }
    return out;
}

// A literal with printf or std::format placeholders as a regex of the names
// it can produce.
std::regex namePattern(const std::string& literal) {
    static const std::regex placeholder(R"(%0?[0-9]*[diu]|%s|\{[^}]*\})");
    // Characters with a meaning in a regex, escaped in the fixed parts of the name so that the dot
    // in ".png" matches only a dot.
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    std::string out;
    auto start = literal.cbegin();
    for (std::sregex_iterator it(literal.begin(), literal.end(), placeholder), end; it != end; ++it) {
        out += std::regex_replace(std::string(start, literal.cbegin() + it->position()), special, R"(\$&)");
        std::string p = it->str();
        // %s and {} may stand for any text of at least one character; %d and a brace form with a
        // d, such as {:02d}, only for digits. "LS_BG_{}.png" thus becomes LS_BG_.+\.png.
        out += (p == "%s" || p.front() == '{') && p.find('d') == std::string::npos ? ".+" : "[0-9]+";
        start = literal.cbegin() + it->position() + it->length();
    }
    // The fixed text after the last placeholder. A literal without placeholders arrives here whole
    // and gives a pattern that matches only itself.
    out += std::regex_replace(std::string(start, literal.cend()), special, R"(\$&)");
    return std::regex(out);
}

bool hasEntryFor(const std::string& literal, const std::set<std::string>& names,
                 const std::set<std::string>& patterns) {
    // An exact hit, on a file name or on a manifest pattern spelled the same way, needs no regex.
    if (names.count(literal) || patterns.count(literal)) return true;
    std::regex pattern = namePattern(literal);
    // One name that fits is enough; whether the manifest covers the full range of numbers the code
    // can produce is not checked.
    for (auto& n : names)
        if (std::regex_match(n, pattern)) return true;
    return false;
}

}  // namespace

TEST(ArtManifest, ExpandsPlaceholdersOverTheirRanges) {
    // The last range runs fastest, so 9..10 with 1..2 gives 9 1, 9 2, 10 1, 10 2, and %02d pads
    // only the 9. The sound name holds two dots in a row to show that a quoted name is not
    // searched for ranges.
    art::Manifest m = art::parseManifest(
        "image \"a_%d.png\" 1..3 size=2x3 shape=rect\n"
        "image \"b_%02d_%d.png\" 9..10 1..2 size=4x4 shape=none\n"
        "sound \"with space & more..mp3\" tone=sine duration=0.1\n",
        "m.txt");
    std::vector<std::string> names;
    for (auto& a : m.allAssets()) names.push_back(a.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a_1.png", "a_2.png", "a_3.png", "b_09_1.png", "b_09_2.png",
                                               "b_10_1.png", "b_10_2.png", "with space & more..mp3"}));
    // Each asset keeps the numbers it was made from, in the order of the placeholders.
    EXPECT_EQ(m.entries[1].assets()[2].numbers, (std::vector<int>{10, 1}));
    EXPECT_EQ(art::fillPlaceholders("LEVEL %d", {7}), "LEVEL 7");
}

TEST(ArtManifest, ContinuesEntriesOnIndentedLinesAndReadsQuotes) {
    // After the C++ escapes are resolved the manifest text still holds \n and \" as two characters
    // each, and it is the reader that turns them into a line break and a quote. The entry's place
    // is the line it starts on, 2, not the indented line that continues it.
    art::Manifest m = art::parseManifest(
        "# comment\n"
        "image \"x.png\" size=10x20\n"
        "    shape=rounded label=\"TWO\\nLINES \\\"Q\\\"\"\n"
        "\n"
        "written \"out.png\"\n",
        "m.txt");
    ASSERT_EQ(m.entries.size(), 2u);
    EXPECT_EQ(m.entries[0].text("label"), "TWO\nLINES \"Q\"");
    EXPECT_EQ(m.entries[0].size().width, 10);
    EXPECT_EQ(m.entries[0].size().height, 20);
    EXPECT_EQ(m.entries[0].where, "m.txt:2");
    EXPECT_EQ(m.entries[1].kind, art::Kind::Written);
}

TEST(ArtManifest, RejectsMalformedEntriesNamingTheLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Each message is only a part to be found, so some rows leave out the place. Names are
    // compared after the ranges are filled in: "a_%d.png" over 1..2 already makes a_2.png, so a
    // later entry of that name is a duplicate. A range that runs downwards, 3..1, is not a range.
    const Case cases[] = {
        {"picture \"a.png\"", "m.txt:1: unknown kind"},
        {"image \"a.png\" size=2x2 shape=rect colour=#fff", "m.txt:1: unknown key \"colour\""},
        {"image \"a.png\" shape=rect", "m.txt:1: image entries need size="},
        {"image \"a.png\" size=2 shape=rect", "size=2 is not WxH"},
        {"image \"a_%d.png\" size=2x2 shape=rect", "1 placeholder(s) but 0 range(s)"},
        {"image \"a.png\" 1..2 size=2x2 shape=rect", "0 placeholder(s) but 1 range(s)"},
        {"image \"a_%d.png\" 3..1 size=2x2 shape=rect", "expected a range"},
        {"image \"a.png\" size=2x2 shape=rect\n\nimage \"a.png\" size=2x2 shape=rect",
         "m.txt:3: \"a.png\" is already an entry at m.txt:1"},
        {"image \"a_%d.png\" 1..2 size=2x2 shape=rect\nimage \"a_2.png\" size=2x2 shape=rect",
         "\"a_2.png\" is already an entry"},
        {"  shape=rect", "m.txt:1: an indented line continues an entry"},
        {"image \"a.png size=2x2", "m.txt:1: a quote is not closed on its line"},
        {"image \"dir/a.png\" size=2x2 shape=rect", "a bare name"},
        {"sound \"a.mp3\" tone=sine duration=0", "duration must be"},
        {"particle \"a.plist\" duration=-1", "need textureFileName="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // An entry that is wrongly accepted gives an empty message, in which nothing is found, so
        // it fails here as well.
        EXPECT_NE(manifestErrorOf(c.text).find(c.message), std::string::npos) << manifestErrorOf(c.text);
    }
}

TEST(ArtManifest, TheManifestReads) {
    EXPECT_NO_THROW(manifest());
}

// Runs `check` on every file of the kind; an ASSERT in it ends only that file's check.
template <class Check>
void forEachAsset(art::Kind kind, Check check) {
    // The check gets the path whether or not the file exists, so it has to fail by itself on an
    // absent file. A kind without entries runs no check at all.
    for (const art::Entry& e : manifest().entries) {
        if (e.kind != kind) continue;
        for (const art::Asset& a : e.assets()) {
            // Adds the entry's place and the file name to any failure inside the check, which
            // could not be told apart otherwise.
            SCOPED_TRACE(e.where + " " + a.name);
            check(e, fs::path(kAssetDir) / a.name);
        }
    }
}

TEST(ArtAssets, EveryImageHasItsSizeAndShows) {
    forEachAsset(art::Kind::Image, [](const art::Entry& e, const fs::path& path) {
        // An absent file and one that is not a PNG both give (0, 0), which the comparison with the
        // entry's size turns into a failure before the texture is loaded.
        auto [w, h] = pngSize(readBytes(path));
        ASSERT_EQ(w, uint32_t(e.size().width)) << "not generated, or not a PNG of the entry's size";
        ASSERT_EQ(h, uint32_t(e.size().height));
        eng::Ptr<eng::Texture> t = eng::Texture::load(path.string());
        ASSERT_TRUE(t);
        int opaque = 0;
        // Alpha is the top byte of a pixel. Anything above zero counts, so faint pixels do too,
        // not only solid ones.
        for (int i = 0; i < t->width() * t->height(); ++i) opaque += (t->pixels()[i] >> 24) != 0;
        if (e.text("shape") == "none") {
            EXPECT_EQ(opaque, 0) << "meant to be see-through";
        } else {
            EXPECT_GT(opaque, 0) << "blank";
        }
        if (e.has("hole") && !e.has("label")) {
            // The window's centre shows what lies behind, whatever its shape.
            double cx, cy, hw, hh;
            char comma;
            std::stringstream in(e.text("hole"));
            // The value is four numbers, centre first and then size, with one character between
            // them. The size is read only to make sure that all four are there.
            ASSERT_TRUE(in >> cx >> comma >> cy >> comma >> hw >> comma >> hh);
            // The centre is given from the bottom edge but rows count from the top, so cy = 30 in
            // a picture 100 high is row 69. Clamping keeps a centre on or beyond the edge inside
            // the pixel array.
            int x = std::clamp(int(cx), 0, t->width() - 1), row = std::clamp(t->height() - 1 - int(cy), 0, t->height() - 1);
            EXPECT_EQ(t->pixels()[row * t->width() + x] >> 24, 0u) << "the hole's centre is not see-through";
        }
        // Leaves only this file's check; forEachAsset goes on with the next file.
        if (!e.has("box")) return;
        // A boxed shape leaves the rest of the picture see-through.
        double cx, cy, bw, bh;
        char comma;
        std::stringstream in(e.text("box"));
        ASSERT_TRUE(in >> cx >> comma >> cy >> comma >> bw >> comma >> bh);
        int outside = 0;
        for (int row = 0; row < t->height(); ++row)
            for (int x = 0; x < t->width(); ++x) {
                double up = t->height() - row - 0.5;  // y up from the bottom edge, as the box is given
                // Measured from pixel centres, with one pixel of slack on each side for soft
                // edges: a box 20 wide around 50 covers the columns 40 to 59, and 39 and 60 may be
                // drawn on as well.
                bool inBox = std::abs(x + 0.5 - cx) <= bw / 2 + 1 && std::abs(up - cy) <= bh / 2 + 1;
                outside += !inBox && (t->pixels()[row * t->width() + x] >> 24) != 0;
            }
        EXPECT_EQ(outside, 0) << "drawn outside its box";
    });
}

TEST(ArtAssets, EveryParticleFileReadsWithTheEntrysValues) {
    const char* required[] = {"maxParticles", "duration", "emissionRate", "particleLifespan", "angle",
                              "emitterType", "speed", "gravityx", "gravityy", "startParticleSize",
                              "finishParticleSize", "startColorRed", "startColorAlpha", "finishColorAlpha",
                              "blendFuncSource", "blendFuncDestination", "positionType", "textureFileName"};
    forEachAsset(art::Kind::Particle, [&](const art::Entry& e, const fs::path& path) {
        pugi::xml_document doc;
        pugi::xml_parse_result parsed = doc.load_file(path.c_str());
        ASSERT_TRUE(parsed) << parsed.description();
        auto dict = plistDict(doc);
        // ASSERT, because the lookups below use operator[], which would add an empty value for an
        // absent key, and std::stod throws on an empty string.
        for (const char* key : required) ASSERT_TRUE(dict.count(key)) << key;
        for (const art::PlistKey& k : art::plistKeys()) {
            // Only values the entry itself sets are compared; keys left to a default need only be
            // present if they are on the required list.
            if (e.has(k.name) && dict.count(k.name)) {
                EXPECT_DOUBLE_EQ(std::stod(dict[k.name].second), e.number(k.name, 0)) << k.name;
            }
        }
        std::string texture = dict["textureFileName"].second;
        EXPECT_EQ(texture, e.text("textureFileName"));
        // A particle file is of use only with its picture, so the name must lead to a file in the
        // asset folder too.
        EXPECT_TRUE(fs::is_regular_file(fs::path(kAssetDir) / texture)) << texture;
        double duration = std::stod(dict["duration"].second);
        // -1 is the one value accepted outside the range above 0 and up to 3.
        EXPECT_TRUE(duration == -1 || (duration > 0 && duration <= 3)) << "bursts are short";
    });
}

TEST(ArtAssets, EverySoundIsAnMp3OfItsLength) {
    forEachAsset(art::Kind::Sound, [](const art::Entry& e, const fs::path& path) {
        Mp3Walk walk = walkMp3(readBytes(path));
        ASSERT_EQ(walk.fault, "");
        // Needed next to the fault check, since an empty or unreadable file has no fault but no
        // frames either.
        ASSERT_GT(walk.frames, 0);
        EXPECT_EQ(walk.sampleRate, 22050);
        // The tag's frame, the encoder's delay and the last frame's padding
        // come on top; decoders trim them.
        double duration = e.number("duration", 0);
        EXPECT_GE(walk.seconds, duration);
        // At 22050 Hz a frame lasts 576 / 22050, about 26 ms, so the slack of 0.2 s is seven whole
        // frames. A sound of 0.1 s takes at least 4 frames and may have up to 11.
        EXPECT_LE(walk.seconds, duration + 0.2);
    });
}

// What the player hears: each sound decoded by the mixer the game plays it
// through, on a device of the sounds' own rate so that no resampling
// blurs the count. Without the encoder's tag the decoder keeps its delay and
// padding: effects start 50 ms late and the music's loop has a gap.
TEST(ArtAssets, EverySoundDecodesToItsOwnLengthAndStartsAtOnce) {
    constexpr int kRate = 22050;
    // Has to be set before the audio subsystem starts, which is when SDL picks its driver. The
    // dummy driver lets the test run on a machine without a sound device.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    Mix_Init(MIX_INIT_MP3);
    ASSERT_EQ(Mix_OpenAudio(kRate, AUDIO_S16SYS, 1, 1024), 0) << Mix_GetError();
    int rate = 0, channels = 0;
    Uint16 format = 0;
    // The device may open with other values than those asked for. Another rate would resample the
    // clips, and a second channel would double the sample count below, so either one stops the
    // test.
    Mix_QuerySpec(&rate, &format, &channels);
    ASSERT_EQ(rate, kRate);
    ASSERT_EQ(channels, 1);

    forEachAsset(art::Kind::Sound, [&](const art::Entry& e, const fs::path& path) {
        // Despite its name this call also decodes MP3, and it converts the result to the format of
        // the open device, so the device must be opened first.
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        ASSERT_NE(chunk, nullptr) << Mix_GetError();
        const auto* samples = reinterpret_cast<const int16_t*>(chunk->abuf);
        // alen counts bytes; with 16-bit mono two bytes are one sample.
        int count = int(chunk->alen / sizeof(int16_t));
        // The generator writes int(duration * rate) samples, at least one.
        int written = std::max(1, int(e.number("duration", 0) * kRate));
        // For a duration of 0.1 s the count must be 2205, give or take 2. A single untrimmed frame
        // would add 576.
        EXPECT_NEAR(count, written, 2) << "decoded samples";

        int peak = 0;
        // Widened to int before abs, as the lowest 16-bit value, -32768, has no positive partner
        // in 16 bits.
        for (int i = 0; i < count; ++i) peak = std::max(peak, std::abs(int(samples[i])));
        // The sound counts as heard from the first sample that reaches a hundredth of the peak:
        // with a peak of 20000 that is 200. The limit below, kRate / 100, is 220 samples or 10 ms.
        int onset = 0;
        while (onset < count && std::abs(int(samples[onset])) * 100 < peak) ++onset;
        // Every clip fades in over at most 10 ms.
        EXPECT_LE(onset, kRate / 100) << "samples before the sound is heard";
        Mix_FreeChunk(chunk);
    });
    // Undone in the reverse order of the setup, after each chunk has been freed.
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

TEST(ArtAssets, EveryFontOpensAndIsOfItsFormat) {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    forEachAsset(art::Kind::Font, [](const art::Entry&, const fs::path& path) {
        TTF_Font* font = TTF_OpenFont(path.c_str(), 24);
        ASSERT_NE(font, nullptr) << TTF_GetError();
        TTF_CloseFont(font);
        // TrueType outlines start 00 01 00 00, OpenType CFF ones "OTTO".
        std::vector<uint8_t> b = readBytes(path);
        // Guards the next line, which reads four bytes.
        ASSERT_GE(b.size(), 4u);
        std::string tag(b.begin(), b.begin() + 4);
        if (path.extension() == ".otf") {
            EXPECT_EQ(tag, "OTTO");
        } else {
            // The length is given because the text starts with a zero byte; built from the bare
            // literal, the string would end there and be empty.
            EXPECT_EQ(tag, std::string("\0\1\0\0", 4));
        }
    });
    // Comes last because every font must be closed while the library is still running.
    TTF_Quit();
}

TEST(ArtAssets, NamesAreFoundInSourceTextWithTheirPlaceholders) {
    std::string source =
        "load(\"a.png\"); fmt(\"SettingItem%d.png\", n); path + \"/Corvalin_PS.png\";\n"
        "play(\"bubble pop.mp3\"); \"say \\\"hi\\\".mp3\"; \".png\"; \"not an asset.txt\";\n"
        "std::format(\"LS_BG_{}.png\", k); \"font.TTF\";";
    // Left out are ".png", which has no name in front, and the .txt literal; the folder is cut
    // from "/Corvalin_PS.png". The third argument of the search is the spelling in the source, so
    // the quotes around hi keep their backslashes.
    EXPECT_EQ(assetLiterals(source),
              (std::vector<std::string>{"a.png", "SettingItem%d.png", "Corvalin_PS.png", "bubble pop.mp3",
                                        "say \\\"hi\\\".mp3", "LS_BG_{}.png", "font.TTF"}));
    std::set<std::string> names = {"SettingItem1.png", "LS_BG_3.png", "loading_01_tarnwick.png"};
    std::set<std::string> patterns = {"LS_BG_%d.png"};
    EXPECT_TRUE(hasEntryFor("SettingItem%d.png", names, patterns));
    EXPECT_TRUE(hasEntryFor("LS_BG_{}.png", names, patterns));
    // No file name is spelled like this; it is found because the manifest has the same pattern.
    EXPECT_TRUE(hasEntryFor("LS_BG_%d.png", names, patterns));
    // The fixed 0 stays and %d takes the 1 of loading_01_tarnwick.png.
    EXPECT_TRUE(hasEntryFor("loading_0%d_tarnwick.png", names, patterns));
    EXPECT_FALSE(hasEntryFor("SettingItem%d_on.png", names, patterns));
    EXPECT_FALSE(hasEntryFor("SettingItem.png", names, patterns));
}

TEST(ArtAssets, EveryNameInTheGameCodeHasAnEntry) {
    std::set<std::string> names, patterns;
    for (const art::Entry& e : manifest().entries) {
        // Kept beside the filled-in names so that code using the manifest's own spelling is found
        // at once.
        patterns.insert(e.pattern);
        for (const art::Asset& a : e.assets()) names.insert(a.name);
    }
    std::vector<fs::path> files;
    for (auto& f : fs::recursive_directory_iterator(WEDDING_GAME_SOURCES)) {
        std::string ext = f.path().extension().string();
        if (f.is_regular_file() && (ext == ".cpp" || ext == ".h")) files.push_back(f.path());
    }
    // A directory iterator promises no order; sorting makes failures come out in the same order on
    // each run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::stringstream text;
        text << std::ifstream(file).rdbuf();
        // The search sees the raw text, so a quoted asset name in a comment needs an entry too.
        // EXPECT reports every name without an entry in one run.
        for (const std::string& name : assetLiterals(text.str()))
            EXPECT_TRUE(hasEntryFor(name, names, patterns))
                << file.string() << " names \"" << name << "\", which art/manifest.txt has no entry for";
    }
}
