// The banner fit and the music watchdog of every level layer.
#pragma once

namespace eng {
class Node;
}

// Runs GetBannerHeight on `layer` now and then every second, as an action of
// the layer (so it waits while the director is paused and ends with the
// layer).
void viewScale(eng::Node* layer);

// One tick: restarts the background music when none is playing, then, while
// the layer's vertical scale is still exactly 1, anchors it at its bottom
// edge and squashes it by the banner's share of the window height. A banner
// height is believed only when 0 < height < the window height in pixels;
// anything else counts as no banner yet and leaves the scale at 1.
void GetBannerHeight(eng::Node* layer);
