#include "game/crosspromo/cp_interstitial_ad.h"

#include <cstdio>

#include "engine/platform/platform.h"
#include "game/crosspromo/ad_sprite.h"
#include "game/crosspromo/cp_manager.h"

namespace rb {

void CPInterstitialAd::Start() {
    // Handles, not `this`: a button that outlives the view then does nothing.
    if (AdCloseBtn) AdCloseBtn->onClick.AddListener([self = Ref<CPInterstitialAd>(this)] {
        if (self) self->OnAdClose();
    });
    if (AdBtn) AdBtn->onClick.AddListener([self = Ref<CPInterstitialAd>(this)] {
        if (self) self->OnAdClick();
    });
    BeforeAdLoadSetup();
    WaitForNextAd();
}

void CPInterstitialAd::BeforeAdLoadSetup() {
    if (BgImage) BgImage->SetEnabled(false);
    Show(AdHolder, false);
    Show(CloseIcon, false);
    Show(CountdownText, false);
    IsAdCloseableNow = false;
    IsAdLoaded = false;
}

void CPInterstitialAd::WaitForNextAd() {
    if (checkCo_) StopRoutine(checkCo_);
    checkCo_ = StartRoutine(CheckForInterstitialAdCo());
}

Routine CPInterstitialAd::CheckForInterstitialAdCo() {
    co_await WaitUntil{[] { return CPManager::Instance().IsInterstitialAdReady(); }};
    const CPManager& manager = CPManager::Instance();
    AdStoreLink = manager.GetInterstitialAdStoreLink();
    auto picture = manager.GetInterstitialAdImage();
    if (!picture) co_return;
    if (AdImage) AdImage->sprite = MakeAdSprite(std::move(picture));
    IsAdLoaded = true;
}

void CPInterstitialAd::ShowAd() {
    if (UseCountdownToCloseAd) {
        // A second show restarts the countdown rather than running two of them.
        if (CountdownCoObj) StopRoutine(CountdownCoObj);
        CountdownCoObj = {};
        IsAdCloseableNow = false;
        const RoutineHandle h = StartRoutine(CountdownCo());
        // A countdown of 0 or less has ended inside StartRoutine and cleared the handle itself.
        if (!h.Done()) CountdownCoObj = h;
    } else {
        IsAdCloseableNow = true;
        Show(CloseIcon, true);
    }
    if (BgImage) BgImage->SetEnabled(true);
    Show(AdHolder, true);
    IsAdLoaded = false;  // the same picture is not offered twice
}

Routine CPInterstitialAd::CountdownCo() {
    Show(CountdownText, true);
    Text* label = nullptr;
    if (CountdownText) {
        label = CountdownText->GetComponent<Text>();
        if (!label) label = CountdownText->GetComponentInChildren<Text>(true);
    }
    float remaining = CountdownTime;
    while (remaining > 0.0f) {
        if (label) label->SetText(CountdownLabel(remaining));
        remaining -= 1.0f;
        co_await WaitForSecondsRealtime{1.0};  // the menu may have slowed game time
    }
    IsAdCloseableNow = true;
    Show(CloseIcon, true);
    Show(CountdownText, false);
    CountdownCoObj = {};
}

void CPInterstitialAd::OnAdClose() {
    if (!IsAdCloseableNow) return;
    BeforeAdLoadSetup();
    CPManager::Instance().LoadInterstitialAd();
    WaitForNextAd();
}

void CPInterstitialAd::OnAdClick() {
    if (CountdownCoObj) {
        StopRoutine(CountdownCoObj);
        CountdownCoObj = {};
    }
    BeforeAdLoadSetup();
    // The platform opens only http, https and market addresses, without a shell.
    Application::OpenURL(AdStoreLink);
    CPManager::Instance().LoadInterstitialAd();
    WaitForNextAd();
}

std::string CPInterstitialAd::CountdownLabel(float seconds) {
    // Six significant digits hide the float's binary noise (2.3 - 1 prints 1.3, not 1.29999995).
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", static_cast<double>(seconds));
    return buf;
}

}  // namespace rb
