#pragma once
#include <string>

#include "game/state/scene_flow.h"

namespace rb::game {

// What the menu screens ask of the services around them: the ad manager (banner slots, the
// interstitial step, rewarded shows and the reward hand-over by tag and flag), analytics, and the
// platform (addresses, sharing, the screen). The game's own implementation forwards to those; tests
// put a fake in with Use().
class MenuServices {
public:
    virtual ~MenuServices() = default;

    // Ad manager.
    virtual void ShowBanner(int slot) = 0;
    virtual void HideBanner(int slot) = 0;
    virtual void ShowInterstitial() = 0;
    virtual bool MoveOnAfterAd() = 0;
    virtual void ShowRewardedVideoAd() = 0;
    virtual void ShowRewardedInterstitialAd() = 0;
    virtual std::string RewardedAdFor() = 0;
    virtual void SetRewardedAdFor(const std::string& tag) = 0;
    virtual bool IsAdWatched() = 0;
    virtual void SetIsAdWatched(bool watched) = 0;

    // Analytics.
    virtual void CustomEvent(const std::string& name) = 0;

    // Platform. ShareText returns true when the text went to the clipboard (the desktop's way of
    // sharing), so the screen can tell the player.
    virtual void OpenURL(const std::string& address) = 0;
    virtual bool ShareText(const std::string& type, const std::string& subject, const std::string& text) = 0;
    virtual void KeepScreenAwake() = 0;

    // The steps the loading routines wait on, bound to these services.
    InterstitialSteps Steps();

    static MenuServices& Get();
    // nullptr: back to the game's own.
    static void Use(MenuServices* services);
};

// Shorthand for the screens.
inline MenuServices& Services() { return MenuServices::Get(); }

}  // namespace rb::game
