// Random runs of changes over pictures from files (opaque, holed, with
// see-through specks) and made in memory, fills, a render texture drawn
// into and a scroll view, with quiet stretches in which nodes go back into
// the renderer's backdrop: every frame drawn through the damage must equal
// the same frame drawn whole. Seeded, so a failure names a run to replay.
#include "EngineFixture.h"
#include "Pixels.h"

#include <random>
#include <string>

#include "engine/FileUtils.h"
#include "engine/RenderTexture.h"
#include "engine/ScrollView.h"
#include "engine/SoftwareRenderer.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"

using namespace eng;

namespace {

// A run is the sequence of numbers taken from one generator, so adding, dropping or moving a
// single draw changes all that follows for that seed. Both ends of in() can come up. The standard
// leaves the distributions' algorithms open, so a seed need not give the same run with another
// standard library.
struct Rng {
    std::mt19937 g;
    explicit Rng(unsigned s) : g(s) {}
    int in(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(g) < p; }
};

// How the runs are made: mixed pictures; large, mostly opaque ones of even
// sizes, so that much is hidden; mixed, on a frame twice the design size.
enum class Mode { Mixed, MostlyOpaque, Scaled };

// Makes a w by h picture of one of five kinds: 0 opaque, 1 with a clear rectangle, 2 with rare
// texels just short of opaque, 3 with noisy alpha, 4 a mostly clear layer. Mostly opaque runs use
// only the first three and change the size asked for.
Ptr<Texture> picture(Rng& r, int w, int h, bool file, Mode mode) {
    if (mode == Mode::MostlyOpaque) {
        // Rounded down to even, enlarged and capped: a width of 7 becomes 2 * 3 + 20 = 26, and the
        // background's 160 becomes 150, not 180. A picture of even size centred on a whole
        // position has its edges on whole pixels.
        w = std::min(2 * (w / 2) + 20, 150);
        h = std::min(2 * (h / 2) + 16, 110);
    }
    auto t = make<Texture>(w, h);
    int kind = mode == Mode::MostlyOpaque ? (r.chance(0.6) ? 0 : r.in(1, 2)) : r.in(0, 4);
    // The rectangle may reach past the picture, where the loops below simply cut it off. Its
    // corner also shifts the pattern of kind 4, so these numbers matter for more than the holed
    // pictures.
    int hx = r.in(0, w - 1), hy = r.in(0, h - 1), hw = r.in(1, w), hh = r.in(1, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int a = 255;
            if (kind == 1 && x >= hx && x < hx + hw && y >= hy && y < hy + hh) a = 0;
            // One step below opaque: hardly visible, yet a texel like this must keep whatever lies
            // under it from being treated as hidden.
            if (kind == 2 && r.chance(0.01)) a = 254;
            if (kind == 3) a = r.chance(0.5) ? 255 : r.in(0, 255);
            // A see-through layer: clear but for a few patches of blocks,
            // opaque or not, which it is drawn block by block around.
            if (kind == 4) a = (x / 8 + y / 8 + hx) % 4 == 0 ? 255 : (x / 8 * 3 + y / 8 + hy) % 5 == 0 ? r.in(0, 255) : 0;
            // Each channel is scaled by alpha after the remainder is taken, which keeps it at or
            // below alpha, as premultiplied pixels must be. At x = 2, y = 3 red is 107, and with
            // alpha 128 it becomes 107 * 128 / 255 = 53.
            int red = (x * 37 + y * 11) % 256 * a / 255, green = (x * 5 + y * 71) % 256 * a / 255;
            t->pixels()[size_t(y) * size_t(w) + size_t(x)] = pack({red, green, 90 * a / 255, a});
        }
    // The path marks the picture as one from a file; its texels are still those written above.
    if (file) t->setPath("picture.png");
    return t;
}

class DamageRandomTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        FileUtils::get().setAssetRoot(WEDDING_ASSET_DIR);
    }
    void TearDown() override {
        EngineTest::TearDown();
        // The cache is shared by the whole process, so what a test left in it would otherwise be
        // there for the next one.
        TextureCache::get().removeAllTextures();
    }
    void playRuns(Mode mode, int seeds);
};

// For each seed this builds one scene, then changes it at random for 300 frames. One renderer
// lives through all of them and draws only what it takes to be damaged; after each frame a fresh
// canvas gets the whole scene, and the two must agree in every pixel. An error in what the
// renderer carries over therefore shows in the first frame it spoils.
void DamageRandomTest::playRuns(Mode mode, int seeds) {
    for (int seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Rng r{unsigned(seed)};
        // 157 and 101 are not multiples of 8 or 16, so blocks of those sizes are cut at the
        // frame's edge.
        int W = r.in(0, 1) ? 160 : 157, H = r.in(0, 1) ? 120 : 101;
        director().setFrameSize({float(W), float(H)});
        // Positions below are still picked from 0 to W and 0 to H, twice the design size, so in
        // these runs many nodes lie partly or wholly outside the frame.
        if (mode == Mode::Scaled) director().setDesignResolutionSize(W / 2.0f, H / 2.0f, ResolutionPolicy::FixedWidth);
        auto scene = Scene::create();
        if (r.chance(0.7)) {
            auto bg = Sprite::createWithTexture(picture(r, W, H, true, mode));
            bg->setPosition(W / 2.0f, H / 2.0f);
            scene->addChild(bg, -10);
        }
        auto view = ScrollView::create({70, 50});
        view->setPosition(float(r.in(0, 60)), float(r.in(0, 50)));
        view->setContentSize({70, 200});
        scene->addChild(view, 3);
        auto rt = RenderTexture::create(r.in(20, 90), r.in(20, 70));
        rt->setPosition(float(r.in(0, W)), float(r.in(0, H)));
        scene->addChild(rt, r.in(0, 6));
        std::vector<Ptr<Node>> nodes;
        std::vector<Ptr<Texture>> pictures;
        // Eight pictures serve twelve nodes and the brush, so a change to one picture's texels can
        // call for damage in several places at once.
        for (int k = 0; k < 8; ++k) pictures.push_back(picture(r, r.in(4, 72), r.in(4, 60), r.chance(0.8), mode));
        for (int k = 0; k < 12; ++k) {
            Ptr<Node> n;
            if (r.chance(0.2)) {
                Color4B c{uint8_t(r.in(0, 255)), uint8_t(r.in(0, 255)), uint8_t(r.in(0, 255)), uint8_t(r.chance(0.7) ? 255 : r.in(1, 254))};
                n = LayerColor::create(c, float(r.in(5, 80)), float(r.in(5, 60)));
            } else {
                n = Sprite::createWithTexture(pictures[size_t(r.in(0, 7))]);
            }
            n->setPosition(float(r.in(0, W)), float(r.in(0, H)));
            (r.chance(0.2) ? static_cast<Node*>(view.get()) : scene.get())->addChild(n, r.in(-2, 6));
            // This reference keeps a node alive while it is between parents, and its index here is
            // also its index in `busy`.
            nodes.push_back(n);
        }
        runScene(scene);
        // Made once for each seed and not for each frame: the damage and the backdrop under test
        // are what it remembers between frames.
        SoftwareRenderer renderer;
        std::vector<int> busy(nodes.size(), 0);
        // Mostly opaque runs are quiet in frames 45 to 89, 135 to 179 and 225 to 269, the others
        // in 80 to 119 and 200 to 239: long enough for resting nodes to enter the backdrop, and
        // followed by changes that must take them out again.
        for (int f = 0; f < 300; ++f) {
            // Stretches in which only a few keep changing.
            bool quiet = mode == Mode::MostlyOpaque ? (f / 45) % 2 == 1 : (f / 40) % 3 == 2;
            for (size_t k = 0; k < nodes.size(); ++k) {
                Node* n = nodes[k].get();
                // A busy node moves a little in each frame and takes no other change until its
                // count runs out. This comes before the quiet test, so it goes on moving through a
                // quiet stretch.
                if (busy[k] > 0) {
                    --busy[k];
                    n->setPosition(n->getPositionX() + float(r.in(-3, 3)), n->getPositionY() + float(r.in(-2, 2)));
                    continue;
                }
                // The first two nodes go on changing in quiet stretches, over or under those at
                // rest.
                if (quiet && k > 1) continue;
                // With twelve nodes at 8 in 100, about one begins a change in each frame outside
                // the quiet stretches.
                if (!r.chance(0.08)) continue;
                // Null for a colour fill, for which the cases that need a sprite do nothing.
                auto* s = dynamic_cast<Sprite*>(n);
                // Cases 7 and 14 change a shared picture and the scroll view, not the node whose
                // turn it is.
                switch (r.in(0, 16)) {
                    case 0: n->setPosition(float(r.in(0, W)), float(r.in(0, H))); break;
                    // Half a unit takes a node off the pixel grid at scale 1, and a second such
                    // step brings it back on.
                    case 1: n->setPosition(n->getPositionX() + 0.5f, n->getPositionY()); break;
                    case 2: n->setVisible(!n->isVisible()); break;
                    case 3: n->setLocalZOrder(r.in(-2, 6)); break;
                    case 4: n->setOpacity(r.chance(0.5) ? 255 : r.in(100, 254)); break;
                    case 5: n->setColor({uint8_t(r.in(0, 255)), 255, uint8_t(r.in(0, 255))}); break;
                    case 6: if (s) s->setTexture(pictures[size_t(r.in(0, 7))].get()); break;
                    case 7: {
                        // Texels of a picture changed in memory, told with a touch.
                        Texture& t = *pictures[size_t(r.in(0, 7))];
                        int x0 = r.in(0, t.width() - 1), y0 = r.in(0, t.height() - 1);
                        int x1 = std::min(t.width(), x0 + r.in(1, 12)), y1 = std::min(t.height(), y0 + r.in(1, 12));
                        // Half the time the patch is opaque, so a picture can gain opaque texels
                        // as well as lose them. The colours a / 2, a / 3 and a never exceed alpha.
                        int a = r.chance(0.5) ? 255 : r.in(0, 254);
                        for (int y = y0; y < y1; ++y)
                            for (int x = x0; x < x1; ++x)
                                t.pixels()[size_t(y) * size_t(t.width()) + size_t(x)] = pack({a / 2, a / 3, a, a});
                        // Only the changed box is told, so the picture's blocks and the damage
                        // must both be brought up to date from that box alone. The box excludes x1
                        // and y1, as the loops do.
                        t.touch({x0, y0, x1, y1});
                        break;
                    }
                    case 8: busy[k] = r.in(2, 50); break;
                    case 9: if (s) s->setFlippedX(!s->isFlippedX()); break;
                    // Half the draws return the node to upright, and the scale below to 1;
                    // otherwise nearly all nodes would end up turned or scaled and the paths for
                    // whole pixels would go untried.
                    case 10: n->setRotation(r.chance(0.5) ? 0.0f : float(r.in(0, 359))); break;
                    case 11: n->setScale(r.chance(0.5) ? 1.0f : float(r.in(5, 20)) / 10); break;
                    case 12: {
                        // The node keeps its position, but that is now counted from the new
                        // parent, so it may jump on screen as well as change its order.
                        Ptr<Node> keep = nodes[k];
                        keep->removeFromParent();
                        (r.chance(0.3) ? static_cast<Node*>(view.get()) : scene.get())->addChild(keep, r.in(-2, 6));
                        break;
                    }
                    // Adding depends on what lies beneath even where the picture is opaque, so a
                    // node switched to it can no longer hide anything.
                    case 13: if (s) s->setBlendFunc(r.chance(0.5) ? BlendFunc{blend::kOne, blend::kOne} : BlendFunc{blend::kOne, blend::kOneMinusSrcAlpha}); break;
                    // The content is 200 high in a view of 50, which leaves 150 to scroll.
                    case 14: view->setContentOffset({0, -float(r.in(0, 150))}); break;
                    case 15: n->setPositionY(n->getPositionY() + 16); break;
                    // Multiples of 16 up to W: for W = 157 the division gives 9, so the largest is
                    // 144.
                    case 16: n->setPositionX(float(r.in(0, W / 16)) * 16); break;
                }
            }
            // The texture is not cleared between brushes, so the strokes pile up, and its node
            // must be redrawn though the node itself did not change.
            if (r.chance(0.15)) {
                auto brush = Sprite::createWithTexture(pictures[size_t(r.in(0, 7))]);
                brush->setPosition(float(r.in(0, 90)), float(r.in(0, 70)));
                rt->begin();
                rt->visit(brush);
                rt->end();
            }
            // Turned off in about one frame in 100 and on in one in 20, so a spell without
            // tracking lasts some 20 frames. Once it is back on, the renderer must not rely on
            // what it knew before.
            if (r.chance(0.01)) renderer.setDamageTracking(false);
            if (r.chance(0.05)) renderer.setDamageTracking(true);
            // Comes up about once in 300 frames. Whatever the renderer kept at the old width no
            // longer fits the frame.
            if (r.chance(0.004)) {
                W = W == 160 ? 157 : 160;
                director().setFrameSize({float(W), float(H)});
            }
            // The engine steps before either drawing, so both show the scene in the same state.
            frames(1);
            Scene* running = director().getRunningScene();
            renderer.drawFrame(running);
            // Same size and scale as the renderer's frame, and cleared to opaque black as that
            // frame is expected to be; any difference here would be reported as a damage error.
            Canvas whole(renderer.frame()->width(), renderer.frame()->height(), director().getScaleX());
            whole.clear({0, 0, 0, 255});
            SoftwareRenderer::visit(running, whole, {});
            int x = -1, y = -1;
            long differing = SoftwareRenderer::differingPixels(*renderer.frame(), whole, &x, &y);
            // Stops at the first frame that differs, since later ones build on it. The seed comes
            // from the trace and the frame and pixel from this message.
            ASSERT_EQ(differing, 0) << "frame " << f << ", first at (" << x << ", " << y << ")";
        }
    }
}

}  // namespace

TEST_F(DamageRandomTest, MixedPicturesEqualAWholeRedraw) { playRuns(Mode::Mixed, 30); }
TEST_F(DamageRandomTest, MostlyOpaquePicturesEqualAWholeRedraw) { playRuns(Mode::MostlyOpaque, 15); }
TEST_F(DamageRandomTest, ScaledFrameEqualsAWholeRedraw) { playRuns(Mode::Scaled, 10); }

// Every box of random pictures: opaqueOver never says yes over a texel
// with alpha below 255, and says yes somewhere; each block is clear,
// opaque or neither as its texels are.
TEST(BlockKindsTest, NeverYesOverASeeThroughTexelAndEachBlockAsItsTexels) {
    // Counts the boxes found opaque. Without it, an opaqueOver that always said no would pass.
    long yes = 0;
    for (unsigned seed = 1; seed < 300; ++seed) {
        Rng r{seed};
        int w = r.in(1, 27), h = r.in(1, 27);
        auto t = make<Texture>(w, h);
        // The low rate leaves about one see-through texel in a 27 by 27 picture, so large opaque
        // areas remain; the high rate breaks them up.
        double p = r.chance(0.5) ? 0.002 : 0.05;
        for (int i = 0; i < w * h; ++i) {
            int a = r.chance(p) ? r.in(0, 254) : 255;
            if (r.chance(0.1) && i % w < 3) a = 0;
            // With alpha 0 the whole texel is 0, which is what a clear block asks of each of its
            // texels; alpha alone would not do.
            t->pixels()[i] = uint32_t(a) << 24 | uint32_t(a / 2);
        }
        t->touch();
        // No blocks at all is a valid answer, but only for a picture that is opaque throughout.
        if (const BlockKinds* blocks = t->blockKinds()) {
            for (int by = 0; by * 8 < h; ++by)
                for (int bx = 0; bx * 8 < w; ++bx) {
                    // A block cut by the picture's edge is judged by the texels it has: at width
                    // 27 the fourth column of blocks is 3 texels wide. Each block has at least one
                    // texel, so both flags cannot stay true.
                    bool clear = true, opaque = true;
                    for (int y = by * 8; y < std::min(h, by * 8 + 8); ++y)
                        for (int x = bx * 8; x < std::min(w, bx * 8 + 8); ++x) {
                            clear = clear && t->pixels()[y * w + x] == 0;
                            opaque = opaque && (t->pixels()[y * w + x] >> 24) == 255;
                        }
                    // row() takes a texel row, hence by * 8, while the index into it counts
                    // blocks.
                    ASSERT_EQ(blocks->row(by * 8)[bx], opaque ? BlockKinds::Opaque : clear ? BlockKinds::Clear : BlockKinds::Mixed)
                        << seed << ": block " << bx << "," << by;
                }
        } else {
            EXPECT_TRUE(t->isOpaque()) << seed;
        }
        // Runs through each box from one texel outside the picture to one beyond its far side, the
        // empty ones included: at 27 by 27 that is 464 * 464, about 215000 boxes. Empty boxes and
        // those reaching outside must get a no.
        for (int y0 = -1; y0 <= h; ++y0)
            for (int y1 = y0; y1 <= h + 1; ++y1)
                for (int x0 = -1; x0 <= w; ++x0)
                    for (int x1 = x0; x1 <= w + 1; ++x1) {
                        bool truth = x0 >= 0 && y0 >= 0 && x1 <= w && y1 <= h && x1 > x0 && y1 > y0;
                        for (int y = std::max(y0, 0); truth && y < y1; ++y)
                            for (int x = std::max(x0, 0); truth && x < x1; ++x)
                                truth = (t->pixels()[y * w + x] >> 24) == 255;
                        bool said = t->opaqueOver({x0, y0, x1, y1});
                        // Only a wrong yes fails. A no over opaque texels merely costs some
                        // drawing, while a wrong yes would leave out something that shows.
                        ASSERT_FALSE(said && !truth) << seed << ": " << x0 << "," << y0 << " " << x1 << "," << y1;
                        yes += said;
                    }
    }
    EXPECT_GT(yes, 0);
}

// A render texture's blocks, kept as it is drawn into (opaque and holed
// pictures, on whole pixels and not, added and erased, solid fills, clears
// and pixels written straight), never call a block opaque or clear that is
// not, and opaqueOver never says yes over a see-through texel; photographs
// of opaque pictures are known to hide.
TEST(DrawnBlocksTest, KeptBlocksAreNeverWrongAsTheTextureIsDrawnInto) {
    long yes = 0, opaqueBlocks = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Rng r{seed};
        const int w = r.in(20, 70), h = r.in(20, 60);
        auto rt = RenderTexture::create(w, h);
        Texture& t = *rt->getTexture();
        std::vector<Ptr<Texture>> pictures;
        for (int k = 0; k < 5; ++k)
            pictures.push_back(picture(r, r.in(6, 50), r.in(6, 40), r.chance(0.7), r.chance(0.5) ? Mode::MostlyOpaque : Mode::Mixed));
        for (int step = 0; step < 60; ++step) {
            // Six of the ten values fall to the default, so most steps draw a picture over what
            // the earlier ones left.
            switch (r.in(0, 9)) {
                case 0: rt->clear(0, 0, 0, 0); break;
                case 1: rt->clear(0.5f, 0.2f, 0.1f, r.chance(0.5) ? 1.0f : 0.5f); break;
                case 2: {
                    auto fill = LayerColor::create({40, 90, 200, uint8_t(r.chance(0.6) ? 255 : r.in(1, 254))}, float(r.in(1, w)),
                                                   float(r.in(1, h)));
                    fill->setPosition(float(r.in(-10, w)), float(r.in(-10, h)));
                    rt->visit(fill.get());
                    break;
                }
                case 3: {
                    // Pixels written straight, told with the canvas's own accessor.
                    uint32_t* p = rt->canvas().pixels();
                    const int x = r.in(0, w - 1), y = r.in(0, h - 1);
                    // The first value is opaque, the second has alpha 0x40, so one write can spoil
                    // an opaque block or a clear one.
                    p[size_t(y) * size_t(w) + size_t(x)] = r.chance(0.5) ? 0xff203040u : 0x40102030u;
                    break;
                }
                default: {
                    auto s = Sprite::createWithTexture(pictures[size_t(r.in(0, 4))]);
                    // Whole pixels mostly; a fraction, a scale or a turn now and then.
                    s->setPosition(float(r.in(-20, w + 20)) + (r.chance(0.2) ? 0.5f : 0.0f), float(r.in(-20, h + 20)));
                    if (r.chance(0.1)) s->setScale(1.5f);
                    if (r.chance(0.1)) s->setRotation(30);
                    if (r.chance(0.1)) s->setOpacity(200);
                    // Zero and one minus alpha erases: where the picture is opaque, the target's
                    // texels become 0. This is how an opaque block must lose its standing without
                    // anything being drawn over it.
                    if (r.chance(0.3)) s->setBlendFunc({blend::kZero, blend::kOneMinusSrcAlpha});
                    else if (r.chance(0.1)) s->setBlendFunc({blend::kOne, blend::kOne});
                    rt->visit(s.get());
                    break;
                }
            }
            const BlockKinds* blocks = t.blockKinds();
            // Unlike a still picture, a render texture must have its blocks at each step, even
            // when it is wholly opaque.
            ASSERT_NE(blocks, nullptr);
            const uint32_t* px = t.pixels();
            for (int by = 0; by * 8 < h; ++by)
                for (int bx = 0; bx * 8 < w; ++bx) {
                    bool clear = true, opaque = true;
                    for (int y = by * 8; y < std::min(h, by * 8 + 8); ++y)
                        for (int x = bx * 8; x < std::min(w, bx * 8 + 8); ++x) {
                            clear = clear && px[y * w + x] == 0;
                            opaque = opaque && (px[y * w + x] >> 24) == 255;
                        }
                    const uint8_t kind = blocks->row(by * 8)[bx];
                    // Weaker than the test for still pictures: Mixed is accepted for any block,
                    // since the kinds are kept up as drawing goes on and may fall behind on the
                    // cautious side.
                    ASSERT_TRUE(kind != BlockKinds::Opaque || opaque) << "step " << step << ": block " << bx << "," << by;
                    ASSERT_TRUE(kind != BlockKinds::Clear || clear) << "step " << step << ": block " << bx << "," << by;
                    opaqueBlocks += kind == BlockKinds::Opaque;
                }
            for (int k = 0; k < 40; ++k) {
                const int x0 = r.in(-2, w), y0 = r.in(-2, h);
                // Sides of 0 and starts at -2 bring in empty boxes and ones reaching outside, for
                // which the answer must be no.
                const PixelBox box{x0, y0, x0 + r.in(0, 20), y0 + r.in(0, 20)};
                bool truth = box.x0 >= 0 && box.y0 >= 0 && box.x1 <= w && box.y1 <= h && !box.empty();
                for (int y = std::max(box.y0, 0); truth && y < box.y1; ++y)
                    for (int x = std::max(box.x0, 0); truth && x < box.x1; ++x) truth = (px[y * w + x] >> 24) == 255;
                const bool said = t.opaqueOver(box);
                ASSERT_FALSE(said && !truth) << "step " << step << ": " << box.x0 << "," << box.y0 << " " << box.x1 << "," << box.y1;
                yes += said;
            }
        }
    }
    EXPECT_GT(yes, 0);
    EXPECT_GT(opaqueBlocks, 0);
}

// A picture from a file moved off the pixel grid or scaled along its axes
// (a popup sliding in) hides what is under its opaque texels: wherever a
// call says it hides every pixel of a box, the pixels it draws there are
// the same whatever lay under them, and it says so over most of a large
// opaque picture.
TEST(HidingTest, ResampledPictureHidesOnlyWhereItDrawsTheSamePixelsOverAnything) {
    constexpr int W = 96, H = 80;
    long resampledYes = 0, resampledTiles = 0;
    for (unsigned seed = 1; seed <= 120; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Rng r{seed};
        // The smallest picture, 50 by 40, covers 2000 pixels at scale 1, just over a quarter of
        // the 96 by 80 frame (1920), so scaling down or hanging off the edge can take a call below
        // that limit.
        auto picture = make<Texture>(r.in(50, 90), r.in(40, 70));
        const int w = picture->width(), h = picture->height();
        const int hx = r.in(0, w - 1), hy = r.in(0, h - 1), hw = r.in(1, 12), hh = r.in(1, 12);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int a = 255;
                if (x >= hx && x < hx + hw && y >= hy && y < hy + hh) a = 0;
                else if (r.chance(0.0005)) a = r.in(0, 254);
                // Rounded corners, as a popup's.
                const int cx = std::min(x, w - 1 - x), cy = std::min(y, h - 1 - y);
                // Clears the texels more than 4 from a point 4 in from the corner: at (1, 1) the
                // sum is 9 + 9 = 18 and the texel goes, at (2, 1) it is 4 + 9 = 13 and it stays.
                if (cx < 4 && cy < 4 && (4 - cx) * (4 - cx) + (4 - cy) * (4 - cy) > 16) a = 0;
                picture->pixels()[size_t(y) * size_t(w) + size_t(x)] =
                    pack({(x * 37 + y * 11) % 256 * a / 255, (x * 5 + y * 71) % 256 * a / 255, 90 * a / 255, a});
            }
        picture->touch();
        picture->setPath("popup.png");
        auto sprite = Sprite::createWithTexture(picture);
        // Steps of a sixteenth put most sprites between pixels and some exactly on them.
        sprite->setPosition(float(r.in(0, W * 16)) / 16.0f, float(r.in(0, H * 16)) / 16.0f);
        switch (r.in(0, 3)) {
            case 0: break;
            case 1: sprite->setScale(float(r.in(5, 25)) / 10); break;
            case 2: sprite->setScale(float(r.in(5, 25)) / 10, float(r.in(5, 25)) / 10); break;
            case 3: sprite->setFlippedX(true); sprite->setFlippedY(r.chance(0.5)); break;
        }
        if (r.chance(0.2)) sprite->setColor({200, 150, 90});
        // Recording yields the sprite's drawing as a call that can be asked what it hides and then
        // replayed on other canvases.
        Canvas recorder(W, H);
        std::vector<DrawOp> calls;
        recorder.record(&calls);
        SoftwareRenderer::visit(sprite.get(), recorder, {});
        recorder.record(nullptr);
        ASSERT_EQ(calls.size(), 1u);
        const DrawOp& call = calls.front();
        // Resampled, only pictures over a quarter of the frame or more hide.
        if (!call.hides) continue;
        EXPECT_TRUE(!call.resampling.on() || long(call.box.width()) * call.box.height() * 4 >= long(W) * H);
        // Over a black frame and over a bright, see-through one.
        Canvas overDark(W, H), overBright(W, H);
        // The two grounds differ in all four channels, so wherever something beneath shows
        // through, the results should part.
        overDark.clear({0, 0, 0, 255});
        overBright.clear({250, 240, 10, 120});
        overDark.replay(call);
        overBright.replay(call);
        auto sameIn = [&](const PixelBox& b) {
            for (int y = b.y0; y < b.y1; ++y)
                for (int x = b.x0; x < b.x1; ++x)
                    if (overDark.pixel(x, y) != overBright.pixel(x, y)) return false;
            return true;
        };
        // The 30 tiles of 16 by 16 that make up the frame, followed by 200 boxes of any place and
        // size up to 20, which also straddle the tiles.
        std::vector<PixelBox> boxes;
        for (int y = 0; y < H; y += 16)
            for (int x = 0; x < W; x += 16) boxes.push_back({x, y, std::min(x + 16, W), std::min(y + 16, H)});
        for (int k = 0; k < 200; ++k) {
            int x0 = r.in(0, W - 1), y0 = r.in(0, H - 1);
            boxes.push_back({x0, y0, std::min(W, x0 + r.in(1, 20)), std::min(H, y0 + r.in(1, 20))});
        }
        for (const PixelBox& b : boxes) {
            // Only a yes is put to the test; how often the answer is no is held down by the counts
            // at the end.
            if (!call.hidesAll(b)) continue;
            ASSERT_TRUE(sameIn(b)) << "box " << b.x0 << "," << b.y0 << " " << b.x1 << "," << b.y1;
            if (call.resampling.on() && b.width() == 16 && b.height() == 16) ++resampledYes;
        }
        // Only tiles wholly inside the call's box are counted, since it draws nothing beyond it
        // and could not hide the rest.
        if (call.resampling.on())
            for (int y = 0; y + 16 <= H; y += 16)
                for (int x = 0; x + 16 <= W; x += 16)
                    resampledTiles += x >= call.box.x0 && y >= call.box.y0 && x + 16 <= call.box.x1 && y + 16 <= call.box.y1;
    }
    // Tiles wholly inside a resampled picture's box, most of them hidden.
    EXPECT_GT(resampledTiles, 100);
    // Keeps hidesAll from passing by refusing: with 300 such tiles, more than 100 boxes of that
    // size must have been reported hidden.
    EXPECT_GT(resampledYes, resampledTiles / 3);
}
