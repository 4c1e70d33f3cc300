// The tools the haldi and henna levels share: the shower that wets the
// figure drop by drop, the towel that dries the drops off, and the wet
// cotton with its ball on the icon. Each level sets what differs (its
// thresholds, the cotton's slot, offsets and rule) on the specs these give.
#pragma once

#include "engine/Sprite.h"
#include "engine/Types.h"
#include "levels/spa/ToolScene.h"

namespace ceremony {

constexpr eng::Vec2 kShowerSlot{169, 82};
constexpr eng::Vec2 kTowelSlot{468, 95};
// The held shower is a long hose below its head: the picture hangs 700
// under the finger.
constexpr eng::Vec2 kShowerHold{50, -700};
constexpr float kShowerProbeScale = 3.5f;
constexpr float kTowelProbeScale = 2.5f;
constexpr float kRubGap = 0.7f;  // seconds between two rub sounds of the towel or a rubbed tool
constexpr int kShowerZ = 4;           // the held shower draws under the panel

// Shows the hidden drops it meets; done at the `dropsShown`th, when every
// drop shows. Its loop plays while held.
ToolSpec shower(int dropsShown);
// Wipes the shown drops it meets, rubbing as it goes; done when `drops`
// are wiped. Its icon stays away once done; the next stage follows.
ToolSpec towel(int drops);
// The wet cotton's pictures and the ball on its icon.
ToolSpec cotton(eng::Vec2 slot);
// `t` rubbed over the figure, with `rubSound` at most every kRubGap, until
// `pointsMet` check points are met; then it flies home to its icon, which
// stays on the panel while the tool is held.
ToolSpec figureRub(ToolSpec t, const char* rubSound, int pointsMet);

// The spray under the held shower's head and the drip under the held
// cotton, both running for the scene's life.
void hangShowerSpray(eng::Sprite* heldShower);
void hangCottonDrip(eng::Sprite* heldCotton);

}  // namespace ceremony
