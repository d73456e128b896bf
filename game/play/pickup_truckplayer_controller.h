#pragma once
#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"

namespace rb::game {

class levelManager;
class PickUpTruckPlayHandler;

// The start point of a level: where the truck is put and which way it faces.
struct StartPoint {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// On each truck: builds the saved mode's level when the run starts (truck at its start point, the
// level object and its environment) and reacts to the volumes the truck enters: checkpoints, coins,
// water, the finish and the volume that brings the finish line to life.
class PickupTruckplayerController : public Behaviour {
public:
    Ref<levelManager> LM;
    Ref<GameObject> LevelFailed;
    Ref<GameObject> CheckPointSound;
    Ref<GameObject> CollectingThings_Text;  // carries the pick-up message label
    Ref<GameObject> CoinsPick_Sound;        // carries the coin sound's audio source
    Ref<GameObject> shoot3dManager;
    Ref<PickUpTruckPlayHandler> _pickUpTruckPlayHandler;
    std::vector<StartPoint> PlayerStartingPositionTracks;
    std::vector<StartPoint> PlayerStartingPositionStunt;
    std::vector<StartPoint> PlayerStartingPositionSpline;
    std::vector<StartPoint> PlayerStartingPosition_Parking;  // only the first is used, for every level
    std::vector<Ref<GameObject>> TrackLevels;
    std::vector<Ref<GameObject>> StuntLevels;
    std::vector<Ref<GameObject>> SplineRoadLevel;
    std::vector<Ref<GameObject>> Parking_Levels;
    // Coins of this run: 0 at the start of every run, +50 per coin.
    static inline int TotalCollectCoins = 0;

    void Start() override;
    bool WantsUpdate() const override { return false; }
    void OnTriggerEnter(Collider& other) override;
    // The trigger rules for an entered volume's object (what OnTriggerEnter runs).
    void OnVolumeEntered(GameObject& volume);

    // The level number the run builds for a mode: the stored one, brought into the mode's levels.
    int BuiltLevel() const { return builtLevel_; }
    // The level object Start will build for the stored mode and level choice, before it does; null
    // for none. The play scene prepares its collision while the level loads.
    GameObject* LevelToBuild() const;

private:
    struct Choice {
        const std::vector<StartPoint>* starts = nullptr;
        const std::vector<Ref<GameObject>>* levels = nullptr;
        bool firstStartOnly = false;  // parking levels all start at the first start point
        int number = 0;               // 1-based; 0: none
    };
    Choice ChoiceFor(int mode) const;
    Routine CheckPointCollectS();
    void ShowMessage(const std::string& text);
    int builtLevel_ = 0;
    bool finishOpened_ = false;  // "OnFinish" was passed: the finish line is alive
};

}  // namespace rb::game
