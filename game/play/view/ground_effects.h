#pragma once
#include <span>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/vehicle/wheel_collider.h"
#include "game/play/view/apply_shader_terrain.h"
#include "game/play/view/dust_p_articles.h"
#include "game/play/view/wheel_tracks.h"

namespace rb::game {

// Scene set-up of the ground effects, for the scene builders.

// The first object of the scene that carries a terrain, inactive ones included; null when none.
GameObject* FindTerrainObject(Scene& scene);

// Brush radius in texture coordinates for a tyre of `tyreWidth` metres on a ground `groundWidth`
// metres across, never under `minTexels` texels of a map of `mapSize` (narrower marks would flicker
// between texels as the wheel rolls).
float TrackBrushSize(float tyreWidth, float groundWidth, int mapSize = wheelTracks::kMapSize, float minTexels = 1.0f);

struct TruckGroundEffects {
    wheelTracks* tracks = nullptr;
    ApplyShaderTerrain* centre = nullptr;
    DustPArticles* dust = nullptr;
};

// Gives a truck its ground effects: tracks of `tyres` (the wheel objects at the tyres' centres) on
// `ground`, the terrain's centre point following the truck, and dust behind the rear `wheels`. The
// components go after the truck's own, so they start after its controller has placed the level's
// ground. `suffix` makes the dust objects' names unique ("DustParticle" + suffix).
TruckGroundEffects AddTruckGroundEffects(GameObject& truck, std::span<GameObject* const> tyres,
                                         std::span<WheelCollider* const> wheels, GameObject* ground,
                                         const std::string& suffix, float tyreWidth = 0.3f);

}  // namespace rb::game
