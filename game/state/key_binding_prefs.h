#pragma once
#include <string>

#include "engine/input/key_bindings.h"

namespace rb::game {

// The player's keys in the store: "Key_<action>_1" and "Key_<action>_2" (e.g. "Key_Throttle_1" = "W"),
// one string each, "" for an empty slot. Missing keys are the defaults.
std::string KeyBindingPrefKey(InputAction action, int slot);

// The stored keys over the defaults. A damaged set (a key used twice, an action left without a key)
// gives the defaults, so the truck can always be driven.
KeyBindings LoadKeyBindings();
// Every slot at once, in one transaction: a swap changes two actions, and a kill between the two
// writes would leave one key doing two things.
void SaveKeyBindings(const KeyBindings& keys);

}  // namespace rb::game
