#include "game/services/google_ump_check.h"

#include "engine/prefs/prefs.h"
#include "engine/sdk/ads/ads.h"
#include "engine/sdk/consent/consent.h"
#include "game/services/ads_manager.h"
#include "game/services/service_hooks.h"

namespace rb::game {

namespace {
constexpr const char* kChecked = GoogleUmpCheck::kCheckedKey;
constexpr const char* kRegion = GoogleUmpCheck::kRegionKey;

// The settled question and its region are one answer: a kill between the two would leave a player
// marked as asked with the other region's rules.
void StoreAnswer(const char* region) {
    PrefBatch answer;
    Prefs::SetString(kChecked, "Yes");
    Prefs::SetString(kRegion, region);
}
}  // namespace

void GoogleUmpCheck::Awake() {
    // Completions show panels and write the store, so they must arrive on the main thread; switched
    // on before anything is requested.
    sdk::AdNetwork::Get().SetRaiseAdEventsOnMainThread(true);
    if (!Prefs::HasKey(kChecked)) Prefs::SetString(kChecked, "No");
    if (!Prefs::HasKey(kRegion)) Prefs::SetString(kRegion, "Non_EEA");
}

void GoogleUmpCheck::Start() { StartGame(); }

void GoogleUmpCheck::StartGame() {
    if (Prefs::GetString(kChecked) != "Yes") return CheckForUmpConsent();
    // The only regions ever stored are these two; anything else is asked again.
    const std::string region = Prefs::GetString(kRegion);
    if (region == "Non_EEA") return InitializeAdsAndProceed(ConsentState::NotRequired);
    if (region == "EEA") return InitializeAdsAndProceed(ConsentState::Obtained);
    CheckForUmpConsent();
}

void GoogleUmpCheck::CheckForUmpConsent() {
    Ref<GoogleUmpCheck> self(this);
    sdk::ConsentService::Get().RequestConsentInfoUpdate({/*tagForUnderAgeOfConsent=*/false},
                                                        [self](const sdk::FormError* error) {
        GoogleUmpCheck* gate = self.get();
        if (!gate || gate->proceeding_) return;
        if (error) return gate->InitializeAdsAndProceed(ConsentState::NotRequired);
        switch (static_cast<ConsentState>(static_cast<int>(sdk::ConsentService::Get().consentStatus()))) {
            case ConsentState::NotRequired:
                if (GameObject* h = gate->Non_EEA_And_Unknown_RegionPrivacyHolder.get()) h->SetActive(true);
                return;
            case ConsentState::Required:
                if (GameObject* h = gate->EEA_Region_AskingForConsentHolder.get()) h->SetActive(true);
                return;
            case ConsentState::Obtained:
                // The service remembers an answer the game never stored (the game ended before the
                // form's completion arrived): settle it as a returning EEA player's, so the screen is
                // always left and the question is not asked again.
                StoreAnswer("EEA");
                return gate->InitializeAdsAndProceed(ConsentState::Obtained);
            case ConsentState::Undetermined:
            default:
                return gate->InitializeAdsAndProceed(ConsentState::NotRequired);
        }
    });
}

void GoogleUmpCheck::Non_EEA_AgreedAndProceed() {
    if (proceeding_) return;
    StoreAnswer("Non_EEA");
    InitializeAdsAndProceed(ConsentState::NotRequired);
}

void GoogleUmpCheck::EEA_AgreedAndProceed() {
    if (proceeding_) return;
    InitializeAdsAndProceed(ConsentState::Required);
}

void GoogleUmpCheck::ShowPrivacyPolicy() { AdsManager::Instance().ShowPrivacyPolicy(); }

void GoogleUmpCheck::InitializeAdsAndProceed(ConsentState state) {
    if (proceeding_) return;  // one way out of the gate
    proceeding_ = true;
    AdsManager::Instance().SetupAndInitializeAds(state);
    StartRoutine(LoadNextSceneCo());
}

Routine GoogleUmpCheck::LoadNextSceneCo() {
    if (GameObject* p = PrivacyPanel.get()) p->SetActive(false);
    if (GameObject* l = LoadingPanel.get()) l->SetActive(true);
    if (ServiceHooks::InitializeCrossPromotion) ServiceHooks::InitializeCrossPromotion();
    co_await WaitForSecondsRealtime{static_cast<double>(TimeToLoadNextScene)};
    Engine::Current().LoadScene(1);
}

}  // namespace rb::game
