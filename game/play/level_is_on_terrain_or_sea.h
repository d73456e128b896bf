#pragma once
#include "engine/core/game_object.h"

namespace rb::game {

// A level set on the sea loses its terrain as soon as its level object becomes active.
class LevelIsOnTerrainOrSea : public Behaviour {
public:
    Ref<GameObject> terrain;
    bool IsOnTerrain = true;

    void Awake() override;
    bool WantsUpdate() const override { return false; }
};

}  // namespace rb::game
