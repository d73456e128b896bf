/*
 * Holds triangle geometry on the CPU and derives bounds, normals and interpolated texture
 * coordinates from it. The setters replace whole arrays and raise the version without checking
 * that the arrays agree; IsValid does that on request. Vertices and indices must both be in place
 * before RecalculateNormals, whereas SetVertices refreshes the bounds itself.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <limits>

namespace rb {

Bounds Bounds::Transformed(const glm::mat4& m) const {
    // Arvo's method: the new half extents are the absolute matrix times the old ones.
    const glm::vec3 c = glm::vec3(m * glm::vec4(center, 1.0f));
    glm::vec3 e(0.0f);
    // m[j][i] is column j, row i. A quarter turn about Z takes extents (2, 1, 0) to (1, 2, 0);
    // without the absolute value, the -1 in that matrix would make the x extent negative.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) e[i] += std::abs(m[j][i]) * extents[j];
    return {c, e};
}

// The GPU copy stays behind and the version restarts at 1, so the new mesh needs its own upload.
Mesh::Mesh(const Mesh& o)
    : name(o.name),
      vertices_(o.vertices_),
      normals_(o.normals_),
      uvs_(o.uvs_),
      colors_(o.colors_),
      indices_(o.indices_),
      subMeshes_(o.subMeshes_),
      bounds_(o.bounds_) {}

void Mesh::SetVertices(std::vector<glm::vec3> v) {
    vertices_ = std::move(v);
    RecalculateBounds();
    ++version_;
}
void Mesh::SetNormals(std::vector<glm::vec3> n) {
    normals_ = std::move(n);
    ++version_;
}
void Mesh::SetUVs(std::vector<glm::vec2> uv) {
    uvs_ = std::move(uv);
    ++version_;
}
void Mesh::SetColors(std::vector<Color> c) {
    colors_ = std::move(c);
    ++version_;
}
void Mesh::SetTriangles(std::vector<uint32_t> indices) {
    // The count is read before the move, which may leave the vector empty.
    const auto n = static_cast<uint32_t>(indices.size());
    SetSubMeshes(std::move(indices), {SubMesh{0, n}});
}
void Mesh::SetSubMeshes(std::vector<uint32_t> indices, std::vector<SubMesh> subMeshes) {
    indices_ = std::move(indices);
    subMeshes_ = std::move(subMeshes);
    ++version_;
}
void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    uvs_.clear();
    colors_.clear();
    indices_.clear();
    subMeshes_.clear();
    bounds_ = {};
    ++version_;
}

void Mesh::RecalculateNormals() {
    std::vector<glm::vec3> n(vertices_.size(), glm::vec3(0.0f));
    for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
        const uint32_t a = indices_[i], b = indices_[i + 1], c = indices_[i + 2];
        if (a >= n.size() || b >= n.size() || c >= n.size()) continue;
        // Unnormalised cross product: larger triangles weigh more.
        const glm::vec3 f = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
        // Smoothing follows shared indices, not positions: vertices duplicated at one point keep
        // separate normals, which preserves hard edges.
        n[a] += f;
        n[b] += f;
        n[c] += f;
    }
    for (auto& v : n) {
        const float l = glm::length(v);
        // Vertices with no triangle, or whose normals cancel out, get straight up instead of a
        // division by zero.
        v = l > 1e-12f ? v / l : glm::vec3(0, 1, 0);
    }
    normals_ = std::move(n);
    ++version_;
}

void Mesh::RecalculateBounds() {
    // Without this exit, an empty mesh would keep the inverted start values, with lo above hi.
    if (vertices_.empty()) {
        bounds_ = {};
        return;
    }
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (const auto& v : vertices_) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    bounds_ = Bounds::FromMinMax(lo, hi);
}

glm::vec2 Mesh::InterpolateUV(size_t triangle, const glm::vec3& w) const {
    // Triangle 2 reads indices 6 to 8, so at least 9 must exist. The index values themselves are
    // used unchecked, so the mesh should already pass IsValid.
    if (uvs_.size() != vertices_.size() || triangle * 3 + 2 >= indices_.size()) return glm::vec2(0.0f);
    const glm::vec2& a = uvs_[indices_[triangle * 3]];
    const glm::vec2& b = uvs_[indices_[triangle * 3 + 1]];
    const glm::vec2& c = uvs_[indices_[triangle * 3 + 2]];
    return a * w.x + b * w.y + c * w.z;
}

bool Mesh::IsValid(std::string* why) const {
    auto fail = [why](const char* m) {
        if (why) *why = m;
        return false;
    };
    const size_t n = vertices_.size();
    if (!normals_.empty() && normals_.size() != n) return fail("normal count differs from vertex count");
    if (!uvs_.empty() && uvs_.size() != n) return fail("uv count differs from vertex count");
    if (!colors_.empty() && colors_.size() != n) return fail("colour count differs from vertex count");
    if (indices_.size() % 3 != 0) return fail("index count is not a multiple of 3");
    for (uint32_t i : indices_)
        if (i >= n) return fail("index out of range");
    // The sum is widened to size_t because in 32 bits a start of 4294967295 plus a count of 2
    // would wrap to 1 and pass.
    for (const auto& s : subMeshes_)
        if (static_cast<size_t>(s.indexStart) + s.indexCount > indices_.size()) return fail("submesh out of range");
    return true;
}

}  // namespace rb
