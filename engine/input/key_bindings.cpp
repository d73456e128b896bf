/*
 * Holds the default action table and the player's editable copy of its keys. The constructor fills
 * two slots per action from the table, and Bind then changes single slots while keeping every key
 * in one place by swapping. Set writes a slot without that check, so a set loaded through it needs
 * Valid afterwards. Find underlies both Bind and Valid, and compares names in any case.
 */
#include "engine/input/key_bindings.h"

#include <cctype>

namespace rb {

namespace {

bool SameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && SameKey(s.substr(0, prefix.size()), prefix);
}

}  // namespace

// Rows must stay in the order of the InputAction values, because InputActionOf uses the value as
// an index.
const std::array<InputActionInfo, kInputActionCount>& InputActions() {
    // The pad's side follows SDL's game-controller names: triggers drive, the left stick steers.
    static const std::array<InputActionInfo, kInputActionCount> table = {{
        {InputAction::Throttle, "Throttle", "Throttle", {"W", "Up"}, "RT", ""},
        {InputAction::Reverse, "Reverse", "Reverse", {"S", "Down"}, "LT", ""},
        {InputAction::SteerLeft, "SteerLeft", "Steer left", {"A", "Left"}, "Left stick", ""},
        {InputAction::SteerRight, "SteerRight", "Steer right", {"D", "Right"}, "Left stick", ""},
        {InputAction::Brake, "Brake", "Brake", {"Space", ""}, "B", "B"},
        {InputAction::Engine, "Engine", "Engine on/off", {"E", ""}, "Y", "Y"},
        {InputAction::Lights, "Lights", "Lights", {"L", ""}, "X", "X"},
        {InputAction::Pause, "Pause", "Pause", {"Escape", "P"}, "Start", "Start"},
        {InputAction::CameraZoom, "CameraZoom", "Camera zoom", {"Z", ""}, "RB", "RightShoulder"},
    }};
    return table;
}

const InputActionInfo& InputActionOf(InputAction a) { return InputActions()[static_cast<size_t>(a)]; }

KeyBindings::KeyBindings() {
    for (const InputActionInfo& info : InputActions())
        for (int s = 0; s < kSlots; ++s) keys_[static_cast<size_t>(info.action)][static_cast<size_t>(s)] = info.keys[s];
}

// The reference points into the table itself, so it shows later rebinding; a slot out of range
// gives a shared empty string.
const std::string& KeyBindings::Key(InputAction a, int slot) const {
    static const std::string none;
    if (slot < 0 || slot >= kSlots) return none;
    return keys_[static_cast<size_t>(a)][static_cast<size_t>(slot)];
}

std::optional<KeyBindings::Place> KeyBindings::Find(std::string_view key) const {
    // Empty slots hold "", so without this an empty key would match the first unused slot.
    if (key.empty()) return std::nullopt;
    for (int a = 0; a < kInputActionCount; ++a)
        for (int s = 0; s < kSlots; ++s)
            if (SameKey(keys_[static_cast<size_t>(a)][static_cast<size_t>(s)], key)) return Place{static_cast<InputAction>(a), s};
    return std::nullopt;
}

// Binding W to Brake's first slot gives Throttle Space in return and reports Throttle's slot 0 as
// swapped. Binding Up to Brake's empty second slot leaves Throttle with W alone. Binding E there
// is refused, since Engine has no other key. A refusal changes nothing.
KeyBindings::BindResult KeyBindings::Bind(InputAction a, int slot, std::string_view keyIn) {
    BindResult r;
    const std::string key = DisplayName(keyIn);
    if (slot < 0 || slot >= kSlots || !IsBindable(key)) {
        r.ok = false;
        r.why = key + " cannot be used";
        return r;
    }
    std::string& mine = keys_[static_cast<size_t>(a)][static_cast<size_t>(slot)];
    const std::optional<Place> other = Find(key);
    if (other && *other == Place{a, slot}) return r;  // already there
    // Within one action the key merely moves between its two slots, so the action can't lose it
    // and no check is needed.
    if (other && mine.empty() && other->action != a) {
        // The other action would keep the empty slot: allowed only while it has a second key.
        const std::string& otherSecond = keys_[static_cast<size_t>(other->action)][static_cast<size_t>(1 - other->slot)];
        if (otherSecond.empty()) {
            r.ok = false;
            r.why = key + " is the only key for " + InputActionOf(other->action).label;
            return r;
        }
    }
    if (other) {
        // The old key must be handed over before mine is overwritten below.
        keys_[static_cast<size_t>(other->action)][static_cast<size_t>(other->slot)] = mine;
        r.swapped = other;
    }
    mine = key;
    return r;
}

void KeyBindings::Set(InputAction a, int slot, std::string_view key) {
    if (slot < 0 || slot >= kSlots) return;
    keys_[static_cast<size_t>(a)][static_cast<size_t>(slot)] = key.empty() ? std::string() : DisplayName(key);
}

// Stops at the first problem found; an empty slot is fine as long as the action's other slot is
// filled.
bool KeyBindings::Valid() const {
    for (int a = 0; a < kInputActionCount; ++a) {
        bool any = false;
        for (int s = 0; s < kSlots; ++s) {
            const std::string& k = keys_[static_cast<size_t>(a)][static_cast<size_t>(s)];
            if (k.empty()) continue;
            any = true;
            if (!IsBindable(k)) return false;
            // Find returns the first place holding a key, so a second use finds a place other than
            // its own. With W on both Throttle and Brake, the check fails when it reaches Brake.
            const std::optional<Place> first = Find(k);
            if (!first || !(*first == Place{static_cast<InputAction>(a), s})) return false;  // used twice
        }
        if (!any) return false;
    }
    return true;
}

bool KeyBindings::IsBindable(std::string_view key) {
    // These prefixes are the ones mouse and pad buttons carry when they are stored as keys in
    // InputSystem.
    if (key.empty() || StartsWith(key, "Mouse") || StartsWith(key, "Pad")) return false;
    return !SameKey(key, "F1") && !SameKey(key, "F11");
}

std::string KeyBindings::DisplayName(std::string_view key) {
    std::string out(key);
    // Only one-byte names change; "space" stays as it was given.
    if (out.size() == 1) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

}  // namespace rb
