#pragma once
#include <functional>

#include "engine/core/engine.h"

namespace rb::game {

// The scenes by build index; "MainScene" and "PlayScene" are also loaded by name.
constexpr int kConsentSceneIndex = 0;
constexpr int kMainSceneIndex = 1;
constexpr int kPlaySceneIndex = 2;

// The ad manager's steps that the scene flow waits on. The menu hands in the game's ad manager; a
// missing step counts as "no ad", so a loading screen never hangs on it.
struct InterstitialSteps {
    std::function<void()> ShowInterstitial;
    std::function<bool()> MoveOnAfterAd;
    std::function<void(int)> ShowBanner;
    std::function<void(int)> HideBanner;

    void Show() const {
        if (ShowInterstitial) ShowInterstitial();
    }
    bool MoveOn() const { return !MoveOnAfterAd || MoveOnAfterAd(); }
    void ShowSlot(int slot) const {
        if (ShowBanner) ShowBanner(slot);
    }
    void HideSlot(int slot) const {
        if (HideBanner) HideBanner(slot);
    }
};

// Level loading, from a level button to the play scene (game time): show `loading`, wait 1 s, run an
// interstitial and wait for its end, wait 2 s, hide banner slot 2, load the play scene. The loading
// panel stays up until the scene is replaced.
Routine LoadingLvl(Ref<GameObject> loading, InterstitialSteps ads);

// First-screen loading, from the rewarded-interstitial offer to the main panel: show `loading`; when
// the player came back through the play scene's "Home" (`isHome`), clear that and run an interstitial;
// wait 1 s of game time; hide `loading` and show `mainpanel`.
Routine Loading1stScreen(Ref<GameObject> loading, Ref<GameObject> mainpanel, bool& isHome, InterstitialSteps ads);

}  // namespace rb::game
