#include "game/play/level_is_on_terrain_or_sea.h"

#include "engine/core/engine.h"

namespace rb::game {

void LevelIsOnTerrainOrSea::Awake() {
    if (!IsOnTerrain && terrain) {
        // Gone from the world at once, not only at the end of the frame: the truck may already be
        // standing where the terrain was.
        terrain->SetActive(false);
        Engine::Current().Destroy(terrain.get());
    }
}

}  // namespace rb::game
