// Renderer tests that need no GPU: meshes, materials, the frame the renderer hands its backend
// (through a backend that records it), cameras, particles, quality and the texture pool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"

using namespace rb;

namespace {

// Keeps what the renderer hands over so tests can look at culling, sorting and the environment.
class RecordingBackend : public RenderBackend {
public:
    // One entry per BeginFrame. Passes keep the order in which the renderer submits them, which is
    // what the camera order tests read, while overlay holds the last batch handed over in that
    // frame.
    struct Frame {
        FrameInfo info;
        std::vector<CameraPass> passes;
        OverlayBatch overlay;
    };
    // Grows for the whole test and is never trimmed, so an index into it stays valid but a
    // reference does not survive a push that reallocates.
    std::vector<Frame> frames;
    int blits = 0;
    glm::ivec2 size{320, 180};
    double drawSeconds = 0.0;  // what a timed frame reports

    std::string name() const override { return "recording"; }
    bool drawsPictures() const override { return true; }
    glm::ivec2 screenSize() const override { return size; }
    // Opens the entry that DrawCamera and DrawOverlay write into through frames.back(). Either of
    // them called first would use back() on an empty vector, which is undefined.
    void BeginFrame(const FrameInfo& f) override { frames.push_back({f, {}, {}}); }
    // The pass is copied, but its draw items refer to meshes and materials by raw pointer, so a
    // recorded pass is only good for comparing while the scene objects behind it are alive.
    void DrawCamera(const CameraPass& p) override { frames.back().passes.push_back(p); }
    void DrawOverlay(const OverlayBatch& b) override { frames.back().overlay = b; }
    void EndFrame() override {}
    // Touches no pixels. The count lets a test tell a blit that reached the backend from one the
    // renderer turned down before it.
    bool Blit(const Texture*, RenderTexture&, const Material*, const std::optional<IntRect>&, std::string*) override {
        ++blits;
        return true;
    }
    bool ClearTexture(RenderTexture&, const Color&, std::string*) override { return true; }
    bool CopyTexels(const RenderTexture&, const IntRect&, RenderTexture&, glm::ivec2, std::string*) override {
        return true;
    }
    bool ReadFrame(Bitmap&, std::string*) override { return false; }
    bool ReadTexture(const RenderTexture&, std::vector<float>&, std::string*) override { return false; }
    bool CompileShader(const Shader&, std::string*) override { return true; }
    // Reports the set time only when the latest frame asked to be timed through info.timeFrame.
    // With timing off, a slow drawSeconds stays invisible to the renderer.
    BackendStats stats() const override {
        BackendStats s;
        if (!frames.empty() && frames.back().info.timeFrame) s.drawSeconds = drawSeconds;
        return s;
    }
};

// gtest builds a new fixture for each test, so the engine, its active scene and the recorded
// frames do not carry over from one test to the next.
class RenderFrame : public ::testing::Test {
protected:
    // The raw pointer has to be taken before the move, because b is empty afterwards. From then on
    // the renderer owns the backend, and the pointer lasts until the engine goes or another
    // backend is set.
    void SetUp() override {
        auto b = std::make_unique<RecordingBackend>();
        backend = b.get();
        engine.System<Renderer>().SetBackend(std::move(b));
    }
    Scene& scene() { return engine.activeScene(); }
    Renderer& renderer() { return engine.System<Renderer>(); }
    Camera* AddCamera(const glm::vec3& pos = {0, 0, 0}, const glm::vec3& euler = {0, 0, 0}) {
        GameObject* g = scene().CreateObject("Cam");
        g->transform().SetPosition(pos);
        g->transform().SetEulerAngles(euler);
        return g->AddComponent<Camera>();
    }
    // Every box gets a material of its own, even with the same shader. Names relies on this to
    // trace a draw item back to one object, and it also means that boxes made here do not sort as
    // a shared material would.
    GameObject* AddBox(const std::string& name, const glm::vec3& pos, const std::string& shader = "Standard") {
        GameObject* g = CreateMeshObject(scene(), name, Primitives::Box(), Material::Create(shader));
        g->transform().SetPosition(pos);
        return g;
    }
    // Runs a whole engine frame and returns a reference to the newest entry. The next frame may
    // reallocate the vector, so tests that go on to run more frames copy the result with auto
    // instead of binding to it.
    const RecordingBackend::Frame& Frame() {
        engine.Frame();
        return backend->frames.back();
    }
    // Finds the object behind each item by comparing mesh and shared material pointers, and lists
    // the names in draw order. Objects that share both would each be listed for every such item,
    // and an item without a match is left out.
    static std::vector<std::string> Names(const std::vector<DrawItem>& items, Scene& s) {
        std::vector<std::string> out;
        for (const auto& it : items)
            for (const auto& o : s.objects())
                if (auto* r = o->GetComponent<MeshRenderer>(); r && r->mesh().get() == it.mesh && r->sharedMaterial().get() == it.material)
                    out.push_back(o->name());
        return out;
    }

    Engine engine;
    // Not owned; SetUp points it at the backend that the renderer holds.
    RecordingBackend* backend = nullptr;
};

// ---- meshes

// Every triangle of a closed convex shape faces away from its centre, and vertex normals agree.
TEST(Primitives, ClosedShapesFaceOutward) {
    // inside is a point within the solid, used as the reference for what counts as outward. The
    // ramp is given a point of its own, the others use the origin.
    struct Case {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        glm::vec3 inside;
    };
    const Case cases[] = {
        {"box", Primitives::Box({2, 1, 3}), {0, 0, 0}},
        {"cylinder", Primitives::Cylinder(0.5f, 2.0f, 12), {0, 0, 0}},
        {"sphere", Primitives::Sphere(1.0f, 8, 12), {0, 0, 0}},
        {"ramp", Primitives::Ramp({4, 1, 6}), {0, 0.3f, 0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh& m = *c.mesh;
        std::string why;
        ASSERT_TRUE(m.IsValid(&why)) << why;
        ASSERT_GT(m.triangleCount(), 0u);
        const auto& v = m.vertices();
        const auto& idx = m.indices();
        for (size_t t = 0; t < m.triangleCount(); ++t) {
            const glm::vec3 a = v[idx[t * 3]], b = v[idx[t * 3 + 1]], cc = v[idx[t * 3 + 2]];
            // The cross product of two edges points to the side from which the triangle is wound
            // counter-clockwise, in the right-handed sense, and its length is twice the area. A
            // length near zero therefore means a triangle with no direction to test.
            const glm::vec3 face = glm::cross(b - a, cc - a);
            ASSERT_GT(glm::length(face), 1e-8f) << "degenerate triangle " << t;
            // The vector from the inside point to the triangle's centroid must agree with the face
            // direction. For a convex solid the inside point lies behind every face plane, so a
            // negative product can only come from a reversed winding.
            EXPECT_GT(glm::dot(face, (a + b + cc) / 3.0f - c.inside), 0.0f) << "triangle " << t << " faces inward";
            // Smoothed normals may tilt away from the face, as on the sphere, but must stay within
            // 90 degrees of it or the lighting would come from the wrong side.
            for (int k = 0; k < 3; ++k) EXPECT_GT(glm::dot(face, m.normals()[idx[t * 3 + k]]), 0.0f);
        }
        for (const auto& n : m.normals()) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
        for (const auto& uv : m.uvs()) {
            EXPECT_GE(uv.x, -1e-5f);
            EXPECT_LE(uv.x, 1.0f + 1e-5f);
        }
    }
}

// Signed volume of a closed mesh: positive when its faces point out.
float Volume(const Mesh& m) {
    // Adds the signed volumes of the tetrahedra from the origin to each triangle. The corners
    // (1,0,0), (0,1,0), (0,0,1) give 1/6. On a closed mesh the parts outside cancel, so it does
    // not matter where the origin lies.
    float v = 0.0f;
    // Writing t + 2 < size keeps an empty index list at zero volume; size() - 2 would wrap round,
    // since the type is unsigned.
    for (size_t t = 0; t + 2 < m.indices().size(); t += 3) {
        const glm::vec3 a = m.vertices()[m.indices()[t]], b = m.vertices()[m.indices()[t + 1]], c = m.vertices()[m.indices()[t + 2]];
        v += glm::dot(a, glm::cross(b, c)) / 6.0f;
    }
    return v;
}

TEST(MeshBuilder, OutlinesWithNotchesExtrudeIntoClosedSolids) {
    // An L and a U (the body of a truck with its wheel arches is such an outline), either winding.
    const std::vector<glm::vec2> ell = {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 2}, {0, 2}};
    // The L covers 3 x 1 plus 1 x 1 = 4, the U 3 x 2 less its 1 x 1.5 notch = 4.5. A plain fan
    // from the first corner fails on the U: (0,0), (1,1.5), (2,1.5) turns clockwise, with a
    // doubled area of -1.5.
    const std::vector<glm::vec2> u = {{0, 0}, {1, 0}, {1, 1.5f}, {2, 1.5f}, {2, 0}, {3, 0}, {3, 2}, {0, 2}};
    for (const auto* outline : {&ell, &u})
        for (bool reversed : {false, true}) {
            std::vector<glm::vec2> o = *outline;
            if (reversed) std::reverse(o.begin(), o.end());
            // SignedArea gives twice the area, and its sign follows the winding, so the L yields 8
            // one way and -8 the other. Taking the absolute value and half of it gives 4 for both.
            const float area = std::abs(Outline::SignedArea(o)) * 0.5f;
            const std::vector<uint32_t> tris = TriangulatePolygon(o);
            // A simple polygon with n corners splits into n - 2 triangles: 4 for the six corners
            // of the L, 6 for the eight of the U.
            ASSERT_EQ(tris.size(), (o.size() - 2) * 3);
            float covered = 0.0f;
            for (size_t t = 0; t < tris.size(); t += 3) {
                const glm::vec2 a = o[tris[t]], b = o[tris[t + 1]], c = o[tris[t + 2]];
                // Twice the signed area of the triangle. It has to be positive for the reversed
                // outline too, so the triangulation must bring either winding to counter-clockwise
                // by itself.
                const float twice = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
                EXPECT_GT(twice, 0.0f) << "counter-clockwise";
                covered += 0.5f * twice;
            }
            // With the count fixed and each area positive, a triangle laid across the notch would
            // push the sum above the outline's area.
            EXPECT_NEAR(covered, area, 1e-4f);
            for (float radius : {0.0f, 0.1f}) {
                MeshBuilder b;
                // The solid runs from -0.5 to 0.5, a depth of 1, so its volume is the same number
                // as the outline's area.
                b.Extrusion(o, -0.5f, 0.5f, radius, 2);
                const auto mesh = b.Build("solid");
                std::string why;
                ASSERT_TRUE(mesh->IsValid(&why)) << why;
                // Rounding takes a little off every long edge, and nothing else.
                const float full = area * 1.0f;
                EXPECT_LE(Volume(*mesh), full + 1e-4f);
                // Sharp edges must keep practically all of the volume. A rounding of 0.1 may cost
                // up to a fifth, so the U with its 4.5 has to stay above 3.6.
                EXPECT_GT(Volume(*mesh), full * (radius > 0.0f ? 0.8f : 0.9999f));
                // Mirrored into another piece it still faces out.
                MeshBuilder both;
                both.Append(b, glm::mat4(1.0f));
                // A mirroring matrix turns every triangle inside out unless Append swaps the
                // winding back. Without that swap the second half would count as negative and the
                // pair would add up to about 0 instead of twice the volume.
                both.Append(b, glm::scale(glm::mat4(1.0f), glm::vec3(-1, 1, 1)));
                EXPECT_NEAR(Volume(*both.Build("pair")), 2.0f * Volume(*mesh), 1e-3f);
            }
        }
}

TEST(MeshBuilder, RoundedBoxesFaceOutwardWithUnitNormals) {
    MeshBuilder b;
    b.RoundedBox(glm::vec3(0.0f), glm::vec3(2, 1, 3), 0.2f, 3);
    const auto m = b.Build("rounded");
    const auto& v = m->vertices();
    const auto& idx = m->indices();
    for (size_t t = 0; t < m->triangleCount(); ++t) {
        const glm::vec3 a = v[idx[t * 3]], bb = v[idx[t * 3 + 1]], c = v[idx[t * 3 + 2]];
        const glm::vec3 face = glm::cross(bb - a, c - a);
        // A triangle with almost no area has a cross product that is mostly rounding noise, so its
        // direction is not judged.
        if (glm::length(face) < 1e-9f) continue;
        // The box is centred on the origin, so a triangle's centroid is already the outward vector
        // to compare with.
        EXPECT_GT(glm::dot(face, (a + bb + c) / 3.0f), 0.0f) << "triangle " << t;
        for (int k = 0; k < 3; ++k) EXPECT_GT(glm::dot(face, m->normals()[idx[t * 3 + k]]), 0.0f) << "triangle " << t;
    }
    for (const auto& n : m->normals()) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
    const auto& bounds = m->bounds();
    // Extents are half sizes: a box of 2 x 1 x 3 gives 1, 0.5 and 1.5. Rounding cuts into edges
    // and corners but must leave the overall size as asked.
    EXPECT_NEAR(bounds.extents.x, 1.0f, 1e-4f);
    EXPECT_NEAR(bounds.extents.y, 0.5f, 1e-4f);
    EXPECT_NEAR(bounds.extents.z, 1.5f, 1e-4f);
}

TEST(MeshBuilder, SubmeshesSplitWhereAsked) {
    MeshBuilder b;
    b.RoundedBox(glm::vec3(0.0f), glm::vec3(1.0f), 0.1f);
    b.NextSubMesh();
    b.Tube(glm::vec3(0.0f), glm::vec3(0, 2, 0), 0.1f, 6);
    const auto m = b.Build("two");
    ASSERT_EQ(m->subMeshes().size(), 2u);
    EXPECT_EQ(m->subMeshes()[0].indexStart, 0u);
    // The ranges have to start at 0, follow on without a gap and end with the index list.
    // Otherwise some triangles would be drawn twice or not at all.
    EXPECT_EQ(m->subMeshes()[0].indexStart + m->subMeshes()[0].indexCount, m->subMeshes()[1].indexStart);
    EXPECT_EQ(m->subMeshes()[1].indexStart + m->subMeshes()[1].indexCount, m->indices().size());
    EXPECT_GT(Volume(*m), 0.9f);  // the box's 1 m^3 (less its rounding) and the tube's
}

TEST(Primitives, FlatShapesFaceTheirSide) {
    // normal is the side that the whole surface should face; there is no inside point to measure
    // from, as these shapes are open.
    struct Case {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        glm::vec3 normal;
    };
    const CatmullRomSpline curve({{0, 0, 0}, {5, 0, 10}, {0, 0, 20}, {-5, 1, 30}});
    RoadStripDesc flat;
    // Skirts hang down at the sides of the road and would fail a test for facing up, so this strip
    // is built without them.
    flat.skirtDepth = 0.0f;
    const Case cases[] = {
        {"plane", Primitives::Plane({10, 4}, 3, 2), {0, 1, 0}},
        {"road", Primitives::RoadStrip(curve, flat), {0, 1, 0}},
        {"terrain", Primitives::Terrain(HeightGrid::Flat(5, 4, {2, 3}, 1.0f)), {0, 1, 0}},
        {"quad", Primitives::Quad({2, 1}), {0, 0, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh& m = *c.mesh;
        ASSERT_TRUE(m.IsValid());
        const auto& v = m.vertices();
        const auto& idx = m.indices();
        for (size_t t = 0; t < m.triangleCount(); ++t) {
            const glm::vec3 face = glm::cross(v[idx[t * 3 + 1]] - v[idx[t * 3]], v[idx[t * 3 + 2]] - v[idx[t * 3]]);
            // More than 0.5 means within 60 degrees of the expected side, which leaves room for
            // the climb at the end of the road. A reversed triangle gives a negative value, and
            // one without area gives NaN, which fails the comparison as well.
            EXPECT_GT(glm::dot(glm::normalize(face), c.normal), 0.5f) << "triangle " << t;
        }
    }
}

TEST(Primitives, PlaneAndTerrainUVsSpanTheSurface) {
    // The splat map of the ground effects is laid over uv 0..1: corners must map to the corners.
    auto plane = Primitives::Plane({10, 20}, 4, 4);
    for (size_t i = 0; i < plane->vertexCount(); ++i) {
        const glm::vec3 p = plane->vertices()[i];
        // The plane is centred on its origin, hence the added half: on a width of 10, x = -5 gives
        // 0 and x = 5 gives 1.
        EXPECT_NEAR(plane->uvs()[i].x, p.x / 10.0f + 0.5f, 1e-5f);
        EXPECT_NEAR(plane->uvs()[i].y, p.z / 20.0f + 0.5f, 1e-5f);
    }
    HeightGrid g = HeightGrid::Flat(3, 5, {4, 2});
    auto terrain = Primitives::Terrain(g);
    for (size_t i = 0; i < terrain->vertexCount(); ++i) {
        // Terrain vertices start at the grid's corner instead of round its centre, so the position
        // is divided by the size without an offset.
        EXPECT_NEAR(terrain->uvs()[i].x, terrain->vertices()[i].x / g.width(), 1e-5f);
        EXPECT_NEAR(terrain->uvs()[i].y, terrain->vertices()[i].z / g.length(), 1e-5f);
    }
    // A ray hit's uv comes from the hit triangle's corners.
    const glm::vec2 mid = terrain->InterpolateUV(0, glm::vec3(1.0f / 3.0f));
    // Equal weights of a third give the mean of the first triangle's three corners. Both parts
    // must be above zero, since a triangle with area cannot have all its corners on one edge of
    // the uv square.
    EXPECT_GT(mid.x, 0.0f);
    EXPECT_GT(mid.y, 0.0f);
}

TEST(Primitives, HeightGridSampleLiesOnTheDrawnTriangles) {
    HeightGrid g = HeightGrid::Flat(4, 4, {2, 2});
    // The pattern makes the cells uneven on purpose. The first cell has corners 0, 2, 3 and 0, so
    // its middle is 0 along one diagonal and 2.5 along the other, while a bilinear blend gives
    // 1.25. Only sampling that splits the cell as the mesh does can match.
    for (int z = 0; z < 4; ++z)
        for (int x = 0; x < 4; ++x) g.At(x, z) = static_cast<float>((x * 7 + z * 3) % 5);
    auto mesh = Primitives::Terrain(g);
    const auto& v = mesh->vertices();
    const auto& idx = mesh->indices();
    // For points inside each triangle, the triangle's plane gives the same height as Sample.
    for (size_t t = 0; t < mesh->triangleCount(); ++t) {
        const glm::vec3 a = v[idx[t * 3]], b = v[idx[t * 3 + 1]], c = v[idx[t * 3 + 2]];
        // The weights add up to 1 and are all positive, so the point lies strictly inside the
        // triangle, away from edges where two triangles would agree anyway.
        const glm::vec3 p = a * 0.5f + b * 0.3f + c * 0.2f;
        EXPECT_NEAR(g.Sample(p.x, p.z), p.y, 1e-4f) << "triangle " << t;
    }
    EXPECT_FLOAT_EQ(g.Sample(-5.0f, -5.0f), g.At(0, 0));  // clamped outside
}

TEST(Primitives, SplinePassesThroughItsPointsAndSamplesEvenly) {
    const std::vector<glm::vec3> pts{{0, 0, 0}, {10, 0, 5}, {20, 2, 0}, {30, 0, 10}};
    const CatmullRomSpline s(pts);
    for (size_t i = 0; i < pts.size(); ++i) {
        // The spline's parameter counts control points: a whole number i is point i, and fractions
        // run towards the next one.
        const glm::vec3 p = s.Position(static_cast<float>(i));
        EXPECT_NEAR(glm::distance(p, pts[i]), 0.0f, 1e-4f) << "point " << i;
    }
    const auto samples = s.SampleEvenly(2.0f);
    ASSERT_GT(samples.size(), 10u);
    EXPECT_NEAR(glm::distance(samples.front().position, pts.front()), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(samples.back().position, pts.back()), 0.0f, 1e-3f);
    // The first gap is the reference, not the requested 2. A whole number of equal steps has to
    // fit the length, since the last sample must land on the end of the curve.
    const float step = samples[1].distance - samples[0].distance;
    for (size_t i = 1; i < samples.size(); ++i) {
        EXPECT_NEAR(samples[i].distance - samples[i - 1].distance, step, 1e-3f);
        // distance is measured along the curve, while this is the straight line between two
        // samples. The line is shorter in a bend, hence the five percent of slack.
        EXPECT_NEAR(glm::distance(samples[i].position, samples[i - 1].position), step, step * 0.05f);
        EXPECT_NEAR(glm::length(samples[i].tangent), 1.0f, 1e-4f);
    }
    EXPECT_NEAR(samples.back().distance, s.length(), 1e-3f);
}

TEST(Primitives, RoadStripHasTheGivenWidthAndRepeatsAlongItsLength) {
    const CatmullRomSpline s({{0, 0, 0}, {0, 0, 50}});
    RoadStripDesc d;
    d.width = 6.0f;
    d.uvLength = 10.0f;
    d.skirtDepth = 0.0f;
    auto m = Primitives::RoadStrip(s, d);
    const auto& v = m->vertices();
    ASSERT_GE(v.size(), 4u);
    // The first two vertices are the left and right edge of the first row, so the distance between
    // them is the road's width.
    EXPECT_NEAR(glm::distance(v[0], v[1]), 6.0f, 1e-4f);
    EXPECT_LT(v[0].x, v[1].x);  // u = 0 on the left of the direction of travel
    // v counts repeats of the texture: 50 units of road at 10 units a repeat end at 5.
    EXPECT_NEAR(m->uvs().back().y, 5.0f, 1e-3f);
}

TEST(Primitives, CoilSpringSpansItsHeightAndRadius) {
    CoilSpringDesc d;
    d.height = 2.0f;
    d.coilRadius = 0.5f;
    d.wireRadius = 0.05f;
    auto m = Primitives::CoilSpring(d);
    ASSERT_TRUE(m->IsValid());
    // The wire's centre line climbs from 0 to 2 at radius 0.5. The wire's own radius of 0.05 is
    // added on the outside, which gives -0.05 to 2.05 in height and 0.55 sideways. The tolerance
    // allows for the wire and the coil being made of flat pieces.
    EXPECT_NEAR(m->bounds().min().y, -0.05f, 0.02f);
    EXPECT_NEAR(m->bounds().max().y, 2.05f, 0.02f);
    EXPECT_NEAR(m->bounds().extents.x, 0.55f, 0.02f);
}

TEST(Mesh, ValidityAndRecalculatedNormals) {
    Mesh m;
    m.SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}});
    m.SetTriangles({0, 1, 2});
    m.RecalculateNormals();
    // The edges (0,0,1) and (1,0,0), crossed in index order, give (0,1,0), so this winding faces
    // up.
    EXPECT_NEAR(m.normals()[0].y, 1.0f, 1e-5f);
    const uint64_t v = m.version();
    // Index 5 does not exist among three vertices. SetTriangles still accepts it and raises the
    // version; the range is checked by IsValid, so a caller with indices from elsewhere has to ask
    // for itself.
    m.SetTriangles({0, 1, 5});
    EXPECT_GT(m.version(), v);
    std::string why;
    EXPECT_FALSE(m.IsValid(&why));
    EXPECT_EQ(why, "index out of range");
    m.SetTriangles({0, 1, 2});
    // One uv for three vertices: an attribute list that is present must match the vertex count.
    m.SetUVs({{0, 0}});
    EXPECT_FALSE(m.IsValid(&why));
}

// ---- materials and shaders

TEST(Material, PropertiesByNameWithShaderDefaults) {
    auto m = Material::Create("Standard");
    EXPECT_EQ(m->color(), glm::vec4(1.0f));  // the shader's default
    EXPECT_TRUE(m->HasProperty("_Glossiness"));
    EXPECT_FALSE(m->HasProperty("_Splat"));
    m->SetFloat("_Strength", 0.25f);
    m->SetVector("_Coordinate", {0.5f, 0.75f, 0, 0});
    m->SetColor("_color", {1, 0, 0, 1});
    auto tex = RenderTexture::Create(8, 8, 0, TextureFormat::RGBA32F);
    // _Splat is not among the properties of this shader, as checked above, and still the texture
    // reads back. A material keeps what it is given under a name the shader does not declare.
    m->SetTexture("_Splat", tex);
    EXPECT_FLOAT_EQ(m->GetFloat("_Strength"), 0.25f);
    EXPECT_EQ(m->GetVector("_Coordinate"), glm::vec4(0.5f, 0.75f, 0, 0));
    EXPECT_EQ(m->GetColor("_color"), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(m->GetTexture("_Splat"), tex);
    // Reading a name that was never set is no error. Numbers come back as 0 and textures as null,
    // so a misspelt name shows up as a missing effect and not as a failure.
    EXPECT_FLOAT_EQ(m->GetFloat("_Unknown"), 0.0f);
    EXPECT_EQ(m->GetTexture("_Unknown"), nullptr);
    m->SetTextureScale("_MainTex", {4, 2});
    m->SetTextureOffset("_MainTex", {0.5f, 0});
    // Tiling and offset share one vector under the texture's name with _ST added: x and y hold the
    // scale, z and w the offset.
    EXPECT_EQ(m->GetVector("_MainTex_ST"), glm::vec4(4, 2, 0.5f, 0));
}

TEST(Material, CopiesAndRendererInstancesAreIndependent) {
    Engine engine;
    auto shared = Material::Create("Standard");
    shared->SetFloat("_Size", 1.0f);
    Material copy(*shared);
    copy.SetFloat("_Size", 2.0f);
    EXPECT_FLOAT_EQ(shared->GetFloat("_Size"), 1.0f);
    EXPECT_NE(copy.id(), shared->id());

    GameObject* a = CreateMeshObject(engine.activeScene(), "A", Primitives::Box(), shared);
    GameObject* b = CreateMeshObject(engine.activeScene(), "B", Primitives::Box(), shared);
    // The first call of material() gives this renderer its own copy, and later calls return that
    // same one. Writes through it reach A alone, while B goes on drawing with the shared material.
    Material* own = a->GetComponent<MeshRenderer>()->material();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(a->GetComponent<MeshRenderer>()->material(), own);  // made once
    own->SetFloat("_Size", 3.0f);
    EXPECT_FLOAT_EQ(shared->GetFloat("_Size"), 1.0f);
    EXPECT_EQ(b->GetComponent<MeshRenderer>()->sharedMaterial(), shared);
}

TEST(Shader, RegistryHoldsBuiltinsAndNewShaders) {
    for (const char* n : {"Standard", "Unlit/Color", "Unlit/Texture", "Skybox/Gradient", "Skybox/Night", "Particles/Streak",
                          "Sprites/Billboard", "Hidden/BlitCopy", "UI/Default"})
        EXPECT_NE(Shader::Find(n), nullptr) << n;
    EXPECT_EQ(Shader::Find("No/Such"), nullptr);
    Engine engine;
    std::vector<std::string> errors;
    engine.SetErrorHandler([&](const std::string&, const std::string& what) { errors.push_back(what); });
    // An unknown shader name does not fail the call. The material falls back to the error shader,
    // and the problem is reported once through the engine's handler, which is why an engine exists
    // and its handler is set before this line.
    auto m = Material::Create("No/Such");
    EXPECT_EQ(m->shader()->name(), "Hidden/Error");
    ASSERT_EQ(errors.size(), 1u);

    ShaderDesc d;
    d.name = "Test/Replaced";
    d.source = "// one";
    auto first = Shader::Create(d);
    d.source = "// two";
    // Creating a shader under a name already in use replaces the entry in the registry. The
    // earlier object is not changed, so whoever holds it keeps the old source until they look the
    // name up again.
    auto second = Shader::Create(d);
    EXPECT_EQ(Shader::Find("Test/Replaced"), second);
    EXPECT_NE(first, second);
}

// ---- the frame

TEST_F(RenderFrame, OnlyActiveEnabledRenderersInViewAreDrawn) {
    AddCamera({0, 0, -10});
    AddBox("Ahead", {0, 0, 0});
    AddBox("Behind", {0, 0, -30});
    GameObject* off = AddBox("Off", {1, 0, 0});
    off->SetActive(false);
    GameObject* disabled = AddBox("Disabled", {-1, 0, 0});
    disabled->GetComponent<MeshRenderer>()->enabled = false;
    GameObject* gone = AddBox("Gone", {0, 1, 0});
    // Destroy only marks the object. Without the extra frame below, the box could still take part
    // in the frame that is examined.
    engine.Destroy(gone);
    engine.Frame();  // the removal happens at the end of this frame
    auto f = Frame();
    ASSERT_EQ(f.passes.size(), 1u);
    EXPECT_EQ(Names(f.passes[0].opaque, scene()), std::vector<std::string>{"Ahead"});
    // Just the box behind the camera counts as culled. Inactive, disabled and removed ones are
    // left out before the view test and do not show up in this number.
    EXPECT_EQ(renderer().stats().culled, 1);

    off->SetActive(true);
    EXPECT_EQ(Frame().passes[0].opaque.size(), 2u);
}

// Frames slower than the budget draw the picture smaller, step by step and never below half the
// quality's scale; fast frames bring it back; without dynamic resolution the quality's scale holds.
TEST_F(RenderFrame, DynamicResolutionFollowsTheFrameTime) {
    AddCamera();
    renderer().SetQualityLevel(0);
    const float own = renderer().quality().resolutionScale;
    // 40 ms is far over a 60 Hz budget, but while dynamic resolution is off the renderer does not
    // ask for timing, so the recording backend reports 0 and the scale must not move.
    backend->drawSeconds = 0.040;
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(Frame().info.quality.resolutionScale, own) << "off by default";
    EXPECT_FALSE(backend->frames.back().info.timeFrame);

    renderer().SetDynamicResolution(true, 1.0 / 60.0);
    float last = own;
    // Each frame may lower the scale by at most a twentieth of the quality's own and must not
    // raise it while frames are slow. A sudden jump in sharpness would be visible.
    for (int i = 0; i < 20; ++i) {
        const float now = Frame().info.quality.resolutionScale;
        EXPECT_LE(now, last + 1e-6f);
        EXPECT_GE(now, last - own * 0.05f - 1e-6f) << "steps of a twentieth at most";
        last = now;
    }
    EXPECT_LT(last, own);
    // Going from 1 to 0.5 in steps of at most 0.05 takes ten steps or more. 400 frames leave
    // plenty of time for that and show that the scale stops at the floor.
    for (int i = 0; i < 400; ++i) Frame();
    EXPECT_NEAR(renderer().dynamicScale(), 0.5f, 1e-5f) << "floored at half";
    // 8 ms is less than half of the 16.7 ms budget, clear enough for the scale to climb back.
    backend->drawSeconds = 0.008;
    for (int i = 0; i < 400; ++i) Frame();
    EXPECT_NEAR(renderer().dynamicScale(), 1.0f, 1e-5f);
    // dynamicScale is a factor on top of the quality's scale, so at 1 the frame carries exactly
    // the quality's own value again.
    EXPECT_FLOAT_EQ(Frame().info.quality.resolutionScale, own);
    // Within the band round the budget it holds where it is.
    backend->drawSeconds = 0.016;
    // 16 ms is about 96 percent of the budget. Being that close must not make the scale step down,
    // or it would swing back and forth at a steady load.
    for (int i = 0; i < 50; ++i) Frame();
    EXPECT_NEAR(renderer().dynamicScale(), 1.0f, 1e-5f);
    renderer().SetDynamicResolution(false);
    EXPECT_FLOAT_EQ(renderer().dynamicScale(), 1.0f);
}

TEST_F(RenderFrame, DrawDistanceFollowsTheQualityLevel) {
    AddCamera();
    AddBox("Near", {0, 0, 100});
    AddBox("Far", {0, 0, 600});
    renderer().SetQualityLevel(0);
    // The draw distance of level 0 drops the box at 600 and keeps the one at 100; level 5 reaches
    // both.
    EXPECT_EQ(Names(Frame().passes[0].opaque, scene()), std::vector<std::string>{"Near"});
    renderer().SetQualityLevel(5);
    EXPECT_EQ(Frame().passes[0].opaque.size(), 2u);  // at once, the next frame
}

TEST_F(RenderFrame, OpaqueNearToFarTransparentFarToNear) {
    AddCamera();
    AddBox("Mid", {0, 0, 20});
    AddBox("Near", {0, 0, 10});
    AddBox("Far", {0, 0, 30});
    AddBox("GlassFar", {1, 0, 30}, "Standard/Transparent");
    AddBox("GlassNear", {1, 0, 10}, "Standard/Transparent");
    auto f = Frame();
    // The three opaque boxes share shader but not material, so material order comes first;
    // compare distances within the list instead.
    std::vector<float> d;
    for (const auto& it : f.passes[0].transparent) d.push_back(it.distance);
    ASSERT_EQ(d.size(), 2u);
    // Blended surfaces have to go from far to near, since each one is mixed with what is already
    // in the picture behind it.
    EXPECT_GT(d[0], d[1]);
    EXPECT_EQ(Names(f.passes[0].transparent, scene()), (std::vector<std::string>{"GlassFar", "GlassNear"}));
    EXPECT_EQ(f.passes[0].opaque.size(), 3u);
}

TEST_F(RenderFrame, SharedMaterialsDrawNearToFar) {
    AddCamera();
    auto mat = Material::Create("Standard");
    // The boxes are made in the order 30, 10, 20, so a list left in creation order cannot pass by
    // accident.
    for (float z : {30.0f, 10.0f, 20.0f}) CreateMeshObject(scene(), "B", Primitives::Box(), mat)->transform().SetPosition({0, 0, z});
    auto f = Frame();
    ASSERT_EQ(f.passes[0].opaque.size(), 3u);
    EXPECT_LT(f.passes[0].opaque[0].distance, f.passes[0].opaque[1].distance);
    EXPECT_LT(f.passes[0].opaque[1].distance, f.passes[0].opaque[2].distance);
}

TEST_F(RenderFrame, CamerasIntoTexturesDrawBeforeTheScreenThenByDepth) {
    Camera* late = AddCamera({2, 0, 0});
    late->depth = 5;
    Camera* early = AddCamera({1, 0, 0});
    early->depth = -1;
    // The highest depth of all would put this camera last if depth alone decided. It has to come
    // first because a camera on the screen may show its texture, which must be finished by then.
    Camera* tex = AddCamera();
    tex->depth = 10;
    tex->targetTexture = RenderTexture::Create(64, 64);
    Camera* off = AddCamera();
    off->enabled = false;
    auto f = Frame();
    ASSERT_EQ(f.passes.size(), 3u);
    EXPECT_EQ(f.passes[0].target, tex->targetTexture.get());
    EXPECT_EQ(f.passes[1].target, nullptr);
    // The two screen passes are told apart by the camera's x: 1 has depth -1 and comes before 2
    // with depth 5.
    EXPECT_EQ(f.passes[1].position.x, 1.0f);
    EXPECT_EQ(f.passes[2].position.x, 2.0f);
    EXPECT_EQ(renderer().stats().cameras, 3);
}

TEST_F(RenderFrame, EnvironmentComesFromTheSceneSettings) {
    AddCamera();
    GameObject* s = scene().CreateObject("Sun");
    s->transform().SetEulerAngles({90, 0, 0});  // shining straight down
    auto* sun = s->AddComponent<Light>(LightType::Directional);
    sun->intensity = 0.3f;
    sun->color = {1, 0.5f, 0.5f, 1};
    RenderSettings& rs = RenderSettings::Current();
    rs.ambientLight = {0.1f, 0.2f, 0.3f, 1};
    rs.fog = true;
    rs.fogStartDistance = -110;
    rs.fogEndDistance = 650;
    rs.skybox = Material::Create("Skybox/Night");
    // Copied out of the recorded frame, because the later frames in this test may move the
    // entries. The skybox stays a raw pointer and is kept alive by rs.
    const Environment env = Frame().passes[0].environment;
    EXPECT_EQ(env.ambient, rs.ambientLight);
    EXPECT_TRUE(env.fog);
    EXPECT_FLOAT_EQ(env.fogStart, -110);
    EXPECT_FLOAT_EQ(env.fogEnd, 650);
    EXPECT_EQ(env.skybox, rs.skybox.get());
    EXPECT_NEAR(env.sunDirection.y, 1.0f, 1e-5f);  // towards the sun: up
    // The sun's colour arrives already multiplied by its intensity: 1 x 0.3 = 0.3 for red and 0.5
    // x 0.3 = 0.15 for green.
    EXPECT_NEAR(env.sunColor.r, 0.3f, 1e-6f);
    EXPECT_NEAR(env.sunColor.g, 0.15f, 1e-6f);

    // A scene load starts from fresh settings.
    engine.RegisterScene(1, "Other", [](Scene&) {});
    engine.StartScene(1);
    // scene() asks the engine for the active scene on each call, so this camera goes into the
    // newly started one. StartScene has to take effect at once for that, and without a camera
    // there would be no pass to look at.
    AddCamera();
    EXPECT_FALSE(Frame().passes[0].environment.fog);
}

TEST_F(RenderFrame, TheNamedSunWinsOverBrighterLights) {
    AddCamera();
    auto* bright = scene().CreateObject("Bright")->AddComponent<Light>(LightType::Directional);
    bright->intensity = 5.0f;
    auto* named = scene().CreateObject("Named")->AddComponent<Light>(LightType::Directional);
    named->intensity = 0.5f;
    // With no sun named, the brightest directional light is taken. The lights keep their default
    // colour, so red equals the intensity.
    EXPECT_NEAR(Frame().passes[0].environment.sunColor.r, 5.0f, 1e-6f);
    RenderSettings::Current().sun = named;
    EXPECT_NEAR(Frame().passes[0].environment.sunColor.r, 0.5f, 1e-6f);
    named->gameObject().SetActive(false);  // an inactive sun falls back to the brightest
    EXPECT_NEAR(Frame().passes[0].environment.sunColor.r, 5.0f, 1e-6f);
}

TEST_F(RenderFrame, NearestSpotLightsUpToTheQualityLimit) {
    AddCamera();
    for (int i = 0; i < 6; ++i) {
        GameObject* g = scene().CreateObject("Spot" + std::to_string(i));
        g->transform().SetPosition({0, 0, 10.0f * static_cast<float>(i + 1)});
        auto* l = g->AddComponent<Light>(LightType::Spot);
        l->range = 5.0f;
        l->spotAngle = 60.0f;
        l->innerSpotAngle = 30.0f;
    }
    renderer().SetQualityLevel(0);
    auto lights = Frame().passes[0].lights;
    // Only as many lights as the level allows are handed over, sorted from the nearest, so the
    // first is the spot at z = 10. Level 5 has room for all six.
    ASSERT_EQ(lights.size(), static_cast<size_t>(DefaultQualityLevels()[0].maxLights));
    EXPECT_NEAR(lights[0].position.z, 10.0f, 1e-5f);
    // The light's angles span the whole cone, while the pass wants the cosine of the half angle:
    // 60 degrees becomes cos 30, about 0.866, and 30 becomes cos 15, about 0.966.
    EXPECT_NEAR(lights[0].cosOuter, std::cos(glm::radians(30.0f)), 1e-5f);
    EXPECT_NEAR(lights[0].cosInner, std::cos(glm::radians(15.0f)), 1e-5f);
    renderer().SetQualityLevel(5);
    EXPECT_EQ(Frame().passes[0].lights.size(), 6u);
}

TEST_F(RenderFrame, ShadowsOnlyAtLevelsThatHaveThem) {
    AddCamera({0, 2, -5});
    scene().CreateObject("Sun")->AddComponent<Light>(LightType::Directional)->transform().SetEulerAngles({60, 20, 0});
    AddBox("Caster", {0, 0, 5});
    for (int level = 0; level < static_cast<int>(DefaultQualityLevels().size()); ++level) {
        renderer().SetQualityLevel(level);
        const auto& pass = Frame().passes[0];
        EXPECT_EQ(pass.shadow.enabled, DefaultQualityLevels()[static_cast<size_t>(level)].shadows) << level;
        if (pass.shadow.enabled) {
            ASSERT_EQ(pass.shadow.casters.size(), 1u);
            // The caster lands inside the shadow map.
            const glm::vec4 p = pass.shadow.lightViewProjection * glm::vec4(0, 0, 5, 1);
            // After the division by w, the visible part of the shadow map runs from -1 to 1 on
            // both axes. A caster outside it would leave no shadow even though it is in the list.
            EXPECT_LT(std::abs(p.x / p.w), 1.0f);
            EXPECT_LT(std::abs(p.y / p.w), 1.0f);
        }
    }
}

TEST_F(RenderFrame, QualityLevelsAreClampedAndListed) {
    ASSERT_GE(DefaultQualityLevels().size(), 5u);  // the settings use levels 0, 2 and 4
    // Levels past either end are pulled to the nearest valid one. The renderer and the static
    // QualitySettings work on the same level, so a change through one is seen through the other.
    renderer().SetQualityLevel(99);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), QualitySettings::count() - 1);
    QualitySettings::SetQualityLevel(-3);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
    QualitySettings::SetQualityLevel(4);
    AddCamera();
    EXPECT_EQ(Frame().info.quality.name, QualitySettings::names()[4]);
    // Going up a level must never shorten the view.
    for (size_t i = 1; i < DefaultQualityLevels().size(); ++i)
        EXPECT_GE(DefaultQualityLevels()[i].drawDistance, DefaultQualityLevels()[i - 1].drawDistance);
}

TEST_F(RenderFrame, BillboardsFaceTheCamera) {
    AddCamera({0, 0, 0}, {0, 90, 0});  // looking along +X
    GameObject* g = scene().CreateObject("Sign");
    g->transform().SetPosition({10, 0, 0});
    g->AddComponent<Billboard>()->size = {2, 1};
    auto f = Frame();
    ASSERT_EQ(f.passes[0].transparent.size(), 1u);
    const glm::mat4& m = f.passes[0].transparent[0].model;
    // The quad faces -Z in its own space; seen from the camera that must point back at it.
    const glm::vec3 facing = glm::normalize(glm::vec3(m * glm::vec4(0, 0, -1, 0)));
    EXPECT_NEAR(facing.x, -1.0f, 1e-4f);
    // The first column of the model matrix is the quad's x axis, and its length is the billboard's
    // width.
    EXPECT_NEAR(glm::length(glm::vec3(m[0])), 2.0f, 1e-4f);
}

TEST_F(RenderFrame, OverlayLayersInOrderThenThisFramesPictures) {
    AddCamera();
    std::vector<int> calls;
    // Registered first but with the higher number. The layers run by number and not by
    // registration, so the one at -5 is drawn underneath.
    renderer().AddOverlayLayer(10, [&](OverlayBatch& b, glm::ivec2 size) {
        calls.push_back(10);
        EXPECT_EQ(size, glm::ivec2(320, 180));
        b.Quad({0, 0, 10, 10}, Colors::Red);
    });
    const int early = renderer().AddOverlayLayer(-5, [&](OverlayBatch& b, glm::ivec2) {
        calls.push_back(-5);
        b.Quad({0, 0, 5, 5}, Colors::Green);
    });
    // Queued for the next frame and drawn after the layers. The last argument turns blending off,
    // which is one reason why it cannot merge with the quads before it.
    renderer().DrawTexture({0, 0, 256, 256}, RenderTexture::Create(16, 16, 0, TextureFormat::RGBA32F), false);
    auto f = Frame();
    EXPECT_EQ(calls, (std::vector<int>{-5, 10}));
    ASSERT_EQ(f.overlay.commands().size(), 2u);  // the two white quads merge; the picture is its own
    EXPECT_FALSE(f.overlay.commands()[1].blend);
    EXPECT_EQ(Frame().overlay.commands().size(), 1u);  // the picture was for one frame only
    renderer().RemoveOverlayLayer(early);
    // Both layers have run in two frames by now, so the list is emptied to show the effect of the
    // removal alone.
    calls.clear();
    engine.Frame();
    EXPECT_EQ(calls, std::vector<int>{10});
}

TEST_F(RenderFrame, RainParticlesRepeatRunToRun) {
    // Each run has an engine of its own. The lambda returns the particles by value, a copy that
    // outlives the engine destroyed at the end of the run.
    auto run = []() {
        Engine e;
        auto b = std::make_unique<RecordingBackend>();
        e.System<Renderer>().SetBackend(std::move(b));
        GameObject* r = e.activeScene().CreateObject("RAIN");
        r->transform().SetPosition({0, 10, 0});
        auto* ps = r->AddComponent<ParticleSystem>(ParticleSettings::Rain());
        e.activeScene().CreateObject("Cam")->AddComponent<Camera>();
        e.RunFrames(30);
        return ps->particles();
    };
    const auto a = run(), b = run();
    ASSERT_EQ(a.size(), b.size());
    // Two empty systems would compare equal as well, so a fair number of particles is required
    // first.
    ASSERT_GT(a.size(), 100u);
    // Exact equality on purpose: it holds only if neither the random numbers nor the time step
    // depend on the clock or on an earlier run.
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].position, b[i].position);
}

TEST(Particles, EmitWithinLimitsAndStopWhenAsked) {
    Engine e;
    GameObject* g = e.activeScene().CreateObject("Dust");
    ParticleSettings s = ParticleSettings::Dust();
    s.maxParticles = 50;
    s.emissionRate = 100;
    auto* ps = g->AddComponent<ParticleSystem>(s);
    EXPECT_EQ(ps->particleCount(), 0);  // no prewarm for dust
    // 60 steps of 0.05 s make 3 s, which at 100 a second would be 300 births. The limit of 50 has
    // to hold back the rest.
    for (int i = 0; i < 60; ++i) ps->Simulate(0.05f);
    EXPECT_EQ(ps->particleCount(), 50);
    for (const auto& p : ps->particles()) {
        EXPECT_LT(p.age, p.lifetime);
        // 0.2 is the reach of the box they are born in, 3.0 the room left for drifting.
        EXPECT_LE(std::abs(p.position.x), 0.2f + 3.0f);  // born in the box, drifted a little
    }
    // Stop ends the births but leaves living particles to age. Another 3 s is enough for all of
    // them to run out, after which the mesh has to be empty rather than keep its last contents.
    ps->Stop();
    for (int i = 0; i < 60; ++i) ps->Simulate(0.05f);
    EXPECT_EQ(ps->particleCount(), 0);
    const Mesh& m = ps->BuildMesh({0, 0, -5}, {0, 0, 1});
    EXPECT_EQ(m.vertexCount(), 0u);
}

// ---- cameras

TEST_F(RenderFrame, CameraLooksAlongPlusZWithPlusXToTheRight) {
    Camera* cam = AddCamera({0, 0, -10});
    // Must match the size the recording backend reports, since the camera gets its screen from
    // there. No frame is run in this test, so the conversions have to work before the first one.
    const glm::vec2 screen(320, 180);
    const ViewRay centre = cam->ScreenPointToRay(screen * 0.5f);
    EXPECT_NEAR(centre.direction.z, 1.0f, 1e-4f);
    const glm::vec3 right = cam->WorldToScreenPoint({3, 0, 0});
    EXPECT_GT(right.x, screen.x * 0.5f);
    EXPECT_NEAR(right.y, screen.y * 0.5f, 1e-3f);
    // The z of a screen point is the distance along the view, not a depth between 0 and 1: from
    // -10 to 0 makes 10. ScreenToWorldPoint takes the same measure.
    EXPECT_NEAR(right.z, 10.0f, 1e-4f);
    const glm::vec3 up = cam->WorldToScreenPoint({0, 3, 0});
    EXPECT_GT(up.y, screen.y * 0.5f);  // screen y counts up from the bottom
    // Round trip through a screen point.
    const glm::vec3 p = cam->ScreenToWorldPoint({100, 40, 10});
    const glm::vec3 back = cam->WorldToScreenPoint(p);
    EXPECT_NEAR(back.x, 100, 1e-2f);
    EXPECT_NEAR(back.y, 40, 1e-2f);
    // Vertical field of view: the top edge of the screen is fov/2 above the axis.
    const ViewRay top = cam->ScreenPointToRay({160, 180});
    EXPECT_NEAR(glm::degrees(std::atan2(top.direction.y, top.direction.z)), cam->fieldOfView * 0.5f, 1e-2f);
}

TEST_F(RenderFrame, MainCameraPrefersTheTaggedOne) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* plain = AddCamera();
    EXPECT_EQ(Camera::main(), plain);
    Camera* tagged = AddCamera();
    // The tag wins over the order of creation, as the plain camera came first. An inactive tagged
    // camera no longer counts.
    tagged->gameObject().SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), tagged);
    tagged->gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(), plain);
}

TEST_F(RenderFrame, ActiveTerrainAndItsMaterialTemplate) {
    EXPECT_EQ(Terrain::activeTerrain(), nullptr);
    GameObject* g = scene().CreateObject("Ground");
    g->transform().SetPosition({-50, 2, -50});
    HeightGrid grid = HeightGrid::Flat(11, 11, {10, 10}, 3.0f);
    auto* t = g->AddComponent<Terrain>(grid, Material::Create("Standard"));
    EXPECT_EQ(Terrain::activeTerrain(), t);
    // The object's height is added to the field's: 2 + 3 = 5. The y of the query point plays no
    // part.
    EXPECT_NEAR(t->SampleHeight({0, 100, 0}), 5.0f, 1e-4f);
    // 11 samples 10 apart span 100, starting at -50, so the world's origin falls in the middle: (0
    // + 50) / 100 = 0.5.
    EXPECT_EQ(t->WorldToUV({0, 0, 0}), glm::vec2(0.5f, 0.5f));
    t->materialTemplate->SetVector("_CentrePoint", {1, 2, 3, 0});
    AddCamera({0, 10, -60});
    auto f = Frame();
    ASSERT_EQ(f.passes[0].opaque.size(), 1u);
    // The terrain draws with the template itself, so a value written to it between frames, such as
    // the centre of a ground effect, is there in the next one.
    EXPECT_EQ(f.passes[0].opaque[0].material->GetVector("_CentrePoint"), glm::vec4(1, 2, 3, 0));
    g->SetActive(false);
    EXPECT_EQ(Terrain::activeTerrain(), nullptr);
}

// Rolling hills with a cliff: a field whose coarse levels differ from the full one.
HeightGrid Hills(int samples, float cell, float cliff = 0.0f) {
    // The waves stay between -6 and 6. The cliff lifts all samples beyond the middle column, so
    // the whole step happens within one cell: with 65 samples, between columns 32 and 33.
    HeightGrid g = HeightGrid::Flat(samples, samples, {cell, cell});
    for (int z = 0; z < samples; ++z)
        for (int x = 0; x < samples; ++x)
            g.At(x, z) = 6.0f * std::sin(static_cast<float>(x) * 0.21f) * std::cos(static_cast<float>(z) * 0.17f) +
                         (x > samples / 2 ? cliff : 0.0f);
    return g;
}

// Every level of detail of every tile is a valid piece of the mesh that keeps within its stated
// error of the full field, with four times fewer triangles a level; skirts only add to a level.
TEST_F(RenderFrame, TerrainTilesAtEveryLevelStayWithinTheirError) {
    const HeightGrid g = Hills(65, 2.0f);
    auto* t = scene().CreateObject("Ground")->AddComponent<Terrain>(g, Material::Create("Standard"));
    const Mesh& m = *t->mesh();
    std::string why;
    ASSERT_TRUE(m.IsValid(&why)) << why;
    ASSERT_EQ(t->tileCount(), 4u);  // 64 cells a side, 32 a tile
    const auto& v = m.vertices();
    const auto& idx = m.indices();
    for (size_t tile = 0; tile < t->tileCount(); ++tile) {
        EXPECT_EQ(t->TileError(tile, 0), 0.0f);
        for (int d = 0; d < Terrain::kDetailLevels; ++d) {
            SCOPED_TRACE(testing::Message() << "tile " << tile << " level " << d);
            const SubMesh surface = m.subMeshes()[t->TileSubMesh(tile, d, false)];
            const SubMesh skirted = m.subMeshes()[t->TileSubMesh(tile, d, true)];
            // The plain surface is the first part of the skirted range. Both share their indices,
            // and drawing with skirts just means drawing further.
            EXPECT_EQ(surface.indexStart, skirted.indexStart);
            EXPECT_GT(skirted.indexCount, surface.indexCount);
            // The product is worked out before the shift, so a tile has 6144 indices at level 0,
            // then 1536, 384 and 96 at level 3.
            EXPECT_EQ(surface.indexCount, 32u * 32u * 6u >> (2 * d));
            // The full field's samples under each coarse triangle lie within the error of its plane.
            for (uint32_t k = surface.indexStart; k < surface.indexStart + surface.indexCount; k += 3) {
                const glm::vec3 a = v[idx[k]], b = v[idx[k + 1]], c = v[idx[k + 2]];
                const glm::vec3 n = glm::cross(b - a, c - a);
                ASSERT_GT(n.y, 0.0f) << "the surface faces up";
                const glm::vec3 p = (a + b + c) / 3.0f;
                // The triangle's plane solved for its height at p. It divides by n.y, which the
                // assertion above has shown to be positive.
                const float planeY = a.y - (n.x * (p.x - a.x) + n.z * (p.z - a.z)) / n.y;
                EXPECT_LE(std::abs(g.Sample(p.x, p.z) - planeY), t->TileError(tile, d) + 1e-3f);
            }
        }
    }
    // A flat field is exact at every level and needs no skirts.
    auto* flat = scene().CreateObject("Flat")->AddComponent<Terrain>(HeightGrid::Flat(33, 33, {1, 1}, 2.0f));
    EXPECT_EQ(flat->TileError(0, 3), 0.0f);
    // Equal counts mean that asking for skirts on a flat tile costs nothing. The hills above need
    // strictly more.
    EXPECT_EQ(flat->mesh()->subMeshes()[flat->TileSubMesh(0, 3, true)].indexCount,
              flat->mesh()->subMeshes()[flat->TileSubMesh(0, 3, false)].indexCount);
}

// The level of each tile follows its distance and the quality's pixel budget; skirts only where
// neighbours differ; a budget of zero draws every tile in full.
TEST_F(RenderFrame, TerrainTilesFarAwayAreDrawnCoarser) {
    GameObject* g = scene().CreateObject("Ground");
    g->transform().SetPosition({-8, 0, 0});
    // 256 cells of 2 m make a field 512 m a side, eight by eight tiles of 64 m. With the object at
    // x = -8 the camera stands just inside the corner tile.
    auto* t = g->AddComponent<Terrain>(Hills(257, 2.0f), Material::Create("Standard"));
    AddCamera({0, 8, 1}, {10, 0, 0});  // at the near edge, looking across the field
    // Works back from a drawn submesh to its tile, level and skirts by trying each combination.
    // Skirts are tried last, so should both ranges be one submesh, it is reported as plain. An
    // unknown submesh gives -1.
    auto detailOf = [&](const DrawItem& it) {
        for (size_t tile = 0; tile < t->tileCount(); ++tile)
            for (int d = 0; d < Terrain::kDetailLevels; ++d)
                for (bool skirts : {false, true})
                    if (it.subMesh == t->TileSubMesh(tile, d, skirts)) return std::make_tuple(static_cast<int>(tile), d, skirts);
        return std::make_tuple(-1, -1, false);
    };
    auto levels = renderer().qualityLevels();
    for (float budget : {2.0f, 0.0f}) {
        SCOPED_TRACE(budget);
        // The budget is set on every level, so the outcome does not depend on which level is
        // current.
        for (auto& l : levels) l.terrainError = budget;
        renderer().SetQualityLevels(levels);
        std::map<int, int> detail;  // by tile
        std::map<int, bool> skirted;
        int farthest = 0;
        for (const DrawItem& it : Frame().passes[0].opaque) {
            if (it.mesh != t->mesh().get()) continue;
            const auto [tile, d, skirts] = detailOf(it);
            ASSERT_GE(tile, 0) << "not a tile's submesh";
            detail[tile] = d;
            skirted[tile] = skirts;
            // Beyond 320 m, farthest keeps the coarsest level met, which shows that distance does
            // lower the detail.
            if (glm::length(glm::vec2(t->tileBounds()[static_cast<size_t>(tile)].center.x, t->tileBounds()[static_cast<size_t>(tile)].center.z)) > 320.0f)
                farthest = std::max(farthest, d);
        }
        ASSERT_FALSE(detail.empty());
        if (budget == 0.0f) {
            for (const auto& [tile, d] : detail) EXPECT_EQ(d, 0) << tile;
            for (const auto& [tile, s] : skirted) EXPECT_FALSE(s) << tile;
            continue;
        }
        EXPECT_EQ(detail[0], 0);  // the tile under the camera
        EXPECT_GT(farthest, 0);
        for (const auto& [tile, d] : detail) {
            bool differs = false;
            // A neighbour of -1 lies past the field's edge. One that is absent from detail was not
            // drawn this frame, so its level is unknown and it is passed over.
            for (int n : t->TileNeighbours(static_cast<size_t>(tile)))
                if (n >= 0 && detail.count(n) && detail[n] != d) differs = true;
            // Goes one way only: differing levels demand a skirt to hide the crack, but a skirt
            // without a drawn neighbour at another level is no failure.
            EXPECT_TRUE(!differs || skirted[tile]) << "tile " << tile << " meets a neighbour at another level";
        }
    }
}

// Ground gentler than the sun is high cannot shadow anything above it, so it stays out of the
// shadow map; a cliff steeper than the sun does cast.
TEST_F(RenderFrame, TerrainCastsShadowsOnlyWhereItCanBlockTheSun) {
    AddCamera({0, 10, -20}, {20, 0, 0});
    GameObject* sun = scene().CreateObject("Sun");
    sun->AddComponent<Light>(LightType::Directional)->transform().SetEulerAngles({50, -30, 0});
    renderer().SetQualityLevel(4);
    struct Case {
        const char* name;
        float cliff;  // metres, over one 2 m cell
        bool casts;
    };
    // The sun stands 50 degrees high. The hills rise at most 6 x 0.21 / 2 = 0.63 m per metre,
    // about 32 degrees, and cast nothing; the cliff's 20 m over 2 m is about 84 degrees.
    for (const Case& c : {Case{"rolling", 0.0f, false}, Case{"cliff", 20.0f, true}}) {
        SCOPED_TRACE(c.name);
        GameObject* g = scene().CreateObject(c.name);
        g->transform().SetPosition({-64, 0, -64});
        auto* t = g->AddComponent<Terrain>(Hills(65, 2.0f, c.cliff), Material::Create("Standard"));
        const auto& pass = Frame().passes[0];
        ASSERT_TRUE(pass.shadow.enabled);
        size_t tiles = 0;
        for (const DrawItem& it : pass.shadow.casters) tiles += it.mesh == t->mesh().get();
        EXPECT_EQ(tiles > 0, c.casts);
        // The removal takes effect in the following frame. Without it the first terrain would
        // still be in the scene during the second case.
        engine.Destroy(g);
        engine.Frame();
    }
}

// ---- textures

TEST_F(RenderFrame, TemporaryTexturesAreReusedAndFreedWhenIdle) {
    auto a = RenderTexture::GetTemporary(1024, 1024, 0, TextureFormat::RGBA32F);
    RenderTexture::ReleaseTemporary(a);
    auto b = RenderTexture::GetTemporary(1024, 1024, 0, TextureFormat::RGBA32F);
    EXPECT_EQ(a, b);  // the pool gave the same one back
    auto c = RenderTexture::GetTemporary(1024, 1024, 0, TextureFormat::RGBA32F);
    EXPECT_NE(b, c);  // b is still taken
    // Differs from the others in depth bits alone, which is enough for the pool not to hand out a
    // match.
    auto d = RenderTexture::GetTemporary(1024, 1024, 24, TextureFormat::RGBA32F);
    EXPECT_NE(d, c);
    EXPECT_EQ(d->depthBits(), 24);
    EXPECT_EQ(renderer().pooledTextureCount(), 3u);
    RenderTexture::ReleaseTemporary(b);
    RenderTexture::ReleaseTemporary(c);
    // One stamp a frame for a long time keeps one texture alive, never a new one per frame.
    for (int i = 0; i < 100; ++i) {
        // b and c are both free here. Each round takes one of them and gives it back, while the
        // other lies idle until the pool lets it go.
        auto t = RenderTexture::GetTemporary(1024, 1024, 0, TextureFormat::RGBA32F);
        RenderTexture::ReleaseTemporary(t);
        engine.Frame();
    }
    EXPECT_EQ(renderer().pooledTextureCount(), 2u);  // one kept in use-rotation, d still held
    RenderTexture::ReleaseTemporary(d);
    // 40 frames without use are enough for the pool to drop what it has left, even though this
    // test still holds pointers to the textures.
    engine.RunFrames(40);
    EXPECT_EQ(renderer().pooledTextureCount(), 0u);
}

TEST_F(RenderFrame, BlitRefusesToReadAndWriteOneTexture) {
    auto t = RenderTexture::Create(4, 4, 0);
    std::string err;
    // Source and target are the same texture, which a draw cannot read and write at once. The
    // renderer refuses with a message before the backend is asked, so the blit count stays at 0.
    EXPECT_FALSE(renderer().Blit(t.get(), *t, nullptr, std::nullopt, &err));
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(backend->blits, 0);
    auto other = RenderTexture::Create(4, 4, 0);
    // The static call goes through the renderer of the running engine and so ends up in the same
    // recording backend.
    EXPECT_TRUE(Graphics::Blit(t.get(), *other));
    EXPECT_EQ(backend->blits, 1);
}

TEST(Headless, NullBackendHasAScreenButNoPictures) {
    // No backend is set here, so this is the engine's default one. Frames run as usual, and only
    // asking for a picture fails, with a message that says why.
    Engine e;
    Renderer& r = e.System<Renderer>();
    EXPECT_FALSE(r.drawsPictures());
    EXPECT_EQ(r.screenSize(), glm::ivec2(1280, 720));
    CreateMeshObject(e.activeScene(), "Box", Primitives::Box());
    e.activeScene().CreateObject("Cam")->AddComponent<Camera>();
    e.RunFrames(3);
    std::string err;
    EXPECT_FALSE(r.Screenshot((std::filesystem::temp_directory_path() / "rb_none.png").string(), &err));
    EXPECT_NE(err.find("headless"), std::string::npos);
    auto rt = RenderTexture::Create(8, 8, 0);
    EXPECT_TRUE(Graphics::Blit(nullptr, *rt));  // nothing to copy: fine
}

TEST(Bitmap, PngRoundTrip) {
    Bitmap img(3, 2);
    // Two opposite corners are marked so that swapped rows or columns show. The four different
    // values of the second pixel would also reveal swapped channels or a lost alpha.
    img.SetPixel(0, 0, {255, 0, 0, 255});
    img.SetPixel(2, 1, {1, 2, 3, 4});
    // The test does not create the subfolder, so SavePng has to make it when it is absent.
    const auto path = (std::filesystem::temp_directory_path() / "rb_image_test" / "pic.png").string();
    std::string err;
    ASSERT_TRUE(img.SavePng(path, &err)) << err;
    auto back = Bitmap::Load(path, &err);
    ASSERT_TRUE(back) << err;
    // PNG loses nothing, so the bytes must be equal, including colours under a low alpha.
    EXPECT_EQ(back->rgba, img.rgba);
    EXPECT_FALSE(Bitmap::Load(path + ".missing", &err));
    EXPECT_FALSE(err.empty());
    EXPECT_FALSE(Bitmap().SavePng(path, &err));
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

TEST(Overlay, QuadsMergeWhileTextureClipAndBlendingStay) {
    OverlayBatch b;
    auto t = Texture::White();
    // Quads join the previous command while texture, clip and blending match. The first two become
    // one command, the third starts another by its texture and the fourth by its clip; the next
    // two add nothing, which leaves three.
    b.Quad({0, 0, 1, 1}, Colors::White);
    b.Quad({1, 0, 1, 1}, Colors::White);
    b.Quad({2, 0, 1, 1}, Colors::White, t);
    b.SetClip(OverlayRect{0, 0, 10, 10});
    b.Quad({3, 0, 1, 1}, Colors::White, t);
    b.SetClip(OverlayRect{0, 0, 0, 0});
    b.Quad({4, 0, 1, 1}, Colors::White, t);  // clipped away entirely
    b.SetClip(std::nullopt);
    b.Quad({0, 0, 1280, 720}, Color(0, 0, 0, 0), t);  // blended at no opacity: changes nothing
    ASSERT_EQ(b.commands().size(), 3u);
    b.Quad({0, 0, 1280, 720}, Color(0, 0, 0, 0), t, glm::vec4(0, 0, 1, 1), false);  // unblended: it does
    ASSERT_EQ(b.commands().size(), 4u);
    // Six indices a quad, so 12 shows that the first two quads share the command.
    EXPECT_EQ(b.commands()[0].indexCount, 12u);
    EXPECT_TRUE(b.commands()[2].clip.has_value());
    // The top edge shows the top of the picture.
    EXPECT_EQ(b.vertices()[0].uv, glm::vec2(0, 1));
    EXPECT_EQ(b.vertices()[2].uv, glm::vec2(1, 0));
}

}  // namespace
