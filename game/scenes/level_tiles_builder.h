#pragma once
#include "engine/core/scene.h"

namespace rb::game {

class PickupTruckMainHandler;

// A best-time line on every level tile of the menu's four level panels (`Lev3BestTime`,
// `StuntLev1BestTime`, …), filled at scene start by LevelTileTimes with the medal colours of the
// level data. Builds after the tiles, so the objects made before keep their order.
void BuildLevelTileTimes(Scene& scene, PickupTruckMainHandler& menu);

}  // namespace rb::game
