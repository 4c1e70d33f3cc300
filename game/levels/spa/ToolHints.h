// The hint sprites of a tool scene: rings on pending targets, a tapping
// hand, two bobbing arrows and a hand that shows a drag. All wait hidden or
// off screen until a level places them.
#pragma once

#include <array>

#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Types.h"

class ToolHints {
public:
    static constexpr int kRings = 8;

    ToolHints(eng::Node* gameLayer, int ringZ);
    ToolHints(const ToolHints&) = delete;
    ToolHints& operator=(const ToolHints&) = delete;

    // Shows ring i (1-based) on a pending target; hideRing when it is met,
    // hideRings when the tool is let go or finished.
    void showRing(int i, eng::Vec2 at);
    void hideRing(int i);
    void hideRings();
    // The tapping hand over a spot to tap, gone with the tap.
    void showTapHint(eng::Vec2 at);
    void hideTapHint();
    // Arrow i (1-based) bobs over a spot to work until parked. Arrows are
    // moved only through these two, which keep the hop on the spot.
    void placeArrow(int i, eng::Vec2 at);
    void parkArrows();
    // The dragging hand goes from `from` to `to` again and again.
    void CallIndication(eng::Vec2 from, eng::Vec2 to);
    void HideIndication();

    // 1-based; nullptr outside.
    eng::Sprite* roundIndicator(int i) const;
    eng::Sprite* arrowIndication(int i) const;
    eng::Sprite* headClick() const { return headClick_; }
    eng::Sprite* headMove() const { return headMove_; }

private:
    static void bobAt(eng::Sprite* arrow, eng::Vec2 at);

    std::array<eng::Sprite*, kRings> rings_{};
    std::array<eng::Sprite*, 2> arrows_{};
    eng::Sprite* headClick_ = nullptr;
    eng::Sprite* headMove_ = nullptr;
};
