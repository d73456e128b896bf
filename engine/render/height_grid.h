#pragma once
#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/glm.hpp>

namespace rb {

// Heights on a regular grid over the local XZ plane, laid out like the physics layer's terrain
// field: sample (x, z) sits at (x * cellSize.x, heights[z * columns + x], z * cellSize.y), so the
// corner sample (0, 0) is at the origin. Each cell is split along its (x+1, z)-(x, z+1) diagonal, the
// same triangles the physics uses, so Sample and the drawn surface agree with the collider.
struct HeightGrid {
    int columns = 2;  // samples along X, at least 2
    int rows = 2;     // samples along Z, at least 2
    glm::vec2 cellSize{1.0f};
    std::vector<float> heights;  // rows * columns, index z * columns + x, in world units

    static HeightGrid Flat(int columns, int rows, glm::vec2 cellSize, float height = 0.0f) {
        HeightGrid h;
        h.columns = std::max(columns, 2);
        h.rows = std::max(rows, 2);
        h.cellSize = cellSize;
        h.heights.assign(static_cast<size_t>(h.columns) * static_cast<size_t>(h.rows), height);
        return h;
    }

    bool valid() const {
        return columns >= 2 && rows >= 2 && cellSize.x > 0 && cellSize.y > 0 &&
               heights.size() == static_cast<size_t>(columns) * static_cast<size_t>(rows);
    }
    float width() const { return static_cast<float>(columns - 1) * cellSize.x; }   // extent along X
    float length() const { return static_cast<float>(rows - 1) * cellSize.y; }     // extent along Z

    float At(int x, int z) const {
        x = std::clamp(x, 0, columns - 1);
        z = std::clamp(z, 0, rows - 1);
        return heights[static_cast<size_t>(z) * static_cast<size_t>(columns) + static_cast<size_t>(x)];
    }
    float& At(int x, int z) {
        return heights[static_cast<size_t>(std::clamp(z, 0, rows - 1)) * static_cast<size_t>(columns) +
                       static_cast<size_t>(std::clamp(x, 0, columns - 1))];
    }

    // Height of the surface at a local point; points outside are clamped to the edge.
    float Sample(float localX, float localZ) const {
        const float gx = std::clamp(localX / cellSize.x, 0.0f, static_cast<float>(columns - 1));
        const float gz = std::clamp(localZ / cellSize.y, 0.0f, static_cast<float>(rows - 1));
        const int x = std::min(static_cast<int>(gx), columns - 2);
        const int z = std::min(static_cast<int>(gz), rows - 2);
        const float fx = gx - static_cast<float>(x), fz = gz - static_cast<float>(z);
        const float h00 = At(x, z), h10 = At(x + 1, z), h01 = At(x, z + 1), h11 = At(x + 1, z + 1);
        if (fx + fz <= 1.0f) return h00 + fx * (h10 - h00) + fz * (h01 - h00);
        return h11 + (1.0f - fx) * (h01 - h11) + (1.0f - fz) * (h10 - h11);
    }

    // Smooth normal from central differences at a sample.
    glm::vec3 NormalAt(int x, int z) const {
        const float dx = (At(x + 1, z) - At(x - 1, z)) / ((std::min(x + 1, columns - 1) - std::max(x - 1, 0)) * cellSize.x);
        const float dz = (At(x, z + 1) - At(x, z - 1)) / ((std::min(z + 1, rows - 1) - std::max(z - 1, 0)) * cellSize.y);
        return glm::normalize(glm::vec3(-dx, 1.0f, -dz));
    }
};

}  // namespace rb
