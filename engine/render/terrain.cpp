#include "engine/render/terrain.h"

#include <algorithm>
#include <cmath>

#include "engine/render/primitives.h"
#include "engine/render/renderer.h"

namespace rb {

namespace {

// Height at fine sample (x, z) of the surface drawn through every `step`-th sample of the cell block
// anchored at (x0, z0), split along the same diagonal as the full field.
float CoarseHeight(const HeightGrid& f, int x0, int z0, int x1, int z1, int step, int x, int z) {
    const int cx = std::min(x0 + (x - x0) / step * step, x1 - step);
    const int cz = std::min(z0 + (z - z0) / step * step, z1 - step);
    const float fx = static_cast<float>(x - cx) / static_cast<float>(step);
    const float fz = static_cast<float>(z - cz) / static_cast<float>(step);
    const float h00 = f.At(cx, cz), h10 = f.At(cx + step, cz), h01 = f.At(cx, cz + step), h11 = f.At(cx + step, cz + step);
    if (fx + fz <= 1.0f) return h00 + fx * (h10 - h00) + fz * (h01 - h00);
    return h11 + (1.0f - fx) * (h01 - h11) + (1.0f - fz) * (h10 - h11);
}

}  // namespace

Terrain::Terrain(HeightGrid field, std::shared_ptr<Material> material) : materialTemplate(std::move(material)) {
    SetField(std::move(field));
}

uint32_t Terrain::TileSubMesh(size_t tile, int detail, bool skirts) const {
    const int d = std::clamp(detail, 0, kDetailLevels - 1);
    return static_cast<uint32_t>((tile * kDetailLevels + static_cast<size_t>(d)) * 2 + (skirts ? 1 : 0));
}

float Terrain::TileError(size_t tile, int detail) const {
    MakeLook();
    return tiles_[tile].error[static_cast<size_t>(std::clamp(detail, 0, kDetailLevels - 1))];
}

void Terrain::SetField(HeightGrid field) {
    field_ = std::move(field);
    lookMade_ = false;
    mesh_.reset();
    tileBounds_.clear();
    tiles_.clear();
    steepestSlope_ = 0.0f;
}

void Terrain::BuildLook() const {
    lookMade_ = true;
    // The grid's vertices, one per sample; the tiles below make their own triangles over them.
    mesh_ = Primitives::Terrain(field_);
    tileBounds_.clear();
    tiles_.clear();
    steepestSlope_ = 0.0f;
    if (!field_.valid() || mesh_->indices().empty()) return;
    const HeightGrid& f = field_;
    const int cols = f.columns, rows = f.rows;
    for (int z = 0; z + 1 < rows; ++z)
        for (int x = 0; x + 1 < cols; ++x) {
            // The cell's two triangles, each a plane: (x, z)-(x+1, z)-(x, z+1) and the one opposite.
            const float h00 = f.At(x, z), h10 = f.At(x + 1, z), h01 = f.At(x, z + 1), h11 = f.At(x + 1, z + 1);
            const glm::vec2 a((h10 - h00) / f.cellSize.x, (h01 - h00) / f.cellSize.y);
            const glm::vec2 b((h11 - h01) / f.cellSize.x, (h11 - h10) / f.cellSize.y);
            steepestSlope_ = std::max(steepestSlope_, std::max(glm::length(a), glm::length(b)));
        }
    const int tilesX = (cols - 1 + kTileCells - 1) / kTileCells;
    const int tilesZ = (rows - 1 + kTileCells - 1) / kTileCells;
    std::vector<glm::vec3> positions = mesh_->vertices();
    std::vector<glm::vec3> normals = mesh_->normals();
    std::vector<glm::vec2> uvs = mesh_->uvs();
    std::vector<uint32_t> indices;
    std::vector<SubMesh> subs;
    auto sample = [cols](int x, int z) { return static_cast<uint32_t>(z * cols + x); };

    for (int tz = 0; tz < tilesZ; ++tz)
        for (int tx = 0; tx < tilesX; ++tx) {
            const int x0 = tx * kTileCells, z0 = tz * kTileCells;
            const int x1 = std::min(x0 + kTileCells, cols - 1), z1 = std::min(z0 + kTileCells, rows - 1);
            const int index = tz * tilesX + tx;
            Tile tile;
            tile.neighbours = {tx > 0 ? index - 1 : -1, tx + 1 < tilesX ? index + 1 : -1, tz > 0 ? index - tilesX : -1,
                               tz + 1 < tilesZ ? index + tilesX : -1};
            std::array<int, kDetailLevels> steps{};
            for (int d = 0; d < kDetailLevels; ++d) {
                const int step = 1 << d;
                const bool fits = d == 0 || ((x1 - x0) % step == 0 && (z1 - z0) % step == 0);
                steps[static_cast<size_t>(d)] = fits ? step : steps[static_cast<size_t>(d - 1)];
                float err = 0.0f;
                if (fits && d > 0)
                    for (int z = z0; z <= z1; ++z)
                        for (int x = x0; x <= x1; ++x)
                            err = std::max(err, std::abs(CoarseHeight(f, x0, z0, x1, z1, step, x, z) - f.At(x, z)));
                tile.error[static_cast<size_t>(d)] = fits ? err : tile.error[static_cast<size_t>(d - 1)];
            }
            // Where two neighbours meet at different levels, each edge is within its level's error of
            // the full field, so the two are within twice the largest error of each other: a skirt
            // that deep from the upper edge closes the gap. A field drawn exactly needs none.
            const float depth = 2.0f * *std::max_element(tile.error.begin(), tile.error.end());

            // The skirts' lower edge: one vertex under every sample of the four sides.
            // Each side runs from (ax, az) in steps of (dx, dz); its strip faces out of the tile.
            struct Side {
                int ax, az, dx, dz, length;
                bool nextFirst;  // (p, q, p') faces out, else (p, p', q): p, q along the side, p' under p
            };
            const Side sides[4] = {{x0, z0, 0, 1, z1 - z0, false},  // -x
                                   {x1, z0, 0, 1, z1 - z0, true},   // +x
                                   {x0, z0, 1, 0, x1 - x0, true},   // -z
                                   {x0, z1, 1, 0, x1 - x0, false}}; // +z
            std::array<uint32_t, 4> below{};
            glm::vec3 lo(INFINITY), hi(-INFINITY);
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x) {
                    lo = glm::min(lo, positions[sample(x, z)]);
                    hi = glm::max(hi, positions[sample(x, z)]);
                }
            if (depth > 0.0f)
                for (size_t s = 0; s < 4; ++s) {
                    below[s] = static_cast<uint32_t>(positions.size());
                    for (int k = 0; k <= sides[s].length; ++k) {
                        const uint32_t top = sample(sides[s].ax + sides[s].dx * k, sides[s].az + sides[s].dz * k);
                        positions.push_back(positions[top] - glm::vec3(0.0f, depth, 0.0f));
                        normals.push_back(normals[top]);
                        uvs.push_back(uvs[top]);
                    }
                }
            lo.y -= depth;

            for (int d = 0; d < kDetailLevels; ++d) {
                const int step = steps[static_cast<size_t>(d)];
                const uint32_t first = static_cast<uint32_t>(indices.size());
                for (int z = z0; z < z1; z += step)
                    for (int x = x0; x < x1; x += step) {
                        const uint32_t a = sample(x, z), b = sample(x + step, z);
                        const uint32_t c = sample(x, z + step), e = sample(x + step, z + step);
                        // Split along c-b, as the full field (and the physics) is.
                        indices.insert(indices.end(), {a, c, b, b, c, e});
                    }
                const uint32_t surface = static_cast<uint32_t>(indices.size()) - first;
                if (depth > 0.0f)
                    for (size_t s = 0; s < 4; ++s) {
                        const Side& side = sides[s];
                        for (int k = 0; k < side.length; k += step) {
                            const uint32_t p = sample(side.ax + side.dx * k, side.az + side.dz * k);
                            const uint32_t q = sample(side.ax + side.dx * (k + step), side.az + side.dz * (k + step));
                            const uint32_t pb = below[s] + static_cast<uint32_t>(k), qb = below[s] + static_cast<uint32_t>(k + step);
                            if (side.nextFirst) indices.insert(indices.end(), {p, q, pb, q, qb, pb});
                            else indices.insert(indices.end(), {p, pb, q, q, pb, qb});
                        }
                    }
                subs.push_back({first, surface});
                subs.push_back({first, static_cast<uint32_t>(indices.size()) - first});
            }
            tiles_.push_back(tile);
            tileBounds_.push_back(Bounds::FromMinMax(lo, hi));
        }
    mesh_->SetVertices(std::move(positions));
    mesh_->SetNormals(std::move(normals));
    mesh_->SetUVs(std::move(uvs));
    mesh_->SetSubMeshes(std::move(indices), std::move(subs));
}

float Terrain::SampleHeight(const glm::vec3& w) const {
    if (!field_.valid()) return transform().position().y;
    const glm::vec3 local = transform().InverseTransformPoint(w);
    return transform().TransformPoint(glm::vec3(local.x, field_.Sample(local.x, local.z), local.z)).y;
}

glm::vec2 Terrain::WorldToUV(const glm::vec3& w) const {
    const glm::vec3 local = transform().InverseTransformPoint(w);
    return {local.x / field_.width(), local.z / field_.length()};
}

Terrain* Terrain::activeTerrain() {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->System<Renderer>().activeTerrain() : nullptr;
}

void Terrain::OnActiveChanged(bool active) {
    track.active = active;
    if (active) Renderer::Of(*this).Track(this);
}
void Terrain::OnRemoved() { track.active = false; }

}  // namespace rb
