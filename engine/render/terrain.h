#pragma once
#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/height_grid.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_component.h"

namespace rb {

// A height-field ground drawn with a material template. The field's corner sits at the object's
// position; texture coordinates run 0..1 over the whole field (so a splat map covers it once).
class Terrain : public Component {
public:
    Terrain() = default;
    explicit Terrain(HeightGrid field, std::shared_ptr<Material> material = nullptr);

    bool enabled = true;
    bool castShadows = true;
    // Shared by everything drawn with this terrain; properties set here show at once.
    std::shared_ptr<Material> materialTemplate;

    const HeightGrid& field() const { return field_; }
    void SetField(HeightGrid field);
    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
    // The mesh's triangles come in square tiles of kTileCells x kTileCells cells, one submesh each,
    // with their bounds in the object's space, so the renderer draws only the tiles a view sees:
    // a whole field is far more triangles than the software renderer can set up every frame.
    static constexpr int kTileCells = 32;
    const std::vector<Bounds>& tileBounds() const { return tileBounds_; }

    // World height of the surface under a world point (clamped to the field's edges).
    float SampleHeight(const glm::vec3& worldPosition) const;
    // Texture coordinate of a world point over the field.
    glm::vec2 WorldToUV(const glm::vec3& worldPosition) const;

    // The first active, enabled terrain of the running engine's scenes, or null.
    static Terrain* activeTerrain();

    void OnActiveChanged(bool active) override;
    void OnRemoved() override;
    RenderTrack track;

private:
    HeightGrid field_;
    std::shared_ptr<Mesh> mesh_;
    std::vector<Bounds> tileBounds_;
};

}  // namespace rb
