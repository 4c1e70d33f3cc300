#include "frame/SettingPanel.h"

#include "engine/Audio.h"

void TapSound() { eng::Audio::get().playEffect("click_btn.mp3", false, 1, 0, 1); }
