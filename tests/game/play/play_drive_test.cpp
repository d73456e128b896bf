// Real driving in the built play scene: the autopilot from start to finish, the fall into the sea
// with the continue and the held rewind, and bigger wheels from the suspension panel.
#include <gtest/gtest.h>

#include <functional>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/ui_system.h"
#include "engine/vehicle/player_vehicles.h"
#include "engine/vehicle/vehicle_controller.h"
#include "engine/vehicle/wheel_collider.h"
#include "game/play/autopilot.h"
#include "game/play/level_manager.h"
#include "game/play/pick_up_truck_play_handler.h"
#include "game/play/pickup_truckplayer_controller.h"
#include "game/play/truck/shoot_3d_manager.h"
#include "game/play/truck/suspension_offroad_car.h"
#include "game/play/view/smooth_follow_camera.h"
#include "game/scenes/play_scene.h"
#include "play_test_support.h"

using namespace rb;
using namespace rb::game;
using rb::game::testing::PlayWorld;

namespace {

// Drives the built play scene frame by frame and checks where the truck, the level state and the
// camera end up. Open has to come first, since it stores the level and sets h, which the other
// helpers and the tests work through. The truck is then steered either by an autopilot object or
// by input that a test writes itself. RunUntil advances the engine and samples the test's
// condition between frames, so the same lambda can also record positions or feed the controls.
struct Drive : PlayWorld {
    PickUpTruckPlayHandler* h = nullptr;
    GameObject* driver = nullptr;

    // Returns void because ASSERT_NE leaves the function with a plain return. The level has to be
    // stored before the scene is opened.
    void Open(int mode, int level, int truck = 0) {
        Prefs::SetInt(KeysFor(mode).unlockCounter, level);
        h = OpenPlayScene(mode, level, truck);
        ASSERT_NE(h, nullptr) << PlayDataErrorOf(engine->activeScene());
    }
    // Switching on creates a new driver object each time, and switching off only deactivates the
    // latest one. Off before any on does nothing.
    void Autopilot(bool on) {
        if (on) {
            driver = engine->activeScene().CreateObject("Autopilot");
            driver->AddComponent<game::Autopilot>();
        } else if (driver) {
            driver->SetActive(false);
        }
    }
    GameObject* Truck() { return h->ChosenTruck(); }
    // The condition is tested before each frame, so one that already holds runs no frame at all.
    // The limit is read from the engine's clock, and a condition that stays false simply runs the
    // scene for that long.
    bool RunUntil(const std::function<bool()>& done, double realSeconds) {
        const double end = engine->clock().Now() + realSeconds;
        while (!done()) {
            if (engine->clock().Now() > end) return false;
            engine->Frame();
        }
        return true;
    }
    // Tolerates an unset reference, and counts an object under an inactive parent as inactive.
    bool Active(const Ref<GameObject>& g) { return g && g->activeInHierarchy(); }
};

TEST_F(Drive, TheAutopilotFinishesATracksLevelAndTakesEveryCheckpointAndCoin) {
    Open(1, 1);
    Autopilot(true);
    auto* lm = engine->FindObjectOfType<levelManager>();
    ASSERT_NE(lm, nullptr);
    const size_t total = lm->LevelsCheckPoint.size();
    ASSERT_TRUE(RunUntil([&] { return Active(h->LevelComplete); }, 120.0));
    EXPECT_EQ(lm->Counter, static_cast<int>(total));
    EXPECT_EQ(PickupTruckplayerController::TotalCollectCoins, 150);
    // The expected total is 1000 more than the 150 coins collected, so the two counters cannot
    // stand in for each other.
    EXPECT_EQ(h->TotalLevelCoins, 1150);
}

TEST_F(Drive, AFallIntoTheSeaIsContinuedByARewindBackAlongThePath) {
    Open(2, 2);
    auto* v = Truck()->GetComponent<VehicleController>();
    auto* lm = engine->FindObjectOfType<levelManager>();
    // Along the causeway past the second checkpoint, then off its left edge. The rewind may reach
    // back to that checkpoint, which lies well behind the fall.
    std::vector<glm::vec3> path;
    // Called from inside the RunUntil conditions, which gives one point per frame.
    auto record = [&] { path.push_back(Truck()->transform().position()); };
    Autopilot(true);
    ASSERT_TRUE(RunUntil(
        [&] {
            record();
            return lm->Counter == 2;
        },
        60.0));
    // The condition is never met, so this is one more second of driving that carries the truck
    // beyond the checkpoint. The result is not needed.
    RunUntil(
        [&] {
            record();
            return false;
        },
        1.0);
    // The test writes the input itself from here, so the autopilot goes off first and the reading
    // of player controls is switched off with it.
    Autopilot(false);
    v->readPlayerControls = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            // Written again before every frame, so full throttle and the steer to one side hold
            // until the failure is flagged.
            v->input.throttle = 1.0f;
            v->input.steer = -0.6f;
            record();
            return h->IsLevelFAil;
        },
        30.0));
    const glm::vec3 inSea = Truck()->transform().position();
    ASSERT_TRUE(RunUntil([&] { return Active(h->LevelFailed); }, 5.0));
    // The continue, as the ad manager hands a watched ad over.
    h->PlayUiButtons("OnVideoAd_FailPanel");
    services.watched = true;
    engine->Frame();
    ASSERT_TRUE(Active(h->PanelRewinder));
    h->PlayUiButtons("OnPointerDRewindSystem");
    RunUntil([&] { return false; }, 7.0);
    h->PlayUiButtons("OnPointerURewindSystem");
    const glm::vec3 rewound = Truck()->transform().position();
    // Held at an empty counter the rewind starts and stops each frame: at most a frame's worth.
    EXPECT_LT(h->_shoot3DManager->m_time, 0.05f);
    EXPECT_TRUE(Truck()->GetComponent<Rigidbody>()->isKinematic());
    // Back up on the causeway, at a point the truck drove through.
    EXPECT_GT(rewound.y, inSea.y + 0.5f);
    // A plain search for the closest recorded point. The path also holds the points of the fall
    // itself, so closeness alone would accept a truck still in the water; the height check above
    // and the deck check below rule that out.
    float nearest = 1e9f;
    for (const glm::vec3& p : path) nearest = std::min(nearest, glm::distance(p, rewound));
    EXPECT_LT(nearest, 1.0f) << rewound.x << " " << rewound.y << " " << rewound.z << " in sea " << inSea.z;
    EXPECT_LT(std::abs(rewound.x - 700.0f), 7.0f) << "still over the deck";
    h->PlayUiButtons("EngineBtn");
    EXPECT_FALSE(Truck()->GetComponent<Rigidbody>()->isKinematic());
    EXPECT_FALSE(h->IsLevelFAil);
    // This is a second autopilot object; the first stays inactive.
    Autopilot(true);
    EXPECT_TRUE(RunUntil([&] { return Active(h->LevelComplete); }, 120.0));
    EXPECT_FALSE(Active(h->LevelFailed));
}

TEST_F(Drive, BiggerWheelsFromTheSuspensionPanelResizeTheWheelsAndStillDrive) {
    Open(1, 2, 4);  // the six-wheeler
    auto* rig = Truck()->GetComponent<SuspensionOffroadCar>();
    ASSERT_NE(rig, nullptr);
    // Stops here on a wrong count, since the loop below would pass without checking anything if
    // the list were empty.
    ASSERT_EQ(rig->Wheels.size(), 6u);
    UiSystem& ui = engine->System<UiSystem>();
    ASSERT_EQ(ui.Click("Suspension"), "");
    ASSERT_EQ(ui.Slide("WheelRadiusSlider", 1.5f), "");
    ASSERT_EQ(ui.Slide("WheelWidthSlider", 1.25f), "");
    ASSERT_EQ(ui.Click("SuspensionClose"), "");
    // The radius slider scales x and y and the width slider scales z. The collider's radius is a
    // separate value, so it is checked as well as the visible size.
    for (const OffroadWheel& w : rig->Wheels) {
        EXPECT_FLOAT_EQ(w.Wheel->transform().localScale().x, 1.5f);
        EXPECT_FLOAT_EQ(w.Wheel->transform().localScale().y, 1.5f);
        EXPECT_FLOAT_EQ(w.Wheel->transform().localScale().z, 1.25f);
        EXPECT_FLOAT_EQ(w.wheelCollider->radius, 0.6f);
    }
    Autopilot(true);
    EXPECT_TRUE(RunUntil([&] { return Active(h->LevelComplete); }, 120.0));
}

TEST_F(Drive, StuckAgainstAWallTheAutopilotBacksOutAndDrivesRound) {
    Open(1, 1);
    // A wall right across the way to the first checkpoint.
    GameObject* truck = Truck();
    // The wall stands 12 units ahead and takes the truck's rotation, so its 8 unit side lies
    // across the way and its 1 unit side along it.
    const glm::vec3 ahead = truck->transform().position() + truck->transform().forward() * 12.0f;
    GameObject* wall = engine->activeScene().CreateObject("Wall");
    wall->transform().SetPosition(ahead);
    wall->transform().SetRotation(truck->transform().rotation());
    wall->AddComponent<BoxCollider>()->SetSize(glm::vec3(8, 4, 1));
    Autopilot(true);
    auto* lm = engine->FindObjectOfType<levelManager>();
    EXPECT_TRUE(RunUntil([&] { return lm->Counter >= 1; }, 90.0));
    // Without this the test would also pass if the truck slipped past the wall without ever
    // getting stuck.
    EXPECT_GE(driver->GetComponent<game::Autopilot>()->reversals(), 1);
}

TEST_F(Drive, TheZoomSliderReachesFiveUnitsBeyondTheCamerasOwnDistance) {
    Open(3, 1);
    UiSystem& ui = engine->System<UiSystem>();
    const float base = h->ChaseCam->thirdPersonDistance;
    // 100 lies far beyond the slider's range, so the distance must stop at the upper end. The 0
    // below tests the lower end in the same way.
    ASSERT_EQ(ui.Slide("CameraZoomSlider", 100.0f), "");
    EXPECT_FLOAT_EQ(PlayerVehicles::cameraDistance(), base + 5.0f);
    ASSERT_EQ(ui.Slide("CameraZoomSlider", 0.0f), "");
    EXPECT_FLOAT_EQ(PlayerVehicles::cameraDistance(), base);
}

TEST_F(Drive, TheChaseCameraPullsBackWithSpeedFromTheZoomsDistanceAtRest) {
    Open(1, 1);
    auto* chase = h->SceneCam->gameObject().GetComponent<SmoothFollowCamera>();
    ASSERT_NE(chase, nullptr);
    auto behind = [&] {
        // Over the ground, from the point the camera looks at back to the camera.
        glm::vec3 d = chase->target->transform().position() - h->SceneCam->transform().position();
        d.y = 0.0f;
        return glm::length(d);
    };
    auto above = [&] { return h->SceneCam->transform().position().y - chase->target->transform().position().y; };
    RunUntil([] { return false; }, 2.0);
    // The measurements below are taken from this target, so they mean nothing unless it moves with
    // the truck.
    ASSERT_EQ(chase->target->transform().parent(), &Truck()->transform());  // the truck's look-at point
    const float base = h->ChaseCam->thirdPersonDistance;
    EXPECT_NEAR(behind(), base, 0.05f);
    EXPECT_NEAR(above(), chase->offset.y, 0.05f);

    UiSystem& ui = engine->System<UiSystem>();
    ASSERT_EQ(ui.Slide("CameraZoomSlider", 100.0f), "");
    RunUntil([] { return false; }, 3.0);
    EXPECT_NEAR(behind(), base + 5.0f, 0.05f) << "the zoom slider sets the distance at rest";
    // Back to the near end before the rest values are taken, so that the later difference comes
    // from speed alone.
    ASSERT_EQ(ui.Slide("CameraZoomSlider", 0.0f), "");
    RunUntil([] { return false; }, 3.0);
    const float restDistance = behind(), restHeight = above();

    Autopilot(true);
    auto* body = Truck()->GetComponent<Rigidbody>();
    // Held at 11 m/s or more for a second, long enough for the distance to settle.
    int fast = 0;
    // Counts frames in a row above 11 m/s; one slower frame sets the count back to 0, and the run
    // ends at the 61st.
    ASSERT_TRUE(RunUntil([&] { fast = glm::length(body->velocity()) > 11.0f ? fast + 1 : 0; return fast > 60; }, 60.0));
    const float speed = glm::length(body->velocity());
    // A lower bound, not the exact distance: at 12 m/s the camera must have drawn back by more
    // than 7.2 times the multiplier. The height below is held to 0.3 in the same way.
    EXPECT_GT(behind(), restDistance + 0.6f * speed * chase->distanceMultiplier) << "at " << speed << " m/s";
    EXPECT_GT(above(), restHeight + 0.3f * speed * chase->heightMultiplier);
}

}  // namespace
