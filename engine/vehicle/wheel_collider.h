#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/game_object.h"
#include "engine/physics/physics_world.h"

namespace rb {

class Rigidbody;
class Collider;

struct WheelHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    glm::vec3 forwardDir{0.0f};   // rolling direction on the ground
    glm::vec3 sidewaysDir{0.0f};  // to the wheel's right on the ground
    float force = 0.0f;           // suspension force, newtons
    float forwardSlip = 0.0f;     // m/s the contact slides along forwardDir after friction (wheel spin, lock-ups)
    float sidewaysSlip = 0.0f;    // m/s it slides sideways after friction
    Collider* collider = nullptr;
};

// A suspended, ray-cast wheel on a rigid body (the nearest one among its object and parents). The
// wheel's anchor is its object's position (plus `center`); the suspension runs down its object's −Y,
// the wheel rolls along its +Z. Every value is read in every physics step, so changes (the radius,
// the object's local position) take effect at once.
class WheelCollider : public Component, public PhysicsStepListener {
public:
    WheelCollider() = default;
    WheelCollider(const WheelCollider& o);
    ~WheelCollider() override;

    // The least cosine between the suspension's axis and a surface's normal for the tyre to stand on
    // the surface (about 78 degrees).
    static constexpr float kSteepestGround = 0.2f;

    // Shape and suspension
    float radius = 0.4f;
    float suspensionDistance = 0.3f;  // travel from fully extended to fully compressed, metres
    float spring = 35000.0f;          // N/m
    float damper = 4500.0f;           // N·s/m
    float mass = 20.0f;               // spins the wheel up in the air
    glm::vec3 center{0.0f};           // offset of the anchor in the wheel object's frame
    // Tyre: friction coefficients (of the suspension force) and rolling resistance.
    float forwardFriction = 1.0f;
    float sidewaysFriction = 1.0f;
    float rollingResistance = 0.015f;
    // How far above the contact the tyre forces act; the wheel centre by default (negative: radius).
    float forceAppPointDistance = -1.0f;

    // Drive inputs, newton metres and degrees (positive steers right, towards +X).
    float motorTorque = 0.0f;
    float brakeTorque = 0.0f;
    float steerAngle = 0.0f;

    // State of the last physics step.
    bool isGrounded() const { return grounded_; }
    float rpm() const { return spin_ * 60.0f / glm::two_pi<float>(); }
    // Current length of the spring, 0 (fully compressed) to suspensionDistance (hanging free).
    float suspensionLength() const { return length_; }
    // How far the wheel has rolled about its axle, radians in [−π, π].
    float rollAngle() const { return rotation_; }
    bool GetGroundHit(WheelHit& hit) const;
    // World pose of the wheel: centre on the suspension, turned by the steering and rolled by the spin.
    void GetWorldPose(glm::vec3& position, glm::quat& rotation) const;
    Rigidbody* attachedRigidbody() const;

    void OnActiveChanged(bool activeInHierarchy) override;
    void OnRemoved() override;
    void OnPhysicsStep(float dt) override;
    void OnPhysicsSolve(float dt, int iteration) override;
    void OnPhysicsWorldGone(PhysicsWorld& world) override;

private:
    void UpdateRegistration();
    glm::vec3 RelativeVelocity(const glm::vec3& p) const;

    bool active_ = false;
    PhysicsWorld* world_ = nullptr;
    // The body the wheel belongs to, and the engine's structure version it was found at: every
    // physics step asks, and the climb through the truck's parts tests every component's type.
    mutable Rigidbody* bodyFound_ = nullptr;
    mutable uint64_t bodyFoundAt_ = 0;
    bool grounded_ = false;
    float length_ = 0.3f;
    float spin_ = 0.0f;      // radians per second
    float rotation_ = 0.0f;  // radians, about the axle
    WheelHit hit_;

    // The tyre contact of this step, shared by the solver iterations.
    struct Contact {
        Rigidbody* body = nullptr;
        Rigidbody* ground = nullptr;  // a dynamic body under the wheel takes the reaction
        Rigidbody* groundAny = nullptr;
        glm::vec3 point{0.0f}, apply{0.0f}, fwd{0.0f}, side{0.0f};
        glm::vec3 gravityStep{0.0f};  // what gravity adds to the body's velocity later in this step
        float massF = 0.0f, massS = 0.0f;
        float drive = 0.0f, holdMax = 0.0f, maxF = 0.0f, maxS = 0.0f;
        float hold = 0.0f, accF = 0.0f, accS = 0.0f;  // impulses so far this step
        bool active = false;
    } contact_;
};

}  // namespace rb
