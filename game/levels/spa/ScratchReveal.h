// The scratch-off reveal: the tool's current look is photographed into a
// texture over the figure, the new look goes beneath, and the finger erases
// the photograph along its path with "Sv_Brush.png" stamps.
#pragma once

#include <functional>
#include <vector>

#include "engine/Node.h"
#include "engine/RenderTexture.h"
#include "engine/Types.h"

class ScratchReveal {
public:
    // The texture covers the content of `gameLayer` and sits in it at `z`.
    ScratchReveal(eng::Node* gameLayer, int z);
    ScratchReveal(const ScratchReveal&) = delete;
    ScratchReveal& operator=(const ScratchReveal&) = delete;

    // The snapshot: `before` drawn in order with their own transforms (a
    // hidden node draws nothing), then `reveal` (show the new look beneath,
    // or hide the cover). Sets snapshotTaken.
    void VisitMask(const std::vector<eng::Node*>& before, const std::function<void()>& reveal);
    // The finger went down at p (content-layer space): the next stroke
    // starts there.
    void startStroke(eng::Vec2 p);
    // One erase stroke to p; returns the stamps drawn. brushLast becomes p
    // whether or not anything was drawn.
    int BrushStroke(eng::Vec2 p, eng::Vec2 offset);
    // The finished tool leaves its revealed look: the photograph goes.
    void clear();

    // One stamp per whole unit of the stroke from `last` to `cur`, the first
    // at last + offset; none for a stroke of 2 units or less.
    static std::vector<eng::Vec2> stampPoints(eng::Vec2 last, eng::Vec2 cur, eng::Vec2 offset);

    bool snapshotTaken = false;
    eng::Vec2 brushLast, brushCur;

    eng::RenderTexture* maskTexture() const { return mask_.get(); }

private:
    // Off-screen drawing happens at the scene's natural vertical scale; the
    // ad scale goes back on after it.
    void unsquashScene();
    void restoreAdScale();

    eng::Node* gameLayer_;
    eng::Ptr<eng::RenderTexture> mask_;  // held for the scene's life
};
