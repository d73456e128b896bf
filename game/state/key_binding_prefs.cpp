/*
 * Keeps a KeyBindings table in the preference store, one string per action and slot; loading and
 * saving both walk InputActions() and build names through KeyBindingPrefKey, so the two sides
 * agree.
 */
#include "game/state/key_binding_prefs.h"

#include "engine/prefs/prefs.h"

namespace rb::game {

std::string KeyBindingPrefKey(InputAction action, int slot) {
    return std::string("Key_") + InputActionOf(action).id + "_" + std::to_string(slot + 1);
}

KeyBindings LoadKeyBindings() {
    KeyBindings keys;
    for (const InputActionInfo& info : InputActions())
        for (int s = 0; s < KeyBindings::kSlots; ++s) {
            const std::string pref = KeyBindingPrefKey(info.action, s);
            // An absent key keeps the default already in `keys`, while a stored "" is passed on,
            // so a slot the player emptied does not get its default back.
            if (Prefs::HasKey(pref)) keys.Set(info.action, s, Prefs::GetString(pref));
        }
    return keys.Valid() ? keys : KeyBindings();
}

void SaveKeyBindings(const KeyBindings& keys) {
    PrefBatch batch;
    for (const InputActionInfo& info : InputActions())
        for (int s = 0; s < KeyBindings::kSlots; ++s) Prefs::SetString(KeyBindingPrefKey(info.action, s), keys.Key(info.action, s));
}

}  // namespace rb::game
