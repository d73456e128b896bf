/*
 * Gives the play code one object through which it reaches the ads, the analytics and the platform.
 * The forwarding implementation keeps no state of its own, so what a setter writes lands in the ad
 * manager and is read back from there. An override pointer, set at run time, takes the place of
 * that implementation for as long as it is not null.
 */
#include "game/play/play_services.h"

#include "engine/platform/platform.h"
#include "game/services/ads_manager.h"
#include "game/services/firebase_manager.h"

namespace rb::game {

namespace {

// The game's own: the ad manager, the analytics facade and the platform.
class GameServices final : public PlayServices {
public:
    void ShowBanner(int slot) override { AdsManager::Instance().ShowBanner(slot); }
    void HideBanner(int slot) override { AdsManager::Instance().HideBanner(slot); }
    void ShowInterstitial() override { AdsManager::Instance().ShowInterstitial(); }
    bool MoveOnAfterAd() override { return AdsManager::Instance().MoveOnAfterAd(); }
    void ShowRewardedVideoAd() override { AdsManager::Instance().ShowRewardedVideoAd(); }
    std::string RewardedAdFor() override { return AdsManager::Instance().RewardedAdFor; }
    void SetRewardedAdFor(const std::string& tag) override { AdsManager::Instance().RewardedAdFor = tag; }
    bool IsAdWatched() override { return AdsManager::IsAdWatched; }
    void SetIsAdWatched(bool w) override { AdsManager::IsAdWatched = w; }
    void StartLevel(int mode, int level) override { FirebaseManager::Instance().StartLevel(mode, level); }
    void whichPickup(int truck) override { FirebaseManager::Instance().whichPickup(truck); }
    void MostCompletedLevel(int mode, int level) override { FirebaseManager::Instance().MostCompletedLevel(mode, level); }
    void MostFailedLevel(int mode, int level) override { FirebaseManager::Instance().MostFailedLevel(mode, level); }
    void OpenURL(const std::string& address) override { Application::OpenURL(address); }
    void KeepScreenAwake() override { Application::SetKeepScreenAwake(true); }
};

PlayServices* g_override = nullptr;

}  // namespace

PlayServices& PlayServices::Get() {
    // Built on the first call and then kept, even when an override is what gets returned.
    static GameServices game;
    // The choice is made per call, so a reference kept from an earlier Get does not follow a later
    // Use.
    return g_override ? *g_override : game;
}

// The pointer is borrowed: its object must live until another call replaces it.
void PlayServices::Use(PlayServices* services) { g_override = services; }

}  // namespace rb::game
