#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace rb {

// What the player does with keys or a pad while driving.
enum class InputAction : int { Throttle, Reverse, SteerLeft, SteerRight, Brake, Engine, Lights, Pause, CameraZoom };
inline constexpr int kInputActionCount = 9;

// One row of the action table: the one description the bindings, the controls screen, the stored
// keys' names and the tests all read.
struct InputActionInfo {
    InputAction action;
    const char* id;         // "Throttle": names the stored keys of the action
    const char* label;      // what the controls screen calls it
    const char* keys[2];    // the default keys by SDL name, "" for none
    const char* pad;        // the pad's control for it, as the screen shows it
    const char* padButton;  // the pad button that presses it ("" when a stick or trigger does)
};
const std::array<InputActionInfo, kInputActionCount>& InputActions();
const InputActionInfo& InputActionOf(InputAction a);

// Which keys do what: two keys per action (W and Up both throttle). A key does one thing only, so
// binding a key that another action holds swaps the two: the other action takes the key this one
// had, and no key is lost. Keys are SDL key names compared in any case.
class KeyBindings {
public:
    static constexpr int kSlots = 2;
    struct Place {
        InputAction action;
        int slot;
        bool operator==(const Place&) const = default;
    };
    struct BindResult {
        bool ok = true;
        std::optional<Place> swapped;  // the place that took this slot's old key
        std::string why;               // when refused
    };

    KeyBindings();  // the defaults

    const std::string& Key(InputAction a, int slot) const;
    std::optional<Place> Find(std::string_view key) const;
    bool Has(InputAction a, std::string_view key) const { auto p = Find(key); return p && p->action == a; }

    // Puts `key` in (a, slot). Refused for a key the game keeps for itself (see IsBindable) and when
    // the swap would leave the other action without any key (its only key moving into an empty slot).
    BindResult Bind(InputAction a, int slot, std::string_view key);
    // Sets a slot as stored ("" for none) without swapping; Valid() says whether the whole set is usable.
    void Set(InputAction a, int slot, std::string_view key);
    bool Valid() const;  // every key bindable and used once, every action with a key
    void Reset() { *this = KeyBindings(); }
    bool operator==(const KeyBindings&) const = default;

    // Mouse buttons and pad buttons are no keys here; F1 (developer panels) and F11 (full screen) are
    // the window's own.
    static bool IsBindable(std::string_view key);
    // How a key is shown and stored: SDL's own spelling, a single letter in capitals ("i" -> "I").
    static std::string DisplayName(std::string_view key);

private:
    std::array<std::array<std::string, kSlots>, kInputActionCount> keys_;
};

}  // namespace rb
