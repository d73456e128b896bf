/*
 * Refreshes the player's driving controls from the input system at frame begin. The keyboard and
 * gamepad states are replaced whole, while the engine button is sent only when its action goes
 * down.
 */
#include "engine/vehicle/driving_input_bridge.h"

#include "engine/input/input.h"
#include "engine/vehicle/vehicle_input.h"

namespace rb {

void DrivingInputBridge::OnFrameBegin() {
    InputSystem* in = Engine::Current().FindSystem<InputSystem>();
    // Without an input system the controls keep their last values.
    if (!in) return;
    PlayerControls& pc = PlayerControls::Instance();
    pc.keyboard = PlayerControls::KeyboardFrom([in](std::string_view k) { return in->GetKey(k); }, in->bindings());
    pc.gamepad = PlayerControls::GamepadFrom([in](std::string_view a) { return in->GetGamepadAxis(a); },
                                             [in](std::string_view b) { return in->GetGamepadButton(b); });
    if (in->GetActionDown(InputAction::Engine)) pc.PressEngineButton();
}

}  // namespace rb
