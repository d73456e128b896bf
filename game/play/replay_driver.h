#pragma once
#include "engine/core/game_object.h"
#include "engine/replay/replay.h"

namespace rb::game {

// Drives a recorded run again: every physics step it hands the player's truck what the recording says
// held it going into that step (the controls it used, its engine and lights, a rewind, a kinematic
// hold, the drag of the suspension panel, the end of a continue) and nothing else. It lives on an object that survives scene
// loads, so its step runs before the scene's and the truck reads the recorded controls. The scene's own
// recorder, running meanwhile, records the second drive for comparison.
class ReplayDriver : public Behaviour {
public:
    const Replay* run = nullptr;  // owned by whoever made the driver, for as long as it drives
    void FixedUpdate() override;
    bool WantsUpdate() const override { return false; }
};

}  // namespace rb::game
