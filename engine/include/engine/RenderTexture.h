// An off-screen picture that node trees are drawn into, shown in the scene
// as a sprite centred on its position and saved as PNG. One texel per
// design unit; texel (x, y), y up, shows at the parent's point (x, y) when
// the texture sits at (width/2, height/2). Contents stay premultiplied.
#pragma once

#include <string>

#include "engine/Canvas.h"
#include "engine/Node.h"

namespace eng {

class RenderTexture : public Node {
public:
    // width x height design units, transparent.
    static Ptr<RenderTexture> create(int width, int height);
    RenderTexture(int width, int height);

    // Colours are 0..1, straight alpha.
    void clear(float r, float g, float b, float a);
    void beginWithClear(float r, float g, float b, float a);
    // Drawing is immediate, so begin and end only frame a batch of visits;
    // after end() the contents are final.
    void begin();
    void end();
    // Draws `node` and its visible subtree with the node's own local
    // transform only: its ancestors' transforms and opacities do not apply,
    // and it may have no parent at all.
    void visit(Node* node);

    // A bare name goes into the writable folder; an absolute path is used as
    // it is. PNG with straight alpha, top row first, written before this
    // returns and replacing the old file. False (with an error line) when it
    // cannot be written.
    bool saveToFile(const std::string& nameOrPath);

    Canvas& canvas() { return canvas_; }
    Texture* getTexture() { return &canvas_.asTexture(); }

    void draw(Canvas& canvas, const DrawState& state) override;

private:
    Canvas canvas_;
};

}  // namespace eng
