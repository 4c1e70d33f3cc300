/*
 * Builds a panel sprite with a horizontal scroll view inside it and a row of thumbnails in the
 * view's content, and keeps plain pointers to them for later calls. The constructor leaves the
 * content at its far end with dragging off, so intro() has to run before the strip can be dragged.
 * A tap passes from world coordinates to the panel's for the window test, then to the content's
 * for the thumbnail boxes.
 */
#include "levels/dressup/ThumbStrip.h"

#include "levels/LevelHelpers.h"
#include "levels/LevelScene.h"

using level_helpers::numbered;

ThumbStrip::ThumbStrip(eng::Node* parent, const ThumbStripSpec& spec) {
    auto panel = eng::Sprite::create(spec.panelImage);
    panel_ = panel.get();
    panel_->setPosition(level_helpers::design(spec.panelAt));
    parent->addChild(panel_, spec.panelZ);

    float h = panel_->getContentSize().height;
    auto view = eng::ScrollView::create({spec.viewWidth, h * spec.viewHeightShare},
                                        eng::ScrollView::Direction::Horizontal);
    view_ = view.get();
    view_->setAnchorPoint({0, 0});
    view_->setPosition(spec.viewAt);
    view_->setContentSize({spec.contentWidth, h});
    panel_->addChild(view_, spec.viewZ);
    // Set after the content size, which farEnd() reads: a 640 wide view on 1000 of content gives x
    // = -360.
    view_->setContentOffset(farEnd());
    view_->setTouchEnabled(false);

    int count = spec.places.empty() ? spec.thumbs : int(spec.places.size());
    for (int k = 1; k <= count; ++k) {
        auto thumb = eng::Sprite::create(numbered(spec.thumbImage, k));
        thumb->setAnchorPoint({0.5f, 0});
        if (spec.places.empty()) thumb->setPosition(spec.firstX + spec.stepX * float(k - 1), h / 2 - spec.belowMiddle);
        else thumb->setPosition(spec.places[k - 1].x, h / 2 - spec.places[k - 1].y);
        thumb->setOpacity(LevelScene::kOpacityOpen);
        view_->addChild(thumb.get());
        thumbs_.push_back(thumb.get());
    }
}

void ThumbStrip::intro(eng::Node* lock) {
    // Both callbacks hold `this`, so the strip must outlive the actions on `lock`.
    lock->runAction(eng::Seq(eng::Call([this] { view_->setContentOffsetInDuration({0, 0}, kIntroSeconds); }),
                             eng::Delay(kDragAfter), eng::Call([this] { view_->setTouchEnabled(true); })));
}

eng::Vec2 ThumbStrip::farEnd() const {
    return {view_->getViewSize().width - view_->getContentSize().width, 0};
}

eng::Vec2 ThumbStrip::inView(eng::Vec2 world) const { return view_->convertToNodeSpace(world); }

bool ThumbStrip::inWindow(eng::Vec2 world) const {
    eng::Size size = view_->getViewSize();
    eng::Rect window{view_->getPosition().x, view_->getPosition().y, size.width, size.height};
    return window.containsPoint(panel_->convertToNodeSpace(world));
}

int ThumbStrip::hit(eng::Vec2 world) const {
    // A thumbnail scrolled out of the window keeps its box in the content, so without this test a
    // touch outside the strip could hit it.
    if (!inWindow(world)) return 0;
    eng::Vec2 q = view_->contentPoint(world);
    for (int k = 1; k <= thumbs(); ++k) {
        eng::Sprite* t = thumb(k);
        if (t->getOpacity() == LevelScene::kOpacityOpen && t->getBoundingBox().containsPoint(q)) return k;
    }
    return 0;
}

void ThumbStrip::pop(int k) const {
    if (eng::Sprite* t = thumb(k)) pop(t);
}

void ThumbStrip::pop(eng::Sprite* t) {
    t->runAction(eng::Seq(eng::ScaleTo::create(kPopSeconds, kPopScale), eng::ScaleTo::create(kPopSeconds, 1)));
}

eng::Sprite* ThumbStrip::thumb(int k) const { return level_helpers::at(thumbs_, k); }
