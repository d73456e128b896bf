/*
 * Works out one VehicleInput per physics step for the active player vehicle and writes it over the
 * controller's input. A step settles which vehicle is driven, gets its engine running, asks
 * FindTarget for a point and the one after it, and derives a steering value and a wanted speed.
 * Backing out, escaping, being airborne and plain driving then compete for what is sent, in that
 * order. The stuck timers and the last ray results carry over between steps and start afresh when
 * the vehicle changes. Taking a vehicle switches its player controls off, and Release switches
 * them on again.
 */
#include "game/play/autopilot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/vehicle/player_vehicles.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/play/level_manager.h"

namespace rb::game {

namespace {
// Signed angle in degrees from the vehicle's nose to the target, measured in its own frame with
// local height ignored: local (1, 0, 1) gives 45, and (-1, 0, 0) gives -90.
float HeadingError(const Transform& t, const glm::vec3& target) {
    const glm::vec3 local = glm::inverse(t.rotation()) * (target - t.position());
    return glm::degrees(std::atan2(local.x, local.z));
}

float Flat(const glm::vec3& v) { return glm::length(glm::vec2(v.x, v.z)); }
}  // namespace

// When there is no further point, `after` is set equal to `out`; the leg between them then has no
// length and FixedUpdate skips its slowing for the bend.
bool Autopilot::FindTarget(glm::vec3& out, glm::vec3* after) {
    Engine& e = Engine::Current();
    GameObject* finish = e.FindWithTag("Finish");
    GameObject* opener = e.Find("OnFinish");
    if (opener && !opener->activeInHierarchy()) opener = nullptr;
    const bool finishOpen = finish && finish->GetComponent<BoxCollider>() && finish->GetComponent<BoxCollider>()->enabled();
    // What follows the last checkpoint: the finish (the volume that opens it sits in that checkpoint).
    auto afterCheckpoints = [&](glm::vec3& p) {
        if (finish) {
            p = finish->transform().position();
            return true;
        }
        if (opener) {
            p = opener->transform().position();
            return true;
        }
        return false;
    };
    if (levelManager* lm = e.FindObjectOfType<levelManager>()) {
        if (GameObject* cp = lm->CurrentCheckPoint()) {
            out = cp->transform().position();
            if (after) {
                const size_t next = static_cast<size_t>(lm->Counter) + 1;
                // Past the last checkpoint, or where the next entry is null, the finish or its
                // opener stands in as the following point.
                if (next < lm->LevelsCheckPoint.size() && lm->LevelsCheckPoint[next]) *after = lm->LevelsCheckPoint[next]->transform().position();
                else if (!afterCheckpoints(*after)) *after = out;
            }
            return true;
        }
    }
    if (!finishOpen && opener) {
        out = opener->transform().position();
        if (after) *after = finish ? finish->transform().position() : out;
        return true;
    }
    if (finish) {
        out = finish->transform().position();
        if (after) *after = out;
        return true;
    }
    return false;
}

void Autopilot::OnEnable() {
    stuckFor_ = reverseFor_ = escapeFor_ = engineWait_ = 0.0f;
}

void Autopilot::OnDisable() { Release(driven_.get()); }

// Clears the input as well, since the last throttle or steering would otherwise stay set on a
// vehicle this driver has left. Null is ignored, so it may be called with nothing driven.
void Autopilot::Release(VehicleController* v) {
    if (!v) return;
    v->input = VehicleInput{};
    v->readPlayerControls = true;
    driven_.reset();
}

float Autopilot::GroundAhead(const VehicleController& v, float distance) const {
    const Transform& t = v.transform();
    glm::vec3 fwd = t.forward();
    fwd.y = 0.0f;
    if (glm::length(fwd) < 1e-3f) return NAN;
    // The ray starts 6 above the truck's own height and is 30 long, so it finds ground from 6
    // above to 24 below. NAN means that no ground was hit or that the truck points straight up or
    // down.
    const glm::vec3 from = t.position() + glm::normalize(fwd) * distance + glm::vec3(0, 6, 0);
    RaycastHit hit;
    if (!Physics::Raycast(from, glm::vec3(0, -1, 0), hit, 30.0f)) return NAN;
    return hit.point.y;
}

float Autopilot::Clearance(const VehicleController& v, float yawOffset, float range) const {
    const Transform& t = v.transform();
    glm::vec3 fwd = t.forward();
    fwd.y = 0.0f;
    if (glm::length(fwd) < 1e-3f) return range;
    fwd = glm::angleAxis(glm::radians(yawOffset), glm::vec3(0, 1, 0)) * glm::normalize(fwd);
    // The start lies 3.2 ahead along the truck's heading, not along the turned ray, so the middle
    // and side probes share one origin at the nose.
    const glm::vec3 from = t.position() + glm::normalize(glm::vec3(t.forward().x, 0, t.forward().z)) * 3.2f +
                           glm::vec3(0, 0.4f, 0);
    RaycastHit hit;
    if (!Physics::Raycast(from, fwd, hit, range)) return range;
    // Slopes the wheels can take are ground, not walls.
    if (hit.normal.y > 0.6f) return range;
    if (hit.rigidbody && hit.rigidbody == v.body()) return range;
    return hit.distance;
}

void Autopilot::FixedUpdate() {
    VehicleController* v = PlayerVehicles::ActiveVehicle();
    // The timers and ray results describe the previous vehicle. Zeroing probeIn_ makes the new one
    // cast its own rays in this same step.
    if (driven_.get() != v) {
        Release(driven_.get());
        driven_ = v;
        stuckFor_ = reverseFor_ = escapeFor_ = 0.0f;
        probeIn_ = 0;
        rampAhead_ = false;
        blockedSteer_ = 0.0f;
    }
    if (!v) return;
    v->readPlayerControls = false;
    const float dt = static_cast<float>(Time::fixedDeltaTime());
    VehicleInput in;

    // The engine: one press of its control, then wait to see it run before pressing again.
    engineWait_ = std::max(0.0f, engineWait_ - dt);
    if (!v->engineOn()) {
        if (engineWait_ <= 0.0f) {
            in.toggleEngine = true;
            ++enginePresses_;
            engineWait_ = 0.5f;
        }
        v->input = in;
        return;
    }

    glm::vec3 after{0.0f};
    hasTarget_ = FindTarget(target_, &after);
    if (!hasTarget_) {
        in.brake = 1.0f;
        v->input = in;
        return;
    }
    const Transform& t = v->transform();
    const float speed = v->speed();
    // The floor of 1 keeps the division below from meeting a zero steering angle.
    const float maxSteer = std::max(1.0f, v->maxSteerAngle);
    const float error = HeadingError(t, target_);
    // With a gain of 1.6 and a maximum angle of 40, an error of 10 degrees steers 0.4, and 25
    // degrees or more gives full lock.
    float steer = std::clamp(steerGain * error / maxSteer, -1.0f, 1.0f);

    // How fast to go: slower the more the truck must turn now, the sharper the bend after the target
    // once it is near, and onto ramps and drops.
    float want = cruiseSpeed;
    const float absErr = std::abs(error);
    // At the default speeds an error of 22.5 degrees is half of 45, so the wanted speed is halfway
    // between 15 and 6, which is 10.5.
    want = std::min(want, glm::mix(cruiseSpeed, turnSpeed, std::clamp(absErr / 45.0f, 0.0f, 1.0f)));
    const glm::vec3 toTarget = target_ - t.position();
    const float dist = Flat(toTarget);
    const glm::vec3 leg = after - target_;
    if (Flat(leg) > 1.0f && dist < 30.0f) {
        const float bend = glm::degrees(std::acos(std::clamp(
            glm::dot(glm::normalize(glm::vec2(toTarget.x, toTarget.z)), glm::normalize(glm::vec2(leg.x, leg.z))), -1.0f, 1.0f)));
        // The bend counts for more as the target nears: 15 m away this is 0.5, so a 60 degree bend
        // asks for 10.5 at the default speeds, and at the target it asks for 6.
        const float near = 1.0f - dist / 30.0f;
        want = std::min(want, glm::mix(cruiseSpeed, turnSpeed, std::clamp(bend / 60.0f, 0.0f, 1.0f) * near));
    }
    bool grounded = false;
    for (const VehicleWheel& w : v->wheels)
        if (w.collider && w.collider->isGrounded()) grounded = true;

    // The counter is set to 3 and lowered in the same step, so rays are cast on driving steps 1,
    // 4, 7 and so on.
    const bool probe = probeIn_ <= 0;
    if (probe) {
        probeIn_ = kProbeEvery;
        rampAhead_ = false;
        const float here = GroundAhead(*v, 0.0f);
        for (float d : {8.0f, 16.0f}) {
            const float there = GroundAhead(*v, d);
            // A rise and a drop count alike. A NAN height on either side proves nothing and leaves
            // the flag as it is.
            if (!std::isnan(here) && !std::isnan(there) && std::abs(there - here) > 0.7f) rampAhead_ = true;
        }
    }
    --probeIn_;
    if (rampAhead_) want = std::min(want, rampSpeed);

    // Something solid ahead: turn towards the freer side and slow down.
    if (reverseFor_ <= 0.0f && escapeFor_ <= 0.0f && grounded) {
        if (probe) {
            const float look = 6.0f + std::max(0.0f, speed);
            blockedSteer_ = 0.0f;
            const float ahead = Clearance(*v, 0.0f, look);
            // A hit farther off than the target is ignored, because the truck gets to the target
            // first.
            if (ahead < look && ahead < dist) {
                const float left = Clearance(*v, -30.0f, look), right = Clearance(*v, 30.0f, look);
                // The signs match those of the heading error, so 1 turns towards the side probed
                // at +30 degrees; a tie goes there too.
                blockedSteer_ = right >= left ? 1.0f : -1.0f;
            }
        }
        if (blockedSteer_ != 0.0f) {
            steer = blockedSteer_;
            want = std::min(want, turnSpeed);
        }
    } else {
        // Forgets the chosen side, so that an old reading cannot steer the truck once it is back
        // on its wheels.
        blockedSteer_ = 0.0f;
    }

    if (reverseFor_ > 0.0f) {
        // Backing out: the other way round, so the nose swings away from what stopped it.
        reverseFor_ -= dt;
        in.throttle = -1.0f;
        in.steer = reverseSteer_;
        // The escape is armed only as the reverse time runs out, so the two phases never overlap.
        if (reverseFor_ <= 0.0f) escapeFor_ = escapeSeconds;
    } else if (escapeFor_ > 0.0f) {
        // Then forward on full lock the way the nose now points, clear of it.
        escapeFor_ -= dt;
        in.throttle = 0.7f;
        in.steer = escapeSteer_;
    } else if (!grounded && !v->wheels.empty()) {
        // In the air: nothing the wheels could do; land straight.
        in.throttle = 0.0f;
    } else {
        if (speed < want) {
            // Just below the wanted speed this still gives 0.35, which is above the 0.3 that the
            // stuck test takes as pushing; at 1 m/s short it gives 0.75.
            in.throttle = std::clamp((want - speed) * 0.4f + 0.35f, 0.0f, 1.0f);
        } else if (speed > want + 1.5f) {
            in.brake = std::clamp((speed - want) * 0.15f, 0.0f, 1.0f);
        } else {
            // Up to 1.5 m/s over the wanted speed a light throttle holds the pace, which keeps the
            // truck from switching between throttle and brake.
            in.throttle = 0.15f;
        }
        in.steer = steer;
        // Stuck: pushing, yet hardly moving.
        if (in.throttle > 0.3f && std::abs(speed) < 0.6f) stuckFor_ += dt;
        else stuckFor_ = 0.0f;
        // The first time, nextSide_ is 1: the truck reverses with steering -1 and escapes with 1.
        // The flip makes the next attempt use the opposite pair.
        if (stuckFor_ > stuckSeconds) {
            stuckFor_ = 0.0f;
            reverseFor_ = reverseSeconds;
            escapeSteer_ = nextSide_;
            reverseSteer_ = -nextSide_;
            nextSide_ = -nextSide_;
            ++reversals_;
        }
    }
    v->input = in;
}

}  // namespace rb::game
