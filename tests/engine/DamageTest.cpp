// Frames drawn only where they changed: over scenes that move, fade, tint,
// emit particles, draw into render textures, scroll, add, remove and
// reparent nodes, flip visibility, reorder and replace the scene, every
// frame the long-lived renderer draws through its damage must equal the same
// frame drawn whole.
#include "EngineFixture.h"
#include "Pixels.h"
#include "TempAssets.h"

#include <functional>
#include <string>

#include "engine/Action.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/ParticleSystem.h"
#include "engine/ProgressTimer.h"
#include "engine/RenderTexture.h"
#include "engine/ScrollView.h"
#include "engine/SoftwareRenderer.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"

using namespace eng;

namespace {

constexpr int kW = 160, kH = 120;

// A picture with a ramp of colours and a soft, see-through edge, so that
// resampling and blending show in its pixels.
Ptr<Texture> ramp(int w, int h, uint8_t hue) {
    auto t = make<Texture>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int edge = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
            int a = std::min(255, 90 + 60 * edge);
            int r = (x * 255 / std::max(1, w - 1)) * a / 255, g = (y * 255 / std::max(1, h - 1)) * a / 255;
            t->pixels()[size_t(y) * size_t(w) + size_t(x)] = pack({r, g, hue * a / 255, a});
        }
    return t;
}

Ptr<Sprite> spriteAt(Ptr<Texture> t, float x, float y) {
    auto s = Sprite::createWithTexture(t);
    s->setPosition(x, y);
    return s;
}

// The scene of a case: an opaque background and what the case adds. The
// step runs before each frame with the frame's number.
struct Case {
    std::string name;
    std::function<void(Scene&)> build;
    std::function<void(Scene&, int)> step;
};

class DamageTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        director().setFrameSize({kW, kH});
        FileUtils::get().setAssetRoot(WEDDING_ASSET_DIR);
    }
    void TearDown() override {
        EngineTest::TearDown();
        TextureCache::get().removeAllTextures();
    }

    Ptr<Scene> sceneWithBackground() {
        auto scene = Scene::create();
        auto bg = spriteAt(ramp(kW, kH, 40), kW / 2.0f, kH / 2.0f);
        for (int i = 0; i < kW * kH; ++i) bg->getTexture()->pixels()[i] |= 0xff000000u;
        scene->addChild(bg, -10);
        return scene;
    }

    // Plays `frames` frames of the case, comparing each frame.
    void play(const Case& c, int frames) {
        SCOPED_TRACE(c.name);
        auto scene = sceneWithBackground();
        c.build(*scene);
        runScene(scene);
        SoftwareRenderer renderer;
        for (int i = 0; i < frames; ++i) {
            c.step(*director().getRunningScene(), i);
            this->frames(1);
            Scene* running = director().getRunningScene();
            renderer.drawFrame(running);
            Canvas whole(kW, kH, director().getScaleX());
            whole.clear({0, 0, 0, 255});
            SoftwareRenderer::visit(running, whole, {});
            int x = -1, y = -1;
            long differing = SoftwareRenderer::differingPixels(*renderer.frame(), whole, &x, &y);
            ASSERT_EQ(differing, 0) << "frame " << i << ", first at (" << x << ", " << y << ")";
            partial += renderer.lastRedrawnPixels() < long(kW) * kH;
            changedFrames += renderer.lastFrameChanged();
            fromCopies += renderer.lastTilesFromCopies();
            underlayFrames += renderer.lastUnderlayCalls() > 0;
        }
    }

    int partial = 0;  // frames drawn through part of the frame only
    int changedFrames = 0;  // frames in which anything was redrawn
    size_t fromCopies = 0;  // damaged tiles drawn from kept copies of what lies under their changes
    int underlayFrames = 0;  // frames drawn from the underlay
};

void noStep(Scene&, int) {}

Node* byName(Scene& s, const std::string& name) {
    Node* n = s.getChildByName(name);
    EXPECT_NE(n, nullptr) << name;
    return n;
}

TEST_F(DamageTest, EveryFrameEqualsAWholeRedraw) {
    const Case cases[] = {
        {"moving, turning and scaling sprites",
         [](Scene& s) {
             auto a = spriteAt(ramp(20, 14, 200), 30, 30);
             a->runAction(RepeatForever::create(MoveBy::create(0.5f, {13.3f, 4.7f})));
             auto b = spriteAt(ramp(24, 24, 90), 100, 70);
             b->runAction(RepeatForever::create(RotateBy::create(1.0f, 97)));
             auto c = spriteAt(ramp(16, 10, 10), 60, 90);
             c->runAction(RepeatForever::create(Sequence::create({ScaleTo::create(0.3f, 2.3f), ScaleTo::create(0.3f, 0.4f)})));
             s.addChild(a);
             s.addChild(b);
             s.addChild(c);
         },
         noStep},
        {"particles",
         [](Scene& s) {
             auto p = ParticleSystem::create("BGMagicParticle.plist");
             p->setPosition(80, 40);
             s.addChild(p);
         },
         [](Scene& s, int i) {
             if (i == 40) s.getChildren().back()->setPosition(40, 80);
         }},
        {"render texture drawn into",
         [](Scene& s) {
             auto rt = RenderTexture::create(100, 80);
             rt->setPosition(80, 60);
             rt->setName("rt");
             s.addChild(rt);
         },
         [](Scene& s, int i) {
             auto* rt = static_cast<RenderTexture*>(byName(s, "rt"));
             if (i == 30) {
                 rt->clear(0, 0, 0, 0);
                 return;
             }
             if (i % 3) return;
             auto brush = spriteAt(ramp(8, 8, 250), 5.0f + 3 * i, 10.0f + 2 * i);
             rt->begin();
             rt->visit(brush);
             rt->end();
         }},
        {"turned and scaled render texture drawn into, shown twice",
         [](Scene& s) {
             auto rt = RenderTexture::create(60, 40);
             rt->setPosition(60, 60);
             rt->setRotation(27);
             rt->setScale(1.4f, 0.8f);
             rt->setName("rt");
             s.addChild(rt);
             auto copy = Sprite::createWithTexture(Ptr<Texture>(rt->getTexture()));
             copy->setPosition(125, 30);
             copy->setScale(0.6f);
             s.addChild(copy);
         },
         [](Scene& s, int i) {
             auto* rt = static_cast<RenderTexture*>(byName(s, "rt"));
             if (i % 2) return;
             auto brush = spriteAt(ramp(6, 6, uint8_t(40 * i)), 4.0f + (i * 7) % 52, 4.0f + (i * 5) % 32);
             rt->begin();
             rt->visit(brush);
             rt->end();
         }},
        {"scroll view clipping moving content",
         [](Scene& s) {
             auto view = ScrollView::create({60, 40});
             view->setPosition(30, 30);
             view->setContentSize({60, 200});
             view->setName("view");
             for (int k = 0; k < 6; ++k) view->addChild(spriteAt(ramp(50, 20, uint8_t(40 * k)), 30, 15.0f + 30 * k));
             view->setContentOffsetInDuration({0, -150}, 1.0f);
             s.addChild(view);
         },
         [](Scene& s, int i) {
             if (i == 45) byName(s, "view")->setPosition(50, 20);  // the clip moves
         }},
        {"opacity, tint and cascading fades",
         [](Scene& s) {
             auto a = spriteAt(ramp(30, 30, 100), 40, 60);
             a->runAction(RepeatForever::create(Sequence::create({FadeTo::create(0.4f, 0), FadeTo::create(0.4f, 255)})));
             auto b = spriteAt(ramp(30, 30, 160), 110, 60);
             b->runAction(RepeatForever::create(Sequence::create({TintTo::create(0.3f, 255, 40, 40), TintTo::create(0.3f, 255, 255, 255)})));
             auto parent = Node::create();
             parent->setCascadeOpacityEnabled(true);
             parent->addChild(spriteAt(ramp(20, 20, 220), 80, 30));
             parent->runAction(RepeatForever::create(Sequence::create({FadeTo::create(0.25f, 0), FadeTo::create(0.25f, 200)})));
             s.addChild(a);
             s.addChild(b);
             s.addChild(parent);
         },
         noStep},
        {"nodes added, removed and reparented",
         [](Scene& s) {
             auto left = Node::create();
             left->setName("left");
             auto right = Node::create();
             right->setName("right");
             right->setPosition(70, 10);
             right->setRotation(20);
             s.addChild(left);
             s.addChild(right);
         },
         [](Scene& s, int i) {
             Node* left = byName(s, "left");
             Node* right = byName(s, "right");
             if (i % 4 == 0) left->addChild(spriteAt(ramp(12, 12, uint8_t(i * 5)), 10.0f + i, 20.0f + (i * 7) % 70));
             if (i % 6 == 3 && !left->getChildren().empty()) left->getChildren().front()->removeFromParent();
             if (i % 5 == 2 && !left->getChildren().empty()) {
                 Ptr<Node> moved = left->getChildren().back();
                 right->addChild(moved);
             }
             if (i % 9 == 8 && !right->getChildren().empty()) right->removeAllChildren();
         }},
        {"visibility flips and reordering",
         [](Scene& s) {
             for (int k = 0; k < 4; ++k) {
                 auto sp = spriteAt(ramp(40, 30, uint8_t(60 * k)), 50.0f + 15 * k, 50.0f + 8 * k);
                 sp->setName("s" + std::to_string(k));
                 s.addChild(sp);
             }
         },
         [](Scene& s, int i) {
             Node* n = byName(s, "s" + std::to_string(i % 4));
             if (i % 3 == 0) n->setVisible(!n->isVisible());
             if (i % 3 == 1) n->setLocalZOrder(i % 2);
             if (i % 7 == 6) byName(s, "s0")->setLocalZOrder(byName(s, "s0")->getLocalZOrder());
         }},
        {"text and a progress timer",
         [](Scene& s) {
             auto label = Label::createWithTTF("0", "BRLNSR.TTF", 20);
             label->setPosition(40, 90);
             label->setName("label");
             s.addChild(label);
             auto timer = ProgressTimer::create(spriteAt(ramp(30, 30, 30), 0, 0));
             timer->setPosition(110, 50);
             timer->runAction(ProgressFromTo::create(1.0f, 0, 100));
             s.addChild(timer);
         },
         [](Scene& s, int i) {
             if (i % 10 == 0) static_cast<Label*>(byName(s, "label"))->setString(std::to_string(i * 37));
         }},
        {"scene replaced",
         [](Scene& s) { s.addChild(spriteAt(ramp(50, 50, 10), 60, 60)); },
         [this](Scene&, int i) {
             if (i != 20) return;
             auto next = sceneWithBackground();
             auto moving = spriteAt(ramp(30, 20, 180), 20, 20);
             moving->runAction(MoveBy::create(1.0f, {100, 60}));
             next->addChild(moving);
             director().replaceScene(next);
         }},
    };
    for (const Case& c : cases) {
        partial = changedFrames = 0;
        play(c, 60);
        EXPECT_GT(partial, 0) << c.name << ": no frame was drawn in part";
        EXPECT_GE(changedFrames, 10) << c.name << ": the scene hardly changed";
    }
}

// A picture as the cache gives it (from a file): opaque but for a clear
// square hole in its middle of `hole` texels a side.
Ptr<Texture> filePicture(int w, int h, uint8_t hue, int hole = 0) {
    auto t = ramp(w, h, hue);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t& p = t->pixels()[size_t(y) * size_t(w) + size_t(x)];
            bool inHole = std::abs(2 * x + 1 - w) < hole && std::abs(2 * y + 1 - h) < hole;
            p = inHole ? 0 : p | 0xff000000u;
        }
    t->setPath("picture.png");
    return t;
}

// A render texture as large as the frame, over it all (a scratch layer).
Ptr<RenderTexture> frameSizedLayer(Scene& scene, int z) {
    auto rt = RenderTexture::create(kW, kH);
    rt->setPosition(kW / 2.0f, kH / 2.0f);
    scene.addChild(rt, z);
    return rt;
}

// A tool level's figure and its scratch layer: an opaque picture from a
// file over the frame (z -10), a still picture on it (z 1) and an empty
// frame-sized render texture over both (z 2), which is returned.
Ptr<RenderTexture> addFigureAndScratchLayer(Scene& scene) {
    scene.addChild(spriteAt(filePicture(kW, kH, 40), kW / 2.0f, kH / 2.0f), -10);
    scene.addChild(spriteAt(ramp(60, 40, 90), 80, 60), 1);
    return frameSizedLayer(scene, 2);
}

// Layers that stay put over and under things that keep changing, which
// start and stop: every frame still equals a whole redraw while the still
// layers move into and out of the kept backdrop, and changes hidden under
// opaque pictures (or no longer hidden) are judged right.
TEST_F(DamageTest, ChangesUnderAndOverStillLayersEqualAWholeRedraw) {
    const Case cases[] = {
        {"a changing node under still layers that starts and stops",
         [](Scene& s) {
             auto low = spriteAt(ramp(20, 20, 200), 30, 30);
             low->setName("low");
             s.addChild(low, 1);
             auto veil = spriteAt(ramp(kW, kH, 90), kW / 2.0f, kH / 2.0f);
             veil->setOpacity(120);
             s.addChild(veil, 2);
             s.addChild(spriteAt(filePicture(60, 50, 30, 20), 100, 60), 3);
             auto top = spriteAt(ramp(12, 12, 10), 20, 100);
             top->setName("top");
             s.addChild(top, 4);
         },
         [](Scene& s, int i) {
             Node* low = byName(s, "low");
             if (i < 40 || (i >= 80 && i < 90)) low->setPosition(30 + float(i % 37) * 2.3f, 30 + float(i % 11));
             if (i == 60) static_cast<Sprite*>(low)->setTexture(ramp(24, 16, 60));
             if (i >= 50 && i < 70) byName(s, "top")->setPosition(20 + float(i) * 0.7f, 100);
             if (i == 100) byName(s, "top")->setVisible(false);
         }},
        {"moving under an opaque picture that is taken away, faded, shifted and tinted",
         [](Scene& s) {
             auto under = spriteAt(ramp(14, 14, 180), 60, 60);
             under->setName("under");
             under->runAction(RepeatForever::create(MoveBy::create(0.4f, {9.3f, 5.1f})));
             s.addChild(under, 1);
             auto cover = spriteAt(filePicture(100, 80, 20, 16), 80, 60);
             cover->setName("cover");
             s.addChild(cover, 2);
         },
         [](Scene& s, int i) {
             Node* under = byName(s, "under");
             if (under->getPositionX() > 110) under->setPosition(50, 40);
             Node* cover = byName(s, "cover");
             if (i == 30) cover->setVisible(false);
             if (i == 40) cover->setVisible(true);
             if (i == 50) cover->setOpacity(128);
             if (i == 60) cover->setOpacity(255);
             if (i == 70) cover->setPosition(80.5f, 60);
             if (i == 80) cover->setPosition(80, 60);
             if (i == 85) cover->setPosition(86, 62);
             if (i == 90) static_cast<Sprite*>(cover)->setColor({200, 120, 40});
             if (i == 100) cover->setScale(0.9f);
         }},
        {"layers shown under still ones and beside them, a scratch layer photographed, erased and cleared, and a "
         "probe moving under the background",
         [](Scene& s) {
             auto probe = spriteAt(ramp(10, 10, 70), 20, 20);
             probe->setName("probe");
             s.addChild(probe, -20);
             s.addChild(spriteAt(filePicture(kW, kH, 60), kW / 2.0f, kH / 2.0f), -15);
             auto under = spriteAt(ramp(40, 30, 150), 50, 50);
             under->setName("under");
             under->setVisible(false);
             s.addChild(under, 1);
             auto beside = spriteAt(ramp(20, 20, 220), 135, 25);
             beside->setName("beside");
             beside->setVisible(false);
             s.addChild(beside, 1);
             auto scratch = RenderTexture::create(kW, kH);
             scratch->setName("scratch");
             scratch->setPosition(kW / 2.0f, kH / 2.0f);
             s.addChild(scratch, 2);
             s.addChild(spriteAt(ramp(30, 24, 10), 60, 60), 3);
         },
         [](Scene& s, int i) {
             byName(s, "probe")->setPosition(20 + float(i % 13) * 3, 20 + float(i % 7));
             if (i == 20 || i == 45) byName(s, "under")->setVisible(true);
             if (i == 30) byName(s, "under")->setVisible(false);
             if (i == 25) byName(s, "beside")->setVisible(true);
             auto* scratch = static_cast<RenderTexture*>(byName(s, "scratch"));
             if (i == 35 || i == 60) {
                 scratch->beginWithClear(0, 0, 0, 0);
                 scratch->visit(spriteAt(ramp(50, 40, 120), 70, 55));
                 scratch->end();
             }
             if ((i > 35 && i < 50) || (i > 60 && i < 66)) {
                 auto stamp = spriteAt(ramp(8, 8, 0), 40 + float(i % 25) * 3.3f, 50 + float(i % 4) * 2.5f);
                 stamp->setBlendFunc({blend::kZero, blend::kOneMinusSrcAlpha});
                 scratch->visit(stamp);
             }
             if (i == 55 || i == 70 || i == 71) scratch->clear(0, 0, 0, 0);
         }},
    };
    for (const Case& c : cases) {
        partial = changedFrames = 0;
        play(c, 120);
        EXPECT_GT(partial, 0) << c.name << ": no frame was drawn in part";
    }
}

// Over a stage of still layers, tiles where only calls high up change are
// drawn from kept copies of what lies under those calls. Every change under
// a copy's calls (a picture swapped, moved, tinted, faded, hidden, taken
// out, put in, reordered, drawn into, a changing node passing under, an
// opaque picture over the tiles that hides them and goes, the stage thinned
// out and back) must still give a whole redraw's pixels.
TEST_F(DamageTest, TilesFromKeptCopiesOfWhatLiesUnderEqualAWholeRedraw) {
    auto build = [](Scene& s) {
        auto put = [&s](Ptr<Node> node, const char* name, int z) {
            node->setName(name);
            s.addChild(node, z);
            return node;
        };
        put(spriteAt(ramp(16, 16, 200), 20, 30), "low", 1);
        // Two frame-sized see-through layers: the stage the copies save.
        put(spriteAt(ramp(kW, kH, 90), kW / 2.0f, kH / 2.0f), "veil", 2)->setOpacity(254);
        put(spriteAt(ramp(kW, kH, 90), kW / 2.0f, kH / 2.0f), "gauze", 2)->setOpacity(100);
        put(spriteAt(ramp(50, 40, 30), 110, 70), "still", 3);
        auto sheet = RenderTexture::create(40, 30);
        sheet->setPosition(120, 40);
        put(sheet, "sheet", 3);
        put(spriteAt(filePicture(40, 40, 120, 10), 120, 60), "cover", 4);
        put(spriteAt(ramp(14, 14, 10), 100, 60), "high", 6);
        put(spriteAt(ramp(30, 20, 160), 130, 90), "top", 7);
        // Shown three frames in six, on the left: the calls above it change
        // their numbers.
        put(spriteAt(ramp(10, 10, 250), 15, 100), "blinker", 1);
        // An opaque lid over the right half for a while, moving: what it
        // hides is left out under it, so no copy is taken there.
        put(spriteAt(filePicture(48, 48, 10), 120, 64), "lid", 9);
    };
    // The high node wanders over the right half; what lies between it and
    // the low one changes once now and then.
    auto step = [](Scene& s, int i) {
        // The low node keeps to the left but for a stretch on the right,
        // still, that starts under the lid.
        if (i >= 150 && i < 160) byName(s, "low")->setPosition(104, 30);
        else byName(s, "low")->setPosition(20.0f + float(i % 9), 30 + float(i % 7));
        // (Over the low node's stretch it jiggles there.)
        if (i >= 150 && i < 170) byName(s, "high")->setPosition(103.0f + float(i % 2), 44);
        else byName(s, "high")->setPosition(95 + float((i * 7) % 50), 40 + float((i * 3) % 50));
        byName(s, "blinker")->setVisible(i % 6 < 3);
        Node* lid = byName(s, "lid");
        if (i < 30) lid->setPosition(112 + float(i % 4) * 4, 64);
        if (i == 30) lid->setVisible(false);
        // And back, still, over the low node's stretch on the right, as it
        // comes and as it goes: the copies under it go out of date unseen,
        // and show once the lid goes.
        if (i == 145) lid->setPosition(120, 40);
        if (i == 145 || i == 158) lid->setVisible(true);
        if (i == 156 || i == 163) lid->setVisible(false);
        auto* still = static_cast<Sprite*>(byName(s, "still"));
        auto* cover = static_cast<Sprite*>(byName(s, "cover"));
        auto* sheet = static_cast<RenderTexture*>(byName(s, "sheet"));
        switch (i) {
            case 40: still->setTexture(ramp(50, 40, 220)); break;
            case 50: still->setPosition(112, 71); break;
            case 60: still->setColor({200, 100, 50}); break;
            case 70: byName(s, "veil")->setOpacity(200); break;
            case 80: still->setVisible(false); break;
            case 90: still->setVisible(true); break;
            case 100: {
                auto added = spriteAt(ramp(20, 20, 70), 120, 80);
                added->setName("added");
                s.addChild(added, 3);
                break;
            }
            case 110: byName(s, "added")->removeFromParent(); break;
            case 120: still->setLocalZOrder(8); break;
            case 130: still->setLocalZOrder(3); break;
            case 140: cover->setPosition(110, 55); break;
            case 145: cover->setVisible(false); break;
            case 148: cover->setVisible(true); break;
            case 165: byName(s, "gauze")->setVisible(false); break;
            case 168: byName(s, "gauze")->setVisible(true); break;
            case 170: byName(s, "top")->setPosition(128, 88); break;
            case 180: cover->setTexture(filePicture(40, 40, 60)); break;
        }
        // Drawn into here and there, a corner at a time.
        if (i == 35 || i == 125 || i == 185) {
            sheet->begin();
            sheet->visit(spriteAt(ramp(12, 10, uint8_t(i)), float(i % 30), 8));
            sheet->end();
        }
    };
    play({"a node changing over a stage over another", build, step}, 200);
    EXPECT_GT(partial, 100);
    EXPECT_GT(fromCopies, 100u) << "the high node's tiles should come from their copies";
}

// A change wholly under an opaque picture drawn after it changes no pixel
// and redraws nothing; once it shows, or the picture over it lets it show
// through, it is redrawn.
TEST_F(DamageTest, ChangeHiddenUnderAnOpaquePictureRedrawsNothing) {
    auto scene = sceneWithBackground();
    auto dot = spriteAt(ramp(6, 6, 100), 48, 48);
    scene->addChild(dot, 1);
    // On whole tiles: pixels 16 to 80 across, 32 to 96 down.
    auto cover = spriteAt(filePicture(64, 64, 50), 48, 56);
    scene->addChild(cover, 2);
    runScene(scene);
    SoftwareRenderer renderer;
    renderer.setCheckDamage(true);
    renderer.drawFrame(scene);

    dot->setPosition(50, 45);
    renderer.drawFrame(scene);
    EXPECT_FALSE(renderer.lastFrameChanged());
    EXPECT_EQ(renderer.lastRedrawnPixels(), 0);

    // Half out from under the cover's edge (x 16 to 80).
    dot->setPosition(80, 45);
    renderer.drawFrame(scene);
    EXPECT_TRUE(renderer.lastFrameChanged());
    EXPECT_GT(renderer.lastRedrawnPixels(), 0);

    dot->setPosition(50, 45);
    renderer.drawFrame(scene);
    EXPECT_TRUE(renderer.lastFrameChanged()) << "the part that showed must be drawn over again";

    // What hides is itself redrawn where it changes: moved by whole
    // pixels, or another picture in its place.
    cover->setPosition(54, 50);
    renderer.drawFrame(scene);
    cover->setPosition(48, 56);
    renderer.drawFrame(scene);
    static_cast<Sprite*>(cover.get())->setTexture(filePicture(64, 64, 220));
    renderer.drawFrame(scene);
    EXPECT_EQ(renderer.lastRedrawnPixels(), 64 * 64);

    cover->setOpacity(250);
    renderer.drawFrame(scene);
    dot->setPosition(52, 47);
    renderer.drawFrame(scene);
    EXPECT_TRUE(renderer.lastFrameChanged()) << "a faded cover lets the change show through";

    // The same under a picture with no file behind it: its pixels may
    // change at any time, so it is not taken to hide anything.
    cover->setOpacity(255);
    auto drawn = ramp(64, 64, 50);
    for (int i = 0; i < 64 * 64; ++i) drawn->pixels()[i] |= 0xff000000u;
    static_cast<Sprite*>(cover.get())->setTexture(drawn);
    renderer.drawFrame(scene);
    dot->setPosition(50, 45);
    renderer.drawFrame(scene);
    EXPECT_TRUE(renderer.lastFrameChanged());
    EXPECT_EQ(renderer.mismatchedFrames(), 0);
    EXPECT_EQ(errorCount(), 0);
}

// A photo taken into a render texture hides what lies under its opaque
// blocks, as a picture from a file does: the new look put under it changes
// no pixel until an erase takes the photo away there. The photo and the
// look, more than a frame's worth together, are drawn on top of the
// backdrop rather than the backdrop again.
TEST_F(DamageTest, ChangeUnderAnOpaquePhotoInARenderTextureRedrawsNothing) {
    auto scene = sceneWithBackground();
    scene->addChild(spriteAt(filePicture(100, 80, 120), 60, 60), 0);
    auto rt = frameSizedLayer(*scene, 2);
    runScene(scene);
    SoftwareRenderer renderer;
    renderer.setCheckDamage(true);
    renderer.drawFrame(scene);
    renderer.drawFrame(scene);

    // The photo covers pixels 8 to 152 across, 4 to 116 down; the look
    // (pixels 0 to 60, 30 to 90) reaches out of it on the left.
    rt->beginWithClear(0, 0, 0, 0);
    rt->visit(spriteAt(filePicture(144, 112, 50), kW / 2.0f, kH / 2.0f).get());
    rt->end();
    auto look = spriteAt(ramp(60, 60, 100), 30, 60);
    scene->addChild(look, 1);
    renderer.drawFrame(scene);
    EXPECT_EQ(renderer.lastBackdropRedrawnPixels(), 144 * 112 + 60 * 60);
    EXPECT_TRUE(rt->getTexture()->opaqueOver({8, 8, 152, 112})) << "known from the picture drawn, whole blocks";
    renderer.drawFrame(scene);

    // Under the photo's opaque tiles (32 to 64 across, 48 to 80 down).
    auto dot = spriteAt(ramp(6, 6, 200), 48, 56);
    scene->addChild(dot, 1);
    renderer.drawFrame(scene);
    EXPECT_FALSE(renderer.lastFrameChanged());
    dot->setPosition(50, 54);
    renderer.drawFrame(scene);
    EXPECT_FALSE(renderer.lastFrameChanged());

    // An erase over the dot opens the photo there.
    auto stamp = spriteAt(ramp(8, 8, 0), 50, 54);
    stamp->setBlendFunc({blend::kZero, blend::kOneMinusSrcAlpha});
    rt->visit(stamp.get());
    renderer.drawFrame(scene);
    EXPECT_TRUE(renderer.lastFrameChanged());
    dot->setPosition(52, 56);
    renderer.drawFrame(scene);
    EXPECT_TRUE(renderer.lastFrameChanged()) << "seen through the erased part";
    // Out from the erased tiles, then moved under the photo far from them.
    dot->setPosition(110, 30);
    renderer.drawFrame(scene);
    EXPECT_TRUE(renderer.lastFrameChanged());
    dot->setPosition(112, 32);
    renderer.drawFrame(scene);
    EXPECT_FALSE(renderer.lastFrameChanged());

    // A photo faded, or of a see-through picture, hides only where opaque.
    rt->setOpacity(250);
    renderer.drawFrame(scene);
    dot->setPosition(110, 30);
    renderer.drawFrame(scene);
    EXPECT_TRUE(renderer.lastFrameChanged()) << "a faded photo lets the change show through";
    rt->setOpacity(255);
    rt->beginWithClear(0, 0, 0, 0);
    rt->visit(spriteAt(ramp(144, 112, 50), kW / 2.0f, kH / 2.0f).get());
    rt->end();
    renderer.drawFrame(scene);
    dot->setPosition(150, 10);
    renderer.drawFrame(scene);
    EXPECT_TRUE(renderer.lastFrameChanged()) << "under the photo's soft edge";
    EXPECT_EQ(renderer.mismatchedFrames(), 0);
    EXPECT_EQ(errorCount(), 0);
}

// A look photographed into a scratch layer in place of the picture that
// showed it (the picture hidden the same frame): the backdrop takes the
// photo on top and draws nothing again where the photo hides the picture.
TEST_F(DamageTest, PictureSwappedForItsPhotoIsNotDrawnAgainUnderIt) {
    auto scene = sceneWithBackground();
    // On whole tiles: pixels 32 to 128 across, 32 to 96 down.
    auto look = spriteAt(filePicture(96, 64, 70), 80, 56);
    scene->addChild(look, 1);
    auto rt = frameSizedLayer(*scene, 2);
    runScene(scene);
    SoftwareRenderer renderer;
    renderer.setCheckDamage(true);
    for (int i = 0; i < 3; ++i) renderer.drawFrame(scene);

    // The photo takes in more than the picture: pixels 16 to 144, 16 to 112.
    rt->beginWithClear(0, 0, 0, 0);
    rt->visit(spriteAt(filePicture(128, 96, 70), 80, 56).get());
    rt->end();
    look->setVisible(false);
    renderer.drawFrame(scene);
    EXPECT_EQ(renderer.lastBackdropRedrawnPixels(), 128 * 96) << "the photo on top, nothing under it again";
    renderer.drawFrame(scene);

    // Shown again over its photo, and the photo cleared under it.
    look->setVisible(true);
    renderer.drawFrame(scene);
    rt->clear(0, 0, 0, 0);
    renderer.drawFrame(scene);
    renderer.drawFrame(scene);
    EXPECT_EQ(renderer.mismatchedFrames(), 0);
    EXPECT_EQ(errorCount(), 0);
}

// A picture swapped for its next look, which hides only a few tiles of
// the last (a figure's next look over the same box): the tiles the new
// look does not hide are drawn again with all under them, and the new
// look is drawn on top only in the others, not over its whole box.
TEST_F(DamageTest, NextLookHidingPartOfTheLastIsNotDrawnTwice) {
    auto scene = sceneWithBackground();
    // On whole tiles: pixels 32 to 128 across, 32 to 96 down.
    auto look = spriteAt(filePicture(96, 64, 70), 80, 56);
    scene->addChild(look, 1);
    runScene(scene);
    SoftwareRenderer renderer;
    renderer.setCheckDamage(true);
    for (int i = 0; i < 3; ++i) renderer.drawFrame(scene);

    // Opaque only in its first and last 16 columns: two of its six
    // columns of tiles hide the last look there.
    auto next = filePicture(96, 64, 90, 64);
    look->setTexture(next.get());
    renderer.drawFrame(scene);
    EXPECT_EQ(renderer.lastBackdropRedrawnPixels(), 96 * 64)
        << "the middle tiles drawn again, the next look on top in the edge ones only";
    renderer.drawFrame(scene);
    EXPECT_EQ(renderer.mismatchedFrames(), 0);
    EXPECT_EQ(errorCount(), 0);
}

// The same under an opaque picture a fraction of a pixel off the grid or
// scaled (a popup sliding in): its bilinear samples of opaque texels are
// opaque, so it hides too, but not over its see-through hole.
TEST_F(DamageTest, ChangeUnderAResampledOpaquePictureRedrawsNothing) {
    auto scene = sceneWithBackground();
    auto dot = spriteAt(ramp(6, 6, 100), 72, 80);
    scene->addChild(dot, 1);
    // Over pixels 8.4 to 88.4 across and 27.3 to 99.3 down (over a
    // quarter of the frame, as a popup), its hole around (48, 63); the
    // tiles 16 to 32 and 64 to 80 across, 32 to 48 down, lie wholly under
    // its opaque part, at either scale.
    auto cover = spriteAt(filePicture(80, 72, 50, 12), 48.4f, 56.7f);
    scene->addChild(cover, 2);
    runScene(scene);
    SoftwareRenderer renderer;
    renderer.setCheckDamage(true);
    renderer.drawFrame(scene);
    const Vec2 under[] = {{24, 80}, {72, 80}, {26, 82}, {70, 78}};
    for (float scale : {1.0f, 1.3f}) {
        SCOPED_TRACE(scale);
        cover->setScale(scale);
        dot->setPosition(72, 80);
        renderer.drawFrame(scene);
        for (Vec2 at : under) {
            dot->setPosition(at);
            renderer.drawFrame(scene);
            EXPECT_FALSE(renderer.lastFrameChanged()) << at.x << "," << at.y;
        }
        // Through the hole in the middle.
        dot->setPosition(48, 57);
        renderer.drawFrame(scene);
        EXPECT_TRUE(renderer.lastFrameChanged());
    }
    EXPECT_EQ(renderer.mismatchedFrames(), 0);
    EXPECT_EQ(errorCount(), 0);
}

// A popup sliding out by fractions of a pixel over its fading dimming
// layer, with sparkles and still layers under both: the layer is drawn
// only where the popup does not hide it, the underlay is neither copied
// nor brought up to date there, and every frame equals a whole redraw.
TEST_F(DamageTest, PopupSlidingOverAFadingLayerEqualsAWholeRedraw) {
    const Case c{"a popup and its dimming layer sliding out over sparkles",
                 [](Scene& s) {
                     for (int k = 0; k < 6; ++k) {
                         auto sparkle = spriteAt(ramp(8, 8, uint8_t(40 * k)), 20.0f + 22 * k, 30.0f + 11 * k);
                         sparkle->setName("sparkle" + std::to_string(k));
                         s.addChild(sparkle, 1);
                     }
                     // Still layers between them and the dimming layer, which
                     // the underlay keeps.
                     for (int k = 0; k < 5; ++k)
                         s.addChild(spriteAt(ramp(60, 50, uint8_t(30 * k)), 30.0f + 25 * k, 30.0f + 15 * k), 2);
                     auto veil = spriteAt(filePicture(kW + 40, kH + 30, 90, 10), kW / 2.0f, kH / 2.0f);
                     veil->setName("veil");
                     veil->setOpacity(160);
                     s.addChild(veil, 3);
                     auto popup = spriteAt(filePicture(100, 80, 20, 14), kW / 2.0f, kH / 2.0f);
                     popup->setName("popup");
                     s.addChild(popup, 4);
                     s.addChild(spriteAt(ramp(20, 12, 200), kW / 2.0f, kH / 2.0f + 20), 5);
                 },
                 [](Scene& s, int i) {
                     for (int k = 0; k < 6; ++k)
                         byName(s, "sparkle" + std::to_string(k))
                             ->setPosition(20.0f + 22 * k + float((i + k) % 9), 30.0f + 11 * k + float(i % 5));
                     if (i < 20) return;
                     const float down = 0.37f * float(i - 20) * float(i - 20) / 10;
                     byName(s, "veil")->setPosition(kW / 2.0f, kH / 2.0f - down * 0.5f);
                     byName(s, "veil")->setOpacity(uint8_t(std::max(0, 160 - 2 * (i - 20))));
                     byName(s, "popup")->setPosition(kW / 2.0f, kH / 2.0f - down);
                     if (i == 60) byName(s, "popup")->setScale(0.8f);
                 }};
    play(c, 100);
    EXPECT_GT(underlayFrames, 0) << "the sliding frames come from the underlay";
}

// The still calls beneath the lowest node that keeps changing are drawn
// from the kept backdrop; a node that changes once takes nothing out of it,
// and once the changing stops everything goes back in.
TEST_F(DamageTest, StillCallsUnderWhatKeepsChangingComeFromTheBackdrop) {
    auto scene = sceneWithBackground();
    for (int i = 0; i < 3; ++i) scene->addChild(spriteAt(ramp(30, 30, uint8_t(40 * i)), 30.0f + 40 * i, 60), 1);
    auto mover = spriteAt(ramp(10, 10, 200), 20, 20);
    scene->addChild(mover, 2);
    runScene(scene);
    SoftwareRenderer renderer;
    renderer.setCheckDamage(true);
    renderer.drawFrame(scene);
    EXPECT_EQ(renderer.lastBackdropCalls(), 5u);

    for (int i = 1; i <= 5; ++i) {
        mover->setPosition(20.0f + 3 * i, 20);
        renderer.drawFrame(scene);
    }
    EXPECT_EQ(renderer.lastBackdropCalls(), 4u) << "the background and the three still pictures";

    // Changing once, low down: drawn into the backdrop, nothing taken out.
    static_cast<Sprite*>(scene->getChildren()[1].get())->setTexture(ramp(30, 30, 250));
    mover->setPosition(40, 20);
    renderer.drawFrame(scene);
    EXPECT_EQ(renderer.lastBackdropCalls(), 4u);

    // Still for long enough: the mover goes back into the backdrop.
    for (int i = 0; i < 40; ++i) renderer.drawFrame(scene);
    EXPECT_EQ(renderer.lastBackdropCalls(), 5u);
    EXPECT_EQ(renderer.mismatchedFrames(), 0);
    EXPECT_EQ(errorCount(), 0);
}

// Calls that stop changing join the backdrop on top of what it holds, and
// when all the last frame drew joins, the backdrop is taken from the last
// frame: still equal to a whole redraw, with the backdrop changing under
// them in the very frames they join.
TEST_F(DamageTest, CallsJoiningTheBackdropEqualAWholeRedraw) {
    auto scene = sceneWithBackground();
    auto low = spriteAt(ramp(24, 20, 200), 40, 40);
    scene->addChild(low, 1);
    // Larger than the frame and see-through, moved by fractions of a pixel.
    auto veil = spriteAt(ramp(kW + 40, kH + 40, 90), kW / 2.0f, kH / 2.0f);
    veil->setOpacity(150);
    scene->addChild(veil, 2);
    auto high = spriteAt(ramp(30, 20, 20), 100, 80);
    scene->addChild(high, 3);
    runScene(scene);
    SoftwareRenderer renderer;
    renderer.setCheckDamage(true);
    size_t biggestJoin = 0, lastBackdrop = 0;
    for (int i = 0; i < 200; ++i) {
        // The veil stops last: it and all above it join at once.
        if (i < 12) high->setPosition(100 - 1.5f * float(i), 80);
        if (i < 25) veil->setPosition(kW / 2.0f + 0.3f * float(i), kH / 2.0f - 0.45f * float(i));
        // The high picture leaves and joins again, with single changes
        // low down around the frame it joins.
        if (i >= 70 && i < 80) high->setPosition(70 + 2.5f * float(i - 70), 80);
        if (i == 106 || i == 108 || i == 110 || i == 112)
            static_cast<Sprite*>(low.get())->setTexture(ramp(24, 20, uint8_t(30 * i)));
        // Moved far across: the frame shows the backdrop wherever it passed.
        if (i >= 125 && i < 135) high->setPosition(20 + 12 * float(i - 125), 100 - 8 * float(i - 125));
        frames(1);
        renderer.drawFrame(scene);
        size_t now = renderer.lastBackdropCalls();
        if (i > 0 && now > lastBackdrop) biggestJoin = std::max(biggestJoin, now - lastBackdrop);
        lastBackdrop = now;
        if (i == 60 || i == 120) {
            EXPECT_EQ(now, 4u) << "frame " << i << ": everything back in the backdrop";
        }
    }
    EXPECT_GE(biggestJoin, 2u) << "the veil and the picture over it joined in one frame";
    EXPECT_EQ(renderer.mismatchedFrames(), 0);
    EXPECT_EQ(errorCount(), 0);
}

// A frame-sized layer that starts changing leaves the backdrop without it
// being drawn again whole: what lay under the layer is brought up to date
// only where a frame needs it, and every frame still equals a whole redraw.
TEST_F(DamageTest, LayerLeavingTheBackdropRedrawsOnlyWhereNeeded) {
    auto scene = sceneWithBackground();
    auto low = spriteAt(ramp(20, 16, 200), 30, 30);
    scene->addChild(low, 1);
    auto veil = spriteAt(ramp(kW + 40, kH + 40, 90), kW / 2.0f, kH / 2.0f);
    veil->setOpacity(150);
    scene->addChild(veil, 2);
    auto dot = spriteAt(ramp(8, 8, 20), 120, 90);
    scene->addChild(dot, 3);
    runScene(scene);
    SoftwareRenderer renderer;
    renderer.setCheckDamage(true);
    renderer.drawFrame(scene);
    EXPECT_EQ(renderer.lastBackdropCalls(), 4u);

    // The veil's picture changes in a few texels, frame after frame: from
    // the second frame on it keeps changing and leaves the backdrop.
    long mostRedrawn = 0;
    for (int i = 0; i < 12; ++i) {
        Texture& t = *static_cast<Sprite*>(veil.get())->getTexture();
        t.pixels()[size_t(100 + i)] = 0xff000000u | uint32_t(i * 20);
        t.touch({100 + i, 0, 101 + i, 1});
        frames(1);
        renderer.drawFrame(scene);
        if (i > 0) mostRedrawn = std::max(mostRedrawn, renderer.lastBackdropRedrawnPixels());
    }
    EXPECT_EQ(renderer.lastBackdropCalls(), 2u) << "the background and the low picture";
    EXPECT_LT(mostRedrawn, long(kW) * kH / 4) << "never drawn again whole";

    // A whole redraw needs all of it: brought up to date there.
    veil->setPosition(kW / 2.0f + 7, kH / 2.0f);
    frames(1);
    renderer.drawFrame(scene);
    low->setPosition(34, 30);
    for (int i = 0; i < 5; ++i) {
        frames(1);
        renderer.drawFrame(scene);
    }
    EXPECT_EQ(renderer.mismatchedFrames(), 0);
    EXPECT_EQ(errorCount(), 0);
}

// A closing popup: its dimming layer over the whole frame (z `z`) and its
// panel on it (z + 1), slid up together, the panel faster.
struct SlidingPopup {
    Ptr<Sprite> veil = spriteAt(ramp(kW + 40, kH + 60, 90), kW / 2.0f, kH / 2.0f);
    Ptr<Sprite> popup = spriteAt(ramp(100, 70, 10), kW / 2.0f, kH / 2.0f);
    SlidingPopup(Scene& scene, int z) {
        scene.addChild(veil, z);
        scene.addChild(popup, z + 1);
    }
    void slide(float step) {
        veil->setPosition(kW / 2.0f, kH / 2.0f - 0.37f * step);
        popup->setPosition(kW / 2.0f, kH / 2.0f - 0.61f * step);
    }
};

// A layer over the whole frame that keeps changing (a popup's dimming layer
// sliding and fading in) over calls that change only here and there (the
// level's sparkles): what lies under it comes from the underlay, drawn again
// only around what changed there, and every frame equals a whole redraw:
// with a picture under it swapped, one hidden and shown, the layer
// stopping, going and coming back, and the sparkle leaving the frame.
TEST_F(DamageTest, ChangingFrameLayerIsDrawnOverTheUnderlay) {
    auto scene = sceneWithBackground();
    auto sparkle = spriteAt(ramp(6, 6, 250), 20, 20);
    scene->addChild(sparkle, 1);
    std::vector<Ptr<Sprite>> still;
    for (int i = 0; i < 4; ++i) {
        still.push_back(spriteAt(ramp(50, 40, uint8_t(50 * i)), 30.0f + 30 * i, 40.0f + 15 * i));
        scene->addChild(still.back(), 2);
    }
    SlidingPopup closing(*scene, 3);
    auto& veil = closing.veil;
    veil->setOpacity(120);
    // A second one over it, fading in after the first has stopped: the
    // first and the popup then join the underlay.
    auto shade = spriteAt(ramp(kW + 10, kH + 10, 160), kW / 2.0f, kH / 2.0f);
    shade->setVisible(false);
    scene->addChild(shade, 5);
    runScene(scene);
    SoftwareRenderer renderer;
    renderer.setCheckDamage(true);
    int fromUnderlay = 0;
    long mostRedrawnUnder = 0;
    size_t mostUnder = 0;
    for (int i = 0; i < 190; ++i) {
        sparkle->setPosition(20.0f + 0.7f * float(i % 60), 20.0f + 0.4f * float(i % 60));
        const bool sliding = i < 40 || (i >= 90 && i < 120);
        if (sliding) {
            closing.slide(float(i % 40));
            veil->setOpacity(uint8_t(120 + (i % 40)));
        }
        if (i == 10) still[1]->setTexture(ramp(50, 40, 222));
        if (i == 15) still[2]->setVisible(false);
        if (i == 18) still[2]->setVisible(true);
        if (i == 60) veil->setVisible(false);
        if (i == 85) veil->setVisible(true);
        if (i == 100) sparkle->setPosition(-50, -50);
        if (i >= 130) {
            shade->setVisible(true);
            shade->setOpacity(uint8_t(40 + i - 130));
        }
        frames(1);
        renderer.drawFrame(scene);
        mostUnder = std::max(mostUnder, renderer.lastUnderlayCalls());
        if (renderer.lastUnderlayCalls() > 0) {
            ++fromUnderlay;
            if (i > 2 && i < 40 && i != 10 && i != 15 && i != 18)
                mostRedrawnUnder = std::max(mostRedrawnUnder, renderer.lastBackdropRedrawnPixels());
        }
    }
    EXPECT_GE(fromUnderlay, 50) << "the sliding frames";
    EXPECT_EQ(mostUnder, 8u) << "all but the shade";
    EXPECT_LT(mostRedrawnUnder, long(kW) * kH / 4) << "only around the sparkle";
    EXPECT_EQ(renderer.mismatchedFrames(), 0);
    EXPECT_EQ(errorCount(), 0);
}

// A popup's dimming layer fading out over a frame-sized scratch texture
// drawn into every frame (a tool picked in the popup, used as it closes):
// the fading layer, not the texture, is the layer whose calls under it are
// kept, so the texture is drawn from the underlay, again only where it was
// drawn into. Once the layer has gone the texture is the layer again, and
// every frame equals a whole redraw.
TEST_F(DamageTest, FadingLayerOverADrawnIntoTextureKeepsTheTextureInTheUnderlay) {
    auto scene = sceneWithBackground();
    // Over the texture (which hides what lies under its opaque blocks)
    // and under the veil, so its changes reach the underlay.
    auto sparkle = spriteAt(ramp(6, 6, 250), 20, 20);
    scene->addChild(sparkle, 3);
    // The look photographed into it, all over.
    auto rt = frameSizedLayer(*scene, 2);
    rt->begin();
    rt->visit(spriteAt(ramp(kW, kH, 40), kW / 2.0f, kH / 2.0f));
    rt->end();
    SlidingPopup closing(*scene, 4);
    runScene(scene);
    SoftwareRenderer renderer;
    renderer.setCheckDamage(true);
    size_t underVeil = 0, afterVeil = 0;
    long mostRedrawnUnder = 0;
    for (int i = 0; i < 80; ++i) {
        sparkle->setPosition(20.0f + 0.7f * float(i % 60), 20.0f + 0.4f * float(i % 60));
        auto brush = spriteAt(ramp(6, 6, 200), 30.0f + 1.3f * float(i), 70.0f - 0.5f * float(i));
        rt->begin();
        rt->visit(brush);
        rt->end();
        if (i < 40) {
            closing.veil->setOpacity(uint8_t(200 - 4 * i));
            closing.slide(float(i));
        }
        if (i == 40) {
            closing.veil->setVisible(false);
            closing.popup->setVisible(false);
        }
        frames(1);
        renderer.drawFrame(scene);
        if (i > 5 && i < 40) {
            underVeil = std::max(underVeil, renderer.lastUnderlayCalls());
            mostRedrawnUnder = std::max(mostRedrawnUnder, renderer.lastBackdropRedrawnPixels());
        }
        if (i > 45) afterVeil = std::max(afterVeil, renderer.lastUnderlayCalls());
    }
    EXPECT_EQ(underVeil, 3u) << "the background, the texture and the sparkle";
    EXPECT_LT(mostRedrawnUnder, long(kW) * kH / 4) << "only around the sparkle and the stroke";
    EXPECT_LE(afterVeil, 2u) << "the texture is the layer again, if any";
    EXPECT_EQ(renderer.mismatchedFrames(), 0);
    EXPECT_EQ(errorCount(), 0);
}

// A tool picked in a closing popup: the look is photographed into a
// frame-sized scratch texture (with a second picture shown at once, more
// than a frame's worth between them) under the popup's sliding dimming
// layer, and drawn into from the next frame on. The photograph joins the
// backdrop for one frame and leaves it again; the underlay takes it in the
// frame it is made, so the frame after is drawn from the underlay brought up
// to date only around the stroke and the sparkle, not all over again. Every
// frame equals a whole redraw.
TEST_F(DamageTest, ScratchPhotographedUnderAClosingPopupIsNotDrawnAgainWhole) {
    auto scene = Scene::create();
    auto rt = addFigureAndScratchLayer(*scene);
    auto closedEyes = spriteAt(ramp(40, 20, 150), 80, 50);
    closedEyes->setVisible(false);
    scene->addChild(closedEyes, 2);
    auto sparkle = spriteAt(ramp(6, 6, 250), 20, 20);
    scene->addChild(sparkle, 3);
    // Still layers between the scratch texture and the dimming layer (a
    // tool panel).
    scene->addChild(spriteAt(ramp(kW, 32, 60), kW / 2.0f, 16), 3);
    SlidingPopup closing(*scene, 4);
    runScene(scene);
    SoftwareRenderer renderer;
    renderer.setCheckDamage(true);
    constexpr int kPhotographed = 20;
    long redrawnAfter = 0;
    size_t underlayAfter = 0;
    for (int i = 0; i < 40; ++i) {
        sparkle->setPosition(20.0f + 0.7f * float(i), 20.0f + 0.4f * float(i));
        closing.veil->setOpacity(uint8_t(200 - 4 * i));
        closing.slide(float(i));
        if (i == kPhotographed) {
            rt->beginWithClear(0, 0, 0, 0);
            rt->visit(spriteAt(ramp(kW, kH, 120), kW / 2.0f, kH / 2.0f));
            rt->end();
            closedEyes->setVisible(true);
        } else if (i > kPhotographed) {
            auto stamp = spriteAt(ramp(8, 8, 0), 40.0f + 2 * float(i - kPhotographed), 70);
            stamp->setBlendFunc({blend::kZero, blend::kOneMinusSrcAlpha});
            rt->visit(stamp);
        }
        frames(1);
        renderer.drawFrame(scene);
        if (i == kPhotographed + 1) {
            redrawnAfter = renderer.lastBackdropRedrawnPixels();
            underlayAfter = renderer.lastUnderlayCalls();
        }
    }
    EXPECT_GT(underlayAfter, 0u) << "the frame after the photograph comes from the underlay";
    EXPECT_LT(redrawnAfter, long(kW) * kH / 4) << "only around the stroke and the sparkle";
    EXPECT_EQ(renderer.mismatchedFrames(), 0);
    EXPECT_EQ(errorCount(), 0);
}

// Under a fading layer, an opaque floor among the underlay's calls: where
// it hides whole tiles the underlay takes nothing from the backdrop nor
// from the calls under the floor. Every frame equals a whole redraw while
// a frame-sized picture leaves the backdrop (out of date all over) and the
// floor goes, comes back and moves.
TEST_F(DamageTest, UnderlayTakesNothingFromTheBackdropUnderItsOwnOpaqueCall) {
    auto scene = sceneWithBackground();
    auto dot = spriteAt(ramp(10, 10, 30), 30, 30);
    scene->addChild(dot, 0);
    auto drape = spriteAt(ramp(kW, kH, 180), kW / 2.0f, kH / 2.0f);
    scene->addChild(drape, 1);
    auto sparkle = spriteAt(ramp(6, 6, 250), 20, 100);
    scene->addChild(sparkle, 1);
    // The bottom four fifths of the frame, on whole tiles.
    auto floor = spriteAt(filePicture(kW, 96, 70), kW / 2.0f, 48);
    scene->addChild(floor, 2);
    auto veil = spriteAt(ramp(kW + 40, kH + 60, 90), kW / 2.0f, kH / 2.0f);
    scene->addChild(veil, 3);
    runScene(scene);
    SoftwareRenderer renderer;
    renderer.setCheckDamage(true);
    int fromUnderlay = 0;
    for (int i = 0; i < 70; ++i) {
        sparkle->setPosition(20.0f + 0.7f * float(i % 60), 100.0f - 0.3f * float(i % 60));
        veil->setOpacity(uint8_t(60 + 2 * i));
        veil->setPosition(kW / 2.0f, kH / 2.0f - 0.37f * float(i));
        // Two steps of the dot under the drape: the drape leaves the
        // backdrop for a while, which is then out of date all over.
        if (i == 20 || i == 21) dot->setPosition(30.0f + float(i - 19), 30);
        if (i == 40) floor->setVisible(false);
        if (i == 50) floor->setVisible(true);
        if (i >= 60) floor->setPosition(kW / 2.0f, 48.0f + float(i - 60));
        frames(1);
        renderer.drawFrame(scene);
        if (renderer.lastUnderlayCalls() == 5) ++fromUnderlay;
    }
    EXPECT_GE(fromUnderlay, 40) << "all but the floor's own frames";
    EXPECT_EQ(renderer.mismatchedFrames(), 0);
    EXPECT_EQ(errorCount(), 0);
}

// The same, with the director's scale of a frame twice the design size.
TEST_F(DamageTest, ScaledFrameEqualsAWholeRedraw) {
    director().setDesignResolutionSize(kW / 2.0f, kH / 2.0f, ResolutionPolicy::FixedWidth);
    Case c{"scaled",
           [](Scene& s) {
               auto a = spriteAt(ramp(10, 8, 200), 10, 10);
               a->runAction(RepeatForever::create(MoveBy::create(0.5f, {7.1f, 3.3f})));
               s.addChild(a);
           },
           noStep};
    play(c, 40);
    EXPECT_GT(partial, 0);
}

TEST_F(DamageTest, StillFrameDrawsNothingAndSmallMoveRedrawsLittle) {
    auto scene = sceneWithBackground();
    auto dot = spriteAt(ramp(6, 6, 100), 40, 40);
    scene->addChild(dot);
    runScene(scene);
    SoftwareRenderer renderer;
    renderer.drawFrame(scene);
    EXPECT_TRUE(renderer.lastFrameChanged());
    EXPECT_EQ(renderer.lastRedrawnPixels(), long(kW) * kH);

    renderer.drawFrame(scene);
    EXPECT_FALSE(renderer.lastFrameChanged());
    EXPECT_EQ(renderer.lastRedrawnPixels(), 0);

    // A 6 x 6 picture moved within one 16-pixel tile.
    dot->setPosition(41, 41);
    renderer.drawFrame(scene);
    EXPECT_TRUE(renderer.lastFrameChanged());
    EXPECT_GT(renderer.lastRedrawnPixels(), 0);
    EXPECT_LE(renderer.lastRedrawnPixels(), 4 * 16 * 16);

    renderer.setDamageTracking(false);
    renderer.drawFrame(scene);
    EXPECT_EQ(renderer.lastRedrawnPixels(), long(kW) * kH);
}

// A stroke into a frame-sized render texture redraws the tiles around the
// stroke, not the texture's whole box.
TEST_F(DamageTest, StrokeIntoRenderTextureRedrawsOnlyAroundIt) {
    auto scene = sceneWithBackground();
    auto rt = RenderTexture::create(kW, kH);
    rt->setPosition(kW / 2.0f, kH / 2.0f);
    scene->addChild(rt);
    runScene(scene);
    auto stroke = [&rt](float x, float y) {
        auto brush = spriteAt(ramp(6, 6, 200), x, y);
        rt->begin();
        rt->visit(brush);
        rt->end();
    };
    stroke(20, 20);
    SoftwareRenderer renderer;
    renderer.setCheckDamage(true);
    renderer.drawFrame(scene);
    for (float x : {40.0f, 44.0f, 100.0f}) {
        stroke(x, 60);
        renderer.drawFrame(scene);
        EXPECT_TRUE(renderer.lastFrameChanged());
        EXPECT_GT(renderer.lastRedrawnPixels(), 0);
        EXPECT_LE(renderer.lastRedrawnPixels(), 4 * 16 * 16) << x;
    }
    // Two strokes between frames: the box around both is redrawn.
    stroke(20, 100);
    stroke(36, 100);
    renderer.drawFrame(scene);
    EXPECT_GE(renderer.lastRedrawnPixels(), 2 * 16 * 16);
    EXPECT_LE(renderer.lastRedrawnPixels(), 8 * 16 * 16);
    // A long stroke across it between frames: the band along it, not the
    // box around it all.
    for (int i = 0; i < 100; ++i) stroke(10 + 1.4f * float(i), 110 - 1.0f * float(i));
    renderer.drawFrame(scene);
    EXPECT_GT(renderer.lastRedrawnPixels(), 0);
    EXPECT_LT(renderer.lastRedrawnPixels(), long(kW) * kH / 2);
    renderer.drawFrame(scene);
    EXPECT_FALSE(renderer.lastFrameChanged());
    EXPECT_EQ(renderer.mismatchedFrames(), 0);
    EXPECT_EQ(errorCount(), 0);
}

// A frame-sized scratch layer photographed, erased and cleared costs only
// what is drawn into it: the frame and the backdrop under it are drawn again
// only around the photograph, an erase beside it and a second clear change
// nothing, and a probe moving under the opaque background leaves the
// backdrop as it is.
TEST_F(DamageTest, ScratchLayerCostsOnlyWhatIsDrawnIntoIt) {
    auto scene = Scene::create();
    auto probe = spriteAt(ramp(10, 10, 70), 100, 100);
    scene->addChild(probe, -20);
    auto rt = addFigureAndScratchLayer(*scene);
    auto mover = spriteAt(ramp(8, 8, 200), 140, 100);
    scene->addChild(mover, 3);
    runScene(scene);
    SoftwareRenderer renderer;
    renderer.setCheckDamage(true);
    renderer.drawFrame(scene);
    for (int i = 0; i < 3; ++i) renderer.drawFrame(scene);

    // Pixels 25 to 55 each way: within 3 x 3 tiles.
    constexpr long kAround = 3 * 3 * 16 * 16;
    rt->beginWithClear(0, 0, 0, 0);
    rt->visit(spriteAt(ramp(30, 30, 160), 40, 80));
    rt->end();
    renderer.drawFrame(scene);
    EXPECT_GT(renderer.lastRedrawnPixels(), 0);
    EXPECT_LE(renderer.lastRedrawnPixels(), kAround);
    EXPECT_EQ(renderer.lastBackdropRedrawnPixels(), 30 * 30) << "drawn on top of the backdrop, nothing under it again";

    const uint64_t version = rt->getTexture()->version();
    auto stamp = spriteAt(ramp(8, 8, 0), 130, 20);
    stamp->setBlendFunc({blend::kZero, blend::kOneMinusSrcAlpha});
    rt->visit(stamp);
    EXPECT_EQ(rt->getTexture()->version(), version) << "an erase beside the photograph takes nothing away";
    renderer.drawFrame(scene);
    EXPECT_FALSE(renderer.lastFrameChanged());

    rt->clear(0, 0, 0, 0);
    renderer.drawFrame(scene);
    EXPECT_GT(renderer.lastRedrawnPixels(), 0);
    EXPECT_LE(renderer.lastRedrawnPixels(), kAround);
    const uint64_t cleared = rt->getTexture()->version();
    rt->clear(0, 0, 0, 0);
    EXPECT_EQ(rt->getTexture()->version(), cleared);
    renderer.drawFrame(scene);
    EXPECT_FALSE(renderer.lastFrameChanged());

    // The probe moves under the background while the mover keeps changing:
    // everything under the mover stays in the backdrop.
    for (int i = 1; i <= 6; ++i) {
        probe->setPosition(100.0f - 4 * i, 100);
        mover->setPosition(140.0f - 2 * i, 100);
        renderer.drawFrame(scene);
    }
    EXPECT_EQ(renderer.lastBackdropCalls(), 3u) << "the probe, the background and the still picture";
    EXPECT_EQ(renderer.mismatchedFrames(), 0);
    EXPECT_EQ(errorCount(), 0);
}

// The check mode itself catches a frame that went wrong: pixels changed
// behind the renderer's back (no touch) are not redrawn, and it says so.
TEST_F(DamageTest, CheckReportsAFrameThatDiffersFromAWholeRedraw) {
    auto scene = sceneWithBackground();
    auto picture = ramp(20, 20, 100);
    scene->addChild(spriteAt(picture, 40, 40));
    runScene(scene);
    SoftwareRenderer renderer;
    renderer.setCheckDamage(true);
    renderer.drawFrame(scene);
    renderer.drawFrame(scene);
    EXPECT_EQ(renderer.mismatchedFrames(), 0);
    EXPECT_EQ(errorCount(), 0);

    for (int i = 0; i < 20 * 20; ++i) picture->pixels()[i] = pack(kRed);
    renderer.drawFrame(scene);
    EXPECT_EQ(renderer.mismatchedFrames(), 1);
    ASSERT_EQ(errorCount(), 1);
    EXPECT_NE(errorMessages()[0].find("damage check"), std::string::npos) << errorMessages()[0];

    picture->touch();
    renderer.drawFrame(scene);
    EXPECT_EQ(renderer.mismatchedFrames(), 1);
}

// The kept record of a frame holds no picture: a texture that no node
// shows any more can be purged from the cache at once.
TEST_F(DamageTest, LastFrameKeepsNoPictureAlive) {
    auto scene = sceneWithBackground();
    auto picture = ramp(8, 8, 1);
    auto sprite = spriteAt(picture, 20, 20);
    scene->addChild(sprite);
    runScene(scene);
    SoftwareRenderer renderer;
    renderer.drawFrame(scene);
    sprite->removeFromParent();
    sprite = nullptr;
    EXPECT_EQ(picture->referenceCount(), 1);
}

// A wholly clear picture from a file (a full-window touch catcher) keeps
// no pixels: drawn plain, scaled, turned, flipped, tinted, faded, added or
// erasing, and into a render texture, it changes no pixel and damages
// nothing, and none of it takes its pixels.
TEST_F(DamageTest, ClearPictureFromAFileIsNeitherStoredNorDrawn) {
    TempAssets files("clear-picture-test");
    const std::string path = files.writePng("catcher.png", 290, 230, Rgba{30, 60, 90, 0});
    auto catcher = TextureCache::get().addImage(path);
    ASSERT_NE(catcher, nullptr);
    EXPECT_EQ(catcher->width(), 290);
    EXPECT_EQ(catcher->height(), 230);

    auto scene = sceneWithBackground();
    auto rt = RenderTexture::create(60, 40);
    rt->setPosition(40, 30);
    scene->addChild(rt);
    struct Look {
        float scale, rotation;
        Color3B tint;
        int opacity;
        BlendFunc blend;
        bool flip;
    };
    const Look looks[] = {
        {1, 0, {255, 255, 255}, 255, {}, false},
        {1.7f, 0, {255, 255, 255}, 255, {}, false},
        {0.4f, 33, {255, 255, 255}, 255, {}, true},
        {1, 0, {255, 40, 40}, 255, {}, false},
        {1, 0, {255, 255, 255}, 90, {}, false},
        {1.2f, 0, {255, 255, 255}, 255, {blend::kSrcAlpha, blend::kOne}, false},
        {1, 10, {255, 255, 255}, 255, {blend::kZero, blend::kOneMinusSrcAlpha}, false},
    };
    std::vector<Ptr<Sprite>> sprites;
    for (const Look& look : looks) {
        auto s = spriteAt(catcher, kW / 2.0f, kH / 2.0f);
        s->setScale(look.scale);
        s->setRotation(look.rotation);
        s->setColor(look.tint);
        s->setOpacity(look.opacity);
        s->setBlendFunc(look.blend);
        s->setFlippedX(look.flip);
        s->runAction(RepeatForever::create(MoveBy::create(0.5f, {9.3f, -4.1f})));
        scene->addChild(s);
        sprites.push_back(s);
    }
    runScene(scene);
    SoftwareRenderer renderer;
    for (int i = 0; i < 12; ++i) {
        this->frames(1);
        rt->beginWithClear(0, 0, 0, 0);
        for (auto& s : sprites) rt->visit(s.get());
        rt->end();
        renderer.drawFrame(scene);
        EXPECT_EQ(renderer.lastFrameChanged(), i == 0) << "frame " << i;
    }
    EXPECT_TRUE(rt->canvas().isBlank());
    // The frame is the background alone.
    auto bare = sceneWithBackground();
    Canvas whole(kW, kH, director().getScaleX());
    whole.clear({0, 0, 0, 255});
    SoftwareRenderer::visit(bare, whole, {});
    EXPECT_EQ(SoftwareRenderer::differingPixels(*renderer.frame(), whole), 0);
    EXPECT_TRUE(catcher->isUnstoredClear()) << "something took its pixels";
    TextureCache::get().removeAllTextures();
}

}  // namespace


// Tiles that an opaque picture over a node that keeps changing hides all
// of are neither copied from the backdrop nor filled: whatever lay there is
// drawn over. Every frame still equals a whole redraw while things move
// over and under the picture and through its hole, and the picture itself
// moves, fades, hides and shows.
TEST_F(DamageTest, TilesHiddenOverTheBackdropEqualAWholeRedraw) {
    const Case c{"movers under and over an opaque picture with a hole",
                 [](Scene& s) {
                     // Opaque but kept in the backdrop: copied where it shows.
                     s.addChild(spriteAt(filePicture(kW, 32, 150), kW / 2.0f, 16), 0);
                     auto low = spriteAt(ramp(18, 14, 200), 40, 40);
                     low->setName("low");
                     s.addChild(low, 1);
                     // On whole tiles: pixels 16 to 112 across, 24 to 104 down.
                     auto cover = spriteAt(filePicture(96, 80, 30, 24), 64, 56);
                     cover->setName("cover");
                     s.addChild(cover, 2);
                     auto veil = spriteAt(ramp(60, 40, 90), 90, 70);
                     veil->setOpacity(120);
                     s.addChild(veil, 3);
                     auto high = spriteAt(ramp(12, 10, 10), 20, 20);
                     high->setName("high");
                     s.addChild(high, 4);
                 },
                 [](Scene& s, int i) {
                     byName(s, "low")->setPosition(20 + float(i % 31) * 3.7f, 10 + float(i % 13) * 5.1f);
                     byName(s, "high")->setPosition(10 + float(i % 23) * 5.9f, 12 + float(i % 19) * 5.3f);
                     Node* cover = byName(s, "cover");
                     if (i == 40) cover->setPosition(66, 58);
                     if (i == 50) cover->setOpacity(200);
                     if (i == 60) cover->setOpacity(255);
                     if (i == 70) cover->setVisible(false);
                     if (i == 80) cover->setVisible(true);
                     if (i == 90) cover->setPosition(64.5f, 56);
                     if (i == 100) cover->setPosition(64, 56);
                 }};
    play(c, 130);
    EXPECT_GT(partial, 0) << "no frame was drawn in part";
}

// The backdrop drawn again leaves its lower pictures out of the tiles an
// opaque picture of its own hides (the floor under the cover), but not
// those hidden only by one above it (the lid), which may go: every frame
// equals a whole redraw as a picture under both moves and the lid goes and
// comes back.
TEST_F(DamageTest, BackdropDrawnAgainUnderItsOwnOpaquePictureEqualsAWholeRedraw) {
    const Case c{"a picture under the backdrop's opaque cover and a lid above it",
                 [](Scene& s) {
                     s.addChild(spriteAt(filePicture(kW, kH, 60), kW / 2.0f, kH / 2.0f), 0);
                     // Across the cover's left edge and under the lid.
                     auto mid = spriteAt(ramp(26, 22, 200), 20, 56);
                     mid->setName("mid");
                     s.addChild(mid, 1);
                     // On whole tiles: pixels 16 to 112 across, 24 to 104 down.
                     s.addChild(spriteAt(filePicture(96, 80, 30), 64, 56), 2);
                     auto mover = spriteAt(ramp(10, 10, 10), 130, 20);
                     mover->setName("mover");
                     s.addChild(mover, 3);
                     // On whole tiles, beside the cover and over its edge:
                     // pixels 0 to 32 across, 48 to 80 down.
                     auto lid = spriteAt(filePicture(32, 32, 110), 16, 56);
                     lid->setName("lid");
                     s.addChild(lid, 4);
                 },
                 [](Scene& s, int i) {
                     byName(s, "mover")->setPosition(130 + float(i % 5), 20 + float(i % 7));
                     Node* mid = byName(s, "mid");
                     if (i == 20) mid->setPosition(22, 58);
                     if (i == 30) mid->setPosition(20, 56);
                     if (i == 40) byName(s, "lid")->setVisible(false);
                     if (i == 50) byName(s, "lid")->setVisible(true);
                     if (i == 60) mid->setPosition(24, 52);
                     if (i == 70) byName(s, "lid")->setVisible(false);
                 }};
    play(c, 80);
    EXPECT_GT(partial, 0) << "no frame was drawn in part";
}
