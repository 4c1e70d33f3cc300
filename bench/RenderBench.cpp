// One busy frame (a full-screen background, a dozen large sprites, forty
// icons, some turned, scaled or faded, and a running particle system) drawn by the software renderer and,
// as its peer, by cairo from the same pictures. Each reports its time as a
// multiple of copying one frame's pixels (`per_copy`), measured in the same
// run, both in the thread's CPU time.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

#include "CpuClock.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "engine/SoftwareRenderer.h"
#include "engine/Sprite.h"

using namespace eng;

namespace {

constexpr int kWidth = 640, kHeight = 1136;



// A rounded blob with a soft edge and a colour ramp, premultiplied.
Ptr<Texture> blob(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    auto t = make<Texture>(w, h);
    float rx = w / 2.0f, ry = h / 2.0f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float dx = (x + 0.5f - rx) / rx, dy = (y + 0.5f - ry) / ry;
            float edge = (1 - std::sqrt(dx * dx + dy * dy)) * std::min(rx, ry);
            uint32_t a = uint32_t(std::clamp(edge, 0.0f, 1.0f) * 255);
            uint32_t shade = 155 + uint32_t(100 * y / h);
            auto c = [&](uint8_t v) { return (v * shade / 255) * a / 255; };
            t->pixels()[size_t(y) * size_t(w) + size_t(x)] = a << 24 | c(r) << 16 | c(g) << 8 | c(b);
        }
    return t;
}

Ptr<Texture> background() {
    auto t = make<Texture>(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            t->pixels()[size_t(y) * kWidth + size_t(x)] = 0xff000000u | uint32_t(y * 255 / kHeight) << 16 |
                                                            uint32_t(x * 255 / kWidth) << 8 | 0x60;
    return t;
}

Ptr<Scene> busyScene() {
    auto scene = Scene::create();
    auto bg = Sprite::createWithTexture(background());
    bg->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    scene->addChild(bg);
    for (int i = 0; i < 12; ++i) {
        auto s = Sprite::createWithTexture(blob(300 + 10 * i, 400 - 8 * i, 255, uint8_t(40 * i), 120));
        s->setPosition(120.0f + 40 * i, 150.0f + 75 * i);
        if (i % 4 == 1) s->setRotation(15.0f * i);
        if (i % 3 == 2) s->setScale(1.2f);
        if (i % 5 == 3) s->setOpacity(180);
        scene->addChild(s);
    }
    auto icon = blob(96, 96, 80, 220, 255);
    for (int i = 0; i < 40; ++i) {
        auto s = Sprite::createWithTexture(icon);
        s->setPosition(60.0f + 130 * (i % 5), 80.0f + 130 * (i / 5));
        s->setScale(0.8f + 0.01f * i);
        if (i % 7 == 0) s->setRotation(10.0f * i);
        scene->addChild(s);
    }
    return scene;
}

// Nanoseconds to copy one frame's pixels: the best of a few rounds.
double copyNanos() {
    static double best = [] {
        std::vector<uint32_t> from(size_t(kWidth) * kHeight, 0xff336699u), to(from.size());
        double fastest = 1e30;
        for (int round = 0; round < 5; ++round) {
            constexpr int kCopies = 50;
            auto start = CpuClock::now();
            for (int i = 0; i < kCopies; ++i) {
                std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
                benchmark::DoNotOptimize(to.data());
                benchmark::ClobberMemory();
            }
            std::chrono::duration<double, std::nano> took = CpuClock::now() - start;
            fastest = std::min(fastest, took.count() / kCopies);
        }
        return fastest;
    }();
    return best;
}

template <class DrawOnce>
void measureFrames(benchmark::State& state, DrawOnce drawOnce) {
    auto start = CpuClock::now();
    for (auto _ : state) drawOnce();
    std::chrono::duration<double, std::nano> took = CpuClock::now() - start;
    state.counters["per_copy"] = took.count() / double(state.iterations()) / copyNanos();
}

void BM_CopyFrame(benchmark::State& state) {
    std::vector<uint32_t> from(size_t(kWidth) * kHeight, 0xff336699u), to(from.size());
    measureFrames(state, [&] {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_CopyFrame)->Unit(benchmark::kMicrosecond);

void BM_BusyFrameSoftwareRenderer(benchmark::State& state) {
    Director::get().reset();
    Director::get().setFrameSize({kWidth, kHeight});
    auto scene = busyScene();
    SoftwareRenderer renderer;
    // Whole frames: with damage tracking a still scene would draw nothing.
    renderer.setDamageTracking(false);
    measureFrames(state, [&] { renderer.drawFrame(scene); });
}
BENCHMARK(BM_BusyFrameSoftwareRenderer)->Unit(benchmark::kMicrosecond);

// The busy frame with a running particle system over it, as every level
// has: one frame's update (the particles' step) and its drawing.
void busyFrameWithParticles(benchmark::State& state, bool damage) {
    auto& director = Director::get();
    director.reset();
    director.setFrameSize({kWidth, kHeight});
    FileUtils::get().setAssetRoot(WEDDING_ASSET_DIR);
    auto scene = busyScene();
    auto particles = ParticleSystem::create("BGMagicParticle.plist");
    particles->setPosition(kWidth / 2.0f, kHeight / 3.0f);
    scene->addChild(particles);
    director.runWithScene(scene);
    for (int i = 0; i < 180; ++i) director.mainLoop();  // let the emitter fill up
    SoftwareRenderer renderer;
    renderer.setDamageTracking(damage);
    measureFrames(state, [&] {
        director.mainLoop();
        renderer.drawFrame(scene);
    });
    state.counters["particles"] = double(particles->getParticleCount());
    director.reset();
}
// Whole frames, and frames redrawn only where the particles changed them.
void BM_BusyFrameWithParticles(benchmark::State& state) { busyFrameWithParticles(state, false); }
BENCHMARK(BM_BusyFrameWithParticles)->Unit(benchmark::kMicrosecond);
void BM_BusyFrameWithParticlesDamage(benchmark::State& state) { busyFrameWithParticles(state, true); }
BENCHMARK(BM_BusyFrameWithParticlesDamage)->Unit(benchmark::kMicrosecond);

// The same pictures at the same places, through cairo.
void BM_BusyFrameCairo(benchmark::State& state) {
    auto scene = busyScene();
    struct Draw {
        cairo_surface_t* picture;
        cairo_matrix_t toPixels;
        int width, height;
        double alpha;
    };
    std::vector<Draw> draws;
    for (auto& child : scene->getChildren()) {
        auto* sprite = static_cast<Sprite*>(child.get());
        Texture* t = sprite->getTexture();
        // Texels (y down) -> local (y up) -> the scene -> pixels (y down).
        Affine m = Affine{1, 0, 0, -1, 0, float(kHeight)} * sprite->nodeToWorldTransform() *
                   Affine{1, 0, 0, -1, 0, float(t->height())};
        cairo_matrix_t cm;
        cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.tx, m.ty);
        cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(t->pixels()),
                                                                 CAIRO_FORMAT_ARGB32, t->width(), t->height(),
                                                                 t->stride());
        draws.push_back({s, cm, t->width(), t->height(), sprite->getOpacity() / 255.0});
    }
    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(frame);
    measureFrames(state, [&] {
        cairo_identity_matrix(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        for (const Draw& d : draws) {
            cairo_set_matrix(cr, &d.toPixels);
            cairo_set_source_surface(cr, d.picture, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
            cairo_rectangle(cr, 0, 0, d.width, d.height);
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, d.alpha);
            cairo_reset_clip(cr);
        }
        cairo_surface_flush(frame);
    });
    cairo_destroy(cr);
    cairo_surface_destroy(frame);
    for (const Draw& d : draws) cairo_surface_destroy(d.picture);
}
BENCHMARK(BM_BusyFrameCairo)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
