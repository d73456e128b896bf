/*
 * Merges keyboard, pad and on-screen state into one VehicleInput, and translates key and pad
 * queries into the state structs that feed it. Throttle and steering are summed over the devices
 * and clamped at the end, so opposite presses cancel and doubled ones count once. Read also
 * consumes the engine presses, so a second call sees no toggle from them.
 */
#include "engine/vehicle/vehicle_input.h"

#include <algorithm>
#include <cmath>

namespace rb {

PlayerControls& PlayerControls::Instance() {
    static PlayerControls controls;
    return controls;
}

// Assigning a fresh object also drops pending engine presses.
void PlayerControls::Reset() { *this = PlayerControls{}; }

VehicleInput PlayerControls::Read(MobileControlMode mode) {
    VehicleInput in;
    const OnScreenDriving& s = onScreen;
    float throttle = static_cast<float>(keyboard.forward) - static_cast<float>(keyboard.back);
    throttle += gamepad.throttle - gamepad.reverse;
    throttle += static_cast<float>(s.throttle) - static_cast<float>(s.reverse);
    float steer = static_cast<float>(keyboard.right) - static_cast<float>(keyboard.left) + gamepad.steer;
    // The mode picks the on-screen steering source; only the joystick also adds throttle, on top
    // of the pedal buttons.
    switch (mode) {
        case MobileControlMode::TouchButtons: steer += static_cast<float>(s.right) - static_cast<float>(s.left); break;
        case MobileControlMode::Tilt: steer += s.tilt; break;
        case MobileControlMode::SteeringWheel:
            // A turn of 67.5 degrees out of 135 steers 0.5. A maximum of zero or less gives no
            // steering instead of a bad division.
            if (s.wheelMaxAngle > 0.0f) steer += s.wheelAngle / s.wheelMaxAngle;
            break;
        case MobileControlMode::Joystick:
            steer += s.joystick.x;
            throttle += s.joystick.y;
            break;
    }
    in.throttle = std::clamp(throttle, -1.0f, 1.0f);
    in.steer = std::clamp(steer, -1.0f, 1.0f);
    in.brake = (keyboard.brake || gamepad.brake || s.brake) ? 1.0f : 0.0f;
    in.handbrake = gamepad.handbrake || s.handbrake;
    // Two presses between reads cancel out, while three count as one toggle.
    in.toggleEngine = enginePresses_ % 2 == 1;
    enginePresses_ = 0;
    return in;
}

KeyboardDriving PlayerControls::KeyboardFrom(const std::function<bool(std::string_view)>& held, const KeyBindings& keys) {
    auto any = [&](InputAction a) {
        // One held key in any slot is enough; empty slots are skipped without asking held.
        for (int s = 0; s < KeyBindings::kSlots; ++s)
            if (const std::string& k = keys.Key(a, s); !k.empty() && held(k)) return true;
        return false;
    };
    KeyboardDriving k;
    k.forward = any(InputAction::Throttle);
    k.back = any(InputAction::Reverse);
    k.left = any(InputAction::SteerLeft);
    k.right = any(InputAction::SteerRight);
    k.brake = any(InputAction::Brake);
    return k;
}

GamepadDriving PlayerControls::GamepadFrom(const std::function<float(std::string_view)>& axis,
                                           const std::function<bool(std::string_view)>& button) {
    GamepadDriving g;
    // Clamped here because the axis callback may return values outside the range.
    g.steer = std::clamp(axis("leftx"), -1.0f, 1.0f);
    // SDL names the triggers "TriggerRight" and "TriggerLeft".
    g.throttle = std::clamp(axis("triggerright"), 0.0f, 1.0f);
    g.reverse = std::clamp(axis("triggerleft"), 0.0f, 1.0f);
    g.brake = button("b");
    g.handbrake = button("a");
    return g;
}

}  // namespace rb
