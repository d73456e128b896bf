#pragma once
#include <glm/glm.hpp>

namespace rb {

// Where the GL backend draws: a window or an offscreen surface made by the platform layer, whose
// GL context is current on the main thread while the backend lives.
class GlSurface {
public:
    virtual ~GlSurface() = default;
    virtual glm::ivec2 drawableSize() const = 0;  // pixels
    virtual void SwapBuffers() = 0;
    // False for offscreen surfaces: nothing is shown, frames are only kept for reading back.
    virtual bool presents() const = 0;
    // True when the context is OpenGL ES 3.0 (shaders then get the ES version line).
    virtual bool isGles() const = 0;
};

}  // namespace rb
