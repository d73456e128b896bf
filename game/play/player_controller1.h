#pragma once
#include "engine/core/game_object.h"

namespace rb::game {

// Rolls its object by torque from the input axes (a ball or a test body).
class PlayerController1 : public Behaviour {
public:
    float Speed = 0.0f;  // torque per unit of input per second

    void Update() override;
};

}  // namespace rb::game
