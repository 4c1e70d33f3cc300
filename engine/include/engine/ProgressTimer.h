// A sprite shown in part: a bar that grows from its midpoint along the axes
// its change rate names, or a radial sweep.
#pragma once

#include "engine/Sprite.h"

namespace eng {

class ProgressTimer : public Node {
public:
    enum class Type { Bar, Radial };
    static Ptr<ProgressTimer> create(Sprite* sprite);
    explicit ProgressTimer(Sprite* sprite);

    Sprite* getSprite() const { return sprite_.get(); }
    void setType(Type t) { type_ = t; }
    Type getType() const { return type_; }
    void setMidpoint(Vec2 m) { midpoint_ = m; }
    Vec2 getMidpoint() const { return midpoint_; }
    void setBarChangeRate(Vec2 r) { rate_ = r; }
    Vec2 getBarChangeRate() const { return rate_; }
    void setPercentage(float p) { percentage_ = p < 0 ? 0 : (p > 100 ? 100 : p); }
    float getPercentage() const { return percentage_; }

    // The part of the picture shown, in its normalised coordinates
    // ((0, 0) bottom-left), for a bar.
    Rect visibleFraction() const;

    void draw(Canvas& canvas, const DrawState& state) override;

private:
    Ptr<Sprite> sprite_;
    Type type_ = Type::Radial;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 rate_{1, 1};
    float percentage_ = 0;
};

}  // namespace eng
