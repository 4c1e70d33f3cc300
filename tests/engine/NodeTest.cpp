// Scene graph: drawing order, bounding boxes under the full local transform,
// layers, separate x and y rotation, and conversions between node spaces.
#include "EngineFixture.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Sprite.h"

using namespace eng;

namespace {

// Adds nothing to EngineTest. It gives these tests a suite name of their own, and googletest
// builds a fresh fixture object for each one, so no node or scene is carried over in members.
class NodeTest : public EngineTest {};

// Joins the children's names in the order getChildren returns them and takes that as the drawing
// order. No frame is run first, so the list has to be sorted by the time it is read. With
// one-letter names, a parent drawing b before a gives "ba".
std::string drawOrder(const Node* parent) {
    std::string out;
    for (auto& c : parent->getChildren()) out += c->getName();
    return out;
}

// The boxes come out of float sines, cosines and products, so each side is compared within a
// thousandth of a unit. EXPECT rather than ASSERT lets the later rows of a table run after one
// fails, and what tells which row it was.
void expectRectNear(const Rect& got, const Rect& want, const std::string& what) {
    constexpr float kTol = 1e-3f;
    EXPECT_NEAR(got.origin.x, want.origin.x, kTol) << what;
    EXPECT_NEAR(got.origin.y, want.origin.y, kTol) << what;
    EXPECT_NEAR(got.size.width, want.size.width, kTol) << what;
    EXPECT_NEAR(got.size.height, want.size.height, kTol) << what;
}

void expectPointNear(Vec2 got, Vec2 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
}

// --- drawing order ---

TEST_F(NodeTest, ChildrenDrawByZThenByLastArrival) {
    // Add and SetZ are single calls on the engine. Readd stands for a removal followed by an add,
    // the one step here that takes a node out of the tree for a moment.
    enum Op { Add, SetZ, Readd };
    struct Step {
        char node;
        Op op;
        int z;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        const char* order;
    };
    // Each string is the order after the last step. In the fourth row the adds give b, a, c, since
    // b has the lower z; raising b to 1 puts it behind both nodes already there, so "acb". In the
    // row with negatives d at -50 leads, a and c share -1 and keep their order of arrival, and b
    // at 0 ends, so "dacb".
    const Case cases[] = {
        {"equal z draws in the order added", {{'a', Add, 0}, {'b', Add, 0}, {'c', Add, 0}}, "abc"},
        {"lower z first whatever the order added", {{'a', Add, 3}, {'b', Add, 1}, {'c', Add, 2}}, "bca"},
        {"setting the same z makes the node the newest among its equals",
         {{'a', Add, 0}, {'b', Add, 0}, {'c', Add, 0}, {'a', SetZ, 0}}, "bca"},
        {"moving into a z puts the node after the ones already there",
         {{'a', Add, 1}, {'b', Add, 0}, {'c', Add, 1}, {'b', SetZ, 1}}, "acb"},
        // make-up layers: added at 2, then given 0, 4, 3, 2
        {"added at one z then each given its final z",
         {{'a', Add, 2}, {'b', Add, 2}, {'c', Add, 2}, {'d', Add, 2},
          {'a', SetZ, 0}, {'b', SetZ, 4}, {'c', SetZ, 3}, {'d', SetZ, 2}},
         "adcb"},
        {"negative z first, equal negatives in order of arrival",
         {{'a', Add, -1}, {'b', Add, 0}, {'c', Add, -1}, {'d', Add, -50}}, "dacb"},
        {"removed and added again comes last among its equals",
         {{'a', Add, 0}, {'b', Add, 0}, {'a', Readd, 0}}, "ba"},
    };
    for (auto& c : cases) {
        auto parent = Node::create();
        // The map holds a reference to each node for the whole case. Readd depends on it: between
        // removeFromParent and addChild no parent holds the node, and this reference is what keeps
        // it alive.
        std::map<char, Ptr<Node>> nodes;
        for (auto& s : c.steps) {
            auto& n = nodes[s.node];
            // Looking up a new letter puts an empty Ptr in the map, so the first step that names a
            // node creates it and later steps find the same one. n is a reference into the map,
            // which is why assigning to it stores the node.
            if (!n) {
                n = Node::create();
                n->setName(std::string(1, s.node));
            }
            switch (s.op) {
                case Add: parent->addChild(n, s.z); break;
                case SetZ: n->setLocalZOrder(s.z); break;
                case Readd:
                    n->removeFromParent();
                    parent->addChild(n, s.z);
                    break;
            }
        }
        EXPECT_EQ(drawOrder(parent), c.order) << c.what;
    }
}

TEST_F(NodeTest, MovingAChildHeldOnlyByItsOldParentKeepsItAlive) {
    auto oldParent = Node::create();
    auto newParent = Node::create();
    oldParent->addChild(Node::create(), 0, 7);  // only the tree holds it
    Node* child = oldParent->getChildByTag(7);

    // The child still has a parent here, so one addChild call has to detach it and attach it
    // again. If the old parent's reference went before the new one was taken, the count would
    // reach zero midway and child would point at a destroyed node.
    newParent->addChild(child, 3);

    // Compares addresses before anything reads through child, and stops the test if they differ.
    // Finding the node under 7 also shows that adding it with a z alone leaves its tag as it was.
    ASSERT_EQ(newParent->getChildByTag(7), child);
    EXPECT_EQ(child->getParent(), newParent.get());
    EXPECT_EQ(child->getLocalZOrder(), 3);
    EXPECT_TRUE(oldParent->getChildren().empty());
}

// --- bounding boxes ---

TEST_F(NodeTest, BoundingBoxCarriesTheContentThroughTheLocalTransform) {
    struct Case {
        const char* what;
        Size content;
        Vec2 anchor;
        Vec2 position;
        float scaleX, scaleY, rotation;
        Rect box;
    };
    // Boxes are in the parent's space, y up, and give the upright rectangle around the turned
    // corners. Scaled and rotated: 100 x 40 becomes 200 x 40, a quarter turn makes that 40 x 200,
    // and centred on (200, 300) it starts at (180, 200). Clockwise about the corner: (100, 0) goes
    // to (0, -100) and (0, 40) to (40, 0), so the box starts at (0, -100). At 45 degrees each side
    // is the square's diagonal, 141.4214.
    const Case cases[] = {
        {"centred picture", {100, 40}, {0.5f, 0.5f}, {200, 300}, 1, 1, 0, {150, 280, 100, 40}},
        {"uniform scale about the anchor", {100, 40}, {0.5f, 0.5f}, {200, 300}, 2, 2, 0, {100, 260, 200, 80}},
        {"separate x and y scale", {100, 40}, {0.5f, 0.5f}, {200, 300}, 2, 0.5f, 0, {100, 290, 200, 20}},
        {"mirrored by a negative scale", {100, 40}, {0.5f, 0.5f}, {200, 300}, -1, 1, 0, {150, 280, 100, 40}},
        {"rotated a quarter turn about its centre", {100, 40}, {0.5f, 0.5f}, {200, 300}, 1, 1, 90, {180, 250, 40, 100}},
        {"rotated a quarter turn clockwise about its corner", {100, 40}, {0, 0}, {0, 0}, 1, 1, 90, {0, -100, 40, 100}},
        {"rotated 45 degrees", {100, 100}, {0.5f, 0.5f}, {0, 0}, 1, 1, 45, {-70.7107f, -70.7107f, 141.4214f, 141.4214f}},
        {"scaled and rotated", {100, 40}, {0.5f, 0.5f}, {200, 300}, 2, 1, 90, {180, 200, 40, 200}},
        {"hanging from its top centre", {20, 100}, {0.5f, 1}, {50, 200}, 1, 1, 0, {40, 100, 20, 100}},
        {"hanging from its top centre, half height", {20, 100}, {0.5f, 1}, {50, 200}, 1, 0.5f, 0, {40, 150, 20, 50}},
        {"scale 0 shrinks to the anchor's place", {100, 40}, {0.5f, 0.5f}, {200, 300}, 0, 0, 0, {200, 300, 0, 0}},
    };
    for (auto& c : cases) {
        auto n = Node::create();  // never added anywhere: the box is still there
        n->setContentSize(c.content);
        n->setAnchorPoint(c.anchor);
        n->setPosition(c.position);
        n->setScale(c.scaleX, c.scaleY);
        n->setRotation(c.rotation);
        expectRectNear(n->getBoundingBox(), c.box, c.what);
    }
}

// A node turned by whole quarter turns, as a spin of 360 degrees leaves
// it, is exactly straight or exactly on its side; other angles turn.
TEST_F(NodeTest, WholeQuarterTurnsAreExact) {
    // The expected terms are compared with EXPECT_EQ, without tolerance. A plain float cosine of
    // 90 degrees leaves about -4e-8 instead of 0 and would fail, so whole quarter turns need a
    // path of their own. The last two initialisers of each Affine are not compared.
    struct Case {
        float degrees;
        Affine expected;  // a, b, c, d
    };
    // a and b say where the local x axis lands, c and d where the y axis does. A turn of 90 sends
    // x to (0, -1) and y to (1, 0). Angles outside one turn have to wrap first: 450 is 90 again,
    // and 270 gives the same matrix as -90.
    const Case cases[] = {
        {360, {1, 0, 0, 1, 0, 0}},   {-360, {1, 0, 0, 1, 0, 0}}, {720, {1, 0, 0, 1, 0, 0}},
        {180, {-1, 0, 0, -1, 0, 0}}, {90, {0, -1, 1, 0, 0, 0}},  {-90, {0, 1, -1, 0, 0, 0}},
        {450, {0, -1, 1, 0, 0, 0}},  {270, {0, 1, -1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto n = Node::create();
        n->setRotation(c.degrees);
        Affine t = n->nodeToParentTransform();
        EXPECT_EQ(t.a, c.expected.a) << c.degrees;
        EXPECT_EQ(t.b, c.expected.b) << c.degrees;
        EXPECT_EQ(t.c, c.expected.c) << c.degrees;
        EXPECT_EQ(t.d, c.expected.d) << c.degrees;
    }
    // The counterpart to the exact cases: an angle between quarter turns must not be snapped to
    // one. For 30 degrees a is the cosine, 0.866, and b is minus the sine, -0.5, because positive
    // angles turn clockwise.
    auto n = Node::create();
    n->setRotation(30);
    Affine t = n->nodeToParentTransform();
    EXPECT_NEAR(t.a, 0.8660254f, 1e-6f);
    EXPECT_NEAR(t.b, -0.5f, 1e-6f);
}

TEST_F(NodeTest, HiddenNodeKeepsItsBoundingBox) {
    auto s = Sprite::create();
    s->setContentSize({10, 10});
    s->setPosition(5, 5);
    s->setVisible(false);
    // Being hidden must not empty the box. A sprite is anchored at its centre unless told
    // otherwise, so this one covers 0 to 10 both ways and (0, 0) is its lower left corner, inside
    // because edges count.
    EXPECT_TRUE(s->getBoundingBox().containsPoint({0, 0}));
}

TEST_F(NodeTest, RectangleEdgesCountAsInside) {
    // Spans x 10 to 40 and y 20 to 60, with all four borders inside. The NaN rows fix how the
    // comparisons are phrased: any comparison with NaN is false, so "inside if at least the
    // minimum and at most the maximum" refuses it, while "inside unless below or above" would let
    // it in.
    const Rect box(10, 20, 30, 40);
    struct PointCase {
        Vec2 p;
        bool inside;
    };
    const float nan = std::nanf("");
    const PointCase points[] = {
        {{25, 40}, true},      {{10, 20}, true},      {{40, 60}, true},     {{40, 20}, true},
        {{10, 60}, true},      {{9.99f, 40}, false},  {{40.01f, 40}, false}, {{25, 19.99f}, false},
        {{25, 60.01f}, false}, {{nan, 40}, false},    {{25, nan}, false},
    };
    for (auto& c : points)
        EXPECT_EQ(box.containsPoint(c.p), c.inside) << "(" << c.p.x << ", " << c.p.y << ")";

    // A rectangle without size still holds its one point. The box of a node at scale 0 is of this
    // kind.
    const Rect dot(5, 5, 0, 0);
    EXPECT_TRUE(dot.containsPoint({5, 5}));
    EXPECT_FALSE(dot.containsPoint({5.01f, 5}));

    struct RectCase {
        Rect other;
        bool meets;
    };
    const RectCase rects[] = {
        {{40, 30, 10, 10}, true},     // shares the right edge
        {{0, 60, 10, 5}, true},       // shares the top-left corner
        {{20, 30, 5, 5}, true},       // inside
        {{0, 0, 100, 100}, true},     // around it
        {{40.01f, 30, 10, 10}, false},
        {{10, 60.01f, 10, 10}, false},
        {{nan, nan, nan, nan}, false},
    };
    for (auto& c : rects) {
        EXPECT_EQ(box.intersectsRect(c.other), c.meets) << c.other.origin.x << "," << c.other.origin.y;
        // Asked both ways round, since the answer may not depend on which rectangle is the
        // receiver. That matters most for containment, where neither rectangle has an edge inside
        // the other, and for NaN on either side.
        EXPECT_EQ(c.other.intersectsRect(box), c.meets) << c.other.origin.x << "," << c.other.origin.y;
    }
}

// --- layers ---

TEST_F(NodeTest, LayerIsPlacedByItsLowerLeftCornerAndScaledAboutItsAnchor) {
    // A plain node's position places its anchor; a layer's places its lower left corner, and the
    // anchor is only the fixed point of scale and rotation. Shrunk by half about the centre, (320,
    // 568) stays put and the 320 x 568 box starts at (160, 284). Squashed towards the bottom edge,
    // y stays 20 and just the height halves, to 568.
    struct Case {
        const char* what;
        Vec2 anchor;
        Vec2 position;
        float scaleX, scaleY, rotation;
        Rect box;
    };
    // Layers take the visible size: 640 x 1136 here.
    const Case cases[] = {
        {"unscaled, centre anchor", {0.5f, 0.5f}, {10, 20}, 1, 1, 0, {10, 20, 640, 1136}},
        {"unscaled, anchor off the corner", {0.5f, 0}, {10, 20}, 1, 1, 0, {10, 20, 640, 1136}},
        {"squashed towards its bottom edge", {0.5f, 0}, {10, 20}, 1, 0.5f, 0, {10, 20, 640, 568}},
        {"shrunk about its centre", {0.5f, 0.5f}, {0, 0}, 0.5f, 0.5f, 0, {160, 284, 320, 568}},
        {"grown about its centre", {0.5f, 0.5f}, {0, 0}, 1.5f, 1.5f, 0, {-160, -284, 960, 1704}},
        {"half turn about its centre", {0.5f, 0.5f}, {0, 0}, 1, 1, 180, {0, 0, 640, 1136}},
    };
    for (auto& c : cases) {
        auto layer = Layer::create();
        EXPECT_EQ(layer->getContentSize(), Size(640, 1136)) << c.what;
        layer->setAnchorPoint(c.anchor);
        layer->setPosition(c.position);
        layer->setScale(c.scaleX, c.scaleY);
        layer->setRotation(c.rotation);
        expectRectNear(layer->getBoundingBox(), c.box, c.what);
    }
}

TEST_F(NodeTest, ColourLayerFollowsTheLayerRules) {
    // The fourth colour component becomes the node's opacity. Position and anchor are left at
    // their defaults, so the box further down also fixes those: corner at (0, 0), scaled about the
    // centre.
    auto dim = LayerColor::create({10, 10, 10, 210});
    EXPECT_EQ(dim->getContentSize(), Size(640, 1136));
    EXPECT_EQ(dim->getOpacity(), 210);
    dim->setScale(1.5f);
    expectRectNear(dim->getBoundingBox(), {-160, -284, 960, 1704}, "scaled dim covers the screen");
}

// --- x and y rotation ---

TEST_F(NodeTest, EqualRotationAnglesAreAPlainClockwiseRotation) {
    for (float deg : {30.0f, 90.0f, -45.0f, 180.0f, 270.0f}) {
        auto plain = Node::create();
        plain->setRotation(deg);
        auto separate = Node::create();
        separate->setRotationX(deg);
        separate->setRotationY(deg);
        Affine a = plain->nodeToParentTransform(), b = separate->nodeToParentTransform();
        // Around zero EXPECT_FLOAT_EQ allows next to nothing, four units in the last place. At 90
        // degrees both ways of setting the angle must therefore give the same zero; an exact 0 on
        // one side and -4e-8 on the other would fail.
        EXPECT_FLOAT_EQ(a.a, b.a) << deg;
        EXPECT_FLOAT_EQ(a.b, b.b) << deg;
        EXPECT_FLOAT_EQ(a.c, b.c) << deg;
        EXPECT_FLOAT_EQ(a.d, b.d) << deg;

        // Clockwise positive: the x axis turns towards -y.
        float r = deg * 3.14159265f / 180;
        // The node has no parent and no size, so its origin maps to (0, 0) and its world space is
        // its parent's space. Converting a unit point then gives the turned axis directly.
        expectPointNear(separate->convertToWorldSpace({1, 0}), {std::cos(r), -std::sin(r)},
                        std::to_string(deg) + " x axis");
        expectPointNear(separate->convertToWorldSpace({0, 1}), {std::sin(r), std::cos(r)},
                        std::to_string(deg) + " y axis");
    }
}

TEST_F(NodeTest, RotationXTurnsTheLocalYAxisAndRotationYTheLocalXAxis) {
    struct Case {
        const char* what;
        float rotX, rotY;
        Vec2 xAxis, yAxis;
    };
    // The x angle alone moves the y axis, to (sin, cos), and the y angle alone moves the x axis,
    // to (cos, -sin). So x angle 90 lays the y axis along (1, 0) on top of the untouched x axis,
    // and the node is flattened to a line.
    const Case cases[] = {
        {"x angle 90", 90, 0, {1, 0}, {1, 0}},
        {"x angle -90", -90, 0, {1, 0}, {-1, 0}},
        {"y angle 90", 0, 90, {0, -1}, {0, 1}},
        {"x angle 180 mirrors y", 180, 0, {1, 0}, {0, -1}},
        {"both 90", 90, 90, {0, -1}, {1, 0}},
    };
    for (auto& c : cases) {
        auto n = Node::create();
        n->setRotationX(c.rotX);
        n->setRotationY(c.rotY);
        expectPointNear(n->convertToWorldSpace({1, 0}), c.xAxis, std::string(c.what) + ": x axis");
        expectPointNear(n->convertToWorldSpace({0, 1}), c.yAxis, std::string(c.what) + ": y axis");
    }
}

TEST_F(NodeTest, PageTurnFlipsThePageOverItsTopEdge) {
    // A page hanging from its top centre turned by the x angle alone.
    auto page = Sprite::create();
    page->setContentSize({100, 200});
    page->setAnchorPoint({0.5f, 1});
    page->setPosition(300, 500);

    // At -90 the local y axis points to (-1, 0), so height turns into a shift to the right for
    // points under the anchor (50, 200). The top edge stays at x 250 to 350, the bottom edge moves
    // 200 to the right, to 450 to 550, and everything is on y 500: 300 wide, 0 high.
    page->setRotationX(-90);
    expectRectNear(page->getBoundingBox(), {250, 500, 300, 0}, "at -90 it lies on the line of its top edge");

    page->setRotationX(-180);
    expectRectNear(page->getBoundingBox(), {250, 500, 100, 200}, "at -180 it lies mirrored above that edge");
    expectPointNear(page->convertToWorldSpace({50, 0}), {300, 700}, "its bottom centre is now on top");
}

// --- conversions ---

TEST_F(NodeTest, ConversionsGoThroughEveryScaledAncestor) {
    auto scene = runEmptyScene();
    auto outer = Node::create();
    outer->setPosition(100, 50);
    outer->setScale(2);
    auto inner = Node::create();
    inner->setPosition(10, 10);
    inner->setScale(0.5f, 0.25f);
    auto leaf = Sprite::create();
    leaf->setContentSize({40, 40});
    leaf->setPosition(20, 20);
    leaf->setRotation(90);
    scene->addChild(outer);
    outer->addChild(inner);
    inner->addChild(leaf);

    struct Case {
        const Node* node;
        Vec2 local, world;
    };
    // Each value is traced outwards. For inner, (4, 8) scales to (2, 2), moves to (12, 12) in
    // outer, doubles to (24, 24) and ends at (124, 74). For the leaf's right-middle, 20 to the
    // right of the centre becomes 20 down, so (20, 0) in inner, (20, 10) in outer and (140, 70) in
    // the world.
    const Case cases[] = {
        {outer, {4, 6}, {108, 62}},
        {inner, {4, 8}, {124, 74}},
        // the leaf's centre (20, 20) sits at (20, 20) in inner, whatever its rotation
        {leaf, {20, 20}, {140, 80}},
        // the leaf's right-middle turns to below the centre
        {leaf, {40, 20}, {140, 70}},
    };
    // Each pair is checked in both directions, so the inverse has to undo the unequal x and y
    // scales and the rotation in the reverse order, not merely invert them one node at a time in
    // the same order.
    for (auto& c : cases) {
        expectPointNear(c.node->convertToWorldSpace(c.local), c.world, "to world");
        expectPointNear(c.node->convertToNodeSpace(c.world), c.local, "to node");
    }
}

TEST_F(NodeTest, ConversionUndoesTheBannerSquash) {
    auto scene = runEmptyScene();
    auto level = Layer::create();
    level->setAnchorPoint({0.5f, 0});
    level->setScaleY(0.5f);
    scene->addChild(level);
    auto gameLayer = Layer::create();
    gameLayer->setPosition(0, 40);
    level->addChild(gameLayer);

    // The level scales about its bottom edge, so a screen height of 100 is 100 / 0.5 = 200 inside
    // it and x is unchanged. The game layer starts 40 higher in the level's own units, which
    // leaves 160.
    expectPointNear(level->convertToNodeSpace({100, 100}), {100, 200}, "level layer");
    expectPointNear(gameLayer->convertToNodeSpace({100, 100}), {100, 160}, "game layer inside it");
    expectPointNear(gameLayer->convertToWorldSpace({100, 160}), {100, 100}, "back to the screen");
}

TEST_F(NodeTest, ConversionThroughScaleZeroHitsNothing) {
    auto scene = runEmptyScene();
    auto popup = Layer::create();
    popup->setScale(0);
    scene->addChild(popup);
    auto button = Sprite::create();
    button->setContentSize({100, 100});
    button->setPosition(320, 568);
    popup->addChild(button);

    // Large enough to hold any coordinate a game would use, so a converted point outside it can't
    // hit anything. That rules out falling back to (0, 0) when the matrix has no inverse.
    const Rect everything(-1e9f, -1e9f, 2e9f, 2e9f);
    // Checks both the node scaled to zero and a child whose own transform is fine but whose chain
    // passes through it. The casts give the list a single element type. The point converted is the
    // button's own position, so handing the input back unchanged would count as a hit.
    for (const Node* n : {static_cast<const Node*>(popup.get()), static_cast<const Node*>(button.get())}) {
        Vec2 p = n->convertToNodeSpace({320, 568});
        EXPECT_FALSE(everything.containsPoint(p));
        EXPECT_FALSE(button->getBoundingBox().containsPoint(p));
        Rect mapped = n->worldToNodeTransform().applyToRect({300, 500, 40, 40});
        EXPECT_FALSE(everything.intersectsRect(mapped));
    }
    // Only one axis at zero is just as singular.
    popup->setScale(1, 0);
    EXPECT_FALSE(everything.containsPoint(button->convertToNodeSpace({320, 568})));
}

}  // namespace
