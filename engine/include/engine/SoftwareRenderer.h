// The renderer of the window and of headless runs: draws the running scene
// into a frame of the director's frame size at the director's scale.
//
// A frame is redrawn only where it changed: the scene's drawing calls are
// recorded first and compared with the last frame's, and the calls that
// differ (moved, recoloured, added, removed, reordered, a picture whose
// pixels changed) mark their old and new pixels, in tiles, as damaged. Only
// the damage is drawn again; a frame with none is left as it was.
//
// Most of a screen is layers that stay put under a few things that keep
// changing (particles, a held tool, a slide). The calls beneath the lowest
// node that keeps changing are kept flattened in a picture of their own,
// the backdrop, itself brought up to date only where its calls changed; the
// damage then costs one copy from the backdrop and the calls above it.
// While a frame-sized layer keeps changing over calls that change only here
// and there (a popup's dimming layer sliding or fading in over the level's
// particles), the calls under it are kept flattened too, in the underlay,
// brought up to date only where they changed: the frame is then one copy
// from it and the layer with what lies over it. And while still layers over
// most of the frame lie above the backdrop (a stage over a sparkle, under
// bursts of particles), each tile keeps a copy of what lies under the calls
// that change there, and a tile whose changes all lie above its copy is
// drawn from the copy and the calls above it.
// The result is the same, pixel for pixel, as drawing the whole frame.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/Canvas.h"
#include "engine/Renderer.h"
#include "engine/UnderCopies.h"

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
    // How many of the last frame's calls were drawn from the backdrop.
    size_t lastBackdropCalls() const { return backdropCalls_; }
    // How many of the last frame's calls were drawn from the underlay (0:
    // it was not drawn from).
    size_t lastUnderlayCalls() const { return underlayDrawn_; }
    // Pixels of the backdrop (and the underlay) the last frame drew or copied again.
    long lastBackdropRedrawnPixels() const { return backdropRedrawn_; }
    // Damaged tiles the last frame drew from their kept copies of what lies
    // under the calls that changed there.
    size_t lastTilesFromCopies() const { return tilesFromCopies_; }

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
    struct Matching;
    class TileMask;
    struct TileRun {
        int y, x0, x1;
    };
    // Which of this frame's calls are the last frame's, unchanged.
    Matching match(const std::vector<DrawOp>& calls, const std::vector<size_t>& hashes) const;
    // Notes which nodes changed this frame; returns how many leading calls
    // come from nodes that have not kept changing (the backdrop's calls).
    // `hiddenBy`: per tile, the last of this frame's calls that hides all of it.
    size_t settledCalls(const std::vector<DrawOp>& calls, const Matching& m, const TileMask& tiles,
                        const std::vector<int>& hiddenBy);
    // Brings the backdrop to this frame's first `count` calls.
    void updateBackdrop(const std::vector<DrawOp>& calls, const Matching* m, size_t count,
                        const std::vector<int>& hiddenBy);
    // Draws the backdrop's `count` calls again in `boxes` (whole tiles),
    // which are then up to date.
    void redrawBackdrop(const std::vector<DrawOp>& calls, size_t count, const std::vector<PixelBox>& boxes);
    // The whole tiles that `staleTiles` marks out of date within `boxes`, as
    // boxes (the whole frame when they cover most of it).
    std::vector<PixelBox> staleParts(const std::vector<uint8_t>& staleTiles, const std::vector<PixelBox>& boxes) const;
    // Marks the tiles of `boxes` (whole tiles) up to date.
    void markUpToDate(std::vector<uint8_t>& staleTiles, const std::vector<PixelBox>& boxes) const;
    // Brings the backdrop up to date where `boxes` need it.
    void refreshBackdrop(const std::vector<DrawOp>& calls, size_t count, const std::vector<PixelBox>& boxes);
    void markStale(const PixelBox& b);
    // Adds `mark` to the tiles of `b` in `stale` (a flag or bits a tile).
    void markStale(const PixelBox& b, std::vector<uint8_t>& stale, uint8_t mark = 1);
    // The first call above the backdrop's `settled` ones that is a layer
    // over most of the frame and keeps changing, moved or faded rather than
    // drawn into if there is one; 0 when there is none.
    size_t changingLayer(const std::vector<DrawOp>& calls, size_t settled, const Matching& m);
    // Notes where the underlay's calls, now the first `count` (0: none),
    // differ from those it holds.
    void trackUnderlay(const std::vector<DrawOp>& calls, const Matching* m, size_t count);
    // Whether drawing this frame's damage (`boxes`, or all of it when
    // `whole`) from the underlay costs less than drawing its calls above
    // the backdrop again.
    bool underlayPays(const std::vector<DrawOp>& calls, size_t settled, const std::vector<PixelBox>& boxes,
                      bool whole) const;
    // Brings the underlay up to date where `boxes` need it: the backdrop
    // there and the calls from `settled` up to its own, but for the tiles
    // one of those hides all of (`hiddenBy`, as for the frame).
    void refreshUnderlay(const std::vector<DrawOp>& calls, size_t settled, const std::vector<PixelBox>& boxes,
                         const std::vector<int>& hiddenBy);
    // Which damaged tiles (`boxes`) start from their kept copies rather than
    // from call `first`, and where copies are taken (`runStart[i]`: the
    // first of the changed calls in a row up to call i), for `drawAbove`.
    struct CopyPlan;
    void planCopies(const std::vector<DrawOp>& calls, size_t first, const std::vector<PixelBox>& boxes,
                    const std::vector<int>& hiddenBy, const std::vector<int>& runStart, CopyPlan& plan);
    // Draws the calls from `first` on within the frame's limit, bringing in
    // the planned tiles from their copies and taking copies as planned.
    void drawAbove(const std::vector<DrawOp>& calls, size_t first, const CopyPlan* plan, const TileMask& tiles,
                   const std::vector<int>& hiddenBy);
    void drawWhole(Canvas& canvas, const std::vector<DrawOp>& calls);
    void check(Scene* scene);

    // Of each node that made calls: the last frame it changed in, and until
    // which frame it counts as changing.
    struct OwnerHistory {
        uint64_t lastChange = 0, changingUntil = 0, lastSeen = 0;
    };

    std::unique_ptr<Canvas> frame_;
    std::unique_ptr<Canvas> backdrop_;
    // Per tile of the backdrop, 1 where it is out of date: drawn again only
    // when a frame copies from it there.
    std::vector<uint8_t> staleTiles_;
    // The first `underlayCalls_` calls flattened (the backdrop's and those
    // up to a changing frame-sized layer), and per tile, 1 where it is out
    // of date.
    std::unique_ptr<Canvas> underlay_;
    std::vector<uint8_t> underlayStale_;
    // Per tile, where its calls changed this frame: kChanged, with
    // kChangedAgain too where a node that keeps changing changed it.
    static constexpr uint8_t kChanged = 1, kChangedAgain = 3;
    std::vector<uint8_t> underlayChanged_;
    size_t underlayCalls_ = 0;
    size_t underlayDrawn_ = 0;
    // Per tile, what the frame's first calls draw there, kept while those
    // calls stay as they were (see UnderCopies).
    std::unique_ptr<Canvas> under_;
    UnderCopies underCopies_;
    size_t tilesFromCopies_ = 0;
    std::unique_ptr<Canvas> checkFrame_;
    std::vector<DrawOp> lastCalls_;
    std::vector<size_t> lastHashes_;  // each of the last frame's calls' `hash()`
    // Per tile of the last frame, the last of its calls that hid all of it,
    // and each call's hidden tiles as runs (y, x0, x1).
    std::vector<int> lastHiddenBy_;
    // This frame's, while it is drawn: what the backdrop's calls hide of
    // each other when it is drawn again, and which calls hide anything.
    const std::vector<int>* hiddenBy_ = nullptr;
    const std::vector<std::vector<TileRun>>* hiding_ = nullptr;
    std::vector<std::vector<TileRun>> lastHiding_;
    size_t lastBackdropCalls_ = 0;
    std::unordered_map<uintptr_t, OwnerHistory> owners_;
    uint64_t frameIndex_ = 0;
    size_t backdropCalls_ = 0;
    bool haveLast_ = false;
    bool tracking_ = true;
    bool checking_ = false;
    bool changed_ = false;
    long redrawn_ = 0;
    long backdropRedrawn_ = 0;
    int mismatches_ = 0;
};

}  // namespace eng
