/*
 * Turns raw key, button and axis reports into what game code polls once per frame. Held keys
 * change at once, while press and release edges wait in pending sets until OnFrameBegin hands them
 * over, so an edge is visible for one whole frame. Pad buttons share the key sets under a "Pad"
 * prefix, and axes live in their own map. Action queries go through the player's bindings first
 * and then the fixed pad button.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cmath>

namespace rb {

namespace {
// Handles ASCII only and ignores the locale; bytes of multi-byte characters pass unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr std::string_view kPad = "pad";
}  // namespace

std::string InputSystem::Normalise(std::string_view key) {
    std::string out(key);
    for (char& c : out) c = Lower(c);
    return out;
}

bool InputSystem::NoCase::operator()(std::string_view a, std::string_view b) const {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned bytes, so the order doesn't depend on whether char is signed.
        const auto x = static_cast<unsigned char>(Lower(a[i])), y = static_cast<unsigned char>(Lower(b[i]));
        if (x != y) return x < y;
    }
    // With an equal common part the shorter name sorts first, so "Pad" comes before "PadA".
    return a.size() < b.size();
}

// A pad button is the key "Pad" + its name. Names are short enough to stay inside the string itself.
bool InputSystem::Button(const std::set<std::string, NoCase>& keys, std::string_view button) {
    // Most frames have no edges at all, and the HUD asks about a dozen buttons every frame.
    if (keys.empty()) return false;
    std::string key(kPad);
    key += button;
    return keys.contains(key);
}

void InputSystem::SetKey(std::string_view keyIn, bool down) {
    const std::string key = Normalise(keyIn);
    const bool was = held_.count(key) > 0;
    // A repeated report of the same state leaves no second edge.
    if (down == was) return;
    if (down) {
        held_.insert(key);
        // A key pressed and released between two frames ends up in both pending sets, so
        // GetKeyDown still sees the tap although GetKey is already false.
        pendingDown_.insert(key);
        pendingPressed_.emplace_back(keyIn);
    } else {
        held_.erase(key);
        pendingUp_.insert(key);
    }
}

bool InputSystem::GetKey(std::string_view key) const { return held_.contains(key); }
bool InputSystem::GetKeyDown(std::string_view key) const { return down_.contains(key); }
bool InputSystem::GetKeyUp(std::string_view key) const { return up_.contains(key); }

void InputSystem::SetGamepadAxis(std::string_view axis, float v) {
    v = std::clamp(v, -1.0f, 1.0f);
    // Rescale past the deadzone so a stick still reaches the full range.
    const float a = std::abs(v);
    // With a deadzone of 0.15, 0.1 gives 0 and -0.575 gives -(0.575 - 0.15) / 0.85 = -0.5.
    pad_[Normalise(axis)] = a < kDeadzone ? 0.0f : std::copysign((a - kDeadzone) / (1.0f - kDeadzone), v);
}

float InputSystem::GetGamepadAxis(std::string_view axis) const {
    auto it = pad_.find(axis);
    return it == pad_.end() ? 0.0f : it->second;
}

float InputSystem::GetAxis(std::string_view axisIn) const {
    const std::string axis = Normalise(axisIn);
    auto held = [this](InputAction a) {
        for (int s = 0; s < KeyBindings::kSlots; ++s)
            if (GetKey(bindings_.Key(a, s))) return 1.0f;
        return 0.0f;
    };
    auto pad = [this](const char* k) {
        auto it = pad_.find(k);
        return it == pad_.end() ? 0.0f : it->second;
    };
    float v = 0.0f;
    // Opposite keys cancel out, and a key plus the stick can exceed 1 until the clamp below.
    if (axis == "horizontal") v = held(InputAction::SteerRight) - held(InputAction::SteerLeft) + pad("leftx");
    else if (axis == "vertical") v = held(InputAction::Throttle) - held(InputAction::Reverse) - pad("lefty");
    return std::clamp(v, -1.0f, 1.0f);
}

bool InputSystem::GetAction(InputAction a) const {
    for (int s = 0; s < KeyBindings::kSlots; ++s) {
        const std::string& k = bindings_.Key(a, s);
        if (!k.empty() && GetKey(k)) return true;
    }
    const char* button = InputActionOf(a).padButton;
    return *button && GetGamepadButton(button);
}

bool InputSystem::GetActionDown(InputAction a) const {
    if (down_.empty()) return false;  // no key or button went down this frame
    for (int s = 0; s < KeyBindings::kSlots; ++s) {
        const std::string& k = bindings_.Key(a, s);
        if (!k.empty() && GetKeyDown(k)) return true;
    }
    const char* button = InputActionOf(a).padButton;
    return *button && GetGamepadButtonDown(button);
}

void InputSystem::OnFrameBegin() {
    down_ = std::move(pendingDown_);
    up_ = std::move(pendingUp_);
    pressed_ = std::move(pendingPressed_);
    // A moved-from container holds an unspecified value, so the pending ones are emptied
    // explicitly.
    pendingDown_.clear();
    pendingUp_.clear();
    pendingPressed_.clear();
}

}  // namespace rb
