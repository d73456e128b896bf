#pragma once
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/game_object.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_component.h"

namespace rb {

// Many copies of one mesh with one material in one draw: grass, bushes, trees, rocks. The copies'
// transforms are in world space (the object's own transform is not used). The set is culled as a
// whole, by the box round all its copies and by `maxDistance`; keep a set to one patch of ground so
// the sets out of view cost nothing.
//
// Shaders see each copy's transform as rb_Model (and its rotation as rb_NormalMatrix), so any
// surface shader draws instanced; RB_INSTANCED is defined in the vertex stage of those programs,
// with rb_InstanceOrigin the copy's position (for shaders that fade copies out with distance).
class MeshInstances : public Component {
public:
    MeshInstances() = default;
    // A copy draws the same copies; it uploads them again for itself.
    MeshInstances(const MeshInstances& o)
        : Component(o), enabled(o.enabled), castShadows(o.castShadows), maxDistance(o.maxDistance), mesh(o.mesh),
          material(o.material), farMesh(o.farMesh), farDistance(o.farDistance), transforms_(o.transforms_), bounds_(o.bounds_) {}
    MeshInstances& operator=(const MeshInstances&) = delete;

    bool enabled = true;
    bool castShadows = true;
    // Not drawn when the camera is farther than this from the set's box (0: the quality's draw
    // distance); shadows follow the same rule.
    float maxDistance = 0.0f;
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;
    // A plainer mesh drawn instead when the camera is farther than `farDistance` from the set's box
    // (a far tree's few pixels do not need its every branch).
    std::shared_ptr<Mesh> farMesh;
    float farDistance = 0.0f;

    void SetTransforms(std::vector<glm::mat4> transforms);
    const std::vector<glm::mat4>& transforms() const { return transforms_; }
    size_t count() const { return transforms_.size(); }
    // World box round every copy of the mesh.
    const Bounds& bounds() const { return bounds_; }
    uint64_t version() const { return version_; }

    void OnActiveChanged(bool active) override;
    void OnRemoved() override;
    RenderTrack track;
    mutable std::unique_ptr<GpuResource> gpu;  // the backend's copy of the transforms

private:
    std::vector<glm::mat4> transforms_;
    Bounds bounds_;
    uint64_t version_ = 1;
};

}  // namespace rb
