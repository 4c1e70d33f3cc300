// A node showing a texture at its content size.
#pragma once

#include <string>

#include "engine/Node.h"
#include "engine/Texture.h"

namespace eng {

// GL blend factors, as particle files and the scratch-off brush name them.
namespace blend {
inline constexpr int kZero = 0;
inline constexpr int kOne = 1;
inline constexpr int kSrcAlpha = 0x0302;
inline constexpr int kOneMinusSrcAlpha = 0x0303;
}  // namespace blend

struct BlendFunc {
    int src = blend::kOne;
    int dst = blend::kOneMinusSrcAlpha;
    bool operator==(const BlendFunc&) const = default;
};

class Sprite : public Node {
public:
    // A sprite with no picture (content size 0 x 0).
    static Ptr<Sprite> create();
    // From an asset name; a missing file logs one error and shows the
    // placeholder picture.
    static Ptr<Sprite> create(const std::string& file);
    static Ptr<Sprite> createWithTexture(Texture* texture);
    // From a file anywhere (the writable folder); nullptr if it cannot be read.
    static Ptr<Sprite> createFromPath(const std::string& absolutePath);

    Sprite();

    // Takes the new picture whole: its size becomes the content size;
    // position, anchor, scale, rotation, opacity, flips and tag are kept.
    void setTexture(const std::string& file);
    void setTexture(Texture* texture);
    Texture* getTexture() const { return texture_.get(); }
    // The asset name the picture came from ("" for none).
    const std::string& getFileName() const { return fileName_; }

    void setFlippedX(bool v) { flipX_ = v; }
    void setFlippedY(bool v) { flipY_ = v; }
    bool isFlippedX() const { return flipX_; }
    bool isFlippedY() const { return flipY_; }

    void setBlendFunc(BlendFunc f) { blend_ = f; }
    BlendFunc getBlendFunc() const { return blend_; }

    void draw(Canvas& canvas, const DrawState& state) override;

private:
    Ptr<Texture> texture_;
    std::string fileName_;
    bool flipX_ = false, flipY_ = false;
    BlendFunc blend_;
};

}  // namespace eng
