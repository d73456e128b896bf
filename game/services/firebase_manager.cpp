/*
 * Sends game events to the analytics service as plain names, with mode, level or rating numbers
 * written into the name. Awake claims the singleton, then Start asks the service to check its
 * dependencies, and the completion takes the app and turns on collection and crash reporting. The
 * event methods build a string and pass it to Log, which does not wait for that completion.
 */
#include "game/services/firebase_manager.h"

#include <cstdio>

namespace rb::game {

FirebaseManager& FirebaseManager::Instance() {
    if (FirebaseManager* f = instance.get()) return *f;
    GameObject* g = Engine::Current().activeScene().CreateObject("FirebaseManager");
    auto* f = g->AddComponent<FirebaseManager>();
    // Covers the case where Awake has not claimed the singleton by now, so the next call finds
    // this object instead of creating another.
    if (!instance) instance = f;
    return *f;
}

void FirebaseManager::Awake() {
    if (instance && instance.get() != this) {
        // Keeps Start from running the service setup again should it still be called on this copy.
        duplicate_ = true;
        gameObject().SetActive(false);
        Engine::Current().Destroy(&gameObject());
        return;
    }
    instance = this;
    Engine::Current().KeepAcrossLoads(gameObject());
}

void FirebaseManager::Start() {
    if (duplicate_) return;
    // The completion may arrive after this object is gone, so it captures a Ref and tests it
    // before storing the app. The service-wide switches are set either way.
    Ref<FirebaseManager> self(this);
    sdk::AnalyticsService::Get().CheckAndFixDependencies([self](sdk::DependencyStatus status) {
        if (status != sdk::DependencyStatus::Available) return;  // collection stays at the service's default
        sdk::AnalyticsService& service = sdk::AnalyticsService::Get();
        if (FirebaseManager* f = self.get()) f->app = service.DefaultApp();
        service.SetAnalyticsCollectionEnabled(true);
        sdk::CrashReporter::SetReportUncaughtExceptionsAsFatal(true);
    });
}

void FirebaseManager::OnDestroy() {
    // A duplicate being destroyed must leave the live manager registered.
    if (instance.get() == this) instance.reset();
}

void FirebaseManager::Log(const std::string& name) { sdk::AnalyticsService::Get().LogEvent(name); }

void FirebaseManager::StartLevel(int modename, int levelno) {
    char level[16];
    // Pads the level to two digits: mode 2, level 7 gives "startmod_2level_07". The other level
    // events write it unpadded.
    std::snprintf(level, sizeof level, "%02d", levelno);
    Log("startmod_" + std::to_string(modename) + "level_" + level);
}

void FirebaseManager::whichPickup(int Pickup_No) { Log("which_Pickup_no_" + std::to_string(Pickup_No)); }

void FirebaseManager::MostCompletedLevel(int ModeName, int LevelNo) {
    Log("complete_mode_name_" + std::to_string(ModeName) + "level_no_" + std::to_string(LevelNo));
}

void FirebaseManager::MostFailedLevel(int ModeName, int LevelNo) {
    Log("fail_mode_name_" + std::to_string(ModeName) + "level_no_" + std::to_string(LevelNo));
}

void FirebaseManager::MostPlayedLevel(const std::string& ModeName, int LevelNo) {
    Log("yourfvrtmodeandlevel" + ModeName + "level_no" + std::to_string(LevelNo));
}

void FirebaseManager::GameRating(int GameRatingNo) { Log("rate_us" + std::to_string(GameRatingNo)); }

void FirebaseManager::CustomEvent(const std::string& Event) { Log(Event); }

}  // namespace rb::game
