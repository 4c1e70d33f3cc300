// A board of six variants that drops in from above the screen before a tool
// is first used; the chosen one is ticked and the board goes back up.
#pragma once

#include <array>
#include <string>

#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Types.h"

class ChoicePopup {
public:
    static constexpr int kChoices = 6;

    // On `levelLayer` at z 5 with `scale`; waits above the screen.
    ChoicePopup(eng::Node* levelLayer, float scale, const std::string& board,
                const std::array<std::string, kChoices>& choices);
    ChoicePopup(const ChoicePopup&) = delete;
    ChoicePopup& operator=(const ChoicePopup&) = delete;

    // Drops in; `icon` is set aside (254) meanwhile. Choices open after 0.3 s.
    void open(eng::Sprite* icon);
    // The open choice (1..6) under a point of the level layer, else 0.
    int choiceAt(eng::Vec2 levelPoint) const;
    // Marks choice k: all choices closed, k nods, the tick grows on it.
    void choose(int k);
    // Goes back up; `icon` opens again without a pulse.
    void close(eng::Sprite* icon);

    bool isOpen() const { return open_; }
    eng::Node* layer() const { return layer_; }
    eng::Sprite* dim() const { return dim_; }
    eng::Sprite* tick() const { return tick_; }
    // 1-based; nullptr outside.
    eng::Sprite* choice(int k) const;

private:
    eng::Node* layer_ = nullptr;
    eng::Sprite* dim_ = nullptr;
    eng::Sprite* tick_ = nullptr;
    std::array<eng::Sprite*, kChoices> choices_{};
    bool open_ = false;
};
