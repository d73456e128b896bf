#pragma once
#include "engine/core/engine.h"

namespace rb {

// Copies the keyboard and gamepad into the player's driving controls at the start of every frame,
// with the player's key bindings, and turns the engine key (E unless rebound, or the pad's Y) into
// one engine-button press. Make it after the
// input system, so it reads this frame's keys.
class DrivingInputBridge : public EngineSystem {
public:
    void OnFrameBegin() override;
};

}  // namespace rb
