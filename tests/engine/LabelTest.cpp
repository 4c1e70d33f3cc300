// Labels with the game's two font names (a TrueType and an OpenType CFF
// font installed under them), and with fonts that are missing or broken.
#include "EngineFixture.h"
#include "Pixels.h"
#include "TempAssets.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/Canvas.h"
#include "engine/Label.h"
#include "engine/SoftwareRenderer.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// The fixture installs DejaVu Sans and FreeSans under these names, so the tests need no font of
// the game's own.
constexpr const char* kTrueType = "BRLNSR.TTF";
constexpr const char* kOpenType = "ARCO for OSX.otf";

class LabelTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // `copy_file` throws when the source is missing, so these tests fail in setup on a machine
        // without both system fonts.
        fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", assets.dir() / kTrueType);
        fs::copy_file("/usr/share/fonts/opentype/freefont/FreeSans.otf", assets.dir() / kOpenType);
    }

    // Draws the label centred on a canvas of its size (plus a margin).
    static int inkedPixels(Label* label) {
        // The margin of 4 leaves 2 pixels on each side, and gives an empty label, whose size is 0
        // x 0, a canvas of 4 x 4 to be counted on.
        Size s = label->getContentSize();
        Canvas canvas(int(s.width) + 4, int(s.height) + 4);
        label->setPosition(canvas.width() / 2.0f, canvas.height() / 2.0f);
        SoftwareRenderer::visit(label, canvas, {});
        int n = 0;
        for (int i = 0; i < canvas.width() * canvas.height(); ++i) n += unpack(canvas.pixels()[i]).a != 0;
        return n;
    }

    TempAssets assets{"label-test", TempAssets::AsAssetRoot};
};

TEST_F(LabelTest, EachFontRendersText) {
    for (const char* font : {kTrueType, kOpenType}) {
        SCOPED_TRACE(font);
        auto label = Label::createWithTTF("1 / 10", font, 35);
        label->setTextColor({191, 22, 202, 255});
        Size size = label->getContentSize();
        EXPECT_GT(size.width, 35);
        EXPECT_GT(size.height, 20);
        EXPECT_GT(inkedPixels(label), 50);

        // The most opaque texel has the text colour, premultiplied.
        const Texture* t = label->getTexture();
        ASSERT_NE(t, nullptr);
        uint32_t densest = 0;
        for (int i = 0; i < t->width() * t->height(); ++i) {
            uint32_t p = t->pixels()[i];
            // With premultiplied colour no channel can exceed its alpha, which would show up here
            // if the text colour of 191 were stored unscaled in a half-covered texel.
            EXPECT_LE(unpack(p).r, unpack(p).a);
            if (unpack(p).a > unpack(densest).a) densest = p;
        }
        // The colour (191, 22, 202) in hex is bf, 16, ca, behind a full alpha of ff.
        EXPECT_EQ(densest, 0xffbf16cau);
    }
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(LabelTest, SizeFollowsTheTextAndTheOutline) {
    auto label = Label::createWithTTF("0", kOpenType, 60);
    Size one = label->getContentSize();
    label->setString("100");
    Size three = label->getContentSize();
    EXPECT_GT(three.width, one.width * 2);
    // Height depends on the number of lines and not on the characters, so one digit and three
    // digits match exactly.
    EXPECT_EQ(three.height, one.height);

    label->enableOutline({0, 0, 255, 255}, 3);
    Size outlined = label->getContentSize();
    // An outline of 3 adds 3 on both sides, 6 in all. Width is checked as a lower bound, height as
    // an exact sum.
    EXPECT_GE(outlined.width, three.width + 6);
    EXPECT_EQ(outlined.height, three.height + 6);

    // The outline is still enabled here, and must not give an empty text a size of its own.
    label->setString("");
    EXPECT_EQ(label->getContentSize(), Size(0, 0));
    EXPECT_EQ(inkedPixels(label), 0);
}

TEST_F(LabelTest, OutlineSurroundsTheFill) {
    auto label = Label::createWithTTF("O", kTrueType, 40);
    label->setTextColor({255, 255, 255, 255});
    label->enableOutline({0, 0, 255, 255}, 3);
    const Texture* t = label->getTexture();
    ASSERT_NE(t, nullptr);
    // Along the middle row from the left: the first opaque texel is outline blue.
    const uint32_t* row = t->pixels() + size_t(t->height() / 2) * size_t(t->width());
    int x = 0;
    while (x < t->width() && unpack(row[x]).a != 0xff) ++x;
    // Must stop the test when no opaque texel was found, since `row[x]` would then lie past the
    // end of the row.
    ASSERT_LT(x, t->width());
    EXPECT_EQ(row[x], 0xff0000ffu);
}

TEST_F(LabelTest, LinesAlignHorizontally) {
    auto leftmostInk = [](const Texture& t, int fromRow, int toRow) {
        // A range without ink returns the full width, one past the last column.
        int best = t.width();
        for (int y = fromRow; y < toRow; ++y)
            for (int x = 0; x < t.width(); ++x)
                if (unpack(t.pixels()[size_t(y) * size_t(t.width()) + size_t(x)]).a != 0) best = std::min(best, x);
        return best;
    };
    auto label = Label::createWithTTF("i\nwwwwww", kTrueType, 30);
    // The texture is measured again after the alignment changes, so the test needs its own hold on
    // it.
    Ptr<Texture> left = label->getTexture();  // kept: the label renders anew
    ASSERT_NE(left, nullptr);
    int topHalf = left->height() / 2;
    int leftStart = leftmostInk(*left, 0, topHalf);
    label->setAlignment(TextHAlignment::Right, TextVAlignment::Top);
    const Texture* right = label->getTexture();
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->width(), left->width());
    // The w's set the texture's width, and only the short "i" in the top half has room to move.
    // Aligned right, it must shift by more than half that width.
    EXPECT_GT(leftmostInk(*right, 0, topHalf), leftStart + right->width() / 2);
}

// Creating a label, changing its text and creating a second one all ask for the same bad font, yet
// together they may log a single error. The label must stay usable: no size, no texture, and
// drawing it leaves no ink.
TEST_F(LabelTest, UnusableFontGivesOneErrorAndAnEmptyLabel) {
    assets.writeFile("broken.ttf", "not a font");
    for (const char* font : {"missing.ttf", "broken.ttf"}) {
        SCOPED_TRACE(font);
        // Cleared for each font, so the missing one and the broken one must each report an error
        // of their own.
        records.clear();
        auto label = Label::createWithTTF("Hello", font, 30);
        label->setString("Hello again");
        auto again = Label::createWithTTF("Hello", font, 30);
        EXPECT_EQ(errorCount(), 1);
        EXPECT_EQ(label->getContentSize(), Size(0, 0));
        EXPECT_EQ(label->getTexture(), nullptr);
        EXPECT_EQ(inkedPixels(label), 0);
    }
}

}  // namespace
