// The renderer of the window and of headless runs: draws the running scene
// into a frame of the director's frame size at the director's scale.
#pragma once

#include <memory>

#include "engine/Canvas.h"
#include "engine/Renderer.h"

namespace eng {

class Node;

class SoftwareRenderer : public Renderer {
public:
    SoftwareRenderer();
    ~SoftwareRenderer() override;

    void drawFrame(Scene* scene) override;
    // The last frame drawn; nullptr before the first.
    const Canvas* frame() const { return frame_.get(); }

    // Draws `node` and its subtree, `parent` being what its parent is drawn
    // with. A hidden node and its subtree draw nothing; children at negative
    // z draw before the node's own picture, the others after it. A node's
    // opacity reaches its children only while its cascade switch is on. A
    // scroll view clips its subtree to its view rectangle.
    static void visit(Node* node, Canvas& canvas, const DrawState& parent);

private:
    std::unique_ptr<Canvas> frame_;
};

}  // namespace eng
