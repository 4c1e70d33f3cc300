// The retained scene graph. A node has a place in its parent (position,
// anchor, content size, scale, rotation), drawing state (visibility, opacity,
// colour) and game state the game keeps in it (tag, name, opacity read back
// exactly). Children are owned by their parent.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Ref.h"
#include "engine/Types.h"

namespace eng {

class Action;
class Scene;
class Canvas;
struct DrawState;

inline constexpr int kNoTag = -1;

class Node : public Ref {
public:
    static Ptr<Node> create();
    Node();
    ~Node() override;

    // --- tree ---
    void addChild(Node* child);
    void addChild(Node* child, int z);
    void addChild(Node* child, int z, int tag);
    void removeChild(Node* child, bool cleanup = true);
    void removeFromParent();
    void removeFromParentAndCleanup(bool cleanup);
    void removeAllChildren();
    Node* getParent() const { return parent_; }
    // Children in drawing order: ascending z, equal z in order of arrival.
    const std::vector<Ptr<Node>>& getChildren() const;
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    Scene* getScene() const;

    // Every z set, even to the value the node already has, makes the node
    // the newest arrival among its equals.
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return z_; }

    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::string& getName() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // --- placement ---
    void setPosition(Vec2 p) { position_ = p; }
    void setPosition(float x, float y) { position_ = {x, y}; }
    Vec2 getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { position_.x = x; }
    void setPositionY(float y) { position_.y = y; }

    void setAnchorPoint(Vec2 a) { anchor_ = a; }
    Vec2 getAnchorPoint() const { return anchor_; }
    Vec2 getAnchorPointInPoints() const { return {anchor_.x * size_.width, anchor_.y * size_.height}; }

    virtual void setContentSize(Size s) { size_ = s; }
    Size getContentSize() const { return size_; }

    void setScale(float s) { scaleX_ = scaleY_ = s; }
    void setScale(float sx, float sy) { scaleX_ = sx; scaleY_ = sy; }
    void setScaleX(float s) { scaleX_ = s; }
    void setScaleY(float s) { scaleY_ = s; }
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }

    // Degrees, clockwise positive. The x angle turns the node's local y axis,
    // the y angle its local x axis; equal angles are a plain rotation.
    void setRotation(float deg) { rotationX_ = rotationY_ = deg; }
    float getRotation() const { return rotationX_; }
    void setRotationX(float deg) { rotationX_ = deg; }
    void setRotationY(float deg) { rotationY_ = deg; }
    float getRotationX() const { return rotationX_; }
    float getRotationY() const { return rotationY_; }

    // Layers and scenes are placed by their lower-left corner whatever their
    // anchor; the anchor stays the pivot of scale and rotation.
    void setIgnoreAnchorPointForPosition(bool v) { ignoreAnchorForPosition_ = v; }
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchorForPosition_; }

    // --- drawing state ---
    void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    // The value set reads back exactly: the game keeps state in it.
    void setOpacity(int o) { opacity_ = o < 0 ? 0 : (o > 255 ? 255 : o); }
    int getOpacity() const { return opacity_; }
    // Whether this node's opacity multiplies into its children's drawing.
    void setCascadeOpacityEnabled(bool v) { cascadeOpacity_ = v; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    void setColor(Color3B c) { color_ = c; }
    Color3B getColor() const { return color_; }

    // --- geometry ---
    Affine nodeToParentTransform() const;
    Affine nodeToWorldTransform() const;
    Affine worldToNodeTransform() const;
    // The axis-aligned box, in the parent's space, of the content rectangle.
    Rect getBoundingBox() const;
    Vec2 convertToNodeSpace(Vec2 world) const;
    Vec2 convertToWorldSpace(Vec2 local) const;
    // Engine coordinates of a point of the view (pixels, top-left origin),
    // then into this node's space.
    Vec2 convertViewToNodeSpace(Vec2 viewPixels) const;

    // --- actions ---
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    // Counts every action from runAction until its last step (a trailing
    // callback included) has run; frozen actions still count.
    int getNumberOfRunningActions() const;

    // --- schedules (keyed; scheduling a key again replaces it) ---
    using TimerFn = std::function<void(float)>;
    void scheduleOnce(TimerFn fn, float delay, const std::string& key);
    // First call one interval after scheduling, then every interval.
    void schedule(TimerFn fn, float interval, const std::string& key);
    // `repeat` extra calls after the first (kRepeatForever for no end);
    // the first call comes `delay` after scheduling.
    void schedule(TimerFn fn, float interval, unsigned repeat, float delay, const std::string& key);
    // Every frame, with the frame's time.
    void scheduleUpdate(TimerFn fn, const std::string& key = "update");
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;

    // --- lifetime in the running scene ---
    bool isRunning() const { return running_; }
    virtual void onEnter();
    virtual void onExit();
    // Stops this node's actions, schedules and listeners, and its children's.
    virtual void cleanup();

    // Drawing of the node's own picture (children are drawn by the visit).
    virtual void draw(Canvas& canvas, const DrawState& state) {}

    // Ordering stamp used for drawing and input priority.
    uint64_t arrival() const { return arrival_; }

protected:
    void sortChildrenIfNeeded() const;

private:
    friend class ActionManager;
    friend class Scheduler;
    friend class EventDispatcher;

    Node* parent_ = nullptr;
    mutable std::vector<Ptr<Node>> children_;
    mutable bool childrenDirty_ = false;
    int z_ = 0;
    uint64_t arrival_ = 0;
    int tag_ = kNoTag;
    std::string name_;

    Vec2 position_;
    Vec2 anchor_{0, 0};
    Size size_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotationX_ = 0, rotationY_ = 0;
    bool ignoreAnchorForPosition_ = false;

    bool visible_ = true;
    int opacity_ = 255;
    bool cascadeOpacity_ = false;
    Color3B color_;

    bool running_ = false;
    void* actionEntry_ = nullptr;  // owned by the action manager
};

inline constexpr unsigned kRepeatForever = 0xffffffffu;

// A scene: the root of a tree the director runs. Placed like a layer.
class Scene : public Node {
public:
    static Ptr<Scene> create();
    Scene();
    // The name the event log gives the scene: its first child's name (the
    // screen layer's class name), else its own.
    std::string screenName() const;
};

// A layer fills the visible area and is placed by its lower-left corner.
class Layer : public Node {
public:
    static Ptr<Layer> create();
    Layer();
};

// A solid colour rectangle of the layer's size.
class LayerColor : public Layer {
public:
    static Ptr<LayerColor> create(Color4B color);
    static Ptr<LayerColor> create(Color4B color, float width, float height);
    explicit LayerColor(Color4B color);
    void draw(Canvas& canvas, const DrawState& state) override;
};

}  // namespace eng
