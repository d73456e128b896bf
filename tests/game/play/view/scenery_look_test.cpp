// The looks made by code for the ground, the sky, the water and what grows on the ground: their
// pictures and meshes, and that they are made only where pictures are drawn.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/backend.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "game/play/view/ground_textures.h"
#include "game/play/view/sky_look.h"
#include "game/play/view/vegetation.h"
#include "game/play/view/water_look.h"

using namespace rb;
using namespace rb::game;

namespace {

// ---- the ground's pictures

// A 200 m square mapped by 256 texels, a road along x through its middle and a river along x 50 m
// north of it.
GroundMapSource Square() {
    GroundMapSource s;
    s.origin = glm::vec2(-100.0f);
    s.size = glm::vec2(200.0f);
    s.seed = 3;
    s.route = {{-60.0f, 0.0f}, {60.0f, 0.0f}};
    s.roadHalfWidth = 4.0f;
    s.rivers.push_back({{{-100.0f, 50.0f}, {100.0f, 50.0f}}, 10.0f});
    return s;
}

// The map's value at world (x, z): texel rows count from the -z edge, picture rows from the top.
glm::u8vec4 At(const Bitmap& map, const GroundMapSource& s, float x, float z) {
    const int tx = static_cast<int>((x - s.origin.x) / s.size.x * static_cast<float>(map.width));
    const int tz = static_cast<int>((z - s.origin.y) / s.size.y * static_cast<float>(map.height));
    return map.Pixel(tx, map.height - 1 - tz);
}

TEST(GroundMap, TheRouteIsADistanceFieldAndShoresAreSand) {
    const GroundMapSource s = Square();
    const Bitmap map = MakeGroundMap(s, 256);
    ASSERT_EQ(map.width, 256);
    EXPECT_GE(At(map, s, 0.0f, 0.0f).r, 240) << "the centre line, within a texel";
    // Road half-widths out, falling off linearly to nothing at three.
    EXPECT_NEAR(At(map, s, 0.0f, 4.0f).r, 255.0f * (1.0f - 4.0f / 12.0f), 8.0f);
    EXPECT_NEAR(At(map, s, 0.0f, -8.0f).r, 255.0f * (1.0f - 8.0f / 12.0f), 8.0f);
    EXPECT_EQ(At(map, s, 0.0f, -20.0f).r, 0);
    EXPECT_EQ(At(map, s, 90.0f, 0.0f).r, 0) << "past the route's end";
    EXPECT_EQ(At(map, s, 0.0f, 50.0f).g, 255) << "the river's shore";
    EXPECT_EQ(At(map, s, 0.0f, 75.0f).g, 0);
    EXPECT_EQ(At(map, s, 0.0f, 0.0f).g, 0);
    EXPECT_EQ(At(map, s, 10.0f, 10.0f).a, 255);
    EXPECT_EQ(MakeGroundMap(s, 256).rgba, map.rgba) << "the same every time";
}

TEST(GroundDetail, TilesWithoutASeam) {
    const int n = 128;
    const Bitmap img = MakeGroundDetail(n);
    // Across the wrap (last column to the first) the picture changes no more than between two
    // neighbouring columns inside it.
    for (int c = 0; c < 4; ++c) {
        double wrap = 0.0, inside = 0.0;
        for (int y = 0; y < n; ++y) {
            wrap += std::abs(img.Pixel(n - 1, y)[c] - img.Pixel(0, y)[c]);
            inside += std::abs(img.Pixel(n / 2, y)[c] - img.Pixel(n / 2 + 1, y)[c]);
        }
        EXPECT_LT(wrap, inside * 2.5 + n * 2.0) << "channel " << c;
    }
    const Bitmap clouds = MakeClouds(n);
    double wrap = 0.0, inside = 0.0;
    for (int x = 0; x < n; ++x) {
        wrap += std::abs(clouds.Pixel(x, n - 1).r - clouds.Pixel(x, 0).r);
        inside += std::abs(clouds.Pixel(x, n / 2).r - clouds.Pixel(x, n / 2 + 1).r);
    }
    EXPECT_LT(wrap, inside * 2.5 + n * 2.0);
}

// ---- what grows on the ground

TEST(Scenery, EveryKindHasWholeLowPolyMeshesStandingOnTheGround) {
    struct Budget {
        SceneryKind kind;
        size_t near, far;
    };
    const Budget budgets[] = {{SceneryKind::Tree, 80, 30},  {SceneryKind::Pine, 60, 20},     {SceneryKind::Bush, 45, 22},
                              {SceneryKind::Rock, 25, 25},  {SceneryKind::Boulder, 85, 25},  {SceneryKind::Grass, 6, 4},
                              {SceneryKind::Fence, 40, 40}};
    for (const Budget& b : budgets)
        for (int variant = 0; variant < 3; ++variant)
            for (bool far : {false, true}) {
                SCOPED_TRACE(testing::Message() << static_cast<int>(b.kind) << " variant " << variant << (far ? " far" : ""));
                const auto mesh = SceneryMesh(b.kind, variant, far);
                std::string why;
                ASSERT_TRUE(mesh->IsValid(&why)) << why;
                EXPECT_GT(mesh->triangleCount(), 0u);
                EXPECT_LE(mesh->triangleCount(), far ? b.far : b.near);
                EXPECT_LT(mesh->bounds().min().y, 0.3f) << "its foot at the ground";
                EXPECT_EQ(SceneryMesh(b.kind, variant, far), mesh) << "shared";
                EXPECT_GE(SceneryReach(b.kind), SceneryDetailReach(b.kind));
            }
    EXPECT_GT(SceneryMesh(SceneryKind::Tree, 0)->bounds().max().y, 5.0f);
    EXPECT_LT(SceneryMesh(SceneryKind::Grass, 0)->bounds().max().y, 1.0f);
    const auto hills = MountainRingMesh(600.0f, 7);
    EXPECT_TRUE(hills->IsValid());
    EXPECT_LT(hills->triangleCount(), 1000u);
    EXPECT_GT(hills->bounds().extents.x, 600.0f);
}

// ---- water and sky

struct Pond : ::testing::Test {
    Engine engine;
    GameObject* volume = nullptr;
    WaterLook* look = nullptr;
    // A 12 m square pond, its surface at y = 0.95; its bed slopes up from deep water at -z to a bank
    // above the surface at +z.
    void Make(bool pictured) {
        if (pictured) engine.System<Renderer>().SetBackend(CreatePretendBackend());
        Scene& s = engine.activeScene();
        volume = s.CreateObject("Pond");
        volume->transform().SetPosition(glm::vec3(0.0f));
        auto* box = volume->AddComponent<BoxCollider>();
        box->SetSize(glm::vec3(12, 2, 12));
        box->SetTrigger(true);
        look = volume->AddComponent<WaterLook>();
        look->size = glm::vec3(12, 2, 12);
        look->groundHeight = [](float, float z) { return 0.95f + z * 0.3f; };
        engine.Frame();
    }
};

TEST_F(Pond, TheSurfaceFadesAtTheShoreAndTheTruckSplashes) {
    Make(true);
    ASSERT_NE(look->surface(), nullptr);
    const Mesh& m = *look->surface()->GetComponent<MeshRenderer>()->mesh();
    float deepest = 0.0f, shallowest = 1.0f;
    for (size_t i = 0; i < m.vertexCount(); ++i) {
        const float depth = m.colors()[i].a;
        // Deep where the bed is low, none where the bank stands above the water.
        if (m.vertices()[i].z < -5.0f) {
            EXPECT_GT(depth, 0.9f);
        }
        if (m.vertices()[i].z > 0.5f) {
            EXPECT_EQ(depth, 0.0f);
        }
        deepest = std::max(deepest, depth);
        shallowest = std::min(shallowest, depth);
    }
    EXPECT_EQ(deepest, 1.0f);
    EXPECT_EQ(shallowest, 0.0f);
    EXPECT_EQ(look->surface()->GetComponent<MeshRenderer>()->sharedMaterial(), WaterMaterial());

    // A truck drops in: the splash starts where it meets the surface.
    ASSERT_NE(look->splash(), nullptr);
    EXPECT_EQ(look->splash()->particleCount(), 0);
    GameObject* truck = engine.activeScene().CreateObject("Truck");
    truck->SetTag("Player");
    truck->transform().SetPosition(glm::vec3(2, 4, -3));
    truck->AddComponent<BoxCollider>()->SetSize(glm::vec3(2, 1, 4));
    truck->AddComponent<Rigidbody>();
    for (int i = 0; i < 90 && look->splash()->particleCount() == 0; ++i) engine.Frame();
    EXPECT_GT(look->splash()->particleCount(), 100);
    EXPECT_NEAR(look->splash()->transform().position().y, 0.95f, 1e-3f);
    EXPECT_NEAR(look->splash()->transform().position().x, 2.0f, 0.2f);
}

TEST_F(Pond, HeadlessRunsMakeNoWater) {
    Make(false);
    EXPECT_EQ(look->surface(), nullptr);
    EXPECT_EQ(look->splash(), nullptr);
    GameObject* truck = engine.activeScene().CreateObject("Truck");
    truck->SetTag("Player");
    truck->transform().SetPosition(glm::vec3(0, 4, 0));
    truck->AddComponent<BoxCollider>()->SetSize(glm::vec3(2, 1, 4));
    truck->AddComponent<Rigidbody>();
    engine.RunFrames(90);  // falls in; nothing to splash and nothing goes wrong
    EXPECT_EQ(volume->transform().childCount(), 0);
}

TEST(SkyLook, CloudsOnlyWherePicturesAreDrawn) {
    for (bool pictured : {false, true}) {
        Engine engine;
        if (pictured) engine.System<Renderer>().SetBackend(CreatePretendBackend());
        auto* sky = engine.activeScene().CreateObject("Sun")->AddComponent<SkyLook>();
        sky->day = Material::Create("Skybox/Gradient");
        sky->night = Material::Create("Skybox/Night");
        engine.Frame();
        EXPECT_EQ(sky->day->GetTexture("_CloudTex") == CloudTexture(), pictured);
        EXPECT_EQ(sky->day->GetVector("_CloudParams").x > 0.0f, pictured) << "the cover";
        EXPECT_EQ(sky->night->GetVector("_CloudParams").x > 0.0f, pictured);
    }
}

}  // namespace
