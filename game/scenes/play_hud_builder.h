#pragma once
#include "engine/core/scene.h"
#include "game/scenes/level_data.h"

namespace rb::game {

class PickUpTruckPlayHandler;

// The driving display's read-outs beyond the countdown (speed, the run's time, the engine prompt),
// the failure panel's reason and the completion panel's times, with the behaviour that keeps them
// and takes the pause keys. Builds into the panels the controller already holds, after them, so the
// objects made before keep their order.
void BuildPlayHud(Scene& scene, PickUpTruckPlayHandler& h, const LevelSet& levels);

}  // namespace rb::game
