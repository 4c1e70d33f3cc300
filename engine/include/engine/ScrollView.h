// A window onto a larger content node. The view is a node of the view's
// size, placed by its anchor (0, 0) like any other node; the content hangs in
// a container inside it, and the content offset is the container's position
// in the view. Offset (0, 0) shows the content's bottom-left corner;
// (0, view - content) on an axis shows its far end.
//
// The finger drags the content along the view's direction while dragging is
// on; on release it coasts to a stop. Drags and coasting keep the offset
// between the content's ends (no bouncing); offsets set by code are taken as
// given. The view's touch listener never swallows, so listeners below it
// still hear the whole touch.
#pragma once

#include "engine/EventDispatcher.h"
#include "engine/Node.h"

namespace eng {

class ScrollView : public Node {
public:
    enum class Direction { Vertical, Horizontal, Both };

    static Ptr<ScrollView> create(Size viewSize, Direction direction = Direction::Vertical);
    ScrollView();
    ~ScrollView() override;

    void setDirection(Direction d) { direction_ = d; }
    Direction getDirection() const { return direction_; }

    // The view's own rectangle; it is also the node's content size.
    void setViewSize(Size size);
    Size getViewSize() const { return Node::getContentSize(); }

    // The size of the content. May change while the view is live; the
    // current offset stays where it is.
    void setContentSize(Size size) override;
    Size getContentSize() const;

    // Content goes into the container: addChild on the view (through a
    // ScrollView pointer) adds to it, as does getContainer()->addChild.
    Node* getContainer() const { return container_.get(); }
    void addChild(Node* child) { container_->addChild(child); }
    void addChild(Node* child, int z) { container_->addChild(child, z); }
    void addChild(Node* child, int z, int tag) { container_->addChild(child, z, tag); }

    Vec2 getContentOffset() const { return container_->getPosition(); }
    // At once, not clamped; stops a running glide and any coasting.
    void setContentOffset(Vec2 offset);
    // A linear glide to `offset`, replacing a running one; 0 s applies at
    // once. It is an action of the container: the director's pause freezes
    // it, and it goes when the view is cleaned up.
    void setContentOffsetInDuration(Vec2 offset, float seconds);

    // Whether the finger drags the content. Switching it off ends a drag in
    // progress and stops coasting.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    bool isDragging() const { return dragging_; }

    // A point of the world in content coordinates: the point in the view's
    // space minus the content offset.
    Vec2 contentPoint(Vec2 worldPoint) const;

    // The renderer clips the view's children to the view rectangle.
    bool clipsToView() const { return true; }
    Rect viewRectInWorld() const;
    // The view rectangle under a node-to-canvas transform (the one the
    // renderer draws this node with).
    Rect viewRectUnder(const Affine& toCanvas) const;

private:
    bool onTouchBegan(Touch* touch);
    void onTouchMoved(Touch* touch);
    void onTouchEnded(Touch* touch);
    void onTouchCancelled(Touch* touch);

    bool movesHorizontally() const { return direction_ != Direction::Vertical; }
    bool movesVertically() const { return direction_ != Direction::Horizontal; }
    // The offset moved between the content's ends on the axes the view moves
    // along.
    Vec2 clampedToEnds(Vec2 offset) const;
    void stopGlide();
    void startCoasting();
    void stopCoasting();
    void coast(float dt);

    Ptr<Node> container_;
    Ptr<Action> glide_;
    Direction direction_ = Direction::Vertical;
    bool touchEnabled_ = true;
    bool dragging_ = false;
    Vec2 velocity_;              // units per 1/60 s frame, of the last move
    uint64_t lastMoveFrame_ = 0;
};

}  // namespace eng
