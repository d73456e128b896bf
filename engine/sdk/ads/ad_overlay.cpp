// The full-screen test ad: a dark screen with a label, built once and shown for each ad. An
// interstitial offers `AdClose` at once; a rewarded kind offers `AdSkip` (close early, no reward)
// until it has been watched for its length, then `AdClose`.
#include <cmath>

#include "engine/core/engine.h"
#include "engine/sdk/ads/ads.h"
#include "engine/sdk/overlay.h"
#include "engine/sdk/stand_ins.h"
#include "engine/ui/ui_factory.h"

namespace rb::sdk {

void AdNetwork::BuildAdOverlay() {
    if (adOverlay_) return;
    GameObject* root = MakeOverlayCanvas("SdkFullScreenAd", kFullScreenAdCanvasOrder);
    // The backdrop takes the pointer over the whole screen: nothing of the game can be clicked
    // while an ad is up.
    GameObject* backdrop = MakePanel(*root, "AdBackdrop", glm::vec4(0.08f, 0.09f, 0.12f, 0.97f), true);
    GameObject* label = MakeText(*backdrop, "AdLabel", {{0.5f, 0.56f}, {1000.0f, 120.0f}}, "", 54);
    label->GetComponent<Text>()->color = glm::vec4(1.0f);
    GameObject* countdown = MakeText(*backdrop, "AdCountdown", {{0.5f, 0.42f}, {1000.0f, 60.0f}}, "", 30);
    countdown->GetComponent<Text>()->color = glm::vec4(0.85f, 0.85f, 0.85f, 1.0f);
    adOverlay_ = root;
    adLabel_ = label;
    adCountdown_ = countdown;
    adClose_ = MakeOverlayButton(*root, "AdClose", "Close", 1.0f, 1.0f, 150.0f, 64.0f, -24.0f, -24.0f,
                                 [this] { CloseShowingAd(); });
    adSkip_ = MakeOverlayButton(*root, "AdSkip", "Skip", 1.0f, 1.0f, 150.0f, 64.0f, -24.0f, -24.0f,
                                [this] { SkipShowingAd(); });
    adClose_->SetActive(false);
    adSkip_->SetActive(false);
}

void AdNetwork::BuildOverlays() {
    BuildAdOverlay();
    BannerCanvas();
}

void AdNetwork::PresentAdOverlay(const FullScreenAd& ad) {
    BuildAdOverlay();
    const char* what = ad.format() == AdFormat::Interstitial   ? "Test interstitial ad"
                       : ad.format() == AdFormat::Rewarded       ? "Test rewarded ad"
                                                                 : "Test rewarded interstitial ad";
    adLabel_->GetComponent<Text>()->SetText(what);
    adOverlay_->SetActive(true);
    UpdateAdOverlay();
}

void AdNetwork::UpdateAdOverlay() {
    if (!adOverlay_ || !showing_) return;
    const bool rewardedKind = showing_->format() != AdFormat::Interstitial;
    const bool closable = !rewardedKind || rewardGranted_;
    adClose_->SetActive(closable);
    adSkip_->SetActive(!closable);
    std::string countdown;
    if (rewardedKind && !rewardGranted_) {
        const double left = std::max(0.0, rewardedLength_ - (StandIns::Now() - shownAt_));
        countdown = "Reward in " + std::to_string(static_cast<int>(std::ceil(left - 1e-9)));
    } else if (rewardedKind) {
        countdown = "Reward granted";
    }
    adCountdown_->GetComponent<Text>()->SetText(countdown);
}

void AdNetwork::HideAdOverlay() {
    if (!adOverlay_) return;
    adClose_->SetActive(false);
    adSkip_->SetActive(false);
    adOverlay_->SetActive(false);
}

}  // namespace rb::sdk
