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

    // Shows ring i (1-based) on a target.
    void showRing(int i, eng::Vec2 at);
    void hideRings();
    // The dragging hand goes from `from` to `to` again and again.
    void CallIndication(eng::Vec2 from, eng::Vec2 to);
    void HideIndication();

    // 1-based; nullptr outside.
    eng::Sprite* roundIndicator(int i) const;
    eng::Sprite* arrowIndication(int i) const;
    eng::Sprite* headClick() const { return headClick_; }
    eng::Sprite* headMove() const { return headMove_; }

private:
    std::array<eng::Sprite*, kRings> rings_{};
    std::array<eng::Sprite*, 2> arrows_{};
    eng::Sprite* headClick_ = nullptr;
    eng::Sprite* headMove_ = nullptr;
};
