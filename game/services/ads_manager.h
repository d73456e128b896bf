#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/sdk/ads/ads.h"
#include "game/services/banner_ad.h"
#include "game/services/consent_state.h"
#include "game/services/reward_tags.h"

namespace rb::game {

// The one object through which the game touches the ad network: it hands the consent outcome on and
// starts the network, keeps one ad of each full-screen kind ready (retrying failed loads with a
// back-off on the game clock), owns the banner slots, runs the interstitial step behind its notice,
// hands rewards over through `RewardedAdFor` and `IsAdWatched`, and opens the privacy link, the
// privacy options and the no-internet notice. A process-wide singleton that survives scene loads.
class AdsManager : public Behaviour {
public:
    static inline Ref<AdsManager> instance;
    // The live instance; without one, a new object "AdsManager" with a bare manager (no ad units,
    // banners or notices).
    static AdsManager& Instance();

    // Settings (made in the scene).
    std::vector<BannerAd> bannerAd;
    std::string InterstitialAdId;
    std::string RewardedAdId;
    std::string RewardedInterstitialAdId;

    std::shared_ptr<sdk::InterstitialAd> interstitialAd;
    std::shared_ptr<sdk::RewardedAd> rewardedAd;
    std::shared_ptr<sdk::RewardedInterstitialAd> rewardedInterstitialAd;

    Ref<GameObject> AdMayAppearPanel;
    std::string PrivacyPolicyLink;
    Ref<GameObject> UpdateGdprConsentError;
    Ref<GameObject> NoInternetPopup;

    // The reward hand-over: the asking screen's tag (reward_tags.h), and the flag a reward raises.
    std::string RewardedAdFor = kRewardNone;
    bool IsAdSdkInitialized = false;
    static inline bool IsAdWatched = false;
    int ReloadInterstitialAdAttempts = 0;
    bool IsMoveOn = false;
    int ReloadRewardedAdAttempts = 0;
    int ReloadRewardedInterstitialAdAttempts = 0;

    void Awake() override;
    void OnDestroy() override;
    bool WantsUpdate() const override { return false; }

    void SetupAndInitializeAds(ConsentState state);
    void SetupAndInitializeAds(int consentStateCode) { SetupAndInitializeAds(static_cast<ConsentState>(consentStateCode)); }
    void ShowBanner(int index);
    void HideBanner(int index);
    void DestroyBanner(int index);
    void ShowInterstitial();
    bool MoveOnAfterAd() const { return IsMoveOn; }
    void ShowRewardedVideoAd();
    void ShowRewardedInterstitialAd();
    bool IsRewardedInterstitialAdNull() const { return !rewardedInterstitialAd; }
    void LoadInterstitialAd();
    void ShowPrivacyPolicy();
    void UpdateGdprConset();
    void CheckInternetStatus();

    // The wait before the next reload after `attempts` failures in a row: 2, 4, 8, 16, 32, then 64 s.
    static double RetryDelay(int attempts);
    // Back to a fresh process for the process-wide values (tests).
    static void ResetForTests();

private:
    void InitializeAds();
    void InitializeAdsWith_EEA();
    void GetPlayerConsent();
    void ShowGdprConsentError();
    void AutoCloseGdprConsentError();
    void LoadRewardedAd();
    void LoadRewardedInterstitialAd();
    void RegisterInterstitialAdEventHandlers(sdk::InterstitialAd& ad);
    void RegisterRewardedAdEventHandlers(sdk::RewardedAd& ad);
    void RegisterRewardedInterstititialAdEventHandlers(sdk::RewardedInterstitialAd& ad);
    Routine InterstitialHandler();
    void AfterAd();
    void RewardedVideoAdResult(bool earned);
    void RewardedShowFailed();
    void WaitForInternet();
    bool SlotExists(int index) const;
    // The load procedure the three full-screen kinds share (`name` is the kind's load operation,
    // which is also the name of its delayed reload).
    template <class Ad>
    void LoadFullScreen(std::shared_ptr<Ad> AdsManager::*held, const std::string& unit, int AdsManager::*attempts,
                        const char* name, void (AdsManager::*load)(), void (AdsManager::*subscribe)(Ad&));

    bool duplicate_ = false;
    bool initializing_ = false;
    RoutineHandle interstitialStep_;
    // The tag when the last rewarded ad was put on the screen (see RewardedShowFailed).
    std::string tagAtRewardedShow_;
};

}  // namespace rb::game
