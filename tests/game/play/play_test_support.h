#pragma once
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "game/play/pick_up_truck_play_handler.h"
#include "game/play/play_services.h"
#include "game/services/reward_tags.h"

namespace rb::game::testing {

// Services that record what the play scene asked of them. The interstitial step ends when the test
// says so; rewarded shows fill or not as the test says.
class FakeServices : public PlayServices {
public:
    void ShowBanner(int slot) override { calls.push_back("ShowBanner " + std::to_string(slot)); }
    void HideBanner(int slot) override { calls.push_back("HideBanner " + std::to_string(slot)); }
    void ShowInterstitial() override {
        calls.push_back("ShowInterstitial");
        moveOn = interstitialEndsAtOnce;
    }
    bool MoveOnAfterAd() override { return moveOn; }
    void ShowRewardedVideoAd() override {
        calls.push_back("ShowRewardedVideoAd");
        if (!rewardedFill) tag = kRewardAdNotAvailable;
    }
    std::string RewardedAdFor() override { return tag; }
    void SetRewardedAdFor(const std::string& t) override { tag = t; }
    bool IsAdWatched() override { return watched; }
    void SetIsAdWatched(bool w) override { watched = w; }
    void StartLevel(int m, int l) override { events.push_back("start " + std::to_string(m) + " " + std::to_string(l)); }
    void whichPickup(int t) override { events.push_back("truck " + std::to_string(t)); }
    void MostCompletedLevel(int m, int l) override { events.push_back("complete " + std::to_string(m) + " " + std::to_string(l)); }
    void MostFailedLevel(int m, int l) override { events.push_back("fail " + std::to_string(m) + " " + std::to_string(l)); }
    void OpenURL(const std::string& a) override { urls.push_back(a); }
    void KeepScreenAwake() override { awake = true; }

    bool Called(const std::string& c) const;

    std::vector<std::string> calls, events, urls;
    std::string tag = "None";
    bool watched = false;
    bool moveOn = false;
    bool interstitialEndsAtOnce = true;
    bool rewardedFill = true;
    bool awake = false;
};

// A fresh engine, store and set of process-wide values per test, with the fake services in place.
struct PlayWorld : ::testing::Test {
    std::unique_ptr<PrefStore> store = PrefStore::InMemory();
    FakeServices services;
    std::unique_ptr<Engine> engine;

    PlayWorld();
    ~PlayWorld() override;
    // A new engine (a new process, as far as scenes go); the store and process-wide values stay.
    void Restart();
    // The real play scene on a level, as the menus leave it: "Mode", the mode's level choice and the
    // truck written, the scene started and `frames` frames run. Null when no handler came up.
    PickUpTruckPlayHandler* OpenPlayScene(int mode, int level, int truck = 0, int frames = 1);
    // Runs frames for `seconds` of real time.
    void RunReal(double seconds) { engine->RunFor(seconds); }
    // Runs frames until `seconds` of game time have passed (the clock runs at 60 frames a second).
    void RunGame(double seconds);
};

}  // namespace rb::game::testing
