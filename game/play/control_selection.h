#pragma once
#include "engine/core/game_object.h"

namespace rb::game {

// An indicator of the chosen control, moved on by each press; it stops changing after the third.
class ControlSelection : public Behaviour {
public:
    Ref<GameObject> Tilt;  // never switched
    Ref<GameObject> Steering;
    Ref<GameObject> Arrow;
    int WhichControl = 0;

    bool WantsUpdate() const override { return false; }
    void OnControlChange();
};

}  // namespace rb::game
