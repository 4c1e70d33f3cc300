// The scene of the levels that dress or decorate by cycling variants: the
// hair flowers and the four decorations. An object fills the middle, a strip
// of category thumbnails lies at the bottom, and each tap on a thumbnail puts
// the next variant of its category on the object with that category's
// reveal, then a burst and a praise. The level ends at the tap that has shown
// every category once; taps go on cycling after it.
//
// A level gives its table (VariantSceneSetup): its art, its strip, and per
// category the number of variants, the item layer, the reveal and the tap
// lock. Item layer opacity is the category's state: 254 not shown yet, 255
// shown at least once.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ParticleSystem.h"
#include "engine/ProgressTimer.h"
#include "engine/Sprite.h"
#include "levels/LevelScene.h"
#include "levels/dressup/CycleVariant.h"
#include "levels/dressup/ThumbStrip.h"

// How a category's new variant comes onto the object. The burst and praise
// that end every reveal come at once or when its action ends, as noted.
struct Reveal {
    enum class Kind {
        Swap,         // the layer's new picture is all; burst at once
        Wipe,         // a progress timer of the variant over the layer fills in 1 s; burst at its end
        PopIn,        // the layer grows from 0 on one axis with an ease-back-out
        SquashIn,     // the layer grows from 0 across with a Squash; burst at once
        EasedSquash,  // the layer grows from 0 across through an eased squash; burst at its end
        FlyIn,        // a copy flies up from the strip; the layer changes and jumps when it lands, then the burst
    };
    Kind kind = Kind::Swap;

    // Wipe: a bar growing from `midpoint` along `rate`, or a radial sweep
    // clockwise from 12 o'clock about `midpoint`.
    bool radial = false;
    eng::Vec2 midpoint{1, 1};
    eng::Vec2 rate{0, 1};
    bool keepsBase = false;    // the layer stays shown, on its base picture, under the timer
    bool squashAfter = false;  // the timer squashes after the burst
    bool magicFlight = false;  // the burst waits for the magic particle's flight, not the wipe

    // PopIn
    bool alongY = false;
    float seconds = 0;
    bool burstAtEnd = false;

    // FlyIn: the copy starts this far right of the finger's x in the strip's
    // window, at the panel's height, and lands on `target` (a design point).
    eng::Vec2 target;
    float startOffset = 0;

    std::string sound;                // played as the reveal starts
    std::optional<eng::Vec2> burstAt;  // a design point in place of the layer's position

    static Reveal swap() { return {}; }
    static Reveal wipe(eng::Vec2 midpoint, eng::Vec2 rate);
    static Reveal radialWipe();
    static Reveal popIn(bool alongY, float seconds, bool burstAtEnd);
    static Reveal squashIn();
    static Reveal easedSquash();
    static Reveal flyIn(eng::Vec2 target, float startOffset);
    Reveal keepingBase() const;
    Reveal thenSquash() const;
    Reveal withMagicFlight() const;
    Reveal withSound(std::string file) const;
    Reveal burstingAt(eng::Vec2 point) const;
};

// Where category k's layer stands and how it starts.
struct ItemLayerSpec {
    eng::Vec2 at;  // design point
    int z = 0;
    // Added at z 0 with the others, then given z once all are added (which
    // makes it the newest arrival among its equals).
    bool zGivenAfter = false;
    int startVariant = 1;  // 0 is the bare base picture
    bool shown = false;
    eng::Vec2 anchor{0.5f, 0.5f};  // the point of the layer that stands at `at`
};

struct VariantCategory {
    int variants = 0;
    ItemLayerSpec layer;
    Reveal reveal;
    float tapLock = 0.8f;  // input lock of an accepted tap
};

// A picture of the level's art on the game layer.
struct ArtSpec {
    std::string image;
    eng::Vec2 at;  // design point
    int z = 0;
};

struct VariantSceneSetup {
    std::string itemImage;  // "%d_%d": category, variant
    std::vector<ArtSpec> art;  // built in order, before the item layers
    std::vector<VariantCategory> categories;  // category k is categories[k - 1]
    // The order in which the layers given their z after the others get it
    // (the later of two at one z draws over the earlier); empty: 1 to N.
    std::vector<int> zGivenOrder;
    ThumbStripSpec strip;
    // false: the tap leaves the layer's picture alone and the reveal sets it.
    bool pictureAtTap = true;
    std::string magicParticle;  // "" for a level that flies none
};

class VariantScene : public LevelScene {
public:
    static constexpr float kEndLock = 2.5f;
    static constexpr float kWipeSeconds = 1;
    static constexpr float kFlySeconds = 0.5f;
    static constexpr int kFlyZ = 8;  // above the object, below the strip's panel
    static constexpr float kJumpHeight = 10;
    static constexpr float kJumpSeconds = 0.3f;
    static constexpr int kMagicZ = 50;
    static constexpr float kMagicSeconds = 1;
    static constexpr eng::Vec2 kMagicFrom{320, 989};
    static constexpr eng::Vec2 kMagicTo{320, 228};

    int categories() const { return int(setup_.categories.size()); }
    // 1-based; nullptr outside.
    eng::Sprite* itemLayer(int k) const;
    eng::ProgressTimer* revealTimer(int k) const;
    ThumbStrip& strip() const { return *strip_; }
    const CycleVariant& cycle() const { return cycle_; }
    eng::ParticleSystem* magicParticle() const { return magic_; }
    const VariantCategory& category(int k) const { return setup_.categories.at(size_t(k - 1)); }
    // The picture of category k's variant v (0 the base).
    std::string itemImage(int k, int v) const;
    eng::Vec2 getTouchStart() const { return touchStart; }

    // Where a touch began is kept even while input is locked.
    bool onTouchesBegan(eng::Touch* touch) override;

protected:
    VariantScene(LevelFrame frame, VariantSceneSetup setup);

    void buildContent() override;
    void touchEnded(eng::Vec2 p, TouchEnd how) override;

    // A level's own art beside the object, built after the item layers and
    // before the strip; and beside the strip, built after it and before the
    // particles.
    virtual void buildBesideObject() {}
    virtual void buildBesideStrip() {}

    // The tap on category k, `world` the finger's point.
    void tapCategory(int k, eng::Vec2 world);
    // Category k's reveal of variant v, as its table says; a level with a
    // reveal of its own overrides it.
    virtual void reveal(int k, int v, eng::Vec2 world);
    // Every reveal's end: a burst and a praise.
    void revealEnded(int k);

    eng::Vec2 touchStart;

private:
    void wipe(int k, int v);
    void flyMagic(int k);
    void flyIn(int k, int v, eng::Vec2 world);
    void completionTest();

    VariantSceneSetup setup_;
    CycleVariant cycle_;
    std::unique_ptr<ThumbStrip> strip_;
    std::vector<eng::Sprite*> itemLayers_;
    std::vector<eng::ProgressTimer*> revealTimers_;  // the newest of each wipe category
    eng::ParticleSystem* magic_ = nullptr;
};
