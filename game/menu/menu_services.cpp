/*
 * Connects the menu screens to the ad manager, analytics and platform through one replaceable
 * interface. Calls go through Get, which picks the object set by Use or, without one, the
 * forwarding implementation here. That implementation keeps no state of its own: the reward tag
 * and the watched flag live in the ad manager.
 */
#include "game/menu/menu_services.h"

#include "engine/platform/platform.h"
#include "game/services/ads_manager.h"
#include "game/services/firebase_manager.h"

namespace rb::game {

namespace {

// The game's own services: the ad manager and the analytics facade (each made on first use when no
// scene holds one) and the platform.
class GameServices final : public MenuServices {
public:
    void ShowBanner(int slot) override { AdsManager::Instance().ShowBanner(slot); }
    void HideBanner(int slot) override { AdsManager::Instance().HideBanner(slot); }
    void ShowInterstitial() override { AdsManager::Instance().ShowInterstitial(); }
    bool MoveOnAfterAd() override { return AdsManager::Instance().MoveOnAfterAd(); }
    void ShowRewardedVideoAd() override { AdsManager::Instance().ShowRewardedVideoAd(); }
    void ShowRewardedInterstitialAd() override { AdsManager::Instance().ShowRewardedInterstitialAd(); }
    std::string RewardedAdFor() override { return AdsManager::Instance().RewardedAdFor; }
    void SetRewardedAdFor(const std::string& tag) override { AdsManager::Instance().RewardedAdFor = tag; }
    bool IsAdWatched() override { return AdsManager::IsAdWatched; }
    void SetIsAdWatched(bool watched) override { AdsManager::IsAdWatched = watched; }
    void CustomEvent(const std::string& name) override { FirebaseManager::Instance().CustomEvent(name); }
    void OpenURL(const std::string& address) override { Application::OpenURL(address); }
    bool ShareText(const std::string& type, const std::string& subject, const std::string& text) override {
        return Platform::Current().ShareText(type, subject, text);
    }
    void KeepScreenAwake() override { Application::SetKeepScreenAwake(true); }
};

MenuServices* g_override = nullptr;

}  // namespace

MenuServices& MenuServices::Get() {
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid.
    static GameServices game;
    // The override is looked up on every call, so a change by Use shows at the next Get.
    return g_override ? *g_override : game;
}

// Only the pointer is kept: the caller owns the object and must call Use(nullptr) before
// destroying it.
void MenuServices::Use(MenuServices* services) { g_override = services; }

InterstitialSteps MenuServices::Steps() {
    InterstitialSteps s;
    // Each step calls Get when it runs instead of holding on to this object, so steps handed out
    // before a Use follow the new services.
    s.ShowInterstitial = [] { Get().ShowInterstitial(); };
    s.MoveOnAfterAd = [] { return Get().MoveOnAfterAd(); };
    s.ShowBanner = [](int slot) { Get().ShowBanner(slot); };
    s.HideBanner = [](int slot) { Get().HideBanner(slot); };
    return s;
}

}  // namespace rb::game
