#pragma once
// A fresh engine, store and menu scene per test, with the menu's services replaced by a fake whose
// ad network is driven by the test. The pointer helpers live in menu_fixture.cpp, so a test that looks
// at the renderer's side (the settings) need not see the UI's headers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "game/menu/game_setting.h"
#include "game/menu/menu_services.h"
#include "game/menu/sound_manager.h"
#include "game/services/reward_tags.h"
#include "game/scenes/main_scene.h"
#include "game/state/game_state.h"
#include "game/state/pick_up_truck_loading.h"

namespace rb::game {
class PickupTruckMainHandler;
class PickUpTruckSelectionHandler;
}  // namespace rb::game

namespace menu_test {

using namespace rb;
using namespace rb::game;

// The ad manager and platform as the menu sees them. An interstitial step lasts `interstitialSeconds`
// of real time (the manager's notice, and the ad when one fills); rewarded shows either fill (and the
// test pays them with Reward) or report "AdNotAvailable".
class FakeServices : public MenuServices {
public:
    double interstitialSeconds = 1.0;
    bool rewardedFills = true;
    bool shareCopies = true;

    int interstitials = 0;
    int rewardedShows = 0;
    int rewardedInterstitialShows = 0;
    std::vector<std::string> log;  // banner calls, addresses, events, shares
    std::string tag = "None";
    bool watched = false;

    void ShowBanner(int slot) override { log.push_back("show " + std::to_string(slot)); }
    void HideBanner(int slot) override { log.push_back("hide " + std::to_string(slot)); }
    void ShowInterstitial() override {
        ++interstitials;
        moveOnAt_ = Engine::Current().time().realtimeSinceStartup + interstitialSeconds;
    }
    bool MoveOnAfterAd() override { return moveOnAt_ >= 0 && Engine::Current().time().realtimeSinceStartup >= moveOnAt_ - 1e-9; }
    void ShowRewardedVideoAd() override {
        ++rewardedShows;
        if (!rewardedFills) tag = kRewardAdNotAvailable;
    }
    void ShowRewardedInterstitialAd() override {
        ++rewardedInterstitialShows;
        if (!rewardedFills) tag = kRewardAdNotAvailable;
    }
    std::string RewardedAdFor() override { return tag; }
    void SetRewardedAdFor(const std::string& t) override { tag = t; }
    bool IsAdWatched() override { return watched; }
    void SetIsAdWatched(bool w) override { watched = w; }
    void CustomEvent(const std::string& name) override { log.push_back("event " + name); }
    void OpenURL(const std::string& address) override { log.push_back("open " + address); }
    bool ShareText(const std::string& type, const std::string& subject, const std::string& text) override {
        log.push_back("share " + type + "|" + subject + "|" + text);
        return shareCopies;
    }
    void KeepScreenAwake() override { log.push_back("awake"); }

    // The ad network's earned-reward callback.
    void Reward() { watched = true; }
    bool Logged(const std::string& entry) const {
        for (const auto& l : log)
            if (l == entry) return true;
        return false;
    }

private:
    double moveOnAt_ = -1.0;
};

// Six trucks: free, cheap, exactly the starting balance, free by zero ads, dear, dearer.
inline std::vector<TruckData> TestTrucks() {
    const int prices[] = {0, 5000, 33350, 40000, 80000, 120000};
    const int ads[] = {0, 3, 5, 0, 8, 10};
    std::vector<TruckData> out;
    for (int i = 0; i < 6; ++i) {
        TruckData t;
        t.name = "Truck" + std::to_string(i);
        t.price = prices[i];
        t.requiredAds = ads[i];
        out.push_back(t);
    }
    return out;
}

class MenuTest : public ::testing::Test {
protected:
    std::unique_ptr<PrefStore> store = PrefStore::InMemory();
    FakeServices services;
    std::unique_ptr<Engine> engine;

    MenuTest();
    ~MenuTest() override;

    // A new engine (a new process, as far as the engine goes) with the menu at build index 1.
    void MakeEngine();
    // Starts the menu and runs its first frame.
    void OpenMenu();

    void Frames(int n) { engine->RunFrames(n); }
    void RunFor(double seconds) { engine->RunFor(seconds); }

    GameObject* Find(const std::string& name) { return engine->Find(name); }
    bool Active(const std::string& name) {
        GameObject* g = Find(name);
        return g && g->activeInHierarchy();
    }
    // The text of NAME (or of the first text below it).
    std::string TextOf(const std::string& name);
    // A pointer click as automation makes it: fails when the control is covered, inactive or locked.
    ::testing::AssertionResult Click(const std::string& name);
    bool Clickable(const std::string& name);
    ::testing::AssertionResult Slide(const std::string& name, float value);

    PickupTruckMainHandler& menu();
    PickUpTruckSelectionHandler& garage();
    GameSetting& settings() { return *engine->FindObjectOfType<GameSetting>(true); }
    std::string Scene() { return engine->activeScene().name(); }
};

}  // namespace menu_test
