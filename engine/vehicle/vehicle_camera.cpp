/*
 * Places a camera object around a target late in each frame. LateUpdate eases a stored yaw towards
 * the target's heading and adds the orbit offset only afterwards, so dragging the view does not
 * disturb the easing. Enabling can register the camera with PlayerVehicles and makes the next
 * placement a jump.
 */
#include "engine/vehicle/vehicle_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/vehicle/player_vehicles.h"

namespace rb {

namespace {
float HeadingOf(const Transform& t) {
    const glm::vec3 f = t.forward();
    return glm::degrees(std::atan2(f.x, f.z));
}
// The result lies within -180..180: 190 becomes -170.
float WrapDegrees(float d) { return std::remainder(d, 360.0f); }
}  // namespace

void VehicleCamera::Orbit(float yawDegrees, float pitchDegrees) {
    yawOffset = WrapDegrees(yawOffset + yawDegrees);
    pitch = std::clamp(pitch + pitchDegrees, minPitch, maxPitch);
}

GameObject* VehicleCamera::CurrentTarget() const {
    if (GameObject* t = target.get()) return t;
    VehicleController* v = PlayerVehicles::ActiveVehicle();
    return v ? &v->gameObject() : nullptr;
}

void VehicleCamera::OnEnable() {
    if (makeActive) PlayerVehicles::SetActiveCamera(this);
    snap_ = true;
}

void VehicleCamera::OnDisable() {
    // Another camera may have registered since, and its entry must stay.
    if (PlayerVehicles::ActiveCamera() == this) PlayerVehicles::SetActiveCamera(nullptr);
}

void VehicleCamera::LateUpdate() {
    if (!placesObject) return;
    GameObject* t = CurrentTarget();
    if (!t) return;
    const Transform& tt = t->transform();
    const float heading = HeadingOf(tt);
    if (snap_) {
        yaw_ = heading;
        snap_ = false;
    } else {
        // Exponential approach along the short way round, frame-rate independent.
        const float dt = static_cast<float>(Time::deltaTime());
        // With sharpness 3 and a 0.1 s frame, k is about 0.26. From yaw 170 to heading -170 the
        // gap wraps to +20, so the yaw moves about 5 degrees.
        const float k = 1.0f - std::exp(-std::max(followSharpness, 0.0f) * dt);
        yaw_ = WrapDegrees(yaw_ + WrapDegrees(heading - yaw_) * k);
    }
    const glm::vec3 pivot = tt.position() + glm::vec3(0.0f, height, 0.0f);
    // Pitch is a public field that can be set without Orbit, so it is clamped again here.
    const glm::quat orbit = EulerToQuat({std::clamp(pitch, minPitch, maxPitch), yaw_ + yawOffset, 0.0f});
    Transform& me = transform();
    me.SetPosition(pivot + orbit * glm::vec3(0.0f, 0.0f, -std::max(thirdPersonDistance, 0.0f)));
    me.LookAt(pivot);
}

}  // namespace rb
