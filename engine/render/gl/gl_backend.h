#pragma once
#include <memory>
#include <string>

#include "engine/render/backend.h"
#include "engine/render/gl_surface.h"

namespace rb {

// The OpenGL 3.3 core / OpenGL ES 3.0 backend. The surface's context must be current; returns null
// with a message when the context lacks what the renderer needs.
std::unique_ptr<RenderBackend> CreateGlBackend(GlSurface& surface, std::string* error = nullptr);

}  // namespace rb
