#include "engine/SoftwareRenderer.h"

#include <cmath>

#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/ScrollView.h"

namespace eng {

SoftwareRenderer::SoftwareRenderer() = default;
SoftwareRenderer::~SoftwareRenderer() = default;

void SoftwareRenderer::drawFrame(Scene* scene) {
    auto& director = Director::get();
    int w = int(std::lround(director.getFrameSize().width));
    int h = int(std::lround(director.getFrameSize().height));
    float scale = director.getScaleX();
    if (!frame_ || frame_->width() != w || frame_->height() != h || frame_->unitScale() != scale)
        frame_ = std::make_unique<Canvas>(w, h, scale);
    releaseUnusedTintedCopies();
    frame_->clear({0, 0, 0, 255});
    visit(scene, *frame_, {});
}

void SoftwareRenderer::visit(Node* node, Canvas& canvas, const DrawState& parent) {
    if (!node || !node->isVisible()) return;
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
