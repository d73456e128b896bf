/*
 * Turns driver input into motor torque, brake torque and steering angle for a truck's wheels. Each
 * FixedUpdate takes the input, settles the direction of travel, derives engine speed and gear from
 * the driven wheels, and then writes to the wheel colliders. The rpm and load it stores feed
 * engineAudioState, which Update passes to the audio callback. Enabling and disabling keep the
 * active-vehicle entry in PlayerVehicles up to date.
 */
#include "engine/vehicle/vehicle_controller.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"
#include "engine/vehicle/player_vehicles.h"

namespace rb {

namespace {
// Share of the peak torque over the rev range: full in the middle, 70% at idle and at the limiter.
float TorqueCurve(float rpmFraction) {
    return 0.7f + 0.3f * std::sin(std::numbers::pi_v<float> * std::clamp(rpmFraction, 0.0f, 1.0f));
}
// Moves by at most step and never overshoots. The step must not be negative, because clamp needs
// its lower bound no higher than its upper one.
float Approach(float from, float to, float step) { return from + std::clamp(to - from, -step, step); }
}  // namespace

// Input, gear, rpm, steering and load also start from their defaults in a copy. A new setting has
// to be added to this list by hand, or copies silently get its default.
VehicleController::VehicleController(const VehicleController& o)
    : Behaviour(o),
      maxEngineTorque(o.maxEngineTorque),
      idleRpm(o.idleRpm),
      maxRpm(o.maxRpm),
      launchRpm(o.launchRpm),
      shiftUpRpm(o.shiftUpRpm),
      shiftDownRpm(o.shiftDownRpm),
      rpmRate(o.rpmRate),
      gearRatios(o.gearRatios),
      reverseRatio(o.reverseRatio),
      finalDrive(o.finalDrive),
      efficiency(o.efficiency),
      maxReverseSpeed(o.maxReverseSpeed),
      airDrag(o.airDrag),
      maxBrakeTorque(o.maxBrakeTorque),
      handbrakeTorque(o.handbrakeTorque),
      engineBrakeTorque(o.engineBrakeTorque),
      holdWhenEngineOff(o.holdWhenEngineOff),
      directionSwitchSpeed(o.directionSwitchSpeed),
      maxSteerAngle(o.maxSteerAngle),
      highSpeedSteerAngle(o.highSpeedSteerAngle),
      highSpeed(o.highSpeed),
      steerSpeed(o.steerSpeed),
      isPlayerVehicle(o.isPlayerVehicle),
      readPlayerControls(o.readPlayerControls),
      engineSound(o.engineSound),
      engineAudio(o.engineAudio),
      engineOn_(o.engineOn_) {}

Rigidbody* VehicleController::body() const { return gameObject().GetComponent<Rigidbody>(); }

float VehicleController::speed() const {
    const Rigidbody* b = body();
    return b ? glm::dot(b->velocity(), transform().forward()) : 0.0f;
}

float VehicleController::SteerLimit(float v) const {
    // A highSpeed of zero gives the narrow angle at every speed and avoids the division. With the
    // defaults, 15 m/s is halfway, so the limit is 35 - 25 * 0.5 = 22.5 degrees.
    const float t = highSpeed > 0.0f ? std::clamp(std::abs(v) / highSpeed, 0.0f, 1.0f) : 1.0f;
    return maxSteerAngle + (highSpeedSteerAngle - maxSteerAngle) * t;
}

void VehicleController::SetEngineOn(bool on) {
    engineOn_ = on;
    // Starting lifts the revs to idle at once; after a stop, FixedUpdate lets them fall at
    // rpmRate.
    if (on && rpm_ < idleRpm) rpm_ = idleRpm;
}

void VehicleController::FindWheels() {
    for (WheelCollider* w : gameObject().GetComponentsInChildren<WheelCollider>(true)) {
        const glm::vec3 local = transform().InverseTransformPoint(w->transform().position());
        VehicleWheel vw;
        vw.collider = Ref<WheelCollider>(w);
        vw.steer = local.z > 0.0f;
        // A wheel exactly level with the vehicle's origin counts as rear.
        vw.handbrake = local.z <= 0.0f;
        vw.drive = true;
        wheels.push_back(vw);
    }
}

void VehicleController::Start() {
    if (wheels.empty()) FindWheels();
    if (engineOn_ && rpm_ < idleRpm) rpm_ = idleRpm;
}

void VehicleController::OnEnable() {
    if (isPlayerVehicle) PlayerVehicles::SetActiveVehicle(this);
}

void VehicleController::OnDisable() {
    if (PlayerVehicles::ActiveVehicle() == this) PlayerVehicles::SetActiveVehicle(nullptr);
}

void VehicleController::FixedUpdate() {
    // For a vehicle that is not the active one, input keeps what was last written to it.
    if (readPlayerControls && PlayerVehicles::ActiveVehicle() == this)
        input = PlayerControls::Instance().Read(PlayerVehicles::mobileControlMode());
    if (input.toggleEngine) {
        // Cleared before toggling, so an input that nobody rewrites does not flip the engine again
        // on the next step.
        input.toggleEngine = false;
        ToggleEngine();
    }
    const float dt = static_cast<float>(Time::fixedDeltaTime());
    const float v = speed();

    // Direction: a press against the motion brakes first, and only near a stop changes direction.
    const float throttle = std::clamp(input.throttle, -1.0f, 1.0f);
    float brake = std::clamp(input.brake, 0.0f, 1.0f);
    float motor = 0.0f;
    if (throttle > 0.0f) {
        if (gear_ < 0 && v < -directionSwitchSpeed) {
            brake = std::max(brake, throttle);
        } else {
            if (gear_ <= 0) gear_ = 1;
            motor = throttle;
        }
    } else if (throttle < 0.0f) {
        // At 5 m/s in a forward gear, a throttle of -0.6 becomes a brake of 0.6 with no motor.
        // Once the speed is down to 1 m/s, the same press selects reverse and drives with 0.6.
        if (gear_ > 0 && v > directionSwitchSpeed) {
            brake = std::max(brake, -throttle);
        } else {
            gear_ = -1;
            motor = -throttle;
        }
    }
    // The reverse limit only cuts the motor; it applies no service brake.
    if (gear_ < 0 && -v > maxReverseSpeed) motor = 0.0f;
    if (!engineOn_) motor = 0.0f;

    // Engine speed follows the driven wheels through the gearbox; the clutch lets it rev at a start.
    int driven = 0;
    float wheelRpm = 0.0f;
    for (const VehicleWheel& w : wheels)
        if (WheelCollider* c = w.collider.get(); c && w.drive) {
            wheelRpm += c->rpm();
            ++driven;
        }
    if (driven > 0) wheelRpm /= static_cast<float>(driven);
    // Neutral and gears beyond the list give 0, which leaves the wheels without torque.
    const auto ratioOf = [&](int g) {
        if (g > 0 && g <= static_cast<int>(gearRatios.size())) return gearRatios[static_cast<size_t>(g - 1)];
        return g < 0 ? reverseRatio : 0.0f;
    };
    float driveRpm = std::abs(wheelRpm) * ratioOf(gear_) * finalDrive;
    if (gear_ > 0 && engineOn_) {
        const int top = static_cast<int>(gearRatios.size());
        // At most one shift per step. Going from first to second at 4600 rpm drops the revs to
        // 4600 * 2.2 / 3.6, about 2811. That must stay above shiftDownRpm, or the box would shift
        // straight back.
        if (driveRpm > shiftUpRpm && gear_ < top) ++gear_;
        else if (driveRpm < shiftDownRpm && gear_ > 1) --gear_;
        // The limiter and the rpm target below need the revs of the gear just chosen.
        driveRpm = std::abs(wheelRpm) * ratioOf(gear_) * finalDrive;
    }
    // At rest, half throttle aims for 800 + 0.5 * 1600 = 1600 rpm. idleRpm must not exceed maxRpm,
    // or the clamp has no valid range.
    const float target = engineOn_ ? std::clamp(std::max(driveRpm, idleRpm + motor * (launchRpm - idleRpm)), idleRpm, maxRpm)
                                   : 0.0f;
    rpm_ = Approach(rpm_, target, rpmRate * dt);
    load_ = motor;

    const float ratio = ratioOf(gear_);
    float torque = 0.0f;
    // The limiter tests the revs the wheels demand, not the eased rpm_. With the defaults, first
    // gear, full throttle, 2800 rpm and four driven wheels, each wheel gets 420 * 3.6 * 3.9 * 0.85
    // / 4, about 1253 N·m.
    if (motor > 0.0f && driven > 0 && driveRpm < maxRpm)
        torque = maxEngineTorque * TorqueCurve(rpm_ / maxRpm) * motor * ratio * finalDrive * efficiency /
                 static_cast<float>(driven);
    if (gear_ < 0) torque = -torque;

    // Steering eases towards the wanted angle, which narrows with speed.
    const float wanted = std::clamp(input.steer, -1.0f, 1.0f) * SteerLimit(v);
    steer_ = Approach(steer_, wanted, steerSpeed * dt);

    if (Rigidbody* b = body(); b && airDrag > 0.0f && !b->isKinematic()) {
        const glm::vec3 vel = b->velocity();
        // Velocity times its own length makes the drag quadratic: 20 m/s gives 0.8 * 400 = 320 N.
        b->AddForce(-vel * (glm::length(vel) * airDrag));
    }

    // Any throttle press releases the hold, even though a stopped engine gives no torque.
    const bool parked = !engineOn_ && holdWhenEngineOff && throttle == 0.0f;
    for (const VehicleWheel& w : wheels) {
        WheelCollider* c = w.collider.get();
        if (!c) continue;
        c->motorTorque = w.drive ? torque : 0.0f;
        float b = brake * maxBrakeTorque;
        if (w.handbrake && (input.handbrake || parked)) b += handbrakeTorque;
        // This case and the one above exclude each other, so a parked wheel gets the handbrake
        // torque once, even with the handbrake pulled.
        if (parked && !w.handbrake) b += handbrakeTorque;
        // The motor is also zero while a press brakes against the motion or reverse is at its
        // limit, so engine braking acts then too.
        if (w.drive && motor == 0.0f && engineOn_) b += engineBrakeTorque;
        c->brakeTorque = b;
        if (w.steer) c->steerAngle = steer_;
    }
}

EngineAudioState VehicleController::engineAudioState() const {
    EngineAudioState s;
    const EngineSound& e = engineSound;
    s.running = engineOn_;
    s.rpm = rpm_;
    s.load = load_;
    s.level = std::max(e.idleVolume, e.maxVolume);
    // Pitch and volume stay 0 with the engine off, even while rpm is still falling.
    if (!engineOn_) return s;
    // At least 1, so equal idle and maximum revs do not divide by zero.
    const float span = std::max(maxRpm - idleRpm, 1.0f);
    const float revs = std::clamp((rpm_ - idleRpm) / span, 0.0f, 1.0f);
    s.pitch = e.minPitch + (e.maxPitch - e.minPitch) * revs;
    // At idle the idle volume; under load the volume rises with the revs between min and max.
    const float underLoad = e.minVolume + (e.maxVolume - e.minVolume) * revs;
    // With the defaults at half revs, underLoad is 0.45; a load of 0.5 then gives 0.425 + 0.225 =
    // 0.65.
    s.volume = e.idleVolume * (1.0f - load_) + underLoad * load_;
    return s;
}

void VehicleController::Update() {
    if (engineAudio) engineAudio(engineAudioState());
}

}  // namespace rb
