/*
 * Runs `FileUtils` against real files in a temporary folder. Each fixture test gets an `assets`
 * folder as its asset root, and a trace sink gathers the error messages, so a lookup is judged
 * both by the path it returns and by what it logs. An asset that is missing or refused gives an
 * empty path and an error.
 */
#include "engine/FileUtils.h"
#include "engine/Trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempAssets.h"

namespace fs = std::filesystem;
using eng::FileUtils;

namespace {

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(assets);
        files.setAssetRoot(assets.string());
        // Errors are logged once per name, so names reported by an earlier test have to be
        // forgotten or their errors would not show up here.
        eng::trace::resetOnce();
        oldSink = eng::trace::setSink([this](const eng::TraceRecord& r) {
            if (r.ev == "error") errors.push_back(std::get<std::string>(r.field("msg")->storage()));
        });
    }
    void TearDown() override {
        // The sink set above captures `this`, so it must be gone before the fixture is destroyed.
        eng::trace::setSink(oldSink);
        eng::trace::resetOnce();
    }
    void makeAsset(const std::string& name) { std::ofstream(assets / name) << "x"; }

    // Members are initialised in the order they are declared: `dir` reads `tempFolder` and
    // `assets` reads `dir`, so these three must stay in this order.
    TempAssets tempFolder{"files-test"};
    const fs::path dir = tempFolder.dir();
    const fs::path assets = dir / "assets";
    FileUtils files;
    std::vector<std::string> errors;
    eng::trace::Sink oldSink;
};

TEST(FileUtilsJoin, GivesExactlyOneSlash) {
    struct Case {
        const char* folder;
        const char* name;
        const char* joined;
    };
    // Slashes collapse only where the two parts meet. An empty folder adds none, so a relative
    // name doesn't turn absolute, and an empty name leaves the folder as it was.
    const Case cases[] = {
        {"/data", "Corvalin_PS.png", "/data/Corvalin_PS.png"},
        {"/data/", "Corvalin_PS.png", "/data/Corvalin_PS.png"},
        {"/data", "/Corvalin_PS.png", "/data/Corvalin_PS.png"},
        {"/data/", "/Corvalin_PS.png", "/data/Corvalin_PS.png"},
        {"/data//", "//a b.png", "/data/a b.png"},
        {"rel/dir/", "sub/x.png", "rel/dir/sub/x.png"},
        {"/", "x", "/x"},
        {"", "x.png", "x.png"},
        {"/data/", "", "/data/"},
    };
    for (auto& c : cases)
        EXPECT_EQ(FileUtils::joinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

TEST_F(FileUtilsTest, WritablePathEndsInOneSlashAndTheFolderIsMade) {
    const std::pair<std::string, std::string> cases[] = {
        {"w1", "w1/"},
        {"w2/", "w2/"},
        {"w3///", "w3/"},
        {"deep/er/w4", "deep/er/w4/"},
    };
    for (auto& [given, expected] : cases) {
        std::string path = (dir / given).string();
        EXPECT_TRUE(files.setWritablePath(path));
        EXPECT_EQ(files.writablePath(), (dir / expected).string());
        EXPECT_TRUE(fs::is_directory(files.writablePath()));
    }
    std::ofstream(dir / "plain-file") << "x";
    // A folder can't be made beneath a plain file, so the call reports failure. The writable path
    // still ends in a slash afterwards.
    EXPECT_FALSE(files.setWritablePath((dir / "plain-file" / "sub").string()));
    EXPECT_EQ(files.writablePath().back(), '/');
}

TEST_F(FileUtilsTest, ARelativeWritablePathIsMadeAbsolute) {
    // A path built from it must never be taken for an asset name.
    auto old = fs::current_path();
    // The working directory belongs to the whole process, so it is put back before the checks.
    // That also shows the path was made absolute when set, not when read.
    fs::current_path(dir);
    EXPECT_TRUE(files.setWritablePath("rel/data"));
    fs::current_path(old);
    EXPECT_EQ(files.writablePath(), (fs::canonical(dir) / "rel/data/").string());
}

TEST_F(FileUtilsTest, AssetNamesAreCaseSensitive) {
    makeAsset("Button.png");
    EXPECT_EQ(files.fullPathForFilename("Button.png"), (assets / "Button.png").string());
    EXPECT_EQ(files.fullPathForFilename("button.png"), "");
    EXPECT_EQ(files.fullPathForFilename("BUTTON.PNG"), "");
    // Two errors for two misses; the correct spelling logs nothing.
    EXPECT_EQ(errors.size(), 2u);
}

TEST_F(FileUtilsTest, AMissingAssetIsLoggedOncePerName) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(files.fullPathForFilename("nope.png"), "");
        EXPECT_EQ(files.fullPathForFilename("gone.mp3"), "");
    }
    std::vector<std::string> expected = {"missing asset: nope.png", "missing asset: gone.mp3"};
    EXPECT_EQ(errors, expected);
}

TEST_F(FileUtilsTest, NamesWithSpacesAmpersandsAndDoubleDotsAreFound) {
    // Two dots inside a longer name are ordinary characters; only a path part that is exactly ".."
    // climbs.
    for (const char* name : {"bubble pop.mp3", "particle 1.mp3", "all-changes-will-be-lost..png",
                             "Salt & Pepper.png", "ARCO for OSX.otf", "..hidden", "a..b..c"}) {
        makeAsset(name);
        EXPECT_EQ(files.fullPathForFilename(name), (assets / name).string()) << name;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(FileUtilsTest, NamesThatClimbOutOfTheAssetFolderAreRefused) {
    std::ofstream(dir / "secret.txt") << "x";
    makeAsset("inside.png");
    // "sub/../inside.png" would end up at an existing asset and is refused all the same, so the
    // rule looks at the parts of the name and not at where it leads.
    for (const char* name : {"../secret.txt", "sub/../../secret.txt", "sub/../inside.png", ".."}) {
        errors.clear();
        EXPECT_EQ(files.fullPathForFilename(name), "") << name;
        // Asserted because the next line reads `errors[0]`.
        ASSERT_EQ(errors.size(), 1u) << name;
        EXPECT_NE(errors[0].find(name), std::string::npos) << errors[0];
    }
}

TEST_F(FileUtilsTest, AnExistingAbsolutePathIsReturnedAsItIs) {
    std::string photo = (dir / "Corvalin_PS.png").string();
    std::ofstream(photo) << "x";
    EXPECT_EQ(files.fullPathForFilename(photo), photo);
    EXPECT_EQ(files.fullPathForFilename((dir / "absent.png").string()), "");
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(FileUtilsTest, FilesCanBeWrittenTestedReadAndRemoved) {
    std::string path = FileUtils::joinPath(dir.string(), "/Corvalin_Photo.png");
    // The zero bytes and the newline would expose any handling of the data as text.
    const std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', 0, 0, 0xff, '\n'};

    EXPECT_FALSE(FileUtils::isFileExist(path));
    ASSERT_TRUE(FileUtils::writeFileAtomically(path, bytes));
    EXPECT_TRUE(FileUtils::isFileExist(path));
    bool ok = false;
    EXPECT_EQ(FileUtils::readFile(path, ok), bytes);
    EXPECT_TRUE(ok);

    EXPECT_TRUE(FileUtils::removeFile(path));
    EXPECT_FALSE(FileUtils::isFileExist(path));
    EXPECT_FALSE(FileUtils::removeFile(path));
    // `ok` is still true from the earlier read, so a failed read has to set it to false itself.
    FileUtils::readFile(path, ok);
    EXPECT_FALSE(ok);
    // A folder is not a file.
    EXPECT_FALSE(FileUtils::isFileExist(dir.string()));
}

}  // namespace
