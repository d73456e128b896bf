#pragma once
#include <string>

#include "engine/core/scene.h"
#include "game/scenes/truck_data.h"

namespace rb::game {

// One drivable truck of the play scene, inactive, from its data: chassis body and collider, wheel
// colliders (four or six), the vehicle controller with the handling, the visible suspension rig, the
// rewind recorder, the trigger handler, the guide arrow, the headlights and the engine sound. The
// guide arrow and headlights are children named "DirectionalArrow<i>" and "HeadLight<i>L/R".
struct PlayTruck {
    GameObject* truck = nullptr;
    GameObject* arrow = nullptr;
    GameObject* headLightLeft = nullptr;
    GameObject* headLightRight = nullptr;
};
PlayTruck BuildPlayTruck(Scene& scene, const TruckData& data, int index);

// The name of truck i in the play scene's truck list.
std::string PlayTruckName(int index);

}  // namespace rb::game
