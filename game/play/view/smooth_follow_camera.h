#pragma once
#include <glm/glm.hpp>

#include "engine/core/ref.h"
#include "engine/physics/rigidbody.h"
#include "game/play/view/virtual_camera.h"

namespace rb::game {

// The chase camera: late in every frame it sits behind its target, yaw-aligned with it, offset.y above
// it and farther back the faster the target goes, looking at it. Yaw and distance are critically
// damped; the height blends at heightDamping per second.
class SmoothFollowCamera : public VirtualCamera {
public:
    Ref<GameObject> target;
    glm::vec3 offset{0.0f};  // y: height above the target; z: distance behind it at rest; x unused
    float heightDamping = 2.0f;
    Ref<Rigidbody> targetRigidbody;  // source of the target's speed
    float rotationSnapTime = 0.3f;
    float distanceSnapTime = 0.0f;
    float distanceMultiplier = 0.0f;  // extra distance per unit of speed

    void Start() override {}
    void Update() override { VirtualCamera::Update(); }
    // Runs after every object's per-frame step so it sees the target's final pose of the frame.
    void LateUpdate() override;

    // Working state, readable for tools and tests.
    float usedDistance() const { return usedDistance_; }
    float currentRotationAngle() const { return currentRotationAngle_; }
    const glm::vec3& wantedPosition() const { return wantedPosition_; }

private:
    float usedDistance_ = 0.0f;
    float wantedRotationAngle_ = 0.0f;
    float wantedHeight_ = 0.0f;
    float currentRotationAngle_ = 0.0f;
    float currentHeight_ = 0.0f;
    glm::vec3 wantedPosition_{0.0f};
    glm::vec3 velocity_{0.0f};  // y: yaw smoother, z: distance smoother
};

}  // namespace rb::game
