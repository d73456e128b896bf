#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/mesh.h"

namespace rb {

// Builds a mesh from pieces: vertices with normals, texture coordinates and colours, triangles wound
// to agree with their normals, and submeshes (one material each). The shapes below add solid pieces
// to it; one mesh of many pieces is one draw per submesh, where a piece each would be a draw each.
class MeshBuilder {
public:
    // The colour and texture-coordinate scale the next vertices get.
    Color color{1.0f};

    uint32_t Vertex(const glm::vec3& position, const glm::vec3& normal, const glm::vec2& uv = glm::vec2(0.0f));
    // Wound so that the face agrees with the vertices' normals.
    void Triangle(uint32_t a, uint32_t b, uint32_t c);
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    // A flat polygon (simple, convex or not) with one normal; corners in order around its edge.
    void Polygon(const std::vector<glm::vec3>& corners, const glm::vec3& normal);

    // Ends the current submesh: what is added from now on goes into the next one.
    void NextSubMesh();
    // Everything of `other` moved by `transform` (normals turned with it), into the current submesh.
    void Append(const MeshBuilder& other, const glm::mat4& transform);

    size_t vertexCount() const { return positions_.size(); }
    size_t triangleCount() const { return indices_.size() / 3; }
    std::shared_ptr<Mesh> Build(const std::string& name) const;

    // ---- solid pieces

    // A closed outline in the (z, y) plane (either winding) pushed along x from x0 to x1, with its
    // long edges rounded to `radius` in `segments` steps. Outline corners turning by less than
    // `smoothDegrees` are shaded smooth, so arcs read as curves and corners stay crisp.
    void Extrusion(const std::vector<glm::vec2>& outline, float x0, float x1, float radius, int segments = 2,
                   float smoothDegrees = 35.0f);
    // A box with rounded edges: an extruded rounded rectangle.
    void RoundedBox(const glm::vec3& center, const glm::vec3& size, float radius, int segments = 2);
    // A closed tube of `sides` from a to b (capped), for bars and rails.
    void Tube(const glm::vec3& a, const glm::vec3& b, float radius, int sides = 6);

private:
    std::vector<glm::vec3> positions_, normals_;
    std::vector<glm::vec2> uvs_;
    std::vector<Color> colors_;
    std::vector<uint32_t> indices_;
    std::vector<SubMesh> subMeshes_;
    uint32_t subMeshStart_ = 0;
};

// Outline helpers, in the (z, y) plane.
namespace Outline {
// A rectangle centred on `center` with corners rounded to `radius` in `segments` steps each.
std::vector<glm::vec2> RoundedRect(const glm::vec2& center, const glm::vec2& size, float radius, int segments = 2);
// Twice the signed area: positive when the corners run counter-clockwise (z right, y up).
float SignedArea(const std::vector<glm::vec2>& outline);
// The outline moved inwards by `distance` at every corner (mitred, the mitre capped at 3 × distance).
std::vector<glm::vec2> Inset(const std::vector<glm::vec2>& outline, float distance);
}  // namespace Outline

// Triangles of a simple polygon (any winding) by ear clipping: indices into `points`, three a
// triangle, wound as the polygon runs.
std::vector<uint32_t> TriangulatePolygon(const std::vector<glm::vec2>& points);

}  // namespace rb
