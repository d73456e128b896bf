#include "game/play/view/smooth_follow_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "game/play/view/smooth_damp.h"

namespace rb::game {

void SmoothFollowCamera::LateUpdate() {
    GameObject* followed = target.get();
    Rigidbody* body = targetRigidbody.get();
    if (!followed || !body) return;

    const float dt = static_cast<float>(Time::deltaTime());
    Transform& self = transform();
    const Transform& goal = followed->transform();
    const glm::vec3 goalPosition = goal.position();

    wantedHeight_ = goalPosition.y + offset.y;
    currentHeight_ = self.position().y;
    wantedRotationAngle_ = goal.eulerAngles().y;
    currentRotationAngle_ = self.eulerAngles().y;

    currentRotationAngle_ =
        SmoothDampAngle(currentRotationAngle_, wantedRotationAngle_, velocity_.y, rotationSnapTime, dt);
    currentHeight_ += (wantedHeight_ - currentHeight_) * std::clamp(heightDamping * dt, 0.0f, 1.0f);

    wantedPosition_ = glm::vec3(goalPosition.x, currentHeight_, goalPosition.z);
    const float wantedDistance = offset.z + glm::length(body->velocity()) * distanceMultiplier;
    // The distance goes through the angle form of the smoother, as the yaw does; the two forms only
    // differ for jumps of 180 units or more, which no speed gives.
    usedDistance_ = SmoothDampAngle(usedDistance_, wantedDistance, velocity_.z, distanceSnapTime, dt);

    const float yaw = currentRotationAngle_ * 0.017453292f;
    wantedPosition_.x += -usedDistance_ * std::sin(yaw);
    wantedPosition_.z += -usedDistance_ * std::cos(yaw);

    self.SetPosition(wantedPosition_);
    self.LookAt(goalPosition);
}

}  // namespace rb::game
