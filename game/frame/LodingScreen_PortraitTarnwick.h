// The screen comes with its own work; until then it is an empty scene that
// carries the screen's name.
#pragma once

#include "engine/Node.h"

class LodingScreen_PortraitTarnwick : public eng::Layer {
public:
    static eng::Ptr<eng::Scene> createScene();
};
