/*
 * Checks triangle meshes and height grids for consistency, and interpolates inside them: a UV
 * within a triangle, a height within a grid cell.
 */
#include "engine/physics/collision_mesh.h"

#include <algorithm>
#include <cmath>

namespace rb {

// A mesh with no indices passes, so validity does not promise a triangle.
bool CollisionMesh::IsValid() const {
    if (indices.size() % 3 != 0) return false;
    if (!uvs.empty() && uvs.size() != vertices.size()) return false;
    return std::all_of(indices.begin(), indices.end(), [&](uint32_t i) { return i < vertices.size(); });
}

glm::vec2 CollisionMesh::InterpolateUV(int triangle, float b1, float b2) const {
    // Only the triangle number is checked; the lookups below need a mesh that satisfies IsValid.
    if (uvs.empty() || triangle < 0 || triangle >= triangleCount()) return glm::vec2(0.0f);
    const size_t base = static_cast<size_t>(triangle) * 3;
    const glm::vec2 a = uvs[indices[base]], b = uvs[indices[base + 1]], c = uvs[indices[base + 2]];
    return a * (1.0f - b1 - b2) + b * b1 + c * b2;
}

HeightField HeightField::Flat(int columns, int rows, glm::vec2 cellSize, float height) {
    HeightField f;
    f.columns = columns;
    f.rows = rows;
    f.cellSize = cellSize;
    // Negative counts become zero before the product, giving no heights instead of a huge unsigned
    // size.
    f.heights.assign(static_cast<size_t>(std::max(columns, 0)) * std::max(rows, 0), height);
    return f;
}

bool HeightField::IsValid() const {
    return columns >= 2 && rows >= 2 && cellSize.x > 0.0f && cellSize.y > 0.0f &&
           heights.size() == static_cast<size_t>(columns) * rows &&
           std::all_of(heights.begin(), heights.end(), [](float h) { return std::isfinite(h); });
}

float HeightField::minHeight() const {
    return heights.empty() ? 0.0f : *std::min_element(heights.begin(), heights.end());
}

float HeightField::maxHeight() const {
    return heights.empty() ? 0.0f : *std::max_element(heights.begin(), heights.end());
}

float HeightField::SampleHeight(float x, float z) const {
    // This scans every height on each call, so sampling cost grows with the grid.
    if (!IsValid()) return 0.0f;
    const float gx = std::clamp(x / cellSize.x, 0.0f, static_cast<float>(columns - 1));
    const float gz = std::clamp(z / cellSize.y, 0.0f, static_cast<float>(rows - 1));
    // The far edge belongs to the last cell: with 5 columns, gx = 4 gives ix = 3 and fx = 1,
    // keeping ix + 1 in range.
    const int ix = std::min(static_cast<int>(gx), columns - 2);
    const int iz = std::min(static_cast<int>(gz), rows - 2);
    const float fx = gx - static_cast<float>(ix), fz = gz - static_cast<float>(iz);
    const float h00 = At(ix, iz), h10 = At(ix + 1, iz), h01 = At(ix, iz + 1), h11 = At(ix + 1, iz + 1);
    if (fx + fz <= 1.0f) return h00 + (h10 - h00) * fx + (h01 - h00) * fz;
    // Past the diagonal the plane starts from h11: fx = 0.75, fz = 0.5 weighs h11 0.25, h01 0.25,
    // h10 0.5.
    return h11 + (h01 - h11) * (1.0f - fx) + (h10 - h11) * (1.0f - fz);
}

}  // namespace rb
