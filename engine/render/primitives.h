#pragma once
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/height_grid.h"
#include "engine/render/mesh.h"

namespace rb {

// A Catmull-Rom curve through control points (it passes through every point). Parameter t runs from
// 0 at the first point to segmentCount() at the last.
class CatmullRomSpline {
public:
    explicit CatmullRomSpline(std::vector<glm::vec3> points, bool closed = false);

    int segmentCount() const;
    glm::vec3 Position(float t) const;
    glm::vec3 Tangent(float t) const;  // normalised
    float length() const { return length_; }

    struct Sample {
        glm::vec3 position;
        glm::vec3 tangent;  // normalised
        float distance;     // along the curve from its start
    };
    // Points every `spacing` units of length, the last point included.
    std::vector<Sample> SampleEvenly(float spacing) const;
    const std::vector<glm::vec3>& points() const { return points_; }

private:
    glm::vec3 Point(int i) const;
    float ParamAtDistance(float d) const;
    std::vector<glm::vec3> points_;
    bool closed_;
    std::vector<float> table_;  // arc length at evenly spaced parameters
    float length_ = 0.0f;
};

struct RoadStripDesc {
    float width = 8.0f;
    float spacing = 1.0f;       // length between cross-sections
    float uvLength = 8.0f;      // length of road per texture repeat along v
    float raise = 0.0f;         // lifts the surface above the control points
    float skirtDepth = 0.3f;    // side walls down from the edges, so the strip never looks paper-thin
    bool closed = false;
};

struct CoilSpringDesc {
    float coilRadius = 0.15f;  // axis to wire centre
    float wireRadius = 0.02f;
    float height = 0.5f;       // from y = 0 up to y = height, so scaling Y stretches it
    float turns = 6.0f;
    int segmentsPerTurn = 16;
    int wireSides = 6;
};

// Procedural meshes. All have normals and texture coordinates; shapes are centred on the origin
// unless said otherwise.
namespace Primitives {
std::shared_ptr<Mesh> Box(const glm::vec3& size = glm::vec3(1.0f));
std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 24, bool caps = true);  // along Y
std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int rings = 16, int segments = 24);
// On the XZ plane facing +Y; uv (0,0) at the -X,-Z corner and (1,1) at +X,+Z.
std::shared_ptr<Mesh> Plane(const glm::vec2& size = glm::vec2(10.0f), int divisionsX = 1, int divisionsZ = 1);
// A wedge on y = 0 rising along +Z from height 0 at z = -size.z/2 to size.y at z = +size.z/2.
std::shared_ptr<Mesh> Ramp(const glm::vec3& size = glm::vec3(4.0f, 1.0f, 6.0f));
// The surface of a height grid in its local space (corner at the origin); uv 0..1 over the whole grid.
std::shared_ptr<Mesh> Terrain(const HeightGrid& field);
// A flat strip centred on the curve: u across (0 left, 1 right), v along (distance / uvLength).
std::shared_ptr<Mesh> RoadStrip(const CatmullRomSpline& spline, const RoadStripDesc& desc = {});
std::shared_ptr<Mesh> CoilSpring(const CoilSpringDesc& desc = {});
// On the XY plane facing -Z (towards a camera that looks along +Z), for billboards and sprites.
std::shared_ptr<Mesh> Quad(const glm::vec2& size = glm::vec2(1.0f));
}  // namespace Primitives

}  // namespace rb
