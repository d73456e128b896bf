#pragma once
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"

namespace rb {

// The full-screen house ad the main menu shows on demand. It becomes loadable once the manager has
// the picture of its chosen ad; it can be closed after a countdown of real seconds, and a click on
// the ad opens its store page. After each display the manager picks and fetches the next ad.
//
// The close button stays active and clickable over the ad during the countdown (a click then does
// nothing); its close mark shows once closing is allowed.
class CPInterstitialAd : public Behaviour {
public:
    bool UseCountdownToCloseAd = true;
    float CountdownTime = 3.0f;  // seconds
    Ref<Image> BgImage;          // full-screen background, enabled while the ad is on screen
    Ref<GameObject> AdHolder;    // the ad's widgets, active while it is on screen
    Ref<Image> AdImage;
    Ref<Button> AdBtn;
    Ref<Button> AdCloseBtn;
    Ref<GameObject> CloseIcon;
    Ref<GameObject> CountdownText;  // carries a Text (on itself or below)
    std::string AdStoreLink;
    bool IsAdCloseableNow = false;
    bool IsAdLoaded = false;
    RoutineHandle CountdownCoObj;

    void Start() override;

    bool CanShowAd() const { return IsAdLoaded; }
    // Callers check CanShowAd first.
    void ShowAd();
    void OnAdClick();
    void OnAdClose();
    void BeforeAdLoadSetup();

    // Remaining seconds as the countdown writes them: shortest form, "3", "2.5".
    static std::string CountdownLabel(float seconds);

private:
    Routine CheckForInterstitialAdCo();
    Routine CountdownCo();
    void WaitForNextAd();

    RoutineHandle checkCo_;
};

}  // namespace rb
