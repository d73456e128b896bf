#include "game/play/view/apply_shader_terrain.h"

namespace rb::game {

void ApplyShaderTerrain::Start() { loTerrain = Terrain::activeTerrain(); }

void ApplyShaderTerrain::Update() {
    // Without a terrain or an object to follow there is nothing to hand over.
    if (!loTerrain || !DistanceStartFrom || !loTerrain->materialTemplate) return;
    const glm::vec3 p = DistanceStartFrom->transform().position();
    center = glm::vec4(p.x, p.y, p.z, center.w);
    loTerrain->materialTemplate->SetVector("_CentrePoint", center);
}

}  // namespace rb::game
