#pragma once
#include <string>

#include "engine/core/engine.h"
#include "engine/sdk/analytics/analytics.h"

namespace rb::game {

// The game's one facade over the analytics service: starts it once per process and sends each kind
// of event as a bare name with its values written into it. A process-wide singleton that survives
// scene loads; made on first use when no scene holds one.
class FirebaseManager : public Behaviour {
public:
    static inline Ref<FirebaseManager> instance;
    static FirebaseManager& Instance();

    // The service's default app, taken once its dependencies were reported available.
    const sdk::AnalyticsApp* app = nullptr;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    bool WantsUpdate() const override { return false; }

    void StartLevel(int modename, int levelno);              // startmod_<m>level_<nn>
    void whichPickup(int Pickup_No);                         // which_Pickup_no_<n>
    void MostCompletedLevel(int ModeName, int LevelNo);      // complete_mode_name_<m>level_no_<n>
    void MostFailedLevel(int ModeName, int LevelNo);         // fail_mode_name_<m>level_no_<n>
    void MostPlayedLevel(const std::string& ModeName, int LevelNo);  // yourfvrtmodeandlevel<name>level_no<n>
    void GameRating(int GameRatingNo);                       // rate_us<n>
    void CustomEvent(const std::string& Event);              // the string unchanged

    static void ResetForTests() { instance.reset(); }

private:
    void Log(const std::string& name);
    bool duplicate_ = false;
};

}  // namespace rb::game
