/*
 * Keeps the settings and velocities of a simulated body and passes them to a Bullet body once the
 * physics world has given it a record. Activation and removal both go through UpdateRegistration,
 * which registers the body with its scene's world or takes it out. Settings such as mass and
 * gravity are stored here first and then flagged to the world, so they hold while no record
 * exists. The current velocity sits either in Bullet or in the stored pair; Live decides which,
 * and the velocity getters and setters ask it first.
 */
#include "engine/physics/rigidbody.h"

#include <algorithm>

#include "engine/physics/bullet_bridge.h"
#include "engine/physics/physics_world.h"

namespace rb {

using namespace physics_detail;

namespace {
// The Bullet body when it moves by physics and holds the current velocity.
btRigidBody* Live(const BodyRecord* r, bool kinematic) {
    // While applyStoredVelocity is set, the stored pair is the current velocity and Bullet's own
    // is out of date, so callers must fall back to the stored pair.
    if (!r || kinematic || r->applyStoredVelocity) return nullptr;
    return r->body.get();
}
}  // namespace

// The velocities are read through the getters, so a copy of a moving body starts with its Bullet
// velocity. The id, record, world and active flag are not copied: the copy starts unregistered and
// registers by itself when it is activated.
Rigidbody::Rigidbody(const Rigidbody& o)
    : Component(o),
      mass_(o.mass_),
      drag_(o.drag_),
      angularDrag_(o.angularDrag_),
      useGravity_(o.useGravity_),
      kinematic_(o.kinematic_),
      continuous_(o.continuous_),
      customCom_(o.customCom_),
      storedVelocity_(o.velocity()),
      storedAngular_(o.angularVelocity()) {}

Rigidbody::~Rigidbody() {
    if (record_ && world_) world_->Unregister(*this);
}

// Compares the wanted state with record_ and acts only when they differ, so repeated activation
// calls do not register the body twice.
void Rigidbody::UpdateRegistration() {
    const bool want = active_ && IsAlive();
    if (want && !record_) PhysicsWorld::Of(gameObject().scene()).Register(*this);
    else if (!want && record_ && world_) world_->Unregister(*this);
}

void Rigidbody::OnActiveChanged(bool activeInHierarchy) {
    active_ = activeInHierarchy;
    UpdateRegistration();
}

void Rigidbody::OnRemoved() {
    active_ = false;
    UpdateRegistration();
}

// Without a record there is nothing to flag; the changed field simply keeps its new value.
void Rigidbody::Changed() {
    if (record_ && world_) world_->MarkDirty(*this);
}

void Rigidbody::SetMass(float m) {
    // The floor keeps the mass above zero, which AddForce divides by and which Bullet would take
    // to mean a static body. SetMass(0) stores 0.0001.
    mass_ = std::max(m, 1e-4f);
    Changed();
}

void Rigidbody::SetDrag(float d) {
    // A negative drag would make the velocity grow at each step.
    drag_ = std::max(d, 0.0f);
    // Damping changes need no rebuild: the "hold the truck" drag switches while it drives.
    if (record_ && world_)
        record_->body->setDamping(DampingFor(drag_, world_->lastStep()), DampingFor(angularDrag_, world_->lastStep()));
}

void Rigidbody::SetAngularDrag(float d) {
    angularDrag_ = std::max(d, 0.0f);
    // setDamping takes the linear and angular values together, so setting the linear drag to its
    // present value sends both.
    SetDrag(drag_);
}

void Rigidbody::SetUseGravity(bool g) {
    if (useGravity_ == g) return;
    useGravity_ = g;
    Changed();
}

void Rigidbody::SetKinematic(bool k) {
    if (kinematic_ == k) return;
    kinematic_ = k;
    if (k) {
        storedVelocity_ = glm::vec3(0.0f);
        storedAngular_ = glm::vec3(0.0f);
    } else if (record_) {
        // From here Live returns null until the flag is cleared, so velocity() reports the stored
        // pair and not what Bullet last held.
        record_->applyStoredVelocity = true;
    }
    Changed();
}

void Rigidbody::SetContinuousCollision(bool on) {
    if (continuous_ == on) return;
    continuous_ = on;
    Changed();
}

glm::vec3 Rigidbody::velocity() const {
    if (btRigidBody* b = Live(record_, kinematic_)) return ToGlm(b->getLinearVelocity());
    return storedVelocity_;
}

void Rigidbody::SetVelocity(const glm::vec3& v) {
    if (btRigidBody* b = Live(record_, kinematic_)) {
        b->setLinearVelocity(ToBt(v));
        // Setting a velocity does not wake a sleeping Bullet body.
        b->activate(true);
    } else {
        storedVelocity_ = v;
    }
}

glm::vec3 Rigidbody::angularVelocity() const {
    if (btRigidBody* b = Live(record_, kinematic_)) return ToGlm(b->getAngularVelocity());
    return storedAngular_;
}

void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
    if (btRigidBody* b = Live(record_, kinematic_)) {
        b->setAngularVelocity(ToBt(w));
        b->activate(true);
    } else {
        storedAngular_ = w;
    }
}

void Rigidbody::AddForce(const glm::vec3& f, ForceMode mode) {
    // The push is dropped here, not kept for later as a velocity set in the same state would be.
    if (kinematic_ || !record_) return;
    btRigidBody* b = record_->body.get();
    const float m = std::max(mass_, 1e-4f);
    // With mass 2 and f of 10 along x, Force passes on 10, Acceleration applies a force of 20,
    // Impulse adds 5 to the velocity and VelocityChange adds 10.
    switch (mode) {
        case ForceMode::Force: b->applyCentralForce(ToBt(f)); break;
        case ForceMode::Acceleration: b->applyCentralForce(ToBt(f * m)); break;
        case ForceMode::Impulse:
        case ForceMode::VelocityChange: {
            const glm::vec3 dv = mode == ForceMode::Impulse ? f / m : f;
            // With a stored velocity pending, the change must be added to that pair, since it is
            // the current velocity.
            if (Live(record_, kinematic_)) b->setLinearVelocity(b->getLinearVelocity() + ToBt(dv));
            else storedVelocity_ += dv;
            break;
        }
    }
    b->activate(true);
}

void Rigidbody::AddRelativeForce(const glm::vec3& f, ForceMode mode) { AddForce(rotation() * f, mode); }

void Rigidbody::AddTorque(const glm::vec3& t, ForceMode mode) {
    if (kinematic_ || !record_) return;
    btRigidBody* b = record_->body.get();
    // Acceleration and velocity-change modes ignore the inertia: scale by it in the body's frame.
    auto byInertia = [&](const glm::vec3& v) {
        const btMatrix3x3& basis = b->getWorldTransform().getBasis();
        btVector3 local = ToBt(v) * basis;  // world to local
        const btVector3 invI = b->getInvInertiaDiagLocal();
        // Bullet keeps the inverse inertia, so dividing by it multiplies by the inertia: with an
        // inverse of 0.5, a component of 3 becomes 6, and Bullet's own multiplication by 0.5 gives
        // 3 again. An axis with inverse 0 cannot be turned, so it gets 0 and no division by zero.
        for (int i = 0; i < 3; ++i) local[i] = invI[i] != 0.0f ? local[i] / invI[i] : 0.0f;
        return basis * local;
    };
    switch (mode) {
        case ForceMode::Force: b->applyTorque(ToBt(t)); break;
        case ForceMode::Acceleration: b->applyTorque(byInertia(t)); break;
        case ForceMode::Impulse: b->applyTorqueImpulse(ToBt(t)); break;
        case ForceMode::VelocityChange: b->applyTorqueImpulse(byInertia(t)); break;
    }
    b->activate(true);
}

void Rigidbody::AddRelativeTorque(const glm::vec3& t, ForceMode mode) { AddTorque(rotation() * t, mode); }

void Rigidbody::AddForceAtPosition(const glm::vec3& f, const glm::vec3& p, ForceMode mode) {
    if (kinematic_ || !record_) return;
    btRigidBody* b = record_->body.get();
    const float m = std::max(mass_, 1e-4f);
    // Bullet expects the offset from the centre of mass in world axes. A push at the centre itself
    // has offset zero and causes no spin.
    const btVector3 rel = ToBt(p - worldCenterOfMass());
    switch (mode) {
        case ForceMode::Force: b->applyForce(ToBt(f), rel); break;
        case ForceMode::Acceleration: b->applyForce(ToBt(f * m), rel); break;
        case ForceMode::Impulse: b->applyImpulse(ToBt(f), rel); break;
        case ForceMode::VelocityChange: b->applyImpulse(ToBt(f * m), rel); break;
    }
    b->activate(true);
}

glm::vec3 Rigidbody::GetPointVelocity(const glm::vec3& p) const {
    if (btRigidBody* b = Live(record_, kinematic_)) return ToGlm(b->getVelocityInLocalPoint(ToBt(p - worldCenterOfMass())));
    // The centre's velocity plus the part due to spin: at 2 radians per second about z, a point 3
    // along x from the centre gains 6 along y.
    return storedVelocity_ + glm::cross(storedAngular_, p - worldCenterOfMass());
}

glm::vec3 Rigidbody::position() const { return transform().position(); }
glm::quat Rigidbody::rotation() const { return transform().rotation(); }
void Rigidbody::SetPosition(const glm::vec3& p) { transform().SetPosition(p); }
void Rigidbody::SetRotation(const glm::quat& q) { transform().SetRotation(q); }

glm::vec3 Rigidbody::centerOfMass() const {
    if (customCom_) return *customCom_;
    if (record_ && !record_->dirty) {
        const glm::vec3 s = transform().lossyScale();
        // The record's centre has the object's scale in it, and dividing takes it out: 1 at scale
        // 2 gives 0.5, which worldCenterOfMass multiplies back to 1. An axis scaled to zero gives
        // 0.
        return glm::vec3(s.x != 0 ? record_->com.x / s.x : 0, s.y != 0 ? record_->com.y / s.y : 0,
                         s.z != 0 ? record_->com.z / s.z : 0);
    }
    // With no custom centre and no up-to-date record, the object's origin stands in.
    return glm::vec3(0.0f);
}

void Rigidbody::SetCenterOfMass(const glm::vec3& local) {
    customCom_ = local;
    Changed();
}

void Rigidbody::ResetCenterOfMass() {
    customCom_.reset();
    Changed();
}

glm::vec3 Rigidbody::worldCenterOfMass() const {
    // Bullet's position is used only when the body is in the world and has no change pending;
    // otherwise the centre is worked out from the transform.
    if (record_ && record_->inWorld && !record_->dirty) return ToGlm(record_->body->getCenterOfMassPosition());
    return position() + rotation() * (centerOfMass() * transform().lossyScale());
}

bool Rigidbody::IsSleeping() const {
    return record_ && record_->inWorld && record_->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::WakeUp() {
    if (record_) record_->body->activate(true);
}

void Rigidbody::Sleep() {
    if (!record_ || kinematic_) return;
    // The velocities are cleared so that the body does not resume its old motion when it wakes.
    record_->body->setLinearVelocity(btVector3(0, 0, 0));
    record_->body->setAngularVelocity(btVector3(0, 0, 0));
    record_->body->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::ApplyImpulseAtPoint(const glm::vec3& impulse, const glm::vec3& worldPoint) {
    btRigidBody* b = Live(record_, kinematic_);
    if (!b) return;
    b->applyImpulse(ToBt(impulse), ToBt(worldPoint) - b->getCenterOfMassPosition());
    b->activate(true);
}

// To change the speed at the point by dv along the direction takes an impulse of dv times this
// result. The direction must have unit length, or the rotational term is scaled wrongly.
float Rigidbody::EffectiveMass(const glm::vec3& worldPoint, const glm::vec3& direction) const {
    btRigidBody* b = Live(record_, kinematic_);
    if (!b) return 0.0f;
    const btVector3 r = ToBt(worldPoint) - b->getCenterOfMassPosition();
    const btVector3 rxd = r.cross(ToBt(direction));
    // The inverse mass plus the point's readiness to give way by turning. With mass 2 and an
    // offset parallel to the direction, k is 0.5 and the result 2; a rotational term of another
    // 0.5 lowers it to 1.
    const float k = b->getInvMass() + rxd.dot(b->getInvInertiaTensorWorld() * rxd);
    return k > 0.0f ? 1.0f / k : 0.0f;
}

}  // namespace rb
