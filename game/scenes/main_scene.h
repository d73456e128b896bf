#pragma once
#include <vector>

#include "engine/core/scene.h"
#include "game/scenes/truck_data.h"

namespace rb::game {

// "MainScene": the main menu, the garage with its showroom, mode and level selection, the settings
// and the music. The trucks come from assets/trucks.json, in the play scene's order.
void BuildMainScene(Scene& scene);
// The same with a given truck list (tests); at least one truck.
void BuildMainScene(Scene& scene, const std::vector<TruckData>& trucks);

// Level buttons per mode in the level panels.
constexpr int kMenuLevelButtons = 10;

}  // namespace rb::game
