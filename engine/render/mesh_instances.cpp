/*
 * Keeps the copies' transforms with the world box round them, and enters the set with the renderer
 * when it becomes active.
 */
#include "engine/render/mesh_instances.h"

#include <algorithm>

#include "engine/render/renderer.h"

namespace rb {

void MeshInstances::SetTransforms(std::vector<glm::mat4> transforms) {
    transforms_ = std::move(transforms);
    ++version_;
    // The box comes from the mesh held at this moment: assign `mesh` first, or the box stays
    // empty.
    if (transforms_.empty() || !mesh) {
        bounds_ = {};
        return;
    }
    glm::vec3 lo(1e30f), hi(-1e30f);
    const Bounds local = mesh->bounds();
    for (const glm::mat4& m : transforms_) {
        const Bounds b = local.Transformed(m);
        lo = glm::min(lo, b.min());
        hi = glm::max(hi, b.max());
    }
    bounds_ = Bounds::FromMinMax(lo, hi);
}

void MeshInstances::OnActiveChanged(bool active) {
    track.active = active;
    if (active) Renderer::Of(*this).Track(this);
}

void MeshInstances::OnRemoved() { track.active = false; }

}  // namespace rb
