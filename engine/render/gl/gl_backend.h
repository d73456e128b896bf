#pragma once
#include <memory>
#include <string>

#include "engine/render/backend.h"
#include "engine/render/gl_surface.h"

namespace rb {

// What the backend may use beyond OpenGL 3.3 where the driver has it; off, it goes the way drivers
// without it go (to test and time that way here).
struct GlBackendOptions {
    bool copyImage = true;    // texel copies between textures without framebuffers (OpenGL 4.3)
    bool drawInPlace = true;  // brushes that draw into the texture they read (OpenGL 4.5 texture barrier)
};

// The OpenGL 3.3 core / OpenGL ES 3.0 backend. The surface's context must be current; returns null
// with a message when the context lacks what the renderer needs.
std::unique_ptr<RenderBackend> CreateGlBackend(GlSurface& surface, std::string* error = nullptr,
                                               const GlBackendOptions& options = {});

}  // namespace rb
