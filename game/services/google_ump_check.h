#pragma once
#include "engine/core/engine.h"
#include "game/services/consent_state.h"

namespace rb::game {

// The consent gate of the first scene: settles once per install whether the player needs the
// consent service's form (EEA) or only the game's privacy notice, stores the answer, hands the
// consent status to the ad manager, starts the cross-promotion feed and loads the scene at build
// index 1 a fixed real-time delay later. A returning player sees no question at all.
class GoogleUmpCheck : public Behaviour {
public:
    Ref<GameObject> PrivacyPanel;
    Ref<GameObject> LoadingPanel;
    Ref<GameObject> Non_EEA_And_Unknown_RegionPrivacyHolder;
    Ref<GameObject> EEA_Region_AskingForConsentHolder;
    float TimeToLoadNextScene = 5.0f;
    // The stored answer: whether the question was settled ("Yes"/"No") and the region it settled
    // ("EEA"/"Non_EEA"). The ad manager writes the same two when the form is answered late.
    static constexpr const char* kCheckedKey = "IsUmpChecked";
    static constexpr const char* kRegionKey = "PlayerRegion";

    void Awake() override;
    void Start() override;
    bool WantsUpdate() const override { return false; }

    // Bound to the scene's buttons.
    void Non_EEA_AgreedAndProceed();
    void EEA_AgreedAndProceed();
    void ShowPrivacyPolicy();

    bool proceeding() const { return proceeding_; }

private:
    void StartGame();
    void CheckForUmpConsent();
    void InitializeAdsAndProceed(ConsentState state);
    Routine LoadNextSceneCo();

    bool proceeding_ = false;
};

}  // namespace rb::game
