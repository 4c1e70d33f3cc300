// The renderer of the window and of headless runs: draws the running scene
// into a frame of the director's frame size at the director's scale.
//
// A frame is redrawn only where it changed: the scene's drawing calls are
// recorded first and compared with the last frame's, and the calls that
// differ (moved, recoloured, added, removed, reordered, a picture whose
// pixels changed) mark their old and new pixels, in tiles, as damaged. Only
// the damage is cleared and drawn again; a frame with none is left as it
// was. The result is the same, pixel for pixel, as drawing the whole frame.
#pragma once

#include <memory>
#include <vector>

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

    // Off: every frame is drawn whole (for comparison and benchmarks).
    void setDamageTracking(bool on) { tracking_ = on; }
    // On: every frame is also drawn whole into a second picture and the two
    // are compared; a frame that differs in any pixel logs an error line.
    void setCheckDamage(bool on) { checking_ = on; }
    // Whether the last drawFrame changed any pixel of the frame (nothing
    // needs presenting when it did not).
    bool lastFrameChanged() const { return changed_; }
    // Pixels the last frame redrew (the whole frame for a full redraw).
    long lastRedrawnPixels() const { return redrawn_; }
    // Frames whose damaged and whole drawings differed, while checking.
    int mismatchedFrames() const { return mismatches_; }

    // Draws `node` and its subtree, `parent` being what its parent is drawn
    // with. A hidden node and its subtree draw nothing, and so does the
    // subtree of a node at opacity 0 that cascades it; children at negative
    // z draw before the node's own picture, the others after it. A node's
    // opacity reaches its children only while its cascade switch is on. A
    // scroll view clips its subtree to its view rectangle.
    static void visit(Node* node, Canvas& canvas, const DrawState& parent);

    // Pixels in which two pictures of one size differ; the first one's
    // position in `firstX`, `firstY` (rows top-first). -1 when the sizes differ.
    static long differingPixels(const Canvas& a, const Canvas& b, int* firstX = nullptr, int* firstY = nullptr);

private:
    // The damage between the last frame's calls and `calls`, as boxes of
    // whole tiles; `whole` is set when it covers most of the frame.
    std::vector<PixelBox> damage(const std::vector<DrawOp>& calls, bool& whole) const;
    void drawWhole(Canvas& canvas, const std::vector<DrawOp>& calls);
    void check(Scene* scene);

    std::unique_ptr<Canvas> frame_;
    std::unique_ptr<Canvas> checkFrame_;
    std::vector<DrawOp> lastCalls_;
    bool haveLast_ = false;
    bool tracking_ = true;
    bool checking_ = false;
    bool changed_ = false;
    long redrawn_ = 0;
    int mismatches_ = 0;
};

}  // namespace eng
