// Photos of the screen drawn into a kept picture: the next photo draws into
// it again only once the earlier save has let go of it, and starts from a
// clear picture, so nothing of the earlier photo shows in the new file.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "frame/AppDelegate.h"
#include "engine/Node.h"
#include "engine/RenderTexture.h"
#include "engine/Texture.h"
#include "frame/ScreenPhoto.h"

namespace {

class ScreenPhotoTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        director().setFrameSize({640, 1136});
        AppDelegate::fitScreen();
        runEmptyScene();
    }
    // A photo of a layer holding one square of `colour`, `side` units wide,
    // at the design area's bottom-left.
    eng::PendingSave photoOfSquare(eng::Color4B colour, float side, eng::Ptr<eng::RenderTexture>* keep) {
        auto layer = eng::Layer::create();
        layer->addChild(eng::LayerColor::create(colour, side, side).get());
        return SaveScreenPhoto(layer.get(), "photo.png", nullptr, nullptr, keep);
    }
    // The written photo's pixel at (x, y) texels from its bottom-left.
    uint32_t writtenAt(int x, int y) {
        auto photo = eng::Texture::load((dataDir / "photo.png").string());
        if (!photo) return 0xdeadbeefu;
        return photo->pixels()[size_t(photo->height() - 1 - y) * size_t(photo->width()) + size_t(x)];
    }
};

TEST_F(ScreenPhotoTest, TheKeptPictureIsDrawnAgainOnlyOnceItsSaveLetGoAndStartsClear) {
    eng::Ptr<eng::RenderTexture> keep = MakeScreenPhotoPicture();
    eng::RenderTexture* made = keep.get();

    eng::PendingSave first = photoOfSquare({255, 0, 0, 255}, 2000, &keep);
    EXPECT_EQ(keep.get(), made) << "the picture made beforehand is drawn into";
    // Still being written: the next photo takes a picture of its own.
    eng::PendingSave second = photoOfSquare({0, 255, 0, 255}, 2000, &keep);
    EXPECT_NE(keep.get(), made);
    eng::RenderTexture* secondPicture = keep.get();
    ASSERT_TRUE(first.finish());
    ASSERT_TRUE(second.finish());
    EXPECT_EQ(writtenAt(300, 300), 0xff00ff00u) << "the second photo, not the first drawn over";

    eng::PendingSave third = photoOfSquare({0, 0, 255, 255}, 10, &keep);
    EXPECT_EQ(keep.get(), secondPicture) << "let go of: drawn into again";
    ASSERT_TRUE(third.finish());
    EXPECT_EQ(writtenAt(2, 2), 0xff0000ffu);
    EXPECT_EQ(writtenAt(300, 300), 0u) << "nothing of the earlier photo is left";
    EXPECT_EQ(errorCount(), 0);
}

}  // namespace
