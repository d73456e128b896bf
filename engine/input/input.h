#pragma once
#include <glm/glm.hpp>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/key_bindings.h"

namespace rb {

// Keyboard, axes and gamepad state as the game reads it. Backends (SDL events, automation steps)
// write into it; keys are named by their SDL key names ("W", "Up", "Space", "Escape"), any case.
class InputSystem : public EngineSystem {
public:
    void SetKey(std::string_view key, bool down);
    bool GetKey(std::string_view key) const;
    bool GetKeyDown(std::string_view key) const;  // went down this frame
    bool GetKeyUp(std::string_view key) const;
    // The keys that went down this frame, spelled as their backend named them, in the order pressed
    // (the controls screen takes the next key from here).
    const std::vector<std::string>& KeysPressed() const { return pressed_; }

    // The player's keys for each action, used from the next read on; the pad's buttons are fixed.
    KeyBindings& bindings() { return bindings_; }
    const KeyBindings& bindings() const { return bindings_; }
    bool GetAction(InputAction a) const;      // one of its keys (or its pad button) is held
    bool GetActionDown(InputAction a) const;  // one of them went down this frame

    // Gamepad axes in -1..1 after the deadzone, and buttons by name ("A", "B", "DPadUp", …).
    void SetGamepadAxis(std::string_view axis, float value);
    void SetGamepadButton(std::string_view button, bool down) { SetKey(std::string("Pad") + std::string(button), down); }
    bool GetGamepadButtonDown(std::string_view button) const { return Button(down_, button); }

    float GetGamepadAxis(std::string_view axis) const;
    bool GetGamepadButton(std::string_view button) const { return Button(held_, button); }

    // "Horizontal": the steering keys (A/Left -1, D/Right +1) or the left stick; "Vertical": the
    // reverse keys -1 (S/Down), the throttle keys +1 (W/Up).
    float GetAxis(std::string_view axis) const;

    void OnFrameBegin() override;  // turns the edges gathered since the last frame into this frame's

    // Whether the machine has a touch screen, as the window's backend found at start (or on a first
    // touch); unknown without one (headless and offscreen runs).
    void SetTouchScreen(bool has) { touchScreen_ = has; }
    std::optional<bool> touchScreen() const { return touchScreen_; }

    static std::string Normalise(std::string_view key);
    static constexpr float kDeadzone = 0.15f;

private:
    // Keys are stored lower-case, but looked up in any case without a copy: the driving controls ask
    // for a dozen keys and axes every frame.
    struct NoCase {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    static bool Button(const std::set<std::string, NoCase>& keys, std::string_view button);

    std::set<std::string, NoCase> held_;
    std::set<std::string, NoCase> pendingDown_, pendingUp_;  // edges since the last frame began
    std::set<std::string, NoCase> down_, up_;                // edges of this frame
    std::map<std::string, float, NoCase> pad_;
    std::vector<std::string> pendingPressed_, pressed_;
    KeyBindings bindings_;
    std::optional<bool> touchScreen_;
};

// The running engine's input, for game code.
struct Input {
    static InputSystem& System() { return Engine::Current().System<InputSystem>(); }
    static bool GetKey(std::string_view k) { return System().GetKey(k); }
    static bool GetKeyDown(std::string_view k) { return System().GetKeyDown(k); }
    static bool GetKeyUp(std::string_view k) { return System().GetKeyUp(k); }
    static float GetAxis(std::string_view a) { return System().GetAxis(a); }
};

}  // namespace rb
