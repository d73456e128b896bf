#include "engine/vehicle/wheel_collider.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/engine.h"
#include "engine/physics/rigidbody.h"

namespace rb {

WheelCollider::WheelCollider(const WheelCollider& o)
    : Component(o),
      PhysicsStepListener(o),
      radius(o.radius),
      suspensionDistance(o.suspensionDistance),
      spring(o.spring),
      damper(o.damper),
      mass(o.mass),
      center(o.center),
      forwardFriction(o.forwardFriction),
      sidewaysFriction(o.sidewaysFriction),
      rollingResistance(o.rollingResistance),
      forceAppPointDistance(o.forceAppPointDistance),
      motorTorque(o.motorTorque),
      brakeTorque(o.brakeTorque),
      steerAngle(o.steerAngle),
      length_(o.suspensionDistance) {}

WheelCollider::~WheelCollider() {
    if (world_) world_->RemoveStepListener(this);
}

void WheelCollider::UpdateRegistration() {
    const bool want = active_ && IsAlive();
    if (want && !world_) {
        world_ = &PhysicsWorld::Of(gameObject().scene());
        world_->AddStepListener(this);
        length_ = suspensionDistance;
    } else if (!want && world_) {
        world_->RemoveStepListener(this);
        world_ = nullptr;
        grounded_ = false;
    }
}

void WheelCollider::OnPhysicsWorldGone(PhysicsWorld& world) {
    if (world_ != &world) return;
    world_ = nullptr;
    grounded_ = false;
    // Moved to another scene: join that scene's world.
    if (&gameObject().scene() != &world.scene()) UpdateRegistration();
}

void WheelCollider::OnActiveChanged(bool activeInHierarchy) {
    active_ = activeInHierarchy;
    UpdateRegistration();
}

void WheelCollider::OnRemoved() {
    active_ = false;
    UpdateRegistration();
}

Rigidbody* WheelCollider::attachedRigidbody() const {
    const uint64_t now = gameObject().scene().engine().structureVersion();
    if (bodyFoundAt_ != now) {
        bodyFound_ = gameObject().GetComponentInParent<Rigidbody>();
        bodyFoundAt_ = now;
    }
    return bodyFound_;
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    if (!grounded_) return false;
    hit = hit_;
    return true;
}

void WheelCollider::GetWorldPose(glm::vec3& position, glm::quat& rotation) const {
    const Transform& t = transform();
    const glm::quat rot = t.rotation();
    const glm::vec3 up = rot * glm::vec3(0, 1, 0);
    position = t.position() + rot * center - up * std::clamp(length_, 0.0f, std::max(suspensionDistance, 0.0f));
    rotation = rot * glm::angleAxis(glm::radians(steerAngle), glm::vec3(0, 1, 0)) *
               glm::angleAxis(rotation_, glm::vec3(1, 0, 0));
}

glm::vec3 WheelCollider::RelativeVelocity(const glm::vec3& p) const {
    glm::vec3 v = contact_.body->GetPointVelocity(p);
    if (contact_.groundAny) v -= contact_.groundAny->GetPointVelocity(p);
    return v;
}

void WheelCollider::OnPhysicsStep(float dt) {
    contact_ = Contact{};
    Rigidbody* body = attachedRigidbody();
    const float r = std::max(radius, 0.01f);
    const float travel = std::max(suspensionDistance, 0.0f);
    const Transform& t = transform();
    const glm::quat rot = t.rotation();
    const glm::vec3 up = rot * glm::vec3(0, 1, 0);
    const glm::vec3 anchor = t.position() + rot * center;
    const float inertia = std::max(0.5f * mass * r * r, 1e-3f);

    RaycastHit ray;
    grounded_ = body && body->isRegistered() && world_->CastWheelRay(anchor, -up, travel + r, body, ray);
    // A surface that runs along the suspension (the side of a hurdle or a wall met edge-on) cannot
    // carry the tyre: taken as ground, its bump stop and grip pushed the truck off it at tens of metres
    // a second. The body's own colliders meet such things.
    if (grounded_ && glm::dot(up, ray.normal) < kSteepestGround) grounded_ = false;
    if (!grounded_) {
        length_ = travel;
        hit_ = WheelHit{};
        // Free in the air: the motor spins the wheel up, brakes and bearings slow it down.
        spin_ += motorTorque / inertia * dt;
        const float slow = (std::abs(brakeTorque) / inertia + 0.5f) * dt;
        spin_ = std::abs(spin_) <= slow ? 0.0f : spin_ - std::copysign(slow, spin_);
        rotation_ = std::remainder(rotation_ + spin_ * dt, glm::two_pi<float>());
        return;
    }

    length_ = std::clamp(ray.distance - r, 0.0f, travel);
    const float compression = travel - length_;
    const glm::vec3 n = ray.normal;
    Contact& c = contact_;
    c.body = body;
    c.groundAny = ray.rigidbody;
    c.ground = ray.rigidbody && !ray.rigidbody->isKinematic() ? ray.rigidbody : nullptr;
    c.point = ray.point;
    const bool dynamic = !body->isKinematic();

    // Suspension: a spring and a damper along the wheel's up axis, pushing only. The spring shortens
    // only by motion towards the ground: sliding along it changes nothing, however the axis leans.
    const glm::vec3 wheelCentre = anchor - up * length_;
    const float lean = std::max(glm::dot(up, n), kSteepestGround);
    const float closing = -glm::dot(RelativeVelocity(ray.point), n) / lean;
    float force = std::max(0.0f, spring * compression + damper * closing);
    if (dynamic) {
        body->ApplyImpulseAtPoint(up * (force * dt), wheelCentre);
        if (c.ground) c.ground->ApplyImpulseAtPoint(-up * (force * dt), ray.point);
        // Past full compression the tyre is the bump stop: it stops the motion into the ground outright.
        if (ray.distance < r) {
            const float into = -glm::dot(RelativeVelocity(ray.point), n);
            if (into > 0.0f) {
                const float m = body->EffectiveMass(ray.point, n);
                body->ApplyImpulseAtPoint(n * (into * m), ray.point);
                if (c.ground) c.ground->ApplyImpulseAtPoint(-n * (into * m), ray.point);
                force += into * m / dt;
            }
        }
    }

    // Tyre directions on the ground.
    const glm::vec3 heading = rot * (glm::angleAxis(glm::radians(steerAngle), glm::vec3(0, 1, 0)) * glm::vec3(0, 0, 1));
    glm::vec3 fwd = heading - n * glm::dot(heading, n);
    if (glm::dot(fwd, fwd) < 1e-8f) fwd = glm::cross(rot * glm::vec3(1, 0, 0), n);
    c.fwd = glm::normalize(fwd);
    c.side = glm::normalize(glm::cross(n, c.fwd));  // points to the wheel's right
    const float lift = forceAppPointDistance < 0.0f ? r : forceAppPointDistance;
    c.apply = ray.point + up * std::min(lift, r + length_);

    hit_ = WheelHit{};
    hit_.point = ray.point;
    hit_.normal = n;
    hit_.forwardDir = c.fwd;
    hit_.sidewaysDir = c.side;
    hit_.force = force;
    hit_.collider = ray.collider;

    if (dynamic) {
        c.active = true;
        if (body->useGravity()) c.gravityStep = world_->gravity() * dt;
        c.massF = body->EffectiveMass(c.apply, c.fwd);
        c.massS = body->EffectiveMass(c.apply, c.side);
        c.drive = motorTorque / r * dt;
        c.holdMax = (std::abs(brakeTorque) / r + rollingResistance * force) * dt;
        c.maxF = std::max(forwardFriction, 0.0f) * force * dt;
        c.maxS = std::max(sidewaysFriction, 0.0f) * force * dt;
    } else {
        // Carried by a kinematic body (rewinding): the wheel only rolls along.
        spin_ = glm::dot(RelativeVelocity(ray.point), c.fwd) / r;
        rotation_ = std::remainder(rotation_ + spin_ * dt, glm::two_pi<float>());
    }
}

void WheelCollider::OnPhysicsSolve(float dt, int iteration) {
    Contact& c = contact_;
    if (!c.active || !c.body->isRegistered()) return;
    const float r = std::max(radius, 0.01f);
    // The grip holds against the velocity the body moves with in this step, gravity's share included:
    // without it a braked truck creeps down a slope by one step of gravity every step.
    const glm::vec3 v = RelativeVelocity(c.point) + c.gravityStep;
    const float vF = glm::dot(v, c.fwd), vS = glm::dot(v, c.side);

    // Sideways the tyre grips to a stop; along, the motor pushes and the brake holds up to its limit.
    // Impulses add up over the iterations and are clamped as totals, so the wheels of one body settle
    // together instead of fighting each other.
    float side = c.accS - vS * c.massS;
    const float hold = std::clamp(c.hold - vF * c.massF, -c.holdMax, c.holdMax);
    float along = c.drive + hold;
    bool slipping = false;
    const float ex = c.maxF > 0.0f ? along / c.maxF : (along != 0.0f ? 1e9f : 0.0f);
    const float ey = c.maxS > 0.0f ? side / c.maxS : (side != 0.0f ? 1e9f : 0.0f);
    const float e = std::sqrt(ex * ex + ey * ey);
    if (e > 1.0f) {  // the tyre carries at most mu times the load, shared between both directions
        along /= e;
        side /= e;
        slipping = true;
    }
    const glm::vec3 impulse = c.fwd * (along - c.accF) + c.side * (side - c.accS);
    c.body->ApplyImpulseAtPoint(impulse, c.apply);
    if (c.ground) c.ground->ApplyImpulseAtPoint(-impulse, c.point);
    c.hold = slipping ? along - c.drive : hold;
    c.accF = along;
    c.accS = side;

    if (iteration != PhysicsStepListener::kSolverIterations - 1) return;
    // The wheel rolls with the ground. The drive the road did not take spins it faster; a brake
    // that beats the tyre locks it.
    const glm::vec3 after = RelativeVelocity(c.point);
    const float rolling = glm::dot(after, c.fwd);
    float wheelSpeed = rolling;
    if (slipping && c.drive != 0.0f && std::abs(brakeTorque) < std::abs(motorTorque))
        wheelSpeed += (c.drive - c.accF) / std::max(mass, 1.0f);
    else if (slipping && std::abs(brakeTorque) > std::abs(motorTorque) && std::abs(rolling) > 0.5f)
        wheelSpeed = 0.0f;
    spin_ = wheelSpeed / r;
    rotation_ = std::remainder(rotation_ + spin_ * dt, glm::two_pi<float>());
    hit_.forwardSlip = wheelSpeed - rolling;
    hit_.sidewaysSlip = glm::dot(after, c.side);
}

}  // namespace rb
