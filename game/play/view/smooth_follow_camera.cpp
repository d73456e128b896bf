#include "game/play/view/smooth_follow_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/physics/physics_world.h"
#include "engine/render/renderer.h"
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
    const float speed = glm::length(body->velocity());

    wantedHeight_ = WantedHeight(goalPosition, speed);
    // A camera that came in short of an obstacle keeps smoothing from where it wanted to be: reading
    // its pulled-in height back would sink it a little further every frame the obstacle stays.
    currentHeight_ = pulledIn_ ? wantedPosition_.y : self.position().y;
    wantedRotationAngle_ = goal.eulerAngles().y;
    if (!pulledIn_) currentRotationAngle_ = self.eulerAngles().y;

    currentRotationAngle_ =
        SmoothDampAngle(currentRotationAngle_, wantedRotationAngle_, velocity_.y, rotationSnapTime, dt);
    currentHeight_ += (wantedHeight_ - currentHeight_) * std::clamp(heightDamping * dt, 0.0f, 1.0f);

    // The distance goes through the angle form of the smoother, as the yaw does; the two forms only
    // differ for jumps of 180 units or more, which no speed gives.
    usedDistance_ = SmoothDampAngle(usedDistance_, WantedDistance(speed), velocity_.z, distanceSnapTime, dt);
    Place(goalPosition);
}

void SmoothFollowCamera::Snap() {
    GameObject* followed = target.get();
    Rigidbody* body = targetRigidbody.get();
    if (!followed || !body) return;
    const glm::vec3 goalPosition = followed->transform().position();
    const float speed = glm::length(body->velocity());
    wantedRotationAngle_ = currentRotationAngle_ = followed->transform().eulerAngles().y;
    wantedHeight_ = currentHeight_ = WantedHeight(goalPosition, speed);
    usedDistance_ = WantedDistance(speed);
    velocity_ = glm::vec3(0.0f);
    Place(goalPosition);
}

void SmoothFollowCamera::Place(const glm::vec3& goalPosition) {
    wantedPosition_ = glm::vec3(goalPosition.x, currentHeight_, goalPosition.z);
    const float yaw = currentRotationAngle_ * 0.017453292f;
    wantedPosition_.x += -usedDistance_ * std::sin(yaw);
    wantedPosition_.z += -usedDistance_ * std::cos(yaw);

    glm::vec3 at = wantedPosition_;
    pulledIn_ = false;
    if (obstacleClearance > 0.0f && Renderer::Pictured(*this)) {
        // The truck's own body is left out; triggers (checkpoints, coins, water) are never solid. The
        // query reads the world as the last physics step left it and builds nothing, so a drawn run's
        // physics stays that of a headless one.
        const glm::vec3 way = wantedPosition_ - goalPosition;
        const float length = glm::length(way);
        RaycastHit hit;
        if (length > 1e-3f &&
            PhysicsWorld::Of(gameObject().scene()).CastWheelRay(goalPosition, way, length + obstacleClearance,
                                                                targetRigidbody.get(), hit)) {
            // Never onto the target itself, where it could not look at it.
            const float keep = std::max(hit.distance - obstacleClearance, std::min(0.5f, length));
            if (keep < length) {
                at = goalPosition + way * (keep / length);
                pulledIn_ = true;
            }
        }
    }
    Transform& self = transform();
    self.SetPosition(at);
    self.LookAt(goalPosition);
}

}  // namespace rb::game
