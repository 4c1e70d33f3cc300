// The placement rules every screen shares.
#pragma once

#include "engine/Types.h"

// A design coordinate placed for `screenSize` (the divisors swap when the
// screen is wider than tall); equal to the coordinate itself in practice.
eng::Vec2 designPoint(float x, float y);

// Factors that map the 768 x 1024 reference onto the design size.
float kx();
float ky();
// The scale of particles, the HUD's items and the menus' buttons.
float scaleS();
