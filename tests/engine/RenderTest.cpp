// The software renderer, pixel by pixel on small canvases: compositing
// rules (opacity, tint, blend functions), clipping, progress timers and the
// tree walk (order, visibility, cascading opacity, the director's scale).
#include "EngineFixture.h"
#include "Pixels.h"

#include <string>

#include "engine/Canvas.h"
#include "engine/ProgressTimer.h"
#include "engine/ScrollView.h"
#include "engine/SoftwareRenderer.h"
#include "engine/Sprite.h"

using namespace eng;

namespace {

// A sprite covering the whole w x h canvas, one texel per unit.
Ptr<Sprite> covering(Ptr<Texture> t) {
    // A sprite is placed by its centre, so half the texture's size puts its lower left corner at
    // the origin.
    auto s = Sprite::createWithTexture(t);
    s->setPosition(t->width() / 2.0f, t->height() / 2.0f);
    return s;
}

// The default last argument adds no transform, so one design unit is one canvas pixel in these
// tests.
void draw(Node* node, Canvas& canvas) { SoftwareRenderer::visit(node, canvas, {}); }

// Compares raw pixels with zero, the state of a new canvas. Opaque black has alpha set and so
// counts as drawn.
bool blank(const Canvas& c) {
    for (int i = 0; i < c.width() * c.height(); ++i)
        if (c.pixels()[i] != 0) return false;
    return true;
}

class RenderTest : public EngineTest {};

TEST_F(RenderTest, BlendPairsMapToOperators) {
    struct Case {
        int src, dst;
        BlendOp op;
        bool known;
    } cases[] = {
        {1, 771, BlendOp::Over, true},    {770, 771, BlendOp::Over, true}, {770, 1, BlendOp::Add, true},
        {1, 1, BlendOp::Add, true},       {0, 771, BlendOp::Erase, true},  {774, 0, BlendOp::Over, false},
        {770, 772, BlendOp::Over, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so the check fails if blendOpFor leaves
        // the flag unwritten. A pair it does not know still yields Over.
        bool known = !c.known;
        EXPECT_EQ(blendOpFor(c.src, c.dst, &known), c.op) << c.src << ", " << c.dst;
        EXPECT_EQ(known, c.known) << c.src << ", " << c.dst;
    }
}

TEST_F(RenderTest, HalfOpaqueSpriteOverWhite) {
    Canvas canvas(2, 2);
    canvas.clear({255, 255, 255, 255});
    auto s = covering(solid(2, 2, {200, 100, 50, 255}));
    s->setOpacity(128);
    // The canvas is opaque, so alpha stays 255: 128 from the sprite and 127 from what remains of
    // the white.
    draw(s, canvas);
    // src · 128/255 + white · (1 − 128/255)
    EXPECT_TRUE(near(at(canvas, 0, 0), {227, 177, 152, 255}));
}

TEST_F(RenderTest, TintMultipliesColourAndOpacityMasksIt) {
    struct Case {
        int opacity;
        Rgba expected;
    } cases[] = {
        {255, {200, 100, 0, 255}},  // tinted and still opaque
        {128, {227, 177, 127, 255}},
    };
    // Tint multiplies each channel, so green is 200 · 128/255 = 100. At opacity 128 that gives 100
    // · 128/255 + 127 = 177 over white, and blue, tinted to 0, leaves just the 127.
    for (const Case& c : cases) {
        Canvas canvas(2, 2);
        canvas.clear({255, 255, 255, 255});
        auto s = covering(solid(2, 2, {200, 200, 200, 255}));
        s->setColor({255, 128, 0});
        s->setOpacity(c.opacity);
        draw(s, canvas);
        EXPECT_TRUE(near(at(canvas, 1, 1), c.expected)) << "opacity " << c.opacity;
    }
}

TEST_F(RenderTest, TintFollowsChangesOfTheTexture) {
    auto t = solid(1, 1, {200, 200, 200, 255});
    auto s = covering(t);
    s->setColor({128, 128, 128});
    Canvas first(1, 1), second(1, 1);
    draw(s, first);
    t->pixels()[0] = pack({100, 100, 100, 255});
    // Needed after writing through pixels(), to mark the texture as changed. A tinted result kept
    // from the first draw would show 100 again, where the new pixels give 100 · 128/255 = 50.
    t->touch();
    draw(s, second);
    EXPECT_TRUE(near(at(first, 0, 0), {100, 100, 100, 255}));
    EXPECT_TRUE(near(at(second, 0, 0), {50, 50, 50, 255}));
}

TEST_F(RenderTest, EraseStampRemovesWhatItCovers) {
    Canvas canvas(3, 1);
    canvas.clear({200, 100, 50, 255});
    // Opaque, half-transparent and empty stamp texels.
    auto stamp = covering(picture(3, 1, {{255, 255, 255, 255}, {128, 128, 128, 128}, kClear}));
    // The stamp's colour adds nothing; the canvas, alpha included, is scaled by one minus the
    // stamp's alpha. Under the middle texel 200 becomes 200 · 127/255 = 100 and alpha 255 becomes
    // 127.
    stamp->setBlendFunc({blend::kZero, blend::kOneMinusSrcAlpha});
    draw(stamp, canvas);
    EXPECT_TRUE(near(at(canvas, 0, 0), kClear));
    EXPECT_TRUE(near(at(canvas, 1, 0), {100, 50, 25, 127}));
    EXPECT_TRUE(near(at(canvas, 2, 0), {200, 100, 50, 255}));
}

TEST_F(RenderTest, AdditiveBlendsAddUp) {
    // The sprite is opaque, so weighting it by its alpha or by one gives the same sums: 100 + 100,
    // 50 + 100 and 0 + 100. Alpha would reach 510 and must stop at 255.
    for (BlendFunc f : {BlendFunc{blend::kSrcAlpha, blend::kOne}, BlendFunc{blend::kOne, blend::kOne}}) {
        Canvas canvas(1, 1);
        canvas.clear({100, 50, 0, 255});
        auto s = covering(solid(1, 1, {100, 100, 100, 255}));
        s->setBlendFunc(f);
        draw(s, canvas);
        EXPECT_TRUE(near(at(canvas, 0, 0), {200, 150, 100, 255})) << f.src << ", " << f.dst;
    }
}

TEST_F(RenderTest, UnknownBlendPairDrawsAsAlphaBlendAndSaysSoOnce) {
    // The texel is already multiplied by its alpha. Over white, blue is 128 + 127 = 255;
    // multiplying by alpha again would give only 64 + 127 = 191.
    auto s = covering(solid(1, 1, {0, 0, 128, 128}));
    s->setBlendFunc({0x0306, blend::kZero});
    for (int frame = 0; frame < 2; ++frame) {
        Canvas canvas(1, 1);
        canvas.clear({255, 255, 255, 255});
        draw(s, canvas);
        EXPECT_TRUE(near(at(canvas, 0, 0), {127, 127, 255, 255}));
    }
    // Two frames were drawn with the same pair, so the report must not repeat with each frame.
    EXPECT_EQ(errorCount(), 1);
}

TEST_F(RenderTest, ClipsNestAndUndo) {
    Canvas canvas(10, 10);
    Affine none;
    canvas.pushClip({2, 2, 4, 4});  // x, y 2..6
    canvas.pushClip({4, 4, 10, 10});  // meets the first in 4..6
    // The fill covers the whole canvas, here and below, so the clip alone decides which pixels
    // change.
    canvas.fillRect({10, 10}, none, {255, 0, 0, 255});
    EXPECT_TRUE(near(at(canvas, 5, 5), kRed));
    EXPECT_TRUE(near(at(canvas, 3, 3), kClear));
    EXPECT_TRUE(near(at(canvas, 7, 7), kClear));
    // Popping brings back the first clip, not an unclipped canvas: (3, 3) opens up while (7, 7)
    // stays closed.
    canvas.popClip();
    canvas.fillRect({10, 10}, none, {0, 0, 255, 255});
    EXPECT_TRUE(near(at(canvas, 3, 3), kBlue));
    EXPECT_TRUE(near(at(canvas, 7, 7), kClear));
    canvas.popClip();
    canvas.fillRect({10, 10}, none, {0, 255, 0, 255});
    // This corner lies outside both earlier clips, so it turns green only once the last one is
    // gone.
    EXPECT_TRUE(near(at(canvas, 9, 0), kGreen));
}

TEST_F(RenderTest, ScrollViewClipsItsContentToTheView) {
    auto view = ScrollView::create({4, 4});
    view->setPosition(2, 2);  // the view covers 2..6
    auto content = covering(solid(10, 10, kRed));
    // Replaces the position set by covering(). On the canvas the content spans 0..10, so pixels
    // left clear can only be the work of the view's clip.
    content->setPosition(3, 3);  // view space -2..8
    view->addChild(content.get());
    auto root = Node::create();
    root->addChild(view);
    Canvas canvas(10, 10);
    draw(root, canvas);
    EXPECT_TRUE(near(at(canvas, 2, 2), kRed));
    // Pixel 5 is the last one inside the view and 6 the first outside, since the view's far edge
    // at 6 is exclusive.
    EXPECT_TRUE(near(at(canvas, 5, 5), kRed));
    EXPECT_TRUE(near(at(canvas, 1, 3), kClear));
    EXPECT_TRUE(near(at(canvas, 6, 3), kClear));
    EXPECT_TRUE(near(at(canvas, 3, 6), kClear));
}

TEST_F(RenderTest, TurnedColourLayerCoversItsDiamondOnly) {
    Canvas canvas(20, 20);
    auto layer = LayerColor::create({0, 255, 0, 255}, 10, 10);
    // For a layer the anchor is only the pivot of the turn. Its position still places the lower
    // left corner of the unturned box, so the centre is at 5 + 10/2 = 10.
    layer->setAnchorPoint({0.5f, 0.5f});
    layer->setPosition(5, 5);  // its box is centred at (10, 10)
    layer->setRotation(45);
    draw(layer, canvas);
    EXPECT_TRUE(near(at(canvas, 10, 10), kGreen));
    EXPECT_TRUE(near(at(canvas, 10, 14), kGreen));  // the tip reaches 10 + 7.07
    // This pixel's centre is 4.5 from the middle on both axes. The diamond holds points whose two
    // distances add up to at most 7.07, and 9 is too far.
    EXPECT_TRUE(near(at(canvas, 5, 5), kClear));    // the unturned box's corner
}

TEST_F(RenderTest, BarFractionsForEachMidpointAndRate) {
    struct Case {
        Vec2 midpoint, rate;
        Rect expected;  // at 30 %
    } cases[] = {
        {{0, 0.5f}, {1, 0}, {0, 0, 0.3f, 1}},     // left to right
        {{0, 0}, {1, 0}, {0, 0, 0.3f, 1}},        // from the left
        {{1, 0}, {1, 0}, {0.7f, 0, 0.3f, 1}},     // from the right
        {{1, 0}, {0, 1}, {0, 0, 1, 0.3f}},        // bottom to top
        {{0, 0}, {0, 1}, {0, 0, 1, 0.3f}},        // from the bottom
        {{1, 1}, {0, 1}, {0, 0.7f, 1, 0.3f}},     // from the top down
        {{0, 1}, {0, 1}, {0, 0.7f, 1, 0.3f}},     // from the top down
        {{0.5f, 0.5f}, {1, 1}, {0.35f, 0.35f, 0.3f, 0.3f}},  // from the centre
    };
    // With rate 1 an axis shows 0.3 of its length, with rate 0 all of it. The hidden 0.7 is shared
    // out by the midpoint: 0 starts the bar at 0, 1 starts it at 0.7, and 0.5 at 0.35. The y axis
    // points up, so midpoint y 1 keeps the top.
    for (const Case& c : cases) {
        // The sprite has no texture, as the fraction depends on the timer's settings alone.
        auto timer = ProgressTimer::create(Sprite::create());
        timer->setType(ProgressTimer::Type::Bar);
        timer->setMidpoint(c.midpoint);
        timer->setBarChangeRate(c.rate);
        timer->setPercentage(30);
        Rect f = timer->visibleFraction();
        SCOPED_TRACE("midpoint (" + std::to_string(c.midpoint.x) + ", " + std::to_string(c.midpoint.y) + ") rate (" +
                     std::to_string(c.rate.x) + ", " + std::to_string(c.rate.y) + ")");
        EXPECT_NEAR(f.minX(), c.expected.minX(), 1e-5);
        EXPECT_NEAR(f.minY(), c.expected.minY(), 1e-5);
        EXPECT_NEAR(f.size.width, c.expected.size.width, 1e-5);
        EXPECT_NEAR(f.size.height, c.expected.size.height, 1e-5);
    }
}

TEST_F(RenderTest, BarAtNoProgressShowsNothingAlongAFullRateAxis) {
    auto timer = ProgressTimer::create(Sprite::createWithTexture(solid(4, 4, kRed)));
    timer->setType(ProgressTimer::Type::Bar);
    timer->setMidpoint({0, 0.5f});
    timer->setBarChangeRate({1, 0});
    // The sprite would fill the canvas, so a bar rounded up to even one column of pixels would
    // show.
    timer->setPercentage(0);
    timer->setPosition(2, 2);
    Canvas canvas(4, 4);
    draw(timer, canvas);
    EXPECT_TRUE(blank(canvas));
}

TEST_F(RenderTest, BarDrawsOnlyItsVisiblePart) {
    struct Case {
        Vec2 midpoint, rate;
        float percentage;
        Vec2 shown, hidden;  // a drawn and an undrawn design point
    } cases[] = {
        {{0, 0.5f}, {1, 0}, 50, {4, 5}, {5, 5}},   // left half
        {{1, 0}, {0, 1}, 30, {5, 2}, {5, 3}},      // bottom three rows
        {{1, 1}, {0, 1}, 30, {5, 7}, {5, 6}},      // top three rows
    };
    // The two points straddle the bar's edge. Half of 10 columns is x 0..5, so 4 is drawn and 5 is
    // not; 30 % from the top is rows 7..10, so 7 is drawn and 6 is not.
    for (const Case& c : cases) {
        auto timer = ProgressTimer::create(Sprite::createWithTexture(solid(10, 10, kRed)));
        timer->setType(ProgressTimer::Type::Bar);
        timer->setMidpoint(c.midpoint);
        timer->setBarChangeRate(c.rate);
        timer->setPercentage(c.percentage);
        timer->setPosition(5, 5);
        Canvas canvas(10, 10);
        draw(timer, canvas);
        SCOPED_TRACE("at " + std::to_string(c.percentage) + " %");
        EXPECT_TRUE(near(at(canvas, int(c.shown.x), int(c.shown.y)), kRed));
        EXPECT_TRUE(near(at(canvas, int(c.hidden.x), int(c.hidden.y)), kClear));
    }
}

TEST_F(RenderTest, RadialSweepsClockwiseFromTwelve) {
    auto timer = ProgressTimer::create(Sprite::createWithTexture(solid(10, 10, kRed)));
    timer->setType(ProgressTimer::Type::Radial);
    // A quarter turn from twelve o'clock ends at three, filling the top right quadrant. The four
    // points checked sit on the diagonals, well away from the sweep's edges; a sweep the other way
    // would fill the top left instead.
    timer->setPercentage(25);
    timer->setPosition(5, 5);
    Canvas canvas(10, 10);
    draw(timer, canvas);
    EXPECT_TRUE(near(at(canvas, 7, 7), kRed));    // top right
    EXPECT_TRUE(near(at(canvas, 7, 2), kClear));  // bottom right
    EXPECT_TRUE(near(at(canvas, 2, 2), kClear));  // bottom left
    EXPECT_TRUE(near(at(canvas, 2, 7), kClear));  // top left
}

TEST_F(RenderTest, FlipsMirrorThePicture) {
    // Top row red, blue; bottom row green, white.
    struct Case {
        bool flipX, flipY;
        Rgba topLeft;
    } cases[] = {{false, false, kRed}, {true, false, kBlue}, {false, true, kGreen}, {true, true, kWhite}};
    for (const Case& c : cases) {
        auto s = covering(picture(2, 2, {kRed, kBlue, kGreen, kWhite}));
        s->setFlippedX(c.flipX);
        s->setFlippedY(c.flipY);
        Canvas canvas(2, 2);
        draw(s, canvas);
        // at() counts y upwards, so (0, 1) is the top left pixel. The four texels differ, so each
        // mix of flips brings its own colour there; both flips together bring the white from the
        // bottom right.
        EXPECT_TRUE(near(at(canvas, 0, 1), c.topLeft)) << "flip x " << c.flipX << ", y " << c.flipY;
    }
}

TEST_F(RenderTest, RotationTurnsClockwise) {
    // Left half red, right half blue; a quarter turn clockwise puts red on top.
    auto s = Sprite::createWithTexture(picture(2, 1, {kRed, kBlue}));
    // The picture becomes 8 wide and 4 high. After the turn it is 4 wide, covering x 2..6 and y
    // 0..8, which is why (0, 4) stays clear.
    s->setScale(4);
    s->setPosition(4, 4);
    s->setRotation(90);
    Canvas canvas(8, 8);
    draw(s, canvas);
    EXPECT_TRUE(near(at(canvas, 4, 7), kRed));
    EXPECT_TRUE(near(at(canvas, 4, 0), kBlue));
    EXPECT_TRUE(near(at(canvas, 0, 4), kClear));
}

TEST_F(RenderTest, ScaledSpriteKeepsItsTexelsAndEdges) {
    auto s = Sprite::createWithTexture(picture(2, 2, {kRed, kBlue, kGreen, kWhite}));
    s->setScale(3);
    s->setPosition(5, 5);  // covers 2..8
    Canvas canvas(10, 10);
    draw(s, canvas);
    // Each texel becomes a 3 x 3 block. The four points are the sprite's outermost corner pixels,
    // so they also show that the edges are not blended with the clear surroundings.
    EXPECT_TRUE(near(at(canvas, 2, 7), kRed));
    EXPECT_TRUE(near(at(canvas, 7, 7), kBlue));
    EXPECT_TRUE(near(at(canvas, 2, 2), kGreen));
    EXPECT_TRUE(near(at(canvas, 7, 2), kWhite));
    EXPECT_TRUE(near(at(canvas, 0, 5), kClear));
    EXPECT_TRUE(near(at(canvas, 9, 5), kClear));
}

TEST_F(RenderTest, RotationXOfMinus90CollapsesOntoTheTopEdge) {
    Canvas upright(20, 20), collapsed(20, 20);
    auto s = Sprite::createWithTexture(solid(10, 10, kRed));
    // The anchor at the middle of the top edge puts the sprite at x 5..15, y 5..15, with the edge
    // at y 15 as the line it folds onto.
    s->setAnchorPoint({0.5f, 1});
    s->setPosition(10, 15);
    draw(s, upright);
    // Shows that the sprite does draw here, so a blank canvas afterwards is due to the rotation.
    ASSERT_TRUE(near(at(upright, 10, 10), kRed));
    s->setRotationX(-90);
    draw(s, collapsed);
    // Edge-on the sprite has no height, and not even a thin line may remain.
    EXPECT_TRUE(blank(collapsed));
}

TEST_F(RenderTest, HiddenNodesHideTheirSubtrees) {
    auto root = Node::create();
    auto middle = Node::create();
    auto leaf = covering(solid(4, 4, kRed));
    root->addChild(middle);
    middle->addChild(leaf);

    Canvas shown(4, 4);
    draw(root, shown);
    ASSERT_TRUE(near(at(shown, 1, 1), kRed));

    // The leaf's own flag stays on in both rounds, so only the walk through its ancestors can hide
    // it.
    for (Node* hidden : {root.get(), middle.get()}) {
        hidden->setVisible(false);
        Canvas canvas(4, 4);
        draw(root, canvas);
        EXPECT_TRUE(blank(canvas));
        // Switched back on so that the next round hides the middle node alone.
        hidden->setVisible(true);
    }
}

TEST_F(RenderTest, NegativeZChildrenDrawUnderTheirParent) {
    // Three overlapping columns: under (z -1), the parent, over (z 1).
    auto parent = Sprite::createWithTexture(solid(2, 4, kRed));
    parent->setPosition(3, 2);  // x 2..4
    // Children are placed from the parent's lower left corner, at canvas x 2. On the canvas this
    // one covers x 1..5, the parent 2..4 and the green one 3..4, so pixels 1, 2 and 3 lie under
    // one, two and three layers.
    auto under = Sprite::createWithTexture(solid(4, 4, kBlue));
    under->setPosition(1, 2);  // parent x 0..4
    auto over = Sprite::createWithTexture(solid(1, 4, kGreen));
    over->setPosition(1.5f, 2);  // parent x 1..2
    // Added in the reverse of drawing order, so z has to decide and not the order of adding.
    parent->addChild(over, 1);
    parent->addChild(under, -1);
    Canvas canvas(6, 4);
    draw(parent, canvas);
    EXPECT_TRUE(near(at(canvas, 1, 1), kBlue));
    EXPECT_TRUE(near(at(canvas, 2, 1), kRed));   // the parent over the z -1 child
    EXPECT_TRUE(near(at(canvas, 3, 1), kGreen));  // the z 1 child over the parent
}

TEST_F(RenderTest, OpacityCascadesOnlyWhereSwitchedOn) {
    struct Case {
        bool parentCascades, middleCascades;
        Rgba leaf;
    } cases[] = {
        {false, false, kRed},
        {true, false, kRed},  // the middle node passes nothing on
        {true, true, {128, 0, 0, 128}},
    };
    // Opacity passes down one step at a time. The leaf gets the parent's 128 only if the parent
    // hands it to the middle node and that node hands it on, and then red is drawn as 255 ·
    // 128/255 = 128 in both colour and alpha.
    for (const Case& c : cases) {
        auto parent = Node::create();
        parent->setOpacity(128);
        parent->setCascadeOpacityEnabled(c.parentCascades);
        auto middle = Node::create();
        middle->setCascadeOpacityEnabled(c.middleCascades);
        parent->addChild(middle);
        middle->addChild(covering(solid(2, 2, kRed)));
        Canvas canvas(2, 2);
        draw(parent, canvas);
        EXPECT_TRUE(near(at(canvas, 0, 0), c.leaf)) << c.parentCascades << " " << c.middleCascades;
        // Cascading affects drawing only and leaves the node's own value as it was set.
        EXPECT_EQ(parent->getOpacity(), 128);
    }
}

TEST_F(RenderTest, FrameFollowsTheDirectorsSizeAndScale) {
    director().setFrameSize({320, 568});
    // The fixed width sets the scale at 320/640 = 0.5, and the height fits exactly, as 1136 · 0.5
    // = 568.
    director().setDesignResolutionSize(640, 1136, ResolutionPolicy::FixedWidth);
    auto scene = Scene::create();
    auto s = Sprite::createWithTexture(solid(64, 64, kRed));
    s->setPosition(320, 568);
    scene->addChild(s);
    runScene(scene);

    SoftwareRenderer renderer;
    director().setRenderer(&renderer);
    director().drawScene();
    const Canvas* frame = renderer.frame();
    // Stops the test here, as the lines below read through the pointer.
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width(), 320);
    EXPECT_EQ(frame->height(), 568);
    // 64 design units are 32 pixels, centred on pixel (160, 284).
    EXPECT_TRUE(near(unpack(frame->pixel(145, 270)), kRed));
    EXPECT_TRUE(near(unpack(frame->pixel(174, 298)), kRed));
    // The sprite covers x 144..176, so 142 and 178 are just outside. They show that a frame starts
    // as opaque black, not clear.
    EXPECT_TRUE(near(unpack(frame->pixel(142, 284)), {0, 0, 0, 255}));
    EXPECT_TRUE(near(unpack(frame->pixel(178, 284)), {0, 0, 0, 255}));
}

}  // namespace

// A picture from a file that is one pixel all over (a dimming layer) is
// drawn as a solid colour: the same pixels as the picture composited by
// pixman, for every blend, tint and fade, copied, scaled, flipped and
// clipped.
TEST_F(RenderTest, UniformPictureDrawsAsThePictureWould) {
    // The scaled placing spans x 2.4 to 17.7, so its borders fall inside pixels and partly covered
    // ones must match too. The second starts at x -5 and its clip at 2, which leaves only x 2..4
    // of its nine columns.
    struct Placing {
        Affine transform;
        bool clipped;
    } placings[] = {
        {{1, 0, 0, 1, 3, 4}, false},          // whole pixels: a copy
        {{1, 0, 0, 1, -5, 2}, true},          // copied, hanging off and clipped
        {{1.7f, 0, 0, 1.3f, 2.4f, 3.6f}, false},  // scaled at a fraction
        {{-0.6f, 0, 0, 0.8f, 20.3f, 1.5f}, true},  // squeezed and flipped
    };
    // Packed with alpha in the top byte and colours already multiplied by it: translucent black,
    // an opaque colour and a half-transparent one.
    const uint32_t pixels[] = {0x99000000u, 0xff336699u, 0x80402010u};
    const Color3B tints[] = {{255, 255, 255}, {200, 100, 50}};
    // At 0.02 a full alpha of 255 falls to about 5, where a different order of rounding would show
    // up most easily.
    const float fades[] = {1, 0.5f, 0.02f};
    const BlendOp ops[] = {BlendOp::Over, BlendOp::Add, BlendOp::Erase};
    // Numbers the 3 · 4 · 2 · 3 · 3 = 216 cases, with the blend changing fastest. The steps are 1
    // for blend, 3 for fade, 9 for tint, 18 for placing and 72 for pixel, so case 100 is the
    // second pixel, placing and tint with the first fade and Add.
    int index = 0;
    for (uint32_t pixel : pixels)
        for (const Placing& p : placings)
            for (Color3B tint : tints)
                for (float fade : fades)
                    for (BlendOp op : ops) {
                        SCOPED_TRACE(testing::Message() << "case " << index++);
                        // The same pixels twice: only a picture from a file
                        // is known to be uniform, so the other one goes
                        // through pixman.
                        auto fromFile = make<Texture>(9, 7), plain = make<Texture>(9, 7);
                        std::fill(fromFile->pixels(), fromFile->pixels() + 63, pixel);
                        std::fill(plain->pixels(), plain->pixels() + 63, pixel);
                        fromFile->setPath("dim.png");
                        Canvas solid(24, 16), reference(24, 16);
                        for (Canvas* c : {&solid, &reference}) {
                            // Gives both canvases the same opaque background with a varied colour
                            // at each pixel, so that an error in blending can't hide. The product
                            // wraps at 32 bits, and the shift leaves 24 bits of colour below the
                            // alpha.
                            for (int i = 0; i < 24 * 16; ++i) c->pixels()[i] = 0xff000000u | uint32_t(i * 2654435761u >> 8);
                            if (p.clipped) c->pushClip({2, 3, 12, 9});
                        }
                        solid.drawTexture(*fromFile, {0, 0, 9, 7}, p.transform, tint, fade, op);
                        reference.drawTexture(*plain, {0, 0, 9, 7}, p.transform, tint, fade, op);
                        // The whole canvas is compared and must match exactly, so pixels drawn
                        // outside the picture or the clip are caught as well as shades that are
                        // off by one.
                        for (int i = 0; i < 24 * 16; ++i)
                            ASSERT_EQ(solid.pixels()[i], reference.pixels()[i]) << "pixel " << i % 24 << "," << i / 24;
                    }
}
