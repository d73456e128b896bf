/*
 * Owns the game's ads from one object kept across scene loads: it settles consent, initialises the
 * ad SDK, holds one ad of each full-screen kind and drives the banner slots. Control enters at
 * SetupAndInitializeAds, passes through the consent form if one is required, and ends in
 * InitializeAdsWith_EEA, whose callback requests the first ads. After that the closed and failed
 * events of a shown ad request its successor, and a failed load schedules its own retry. Results
 * are left in shared state: IsMoveOn for the interstitial step, IsAdWatched and RewardedAdFor for
 * rewarded shows. SDK callbacks capture a Ref to the manager and check it, because they can arrive
 * after it is gone.
 */
#include "game/services/ads_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/prefs/prefs.h"
#include "engine/sdk/consent/consent.h"
#include "engine/net/net_system.h"
#include "engine/platform/platform.h"
#include "game/services/google_ump_check.h"
#include "game/services/reward_tags.h"

namespace rb::game {

namespace {
// Keys of the delayed calls. The same string goes to Invoke and CancelInvoke, so two timers
// sharing one key would cancel each other.
constexpr const char* kInterstitialReload = "LoadInterstitialAd";
constexpr const char* kRewardedReload = "LoadRewardedAd";
constexpr const char* kRewardedInterstitialReload = "LoadRewardedInterstitialAd";
constexpr const char* kCloseConsentError = "AutoCloseGdprConsentError";
constexpr const char* kInternetCheck = "WaitForInternet";

// An empty reference is skipped, so a scene without one of the panels needs no special case in the
// callers.
void SetShown(const Ref<GameObject>& obj, bool on) {
    if (GameObject* g = obj.get()) g->SetActive(on);
}
}  // namespace

// Creates the manager on first use, in the active scene. Where Awake is deferred, the assignment
// below stores the same object that Awake will later compare with, so it does not take itself for
// a duplicate.
AdsManager& AdsManager::Instance() {
    if (AdsManager* m = instance.get()) return *m;
    GameObject* g = Engine::Current().activeScene().CreateObject("AdsManager");
    auto* m = g->AddComponent<AdsManager>();
    // Inside a scene builder the wake comes later; the manager is the instance from now on anyway.
    if (!instance) instance = m;
    return *m;
}

// Seconds to wait before the next load: 2 to the power of the failure count, which is clamped to
// 1..6. One failure gives 2 s, three give 8 s, six or more give 64 s.
double AdsManager::RetryDelay(int attempts) { return std::pow(2.0, std::min(6, std::max(attempts, 1))); }

// Drops the reference without destroying the object; the next Instance() call then creates a new
// manager.
void AdsManager::ResetForTests() {
    IsAdWatched = false;
    instance.reset();
}

// ---- 1. singleton

void AdsManager::Awake() {
    if (instance && instance.get() != this) {
        // The flag makes the entry points that test it return at once if this copy is still called
        // after being marked for destruction.
        duplicate_ = true;
        gameObject().SetActive(false);
        Engine::Current().Destroy(&gameObject());
        return;
    }
    instance = this;
    Engine::Current().KeepAcrossLoads(gameObject());
    Application::SetKeepScreenAwake(true);
    // The ad callbacks below change scene objects and plain fields without locks, so they have to
    // run on the main thread.
    sdk::AdNetwork::Get().SetRaiseAdEventsOnMainThread(true);
}

void AdsManager::OnDestroy() {
    // A destroyed duplicate must not clear the reference to the manager that stays.
    if (instance.get() == this) instance.reset();
}

// ---- 2. consent hand-over

void AdsManager::SetupAndInitializeAds(ConsentState state) {
    // initializing_ is set before any asynchronous step, so a second call made while the consent
    // form is open or the SDK is starting does nothing.
    if (duplicate_ || IsAdSdkInitialized || initializing_) return;
    switch (state) {
        case ConsentState::Undetermined:
        case ConsentState::NotRequired:
            initializing_ = true;
            InitializeAds();
            break;
        case ConsentState::Required:
            initializing_ = true;
            GetPlayerConsent();
            break;
        case ConsentState::Obtained:
            initializing_ = true;
            InitializeAdsWith_EEA();
            break;
        // initializing_ stays false here, so a later call with a known state can still start the
        // ads.
        default: break;  // a code the consent service does not have
    }
}

// ---- 3. request configuration and initialisation

void AdsManager::InitializeAds() {
    sdk::MediationPartnerPrivacy& partner = sdk::AdNetwork::Get().partnerPrivacy();
    partner.userConsent = true;
    partner.doNotSell = false;
    partner.ageRestrictedUser = false;
    InitializeAdsWith_EEA();
}

// The common end of the consent paths, whatever the region: InitializeAds, the Obtained state and
// the form's outcome all arrive here. The request configuration is set before Initialize, so it is
// in place when the callback sends the first requests.
void AdsManager::InitializeAdsWith_EEA() {
    sdk::AdNetwork& network = sdk::AdNetwork::Get();
    sdk::RequestConfiguration config;
    config.maxAdContentRating = sdk::MaxAdContentRating::MA;
    config.tagForChildDirectedTreatment = sdk::TagForChildDirectedTreatment::False;
    config.tagForUnderAgeOfConsent = sdk::TagForUnderAgeOfConsent::False;
    network.SetRequestConfiguration(config);
    Ref<AdsManager> self(this);
    network.Initialize([self](const sdk::InitializationStatus* status) {
        AdsManager* m = self.get();
        // A null status leaves the SDK marked as not initialised and loads nothing. The last test
        // keeps a repeated callback from requesting the first ads twice.
        if (!m || !status || m->IsAdSdkInitialized) return;
        m->IsAdSdkInitialized = true;
        // Slots a screen already showed keep their view as it is; the rest are requested hidden.
        for (BannerAd& slot : m->bannerAd)
            if (!slot.BannerAdView) slot.LoadBannerAd();
        m->LoadInterstitialAd();
        m->LoadRewardedAd();
        m->LoadRewardedInterstitialAd();
    });
}

// ---- 4. consent form (EEA)

void AdsManager::GetPlayerConsent() {
    // Two asynchronous steps, one inside the other: refresh the consent information, then show the
    // form if needed. An error in either shows the notice and still goes on to initialisation.
    Ref<AdsManager> self(this);
    sdk::ConsentService& consent = sdk::ConsentService::Get();
    consent.RequestConsentInfoUpdate({/*tagForUnderAgeOfConsent=*/false}, [self](const sdk::FormError* error) {
        AdsManager* m = self.get();
        if (!m) return;
        if (error) {
            m->ShowGdprConsentError();
            m->InitializeAdsWith_EEA();
            return;
        }
        sdk::ConsentService::Get().LoadAndShowConsentFormIfRequired([self](const sdk::FormError* formError) {
            AdsManager* m = self.get();
            if (!m) return;
            if (formError) {
                m->ShowGdprConsentError();
            } else {
                // The batch's scope ends with this block, before initialisation starts. After a
                // form error neither key is written.
                PrefBatch answer;  // one answer: never marked as asked with the other region
                Prefs::SetString(GoogleUmpCheck::kCheckedKey, "Yes");
                Prefs::SetString(GoogleUmpCheck::kRegionKey, "EEA");
            }
            m->InitializeAdsWith_EEA();
        });
    });
}

void AdsManager::ShowGdprConsentError() {
    SetShown(UpdateGdprConsentError, true);
    // Restarts the countdown when a second error comes while the notice is open: errors at 0 s and
    // 2 s close it at 5 s, not at 3 s.
    CancelInvoke(kCloseConsentError);
    Invoke(kCloseConsentError, 3.0, [this] { AutoCloseGdprConsentError(); });
}

void AdsManager::AutoCloseGdprConsentError() { SetShown(UpdateGdprConsentError, false); }

// ---- 5. loading with back-off

template <class Ad>
void AdsManager::LoadFullScreen(std::shared_ptr<Ad> AdsManager::*held, const std::string& unit, int AdsManager::*attempts,
                                const char* name, void (AdsManager::*load)(), void (AdsManager::*subscribe)(Ad&)) {
    // Shared by the three Load methods, which pass pointers to their own ad, failure counter,
    // reload and subscribe members. The held ad is released before the request, so until the
    // answer arrives the slot is empty and a show takes its no-ad branch.
    if (this->*held) {
        (this->*held)->Destroy();
        (this->*held).reset();
    }
    Ref<AdsManager> self(this);
    Ad::Load(unit, sdk::AdRequest{}, [self, held, attempts, name, load, subscribe](std::shared_ptr<Ad> ad,
                                                                                  const sdk::LoadAdError* error) {
        AdsManager* m = self.get();
        if (!m) {
            // The manager went away while the request ran, so nobody else would release this ad.
            if (ad) ad->Destroy();
            return;
        }
        // Either outcome makes a waiting retry obsolete; cancelling it here leaves at most one
        // retry pending per kind of ad.
        m->CancelInvoke(name);
        if (ad && !error) {
            m->*attempts = 0;
            // Two loads in flight (a screen asked while a reload ran): keep only the newest, unless
            // the older one is on the screen right now.
            if (m->*held && m->*held != ad && (m->*held)->CanShowAd()) (m->*held)->Destroy();
            m->*held = ad;
            (m->*subscribe)(*ad);
            return;
        }
        // Counted before the delay is computed, so the first failure already counts as 1. The
        // retry calls the public Load method, which comes back through this function and keeps the
        // cycle going until a load succeeds.
        ++(m->*attempts);
        m->Invoke(name, RetryDelay(m->*attempts), [m, load] { (m->*load)(); });
    });
}

void AdsManager::LoadInterstitialAd() {
    LoadFullScreen<sdk::InterstitialAd>(&AdsManager::interstitialAd, InterstitialAdId,
                                        &AdsManager::ReloadInterstitialAdAttempts, kInterstitialReload,
                                        &AdsManager::LoadInterstitialAd, &AdsManager::RegisterInterstitialAdEventHandlers);
}

void AdsManager::LoadRewardedAd() {
    LoadFullScreen<sdk::RewardedAd>(&AdsManager::rewardedAd, RewardedAdId, &AdsManager::ReloadRewardedAdAttempts,
                                    kRewardedReload, &AdsManager::LoadRewardedAd,
                                    &AdsManager::RegisterRewardedAdEventHandlers);
}

void AdsManager::LoadRewardedInterstitialAd() {
    LoadFullScreen<sdk::RewardedInterstitialAd>(
        &AdsManager::rewardedInterstitialAd, RewardedInterstitialAdId, &AdsManager::ReloadRewardedInterstitialAdAttempts,
        kRewardedInterstitialReload, &AdsManager::LoadRewardedInterstitialAd,
        &AdsManager::RegisterRewardedInterstititialAdEventHandlers);
}

// ---- 6. events of held ads

namespace {
// The events the manager subscribes to and leaves alone.
void IgnoreOtherEvents(sdk::FullScreenAd& ad) {
    // Each Register method calls this first and then sets the closed and failed events itself.
    ad.OnAdPaid = [](const sdk::AdValue&) {};
    ad.OnAdImpressionRecorded = [] {};
    ad.OnAdClicked = [] {};
    ad.OnAdFullScreenContentOpened = [] {};
}
}  // namespace

void AdsManager::RegisterInterstitialAdEventHandlers(sdk::InterstitialAd& ad) {
    IgnoreOtherEvents(ad);
    Ref<AdsManager> self(this);
    // Closed and failed end the step alike: AfterAd raises IsMoveOn, so code waiting on it goes on
    // even when the ad could not be shown.
    auto end = [self] {
        if (AdsManager* m = self.get()) {
            m->AfterAd();
            m->LoadInterstitialAd();
        }
    };
    ad.OnAdFullScreenContentClosed = end;
    ad.OnAdFullScreenContentFailed = [end](const sdk::AdError&) { end(); };
}

void AdsManager::RegisterRewardedAdEventHandlers(sdk::RewardedAd& ad) {
    IgnoreOtherEvents(ad);
    Ref<AdsManager> self(this);
    auto reload = [self] {
        if (AdsManager* m = self.get()) m->LoadRewardedAd();
    };
    // Closing only fetches the next ad. The reward is reported by the callback given to Show, so
    // an ad closed early leaves IsAdWatched and the tag as they were.
    ad.OnAdFullScreenContentClosed = reload;
    ad.OnAdFullScreenContentFailed = [self](const sdk::AdError&) {
        if (AdsManager* m = self.get()) {
            m->RewardedShowFailed();
            m->LoadRewardedAd();
        }
    };
}

void AdsManager::RegisterRewardedInterstititialAdEventHandlers(sdk::RewardedInterstitialAd& ad) {
    IgnoreOtherEvents(ad);
    Ref<AdsManager> self(this);
    auto reload = [self] {
        if (AdsManager* m = self.get()) m->LoadRewardedInterstitialAd();
    };
    ad.OnAdFullScreenContentClosed = reload;
    ad.OnAdFullScreenContentFailed = [reload](const sdk::AdError&) { reload(); };
}

// ---- 7. interstitial step and rewarded shows

void AdsManager::ShowInterstitial() {
    if (duplicate_) return;
    // A new step replaces one still waiting out its notice.
    if (interstitialStep_ && !interstitialStep_.Done()) StopRoutine(interstitialStep_);
    interstitialStep_ = StartRoutine(InterstitialHandler());
}

Routine AdsManager::InterstitialHandler() {
    // Lowered before the wait, so a value left by the previous step cannot be taken for the end of
    // this one.
    IsMoveOn = false;
    SetShown(AdMayAppearPanel, true);
    // Real time: the play scene calls this with its time scale at 0.00001.
    co_await WaitForSecondsRealtime{1.0};
    // Tested after the wait, since an ad may have finished loading or stopped being showable
    // during that second.
    if (interstitialAd && interstitialAd->CanShowAd()) {
        interstitialAd->Show();  // the step ends with the ad's closed or failed event
        co_return;
    }
    // With no ad to show, the step ends here and a load is requested at once instead of waiting
    // for a pending back-off timer.
    AfterAd();
    LoadInterstitialAd();
}

void AdsManager::AfterAd() {
    SetShown(AdMayAppearPanel, false);
    IsMoveOn = true;
}

void AdsManager::ShowRewardedVideoAd() {
    if (rewardedAd && rewardedAd->CanShowAd()) {
        // Remembers the tag as it stood at the request; RewardedShowFailed compares with it to see
        // whether anything was written since.
        tagAtRewardedShow_ = RewardedAdFor;
        Ref<AdsManager> self(this);
        rewardedAd->Show([self](const sdk::Reward&) {
            if (AdsManager* m = self.get()) m->RewardedVideoAdResult(true);
        });
        return;
    }
    // Runs before this method returns, so a caller that writes its tag after the call overwrites
    // the "not available" one.
    RewardedVideoAdResult(false);
    LoadRewardedAd();
}

void AdsManager::ShowRewardedInterstitialAd() {
    if (rewardedInterstitialAd && rewardedInterstitialAd->CanShowAd()) {
        Ref<AdsManager> self(this);
        rewardedInterstitialAd->Show([self](const sdk::Reward&) {
            if (AdsManager* m = self.get()) {
                // This kind of ad has one fixed reward, so its tag is written when the reward is
                // earned; ShowRewardedVideoAd leaves the tag to its caller.
                IsAdWatched = true;
                m->RewardedAdFor = kRewardFreeCoins;
            }
        });
        return;
    }
    RewardedVideoAdResult(false);
    LoadRewardedInterstitialAd();
}

// Success keeps RewardedAdFor, which says what the reward is for; failure replaces the tag and
// leaves IsAdWatched untouched.
void AdsManager::RewardedVideoAdResult(bool earned) {
    if (earned) IsAdWatched = true;
    else RewardedAdFor = kRewardAdNotAvailable;
}

void AdsManager::RewardedShowFailed() {
    // An ad that was ready but failed on its way to the screen leaves the player where no fill would:
    // had the show found no ad, "AdNotAvailable" would have replaced the tag written before the
    // request, and a tag written after it would have covered that again. The failure arrives later,
    // so it replaces the tag only when nothing was written since the request.
    if (RewardedAdFor == tagAtRewardedShow_) RewardedVideoAdResult(false);
}

// ---- 9. privacy link, privacy options, no-internet notice

void AdsManager::ShowPrivacyPolicy() {
    Application::OpenURL(PrivacyPolicyLink);  // refused there unless http, https or market
}

void AdsManager::UpdateGdprConset() {
    Ref<AdsManager> self(this);
    sdk::ConsentService::Get().ShowPrivacyOptionsForm([self](const sdk::FormError* error) {
        if (AdsManager* m = self.get(); m && error) m->ShowGdprConsentError();
    });
}

void AdsManager::CheckInternetStatus() {
    if (NetSystem::NetworkReachable()) return;
    SetShown(NoInternetPopup, true);
    // Repeated checks while offline would otherwise stack timers. The poll first runs after 1 s,
    // then every 4 s: at 1, 5, 9 s and so on, until WaitForInternet finds a connection and cancels
    // it.
    CancelInvoke(kInternetCheck);
    InvokeRepeating(kInternetCheck, 1.0, 4.0, [this] { WaitForInternet(); });
}

void AdsManager::WaitForInternet() {
    if (!NetSystem::NetworkReachable()) return;
    CancelInvoke(kInternetCheck);
    SetShown(NoInternetPopup, false);
}

// ---- 10. banners

bool AdsManager::SlotExists(int index) const { return index >= 0 && index < static_cast<int>(bannerAd.size()); }

void AdsManager::ShowBanner(int index) {
    if (!SlotExists(index)) return;
    BannerAd& slot = bannerAd[static_cast<size_t>(index)];
    // A slot can be shown before the SDK is initialised; it then already has a view, and the
    // initialisation callback leaves it alone. An index without a slot is ignored.
    if (!slot.BannerAdView) slot.LoadBannerAd();
    slot.ShowBanner();
}

void AdsManager::HideBanner(int index) {
    // Unlike ShowBanner, this does not load a slot that has no view yet.
    if (SlotExists(index)) bannerAd[static_cast<size_t>(index)].HideBanner();
}

void AdsManager::DestroyBanner(int index) {
    if (SlotExists(index)) bannerAd[static_cast<size_t>(index)].DestroyBanner();
}

}  // namespace rb::game
