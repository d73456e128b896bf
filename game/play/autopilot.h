#pragma once
#include <glm/glm.hpp>

#include "engine/core/game_object.h"

namespace rb {
class VehicleController;
}

namespace rb::game {

// A driver that plays a level as a person would, through the vehicle controller's inputs only: it
// starts the engine with the engine control, steers to the current checkpoint (then through the
// volume that opens the finish, then to the finish), keeps its speed down for turns and ramps, and
// reverses out when it is stuck. It drives the active player vehicle of whatever scene is running,
// so an object carrying it may survive scene loads; removed or disabled, it hands the controls back.
class Autopilot : public Behaviour {
public:
    float cruiseSpeed = 15.0f;   // m/s on a straight
    float turnSpeed = 6.0f;      // m/s through a sharp turn
    float rampSpeed = 11.0f;     // m/s onto a ramp or a drop
    float steerGain = 1.6f;      // steering per unit of (heading error / maximum steer angle)
    float stuckSeconds = 2.0f;   // game seconds without progress under throttle before reversing
    float reverseSeconds = 1.6f;
    float escapeSeconds = 1.5f;  // forward, turned away, after backing out

    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
    bool WantsUpdate() const override { return false; }

    // Where it is heading now (world), and whether it has anywhere to go.
    bool HasTarget() const { return hasTarget_; }
    glm::vec3 target() const { return target_; }
    int reversals() const { return reversals_; }
    int enginePresses() const { return enginePresses_; }

    // The point to drive to in the running level: the current checkpoint, else "OnFinish" while the
    // finish is still inert, else the finish. False when there is no level to drive.
    static bool FindTarget(glm::vec3& out, glm::vec3* after = nullptr);

private:
    void Release(VehicleController* v);
    float GroundAhead(const VehicleController& v, float distance) const;
    // Free distance along a direction from the front of the truck, up to `range` (a wall, a prop or a
    // hurdle stops it; ground, ramps and volumes do not).
    float Clearance(const VehicleController& v, float yawOffset, float range) const;

    Ref<VehicleController> driven_;
    bool hasTarget_ = false;
    glm::vec3 target_{0.0f};
    float stuckFor_ = 0.0f;
    float reverseFor_ = 0.0f;
    float reverseSteer_ = 0.0f;
    float escapeFor_ = 0.0f;
    float escapeSteer_ = 0.0f;
    float nextSide_ = 1.0f;  // repeated reversals try the other way round
    int reversals_ = 0;
    int enginePresses_ = 0;
    float engineWait_ = 0.0f;
    // The rays that look ahead (ground height, walls) cost more than the rest of the driving; they
    // are cast every few steps, and the steps between reuse what they saw: at cruising speed the
    // truck moves under a metre in the meantime, against look-aheads of 6 to 16 metres.
    static constexpr int kProbeEvery = 3;
    int probeIn_ = 0;
    bool rampAhead_ = false;
    float blockedSteer_ = 0.0f;  // 0: the way is clear; else the side to turn to
};

}  // namespace rb::game
