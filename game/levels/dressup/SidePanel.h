// The side panel of the item-selection scenes: the panel picture, a
// vertical scrolling list in it and the ten item thumbnails in the list,
// the same ten for every category (retextured and moved on each change).
// The list's content offset is its vertical position: (0, 0) shows its
// bottom, topOffset() its top.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "engine/Node.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"
#include "engine/Types.h"

// A category's list: content height, the first thumbnail's y and the
// distance between thumbnails.
struct ListLayout {
    float height;
    float firstY;
    float step;
};

class SidePanel {
public:
    static constexpr int kItems = 10;
    static constexpr float kViewHeight = 680;  // the list window
    static constexpr float kContentMargin = 20;  // content is this much narrower than the panel

    // "PM_dressup_rightpanel.png" on `parent` at `at`; thumbnails sit
    // `thumbXOffset` right of the content's middle.
    SidePanel(eng::Node* parent, eng::Vec2 at, int z, float thumbXOffset);
    SidePanel(const SidePanel&) = delete;
    SidePanel& operator=(const SidePanel&) = delete;

    // The content size and the thumbnails' places for a category's layout.
    void layout(const ListLayout& list);
    // Every thumbnail takes image(k), k = 1..kItems.
    void retexture(const std::function<std::string(int k)>& image);
    eng::Vec2 topOffset() const;
    // Glides from where it is to the top.
    void glideToTop(float seconds);
    void setDragging(bool on);
    // Every thumbnail's actions stopped, rotation 0, scale 1.
    void resetThumbs();

    // Whether a world point lies in the list window.
    bool inWindow(eng::Vec2 world) const;
    // The first thumbnail, 1..kItems, whose box holds the world point in
    // content coordinates (the offset taken off); 0 for none.
    int itemAt(eng::Vec2 world) const;
    // The world point's y in the list view's own coordinates (no offset).
    float viewY(eng::Vec2 world) const;

    eng::Sprite* panel() const { return panel_; }
    eng::ScrollView* list() const { return list_; }
    // 1-based; nullptr outside.
    eng::Sprite* thumb(int k) const;

private:
    eng::Sprite* panel_ = nullptr;
    eng::ScrollView* list_ = nullptr;
    std::array<eng::Sprite*, kItems> thumbs_{};
    float thumbXOffset_ = 0;
    ListLayout layout_{kViewHeight, 0, 0};
};
