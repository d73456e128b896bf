/*
 * Hands the follow camera the zoom distance every frame, but a new target and body only when the
 * active vehicle changes.
 */
#include "game/play/view/chase_camera_rig.h"

#include "engine/physics/rigidbody.h"
#include "engine/vehicle/player_vehicles.h"

namespace rb::game {

void ChaseCameraRig::Update() {
    SmoothFollowCamera* cam = follow.get();
    if (!cam) return;
    if (VehicleCamera* z = zoom.get()) cam->offset.z = z->thirdPersonDistance;
    VehicleController* v = PlayerVehicles::ActiveVehicle();
    GameObject* truck = v ? &v->gameObject() : nullptr;
    if (truck == vehicle_.get()) return;
    // Stored even when null, so a truck that goes away and comes back counts as new and the camera
    // snaps again.
    vehicle_ = truck;
    if (!truck) return;
    GameObject* lookAt = truck;
    const Transform& t = truck->transform();
    for (int i = 0; i < t.childCount(); ++i) {
        GameObject& child = t.GetChild(i)->gameObject();
        if (child.name().rfind(lookAtPrefix, 0) == 0) {
            lookAt = &child;
            break;
        }
    }
    cam->target = lookAt;
    cam->targetRigidbody = truck->GetComponent<Rigidbody>();
    cam->Snap();
}

}  // namespace rb::game
