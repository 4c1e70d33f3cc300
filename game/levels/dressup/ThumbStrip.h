// The bottom strip of category thumbnails that the choice and decoration
// scenes share: a panel sprite holding a horizontal scroll view, the
// thumbnails in its content, the strip's intro (it starts at its far end
// and glides home, and cannot be dragged until it is there) and the tap test
// that finds the thumbnail under a finger.
//
// A thumbnail reacts only at opacity 255; the scenes that set one aside give
// it 254. The strip knows nothing of what a category shows.
#pragma once

#include <string>
#include <vector>

#include "engine/Action.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"
#include "engine/Types.h"

struct ThumbStripSpec {
    std::string panelImage;
    eng::Vec2 panelAt;  // design point, on the parent
    int panelZ = 5;
    eng::Vec2 viewAt;   // the scroll view's corner in the panel
    float viewWidth = 0;
    float viewHeightShare = 1;  // the view's height over the panel's
    float contentWidth = 0;     // the content is as high as the panel
    int viewZ = 20;
    std::string thumbImage;  // "%d" takes the thumbnail's number
    int thumbs = 0;
    float firstX = 0;  // content x of thumbnail 1
    float stepX = 0;   // and from one to the next
    // Thumbnails stand (anchor (0.5, 0)) this far below the content's middle.
    float belowMiddle = 20;
    // For a row that is not evenly spaced: each thumbnail's content x and
    // its drop below the middle, in place of the four fields above.
    std::vector<eng::Vec2> places;
};

class ThumbStrip {
public:
    static constexpr float kIntroSeconds = 1;
    // Dragging comes on this long after the glide starts.
    static constexpr float kDragAfter = 1.05f;
    static constexpr float kPopScale = 0.8f;
    static constexpr float kPopSeconds = 0.3f;

    // Builds the panel on `parent` with its view and thumbnails; the strip
    // shows its far end and cannot be dragged until intro() has run.
    ThumbStrip(eng::Node* parent, const ThumbStripSpec& spec);
    ThumbStrip(const ThumbStrip&) = delete;
    ThumbStrip& operator=(const ThumbStrip&) = delete;

    // The glide home, run on `lock` (the level's input lock): the content
    // glides to its start in 1 s, and dragging comes on 1.05 s later.
    void intro(eng::Node* lock);

    // The thumbnail (1-based) under a world point: the point must lie in the
    // strip's window; then the first thumbnail at 255 whose box holds it in
    // content coordinates. 0 for none.
    int hit(eng::Vec2 world) const;
    // Whether a world point lies in the strip's window.
    bool inWindow(eng::Vec2 world) const;
    // A world point in the scroll view's own coordinates (the content offset
    // not taken off): x runs 0 to the view's width across the window.
    eng::Vec2 inView(eng::Vec2 world) const;

    // The thumbnail's tap answer: down to 0.8 and back to 1.
    void pop(int k) const;
    static void pop(eng::Sprite* thumb);

    eng::Sprite* panel() const { return panel_; }
    eng::ScrollView* view() const { return view_; }
    // 1-based; nullptr outside.
    eng::Sprite* thumb(int k) const;
    int thumbs() const { return int(thumbs_.size()); }
    // The content offset that shows the content's far end.
    eng::Vec2 farEnd() const;

private:
    eng::Sprite* panel_ = nullptr;
    eng::ScrollView* view_ = nullptr;
    std::vector<eng::Sprite*> thumbs_;
};
