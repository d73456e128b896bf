// The ground effects in the built play scene, headless: the chosen truck's wheels mark the terrain the
// level stands on, the terrain follows the truck, dust flies while it pulls away, and levels without
// the terrain get no marks.
#include <gtest/gtest.h>

#include "engine/render/terrain.h"
#include "engine/ui/ui_system.h"
#include "engine/vehicle/vehicle_controller.h"
#include "engine/vehicle/wheel_collider.h"
#include "game/play/pick_up_truck_play_handler.h"
#include "game/play/view/apply_shader_terrain.h"
#include "game/play/view/dust_p_articles.h"
#include "game/play/truck/suspension_offroad_car.h"
#include "game/play/view/wheel_tracks.h"
#include "game/scenes/play_scene.h"
#include "../picture_stand_in.h"
#include "../play_test_support.h"

using namespace rb;
using namespace rb::game;
using rb::game::testing::PlayWorld;

namespace {

struct GroundScene : PlayWorld {
    PickUpTruckPlayHandler* h = nullptr;
    GameObject* truck = nullptr;
    void Open(int mode, int level, int truckIndex = 0, bool pictures = true) {
        if (pictures) rb::game::testing::DrawPictures(*engine);
        h = OpenPlayScene(mode, level, truckIndex);
        ASSERT_NE(h, nullptr) << PlayDataErrorOf(engine->activeScene());
        truck = h->ChosenTruck();
        ASSERT_NE(truck, nullptr);
    }
    // The terrain the truck drives on: the active copy of the scene's template.
    Terrain* PlacedTerrain() const { return engine->FindObjectOfType<Terrain>(); }
};

TEST_F(GroundScene, TheChosenTrucksWheelsMarkThePlacedTerrainEveryFrame) {
    Open(1, 1, 2);
    auto* tracks = truck->GetComponent<wheelTracks>();
    ASSERT_NE(tracks, nullptr);
    Terrain* ground = PlacedTerrain();
    ASSERT_NE(ground, nullptr);
    EXPECT_NE(&ground->gameObject(), tracks->_terrain.get());  // the template stays inactive
    EXPECT_EQ(tracks->_terrain->name(), "Terrain");
    ASSERT_NE(tracks->_splatemap, nullptr);
    EXPECT_EQ(ground->materialTemplate->GetTexture("_Splat"), tracks->_splatemap->texture());
    ASSERT_EQ(tracks->_wheel.size(), truck->GetComponent<VehicleController>()->wheels.size());

    // Standing at the start with every tyre on the ground: one stamp per wheel per frame.
    const int before = tracks->stampCount();
    RunGame(1.0);
    const int frames = 60;
    EXPECT_GE(tracks->stampCount() - before, frames * static_cast<int>(tracks->_wheel.size()) - 8);
    // The frame's marks start with the first wheel's.
    const glm::vec2 uv = ground->WorldToUV(tracks->_wheel.front()->transform().position());
    const glm::vec4 coord = tracks->_drawMaterial->GetVector("_Coordinate");
    EXPECT_NEAR(coord.x, uv.x, 2e-4f);
    EXPECT_NEAR(coord.y, uv.y, 2e-4f);
    // Only the chosen truck made a map.
    for (const Ref<GameObject>& t : h->AllPickUpTruck) {
        if (t.get() == truck) continue;
        EXPECT_EQ(t->GetComponent<wheelTracks>()->_splatemap, nullptr) << t->name();
    }

    // The terrain's centre point is the truck.
    auto* centre = truck->GetComponent<ApplyShaderTerrain>();
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->loTerrain.get(), ground);
    const glm::vec3 p = truck->transform().position();
    EXPECT_EQ(ground->materialTemplate->GetVector("_CentrePoint"), glm::vec4(p, 0.0f));
}

TEST_F(GroundScene, DustFliesBehindTheRearWheelsWhileTheTruckPullsAway) {
    Open(1, 1);
    auto* v = truck->GetComponent<VehicleController>();
    auto* dust = truck->GetComponent<DustPArticles>();
    ASSERT_NE(dust, nullptr);
    ASSERT_EQ(dust->emitters.size(), 2u);
    RunGame(0.5);
    EXPECT_FALSE(dust->isThrowingDust());  // the engine is off at the start
    EXPECT_FALSE(dust->DustParticle->activeSelf());

    v->readPlayerControls = false;
    v->SetEngineOn(true);
    v->input.throttle = 1.0f;
    RunGame(0.5);
    EXPECT_TRUE(dust->isThrowingDust());
    EXPECT_TRUE(dust->DustParticle->activeInHierarchy());
    for (size_t i = 0; i < dust->emitters.size(); ++i) {
        ParticleSystem* e = dust->emitters[i].get();
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->isPlaying());
        // Behind its wheel and near the ground.
        const glm::vec3 wheel = truck->transform().InverseTransformPoint(dust->wheels[i]->transform().position());
        const glm::vec3 at = truck->transform().InverseTransformPoint(e->transform().position());
        EXPECT_LT(at.z, wheel.z);
        EXPECT_LT(at.y, wheel.y);
    }

    v->input.throttle = 0.0f;
    RunGame(0.2);
    EXPECT_FALSE(dust->isThrowingDust());
    for (const Ref<ParticleSystem>& e : dust->emitters) EXPECT_FALSE(e->isPlaying());
}

TEST_F(GroundScene, ALevelWithoutTheTerrainGetsNoMarks) {
    Open(4, 1);
    auto* tracks = truck->GetComponent<wheelTracks>();
    ASSERT_NE(tracks, nullptr);
    RunGame(1.0);
    EXPECT_EQ(tracks->stampCount(), 0);  // the lot is "Ground", but not the terrain's map
    EXPECT_EQ(tracks->_splatemap, nullptr);  // nor is a map kept for it
    EXPECT_EQ(truck->GetComponent<ApplyShaderTerrain>()->loTerrain.get(), nullptr);
}

// A headless run skips what only the picture shows, and drives exactly as a drawn one does.
TEST_F(GroundScene, WithoutPicturesNothingIsMarkedOrTurnedAndTheTruckDrivesTheSame) {
    struct Run {
        float driven;  // metres from the start
        glm::vec3 position;
        glm::quat rotation;
        int stamps;
        bool map;
        glm::quat spun;  // a part that turns with the wheel
    };
    auto drive = [&](bool pictures) {
        Restart();
        Open(1, 1, 0, pictures);
        auto* v = truck->GetComponent<VehicleController>();
        auto* rig = truck->GetComponentInChildren<SuspensionOffroadCar>(true);
        EXPECT_NE(rig, nullptr);
        v->readPlayerControls = false;
        v->SetEngineOn(true);
        v->input.throttle = 1.0f;
        v->input.steer = 0.4f;
        const glm::vec3 start = truck->transform().position();
        RunGame(2.0);
        auto* tracks = truck->GetComponent<wheelTracks>();
        GameObject* joint = rig ? rig->Wheels.front().SteeringJoint1.get() : nullptr;
        return Run{glm::distance(start, truck->transform().position()), truck->transform().position(), truck->transform().rotation(), tracks->stampCount(),
                   tracks->_splatemap != nullptr, joint ? joint->transform().localRotation() : glm::quat(1, 0, 0, 0)};
    };
    const Run headless = drive(false);
    const Run drawn = drive(true);
    EXPECT_EQ(headless.stamps, 0);
    EXPECT_FALSE(headless.map);
    EXPECT_GT(drawn.stamps, 0);
    EXPECT_TRUE(drawn.map);
    EXPECT_NE(drawn.spun, headless.spun);
    // Bit for bit: neither the marks nor the rig reach the physics.
    EXPECT_EQ(headless.position, drawn.position);
    EXPECT_EQ(headless.rotation, drawn.rotation);
    EXPECT_GT(drawn.driven, 1.0f);  // it did drive, so the sameness says something
}

}  // namespace
