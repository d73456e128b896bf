// The level features the content uses beyond checkpoints and props: mud that holds the truck back,
// rivers cut into the terrain with their water, spline roads on banks with bridges, rings, and the
// trucks' extras; and the loader refusing bad entries of them.
#include <gtest/gtest.h>

#include <functional>

#include <filesystem>
#include <fstream>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/prefs/prefs.h"
#include "engine/rewind/rewind_recorder.h"
#include "engine/vehicle/player_vehicles.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/play/auto_move_and_rotate.h"
#include "game/play/mud_patch.h"
#include "game/play/pickup_truckplayer_controller.h"
#include "game/scenes/level_data.h"
#include "game/scenes/play_truck_builder.h"
#include "game/scenes/play_world_builder.h"
#include "game/scenes/truck_data.h"
#include "game/scenes/truck_model.h"
#include "game/scenes/level_scenery.h"
#include "engine/render/backend.h"
#include "engine/render/mesh_instances.h"
#include "engine/render/renderer.h"

using namespace rb;
using namespace rb::game;
namespace fs = std::filesystem;

namespace {

// A fresh engine with a flat ground, a store for the truck's behaviours and one scene to build in.
struct World : ::testing::Test {
    std::unique_ptr<PrefStore> store = PrefStore::InMemory();
    std::unique_ptr<Engine> engine;
    World() {
        Prefs::Use(store.get());
        Open();
    }
    // A new engine on the flat ground, with whatever `more` adds to the scene.
    void Open(const std::function<void(Scene&)>& more = {}) {
        engine = nullptr;
        PlayerVehicles::Reset();
        engine = std::make_unique<Engine>();
        engine->System<AudioSystem>();
        engine->RegisterScene(0, "Test", [more](Scene& s) {
            GameObject* g = s.CreateObject("Ground");
            g->SetLayer(LayerMask::NameToLayer("Ground"));
            g->transform().SetPosition(glm::vec3(0, -0.5f, 0));
            g->AddComponent<BoxCollider>()->SetSize(glm::vec3(60, 1, 400));
            if (more) more(s);
        });
        engine->StartScene(0);
    }
    ~World() override {
        engine.reset();
        PlayerVehicles::Reset();
        Prefs::Use(nullptr);
    }
    Scene& scene() { return engine->activeScene(); }
    // The free truck, driven at full throttle along +z from z = -150.
    VehicleController* Truck() {
        const TruckList trucks = LoadTrucks(fs::path(RB_TEST_SOURCE_DIR) / "assets" / "trucks.json");
        EXPECT_TRUE(trucks.ok()) << trucks.error;
        GameObject* t = BuildPlayTruck(scene(), trucks.trucks.at(0), 0).truck;
        t->GetComponent<PickupTruckplayerController>()->SetEnabled(false);
        t->GetComponent<RewindRecorder>()->SetEnabled(false);
        t->transform().SetPosition(glm::vec3(0, 1.2f, -150));
        t->SetActive(true);
        auto* v = t->GetComponent<VehicleController>();
        v->readPlayerControls = false;
        v->SetEngineOn(true);
        v->input.throttle = 1.0f;
        return v;
    }
    void Run(double seconds) {
        const double end = engine->time().time + seconds;
        while (engine->time().time < end) engine->Frame();
    }
};

TEST(MudPatchShape, CoversItsTurnedBoxAndALittleAboveIt) {
    Engine engine;
    engine.RegisterScene(0, "Test", [](Scene&) {});
    engine.StartScene(0);
    GameObject* g = engine.activeScene().CreateObject("Mud");
    g->transform().SetPosition(glm::vec3(10, 0, 10));
    g->transform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    auto* mud = g->AddComponent<MudPatch>();
    mud->size = glm::vec3(4, 2, 20);  // turned: 20 m along x, 4 m along z
    struct Case {
        glm::vec3 at;
        bool covered;
    } cases[] = {
        {{10, 0, 10}, true},  {{19, 0, 10}, true},   {{10, 0, 11.9f}, true}, {{10, 0, 12.5f}, false},
        {{21, 0, 10}, false}, {{10, 2.9f, 10}, true}, {{10, 3.2f, 10}, false}, {{10, -1.2f, 10}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(mud->Covers(c.at), c.covered) << c.at.x << ", " << c.at.y << ", " << c.at.z;
}

TEST_F(World, MudHoldsTheTruckBackOnlyWhileItIsOverIt) {
    VehicleController* v = Truck();
    Run(6.0);
    const float dry = v->speed();
    ASSERT_GT(dry, 10.0f);

    // The same drive again, with mud from the start line on.
    Open([](Scene& s) {
        GameObject* m = s.CreateObject("Mud1");
        m->transform().SetPosition(glm::vec3(0, 0, -100));
        auto* mud = m->AddComponent<MudPatch>();
        mud->size = glm::vec3(16, 3, 120);
        mud->drag = 1.0f;
    });
    v = Truck();
    Run(6.0);
    const float muddy = v->speed();
    EXPECT_LT(muddy, 0.7f * dry);
    EXPECT_GT(muddy, 2.0f) << "mud slows a truck down; it does not stop it";
    // Out of the mud (it ends at z = -40) the truck gathers speed again.
    while (v->transform().position().z < -35.0f && engine->time().time < 60.0) engine->Frame();
    const float leaving = v->speed();
    Run(3.0);
    EXPECT_GT(v->speed(), leaving + 3.0f);
}

TEST(Rivers, CutAChannelWithWaterAMetreBelowTheBanks) {
    TerrainEnvData t;
    t.roughness = 0.0f;
    RiverData r;
    r.points = {glm::vec2(0, -100), glm::vec2(0, 100)};
    r.width = 20.0f;
    r.depth = 3.0f;
    t.rivers = {r};
    EXPECT_NEAR(t.HeightAt(0, 0), -3.0f, 1e-4f);         // the bed
    EXPECT_NEAR(t.HeightAt(15.5f, 0), 0.0f, 1e-4f);      // the bank, 1.55 half-widths out
    EXPECT_NEAR(t.HeightAt(40, 0), 0.0f, 1e-4f);
    EXPECT_LT(t.HeightAt(5, 50), t.HeightAt(10, 50));   // the sides rise towards the banks
    const auto water = t.RiverWater();
    ASSERT_EQ(water.size(), 1u);
    const Placement& w = water[0];
    EXPECT_NEAR(w.position.y + w.size.y * 0.5f, -1.0f, 1e-4f);  // the surface
    EXPECT_NEAR(w.position.y - w.size.y * 0.5f, -4.0f, 1e-4f);  // down to below the bed
    EXPECT_NEAR(w.yaw, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(w.size.x, 20.0f);
    EXPECT_GE(w.size.z, 200.0f);
    // Where the water is 1 m deep or more, the channel is about as wide as the river.
    EXPECT_LT(t.HeightAt(9.5f, 0), -1.0f);
    EXPECT_GT(t.HeightAt(10.5f, 0), -1.0f);
}

TEST_F(World, LevelFeaturesBuildTheirObjects) {
    LevelData l;
    l.mode = 3;
    l.checkpoints = {Placement{glm::vec3(0, 2, 50), 0.0f, glm::vec3(14, 6, 3)}};
    l.finish.position = glm::vec3(0, 2, 180);
    l.onFinish.position = glm::vec3(0, 2, 160);
    l.roadPoints = {glm::vec3(0, 2, 0), glm::vec3(0, 2, 100), glm::vec3(0, 4, 200)};
    l.roadWidth = 10.0f;
    l.roadBank = 8.0f;
    l.bridges = {BridgeData{60.0f, 100.0f, true}, BridgeData{130.0f, 150.0f, false}};
    l.sea = Placement{glm::vec3(0, -4, 100), 0.0f, glm::vec3(400, 4, 400)};
    l.rings = {RingData{glm::vec3(0, 5, 20), 0.0f, 3.0f, 0.0f}, RingData{glm::vec3(0, 5, 40), 0.0f, 3.0f, 45.0f}};
    MudData m;
    m.place = Placement{glm::vec3(0, 2, 30), 0.0f, glm::vec3(8, 3, 10)};
    m.drag = 0.8f;
    l.mud = {m};
    const HurdleTemplates hurdles = BuildHurdleTemplates(scene());
    GameObject* root = BuildLevelObject(scene(), "SplineRoadLevel9", l, nullptr, hurdles);
    ASSERT_NE(root, nullptr);
    auto child = [&](const std::string& n) -> GameObject* {
        Transform* t = root->transform().Find(n);
        return t ? &t->gameObject() : nullptr;
    };
    // The road, its banks either side of the bridges, the bridges with or without railings.
    ASSERT_NE(child("Road"), nullptr);
    EXPECT_NE(child("Road")->GetComponent<MeshCollider>(), nullptr);
    for (const char* n : {"RoadBank1", "RoadBank2", "RoadBank3"}) {
        ASSERT_NE(child(n), nullptr) << n;
        EXPECT_NE(child(n)->GetComponent<MeshCollider>(), nullptr) << n;
    }
    EXPECT_EQ(child("RoadBank4"), nullptr);
    GameObject* bridge1 = child("Bridge1");
    GameObject* bridge2 = child("Bridge2");
    ASSERT_TRUE(bridge1 && bridge2);
    int railings1 = 0, railings2 = 0, pillars = 0;
    for (Transform* c : bridge1->transform().children()) {
        const std::string& n = c->gameObject().name();
        railings1 += n.rfind("Railing", 0) == 0 && c->gameObject().GetComponent<BoxCollider>() != nullptr;
        pillars += n.rfind("Pillar", 0) == 0;
    }
    for (Transform* c : bridge2->transform().children()) railings2 += c->gameObject().name().rfind("Railing", 0) == 0;
    EXPECT_GE(railings1, 8);  // both sides of 40 m in beams of about 8 m
    EXPECT_EQ(railings2, 0);
    EXPECT_GE(pillars, 2);
    // Rings: a hoop of parts; the spinning one turns about its own axis.
    GameObject* ring1 = child("Ring1");
    GameObject* ring2 = child("Ring2");
    ASSERT_TRUE(ring1 && ring2);
    EXPECT_EQ(ring1->transform().childCount(), 20);
    EXPECT_EQ(ring1->GetComponent<AutoMoveAndRotate>(), nullptr);
    ASSERT_NE(ring2->GetComponent<AutoMoveAndRotate>(), nullptr);
    EXPECT_EQ(ring2->GetComponent<AutoMoveAndRotate>()->rotateDegreesPerSecond.value, glm::vec3(0, 0, 45));
    // Mud: the patch with its size and drag, and its look.
    GameObject* mud = child("Mud1");
    ASSERT_NE(mud, nullptr);
    auto* patch = mud->GetComponent<MudPatch>();
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->size, glm::vec3(8, 3, 10));
    EXPECT_FLOAT_EQ(patch->drag, 0.8f);
    EXPECT_NE(mud->transform().Find("MudSheet1"), nullptr);
}

TEST_F(World, ExtrasHangOnTheTruckModel) {
    TruckData t;
    t.name = "Test";
    t.look.extras = {"rollBar", "lightBar", "snorkel", "bedRack", "spareWheel", "bullBar"};
    GameObject* truck = BuildPlayTruck(scene(), t, 7).truck;
    for (const char* part : {"CarBody7_RollBarTop", "CarBody7_LightBar", "CarBody7_Snorkel", "CarBody7_BedRackCross",
                             "CarBody7_SpareWheel", "CarBody7_BullBarTop"}) {
        Transform* p = truck->transform().Find("CarBody7");
        ASSERT_NE(p, nullptr);
        EXPECT_NE(p->Find(part), nullptr) << part;
    }
    TruckData plain;
    plain.name = "Plain";
    GameObject* other = BuildPlayTruck(scene(), plain, 8).truck;
    EXPECT_EQ(other->transform().Find("CarBody8")->Find("CarBody8_RollBarTop"), nullptr);
}

// Every shipped truck's body is built from its data: whole meshes, wheels that clear their arches at
// rest and stand a little proud of the body (so the chase camera sees them), and few enough
// triangles for a software renderer.
TEST(TruckModels, EveryShippedTruckIsBuiltFromItsData) {
    const TruckList trucks = LoadTrucks(fs::path(RB_TEST_SOURCE_DIR) / "assets" / "trucks.json");
    ASSERT_TRUE(trucks.ok()) << trucks.error;
    for (const TruckData& t : trucks.trucks) {
        SCOPED_TRACE(t.name);
        const TruckLayout l = LayoutOf(t);
        EXPECT_EQ(l.axles.size(), static_cast<size_t>(t.wheelCount / 2));
        EXPECT_GT(l.archY + l.archRadius, l.wheelRestY + l.wheelRadius + 0.05f) << "the tyres clear the arches";
        EXPECT_GE(0.5f * t.geometry.track + 0.125f * t.rig.wheelsWidth, 0.5f * l.width) << "the tyres stand proud";
        EXPECT_LT(l.sill, l.bedFloor);
        EXPECT_LT(l.bedFloor, l.beltline);
        EXPECT_LT(l.beltline, l.roof);
        EXPECT_LT(l.rear, l.cabBack);
        EXPECT_LT(l.cabBack, l.windscreenBase);
        EXPECT_LT(l.windscreenBase, l.front);
        EXPECT_LT(l.roofBack, l.roofFront);
        for (size_t i = 1; i < l.axles.size(); ++i)
            EXPECT_GT(l.axles[i - 1] - l.axles[i], 2.0f * l.archRadius) << "arches " << i - 1 << " and " << i << " overlap";
        EXPECT_LT(l.front - l.axles.front(), l.length);
        EXPECT_GT(l.front, l.axles.front() + l.archRadius);
        EXPECT_LT(l.rear, l.axles.back() - l.archRadius);

        const auto body = TruckBodyMesh(t, l);
        std::string why;
        EXPECT_TRUE(body->IsValid(&why)) << why;
        ASSERT_EQ(body->subMeshes().size(), 3u);  // paint, glass, lamps
        for (const SubMesh& sm : body->subMeshes()) EXPECT_GT(sm.indexCount, 0u);
        EXPECT_LT(body->triangleCount(), 2500u);
        body->RecalculateBounds();
        EXPECT_NEAR(body->bounds().max().y, l.roof, 0.2f);  // extras are objects of their own
        EXPECT_EQ(TruckBodyMaterials().size(), body->subMeshes().size());
    }
    for (int lugs : {6, 10, 24}) {
        const auto tyre = TyreMesh(lugs);
        std::string why;
        EXPECT_TRUE(tyre->IsValid(&why)) << why;
        tyre->RecalculateBounds();
        EXPECT_NEAR(tyre->bounds().extents.x, 0.4f, 1e-3f);
        EXPECT_NEAR(tyre->bounds().extents.z, 0.125f, 1e-3f);
        EXPECT_EQ(TyreMesh(lugs), tyre) << "shared";
    }
    EXPECT_TRUE(RimMesh(5)->IsValid());
}

// A level's scenery: the terrain's own scatter, the same in every run, kept away from the level's
// route and things; colliders in every run, looks only where pictures are drawn.
TEST_F(World, LevelSceneryKeepsTheRouteClearAndLooksOnlyWhereDrawn) {
    const LevelSet levels = LoadLevels(fs::path(RB_TEST_SOURCE_DIR) / "assets" / "levels");
    ASSERT_TRUE(levels.ok()) << levels.error;
    const TerrainGround ground = MakeTerrainGround(levels.terrain);
    const auto first = ScatterTerrainScenery(ground);
    const auto again = ScatterTerrainScenery(ground);
    ASSERT_EQ(first.size(), again.size());
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].position, again[i].position) << i;
    std::array<int, static_cast<size_t>(SceneryKind::Count)> kinds{};
    for (const SceneryItem& it : first) ++kinds[static_cast<size_t>(it.kind)];
    for (SceneryKind k : {SceneryKind::Tree, SceneryKind::Pine, SceneryKind::Bush, SceneryKind::Rock, SceneryKind::Boulder})
        EXPECT_GT(kinds[static_cast<size_t>(k)], 50) << static_cast<int>(k);

    for (bool pictured : {false, true}) {
        Open();
        if (pictured) engine->System<Renderer>().SetBackend(CreatePretendBackend());
        const HurdleTemplates hurdles = BuildHurdleTemplates(scene());
        const LevelData& level = levels.Levels(1).back();
        GameObject* root = BuildLevelObject(scene(), "TrackLevel10", level, &ground, hurdles);
        root->SetActive(true);
        engine->Frame();
        auto* scenery = root->GetComponent<LevelScenery>();
        ASSERT_NE(scenery, nullptr);
        EXPECT_GT(scenery->colliders(), 100);
        EXPECT_EQ(!root->GetComponentsInChildren<MeshInstances>().empty(), pictured);
        EXPECT_EQ(scenery->sets() > 0, pictured);
        // Every solid thing stands well off the way the level is driven: the trunks and stones, one
        // mesh of them (the fence stands at the terrain's edge).
        const LevelClearance& clear = scenery->clearance();
        MeshCollider* solid = nullptr;
        for (MeshCollider* c : root->GetComponentsInChildren<MeshCollider>())
            if (c->gameObject().name() == "SceneryColliders") solid = c;
        ASSERT_NE(solid, nullptr);
        EXPECT_FALSE(solid->smoothEdges()) << "bumped into, never driven over";
        int checked = 0;
        for (const glm::vec3& v : solid->mesh()->vertices) {
            const bool edge = std::abs(v.x) > 490.0f || std::abs(v.z) > 490.0f;
            if (edge) continue;
            EXPECT_GE(clear.FromRoute(glm::vec2(v.x, v.z)), SceneryRouteClearance(SceneryKind::Tree) - 2.0f);
            ++checked;
        }
        EXPECT_GT(checked, 100);
    }
}

TEST(LevelFeatureFile, BadEntriesAreRefusedWithTheirReason) {
    const fs::path file = fs::temp_directory_path() / "rb-feature-level.json";
    const std::string head = R"({"start": {"position": [0, 3, 0]}, "checkpoints": [{"position": [0, 2, 40]}],
        "onFinish": {"position": [0, 2, 60]}, "finish": {"position": [0, 2, 80]}, )";
    struct Case {
        int mode;
        const char* tail;
        const char* says;
    };
    const Case cases[] = {
        {3, R"("road": {"points": [[0,2,0],[0,2,100]], "bridges": [{"from": 50, "to": 40}]}})", "road.bridges[0].to: a bridge ends after it starts"},
        {3, R"("road": {"points": [[0,2,0],[0,2,100]], "bridges": [{"from": 10, "to": 40}, {"from": 30, "to": 60}]}})",
         "road.bridges[1].from: bridges go in the road's order and do not overlap"},
        {3, R"("road": {"points": [[0,2,0],[0,2,100]], "bank": -1}})", "road.bank: -1 is out of range"},
        {1, R"("rings": [{"position": [0, 3, 10], "radius": 0.2}]})", "rings[0].radius: 0.2 is out of range"},
        {1, R"("rings": [{"position": [0, 3, 10], "colour": "red"}]})", "rings[0].colour: unknown key"},
        {1, R"("mud": [{"position": [0, 0, 10], "drag": 9}]})", "mud[0].drag: 9 is out of range"},
        {1, R"("mud": [{"position": [0, 0, 10], "size": [0, 2, 10]}]})", "mud[0].size: each size must be above 0"},
    };
    for (const Case& c : cases) {
        std::ofstream(file, std::ios::trunc) << head << c.tail;
        std::string why;
        LoadLevelFile(file, c.mode, 1, &why);
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
    std::ofstream(file, std::ios::trunc) << head << R"("mud": [{"position": [0, 0, 10]}], "rings": [{"position": [0, 3, 10], "spin": 30}]})";
    std::string why;
    const LevelData l = LoadLevelFile(file, 1, 1, &why);
    EXPECT_EQ(why, "");
    ASSERT_EQ(l.mud.size(), 1u);
    EXPECT_FLOAT_EQ(l.mud[0].drag, 0.35f);
    ASSERT_EQ(l.rings.size(), 1u);
    EXPECT_FLOAT_EQ(l.rings[0].spin, 30.0f);
    EXPECT_FLOAT_EQ(l.rings[0].radius, 4.0f);
    fs::remove(file);
}

}  // namespace
