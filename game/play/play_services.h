#pragma once
#include <string>

namespace rb::game {

// What the play scene asks of the services around it: the ad manager (banner slots, the interstitial
// step, rewarded shows and the reward hand-over by tag and flag), analytics and the platform. The
// game's own implementation forwards to the ad manager, the analytics facade and the platform; tests
// put a fake in with Use().
class PlayServices {
public:
    virtual ~PlayServices() = default;

    // Ad manager.
    virtual void ShowBanner(int slot) = 0;
    virtual void HideBanner(int slot) = 0;
    virtual void ShowInterstitial() = 0;
    virtual bool MoveOnAfterAd() = 0;
    virtual void ShowRewardedVideoAd() = 0;
    virtual std::string RewardedAdFor() = 0;
    virtual void SetRewardedAdFor(const std::string& tag) = 0;
    virtual bool IsAdWatched() = 0;
    virtual void SetIsAdWatched(bool watched) = 0;

    // Analytics.
    virtual void StartLevel(int mode, int level) = 0;
    virtual void whichPickup(int truck) = 0;
    virtual void MostCompletedLevel(int mode, int level) = 0;
    virtual void MostFailedLevel(int mode, int level) = 0;

    // Platform.
    virtual void OpenURL(const std::string& address) = 0;
    virtual void KeepScreenAwake() = 0;

    static PlayServices& Get();
    // nullptr: back to the game's own.
    static void Use(PlayServices* services);
};

}  // namespace rb::game
