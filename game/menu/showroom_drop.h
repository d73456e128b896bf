#pragma once
#include "engine/core/engine.h"

namespace rb::game {

// Showroom decoration: a truck model lifted by a selection falls back onto its stand under gravity,
// so repeated selections replay the drop instead of lifting the model out of view.
class ShowroomDrop : public Behaviour {
public:
    float gravity = 9.81f;  // units a second squared

    void Awake() override;
    void Update() override;

    float restHeight() const { return rest_; }

private:
    float rest_ = 0.0f;
    float speed_ = 0.0f;
};

}  // namespace rb::game
