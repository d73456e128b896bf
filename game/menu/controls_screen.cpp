/*
 * Runs the dialogue that rebinds keys. RebindKey starts a wait by storing an action and a slot,
 * Update looks through each frame's pressed keys until one is taken or Escape cancels, and
 * StopListening ends the wait. An action_ of -1 means that nothing is awaited. The static
 * listeningNow_ and takesKeysThrough_ carry the same state to callers of TakesKeys, who need no
 * pointer to the screen.
 */
#include "game/menu/controls_screen.h"

#include "engine/input/input.h"
#include "game/state/key_binding_prefs.h"

namespace rb::game {

namespace {
std::string Shown(const std::string& key) { return key.empty() ? "-" : key; }
}  // namespace

// The frame comparison includes its end: a wait that ended in frame 120 still answers true for the
// rest of frame 120 and false from frame 121, so it does not matter whether the caller runs before
// or after Update.
bool ControlsScreen::TakesKeys() { return listeningNow_ || Time::frameCount() <= takesKeysThrough_; }

void ControlsScreen::Start() {
    // The flag is static and outlives a screen, while a new screen begins with action_ at -1, so
    // the two are brought into line here.
    listeningNow_ = false;
    Refresh();
}

void ControlsScreen::Refresh() {
    const KeyBindings& keys = Input::System().bindings();
    for (size_t a = 0; a < KeyTexts.size() && a < static_cast<size_t>(kInputActionCount); ++a)
        for (int s = 0; s < KeyBindings::kSlots; ++s)
            if (Text* t = KeyTexts[a][static_cast<size_t>(s)].get()) {
                // With action_ at -1 no row matches, so a slot_ left from an earlier wait does no
                // harm.
                const bool waiting = action_ == static_cast<int>(a) && slot_ == s;
                t->SetText(waiting ? "PRESS A KEY" : Shown(keys.Key(static_cast<InputAction>(a), s)));
            }
}

void ControlsScreen::Hint(const std::string& text) {
    if (ControlsHint && ControlsHint->text() != text) ControlsHint->SetText(text);
}

void ControlsScreen::OnControlsClick() {
    Show(ControlsPanel, true);
    StopListening();
    Hint(kHint);
    Refresh();
}

void ControlsScreen::CloseControls() {
    StopListening();
    Show(ControlsPanel, false);
}

void ControlsScreen::StopListening() {
    // Only a wait that was really on claims the current frame; opening or closing the panel
    // without one claims nothing.
    if (listeningNow_) takesKeysThrough_ = Time::frameCount();
    action_ = -1;
    listeningNow_ = false;
}

void ControlsScreen::RebindKey(int action, int slot) {
    // A valid call during a wait simply moves the wait to the new place.
    if (action < 0 || action >= kInputActionCount || slot < 0 || slot >= KeyBindings::kSlots) return;
    action_ = action;
    slot_ = slot;
    listeningNow_ = true;
    Hint(std::string("Press the new key for ") + InputActions()[static_cast<size_t>(action)].label + ". Esc cancels.");
    Refresh();
}

void ControlsScreen::ResetControls() {
    StopListening();
    KeyBindings& keys = Input::System().bindings();
    keys.Reset();
    SaveKeyBindings(keys);
    Hint("Every key is back to its default.");
    Refresh();
}

void ControlsScreen::Update() {
    if (action_ < 0) return;
    InputSystem& in = Input::System();
    for (const std::string& pressed : in.KeysPressed()) {
        // Escape is tested ahead of IsBindable, so it cancels whatever that check would say of it.
        if (InputSystem::Normalise(pressed) == "escape") {
            StopListening();
            Hint(kHint);
            Refresh();
            return;
        }
        // The mouse click that started the wait, a pad button: not keys to bind, so keep listening.
        if (!KeyBindings::IsBindable(pressed)) continue;
        KeyBindings& keys = in.bindings();
        const auto what = static_cast<InputAction>(action_);
        // Read before Bind changes the slot, because the swap message names the key that was given
        // up.
        const std::string before = keys.Key(what, slot_);
        const KeyBindings::BindResult r = keys.Bind(what, slot_, pressed);
        // Ends the wait for a refused key too, and before Refresh, which would otherwise still
        // show "PRESS A KEY".
        StopListening();
        if (!r.ok) {
            Hint(r.why + ".");
        } else {
            SaveKeyBindings(keys);
            const std::string now = keys.Key(what, slot_);
            const std::string other = r.swapped ? InputActionOf(r.swapped->action).label : "";
            if (r.swapped && !before.empty())
                Hint(now + " was for " + other + ", which now takes " + before + ".");
            else if (r.swapped)
                Hint(now + " moved here from " + other + ".");
            else
                Hint(now + " is set.");
        }
        Refresh();
        // One key per wait: action_ is -1 by now, so a further key from the same frame must not
        // reach Bind.
        return;
    }
}

}  // namespace rb::game
