/*
 * Holds a sliding panel with a vertical list of thumbnails that are created once and given new
 * pictures for each category. The list is a child of the panel and moves with it. layout has to
 * come before topOffset or glideToTop, which work from the stored list height.
 */
#include "levels/dressup/SidePanel.h"

namespace {

constexpr eng::Vec2 kListAt{8, 30};  // the list's corner in the panel

}  // namespace

SidePanel::SidePanel(eng::Node* parent, eng::Vec2 at, int z, float thumbXOffset) : thumbXOffset_(thumbXOffset) {
    auto panel = eng::Sprite::create("PM_dressup_rightpanel.png");
    panel_ = panel.get();
    panel_->setPosition(at);
    parent->addChild(panel_, z);

    float width = panel_->getContentSize().width;
    auto list = eng::ScrollView::create({width, kViewHeight}, eng::ScrollView::Direction::Vertical);
    list_ = list.get();
    list_->setAnchorPoint({0, 0});
    list_->setPosition(kListAt);
    panel_->addChild(list_);

    for (int k = 1; k <= kItems; ++k) {
        // Created without a picture; retexture supplies it.
        auto thumb = eng::Sprite::create();
        thumbs_[k - 1] = thumb.get();
        list_->addChild(thumb.get());
    }
}

eng::Sprite* SidePanel::thumb(int k) const {
    if (k < 1 || k > kItems) return nullptr;
    return thumbs_[k - 1];
}

void SidePanel::layout(const ListLayout& list) {
    layout_ = list;
    float width = panel_->getContentSize().width - kContentMargin;
    list_->setContentSize({width, list.height});
    // Items run downwards from firstY: with a height of 1200, a first y of 1140 and a step of 120,
    // item 1 sits at 1140 and item 10 at 60.
    for (int k = 1; k <= kItems; ++k)
        thumb(k)->setPosition(width * 0.5f + thumbXOffset_, list.firstY - (k - 1) * list.step);
}

void SidePanel::retexture(const std::function<std::string(int k)>& image) {
    for (int k = 1; k <= kItems; ++k) thumb(k)->setTexture(image(k));
}

// Offset 0 shows the bottom of the content, so the top is reached by moving it down by the part
// that does not fit the view.
eng::Vec2 SidePanel::topOffset() const { return {0, -(layout_.height - kViewHeight)}; }

void SidePanel::glideToTop(float seconds) { list_->setContentOffsetInDuration(topOffset(), seconds); }

void SidePanel::setDragging(bool on) { list_->setTouchEnabled(on); }

void SidePanel::resetThumbs() {
    for (eng::Sprite* t : thumbs_) {
        // Stopped first, or a running wiggle would turn the thumbnail again after the reset.
        t->stopAllActions();
        t->setRotation(0);
        t->setScale(1);
    }
}

bool SidePanel::inWindow(eng::Vec2 world) const {
    eng::Vec2 p = panel_->convertToNodeSpace(world);
    eng::Size view = list_->getViewSize();
    eng::Vec2 corner = list_->getPosition();
    return eng::Rect(corner.x, corner.y, view.width, view.height).containsPoint(p);
}

// Looks only at content positions, so a thumbnail scrolled out of sight still matches; inWindow
// tells whether the point is in the visible part. Gives 0 between items.
int SidePanel::itemAt(eng::Vec2 world) const {
    eng::Vec2 q = list_->contentPoint(world);
    for (int k = 1; k <= kItems; ++k)
        if (thumb(k)->getBoundingBox().containsPoint(q)) return k;
    return 0;
}

float SidePanel::viewY(eng::Vec2 world) const { return list_->convertToNodeSpace(world).y; }
