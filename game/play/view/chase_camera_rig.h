#pragma once
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/vehicle/vehicle_camera.h"
#include "game/play/view/smooth_follow_camera.h"

namespace rb::game {

// Keeps the chase camera on the truck the player drives. Every frame, before the camera's own late
// step: the follow camera's target is the active player vehicle's look-at point (its child whose name
// starts with `lookAtPrefix`, else the vehicle itself) and its speed comes from the vehicle's body;
// the distance at rest is the vehicle package's third-person distance, which the zoom slider sets.
// When the vehicle changes (the level's start) the camera snaps behind it instead of moving out
// from inside it.
class ChaseCameraRig : public Behaviour {
public:
    Ref<SmoothFollowCamera> follow;
    Ref<VehicleCamera> zoom;
    std::string lookAtPrefix = "ChaseTarget";

    void Update() override;

private:
    Ref<GameObject> vehicle_;
};

}  // namespace rb::game
