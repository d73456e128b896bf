#pragma once
#include <functional>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/vehicle/vehicle_input.h"
#include "engine/vehicle/wheel_collider.h"

namespace rb {

class Rigidbody;

// The five engine-sound values of a vehicle. The defaults are the driving values.
struct EngineSound {
    float idleVolume = 0.85f;
    float minPitch = 0.75f;
    float maxPitch = 1.75f;
    float minVolume = 0.05f;
    float maxVolume = 0.85f;
    static EngineSound Driving() { return {}; }
    static EngineSound Silent() { return {0, 0, 0, 0, 0}; }
    bool operator==(const EngineSound&) const = default;
};

// What the engine's audio source should play this frame: a sampled engine's pitch and volume from
// the five values, and for an engine made from its firing the speed and load themselves.
struct EngineAudioState {
    bool running = false;
    float pitch = 0.0f;
    float volume = 0.0f;
    float rpm = 0.0f;
    float load = 0.0f;   // throttle the engine is under, 0..1
    float level = 0.0f;  // the loudest of the five values: 0 when they are the silent ones
};

struct VehicleWheel {
    Ref<WheelCollider> collider;
    bool steer = false;
    bool drive = true;
    bool handbrake = false;
};

// Drives a truck through its wheel colliders: engine on/off, throttle, brakes, handbrake, steering
// with a speed-sensitive limit, an automatic gearbox, engine rpm and the engine sound.
class VehicleController : public Behaviour {
public:
    VehicleController() = default;
    // A copy (Instantiate) starts without wheels: the original's would point into the original
    // truck. It finds its own among its children when it starts.
    VehicleController(const VehicleController& o);

    // Wheels; when empty at start, the wheel colliders among the children: the front ones (local z > 0)
    // steer, the rear ones take the handbrake, all of them drive.
    std::vector<VehicleWheel> wheels;

    // Engine and gearbox
    float maxEngineTorque = 420.0f;  // N·m at the crank
    float idleRpm = 800.0f;
    float maxRpm = 5600.0f;
    float launchRpm = 2400.0f;  // the clutch lets the engine rev to here at full throttle from rest
    float shiftUpRpm = 4600.0f;
    float shiftDownRpm = 2000.0f;
    float rpmRate = 8000.0f;  // rpm a second the engine speed moves towards where the drive takes it
    std::vector<float> gearRatios{3.6f, 2.2f, 1.5f, 1.1f, 0.85f};
    float reverseRatio = 3.4f;
    float finalDrive = 3.9f;
    float efficiency = 0.85f;
    float maxReverseSpeed = 8.0f;  // m/s
    float airDrag = 0.8f;          // N per (m/s)², against the motion
    // Brakes, per wheel, N·m
    float maxBrakeTorque = 2500.0f;
    float handbrakeTorque = 4000.0f;
    float engineBrakeTorque = 60.0f;  // on driven wheels when the throttle is released
    bool holdWhenEngineOff = true;    // a parked truck does not roll away
    float directionSwitchSpeed = 1.0f;  // m/s below which a backwards press reverses instead of braking
    // Steering
    float maxSteerAngle = 35.0f;        // degrees, at rest
    float highSpeedSteerAngle = 10.0f;  // degrees, at highSpeed and above
    float highSpeed = 30.0f;            // m/s
    float steerSpeed = 150.0f;          // degrees per second the wheels turn

    // The player's vehicle registers as the active player vehicle while it is enabled; it takes its
    // input from PlayerControls when readPlayerControls is set (autopilots and tests clear it).
    bool isPlayerVehicle = true;
    bool readPlayerControls = true;
    VehicleInput input;

    EngineSound engineSound;
    // Called every frame with what the engine's audio source should play.
    std::function<void(const EngineAudioState&)> engineAudio;

    bool engineOn() const { return engineOn_; }
    void SetEngineOn(bool on);
    void StartEngine() { SetEngineOn(true); }
    void StopEngine() { SetEngineOn(false); }
    void ToggleEngine() { SetEngineOn(!engineOn_); }

    int gear() const { return gear_; }  // -1 reverse, 0 neutral, 1.. forward
    float engineRpm() const { return rpm_; }
    float speed() const;  // m/s along the vehicle's forward axis (negative backwards)
    float speedKmh() const { return speed() * 3.6f; }
    float steerAngle() const { return steer_; }
    float SteerLimit(float speed) const;
    EngineAudioState engineAudioState() const;
    Rigidbody* body() const;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
    void Update() override;

private:
    void FindWheels();

    bool engineOn_ = true;
    int gear_ = 1;
    float rpm_ = 0.0f;
    float steer_ = 0.0f;
    float load_ = 0.0f;  // throttle the engine is under, 0..1
};

}  // namespace rb
