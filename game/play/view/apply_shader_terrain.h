#pragma once
#include <glm/glm.hpp>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/render/terrain.h"

namespace rb::game {

// Hands the position of an object to the active terrain's material as "_CentrePoint" every frame,
// so the terrain shader can blend its looks by distance from it (the ground's fine grain follows the
// truck).
class ApplyShaderTerrain : public Behaviour {
public:
    Ref<GameObject> DistanceStartFrom;  // whose position is the centre point
    glm::vec4 center{0.0f};             // x, y, z = that position, w = 0
    Ref<Terrain> loTerrain;             // the scene's active terrain, found at scene start

    void Start() override;
    void Update() override;
};

}  // namespace rb::game
