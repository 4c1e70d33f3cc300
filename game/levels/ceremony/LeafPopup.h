// The haldi leaf popup: ten leaves to choose the brush from. It waits above
// the screen on the level's own layer, comes in once the paste is made and
// goes back up after the choice. All the visit long a random leaf spins and
// hops every few seconds, whether the popup is in view or not.
//
// Leaf opacity is its state: 255 may be chosen, 254 once one is chosen.
#pragma once

#include <array>

#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Types.h"

class HaldiScene;

class LeafPopup {
public:
    static constexpr int kLeaves = 10;
    static constexpr float kSpinGap = 4;  // seconds from one spin to the next
    static constexpr float kChoiceLock = 1;

    // Built on the level layer of `scene`, above the screen; the spins start.
    explicit LeafPopup(HaldiScene& scene);
    LeafPopup(const LeafPopup&) = delete;
    LeafPopup& operator=(const LeafPopup&) = delete;

    void open();
    // A tap in the popup's own units: the first open leaf under it is
    // chosen; true when one was.
    bool touchBegan(eng::Vec2 p);
    // The leaf chosen (1..10), 0 before.
    int chosen() const { return chosen_; }

    eng::Node* layer() const { return layer_; }
    eng::Sprite* dim() const { return dim_; }
    eng::Sprite* tick() const { return tick_; }
    // 1-based; nullptr outside.
    eng::Sprite* leaf(int i) const;

private:
    void spin();
    void close();

    HaldiScene& scene_;
    eng::Node* layer_ = nullptr;
    eng::Sprite* dim_ = nullptr;
    eng::Sprite* tick_ = nullptr;
    std::array<eng::Sprite*, kLeaves> leaves_{};
    int chosen_ = 0;
};
