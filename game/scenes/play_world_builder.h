#pragma once
#include <memory>
#include <vector>

#include "engine/core/scene.h"
#include "engine/physics/collision_mesh.h"
#include "game/scenes/level_data.h"

namespace rb {
class Mesh;
}

namespace rb::game {

// The terrain the tracks and stunt levels share, as both the physics and the look use it.
struct TerrainGround {
    glm::vec3 origin{0.0f};  // world position of sample (0, 0)
    std::shared_ptr<const HeightField> field;
    // What the scenery needs to know of the terrain's data: its size, its own seed, and where the
    // water lies.
    glm::vec2 size{0.0f};
    int seed = 0;
    std::vector<RiverData> rivers;
    std::vector<Placement> lakes;  // as in the data: heights above the terrain
    // World height of the surface under (x, z); the terrain's base height outside its square.
    float HeightAt(float x, float z) const;
};

TerrainGround MakeTerrainGround(const TerrainEnvData& data);

// The inactive template of the terrain environment (the trigger handler places a copy in the terrain
// modes): the height field with its collider and look, and its lakes (fail volumes).
GameObject* BuildTerrainEnvironment(Scene& scene, const TerrainEnvData& data, const TerrainGround& ground);
// The inactive parking environment: a flat lot with its props.
GameObject* BuildParkingEnvironment(Scene& scene, const ParkingEnvData& data);
// The inactive holder of the hurdle templates, by name ("crate", "barrel", "rock", "log").
struct HurdleTemplates {
    GameObject* root = nullptr;
    GameObject* Get(const std::string& name) const;
    std::vector<std::pair<std::string, GameObject*>> byName;
};
HurdleTemplates BuildHurdleTemplates(Scene& scene);

// One inactive level object with its checkpoint manager, checkpoints (only the first active), coins,
// water, finish, "OnFinish", ramps, props, road, hurdle droppers, falling point, ground and sea.
// `ground` lifts every y onto the terrain in the terrain modes; null elsewhere.
GameObject* BuildLevelObject(Scene& scene, const std::string& name, const LevelData& level, const TerrainGround* ground,
                             const HurdleTemplates& hurdles);

// Far and tall shapes around the truck (they follow it).
GameObject* BuildMountainBackdrop(Scene& scene);

// A collision mesh with the triangles of a render mesh.
std::shared_ptr<const CollisionMesh> ToCollisionMesh(const Mesh& mesh);

}  // namespace rb::game
