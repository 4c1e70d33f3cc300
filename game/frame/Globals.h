// The game's process-wide globals, one definition each (Globals.cpp), with
// the initial values they hold before the launch handler runs. They are
// read and written only on the engine's thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Types.h"

class RewardedAdListener;

// --- screen (written by the launch handler) ---
extern eng::Size screenSize;
extern eng::Size ViewResolutionSize;
extern float GameLayerPositionX;
extern float GameLayerPositionY;
extern float LongdeviceScaleXDiff;
extern float LongdeviceScaleYDiff;
extern bool isPad;
extern float Device_Resosultion_Height;
extern eng::Size CurscreenSize;
extern eng::Size deviceResolutionSize;
extern float designResolutionScale;
extern float deviceResolutionScale;
extern eng::Size ResolutionSize;

// --- sound ---
extern bool isMusicOn;
extern bool isSoundOn;
extern float MusicSound;
extern float SFXSound;
extern bool isFirstTime;

// --- flow ---
extern int WhichLevel;
extern bool NextBtnShow;
extern bool IscomeFromMS;
extern int scroll_percentage_store;
extern int open_check;
extern std::string ExitName;
extern bool RateUsManage;
extern bool LockManage;
extern RewardedAdListener* rewardListener;

// The choice arrays: indexed by category from 1, the 1-based item applied
// in that category or 0.
inline constexpr int kChoiceSlots = 20;
extern int MaintainMKToDP[kChoiceSlots];
extern int GirlDPMainTain[kChoiceSlots];
extern int BoyDPMainTain[kChoiceSlots];
extern int MaintainJwelery[kChoiceSlots];

// --- ad timing (milliseconds are 64-bit: a 32-bit count would wrap) ---
extern int SECOND_AFTER_AD;
extern bool isAdmobEnable;
extern int64_t nextAdmobSeconds;
extern int64_t nextAdmobTime;
extern int CurrentDate;

// Puts every global back to its initial value (a fresh process, for tests).
void resetGlobals();
