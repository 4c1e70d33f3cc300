/*
 * Gives every variable declared in Globals.h its storage and starting value, and can put those
 * values back. Screens hand state to one another through them: the map stores a tapped level in
 * WhichLevel, and the loader later counts on from it. Each starting value is written twice, in the
 * definition and in resetGlobals, so a change to one needs the same change in the other.
 */
#include "frame/Globals.h"

#include <algorithm>

// Zero until something sets it. LevelScreen divides by both sides, so it must be set before that
// screen is built.
eng::Size screenSize{0, 0};
eng::Size ViewResolutionSize{640, 1136};
float GameLayerPositionX = 0;
float GameLayerPositionY = 0;
float LongdeviceScaleXDiff = 0;
float LongdeviceScaleYDiff = 0;
bool isPad = false;
float Device_Resosultion_Height = 0;
eng::Size CurscreenSize{0, 0};
eng::Size deviceResolutionSize{640, 1136};
float designResolutionScale = 0;
float deviceResolutionScale = 0;
eng::Size ResolutionSize{0, 0};

bool isMusicOn = true;
bool isSoundOn = true;
float MusicSound = 0.2f;
float SFXSound = 0.5f;
bool isFirstTime = false;

int WhichLevel = 1;
bool NextBtnShow = false;
bool IscomeFromMS = false;
int scroll_percentage_store = 0;
int open_check = 0;
std::string ExitName;
bool RateUsManage = false;
bool LockManage = false;
RewardedAdListener* rewardListener = nullptr;

int MaintainMKToDP[kChoiceSlots] = {};
int GirlDPMainTain[kChoiceSlots] = {};
int BoyDPMainTain[kChoiceSlots] = {};
int MaintainJwelery[kChoiceSlots] = {};

int SECOND_AFTER_AD = 60;
bool isAdmobEnable = false;
int64_t nextAdmobSeconds = 0;
int64_t nextAdmobTime = 0;
int CurrentDate = 0;

void resetGlobals() {
    screenSize = {0, 0};
    ViewResolutionSize = {640, 1136};
    GameLayerPositionX = GameLayerPositionY = 0;
    LongdeviceScaleXDiff = LongdeviceScaleYDiff = 0;
    isPad = false;
    Device_Resosultion_Height = 0;
    CurscreenSize = {0, 0};
    deviceResolutionSize = {640, 1136};
    designResolutionScale = deviceResolutionScale = 0;
    ResolutionSize = {0, 0};
    isMusicOn = isSoundOn = true;
    MusicSound = 0.2f;
    SFXSound = 0.5f;
    isFirstTime = false;
    WhichLevel = 1;
    NextBtnShow = false;
    IscomeFromMS = false;
    scroll_percentage_store = 0;
    open_check = 0;
    ExitName.clear();
    RateUsManage = false;
    LockManage = false;
    rewardListener = nullptr;
    // The list turns each array into a plain int pointer, which loses its length, so an array
    // named here must have kChoiceSlots elements.
    for (int* a : {MaintainMKToDP, GirlDPMainTain, BoyDPMainTain, MaintainJwelery}) std::fill(a, a + kChoiceSlots, 0);
    SECOND_AFTER_AD = 60;
    isAdmobEnable = false;
    nextAdmobSeconds = nextAdmobTime = 0;
    CurrentDate = 0;
}
