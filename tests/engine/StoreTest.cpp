/*
 * Runs a key-value store against real files in a temporary folder. Most tests open a store, set
 * values, flush, and open a second store on the same folder to see what really reached the file.
 * The others plant a damaged, leftover or blocking file first and check what opening and flushing
 * make of it. The fixture catches the engine's trace records for the length of a test, so error
 * counts take in everything since the test began or since the records were last cleared.
 */
#include "engine/FileUtils.h"
#include "engine/Store.h"
#include "engine/Trace.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cfloat>
#include <filesystem>
#include <fstream>

#include "TempAssets.h"

namespace fs = std::filesystem;
using eng::Store;

namespace {

// The stream is a temporary, so the file is closed by the end of the statement and a store opened
// next sees all of it. Binary mode keeps "\r\n" and NUL bytes as given, and old content is
// replaced.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // setSink hands back the sink it replaces, kept for TearDown. The lambda holds `this`, so
        // it must not stay installed longer than the fixture lives.
        oldSink = eng::trace::setSink([this](const eng::TraceRecord& r) { records.push_back(r); });
    }
    void TearDown() override { eng::trace::setSink(oldSink); }

    // Gives copies in order of arrival, so a result stays good after `records` is cleared.
    std::vector<eng::TraceRecord> recordsOf(const std::string& ev) const {
        std::vector<eng::TraceRecord> out;
        for (auto& r : records)
            if (r.ev == ev) out.push_back(r);
        return out;
    }
    fs::path file() const { return dir / Store::kFileName; }

    // Members are initialised in this order: `dir` reads `tempFolder` and `folder` reads `dir`, so
    // the three can't be reordered.
    TempAssets tempFolder{"store-test"};
    const fs::path dir = tempFolder.dir();
    // Ends in a slash because tests append names such as "a/" straight to it.
    const std::string folder = dir.string() + "/";
    std::vector<eng::TraceRecord> records;
    eng::trace::Sink oldSink;
};

// Holds the characters the file format itself uses: space, line end and percent. "%41" would come
// back as "A" if the percent sign were not escaped too. The NUL string needs its length of 10 (3 +
// 1 + 6), as a bare literal would stop at "nul". The last entry is not valid UTF-8.
const std::vector<std::string> kTrickyStrings = {
    "",
    "plain",
    "two words",
    " leading and trailing ",
    "line\nbreak\r\n",
    "key=value",
    "100% %41 %%",
    "tab\there",
    std::string("nul\0inside", 10),
    "h\xc3\xa9llo \xe2\x9c\x93 \xe6\x97\xa5\xe6\x9c\xac",
    "\x01\x7f\xff\x80",
};

// Values that a short decimal form or a careless parse would change: 1e-45f is the smallest
// denormal, 16777217.0f is already rounded to 16777216, and -0.0f must keep its sign.
const std::vector<float> kTrickyFloats = {
    0.1f, 0.7f, 1.0f / 3, 1e-38f, 1e-45f, -0.0f, 0.0f, FLT_MAX, -FLT_MAX, FLT_MIN, 16777217.0f, 1.0f,
};

TEST_F(StoreTest, EveryTypeRoundTripsExactlyThroughTheFile) {
    const std::vector<int> ints = {0, 1, -1, INT_MAX, INT_MIN, 12345};
    {
        Store store;
        store.open(folder);
        store.setBool("on", true);
        store.setBool("off", false);
        for (size_t i = 0; i < ints.size(); ++i) store.setInt("int" + std::to_string(i), ints[i]);
        for (size_t i = 0; i < kTrickyFloats.size(); ++i)
            store.setFloat("float" + std::to_string(i), kTrickyFloats[i]);
        for (size_t i = 0; i < kTrickyStrings.size(); ++i) {
            // Tricky strings as keys too.
            store.setString("str" + std::to_string(i), kTrickyStrings[i]);
            // The prefix keeps these keys apart from "str0" and the rest, and the index as value
            // shows up two keys taken for one another.
            store.setInt("key:" + kTrickyStrings[i], int(i));
        }
        store.flush();
    }
    Store reread;
    reread.open(folder);
    EXPECT_TRUE(reread.getBool("on"));
    // The default is the opposite of what was stored, so a lost key fails here. The defaults 7,
    // 42, "?" and -1 below likewise match no stored value.
    EXPECT_FALSE(reread.getBool("off", true));
    for (size_t i = 0; i < ints.size(); ++i) EXPECT_EQ(reread.getInt("int" + std::to_string(i), 7), ints[i]);
    for (size_t i = 0; i < kTrickyFloats.size(); ++i) {
        float got = reread.getFloat("float" + std::to_string(i), 42.0f);
        // Compared as bits, since -0.0f == 0.0f would let a lost sign pass.
        EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(kTrickyFloats[i]))
            << "float " << kTrickyFloats[i] << " read back as " << got;
    }
    for (size_t i = 0; i < kTrickyStrings.size(); ++i) {
        EXPECT_EQ(reread.getString("str" + std::to_string(i), "?"), kTrickyStrings[i]);
        EXPECT_EQ(reread.getInt("key:" + kTrickyStrings[i], -1), int(i));
    }
    EXPECT_TRUE(recordsOf("error").empty());
}

TEST_F(StoreTest, AbsentKeysGiveTheDefaults) {
    Store store;
    store.open(folder);
    EXPECT_FALSE(store.has("x"));
    EXPECT_FALSE(store.getBool("x"));
    EXPECT_TRUE(store.getBool("x", true));
    EXPECT_EQ(store.getInt("x"), 0);
    EXPECT_EQ(store.getInt("x", -9), -9);
    EXPECT_EQ(store.getFloat("x"), 0.0f);
    EXPECT_EQ(store.getFloat("x", 2.5f), 2.5f);
    EXPECT_EQ(store.getString("x"), "");
    EXPECT_EQ(store.getString("x", "dflt"), "dflt");
}

TEST_F(StoreTest, AKeyOfAnotherTypeGivesTheDefault) {
    Store store;
    store.open(folder);
    store.setBool("b", true);
    store.setInt("i", 5);
    store.setFloat("f", 1.5f);
    store.setString("s", "text");

    // Each key is read through all four getters. For "i", getInt gives 5 while the others give
    // false, -0.5 and "dflt": no conversion between types, though has() is true throughout.
    for (const char* key : {"b", "i", "f", "s"}) {
        SCOPED_TRACE(key);
        // As a std::string, `k == "b"` compares text; with the bare pointer it would compare
        // addresses.
        std::string k = key;
        EXPECT_TRUE(store.has(k));
        EXPECT_EQ(store.getBool(k, false), k == "b");
        EXPECT_EQ(store.getInt(k, -3), k == "i" ? 5 : -3);
        EXPECT_EQ(store.getFloat(k, -0.5f), k == "f" ? 1.5f : -0.5f);
        EXPECT_EQ(store.getString(k, "dflt"), k == "s" ? "text" : "dflt");
    }
    // A new type replaces the old one under the same key.
    store.setString("i", "now a string");
    EXPECT_EQ(store.getInt("i", -3), -3);
    EXPECT_EQ(store.getString("i"), "now a string");
}

TEST_F(StoreTest, UnflushedWritesAreVisibleButReachTheFileOnlyOnFlush) {
    Store store;
    store.open(folder);
    store.setInt("unlock_1_3", 1);
    store.setString("name", "Ann");
    EXPECT_EQ(store.getInt("unlock_1_3"), 1);
    EXPECT_EQ(store.getString("name"), "Ann");

    // A second store on the same folder knows only the file, and nothing has been flushed to it
    // yet.
    Store before;
    before.open(folder);
    EXPECT_FALSE(before.has("unlock_1_3"));

    store.flush();
    Store after;
    after.open(folder);
    EXPECT_EQ(after.getInt("unlock_1_3"), 1);
    EXPECT_EQ(after.getString("name"), "Ann");
}

TEST_F(StoreTest, SetsAndFlushesAreTraced) {
    Store store;
    store.open(folder);
    store.setBool("isMusicOn", true);
    store.setInt("AdCounter", -4);
    store.setFloat("AdScale", 0.7f);
    store.setString("who", "a \"b\"");
    store.flush();

    // The whole list is compared, so order counts and an extra record, say one from open, would
    // fail. The float must be written as 0.7, not as the longer 0.699999988 it really holds.
    std::vector<std::string> lines;
    for (auto& r : recordsOf("store")) lines.push_back(r.toJson());
    std::vector<std::string> expected = {
        R"({"ev":"store","op":"set","key":"isMusicOn","type":"bool","value":true})",
        R"({"ev":"store","op":"set","key":"AdCounter","type":"int","value":-4})",
        R"({"ev":"store","op":"set","key":"AdScale","type":"float","value":0.7})",
        R"({"ev":"store","op":"set","key":"who","type":"string","value":"a \"b\""})",
        R"({"ev":"store","op":"flush"})",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(StoreTest, TheFileDoesNotDependOnTheOrderOfWrites) {
    fs::create_directory(dir / "a");
    fs::create_directory(dir / "b");
    Store first, second;
    first.open(folder + "a/");
    second.open(folder + "b/");
    // The same three entries go in as z, m, a here and as a, m, z below; the files must match byte
    // for byte.
    first.setInt("z", 1);
    first.setString("m", "x");
    first.setBool("a", true);
    second.setBool("a", true);
    second.setString("m", "x");
    second.setInt("z", 1);
    first.flush();
    second.flush();
    std::string text = readText(dir / "a" / Store::kFileName);
    EXPECT_EQ(text, readText(dir / "b" / Store::kFileName));
    EXPECT_EQ(text.substr(0, text.find('\n')), "wedding-store 1");
}

TEST_F(StoreTest, ALeftoverTempFileFromAKilledWriteDoesNotHarmTheGoodFile) {
    {
        Store store;
        store.open(folder);
        store.setInt("level", 7);
        store.setString("name", "Ann");
        store.flush();
    }
    // A write killed before its rename leaves a half-written temp file.
    fs::path temp = file().string() + ".tmp";
    // Level 8 here against 7 in the good file tells which of the two was read.
    writeText(temp, "wedding-store 1\ni level 8\ns na");

    Store store;
    store.open(folder);
    EXPECT_EQ(store.getInt("level"), 7);
    EXPECT_EQ(store.getString("name"), "Ann");
    EXPECT_TRUE(recordsOf("error").empty());

    store.setInt("level", 9);
    store.flush();
    // The leftover must neither block the next flush nor outlive it.
    EXPECT_FALSE(fs::exists(temp));
    Store reread;
    reread.open(folder);
    EXPECT_EQ(reread.getInt("level"), 9);
    EXPECT_EQ(reread.getString("name"), "Ann");
}

TEST_F(StoreTest, AFailedFlushLeavesTheOldFileWholeAndKeepsTheValues) {
    Store store;
    store.open(folder);
    store.setInt("level", 7);
    store.flush();
    std::string good = readText(file());

    // The temp file cannot be created: the write fails before any rename.
    fs::create_directory(file().string() + ".tmp");
    // A folder now stands under the temp file's name, so this value can't be written out; it must
    // still be readable from memory afterwards.
    store.setInt("level", 8);
    store.flush();

    EXPECT_EQ(recordsOf("error").size(), 1u);
    EXPECT_EQ(readText(file()), good);
    EXPECT_EQ(store.getInt("level"), 8);
}

TEST_F(StoreTest, ACorruptFileIsReportedOnceKeptAsideAndReadsEmpty) {
    // One bad line condemns the whole file: "last line cut short" starts with a sound `i a 1`, yet
    // "a" must be absent after opening. 99999999999 is past INT_MAX (2147483647). The binary case
    // gives its length, 10, to keep the two NULs at its end.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"garbage", "this is not a store\n"},
        {"empty file", ""},
        {"header without end of line", "wedding-store 1"},
        {"other version", "wedding-store 2\ni a 1\n"},
        {"unknown type", "wedding-store 1\nx a 1\n"},
        {"int with junk", "wedding-store 1\ni a 12a\n"},
        {"int too big", "wedding-store 1\ni a 99999999999\n"},
        {"float with junk", "wedding-store 1\nf a 0.5x\n"},
        {"bool not 0 or 1", "wedding-store 1\nb a 2\n"},
        {"bad escape", "wedding-store 1\ns a %G1\n"},
        {"escape cut short", "wedding-store 1\ns a %4\n"},
        {"raw space in a value", "wedding-store 1\ns a two words\n"},
        {"missing value", "wedding-store 1\ni a\n"},
        {"last line cut short", "wedding-store 1\ni a 1\ni b 2"},
        {"duplicate key", "wedding-store 1\ni a 1\ni a 2\n"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
    };
    for (auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        // Without this, the second case's file would be put aside as "settings.store.corrupt.2"
        // and the checks below would read the first case's content.
        fs::remove(dir / "settings.store.corrupt");
        writeText(file(), content);
        // Makes the error counts below belong to this case alone.
        records.clear();

        Store store;
        store.open(folder);
        auto errors = recordsOf("error");
        // An ASSERT, as the next line reads errors[0].
        ASSERT_EQ(errors.size(), 1u);
        std::string msg = std::get<std::string>(errors[0].field("msg")->storage());
        EXPECT_NE(msg.find(file().string()), std::string::npos) << msg;
        EXPECT_FALSE(store.has("a"));
        EXPECT_FALSE(fs::exists(file()));
        EXPECT_EQ(readText(dir / "settings.store.corrupt"), content);

        // The store works on and saves a fresh file; the corrupt one stays.
        store.setInt("a", 3);
        store.flush();
        Store reread;
        reread.open(folder);
        EXPECT_EQ(reread.getInt("a"), 3);
        EXPECT_EQ(readText(dir / "settings.store.corrupt"), content);
        // Still the one error from the first open: the flush and the reopening added none.
        EXPECT_EQ(recordsOf("error").size(), 1u);
    }
}

TEST_F(StoreTest, EveryCorruptFileIsKeptUnderANameOfItsOwn) {
    const std::string names[] = {"settings.store.corrupt", "settings.store.corrupt.2", "settings.store.corrupt.3"};
    for (int i = 0; i < 3; ++i) {
        writeText(file(), "corrupt " + std::to_string(i) + "\n");
        Store store;
        store.open(folder);
        // The bad file is moved, not copied, so the next round starts with the name free.
        EXPECT_FALSE(fs::exists(file()));
    }
    // The first file takes the plain name and numbering starts at 2; an earlier one is never
    // overwritten.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(readText(dir / names[i]), "corrupt " + std::to_string(i) + "\n") << names[i];
    auto errors = recordsOf("error");
    ASSERT_EQ(errors.size(), 3u);
    std::string last = std::get<std::string>(errors[2].field("msg")->storage());
    // The message must also say where the file was put. The ending ".3" can't be matched by the
    // store's own path.
    EXPECT_NE(last.find(names[2]), std::string::npos) << last;
}

// A missing file is a normal first start, unlike an empty one, which counts as corrupt above.
TEST_F(StoreTest, MissingFileIsAnEmptyStoreWithoutError) {
    Store store;
    store.open(folder);
    EXPECT_FALSE(store.has("a"));
    EXPECT_TRUE(recordsOf("error").empty());
}

TEST_F(StoreTest, AMissingFolderIsCreated) {
    std::string nested = folder + "one/two/three/";
    Store store;
    store.open(nested);
    // The folders are there as soon as the store is opened, before any flush.
    EXPECT_TRUE(fs::is_directory(nested));
    store.setInt("a", 1);
    store.flush();
    EXPECT_TRUE(fs::exists(nested + Store::kFileName));
    EXPECT_TRUE(recordsOf("error").empty());
}

TEST_F(StoreTest, AnUnwritableFolderGivesOneErrorAndAnInMemoryStore) {
    // A plain file stands where a folder is needed, so "data/" can't be created beneath it.
    writeText(dir / "plain-file", "x");
    std::string impossible = folder + "plain-file/data/";

    Store store;
    store.open(impossible);
    EXPECT_EQ(recordsOf("error").size(), 1u);

    store.setFloat("AdScale", 1.0f);
    store.flush();
    store.flush();
    EXPECT_EQ(store.getFloat("AdScale"), 1.0f);
    // The error came from open; the two flushes that could not save add no more.
    EXPECT_EQ(recordsOf("error").size(), 1u);
    EXPECT_EQ(recordsOf("store").size(), 3u);  // the set and both flushes still traced
    EXPECT_EQ(readText(dir / "plain-file"), "x");
}

}  // namespace
