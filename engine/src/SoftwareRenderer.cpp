#include "engine/SoftwareRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/ScrollView.h"
#include "engine/Trace.h"

namespace eng {

namespace {

// Damage is kept in square tiles of this many pixels: a few large boxes
// clip faster than many small ones.
constexpr int kTile = 16;
// Above this share of the frame damaged, drawing it whole is cheaper than
// clipping every call.
constexpr double kWholeShare = 0.7;

const Color4B kBackground{0, 0, 0, 255};

// Whether a call paints every pixel of the canvas opaquely, so what lies
// under it never shows.
bool coversOpaquely(const DrawOp& d, const PixelBox& whole) {
    if (d.box != whole || d.op != BlendOp::Over || !(d.alpha >= 1)) return false;
    if (d.transform.b != 0 || d.transform.c != 0) return false;
    if (d.kind == DrawOp::Kind::Fill) return d.color.a == 255;
    return d.kind == DrawOp::Kind::Texture && d.texture && d.texture->isOpaque();
}

// The indices of a longest strictly increasing subsequence of `values`
// (entries of -1 never take part), as flags.
std::vector<bool> longestIncreasing(const std::vector<int>& values) {
    std::vector<int> tailValue, tailIndex, previous(values.size(), -1);
    for (size_t i = 0; i < values.size(); ++i) {
        int v = values[i];
        if (v < 0) continue;
        size_t at = size_t(std::lower_bound(tailValue.begin(), tailValue.end(), v) - tailValue.begin());
        previous[i] = at > 0 ? tailIndex[at - 1] : -1;
        if (at == tailValue.size()) {
            tailValue.push_back(v);
            tailIndex.push_back(int(i));
        } else {
            tailValue[at] = v;
            tailIndex[at] = int(i);
        }
    }
    std::vector<bool> kept(values.size(), false);
    for (int i = tailIndex.empty() ? -1 : tailIndex.back(); i >= 0; i = previous[size_t(i)]) kept[size_t(i)] = true;
    return kept;
}

}  // namespace

SoftwareRenderer::SoftwareRenderer() = default;
SoftwareRenderer::~SoftwareRenderer() = default;

std::vector<PixelBox> SoftwareRenderer::damage(const std::vector<DrawOp>& calls, bool& whole) const {
    whole = false;
    // Each new call takes the first unused identical call of the last frame;
    // of those pairs, the longest run in the same order stays as it was.
    std::unordered_map<size_t, std::vector<int>> lastByHash;
    for (size_t i = 0; i < lastCalls_.size(); ++i) lastByHash[lastCalls_[i].hash()].push_back(int(i));
    std::vector<int> matched(calls.size(), -1);
    std::vector<bool> taken(lastCalls_.size(), false);
    for (size_t i = 0; i < calls.size(); ++i) {
        auto it = lastByHash.find(calls[i].hash());
        if (it == lastByHash.end()) continue;
        for (int k : it->second)
            if (!taken[size_t(k)] && lastCalls_[size_t(k)].sameDrawing(calls[i])) {
                matched[i] = k;
                taken[size_t(k)] = true;
                break;
            }
    }
    // A call left over that draws a newer version of a picture a left-over
    // call of the last frame drew, the same way, changed only where the
    // picture did (a render texture drawn into).
    std::vector<bool> newerPixels(calls.size(), false);
    std::unordered_map<size_t, std::vector<int>> lastByPlace;
    for (size_t i = 0; i < lastCalls_.size(); ++i)
        if (!taken[i] && lastCalls_[i].kind != DrawOp::Kind::Fill) lastByPlace[lastCalls_[i].hash(false)].push_back(int(i));
    for (size_t i = 0; i < calls.size() && !lastByPlace.empty(); ++i) {
        if (matched[i] >= 0 || !calls[i].texture) continue;
        auto it = lastByPlace.find(calls[i].hash(false));
        if (it == lastByPlace.end()) continue;
        for (int k : it->second)
            if (!taken[size_t(k)] && calls[i].sameButPixels(lastCalls_[size_t(k)])) {
                matched[i] = k;
                taken[size_t(k)] = true;
                newerPixels[i] = true;
                break;
            }
    }
    std::vector<bool> kept = longestIncreasing(matched);
    std::vector<bool> lastKept(lastCalls_.size(), false);
    for (size_t i = 0; i < calls.size(); ++i)
        if (kept[i]) lastKept[size_t(matched[i])] = true;

    const int w = frame_->width(), h = frame_->height();
    const int columns = (w + kTile - 1) / kTile, rows = (h + kTile - 1) / kTile;
    std::vector<uint8_t> tiles(size_t(columns) * size_t(rows), 0);
    auto mark = [&](const PixelBox& b) {
        int x0 = std::max(b.x0, 0) / kTile, x1 = (std::min(b.x1, w) + kTile - 1) / kTile;
        int y0 = std::max(b.y0, 0) / kTile, y1 = (std::min(b.y1, h) + kTile - 1) / kTile;
        for (int y = y0; y < y1; ++y)
            std::fill(tiles.begin() + y * columns + x0, tiles.begin() + y * columns + std::max(x0, x1), uint8_t(1));
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        if (!kept[i]) mark(calls[i].box);
        else if (newerPixels[i])
            mark(frame_->pixelsFor(calls[i], calls[i].texture->changedSince(lastCalls_[size_t(matched[i])].textureVersion)));
    }
    for (size_t i = 0; i < lastCalls_.size(); ++i)
        if (!lastKept[i]) mark(lastCalls_[i].box);

    // Each patch of touching tiles becomes its bounding box, and boxes that
    // overlap merge: a few large boxes clip every call far faster than many
    // small ones, and redrawing a pixel that did not change is harmless.
    std::vector<PixelBox> boxes;
    std::vector<int> pending;
    for (int start = 0; start < columns * rows; ++start) {
        if (tiles[size_t(start)] != 1) continue;
        PixelBox b{start % columns, start / columns, start % columns + 1, start / columns + 1};
        tiles[size_t(start)] = 2;
        pending.assign(1, start);
        while (!pending.empty()) {
            int t = pending.back();
            pending.pop_back();
            int x = t % columns, y = t / columns;
            b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x + 1), std::max(b.y1, y + 1)};
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= columns || ny >= rows) continue;
                    uint8_t& n = tiles[size_t(ny * columns + nx)];
                    if (n != 1) continue;
                    n = 2;
                    pending.push_back(ny * columns + nx);
                }
        }
        boxes.push_back(b);
    }
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < boxes.size() && !merged; ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const PixelBox &a = boxes[i], &b = boxes[j];
                if (a.x0 >= b.x1 || b.x0 >= a.x1 || a.y0 >= b.y1 || b.y0 >= a.y1) continue;
                boxes[i] = {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
                boxes.erase(boxes.begin() + long(j));
                merged = true;
                break;
            }
    }
    long area = 0;
    for (PixelBox& b : boxes) {
        b = {b.x0 * kTile, b.y0 * kTile, std::min(b.x1 * kTile, w), std::min(b.y1 * kTile, h)};
        area += long(b.width()) * b.height();
    }
    if (double(area) >= kWholeShare * double(w) * double(h)) {
        whole = true;
        return {};
    }
    return boxes;
}

void SoftwareRenderer::drawWhole(Canvas& canvas, const std::vector<DrawOp>& calls) {
    PixelBox all{0, 0, canvas.width(), canvas.height()};
    if (calls.empty() || !coversOpaquely(calls.front(), all)) canvas.clear(kBackground);
    for (const DrawOp& d : calls) canvas.replay(d);
}

void SoftwareRenderer::drawFrame(Scene* scene) {
    auto& director = Director::get();
    int w = int(std::lround(director.getFrameSize().width));
    int h = int(std::lround(director.getFrameSize().height));
    float scale = director.getScaleX();
    if (!frame_ || frame_->width() != w || frame_->height() != h || frame_->unitScale() != scale) {
        frame_ = std::make_unique<Canvas>(w, h, scale);
        haveLast_ = false;
    }
    releaseUnusedTintedCopies();

    std::vector<DrawOp> calls;
    frame_->record(&calls);
    visit(scene, *frame_, {});
    frame_->record(nullptr);

    const PixelBox all{0, 0, w, h};
    bool whole = !tracking_ || !haveLast_;
    std::vector<PixelBox> boxes;
    if (!whole) boxes = damage(calls, whole);
    if (whole) {
        drawWhole(*frame_, calls);
        changed_ = true;
        redrawn_ = long(w) * h;
    } else if (boxes.empty()) {
        changed_ = false;
        redrawn_ = 0;
    } else {
        frame_->limitTo(&boxes);
        bool covered = !calls.empty() && coversOpaquely(calls.front(), all);
        redrawn_ = 0;
        for (const PixelBox& b : boxes) {
            if (!covered) frame_->fill(b, kBackground);
            redrawn_ += long(b.width()) * b.height();
        }
        for (const DrawOp& d : calls) frame_->replay(d);
        frame_->limitTo(nullptr);
        changed_ = true;
    }

    // What is kept must not hold the pictures; the next frame hears of
    // their changes from here on.
    for (DrawOp& d : calls) {
        if (d.texture) d.texture->endChangeSpan();
        d.texture = nullptr;
    }
    lastCalls_ = std::move(calls);
    haveLast_ = true;
    if (checking_) check(scene);
}

void SoftwareRenderer::check(Scene* scene) {
    if (!checkFrame_ || checkFrame_->width() != frame_->width() || checkFrame_->height() != frame_->height() ||
        checkFrame_->unitScale() != frame_->unitScale())
        checkFrame_ = std::make_unique<Canvas>(frame_->width(), frame_->height(), frame_->unitScale());
    checkFrame_->clear(kBackground);
    visit(scene, *checkFrame_, {});
    int x = 0, y = 0;
    long differing = differingPixels(*frame_, *checkFrame_, &x, &y);
    if (differing == 0) return;
    ++mismatches_;
    trace::error("damage check: frame " + std::to_string(Director::get().frameCount()) + " differs from a whole redraw in " +
                 std::to_string(differing) + " pixels, the first at (" + std::to_string(x) + ", " +
                 std::to_string(y) + ")");
}

long SoftwareRenderer::differingPixels(const Canvas& a, const Canvas& b, int* firstX, int* firstY) {
    if (a.width() != b.width() || a.height() != b.height()) return -1;
    long n = 0;
    const size_t count = size_t(a.width()) * size_t(a.height());
    for (size_t i = 0; i < count; ++i)
        if (a.pixels()[i] != b.pixels()[i]) {
            if (n == 0 && firstX) *firstX = int(i % size_t(a.width()));
            if (n == 0 && firstY) *firstY = int(i / size_t(a.width()));
            ++n;
        }
    return n;
}

void SoftwareRenderer::visit(Node* node, Canvas& canvas, const DrawState& parent) {
    if (!node || !node->isVisible()) return;
    // Everything under a node faded out to nothing that passes its opacity on
    // would be drawn at opacity 0.
    if (node->isCascadeOpacityEnabled() && node->getOpacity() == 0) return;
    DrawState own{parent.transform * node->nodeToParentTransform(), parent.parentOpacity};
    DrawState forChildren{own.transform, 1};
    if (node->isCascadeOpacityEnabled()) forChildren.parentOpacity = parent.parentOpacity * node->getOpacity() / 255.0f;

    // By index: a draw hook must not change the tree, but if one does this
    // still never reads past the end.
    const auto& children = node->getChildren();
    auto* view = dynamic_cast<ScrollView*>(node);
    bool clipped = view && view->clipsToView();
    if (clipped) canvas.pushClip(view->viewRectUnder(own.transform));
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) visit(children[i].get(), canvas, forChildren);
    node->draw(canvas, own);
    for (; i < children.size(); ++i) visit(children[i].get(), canvas, forChildren);
    if (clipped) canvas.popClip();
}

}  // namespace eng
