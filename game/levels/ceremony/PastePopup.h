// The haldi paste popup: powder, rose water and tap water are dragged one
// by one into the bowl, each pouring as soon as it reaches it, then the
// spoon stirs until the fills have turned to paste and fifty stirs are
// counted. It waits above the screen on the level's own layer and is used
// once per visit.
//
// Item opacity is its state: 255 the one item that may be picked, 254 set
// aside. Tag 1 on the current item means the finger holds it.
#pragma once

#include <array>

#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "engine/Sprite.h"
#include "engine/Types.h"

class HaldiScene;

class PastePopup {
public:
    static constexpr int kItems = 4;
    static constexpr int kSpoon = 4;
    static constexpr int kStirs = 50;      // stirs that make the paste
    static constexpr int kStirStep = 2;    // opacity a stir moves from the fills to the swirl
    static constexpr int kPourPoints = 3;  // the waters and the powder pour; the spoon stirs
    static constexpr eng::Vec2 kBowlAt{315, 262};  // also where its bursts go, on the level layer
    static constexpr float kItemLetGoLock = 0.8f;

    // Built on the level layer of `scene`, above the screen.
    explicit PastePopup(HaldiScene& scene);
    PastePopup(const PastePopup&) = delete;
    PastePopup& operator=(const PastePopup&) = delete;

    // Slides in; the first item opens once it is in.
    void open();
    // Touches in the popup's own units. began: true when it picked the
    // open item.
    bool touchBegan(eng::Vec2 p);
    void touchMoved(eng::Vec2 p);
    void touchEnded();
    // The paste is made; nothing in the popup reacts any more.
    bool isDone() const { return done_; }

    eng::Node* layer() const { return layer_; }
    eng::Sprite* dim() const { return dim_; }
    // 1-based; nullptr outside.
    eng::Sprite* item(int k) const;
    eng::Sprite* bowlFill(int k) const;
    eng::ParticleSystem* stream(int k) const;
    eng::Sprite* bowlBack() const { return bowlBack_; }
    eng::Sprite* swirl() const { return swirl_; }
    eng::Sprite* arrow() const { return arrow_; }
    eng::Sprite* probe() const { return probe_; }
    eng::ParticleSystem* sparkle() const { return sparkle_; }
    int currentItem() const { return current_; }
    bool isHeld() const;

private:
    // Item k opens: 255 and a gentle pulse.
    void highlight(int k);
    void pour(int k);
    void stir();
    void mixed();

    HaldiScene& scene_;
    eng::Node* layer_ = nullptr;
    eng::Sprite* dim_ = nullptr;
    std::array<eng::Sprite*, kItems> items_{};
    std::array<eng::Sprite*, kPourPoints> fills_{};
    std::array<eng::ParticleSystem*, kPourPoints> streams_{};
    eng::Sprite* bowlBack_ = nullptr;
    eng::Sprite* swirl_ = nullptr;
    eng::Sprite* arrow_ = nullptr;
    eng::Sprite* probe_ = nullptr;
    eng::ParticleSystem* sparkle_ = nullptr;
    int current_ = 1;
    bool done_ = false;
};
