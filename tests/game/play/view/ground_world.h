#pragma once
// Small worlds for the ground-effect tests: a flat terrain on the "Ground" layer with the game's
// terrain material, and a carrier of wheel tracks with wheel objects over it.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision_mesh.h"
#include "engine/render/terrain.h"
#include "game/play/view/ground_shaders.h"
#include "game/play/view/wheel_tracks.h"

namespace rb::game::testing {

inline constexpr float kGroundSize = 64.0f;  // metres; the corner sits at the object's position

inline GameObject* MakeFlatGround(Scene& scene, const std::string& name = "Terrain", const glm::vec3& corner = glm::vec3(0.0f)) {
    GameObject* g = scene.CreateObject(name);
    g->SetLayer(LayerMask::NameToLayer("Ground"));
    g->transform().SetPosition(corner);
    constexpr int n = 65;
    const glm::vec2 cell(kGroundSize / static_cast<float>(n - 1));
    g->AddComponent<TerrainCollider>()->SetHeightField(std::make_shared<HeightField>(HeightField::Flat(n, n, cell)));
    g->AddComponent<Terrain>(HeightGrid::Flat(n, n, cell), MakeTerrainGroundMaterial(Color(0.36f, 0.5f, 0.24f, 1.0f)));
    return g;
}

// A "Truck" with wheel tracks on `ground` and one wheel object per world position, in order.
inline wheelTracks* MakeTracks(Scene& scene, GameObject* ground, const std::vector<glm::vec3>& wheels) {
    GameObject* truck = scene.CreateObject("Truck");
    auto* t = truck->AddComponent<wheelTracks>();
    t->_terrain = ground;
    for (size_t i = 0; i < wheels.size(); ++i) {
        GameObject* w = scene.CreateObject("Wheel" + std::to_string(i), &truck->transform());
        w->transform().SetPosition(wheels[i]);
        t->_wheel.emplace_back(w);
    }
    return t;
}

// The texture coordinate of a world point over the flat ground with its corner at `corner`.
inline glm::vec2 GroundUV(const glm::vec3& p, const glm::vec3& corner = glm::vec3(0.0f)) {
    return glm::vec2(p.x - corner.x, p.z - corner.z) / kGroundSize;
}

}  // namespace rb::game::testing
