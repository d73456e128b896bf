#pragma once
#include "engine/core/game_object.h"

namespace rb::game {

// Base of the game's cameras: keeps the pointer cursor as the scene asks and offers input inversion.
class VirtualCamera : public Behaviour {
public:
    bool invertMovement = false;  // TryInvert negates its argument
    bool hideCursor = false;      // hide and lock the cursor every frame

    void Start() override {}
    // Escape frees and shows the cursor (the back key on phones); hideCursor then takes it again,
    // so with hideCursor set the cursor stays hidden and locked.
    void Update() override;

    float TryInvert(float value) const { return invertMovement ? -value : value; }
};

}  // namespace rb::game
