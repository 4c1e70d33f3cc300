// What the director draws through. The software renderer implements it; a
// headless run without drawing installs none.
#pragma once

namespace eng {

class Scene;

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void drawFrame(Scene* scene) = 0;
};

}  // namespace eng
