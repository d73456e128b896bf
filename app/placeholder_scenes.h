#pragma once
#include "engine/core/engine.h"

namespace rb::app {
// Stand-in scenes at build indices 0, 1 and 2 for builds without the game's scene builders.
void RegisterPlaceholderScenes(Engine& engine);
}
