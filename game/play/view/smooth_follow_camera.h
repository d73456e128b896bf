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
    // Extra height per unit of speed: at speed the view rises with the distance, so the truck keeps
    // its place low in the picture and the road ahead stays in sight. 0 keeps the height at offset.y.
    float heightMultiplier = 0.0f;
    // Above 0: the camera never ends inside something solid. Where the way from the target out to the
    // wanted place crosses the ground or a prop, the camera comes in along it and stops this far short
    // (metres; the near clip plane must fit). Only while pictures are drawn: it changes nothing else.
    float obstacleClearance = 0.0f;

    void Start() override {}
    void Update() override { VirtualCamera::Update(); }
    // Runs after every object's per-frame step so it sees the target's final pose of the frame.
    void LateUpdate() override;
    // Puts the camera at its settled place at once: the distance the target's speed asks for, the
    // target's yaw and the wanted height (at a level's start, instead of moving out from the truck).
    void Snap();

    // Working state, readable for tools and tests.
    float usedDistance() const { return usedDistance_; }
    float currentRotationAngle() const { return currentRotationAngle_; }
    const glm::vec3& wantedPosition() const { return wantedPosition_; }
    // Whether the last step had to come in short of wantedPosition.
    bool pulledIn() const { return pulledIn_; }

private:
    float WantedDistance(float speed) const { return offset.z + speed * distanceMultiplier; }
    float WantedHeight(const glm::vec3& goal, float speed) const { return goal.y + offset.y + speed * heightMultiplier; }
    void Place(const glm::vec3& goalPosition);

    float usedDistance_ = 0.0f;
    float wantedRotationAngle_ = 0.0f;
    float wantedHeight_ = 0.0f;
    float currentRotationAngle_ = 0.0f;
    float currentHeight_ = 0.0f;
    glm::vec3 wantedPosition_{0.0f};
    glm::vec3 velocity_{0.0f};  // y: yaw smoother, z: distance smoother
    bool pulledIn_ = false;
};

}  // namespace rb::game
