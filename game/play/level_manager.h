#pragma once
#include <vector>

#include "engine/core/game_object.h"

namespace rb::game {

class PickUpTruckPlayHandler;

// A level's checkpoints in driving order: one is shown at a time, the collected ones are counted, and
// the chosen truck's guide arrow points at the next, then at the finish once it is open.
class levelManager : public Behaviour {
public:
    std::vector<Ref<GameObject>> LevelsCheckPoint;  // trigger volumes tagged "CheckPoint"; only the first active
    int Counter = 0;                                // the next to collect, = the number collected
    Ref<PickUpTruckPlayHandler> _pickUpTruckPlayHandler;
    // The level's "OnFinish" volume: it sits in the last checkpoint's volume and is switched on together
    // with that checkpoint, so the finish cannot be opened before the whole route is driven.
    Ref<GameObject> OnFinishVolume;
    // The finish volume (tagged "Finish"); the arrow turns to it once its collider is on.
    Ref<GameObject> FinishVolume;

    void Start() override;
    void Update() override;
    // The truck's trigger handler calls this after it deactivated the entered checkpoint.
    void CheckPointCounter();

    // The checkpoint to drive to now, or null once all are collected.
    GameObject* CurrentCheckPoint() const;
    // Whether the finish has come alive (its volume takes the truck).
    bool FinishIsOpen() const;
};

}  // namespace rb::game
