#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>

#include "engine/core/game_object.h"
#include "engine/physics/collider.h"

namespace rb {

enum class ForceMode {
    Force,           // newtons, over the step
    Acceleration,    // m/s², over the step, whatever the mass
    Impulse,         // N·s, at once
    VelocityChange,  // m/s, at once, whatever the mass
};

// A simulated body made of the colliders on its object and children. Dynamic bodies move by physics
// and write their object's transform after every step; kinematic ones follow their transform. Moving
// the transform of a dynamic body between steps teleports it (velocity kept).
class Rigidbody : public Component {
public:
    Rigidbody() = default;
    Rigidbody(const Rigidbody& o);
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void SetMass(float m);
    // Linear drag: each step the velocity is scaled by max(0, 1 - drag * dt).
    float drag() const { return drag_; }
    void SetDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float d);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool g);

    // A kinematic body is moved only through its transform. Entering kinematic mode clears the
    // velocity; a velocity set while kinematic is kept and given back when the body turns dynamic.
    bool isKinematic() const { return kinematic_; }
    void SetKinematic(bool k);

    // Continuous collision: a body that moves more than a third of its thinnest side in one step is
    // swept against the world and stops at what it meets, instead of passing through a thin part of
    // the ground between two steps (a dropped log landing on its end). Off by default: the sweep
    // costs, and most bodies are never fast for their size.
    bool continuousCollision() const { return continuous_; }
    void SetContinuousCollision(bool on);

    glm::vec3 velocity() const;
    void SetVelocity(const glm::vec3& v);
    glm::vec3 angularVelocity() const;  // radians per second, world axes
    void SetAngularVelocity(const glm::vec3& w);

    void AddForce(const glm::vec3& f, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const glm::vec3& f, ForceMode mode = ForceMode::Force);
    void AddTorque(const glm::vec3& t, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const glm::vec3& t, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const glm::vec3& f, const glm::vec3& worldPoint, ForceMode mode = ForceMode::Force);
    // Velocity of a world point moving with the body.
    glm::vec3 GetPointVelocity(const glm::vec3& worldPoint) const;

    // The body's pose (its object's world pose).
    glm::vec3 position() const;
    glm::quat rotation() const;
    void SetPosition(const glm::vec3& p);
    void SetRotation(const glm::quat& q);

    // Centre of mass in the object's local space: the volume-weighted centre of its colliders unless set.
    glm::vec3 centerOfMass() const;
    void SetCenterOfMass(const glm::vec3& local);
    void ResetCenterOfMass();
    glm::vec3 worldCenterOfMass() const;

    bool IsSleeping() const;
    void WakeUp();
    void Sleep();

    // For the wheels, inside a step: a change of velocity now, and the mass the body shows to an
    // impulse along `direction` at `worldPoint`.
    void ApplyImpulseAtPoint(const glm::vec3& impulse, const glm::vec3& worldPoint);
    float EffectiveMass(const glm::vec3& worldPoint, const glm::vec3& direction) const;

    uint64_t id() const { return id_.value(); }
    bool isRegistered() const { return record_ != nullptr; }
    physics_detail::BodyRecord* record() const { return record_; }

    void OnActiveChanged(bool activeInHierarchy) override;
    void OnRemoved() override;

private:
    friend class PhysicsWorld;
    void Changed();
    void UpdateRegistration();

    PhysicsId id_;
    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool kinematic_ = false;
    bool continuous_ = false;
    std::optional<glm::vec3> customCom_;
    // Velocities while the body has no Bullet body or is kinematic.
    glm::vec3 storedVelocity_{0.0f};
    glm::vec3 storedAngular_{0.0f};
    bool active_ = false;
    physics_detail::BodyRecord* record_ = nullptr;
    PhysicsWorld* world_ = nullptr;
};

}  // namespace rb
