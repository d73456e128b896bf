#pragma once
// The engine draws nothing but says it draws pictures: the work that exists only for the picture
// (wheel marks, the rig's moving parts) runs as in a window, without a GPU.
#include "engine/core/engine.h"
#include "engine/render/backend.h"
#include "engine/render/renderer.h"

namespace rb::game::testing {

inline void DrawPictures(Engine& engine) { engine.System<Renderer>().SetBackend(CreatePretendBackend()); }

}  // namespace rb::game::testing
