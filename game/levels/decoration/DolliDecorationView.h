// Level 17: the palanquin. Nine categories (curtains, frames, garlands,
// sashes, a plume, a canopy top) go onto the palanquin from the strip; only
// the first curtain shows at the start.
#pragma once

#include "engine/Node.h"
#include "levels/decoration/DecorationScene.h"

class DolliDecorationView : public DecorationScene {
public:
    DolliDecorationView();
    static eng::Ptr<eng::Scene> createScene();
};
