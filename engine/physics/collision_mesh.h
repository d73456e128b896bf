#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace rb {

// Triangles for a static mesh collider, in the collider object's local space. UVs are optional
// (empty, or one per vertex); ray hits interpolate them.
struct CollisionMesh {
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec2> uvs;
    std::vector<uint32_t> indices;  // three per triangle

    int triangleCount() const { return static_cast<int>(indices.size() / 3); }
    // True when every index is in range and the index count is a multiple of three.
    bool IsValid() const;
    // The UV at barycentric (1-b1-b2, b1, b2) of a triangle; (0, 0) without UVs.
    glm::vec2 InterpolateUV(int triangle, float b1, float b2) const;
};

// A regular grid of heights, the collision shape of a terrain. Sample (x, z) sits at
// (x * cellSize.x, heights[z * columns + x], z * cellSize.y) in the terrain object's local space, so
// the object's origin is the corner at sample (0, 0) and the terrain spreads along +X and +Z.
struct HeightField {
    int columns = 0;  // samples along X
    int rows = 0;     // samples along Z
    glm::vec2 cellSize{1.0f};
    std::vector<float> heights;

    static HeightField Flat(int columns, int rows, glm::vec2 cellSize, float height = 0.0f);

    bool IsValid() const;
    float width() const { return static_cast<float>(columns - 1) * cellSize.x; }
    float length() const { return static_cast<float>(rows - 1) * cellSize.y; }
    float At(int x, int z) const { return heights[static_cast<size_t>(z) * columns + x]; }
    float& At(int x, int z) { return heights[static_cast<size_t>(z) * columns + x]; }
    float minHeight() const;
    float maxHeight() const;
    // Height of the collision surface at a local (x, z), on the same two triangles per cell as the
    // physics uses (each cell is split along its (x+1, z)-(x, z+1) diagonal). Clamped to the edges.
    float SampleHeight(float x, float z) const;
};

}  // namespace rb
