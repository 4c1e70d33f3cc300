// The in-level HUD, and the common tap sound of the whole game.
#pragma once

// Plays "click_btn.mp3" once.
void TapSound();
