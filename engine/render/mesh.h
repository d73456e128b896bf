#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/render_types.h"

namespace rb {

struct SubMesh {
    uint32_t indexStart = 0;
    uint32_t indexCount = 0;
};

// Triangles with per-vertex position, normal, texture coordinate and colour. Front faces have
// cross(b - a, c - a) pointing outward. Changing any array bumps the version, so the backend
// uploads the mesh again before its next draw.
class Mesh {
public:
    std::string name;

    Mesh() = default;
    Mesh(const Mesh& o);
    Mesh& operator=(const Mesh&) = delete;

    void SetVertices(std::vector<glm::vec3> v);
    void SetNormals(std::vector<glm::vec3> n);
    void SetUVs(std::vector<glm::vec2> uv);
    void SetColors(std::vector<Color> c);
    // One submesh covering all indices.
    void SetTriangles(std::vector<uint32_t> indices);
    // Several submeshes, each drawn with its own material.
    void SetSubMeshes(std::vector<uint32_t> indices, std::vector<SubMesh> subMeshes);
    void Clear();

    const std::vector<glm::vec3>& vertices() const { return vertices_; }
    const std::vector<glm::vec3>& normals() const { return normals_; }
    const std::vector<glm::vec2>& uvs() const { return uvs_; }
    const std::vector<Color>& colors() const { return colors_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    const std::vector<SubMesh>& subMeshes() const { return subMeshes_; }
    size_t vertexCount() const { return vertices_.size(); }
    size_t triangleCount() const { return indices_.size() / 3; }

    void RecalculateNormals();  // smooth normals weighted by triangle area
    void RecalculateBounds();
    const Bounds& bounds() const { return bounds_; }

    // Texture coordinate at a point of a triangle given by its barycentric weights (for the hit
    // point of a ray on this mesh).
    glm::vec2 InterpolateUV(size_t triangle, const glm::vec3& barycentric) const;

    // Checks that indices are in range and the optional arrays match the vertex count.
    bool IsValid(std::string* why = nullptr) const;

    uint64_t version() const { return version_; }
    // Marks the mesh for re-upload after its arrays were edited in place through Edit*().
    void MarkChanged() { ++version_; }
    std::vector<glm::vec3>& EditVertices() { ++version_; return vertices_; }
    std::vector<Color>& EditColors() { ++version_; return colors_; }
    std::vector<glm::vec2>& EditUVs() { ++version_; return uvs_; }

    mutable std::unique_ptr<GpuResource> gpu;  // the backend's copy

private:
    std::vector<glm::vec3> vertices_;
    std::vector<glm::vec3> normals_;
    std::vector<glm::vec2> uvs_;
    std::vector<Color> colors_;
    std::vector<uint32_t> indices_;
    std::vector<SubMesh> subMeshes_;
    Bounds bounds_;
    uint64_t version_ = 1;
};

}  // namespace rb
