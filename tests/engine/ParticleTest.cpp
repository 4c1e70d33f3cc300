/*
 * Checks the particle system through the path a game uses: settings held as strings become plist
 * text, go to a file in a temporary asset folder and come back through ParticleSystem::create. The
 * tests then step frames of a sixtieth of a second and read counts, positions or pixels. The
 * fixture owns the folder and keeps the running scene, and a system normally advances just while
 * it is in that scene. Cases in a loop use file names of their own, as an error about a file is
 * reported only at its first load.
 */
#include "engine/ParticleSystem.h"

#include <SDL.h>
#include <SDL_image.h>
#include <zlib.h>

#include <functional>
#include <map>
#include <optional>

#include "EngineFixture.h"
#include "Pixels.h"
#include "TempAssets.h"
#include "engine/Random.h"

using eng::ParticlePositionType;
using eng::ParticleSystem;
using eng::Vec2;

namespace {

using Keys = std::map<std::string, std::string>;

// Motionless particles with a one-second life, ten a second, drawn with a
// texture file: every test changes what it is about.
Keys baseKeys() {
    // Ten a second with a one-second life settles at ten live particles, far below the cap of 100,
    // so counts can be worked out by hand. A duration of -1 keeps the emitter going however many
    // frames a test runs. Being a map, the set can be changed or thinned out by key.
    return {{"maxParticles", "100"},
            {"duration", "-1"},
            {"emissionRate", "10"},
            {"particleLifespan", "1"},
            {"angle", "90"},
            {"speed", "0"},
            {"startParticleSize", "8"},
            {"finishParticleSize", "-1"},
            {"startColorRed", "1"},
            {"startColorGreen", "1"},
            {"startColorBlue", "1"},
            {"startColorAlpha", "1"},
            {"finishColorRed", "1"},
            {"finishColorGreen", "1"},
            {"finishColorBlue", "1"},
            {"finishColorAlpha", "0"},
            {"blendFuncSource", "770"},
            {"blendFuncDestination", "771"},
            {"textureFileName", "dot.png"}};
}

// One particle, emitted on the first frame and living long enough to watch.
Keys singleParticleKeys() {
    // At 60 a second the emission interval equals one frame, so the first frame already emits. The
    // cap of 1 then blocks further particles, and a life of 10 seconds, 600 frames, outlasts the
    // 61 frames of the longest test that uses this.
    Keys keys = baseKeys();
    keys["maxParticles"] = "1";
    keys["emissionRate"] = "60";
    keys["particleLifespan"] = "10";
    return keys;
}

std::string plistXml(const Keys& keys) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n";
    for (auto& [key, value] : keys) {
        // Just these two keys are written as strings; the rest become real elements, whole numbers
        // such as 100 included, so the loader has to take counts from reals. Values go in
        // unescaped and must be free of XML markup characters. A word in place of a number yields
        // a well-formed file with a bad value, which the bad-file test uses.
        bool text = key == "textureFileName" || key == "textureImageData";
        xml += "  <key>" + key + "</key>\n";
        xml += text ? "  <string>" + value + "</string>\n" : "  <real>" + value + "</real>\n";
    }
    return xml + "</dict>\n</plist>\n";
}

// A PNG file's bytes, of straight-alpha pixels given as rows top-first.
std::vector<uint8_t> pngBytes(int w, int h, const std::vector<Rgba>& pixels) {
    SDL_Surface* s = straightSurface(w, h, pixels);
    if (!s) return {};
    // SDL's memory stream can't grow, so the encoded picture has to fit into these 65536 bytes.
    // That is ample for the few pixels used here.
    std::vector<uint8_t> buffer(1 << 16);
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), int(buffer.size()));
    // The last argument 0 leaves the stream open after saving. Its position is then the number of
    // bytes written, which has to be read before SDL_RWclose frees the stream.
    EXPECT_EQ(IMG_SavePNG_RW(s, rw, 0), 0) << IMG_GetError();
    buffer.resize(size_t(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return buffer;
}

// windowBits 16 + MAX_WBITS writes a gzip stream, MAX_WBITS a zlib one.
std::vector<uint8_t> compress(const std::vector<uint8_t>& bytes, int windowBits) {
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The whole input goes through a single deflate call, and that returns Z_STREAM_END only if
    // the output fits. Hence the buffer takes zlib's upper bound plus some room, and is cut to
    // total_out afterwards.
    std::vector<uint8_t> out(deflateBound(&zs, uLong(bytes.size())) + 32);
    zs.next_in = const_cast<Bytef*>(bytes.data());
    zs.avail_in = uInt(bytes.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Wrapped in lines, as plist writers do.
std::string base64(const std::vector<uint8_t>& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Packs three bytes into 24 bits and writes them as four 6-bit digits: the bytes of "not",
        // 6E 6F 74, split into 27, 38, 61, 52 and give "bm90". When the last group is short, the
        // missing bytes count as zero bits and their digits are replaced by '=', so one leftover
        // byte gives two digits and "==".
        uint32_t n = uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= bytes[i + 2];
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
        // A line is 60 digits plus the line break, 61 characters, so the size is 60 modulo 61
        // exactly when a line is full: at 60, then at 121. As 60 is a multiple of four, no group
        // is split. The decoder has to skip these breaks.
        if (out.size() % 61 == 60) out += "\n";
    }
    return out;
}

class ParticleTest : public EngineTest {
protected:
    // The base class goes first, since runEmptyScene needs the engine it sets up. The picture is
    // written before any system is loaded, because baseKeys names it.
    void SetUp() override {
        EngineTest::SetUp();
        assets.writePng("dot.png", 2, 2);
        scene = runEmptyScene();
    }
    void TearDown() override {
        EngineTest::TearDown();
        // The cache is reached through a global accessor and so outlives the fixture. Each test
        // writes dot.png anew, and without this a later test could be given a texture left by an
        // earlier one.
        eng::TextureCache::get().removeAllTextures();
    }

    // Leaves the system out of the scene, for tests that set it up further, hold it themselves or
    // never add it. The returned Ptr is then what keeps it alive.
    eng::Ptr<ParticleSystem> load(const std::string& name, const Keys& keys) {
        assets.writeFile(name, plistXml(keys));
        return ParticleSystem::create(name);
    }
    // Returns a plain pointer, and after the return this function's own Ptr is gone, so the
    // scene's reference keeps the system alive. Callers must not touch the pointer once
    // removeFromParent has dropped that reference; in the loops it is the last call of a round.
    ParticleSystem* addToScene(const std::string& name, const Keys& keys) {
        auto system = load(name, keys);
        scene->addChild(system);
        return system.get();
    }

    TempAssets assets{"particle-test", TempAssets::AsAssetRoot};
    eng::Scene* scene = nullptr;
};

void expectNear(Vec2 actual, Vec2 expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

TEST_F(ParticleTest, EmissionFollowsRateLifespanAndCap) {
    struct Case {
        const char* what;
        Keys changes;
        bool dropEmissionRate;
        int frames;
        int live;
    };
    // Five frames are 1/12 of a second, short of the 1/10 interval, so nothing is out yet. After
    // 180 frames 30 have been emitted and 20 have expired, leaving 10. The capped row would reach
    // 100 without maxParticles. In the last row 30 / 2 gives 15 a second, and with a life of two
    // seconds none has died after one.
    const Case cases[] = {
        {"nothing before the first interval", {}, false, 5, 0},
        {"10 a second for one second", {}, false, 60, 10},
        {"steady: one lifespan's worth", {}, false, 180, 10},
        {"capped by maxParticles", {{"emissionRate", "100"}, {"maxParticles", "20"}}, false, 60, 20},
        {"rate defaults to maxParticles / lifespan", {{"maxParticles", "30"}, {"particleLifespan", "2"}}, true, 60, 15},
    };
    int index = 0;
    for (auto& c : cases) {
        Keys keys = baseKeys();
        for (auto& [k, v] : c.changes) keys[k] = v;
        // The changes can only set keys, so leaving one out needs this flag. The key has to be
        // missing altogether for the default rate to apply.
        if (c.dropEmissionRate) keys.erase("emissionRate");
        ParticleSystem* system = addToScene("rate" + std::to_string(index++) + ".plist", keys);
        EXPECT_TRUE(system->isActive()) << c.what;
        frames(c.frames);
        EXPECT_EQ(system->getParticleCount(), c.live) << c.what;
        system->removeFromParent();
    }
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(ParticleTest, StopEndsEmissionWhileLiveParticlesFinish) {
    ParticleSystem* system = addToScene("stop.plist", baseKeys());
    frames(60);
    ASSERT_EQ(system->getParticleCount(), 10);
    system->stopSystem();
    EXPECT_FALSE(system->isActive());
    // Stopping may not clear anything: the count is the same straight after the call, and only
    // ageing brings it down. Half a second later the older five have passed their one-second life,
    // and after another half second the rest have too.
    EXPECT_EQ(system->getParticleCount(), 10);
    frames(30);
    EXPECT_EQ(system->getParticleCount(), 5);  // the ones emitted in the last half second
    frames(30);
    EXPECT_EQ(system->getParticleCount(), 0);
    frames(60);
    EXPECT_EQ(system->getParticleCount(), 0);
}

TEST_F(ParticleTest, ResetClearsLiveParticlesAndEmitsAgainFromTheCurrentPosition) {
    for (bool stoppedFirst : {false, true}) {
        ParticleSystem* system = addToScene(stoppedFirst ? "reset-stopped.plist" : "reset.plist", baseKeys());
        // Sets the old particles apart from the new ones. Any particle that survived the reset
        // would still be at (100, 100), as free ones stay where they were emitted, and would fail
        // the position check below.
        system->setPosition(100, 100);
        frames(60);
        if (stoppedFirst) system->stopSystem();
        system->setPosition(300, 200);
        system->resetSystem();
        EXPECT_TRUE(system->isActive());
        EXPECT_EQ(system->getParticleCount(), 0);
        frames(30);
        EXPECT_EQ(system->getParticleCount(), 5) << "stopped first: " << stoppedFirst;
        // Positions are reported in the system's own space, so they go through its transform to be
        // compared in the world. With speed 0 each of them must still be at the point of emission.
        for (Vec2 p : system->getParticlePositions())
            expectNear(system->convertToWorldSpace(p), {300, 200}, 1e-3f, "emitted at the new position");
        system->removeFromParent();
    }
}

TEST_F(ParticleTest, FiniteBurstEndsStaysInTheTreeAndCanBeReset) {
    Keys keys = baseKeys();
    keys["duration"] = "0.5";
    ParticleSystem* system = addToScene("burst.plist", keys);
    EXPECT_FLOAT_EQ(system->getDuration(), 0.5f);
    // Thirty frames are the whole duration of half a second, which at ten a second makes five
    // particles. Emission ends by itself, and those five live on.
    frames(30);
    EXPECT_FALSE(system->isActive());
    EXPECT_EQ(system->getParticleCount(), 5);
    frames(120);
    EXPECT_EQ(system->getParticleCount(), 0);
    // A finished burst stays attached to its parent, so the pointer remains valid and the reset
    // below can start it again. If it removed itself, the scene's reference would go and this line
    // would read a dead object.
    EXPECT_EQ(system->getParent(), scene);

    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    // The reset has to restart the duration clock as well as the emitter: the second burst gives
    // five particles again and is over after the same thirty frames.
    frames(30);
    EXPECT_EQ(system->getParticleCount(), 5);
    EXPECT_FALSE(system->isActive());
}

TEST_F(ParticleTest, PositionTypeDecidesWhetherLiveParticlesFollowTheEmitter) {
    struct Case {
        const char* what;
        std::optional<int> inFile;
        std::optional<ParticlePositionType> setByCode;
        ParticlePositionType expected;
    };
    const Case cases[] = {
        {"free by default", std::nullopt, std::nullopt, ParticlePositionType::Free},
        {"grouped from the file", 2, std::nullopt, ParticlePositionType::Grouped},
        {"relative from the file", 1, std::nullopt, ParticlePositionType::Relative},
        {"code turns a grouped file free", 2, ParticlePositionType::Free, ParticlePositionType::Free},
        {"code groups a default file", std::nullopt, ParticlePositionType::Grouped, ParticlePositionType::Grouped},
    };
    // World position of a particle emitted at (100, 100) after the emitter
    // moves to (300, 100), and after its parent moves up by 50 instead.
    auto expectedAfter = [](ParticlePositionType type, bool emitterMoved) -> Vec2 {
        // The holder doubles its children, so moving the emitter from 50 to 150 takes it from 100
        // to 300 in the world, and raising the holder by 50 puts the emitter at 2 * 50 + 50 = 150.
        // A free particle ignores both moves, a relative one follows only the parent, a grouped
        // one follows both.
        switch (type) {
            case ParticlePositionType::Free: return {100, 100};
            case ParticlePositionType::Relative: return emitterMoved ? Vec2(100, 100) : Vec2(100, 150);
            case ParticlePositionType::Grouped: return emitterMoved ? Vec2(300, 100) : Vec2(100, 150);
        }
        return {};
    };
    int index = 0;
    for (auto& c : cases) {
        for (bool emitterMoved : {true, false}) {
            Keys keys = singleParticleKeys();
            if (c.inFile) keys["positionType"] = std::to_string(*c.inFile);
            auto holder = eng::Node::create();
            // A scale other than 1 makes the parent's space differ from the world's. Mixing up the
            // two would otherwise go unnoticed in the numbers.
            holder->setScale(2);
            scene->addChild(holder);
            auto system = load("type" + std::to_string(index++) + ".plist", keys);
            // Set before the first frame, so the particle is emitted under the final type and not
            // converted from one type to another while alive.
            if (c.setByCode) system->setPositionType(*c.setByCode);
            EXPECT_EQ(system->getPositionType(), c.expected) << c.what;
            system->setPosition(50, 50);  // (100, 100) in the world
            holder->addChild(system);
            frames(1);
            ASSERT_EQ(system->getParticleCount(), 1) << c.what;
            if (emitterMoved) system->setPosition(150, 50);
            else holder->setPosition(0, 50);
            // No frame runs between the move and this call, so the positions have to be worked out
            // from the transforms as they are now, not from those of the last update.
            Vec2 world = system->convertToWorldSpace(system->getParticlePositions().at(0));
            expectNear(world, expectedAfter(c.expected, emitterMoved), 1e-3f,
                       std::string(c.what) + (emitterMoved ? ", emitter moved" : ", parent moved"));
            holder->removeFromParent();
        }
    }
}

TEST_F(ParticleTest, MotionFollowsTheEmitterSettings) {
    struct Case {
        const char* what;
        Keys changes;
        Vec2 after60Frames;
    };
    // The four rows without radius mode start from the emitter and add up velocity: 60 a second
    // for one second is 60 units. The radius rows fit minus the radius times (cos, sin) of the
    // angle. With the radius fixed at 100 and the angle going from 0 to 90 that is (0, -100);
    // halfway from 100 to 0 at 180 degrees the radius is 50, so (50, 0).
    const Case cases[] = {
        {"speed along the angle", {{"speed", "60"}, {"angle", "0"}}, {60, 0}},
        {"angle 90 goes up", {{"speed", "60"}}, {0, 60}},
        {"yCoordFlipped -1 mirrors the motion", {{"speed", "60"}, {"yCoordFlipped", "-1"}}, {0, -60}},
        // Velocity first, then position: the sum of k/60 for k = 1..60.
        {"gravity accelerates", {{"gravityy", "-60"}}, {0, -30.5f}},
        {"radius mode turns at rotatePerSecond",
         {{"emitterType", "1"}, {"maxRadius", "100"}, {"minRadius", "100"}, {"rotatePerSecond", "90"}, {"angle", "0"}},
         {0, -100}},
        {"radius mode goes from maxRadius to minRadius",
         {{"emitterType", "1"}, {"maxRadius", "100"}, {"minRadius", "0"}, {"angle", "180"}, {"particleLifespan", "2"}},
         {50, 0}},
    };
    int index = 0;
    for (auto& c : cases) {
        Keys keys = singleParticleKeys();
        for (auto& [k, v] : c.changes) keys[k] = v;
        ParticleSystem* system = addToScene("motion" + std::to_string(index++) + ".plist", keys);
        frames(61);  // emitted on the first, then 60 frames of motion
        ASSERT_EQ(system->getParticleCount(), 1) << c.what;
        expectNear(system->getParticlePositions().at(0), c.after60Frames, 0.01f, c.what);
        system->removeFromParent();
    }
}

TEST_F(ParticleTest, HeldWhileDirectorPausedOrOutOfTheScene) {
    // Loaded but never added. It counts as active from the start, yet sixty frames emit nothing,
    // so being active is not enough: the system must be in the running scene.
    auto waiting = load("waiting.plist", baseKeys());
    frames(60);
    EXPECT_TRUE(waiting->isActive());
    EXPECT_EQ(waiting->getParticleCount(), 0) << "not in the running scene yet";

    struct Case {
        const char* what;
        std::function<void(ParticleSystem*)> hold, release;
    };
    // Three ways of stopping the clock, each paired with its undoing. After a removal with
    // cleanup, adding the system again has to bring its updates back just as after a removal
    // without.
    const Case cases[] = {
        {"director paused", [&](ParticleSystem*) { director().pause(); }, [&](ParticleSystem*) { director().resume(); }},
        {"taken out of the scene", [](ParticleSystem* s) { s->removeFromParentAndCleanup(false); },
         [&](ParticleSystem* s) { scene->addChild(s); }},
        {"removed with cleanup, then added again", [](ParticleSystem* s) { s->removeFromParent(); },
         [&](ParticleSystem* s) { scene->addChild(s); }},
    };
    int index = 0;
    for (auto& c : cases) {
        // This reference spans the time outside the tree. With the plain pointer from addToScene
        // the system would be destroyed by the hold step in the two removal cases.
        eng::Ptr<ParticleSystem> system = load("held" + std::to_string(index++) + ".plist", baseKeys());
        scene->addChild(system);
        frames(60);
        // With emission ended, the count can change only through ageing. The 120 held frames are
        // twice a particle's life, so a count still at 10 means no time passed for them, and 60
        // frames after the release all of them run out.
        system->stopSystem();
        c.hold(system);
        frames(120);
        EXPECT_EQ(system->getParticleCount(), 10) << c.what;
        c.release(system);
        frames(60);
        EXPECT_EQ(system->getParticleCount(), 0) << c.what;
        system->removeFromParent();
    }
}

TEST_F(ParticleTest, VariancesComeFromTheSystemsOwnGenerator) {
    Keys keys = baseKeys();
    keys["speed"] = "50";
    keys["speedVariance"] = "20";
    keys["angleVariance"] = "180";
    keys["particleLifespanVariance"] = "0.5";
    keys["sourcePositionVariancex"] = "30";
    assets.writeFile("varied.plist", plistXml(keys));

    // The shared generator is seeded, two varied systems are created and run for sixty frames, and
    // one number is drawn. Seeding again and drawing at once must give the same number; had
    // loading or emitting drawn from this generator, the first draw would have come from further
    // along the sequence.
    eng::Random::get().seed(7);
    auto a = ParticleSystem::create("varied.plist");
    auto b = ParticleSystem::create("varied.plist");
    scene->addChild(a);
    scene->addChild(b);
    frames(60);
    int gameDraw = eng::Random::get().rand();
    eng::Random::get().seed(7);
    EXPECT_EQ(gameDraw, eng::Random::get().rand()) << "the game's random sequence is untouched";

    auto pa = a->getParticlePositions(), pb = b->getParticlePositions();
    ASSERT_EQ(pa.size(), pb.size());
    ASSERT_GE(pa.size(), 2u);
    EXPECT_NE(pa[0], pa[1]) << "the variances apply";
    // Compared exactly, not within a tolerance: both systems start their generators alike, draw in
    // the same order and take the same steps, so even the rounding has to agree. The sizes are
    // checked beforehand, because varied lifespans could make the counts differ.
    for (size_t i = 0; i < pa.size(); ++i) EXPECT_EQ(pa[i], pb[i]) << "the same file moves the same way";
}

TEST_F(ParticleTest, ReadsTheFilesSettings) {
    // The particle limit, the duration and the blend destination all differ from baseKeys, so the
    // checks can't pass on the usual values. The 2 x 2 texture is the picture written in SetUp.
    Keys keys = baseKeys();
    keys["maxParticles"] = "42";
    keys["duration"] = "2.5";
    keys["blendFuncSource"] = "770";
    keys["blendFuncDestination"] = "1";
    ParticleSystem* system = addToScene("settings.plist", keys);
    EXPECT_EQ(system->getTotalParticles(), 42);
    EXPECT_FLOAT_EQ(system->getDuration(), 2.5f);
    EXPECT_EQ(system->getBlendFunc(), (eng::BlendFunc{770, 1}));
    ASSERT_NE(system->getTexture(), nullptr);
    EXPECT_EQ(system->getTexture()->size(), (eng::Size{2, 2}));
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(ParticleTest, UnknownBlendPairIsReportedOncePerFile) {
    struct Case {
        int src, dst;
        int errors;
    };
    const Case cases[] = {{1, 771, 0}, {770, 771, 0}, {770, 1, 0}, {1, 1, 0}, {774, 0, 1}, {0, 771, 1}};
    int index = 0;
    for (auto& c : cases) {
        Keys keys = baseKeys();
        keys["blendFuncSource"] = std::to_string(c.src);
        keys["blendFuncDestination"] = std::to_string(c.dst);
        std::string name = "blend" + std::to_string(index++) + ".plist";
        int before = errorCount();
        auto first = load(name, keys);
        // Loads the same file again before the errors are counted. The difference then covers both
        // loads, and a second report of the same pair would make it 2 instead of 1.
        auto second = ParticleSystem::create(name);
        EXPECT_EQ(errorCount() - before, c.errors) << c.src << ", " << c.dst;
        // An unlisted pair is only reported. The system still loads and emits, unlike after the
        // failures in the bad-file test.
        EXPECT_TRUE(second->isActive()) << "drawn anyway";
        if (c.errors) {
            EXPECT_NE(errorMessages().back().find(name), std::string::npos);
        }
    }
}

TEST_F(ParticleTest, EmbeddedImageDataDecodes) {
    const std::vector<Rgba> pixels = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0},
                                      {10, 20, 30, 255}, {200, 100, 50, 64}, {255, 255, 255, 255}};
    const std::vector<uint8_t> png = pngBytes(3, 2, pixels);
    // The reference texture is built by the engine from the same straight pixels, 12 bytes to a
    // row of three. Any rounding when alpha is applied is then the same on both sides, which
    // allows the exact comparison of partly transparent texels such as those with alpha 128 and
    // 64.
    auto expected = eng::Texture::fromStraightRGBA(3, 2, straightBytes(pixels).data(), 12);
    for (int windowBits : {16 + MAX_WBITS, MAX_WBITS}) {
        Keys keys = baseKeys();
        keys["textureFileName"] = "not-shipped.png";  // the embedded picture wins
        keys["textureImageData"] = base64(compress(png, windowBits));
        std::string name = windowBits > MAX_WBITS ? "gzip.plist" : "zlib.plist";
        ParticleSystem* system = addToScene(name, keys);
        ASSERT_NE(system->getTexture(), nullptr) << name;
        ASSERT_EQ(system->getTexture()->size(), (eng::Size{3, 2})) << name;
        for (int i = 0; i < 6; ++i) EXPECT_EQ(system->getTexture()->pixels()[i], expected->pixels()[i]) << name << " texel " << i;
    }
    // Also shows that the named picture was never asked for: it doesn't exist, and looking for it
    // would have logged an error.
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(ParticleTest, DrawsEachParticleAsItsColourThroughTheTexture) {
    // Colours are packed with alpha in the top byte, then red, green and blue, as the canvas
    // returns its pixels. The shifts in the clear call below take them apart in the same order.
    constexpr uint32_t kClear = 0, kRed = 0xffff0000u, kGreen = 0xff00ff00u, kYellow = 0xffffff00u;
    struct Case {
        const char* what;
        int blendSource, blendDestination;
        std::optional<ParticlePositionType> type;
        bool emitterParked;  // moved far off the canvas after emitting
        uint32_t background, atParticle;
    };
    // The particle is opaque green. Alpha blending lets it replace the red; adding it to the red
    // gives yellow. The last two rows differ only in type: once the emitter has moved away, the
    // free particle is still drawn and the grouped one is not.
    const Case cases[] = {
        {"alpha blend", 770, 771, std::nullopt, false, kRed, kGreen},
        {"additive", 770, 1, std::nullopt, false, kRed, kYellow},
        {"a free particle stays where it was emitted", 770, 771, std::nullopt, true, kClear, kGreen},
        {"a grouped particle leaves with the emitter", 770, 771, ParticlePositionType::Grouped, true, kClear, kClear},
    };
    int index = 0;
    for (auto& c : cases) {
        Keys keys = singleParticleKeys();
        keys["startParticleSize"] = "4";
        // Leaves green as the one colour at full strength, at the start and the end of the life.
        // The finish alpha is raised from 0 to 1 for the same reason: a particle fading with age
        // would give neither pure green nor pure yellow.
        keys["startColorRed"] = keys["startColorBlue"] = keys["finishColorRed"] = keys["finishColorBlue"] = "0";
        keys["finishColorAlpha"] = "1";
        keys["blendFuncSource"] = std::to_string(c.blendSource);
        keys["blendFuncDestination"] = std::to_string(c.blendDestination);
        ParticleSystem* system = addToScene("draw" + std::to_string(index++) + ".plist", keys);
        if (c.type) system->setPositionType(*c.type);
        system->setPosition(10, 10);
        frames(1);
        // Moved after the particle is out and with no frame in between, so the draw call itself
        // has to place a free particle by its point of emission although the transform passed in
        // is that of the distant emitter.
        if (c.emitterParked) system->setPosition(100000, 100000);

        eng::Canvas canvas(20, 20);
        canvas.clear({uint8_t(c.background >> 16), uint8_t(c.background >> 8), uint8_t(c.background),
                      uint8_t(c.background >> 24)});
        system->draw(canvas, eng::DrawState{system->nodeToWorldTransform(), 1});
        // The 4-unit particle covers pixels 8..11 both ways; rows run top-first.
        EXPECT_EQ(canvas.pixel(10, 10), c.atParticle) << c.what;
        // Both pixels lie outside 8..11 and must keep the background, which catches a particle
        // drawn too large or in the wrong place. As (10, 10) is the centre of the canvas, the
        // particle covers the same rows whichever way y runs.
        EXPECT_EQ(canvas.pixel(2, 2), c.background) << c.what;
        EXPECT_EQ(canvas.pixel(17, 17), c.background) << c.what;
        system->removeFromParent();
    }
}

TEST_F(ParticleTest, BadFileGivesOneErrorAndAnEmptySystem) {
    // Builds a complete file with one thing wrong, so that a row can fail for that reason alone.
    auto withKeys = [](std::function<void(Keys&)> change) {
        Keys keys = baseKeys();
        change(keys);
        return plistXml(keys);
    };
    // Properly compressed and encoded bytes that are no picture. Such a file passes the base64 and
    // decompression steps and fails only at image decoding.
    const std::string notPng = base64(compress({'n', 'o', 't', ' ', 'p', 'n', 'g'}, 16 + MAX_WBITS));
    const std::string good = plistXml(baseKeys());
    struct Case {
        const char* file;
        std::optional<std::string> content;  // none: no such file
        const char* named;                   // what the error line names
    };
    // Rows without content write nothing, so create meets a name it can't open. The error names
    // the path exactly as it was passed in. The row with the lost texture is the exception: there
    // the line names the picture, because the plist itself is in order.
    const Case cases[] = {
        {"absent.plist", std::nullopt, "absent.plist"},
        {"../escape.plist", std::nullopt, "../escape.plist"},
        {"notxml.plist", "this is not <xml", "notxml.plist"},
        {"truncated.plist", good.substr(0, good.size() / 2), "truncated.plist"},
        {"nodict.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>", "nodict.plist"},
        {"wordy.plist", withKeys([](Keys& k) { k["maxParticles"] = "lots"; }), "wordy.plist"},
        {"infinite.plist", withKeys([](Keys& k) { k["speed"] = "inf"; }), "infinite.plist"},
        {"huge.plist", withKeys([](Keys& k) { k["maxParticles"] = "1e12"; }), "huge.plist"},
        {"notexture.plist", withKeys([](Keys& k) { k.erase("textureFileName"); }), "notexture.plist"},
        {"lostexture.plist", withKeys([](Keys& k) { k["textureFileName"] = "gone.png"; }), "gone.png"},
        {"notbase64.plist", withKeys([](Keys& k) { k["textureImageData"] = "@@not base64@@"; }), "notbase64.plist"},
        {"notgzip.plist", withKeys([](Keys& k) { k["textureImageData"] = "aGVsbG8gd29ybGQ="; }), "notgzip.plist"},
        {"notimage.plist", withKeys([&](Keys& k) { k["textureImageData"] = notPng; }), "notimage.plist"},
    };
    for (auto& c : cases) {
        if (c.content) assets.writeFile(c.file, *c.content);
        int before = errorCount();
        auto system = ParticleSystem::create(c.file);
        // Even a failed load returns an object, so a caller can place, add and reset it without a
        // check for null. ASSERT is used because the lines below read through it.
        ASSERT_NE(system, nullptr) << c.file;
        // Exactly one, so a failure found at a deeper level, such as a missing picture, may not be
        // reported a second time on the way out. Counting from before makes the rows independent
        // of each other.
        ASSERT_EQ(errorCount() - before, 1) << c.file;
        EXPECT_NE(errorMessages().back().find(c.named), std::string::npos) << errorMessages().back();
        EXPECT_FALSE(system->isActive()) << c.file;
        EXPECT_EQ(system->getTotalParticles(), 0) << c.file;
        EXPECT_EQ(system->getTexture(), nullptr) << c.file;
        scene->addChild(system);
        frames(30);
        // Reset normally sets an emitter going again. On an empty system it must not lead to any
        // particle, so the system is run for half a second both before and after it.
        system->resetSystem();
        frames(30);
        EXPECT_EQ(system->getParticleCount(), 0) << c.file;
        system->removeFromParent();
    }
}

}  // namespace
