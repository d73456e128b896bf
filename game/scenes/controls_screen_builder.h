#pragma once
#include "engine/core/scene.h"

namespace rb::game {

class PickupTruckMainHandler;

// The settings' "CONTROLS" button (`OnControlsClick`) and the screen it opens (`ControlsPanel`, over
// the settings): a row per action with its label, two key buttons `RebindKey<Action>1`/`…2` whose
// labels `Key<Action>1`/`…2` name the keys, the pad's control `Pad<Action>`, the hint `ControlsHint`,
// "RESET TO DEFAULTS" (`ResetControls`) and BACK (`CloseControls`). Actions by their ids in
// InputActions(): Throttle, Reverse, SteerLeft, SteerRight, Brake, Engine, Lights, Pause, CameraZoom.
void BuildControlsScreen(Scene& scene, GameObject& settingPanel, PickupTruckMainHandler* menu);

}  // namespace rb::game
