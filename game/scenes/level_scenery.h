#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/game_object.h"
#include "game/play/view/vegetation.h"
#include "game/scenes/level_data.h"
#include "game/scenes/play_world_builder.h"

namespace rb::game {

// One thing on the ground: what it is, where its foot stands, its turn and size.
struct SceneryItem {
    SceneryKind kind = SceneryKind::Tree;
    glm::vec3 position{0.0f};
    float yaw = 0.0f;  // degrees
    float scale = 1.0f;
    int variant = 0;
};

// Whether a kind stops the truck (it gets a collider, in drawn and headless runs alike).
bool SceneryCollides(SceneryKind kind);

// Where things grow on the terrain when no level is in the way: woods and lone trees, pines on the
// heights, bushes, stones and boulders (more on slopes); never in or at the water, on steep ground or
// at the very edge. Made from the terrain's own seed, so a level looks the same in every run
// whatever --seed says. Without `looksToo` only the things that stop a truck (a headless run needs
// no more); they stand where they would with the rest.
std::vector<SceneryItem> ScatterTerrainScenery(const TerrainGround& ground, bool looksToo = true);

// What a level keeps free: the way it is driven (its start, every checkpoint in order, the volume
// that opens the finish and the finish) and the spots its own things stand on.
struct LevelClearance {
    std::vector<glm::vec2> route;  // x, z
    std::vector<glm::vec3> spots;  // x, z and radius
    // Metres from (x, z) to the nearest stretch of the route.
    float FromRoute(const glm::vec2& p) const;
    // Farther than `fromRoute` from the route and clear of every spot by `pad`.
    bool Clear(const glm::vec2& p, float fromRoute, float pad) const;
};
LevelClearance ClearanceOf(const LevelData& level);

// How far from the route each kind keeps. Colliding things stay far enough out that a truck on the
// route never meets them, nor do the rays the autopilot looks ahead with (its widest reach ahead is
// about 25 m at cruising speed), so the autopilot's drives are those of a terrain without them.
float SceneryRouteClearance(SceneryKind kind);

// A level's scenery, made when the level is first played (its object's start): the terrain's
// scatter without what the level keeps free, grass tufts in patches along the route, and a post and
// rail fence round the terrain's outer edge on land (never across the water). Colliders for the
// things that stop a truck are made in every run; the looks (instanced, one set per kind and patch
// of ground) only in runs that draw pictures.
class LevelScenery : public Behaviour {
public:
    void Setup(const LevelData& level, const TerrainGround& ground);
    void Start() override;
    bool WantsUpdate() const override { return false; }

    // What the start made: the items kept, by kind, and the colliders and instance sets.
    const std::array<int, static_cast<size_t>(SceneryKind::Count)>& kept() const { return kept_; }
    int colliders() const { return colliders_; }
    int sets() const { return sets_; }
    const LevelClearance& clearance() const { return clearance_; }

private:
    std::vector<SceneryItem> Grass() const;
    // The terrain's ground map for this level (its road, the shores, the dry patches) and detail.
    void PaintGround();
    void AddLooks(GameObject& holder, const std::vector<SceneryItem>& items);
    void AddLooks(GameObject& holder, SceneryKind kind, int variant, const std::vector<glm::mat4>& transforms);

    TerrainGround ground_;
    LevelClearance clearance_;
    uint32_t levelSeed_ = 0;
    std::array<int, static_cast<size_t>(SceneryKind::Count)> kept_{};
    int colliders_ = 0;
    int sets_ = 0;
};

}  // namespace rb::game
