// The wedding's three ceremony pictures, each started by one tap on its
// tool's icon: the dim fades in and the picture comes down over the scene.
// The hand-joining and the rounds of the fire play on fixed timelines and
// leave by themselves; the Setho picture waits for a tap inside it, which
// fills it in and leaves the mark on the bride for the rest of the visit.
// Every picture ends its stage with NextStage(0.5). They wait 1000 above
// their showing place, on the content layer under the dim's z, and each
// is used once.
//
// The Setho picture's opacity is its state: 255 from its landing until the
// tap is taken, 254 otherwise.
#pragma once

#include <array>

#include "engine/Sprite.h"
#include "engine/Types.h"

class ToolScene;

class CeremonyPopups {
public:
    static constexpr int kFirstTool = 4;  // tools 4, 5 and 6 open the pictures in turn
    static constexpr int kLastTool = 6;
    static constexpr eng::Vec2 kShownAt{320, 668};
    static constexpr float kDrop = 1000;  // from where a picture waits down to where it shows
    // A tap anywhere in here fills the Setho picture in (corner at a design
    // point, size in content units).
    static constexpr eng::Rect SethoTapRect{288, 722, 349, 813};
    static constexpr eng::Vec2 kSethoBurstAt{319, 784};
    static constexpr eng::Vec2 kHeadMoveAt{329, 703};

    // The Setho mark, hung hidden on the bride as soon as she is built.
    static eng::Sprite* hangSethoMark(eng::Node* bride);
    // Built on `scene`'s content layer now, in drawing order; `sethoMark`
    // is the one hung on the bride.
    CeremonyPopups(ToolScene& scene, eng::Sprite* sethoMark);
    CeremonyPopups(const CeremonyPopups&) = delete;
    CeremonyPopups& operator=(const CeremonyPopups&) = delete;

    // Tool t (4 to 6) was tapped: its icon is set aside and its picture runs.
    void open(int t);
    // A touch-began at p (content layer): true when it was the Setho tap.
    bool sethoTap(eng::Vec2 p);

    // The picture of tool t (4 to 6); nullptr for any other.
    eng::Sprite* popup(int t) const;
    eng::Sprite* dim() const { return dim_; }
    eng::Sprite* sethoFill() const { return sethoFill_; }
    eng::Sprite* headMove() const { return headMove_; }

private:
    // The picture that plays by itself: in, a rest with a burst, out.
    void playThrough(int t);
    void openSetho();

    ToolScene& scene_;
    eng::Sprite* dim_ = nullptr;
    std::array<eng::Sprite*, kLastTool - kFirstTool + 1> popups_{};
    eng::Sprite* sethoFill_ = nullptr;
    eng::Sprite* sethoMark_ = nullptr;
    eng::Sprite* headMove_ = nullptr;
};
