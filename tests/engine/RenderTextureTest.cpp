// Render textures: what a visit draws and where, how the texture shows in
// the scene, and its PNG files.
#include "EngineFixture.h"
#include "Pixels.h"
#include "TempAssets.h"

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/RenderTexture.h"
#include "engine/SoftwareRenderer.h"
#include "engine/Sprite.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Saved pictures go to a fresh writable folder.
class RenderTextureTest : public EngineTest {
protected:
    // Collects the paths of the logged "file" records in the order they were logged. A record
    // whose path holds something other than a string is skipped. Tests that count events clear
    // records first, so earlier saves do not show up here.
    std::vector<std::string> fileEvents() const {
        std::vector<std::string> paths;
        for (auto& r : records)
            if (r.ev == "file")
                if (auto* s = std::get_if<std::string>(&r.field("path")->storage())) paths.push_back(*s);
        return paths;
    }

    // Opens the file in binary mode so that no line ending is translated and two files can be
    // compared byte for byte. A file that cannot be opened gives an empty string.
    static std::string bytesOf(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Has to stay above dir: members are initialised in the order they are declared, and dir is
    // read from this one.
    TempAssets saves{"render-texture-test", TempAssets::AsWritablePath};
    const fs::path dir = saves.dir();
};

// Draws the same stamp with and without a parent and expects the same pixels. If the parent
// counted, its offset of 100 would push the stamp off the 20 x 20 canvas, and its cascading
// opacity of 0 would hide it.
TEST_F(RenderTextureTest, VisitUsesOnlyTheNodesOwnTransform) {
    for (bool parented : {false, true}) {
        auto rt = RenderTexture::create(20, 20);
        auto stamp = Sprite::createWithTexture(solid(4, 4, kRed));
        stamp->setPosition(5, 5);  // covers 3..7
        auto parent = Node::create();
        if (parented) {
            parent->setPosition(100, 100);
            parent->setScale(3);
            parent->setOpacity(0);
            parent->setCascadeOpacityEnabled(true);
            parent->addChild(stamp);
        }
        rt->beginWithClear(0, 0, 0, 0);
        rt->visit(stamp);
        rt->end();
        SCOPED_TRACE(parented ? "parented" : "unparented");
        EXPECT_TRUE(near(at(rt->canvas(), 3, 3), kRed));
        EXPECT_TRUE(near(at(rt->canvas(), 6, 6), kRed));
        // The sprite is 4 wide and centred on 5, so it fills pixels 3 to 6. Pixels 7 and 2 are the
        // first ones outside on either side, so a shift by a single pixel fails one of the four
        // checks.
        EXPECT_TRUE(near(at(rt->canvas(), 7, 7), kClear));
        EXPECT_TRUE(near(at(rt->canvas(), 2, 2), kClear));
    }
}

// The counterpart of the test above: the visited node's own position does count. The stamp covers
// 0..2 inside the layer, and the layer's x of 10 moves it to 10..12 on the canvas. The visit is
// made here with no begin() or end() around it.
TEST_F(RenderTextureTest, VisitOfAParentCarriesItsChildren) {
    auto rt = RenderTexture::create(20, 20);
    auto layer = Node::create();
    layer->setPosition(10, 0);
    auto stamp = Sprite::createWithTexture(solid(2, 2, kRed));
    stamp->setPosition(1, 1);
    layer->addChild(stamp);
    rt->visit(layer);
    EXPECT_TRUE(near(at(rt->canvas(), 10, 0), kRed));
    // Stays clear only if the layer's offset was applied; without it the stamp would land here.
    EXPECT_TRUE(near(at(rt->canvas(), 0, 0), kClear));
}

TEST_F(RenderTextureTest, ClearAndBeginWithClearFillEverything) {
    auto rt = RenderTexture::create(3, 3);
    rt->clear(1, 0, 0, 1);
    EXPECT_TRUE(near(at(rt->canvas(), 2, 2), kRed));
    rt->beginWithClear(0, 0, 1, 0.5f);
    rt->end();
    // The canvas holds premultiplied colour: blue 1 times alpha 0.5 is 127.5 of 255, stored as 128
    // in both channels. The red from the clear before is gone entirely, not blended with.
    EXPECT_TRUE(near(at(rt->canvas(), 0, 0), {0, 0, 128, 128}));
    // begin() keeps what is there.
    rt->begin();
    rt->end();
    EXPECT_TRUE(near(at(rt->canvas(), 1, 1), {0, 0, 128, 128}));
}

TEST_F(RenderTextureTest, TexelShowsAtTheSamePointOfItsParent) {
    director().setFrameSize({10, 10});
    auto scene = Scene::create();
    auto rt = RenderTexture::create(10, 10);
    rt->setPosition(5, 5);
    scene->addChild(rt);
    auto mark = LayerColor::create({255, 0, 0, 255}, 2, 2);
    mark->setPosition(6, 6);  // texels (6..8, 6..8), y up
    // The mark is drawn into the texture but not added to the scene, so red in the frame can come
    // only from the texture.
    rt->visit(mark);
    runScene(scene);

    SoftwareRenderer renderer;
    renderer.drawFrame(scene);
    const Canvas& frame = *renderer.frame();
    EXPECT_TRUE(near(at(frame, 6, 6), kRed));
    EXPECT_TRUE(near(at(frame, 7, 7), kRed));
    // These points touch the mark's two corners from outside. The texture is clear there, so the
    // frame's opaque black shows through.
    EXPECT_TRUE(near(at(frame, 5, 5), {0, 0, 0, 255}));
    EXPECT_TRUE(near(at(frame, 8, 8), {0, 0, 0, 255}));
}

// The canvas is premultiplied while a PNG stores straight alpha, so saving has to divide by alpha:
// red 128 at alpha 128 becomes 255. The file is first read with SDL alone, so that a matching
// mistake in the engine's own loader cannot hide one in the save.
TEST_F(RenderTextureTest, PngKeepsStraightAlphaAndTopRowFirst) {
    auto rt = RenderTexture::create(2, 2);
    // Top row: half-transparent red (premultiplied 128, 0, 0, 128); bottom
    // row: opaque green.
    uint32_t* p = rt->canvas().pixels();
    // The first two pixels in memory are the top row, the next two the bottom row.
    p[0] = p[1] = pack({128, 0, 0, 128});
    p[2] = p[3] = pack({0, 255, 0, 255});
    ASSERT_TRUE(rt->saveToFile("mask.png"));
    std::string path = (dir / "mask.png").string();

    SDL_Surface* raw = IMG_Load(path.c_str());
    ASSERT_NE(raw, nullptr) << IMG_GetError();
    // IMG_Load picks a surface format to suit the file. RGBA32 fixes the byte order as red, green,
    // blue, alpha on any platform, which the byte reads below rely on.
    SDL_Surface* file = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    ASSERT_NE(file, nullptr);
    auto* bytes = static_cast<const uint8_t*>(file->pixels);
    Rgba firstRow{bytes[0], bytes[1], bytes[2], bytes[3]};
    // Rows are pitch bytes apart, which may be more than the 8 bytes that two pixels take, so the
    // second row is found by pitch and not by width.
    const uint8_t* second = bytes + file->pitch;
    Rgba secondRow{second[0], second[1], second[2], second[3]};
    // Both colours have been copied out by now; bytes and second point into the surface and must
    // not be used after this.
    SDL_FreeSurface(file);
    EXPECT_TRUE(near(firstRow, {255, 0, 0, 128}));
    EXPECT_TRUE(near(secondRow, {0, 255, 0, 255}));

    // The way back through the engine: loading multiplies by alpha again, so 255 at alpha 128
    // returns to 128, and the pixels match the canvas in value and row order.
    auto loaded = Texture::load(path);
    ASSERT_NE(loaded, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(near(unpack(loaded->pixels()[i]), unpack(p[i]))) << "pixel " << i;
}

// Saves red and then blue under one name. The file must hold the second picture, and no temporary
// file may be left beside it.
TEST_F(RenderTextureTest, SavingAgainReplacesTheFileWhole) {
    auto rt = RenderTexture::create(4, 4);
    rt->clear(1, 0, 0, 1);
    ASSERT_TRUE(rt->saveToFile("photo.png"));
    rt->clear(0, 0, 1, 1);
    ASSERT_TRUE(rt->saveToFile("photo.png"));
    auto loaded = Texture::load((dir / "photo.png").string());
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(near(unpack(loaded->pixels()[0]), {0, 0, 255, 255}));
    EXPECT_FALSE(fs::exists(dir / "photo.png.tmp"));
}

// A plain name is logged as given. An absolute path inside the writable folder is logged relative
// to it, even with a doubled slash. An absolute path outside the folder is saved too, but logs no
// event.
TEST_F(RenderTextureTest, FileEventNamesThePathInTheWritableFolder) {
    struct Case {
        std::string name;
        std::vector<std::string> logged;
    } cases[] = {
        {"Corvalin_PS.png", {"Corvalin_PS.png"}},
        {dir.string() + "//Corvalin_Photo.png", {"Corvalin_Photo.png"}},
        {(dir.parent_path() / (dir.filename().string() + "-outside.png")).string(), {}},
    };
    auto rt = RenderTexture::create(2, 2);
    for (const Case& c : cases) {
        records.clear();
        EXPECT_TRUE(rt->saveToFile(c.name)) << c.name;
        EXPECT_EQ(fileEvents(), c.logged) << c.name;
    }
    // This file lies beside the test folder and not in it, so it is removed by name. The index
    // ties this line to the order of the cases: the outside path has to stay third.
    fs::remove(cases[2].name);
}

// Covers a folder that does not exist and a relative name that climbs out of the writable folder.
// Both must return false with exactly one error and no file event. An absolute path outside is
// accepted in the test above; it is the climbing relative name that is refused.
TEST_F(RenderTextureTest, FailedSaveReportsAndLeavesNoFile) {
    auto rt = RenderTexture::create(2, 2);
    for (std::string name : {dir.string() + "/no-such-folder/x.png", std::string("../escape.png")}) {
        records.clear();
        EXPECT_FALSE(rt->saveToFile(name)) << name;
        EXPECT_EQ(errorCount(), 1) << name;
        EXPECT_TRUE(fileEvents().empty()) << name;
    }
    EXPECT_FALSE(fs::exists(dir.parent_path() / "escape.png"));
}

TEST_F(RenderTextureTest, ASaveLaterIsLoggedAtItsFinishWithTheBytesOfASaveAtOnce) {
    // An empty save has nothing to wait for and no success to report, so finish() returns false.
    PendingSave none;
    EXPECT_FALSE(none.pending());
    EXPECT_FALSE(none.finish());

    auto rt = RenderTexture::create(64, 300);
    rt->clear(1, 0.5f, 0, 0.5f);
    // Written at once to serve as the reference for the byte comparison below. Its own event is
    // then cleared, so that only the later save is counted.
    ASSERT_TRUE(rt->saveToFile("now.png"));
    records.clear();
    PendingSave later = rt->saveToFileLater("later.png");
    rt = nullptr;  // the save keeps its picture
    EXPECT_TRUE(later.pending());
    // The event belongs to finish(), so none may be logged before it, however far the writing has
    // come.
    EXPECT_TRUE(fileEvents().empty());
    EXPECT_TRUE(later.finish());
    EXPECT_FALSE(later.pending());
    EXPECT_EQ(fileEvents(), std::vector<std::string>{"later.png"});
    EXPECT_EQ(bytesOf(dir / "later.png"), bytesOf(dir / "now.png"));
    // Reported once, and the answer kept.
    EXPECT_TRUE(later.finish());
    EXPECT_EQ(fileEvents().size(), 1u);
    EXPECT_EQ(errorCount(), 0);
}

// Whichever moment the failure is noticed, the total must be one error. For the first two names
// the count goes from 0 at the call to 1 at finish(); the climbing name is counted at the call and
// finish() adds nothing.
TEST_F(RenderTextureTest, AFailedSaveLaterReportsOnceAndLeavesNoFile) {
    fs::create_directories(dir / "taken.png");  // a folder no file can replace
    struct Case {
        std::string name;
        int errorsAtOnce;  // a name that is no file of the folder is refused at the call
    } cases[] = {{"taken.png", 0}, {dir.string() + "/no-such-folder/x.png", 0}, {"../escape.png", 1}};
    auto rt = RenderTexture::create(2, 2);
    for (const Case& c : cases) {
        records.clear();
        PendingSave save = rt->saveToFileLater(c.name);
        EXPECT_EQ(errorCount(), c.errorsAtOnce) << c.name;
        EXPECT_FALSE(save.finish()) << c.name;
        // The second call repeats the kept answer and must not report the error again; the count
        // below would otherwise be 2.
        EXPECT_FALSE(save.finish()) << c.name;
        EXPECT_EQ(errorCount(), 1) << c.name;
        // The message must name the file, so that a failed save can be told from others; only the
        // last part of the path is looked for, such as x.png.
        for (const std::string& message : errorMessages())
            EXPECT_NE(message.find(fs::path(c.name).filename().string()), std::string::npos) << message;
        EXPECT_TRUE(fileEvents().empty()) << c.name;
    }
    EXPECT_TRUE(fs::is_directory(dir / "taken.png"));
    // The folder in the way makes the save fail, and its temporary file must be cleaned up all the
    // same.
    EXPECT_FALSE(fs::exists(dir / "taken.png.tmp"));
    EXPECT_FALSE(fs::exists(dir.parent_path() / "escape.png"));
}

// The inner block ends the life of the save without a call to finish(). Its destructor has to
// complete the write and log it, because the checks right after the block expect both the event
// and the file.
TEST_F(RenderTextureTest, ASaveLaterDroppedUnfinishedIsStillWrittenAndLogged) {
    {
        auto rt = RenderTexture::create(8, 8);
        rt->clear(0, 1, 0, 1);
        PendingSave save = rt->saveToFileLater("dropped.png");
    }
    EXPECT_EQ(fileEvents(), std::vector<std::string>{"dropped.png"});
    auto loaded = Texture::load((dir / "dropped.png").string());
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(near(unpack(loaded->pixels()[0]), {0, 255, 0, 255}));
}

TEST_F(RenderTextureTest, AnySaveFirstFinishesTheOneStillBeingWritten) {
    auto red = RenderTexture::create(4, 4);
    red->clear(1, 0, 0, 1);
    auto blue = RenderTexture::create(4, 4);
    blue->clear(0, 0, 1, 1);
    // Loads the file afresh on each call and looks at its first pixel, which tells the blue
    // picture from the red one.
    auto blueOf = [&] {
        auto loaded = Texture::load((dir / "photo.png").string());
        return loaded && near(unpack(loaded->pixels()[0]), {0, 0, 255, 255});
    };
    for (bool laterToo : {true, false}) {
        SCOPED_TRACE(laterToo ? "two saves later" : "a save later, then one at once");
        records.clear();
        // Left unfinished on purpose of the case: the next save to start, of either kind, has to
        // finish it. Otherwise the red picture could be written after the blue one and win.
        PendingSave first = red->saveToFileLater("photo.png");
        if (laterToo) {
            PendingSave second = blue->saveToFileLater("photo.png");
            EXPECT_EQ(fileEvents().size(), 1u);  // the first's, at the second's start
            EXPECT_TRUE(second.finish());
        } else {
            EXPECT_TRUE(blue->saveToFile("photo.png"));
        }
        // Already finished by the save that followed, so this returns the kept answer and adds no
        // event: the total stays at one for each picture.
        EXPECT_TRUE(first.finish());
        EXPECT_EQ(fileEvents().size(), 2u);
        EXPECT_TRUE(blueOf());
        // A save moved onto another finishes the one it held.
        PendingSave held = red->saveToFileLater("held.png");
        // Overwriting the only handle must not lose the picture: the assignment finishes the held
        // save, which logs the third event.
        held = PendingSave();
        EXPECT_EQ(fileEvents().size(), 3u);
        EXPECT_TRUE(fs::exists(dir / "held.png"));
    }
}

// The request is for 10 billion pixels, 40 GB at 4 bytes each. The texture must come back usable
// but with size 0, so that clear() does no harm and a save returns false. The error is counted
// before those calls, so it is the one from create().
TEST_F(RenderTextureTest, OversizedTextureStaysEmptyWithOneError) {
    auto rt = RenderTexture::create(100000, 100000);
    EXPECT_EQ(errorCount(), 1);
    EXPECT_EQ(rt->getContentSize(), Size(0, 0));
    rt->clear(1, 1, 1, 1);
    EXPECT_FALSE(rt->saveToFile("huge.png"));
}

}  // namespace
