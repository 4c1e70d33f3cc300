// The bride's category popup (level 14): one layer on the scene layer that
// waits above the screen and drops over the scene for each of the
// categories 2 to 5, laid out anew at every opening. It holds a backdrop, a
// title, a large preview of the item picked (category 2's stands on a
// stand), a horizontal strip of ten or twelve thumbnails (twelve badges
// hang on them, one per item), its own sparkle and a Done button that stays
// hidden until the first pick of an opening.
//
// The popup knows its nodes, its per-category layout, its slides and its
// hit tests; what a pick and Done do to the bride is the level's.
#pragma once

#include <array>
#include <functional>

#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"
#include "engine/Types.h"

class BridePopup {
public:
    static constexpr int kFirstCategory = 2;
    static constexpr int kLastCategory = 5;
    static constexpr int kThumbs = 12;  // the most items a category has
    static constexpr float kViewWidth = 900;
    static constexpr float kViewHeight = 700;
    static constexpr float kContentHeight = 800;
    static constexpr float kParkedY = 1500;  // above the screen
    static constexpr float kSlideIn = 1;
    static constexpr float kStripGlide = 1.5f;  // home from the far end, after the slide
    static constexpr float kCloseAfter = 1;     // from Done to the slide up
    static constexpr float kSlideOut = 0.5f;
    static constexpr float kFadeAfter = 0.5f;  // the backdrop's wait, in and out
    static constexpr float kFade = 1.5f;
    static constexpr float kDoneHides = 0.3f;  // after its press

    static bool isPopupCategory(int c) { return c >= kFirstCategory && c <= kLastCategory; }
    // How many items category c shows (0 outside the popup categories).
    static int items(int c);
    static float contentWidth(int c);

    // On the scene layer at z, scaled like the game layer, parked above the
    // screen, laid out for category 3 with the strip at its far end and
    // dragging off.
    BridePopup(eng::Node* sceneLayer, int z, float scale);
    BridePopup(const BridePopup&) = delete;
    BridePopup& operator=(const BridePopup&) = delete;

    // The title of category c.
    void setTitle(int c);
    // Opens for category c: the backdrop fades in, the strip jumps to the
    // far end of the width in force and the layer slides down; once it is
    // down, `lock` (the level's input lock) runs the strip's glide home and
    // then switches its dragging on for good. Done, the stand, the
    // thumbnails and the previews are hidden, then c's layout shows; c's
    // preview shows only when `showPreview`.
    void enter(int c, bool showPreview, eng::Node* lock);
    // Done's answer to a press: set aside at once, hidden shortly after.
    void pressDone();
    // Back up above the screen; `gone` runs once it is there.
    void leave(std::function<void()> gone);
    // Counts the openings, so that a pick landing late can tell whether the
    // popup it was made in is still the one on show.
    int opening() const { return openings_; }

    // Whether a world point lies in the strip's window.
    bool inStrip(eng::Vec2 world) const;
    // The first of category c's thumbnails, 1.., whose box holds the world
    // point in content coordinates; 0 for none.
    int thumbAt(int c, eng::Vec2 world) const;
    // Done takes a touch beginning on it only while it shows at 255 and
    // the popup is not already closing (a late pick shows it again then).
    bool doneTakes(eng::Vec2 world) const;
    // Every thumbnail's actions stopped, rotation 0, scale 1.
    void resetThumbs();
    // The pick of item k has landed: Done and c's preview of k show.
    void showPick(int c, int k);

    eng::Node* layer() const { return layer_; }
    eng::Sprite* backdrop() const { return backdrop_; }
    eng::Sprite* title() const { return title_; }
    eng::Sprite* doneButton() const { return done_; }
    eng::Sprite* stand() const { return stand_; }
    // Category c's preview; nullptr outside 2..5.
    eng::Sprite* preview(int c) const;
    eng::ScrollView* strip() const { return strip_; }
    // 1-based; nullptr outside.
    eng::Sprite* thumb(int k) const;
    eng::ParticleSystem* magic() const { return magic_; }
    // Where the layer waits and where it stands when open.
    static eng::Vec2 parkedAt();
    static eng::Vec2 shownAt();

private:
    eng::Node* layer_ = nullptr;
    eng::Sprite* backdrop_ = nullptr;
    eng::Sprite* title_ = nullptr;
    eng::Sprite* done_ = nullptr;
    eng::Sprite* stand_ = nullptr;
    std::array<eng::Sprite*, kLastCategory + 1> previews_{};  // [c], 2..5
    eng::ScrollView* strip_ = nullptr;
    std::array<eng::Sprite*, kThumbs> thumbs_{};
    eng::ParticleSystem* magic_ = nullptr;
    bool closing_ = false;  // from leave() until the popup is back up
    int openings_ = 0;
};
