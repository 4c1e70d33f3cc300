// What a scene that offers a rewarded video hears from the ad bridge. The
// bridge holds at most one listener and never owns or deletes it, hence no
// virtual destructor.
#pragma once

class RewardedAdListener {
public:
    virtual void onRewardAdLoaded() = 0;
    virtual void onRewardAdFailedToLoad() = 0;
    virtual void onUserEarnedReward() = 0;

protected:
    ~RewardedAdListener() = default;
};
