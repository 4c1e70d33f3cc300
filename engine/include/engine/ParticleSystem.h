// A particle emitter loaded from a particle-designer plist (XML). It is a
// node: placed, scaled and parented like any other, and its particles are
// drawn as a solid colour through the alpha of the particle texture.
//
// Keys read (missing ones are 0 unless said otherwise):
//   maxParticles, duration (-1 = endless), emissionRate (default
//   maxParticles / particleLifespan), particleLifespan(+Variance),
//   angle(+Variance) in degrees counter-clockwise from +x,
//   emitterType 0 gravity: speed, gravityx/y, radialAcceleration,
//     tangentialAcceleration (each +Variance), rotationIsDir;
//   emitterType 1 radius: maxRadius(+Variance) where particles start,
//     minRadius(+Variance) where they end, rotatePerSecond(+Variance);
//   sourcePositionVariancex/y, startParticleSize/finishParticleSize
//   (+Variance; a finish size of -1 keeps the start size), the colours
//   startColor{Red,Green,Blue,Alpha} and finishColor... (+Variance, 0..1),
//   rotationStart/rotationEnd(+Variance) in degrees clockwise,
//   blendFuncSource/blendFuncDestination (GL factors), textureImageData
//   (base64 of a gzip- or zlib-compressed image; used when present) or
//   textureFileName (an asset name), positionType (0 free, 1 relative,
//   2 grouped), yCoordFlipped (-1 mirrors the particles' motion vertically).
// Sizes and distances are in the emitter's own units, so the node's scale
// scales the whole effect.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/Canvas.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"

namespace eng {

enum class ParticlePositionType {
    Free,      // live particles stay where they were emitted in the world
    Relative,  // they follow the emitter's parents, not the emitter's own moves
    Grouped,   // they move with the emitter
};

class ParticleSystem : public Node {
public:
    // A missing or broken file (or texture) logs one error line naming it
    // and gives an empty system that never emits and draws nothing.
    static Ptr<ParticleSystem> create(const std::string& plistName);
    ParticleSystem();

    // Emission ends; live particles live out their lives.
    void stopSystem();
    // Live particles go; emission starts again from time 0 at the current
    // position. A finished burst stays in the tree and can be reset.
    void resetSystem();

    bool isActive() const { return active_; }
    int getParticleCount() const { return int(particles_.size()); }
    int getTotalParticles() const { return settings_.maxParticles; }
    // Seconds of emission per start; -1 emits until stopped.
    float getDuration() const { return settings_.duration; }
    ParticlePositionType getPositionType() const { return positionType_; }
    // Live particles are shown by the new rule from then on.
    void setPositionType(ParticlePositionType type) { positionType_ = type; }
    Texture* getTexture() const { return texture_.get(); }
    BlendFunc getBlendFunc() const { return settings_.blend; }
    // Where the live particles are drawn, in this node's space.
    std::vector<Vec2> getParticlePositions() const;

    void onEnter() override;
    void draw(Canvas& canvas, const DrawState& state) override;

private:
    struct Color4F {
        float r = 0, g = 0, b = 0, a = 0;
    };
    struct Settings {
        int maxParticles = 0;
        float duration = -1;
        float emissionRate = 0;  // particles per second
        float life = 0, lifeVar = 0;
        float angle = 0, angleVar = 0;
        bool radiusMode = false;
        // gravity mode
        float speed = 0, speedVar = 0;
        Vec2 gravity;
        float radialAccel = 0, radialAccelVar = 0;
        float tangentialAccel = 0, tangentialAccelVar = 0;
        bool rotationIsDir = false;
        // radius mode
        float startRadius = 0, startRadiusVar = 0;
        float endRadius = 0, endRadiusVar = 0;
        float rotatePerSecond = 0, rotatePerSecondVar = 0;
        // every particle
        Vec2 sourceVar;
        float startSize = 0, startSizeVar = 0;
        float endSize = -1, endSizeVar = 0;
        Color4F startColor, startColorVar, endColor, endColorVar;
        float startSpin = 0, startSpinVar = 0;
        float endSpin = 0, endSpinVar = 0;
        BlendFunc blend;
        bool flipY = false;
    };
    struct Particle {
        Vec2 pos;         // in emitter units, from the emitter's origin at emission
        Vec2 emitOffset;  // the source-variance offset (radius mode orbits around it)
        // Where the emitter's origin was at emission, in the world and in
        // the parent's space (free and relative particles stay there).
        Vec2 originInWorld, originInParent;
        Color4F color, deltaColor;
        float size = 0, deltaSize = 0;
        float rotation = 0, deltaRotation = 0;
        float timeToLive = 0;
        // gravity mode
        Vec2 velocity;
        float radialAccel = 0, tangentialAccel = 0;
        // radius mode
        float angle = 0, angularSpeed = 0, radius = 0, deltaRadius = 0;  // radians, radians/s
    };

    static bool loadSettings(const std::string& plistName, Settings& settings, Ptr<Texture>& texture,
                             ParticlePositionType& positionType);
    void step(float dt);
    // Maps a particle's emission anchor into this node's space (free ones
    // are anchored in the world, relative ones in the parent).
    Affine anchorToNode() const;
    Vec2 positionInNode(const Particle& p, const Affine& anchorToNode) const;
    void emitParticle(const Affine& toWorld, const Affine& toParent);
    // -1..1, from the system's own generator.
    float randomMinus1To1();

    Settings settings_;
    Ptr<Texture> texture_;
    BlendOp blendOp_ = BlendOp::Over;
    ParticlePositionType positionType_ = ParticlePositionType::Free;
    std::vector<Particle> particles_;
    bool active_ = false;
    double elapsed_ = 0;       // seconds of emission since the last start
    double emitCredit_ = 0;    // time owed to emission, in seconds
    // Variances come from a generator of the system's own, seeded the same
    // for every system: particles stay reproducible and never take draws
    // from the game's random sequence.
    std::mt19937 random_;
};

}  // namespace eng
