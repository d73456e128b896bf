#pragma once
#include <array>
#include <cstdint>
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
    // Every tile at every level of detail: drawn by submesh (TileSubMesh), never whole. The mesh and
    // the tiles below are made the first time anything asks for them: a run that draws nothing
    // (headless) never needs them, and a big field's look costs more to make than its physics.
    const std::shared_ptr<Mesh>& mesh() const {
        MakeLook();
        return mesh_;
    }
    // Makes the look now (while a scene loads rather than in its first drawn frame); copies made
    // afterwards share it.
    void PrepareLook() const { MakeLook(); }
    // The mesh's triangles come in square tiles of kTileCells x kTileCells cells, with their bounds
    // in the object's space, so the renderer draws only the tiles a view sees: a whole field is far
    // more triangles than the software renderer can set up every frame.
    static constexpr int kTileCells = 32;
    const std::vector<Bounds>& tileBounds() const {
        MakeLook();
        return tileBounds_;
    }
    size_t tileCount() const {
        MakeLook();
        return tiles_.size();
    }

    // Each tile is also kept coarser, on every 2nd, 4th and 8th sample (level of detail 1, 2, 3; 0
    // is every sample): a far tile is a few pixels high, and on the software renderer the cost of
    // a tile is mostly its triangles. A level a tile cannot take (its side does not divide) repeats
    // the one below it.
    static constexpr int kDetailLevels = 4;
    // The submesh of `tile` at `detail`, with or without its skirts: strips hanging down from the
    // tile's edges that cover the cracks between neighbours drawn at different levels.
    uint32_t TileSubMesh(size_t tile, int detail, bool skirts) const;
    // The largest height difference, in the object's units, between the tile at `detail` and the
    // full field (0 at level 0).
    float TileError(size_t tile, int detail) const;
    // The steepest rise of the surface, in the object's units of height per unit of run. A light
    // that stands steeper than this over the surface can never be blocked by it.
    float steepestSlope() const {
        MakeLook();
        return steepestSlope_;
    }
    // The tiles that share an edge with `tile` (-1 at the field's border): -x, +x, -z, +z.
    const std::array<int, 4>& TileNeighbours(size_t tile) const {
        MakeLook();
        return tiles_[tile].neighbours;
    }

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
    void MakeLook() const {
        if (!lookMade_) BuildLook();
    }
    void BuildLook() const;

    HeightGrid field_;
    struct Tile {
        std::array<float, kDetailLevels> error{};
        std::array<int, 4> neighbours{-1, -1, -1, -1};
    };
    // The look, made from field_ on demand.
    mutable bool lookMade_ = false;
    mutable std::shared_ptr<Mesh> mesh_;
    mutable std::vector<Bounds> tileBounds_;
    mutable std::vector<Tile> tiles_;
    mutable float steepestSlope_ = 0.0f;
};

}  // namespace rb
