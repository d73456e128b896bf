#pragma once
#include "engine/core/game_object.h"

namespace rb::game {

// Keeps a level's falling point or removes it, as the level is set up.
class RingLevelConditions : public Behaviour {
public:
    Ref<GameObject> FallingPoint;
    bool IsFalling = false;
    bool IsRingMoving = false;  // kept with the level's settings; no rule reads it

    void Start() override;
    bool WantsUpdate() const override { return false; }
};

}  // namespace rb::game
