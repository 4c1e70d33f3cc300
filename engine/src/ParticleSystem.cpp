/*
 * Loads a particle emitter from an XML plist, then simulates and draws it. `create` reads the file
 * into local settings, adopts them only if the whole load succeeds, and resets the system. Once
 * the node enters a running scene, a scheduled `step` ages the live particles, drops the expired
 * ones and emits new ones against a time credit. Particle positions are kept relative to the
 * emitter's origin at birth; drawing adds that origin back according to the position type. All
 * variation comes from one seeded generator per system, so equal steps give equal particles.
 */
#include "engine/ParticleSystem.h"

#include <SDL.h>
#include <SDL_image.h>
#include <pugixml.hpp>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

#include "engine/Action.h"
#include "engine/FileUtils.h"
#include "engine/Trace.h"

namespace eng {

namespace {

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
// The same for each system: two made from one file and stepped alike look alike.
constexpr uint32_t kParticleSeed = 0x5eed1e55u;
// Bounds that keep a corrupt file from asking for absurd work or memory.
constexpr double kMaxParticlesLimit = 100000;
// 64 MB, applied both to the packed data and to what it inflates to.
constexpr size_t kMaxImageBytes = size_t(64) << 20;

// The result points into the caller's text and must not outlive it.
std::string_view trimmed(std::string_view s) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// The top-level dictionary of an XML plist: <key> elements, each followed by
// its value element.
class PlistDict {
public:
    explicit PlistDict(pugi::xml_node dict) {
        for (pugi::xml_node key = dict.child("key"); key; key = key.next_sibling("key")) {
            pugi::xml_node value = key.next_sibling();
            // Only the node right after the key counts as its value. When a key appears twice, the
            // last one wins.
            if (value && value.type() == pugi::node_element) values_[key.text().get()] = value;
        }
    }

    // A number from <real>, <integer>, <string>, <true/> or <false/>. A value
    // that is not a finite number is remembered as the file's fault.
    float number(const char* key, float fallback = 0) {
        auto it = values_.find(key);
        if (it == values_.end()) return fallback;
        std::string_view kind = it->second.name();
        if (kind == "true") return 1;
        if (kind == "false") return 0;
        std::string_view text = trimmed(it->second.text().get());
        double value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be a number: "12px" stops early and is refused, as are infinities
        // and NaN. The size limit keeps the cast to float finite.
        if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
            std::abs(value) > 1e30) {
            // Only the first fault is kept. The caller goes on with the fallback and asks `badKey`
            // once at the end, instead of checking each read.
            if (badKey_.empty()) badKey_ = key;
            return fallback;
        }
        return float(value);
    }

    bool has(const char* key) const { return values_.count(key) > 0; }

    std::string text(const char* key) const {
        auto it = values_.find(key);
        return it == values_.end() ? std::string() : std::string(it->second.text().get());
    }

    // The first key whose value was not a number, or "".
    const std::string& badKey() const { return badKey_; }

private:
    // Handles into the parsed document, which must outlive this object. `std::less<>` lets lookups
    // use a `const char*` without building a string.
    std::map<std::string, pugi::xml_node, std::less<>> values_;
    std::string badKey_;
};

// Gathers six bits per character and hands out a byte whenever eight are there. "TWFu" gives 19,
// 22, 5, 46 and so the bytes 77, 97, 110. Bits left over at the end are dropped.
std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text) {
    auto sextet = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::vector<uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    uint32_t bits = 0;
    int bitCount = 0;
    bool padding = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;  // plists wrap long data
        if (c == '=') {
            // After the first `=` only blanks and more of the same may follow; a data character
            // then refuses the text.
            padding = true;
            continue;
        }
        int v = sextet(c);
        if (v < 0 || padding) return std::nullopt;
        // Old bits fall off the top of the word unharmed: only the lowest `bitCount` are still to
        // be used.
        bits = (bits << 6) | uint32_t(v);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            out.push_back(uint8_t(bits >> bitCount));
        }
    }
    return out;
}

// Inflates gzip or zlib data (the header tells which).
std::optional<std::vector<uint8_t>> inflateBytes(const std::vector<uint8_t>& packed) {
    // The size limit also keeps the cast to `uInt` below within range.
    if (packed.empty() || packed.size() > kMaxImageBytes) return std::nullopt;
    z_stream stream{};
    // Adding 32 to the window bits makes zlib detect either header by itself.
    if (inflateInit2(&stream, 32 + MAX_WBITS) != Z_OK) return std::nullopt;
    stream.next_in = const_cast<Bytef*>(packed.data());
    stream.avail_in = uInt(packed.size());
    std::vector<uint8_t> out;
    uint8_t chunk[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        rc = inflate(&stream, Z_NO_FLUSH);
        // Data cut short ends here: with no input left, `inflate` returns an error instead of
        // `Z_STREAM_END`.
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.insert(out.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
        // Any code but `Z_OK` ends the loop, and this one also fails the check after it. The
        // output passes the limit by one chunk at most.
        if (out.size() > kMaxImageBytes) rc = Z_MEM_ERROR;
    }
    // Before the result is judged, so that failures release zlib's state too.
    inflateEnd(&stream);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

Ptr<Texture> textureFromImageBytes(const std::vector<uint8_t>& bytes) {
    // Reads from `bytes` in place, so they must stay alive until the image is loaded. The cast to
    // int holds because `inflateBytes` caps the size.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!rw) return nullptr;
    // The 1 makes SDL_image close the stream, whether or not the load succeeds.
    SDL_Surface* raw = IMG_Load_RW(rw, 1);
    if (!raw) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(raw);
    if (!rgba) return nullptr;
    SDL_LockSurface(rgba);
    // The pitch goes along because a surface's rows may be padded past their pixels.
    auto texture = Texture::fromStraightRGBA(rgba->w, rgba->h, static_cast<const uint8_t*>(rgba->pixels),
                                             rgba->pitch);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return texture;
}

// Null from any stage means an unreadable image; the caller does the reporting.
Ptr<Texture> decodeEmbeddedImage(const std::string& base64) {
    auto packed = decodeBase64(base64);
    if (!packed) return nullptr;
    auto image = inflateBytes(*packed);
    if (!image) return nullptr;
    return textureFromImageBytes(*image);
}

uint8_t toByte(float unit) {
    // Written as a negation so that NaN gives 0 as well. Further down, 0.5 becomes 127.5 and
    // rounds to 128.
    if (!(unit > 0)) return 0;
    if (unit >= 1) return 255;
    return uint8_t(std::lround(unit * 255));
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Enum-like plist values (blend factors, types) as ints, without overflow.
int wholeNumber(float v) { return int(std::clamp(v, -1e9f, 1e9f)); }

}  // namespace

ParticleSystem::ParticleSystem() : random_(kParticleSeed) {}

// On failure the outputs may be half filled, so they are to be used only when this returns true.
bool ParticleSystem::loadSettings(const std::string& plistName, Settings& s, Ptr<Texture>& texture,
                                  ParticlePositionType& positionType) {
    std::string path = FileUtils::get().fullPathForFilename(plistName);
    if (path.empty()) return false;  // reported as a missing asset
    bool readOk = false;
    std::vector<uint8_t> bytes = FileUtils::readFile(path, readOk);
    if (!readOk) {
        trace::error("cannot read particle file: " + plistName);
        return false;
    }
    // Logs and returns false, so each check below can report and leave in one statement.
    auto broken = [&](const std::string& why) {
        trace::error("broken particle file: " + plistName + " (" + why + ")");
        return false;
    };

    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size());
    if (!parsed) return broken(parsed.description());
    pugi::xml_node root = doc.child("plist").child("dict");
    if (!root) return broken("no plist dictionary");
    PlistDict d(root);

    // Held as a float until its range is checked, since converting a huge value to int would be
    // undefined.
    float maxParticles = d.number("maxParticles");
    // A negative duration, the default, means the system emits until it is stopped.
    s.duration = d.number("duration", -1);
    s.life = d.number("particleLifespan");
    s.lifeVar = d.number("particleLifespanVariance");
    s.angle = d.number("angle");
    s.angleVar = d.number("angleVariance");
    s.radiusMode = d.number("emitterType") == 1;

    s.speed = d.number("speed");
    s.speedVar = d.number("speedVariance");
    s.gravity = {d.number("gravityx"), d.number("gravityy")};
    s.radialAccel = d.number("radialAcceleration");
    s.radialAccelVar = d.number("radialAccelVariance");
    s.tangentialAccel = d.number("tangentialAcceleration");
    s.tangentialAccelVar = d.number("tangentialAccelVariance");
    s.rotationIsDir = d.number("rotationIsDir") != 0;

    // In radius mode a particle travels from the file's maximum radius to its minimum, hence start
    // and end.
    s.startRadius = d.number("maxRadius");
    s.startRadiusVar = d.number("maxRadiusVariance");
    s.endRadius = d.number("minRadius");
    s.endRadiusVar = d.number("minRadiusVariance");
    s.rotatePerSecond = d.number("rotatePerSecond");
    s.rotatePerSecondVar = d.number("rotatePerSecondVariance");

    s.sourceVar = {d.number("sourcePositionVariancex"), d.number("sourcePositionVariancey")};
    s.startSize = d.number("startParticleSize");
    s.startSizeVar = d.number("startParticleSizeVariance");
    // -1 stands for "as large as at the start"; `emitParticle` tests for exactly this value.
    s.endSize = d.number("finishParticleSize", -1);
    s.endSizeVar = d.number("finishParticleSizeVariance");
    // Builds four keys from each prefix: "startColor" reads "startColorRed", "startColorGreen" and
    // so on.
    auto color = [&](const std::string& prefix) {
        return Color4F{d.number((prefix + "Red").c_str()), d.number((prefix + "Green").c_str()),
                       d.number((prefix + "Blue").c_str()), d.number((prefix + "Alpha").c_str())};
    };
    s.startColor = color("startColor");
    s.startColorVar = color("startColorVariance");
    s.endColor = color("finishColor");
    s.endColorVar = color("finishColorVariance");
    s.startSpin = d.number("rotationStart");
    s.startSpinVar = d.number("rotationStartVariance");
    s.endSpin = d.number("rotationEnd");
    s.endSpinVar = d.number("rotationEndVariance");
    s.blend = {wholeNumber(d.number("blendFuncSource", float(blend::kOne))),
               wholeNumber(d.number("blendFuncDestination", float(blend::kOneMinusSrcAlpha)))};
    s.flipY = d.number("yCoordFlipped", 1) == -1;
    int type = wholeNumber(d.number("positionType"));
    positionType = type == 1 ? ParticlePositionType::Relative
                 : type == 2 ? ParticlePositionType::Grouped
                             : ParticlePositionType::Free;

    if (!d.badKey().empty()) return broken(d.badKey() + " is not a number");
    if (maxParticles < 0 || maxParticles > kMaxParticlesLimit) return broken("maxParticles out of range");
    s.maxParticles = int(maxParticles);
    // Without a rate in the file, it is the one that keeps the system just full: 200 particles
    // living 4 seconds make 50 a second.
    if (d.has("emissionRate")) s.emissionRate = std::max(0.0f, d.number("emissionRate"));
    else s.emissionRate = s.life > 0 ? float(s.maxParticles) / s.life : 0;

    std::string embedded = d.text("textureImageData");
    std::string fileName = d.text("textureFileName");
    // Embedded data wins over a file name, and blank data counts as none. Data that cannot be read
    // fails the load without falling back to the file.
    if (!trimmed(embedded).empty()) {
        texture = decodeEmbeddedImage(embedded);
        if (!texture) return broken("textureImageData is not a readable image");
    } else if (!fileName.empty()) {
        // Textures are assets, looked up by their bare name.
        texture = TextureCache::get().addImage(std::filesystem::path(fileName).filename().string());
        if (!texture) return false;  // the cache reports it
    } else {
        return broken("no texture");
    }
    return true;
}

// A failed load still returns a system, with its default settings and no texture taken over.
Ptr<ParticleSystem> ParticleSystem::create(const std::string& plistName) {
    auto system = make<ParticleSystem>();
    Settings settings;
    Ptr<Texture> texture;
    ParticlePositionType positionType = ParticlePositionType::Free;
    if (loadSettings(plistName, settings, texture, positionType)) {
        system->settings_ = settings;
        system->texture_ = texture;
        system->positionType_ = positionType;
        bool known = true;
        system->blendOp_ = blendOpFor(settings.blend.src, settings.blend.dst, &known);
        if (system->blendOp_ == BlendOp::Erase) {  // the eraser is the scratch-off brush's, not a look
            known = false;
            system->blendOp_ = BlendOp::Over;
        }
        if (!known)
            trace::errorOnce("particle blend: " + plistName,
                             "particle file " + plistName + ": unknown blend pair (" +
                                 std::to_string(settings.blend.src) + ", " +
                                 std::to_string(settings.blend.dst) + "), drawn as an alpha blend");
    }
    // Must follow the settings, as whether the system is active is worked out from them.
    system->resetSystem();
    return system;
}

// Ends emission only; particles already out live on until their time is up.
void ParticleSystem::stopSystem() { active_ = false; }

// The random generator is not reseeded, so a second run differs from the first.
void ParticleSystem::resetSystem() {
    particles_.clear();
    elapsed_ = 0;
    emitCredit_ = 0;
    // A rate above 0 is also what lets `step` divide by it.
    active_ = settings_.maxParticles > 0 && settings_.emissionRate > 0;
}

void ParticleSystem::onEnter() {
    // First, as it sets `running_`; the timer would otherwise be scheduled paused.
    Node::onEnter();
    // Stepped by the director's frames: frozen by its pause, held while the
    // node is out of the running scene, gone with the node.
    scheduleUpdate([this](float dt) { step(dt); }, "particleStep");
}

float ParticleSystem::randomMinus1To1() {
    // 0 maps to -1 and 16777215 to about 1. A float holds 24 bits exactly, so no draw is rounded
    // before scaling.
    constexpr float kScale = 2.0f / 16777215.0f;  // 24 random bits onto [0, 2]
    return float(random_() >> 8) * kScale - 1.0f;
}

void ParticleSystem::step(float dt) {
    const Settings& s = settings_;
    // Live particles age first, so a new one starts with its whole life.
    for (Particle& p : particles_) {
        p.timeToLive -= dt;
        if (s.radiusMode) {
            p.angle += p.angularSpeed * dt;
            p.radius += p.deltaRadius * dt;
            // The particle sits opposite to its angle: at angle 0 and radius 10 it is at (-10, 0)
            // from its offset.
            p.pos = p.emitOffset + Vec2(-std::cos(p.angle), -std::sin(p.angle)) * p.radius;
        } else {
            Vec2 radial;
            float distance = p.pos.length();
            // A particle exactly on the origin has no outward direction, and dividing by its
            // distance would give NaN.
            if (distance > 0) radial = p.pos / distance;
            Vec2 tangential(-radial.y, radial.x);
            Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + s.gravity;
            // Velocity changes before position, so the new speed already counts in this step. The
            // path therefore depends slightly on the step length.
            p.velocity += accel * dt;
            p.pos += p.velocity * dt;
        }
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
    }
    // Before emission, so the places of expired particles can be refilled in the same step.
    std::erase_if(particles_, [](const Particle& p) { return p.timeToLive <= kTimeEpsilon; });

    // A stopped system gets this far, so what it has already emitted keeps moving and fading.
    if (!active_) return;
    const size_t capacity = size_t(s.maxParticles);
    // No credit is saved up while the system is full, or a burst would follow as soon as places
    // came free.
    if (particles_.size() < capacity) emitCredit_ += dt;
    const double interval = 1.0 / s.emissionRate;
    if (particles_.size() < capacity && emitCredit_ >= interval - kTimeEpsilon) {
        // Worked out once per step, and only when a particle is due, as the world transform walks
        // up the whole tree.
        Affine toWorld = nodeToWorldTransform();
        Affine toParent = nodeToParentTransform();
        // At 50 a second the interval is 0.02: a step of 0.05 emits two and carries 0.01 over. The
        // epsilon keeps rounding from delaying one that is due.
        while (particles_.size() < capacity && emitCredit_ >= interval - kTimeEpsilon) {
            emitParticle(toWorld, toParent);
            emitCredit_ -= interval;
        }
    }
    elapsed_ += dt;
    // Checked after emitting, so even a duration of 0 gets one step in which to emit.
    if (s.duration >= 0 && elapsed_ >= s.duration - kTimeEpsilon) stopSystem();
}

// The order of the random draws is part of the result: adding, removing or moving one changes all
// the particles that follow.
void ParticleSystem::emitParticle(const Affine& toWorld, const Affine& toParent) {
    const Settings& s = settings_;
    auto vary = [this](float base, float variance) { return base + variance * randomMinus1To1(); };
    Particle p;
    p.timeToLive = std::max(0.0f, vary(s.life, s.lifeVar));
    // A particle with no life gets rates of 0 instead of a division by zero; the next step removes
    // it.
    const float perLife = p.timeToLive > 0 ? 1.0f / p.timeToLive : 0.0f;

    p.emitOffset = {vary(0, s.sourceVar.x), vary(0, s.sourceVar.y)};
    p.pos = p.emitOffset;
    // Both origins are stored, so `positionInNode` can pick the one that fits the position type.
    p.originInWorld = toWorld.apply({0, 0});
    p.originInParent = toParent.apply({0, 0});

    auto varyColor = [&](const Color4F& base, const Color4F& variance) {
        return Color4F{clamp01(vary(base.r, variance.r)), clamp01(vary(base.g, variance.g)),
                       clamp01(vary(base.b, variance.b)), clamp01(vary(base.a, variance.a))};
    };
    // Start and end are both clamped, so the straight line between them stays within 0 to 1 during
    // the particle's life.
    p.color = varyColor(s.startColor, s.startColorVar);
    Color4F end = varyColor(s.endColor, s.endColorVar);
    // Change per second: alpha from 1 to 0 over 2 seconds is -0.5.
    p.deltaColor = {(end.r - p.color.r) * perLife, (end.g - p.color.g) * perLife,
                    (end.b - p.color.b) * perLife, (end.a - p.color.a) * perLife};

    p.size = std::max(0.0f, vary(s.startSize, s.startSizeVar));
    // The kept size is the varied one, so the particle does not change size at all.
    float endSize = s.endSize == -1 ? p.size : std::max(0.0f, vary(s.endSize, s.endSizeVar));
    p.deltaSize = (endSize - p.size) * perLife;

    p.rotation = vary(s.startSpin, s.startSpinVar);
    p.deltaRotation = (vary(s.endSpin, s.endSpinVar) - p.rotation) * perLife;

    float angle = vary(s.angle, s.angleVar) * kDegToRad;
    if (s.radiusMode) {
        p.radius = vary(s.startRadius, s.startRadiusVar);
        p.deltaRadius = (vary(s.endRadius, s.endRadiusVar) - p.radius) * perLife;
        p.angle = angle;
        p.angularSpeed = vary(s.rotatePerSecond, s.rotatePerSecondVar) * kDegToRad;
        p.pos = p.emitOffset + Vec2(-std::cos(angle), -std::sin(angle)) * p.radius;
    } else {
        p.velocity = Vec2(std::cos(angle), std::sin(angle)) * vary(s.speed, s.speedVar);
        p.radialAccel = vary(s.radialAccel, s.radialAccelVar);
        p.tangentialAccel = vary(s.tangentialAccel, s.tangentialAccelVar);
        // Replaces the start spin, negated because rotation counts clockwise: moving straight up
        // gives -90. It is set once and does not follow later turns of the path, while the spin
        // change worked out above still applies.
        if (s.rotationIsDir) p.rotation = -std::atan2(p.velocity.y, p.velocity.x) / kDegToRad;
    }
    particles_.push_back(p);
}

// Maps a stored birth origin into the node's present space. Free particles stay put in the world
// when the node moves, relative ones stay put in its parent, and grouped ones ride along, so
// `positionInNode` ignores the matrix for them.
Affine ParticleSystem::anchorToNode() const {
    switch (positionType_) {
        case ParticlePositionType::Free: return worldToNodeTransform();
        case ParticlePositionType::Relative: return nodeToParentTransform().inverse();
        case ParticlePositionType::Grouped: break;
    }
    return {};
}

Vec2 ParticleSystem::positionInNode(const Particle& p, const Affine& anchors) const {
    Vec2 local = p.pos;
    // Flipped only on the way out; the simulation itself runs unflipped.
    if (settings_.flipY) local.y = -local.y;
    // An emitter that moved from x 100 to 130 sees the old origin at -30, so a particle 5 to the
    // right of it lies at -25.
    if (positionType_ == ParticlePositionType::Free) local += anchors.apply(p.originInWorld);
    else if (positionType_ == ParticlePositionType::Relative) local += anchors.apply(p.originInParent);
    return local;
}

std::vector<Vec2> ParticleSystem::getParticlePositions() const {
    const Affine anchors = anchorToNode();
    std::vector<Vec2> positions;
    positions.reserve(particles_.size());
    for (const Particle& p : particles_) positions.push_back(positionInNode(p, anchors));
    return positions;
}

void ParticleSystem::draw(Canvas& canvas, const DrawState& state) {
    if (!texture_ || particles_.empty() || texture_->width() == 0 || texture_->height() == 0) return;
    const float alpha = state.parentOpacity * float(getOpacity()) / 255.0f;
    // Also true for a NaN opacity.
    if (!(alpha > 0)) return;

    const Affine anchors = anchorToNode();
    const Affine& toCanvas = state.transform;
    const float canvasW = float(canvas.width()) / canvas.unitScale();
    const float canvasH = float(canvas.height()) / canvas.unitScale();
    // The longer of the two transformed axes, used to turn a particle's size into canvas units.
    const float stretch = std::sqrt(std::max(toCanvas.a * toCanvas.a + toCanvas.b * toCanvas.b,
                                             toCanvas.c * toCanvas.c + toCanvas.d * toCanvas.d));
    const float texW = float(texture_->width()), texH = float(texture_->height());
    const Affine centreTexture{1, 0, 0, 1, -texW / 2, -texH / 2};

    for (const Particle& p : particles_) {
        Vec2 local = positionInNode(p, anchors);

        // Skip what cannot touch the canvas (systems parked far away, NaN
        // positions under a singular transform).
        Vec2 centre = toCanvas.apply(local);
        // Half the diagonal of a square, just over 0.7071 of its side, so that a particle turned
        // to any angle is covered.
        float reach = p.size * 0.7072f * stretch;
        // Phrased as "not inside" on purpose: comparisons with NaN are false, so such positions
        // are skipped too.
        if (!(centre.x + reach >= 0 && centre.x - reach <= canvasW && centre.y + reach >= 0 &&
              centre.y - reach <= canvasH))
            continue;
        // The node's and its parents' opacity scales alpha alone; the colour channels stay as
        // simulated.
        Color4B color{toByte(p.color.r), toByte(p.color.g), toByte(p.color.b), toByte(p.color.a * alpha)};
        if (color.a == 0 || p.size <= 0) continue;

        float turn = -p.rotation * kDegToRad;  // clockwise positive, as for nodes
        float cs = std::cos(turn), sn = std::sin(turn);
        // A size of 16 on a texture 32 wide scales by 0.5. Both sides come out at the particle's
        // size, so a texture that is not square is drawn as one.
        float sx = p.size / texW, sy = p.size / texH;
        Affine place{cs * sx, sn * sx, -sn * sy, cs * sy, local.x, local.y};
        // Applied from right to left: the texture is centred on the origin, then scaled and
        // turned, moved to the particle, and taken to the canvas. Without the centring it would
        // turn about its corner.
        canvas.drawMaskedColor(*texture_, toCanvas * place * centreTexture, color, blendOp_);
    }
}

}  // namespace eng
