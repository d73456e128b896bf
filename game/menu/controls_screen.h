#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/graphic.h"

namespace rb::game {

class PickupTruckMainHandler;

// The controls screen of the settings: every action with its two keys and its pad button. Clicking a
// key makes the screen listen; the next key pressed takes that place (a key another action holds is
// swapped with it), Escape cancels. Every change is stored at once (see key_binding_prefs.h) and the
// truck reads the new keys from the next frame on.
class ControlsScreen : public Behaviour {
public:
    Ref<GameObject> ControlsPanel;
    // The labels of each action's two key buttons, in the order of InputActions().
    std::vector<std::array<Ref<Text>, 2>> KeyTexts;
    Ref<Text> ControlsHint;

    void Start() override;
    void Update() override;

    void OnControlsClick();  // opens the screen
    void CloseControls();
    void RebindKey(int action, int slot);
    void ResetControls();

    // While the screen listens, and in the frame it took its key: that key (Escape above all) is the
    // screen's, not the menu's quit.
    static bool TakesKeys();
    bool listening() const { return action_ >= 0; }

    static constexpr const char* kHint = "Click a key, then press the new one. Esc cancels.";

private:
    void Refresh();
    void Hint(const std::string& text);
    void StopListening();
    int action_ = -1;
    int slot_ = 0;
    static inline int64_t takesKeysThrough_ = -1;  // the last frame whose keys the screen took
    static inline bool listeningNow_ = false;
};

}  // namespace rb::game
