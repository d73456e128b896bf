#pragma once
#include "engine/core/game_object.h"

namespace rb {

// The package's follow camera: it orbits its target (the active player vehicle unless set) at the
// third-person distance, swinging round behind the target's heading. Late in every frame it places
// its own object; the renderer's camera on the same object then sees the truck.
class VehicleCamera : public Behaviour {
public:
    Ref<GameObject> target;            // empty: the active player vehicle
    float thirdPersonDistance = 6.0f;  // metres from the pivot
    float height = 1.5f;               // pivot above the target's origin
    float pitch = 12.0f;               // degrees looking down
    float minPitch = -10.0f, maxPitch = 70.0f;
    float yawOffset = 0.0f;            // orbit around the target, degrees, added to its heading
    float followSharpness = 3.0f;      // per second: how fast the orbit swings behind the heading
    bool makeActive = true;            // registers as the active player camera while enabled
    // False: the camera only holds the third-person distance for the registry (the zoom) and another
    // follow behaviour places the object.
    bool placesObject = true;

    // The player drags the view round (degrees).
    void Orbit(float yawDegrees, float pitchDegrees);
    // Jumps to the wanted pose at once (after a teleport or a scene start).
    void Snap() { snap_ = true; }
    GameObject* CurrentTarget() const;

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    float yaw_ = 0.0f;
    bool snap_ = true;
};

}  // namespace rb
