#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <string_view>

#include "engine/input/key_bindings.h"

namespace rb {

// What a vehicle controller reads every physics step. Anything can fill it: the player's keys,
// pad and on-screen controls (PlayerControls), an autopilot, a test.
struct VehicleInput {
    float throttle = 0.0f;     // -1..1; backwards brakes while rolling forwards, then reverses
    float brake = 0.0f;        // 0..1, the service brake on every wheel
    float steer = 0.0f;        // -1 (left) .. 1 (right)
    bool handbrake = false;    // locks the handbrake wheels
    bool toggleEngine = false;  // one press of the engine control; the controller clears it
};

// The process-wide choice of on-screen driving controls (not saved; lasts as long as the process).
enum class MobileControlMode { TouchButtons = 0, Tilt = 1, SteeringWheel = 2, Joystick = 3 };

// Keyboard state for driving: the throttle, reverse, steering and brake keys (W/Up, S/Down, A/Left,
// D/Right, Space unless the player chose others).
struct KeyboardDriving {
    bool forward = false, back = false, left = false, right = false, brake = false;
};

// Pad state for driving, from SDL game-controller axes already past their deadzone.
struct GamepadDriving {
    float steer = 0.0f;     // left stick x, -1..1
    float throttle = 0.0f;  // right trigger, 0..1
    float reverse = 0.0f;   // left trigger, 0..1 (brakes, then reverses, like S)
    bool brake = false;     // button B
    bool handbrake = false;  // button A
};

// The on-screen controls as plain state; the UI widgets write it, whichever mode is shown.
struct OnScreenDriving {
    bool throttle = false;   // pedal buttons, in every mode
    bool reverse = false;
    bool brake = false;
    bool handbrake = false;
    bool left = false;       // touch-button mode
    bool right = false;
    float tilt = 0.0f;        // tilt mode: device roll mapped to -1..1
    float wheelAngle = 0.0f;  // steering-wheel mode: the wheel's turn in degrees
    float wheelMaxAngle = 135.0f;
    glm::vec2 joystick{0.0f};  // joystick mode: x steers, y drives (-1..1 each)
};

// The player's driving controls, one set for the process. Input backends write keyboard, gamepad and
// onScreen; the active player vehicle reads the merged result once per physics step.
class PlayerControls {
public:
    static PlayerControls& Instance();

    KeyboardDriving keyboard;
    GamepadDriving gamepad;
    OnScreenDriving onScreen;

    // One press of an engine control (the engine key, the on-screen button, the pad's Y); kept until read.
    void PressEngineButton() { ++enginePresses_; }
    int pendingEnginePresses() const { return enginePresses_; }

    // The merged input for the given on-screen mode; takes the pending engine presses (an odd number
    // toggles the engine).
    VehicleInput Read(MobileControlMode mode);
    void Reset();

    // Key and pad names as SDL gives them; `held` answers whether a key is down. The keys are the
    // given bindings' (the defaults when none are given).
    static KeyboardDriving KeyboardFrom(const std::function<bool(std::string_view)>& held,
                                        const KeyBindings& keys = KeyBindings());
    static GamepadDriving GamepadFrom(const std::function<float(std::string_view)>& axis,
                                      const std::function<bool(std::string_view)>& button);

private:
    int enginePresses_ = 0;
};

}  // namespace rb
