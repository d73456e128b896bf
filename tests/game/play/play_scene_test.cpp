// The built play scene: every reference wired and named as the automation expects, the controls
// clear of the banner slots, each mode's run starting on its level, and a bad data file stopping the
// run with its reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <utility>

#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/replay/replay.h"
#include "engine/rewind/rewind_recorder.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"
#include "engine/vehicle/vehicle_controller.h"
#include "engine/vehicle/wheel_collider.h"
#include "game/play/level_manager.h"
#include "game/play/pick_up_truck_play_handler.h"
#include "game/play/pickup_truckplayer_controller.h"
#include "game/play/play_hud.h"
#include "game/play/truck/shoot_3d_manager.h"
#include "game/play/truck_picture.h"
#include "game/play/truck/suspension_offroad_car.h"
#include "game/scenes/play_scene.h"
#include "play_test_support.h"

using namespace rb;
using namespace rb::game;
using rb::game::testing::PlayWorld;
namespace fs = std::filesystem;

namespace {

// Fixture for the play scene tests: Open builds the scene through PlayWorld and keeps the handler
// it finds in h, and the tests then read the scene through h and look up other objects by name. h
// is null when no handler was built, so a test asserts on it first and prints the scene's data
// error as the reason. h points into the current engine, so after Restart it must not be used
// until Open has run again.
struct PlaySceneTest : PlayWorld {
    PickUpTruckPlayHandler* h = nullptr;
    // Modes run from 1 to 4 and levels from 1, but truck counts from 0 and indexes AllPickUpTruck.
    // The closing 2 is the number of frames run before the handler is looked up.
    void Open(int mode, int level, int truck = 0) { h = OpenPlayScene(mode, level, truck, 2); }
    GameObject* Named(const std::string& n) { return engine->Find(n); }
};

TEST_F(PlaySceneTest, EveryReferenceIsWiredToAnObjectOfItsName) {
    Open(1, 1);
    ASSERT_NE(h, nullptr) << PlayDataErrorOf(engine->activeScene());
    // Each key is the expected object name, which need not match the field: _shoot3DManager must
    // sit on "shoot3dManager". Component references are tested before their object is taken, so an
    // unwired one arrives as null and fails below under its name instead of crashing here.
    const std::map<std::string, GameObject*> fields = {
        {"SteeringS", h->SteeringS.get()}, {"ArrowS", h->ArrowS.get()}, {"TiltS", h->TiltS.get()},
        {"PausePanel", h->PausePanel.get()}, {"LevelFailed", h->LevelFailed.get()},
        {"LevelComplete", h->LevelComplete.get()}, {"PlayPanel", h->PlayPanel.get()},
        {"CompletePanelBtns", h->CompletePanelBtns.get()}, {"SuspensionPanel", h->SuspensionPanel.get()},
        {"TerrainEnvironment", h->TerrainEnvironment.get()}, {"ParkingEnv", h->ParkingEnv.get()},
        {"DoubleRewardBtn", h->DoubleRewardBtn.get()}, {"CongoPopUp", h->CongoPopUp.get()},
        {"SorryPopUp", h->SorryPopUp.get()}, {"MountainBg", h->MountainBg.get()},
        {"ResumeBtnsPanel", h->ResumeBtnsPanel.get()}, {"FailBtnsPanel", h->FailBtnsPanel.get()},
        {"PanelRewinder", h->PanelRewinder.get()}, {"FailSound", h->FailSound.get()},
        {"CompleteSound", h->CompleteSound.get()}, {"BgSound", h->BgSound.get()}, {"NextButton", h->NextButton.get()},
        {"DirectionalLight", h->DirectionalLight.get()}, {"RAIN", h->RAIN.get()}, {"TicTicSound", h->TicTicSound.get()},
        {"ButtonSound", h->ButtonSound.get()}, {"StartStopEngineBtn", h->StartStopEngineBtn.get()},
        {"SceneCam", h->SceneCam ? &h->SceneCam->gameObject() : nullptr},
        {"SecText", h->SecText ? &h->SecText->gameObject() : nullptr},
        {"MinText", h->MinText ? &h->MinText->gameObject() : nullptr},
        {"TotalEarnCoinsT", h->TotalEarnCoinsT ? &h->TotalEarnCoinsT->gameObject() : nullptr},
        {"TCoins_Collect_Complete", h->TCoins_Collect_Complete ? &h->TCoins_Collect_Complete->gameObject() : nullptr},
        {"CollectCoinsInGame_Text", h->CollectCoinsInGame_Text ? &h->CollectCoinsInGame_Text->gameObject() : nullptr},
        {"DoubleCoin_Ad_Text", h->DoubleCoin_Ad_Text ? &h->DoubleCoin_Ad_Text->gameObject() : nullptr},
        {"CameraZoomSlider", h->CameraZoomSlider ? &h->CameraZoomSlider->gameObject() : nullptr},
        {"shoot3dManager", h->_shoot3DManager ? &h->_shoot3DManager->gameObject() : nullptr},
    };
    // A null reference ends the test, since its name could not be read; a wrong name is only
    // recorded and the loop goes on.
    for (const auto& [name, obj] : fields) {
        ASSERT_NE(obj, nullptr) << name;
        EXPECT_EQ(obj->name(), name);
    }
    EXPECT_EQ(&h->ChaseCam->gameObject(), &h->SceneCam->gameObject());
    EXPECT_TRUE(h->SkyboxDay && h->SkyboxNight);

    // Trucks in the garage's order, each with what drives, rewinds and animates it, and one arrow each.
    const TruckList trucks = LoadTrucks();
    // These two sizes are asserted because the loop indexes both lists by truck; the headlights
    // are only counted, two to a truck.
    ASSERT_EQ(h->AllPickUpTruck.size(), trucks.trucks.size());
    ASSERT_EQ(h->DirectionalArrows.size(), trucks.trucks.size());
    EXPECT_EQ(h->HeadLight.size(), 2 * trucks.trucks.size());
    for (size_t i = 0; i < trucks.trucks.size(); ++i) {
        GameObject* t = h->AllPickUpTruck[i].get();
        ASSERT_NE(t, nullptr);
        // Open was called without a truck, so truck 0 is the chosen one and the others must be
        // switched off.
        EXPECT_EQ(t->activeSelf(), i == 0);
        EXPECT_NE(t->GetComponent<Rigidbody>(), nullptr);
        EXPECT_NE(t->GetComponent<RewindRecorder>(), nullptr);
        auto* v = t->GetComponent<VehicleController>();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(static_cast<int>(v->wheels.size()), trucks.trucks[i].wheelCount);
        auto* rig = t->GetComponent<SuspensionOffroadCar>();
        ASSERT_NE(rig, nullptr);
        // The driving side and the suspension rig keep separate wheel lists, and both have to
        // agree with the truck's data.
        EXPECT_EQ(static_cast<int>(rig->Wheels.size()), trucks.trucks[i].wheelCount);
        EXPECT_TRUE(h->DirectionalArrows[i]->transform().IsChildOf(t->transform()));
        auto* c = t->GetComponent<PickupTruckplayerController>();
        ASSERT_NE(c, nullptr);
        // The controller and the handler must share one panel, or a failure seen by the truck
        // would act on another object than the handler's.
        EXPECT_EQ(c->LevelFailed.get(), h->LevelFailed.get());
        EXPECT_TRUE(c->CheckPointSound && c->CollectingThings_Text && c->CoinsPick_Sound && c->shoot3dManager);
        // Level and start lists run in parallel, as level n takes entry n - 1 of both: level 2
        // reads start 1. Parking differs, with a single start that serves all its levels.
        EXPECT_EQ(c->TrackLevels.size(), c->PlayerStartingPositionTracks.size());
        EXPECT_EQ(c->StuntLevels.size(), c->PlayerStartingPositionStunt.size());
        EXPECT_EQ(c->SplineRoadLevel.size(), c->PlayerStartingPositionSpline.size());
        EXPECT_EQ(c->PlayerStartingPosition_Parking.size(), 1u);
        EXPECT_GE(c->Parking_Levels.size(), 2u);
    }
}

TEST_F(PlaySceneTest, PanelsHoldTheirButtons) {
    Open(1, 1);
    ASSERT_NE(h, nullptr) << PlayDataErrorOf(engine->activeScene());
    struct Holder {
        GameObject* panel;
        std::vector<std::string> buttons;
    };
    // Home and Restart appear under several panels, so each button is searched for inside its own
    // panel and not by name across the scene.
    const Holder holders[] = {
        {h->PausePanel.get(), {"Resume", "Restart", "Home"}},
        {h->LevelComplete.get(), {"DoubleRewardBtn", "OnLoseReward"}},
        {h->CompletePanelBtns.get(), {"Home", "Restart", "NextButton"}},
        {h->ResumeBtnsPanel.get(), {"OnVideoAd_FailPanel", "OnLose_FailPanel"}},
        {h->FailBtnsPanel.get(), {"Home", "Restart"}},
        {h->PanelRewinder.get(), {"OnPointerDRewindSystem", "IsRecord", "EngineBtn"}},
        {h->PlayPanel.get(), {"Pause", "OnLight", "Suspension", "ChangeControl", "SoundOnOff", "StartStopEngineBtn"}},
        {h->SuspensionPanel.get(), {"SuspensionClose"}},
    };
    for (const Holder& k : holders) {
        for (const std::string& b : k.buttons) {
            bool found = false;
            // A button counts as wired if either event has a listener, so one that reacts only to
            // being pressed down passes with 0 + 1 > 0. If a panel holds two buttons of one name,
            // the last one visited decides.
            for (Button* btn : k.panel->GetComponentsInChildren<Button>(true))
                if (btn->gameObject().name() == b) found = btn->onClick.listenerCount() + btn->onPointerDown.listenerCount() > 0;
            EXPECT_TRUE(found) << k.panel->name() << " / " << b;
        }
    }
    for (const char* s : {"WheelWidthSlider", "SuspensionWidthSlider", "WheelRadiusSlider"}) {
        GameObject* g = Named(s);
        ASSERT_NE(g, nullptr) << s;
        EXPECT_TRUE(g->transform().IsChildOf(h->SuspensionPanel->transform()));
    }
    EXPECT_TRUE(h->CameraZoomSlider->gameObject().transform().IsChildOf(h->PlayPanel->transform()));
}

// Two active objects of one name would make a script step ambiguous.
void ExpectUniqueActiveNames(Engine& e, const std::string& when) {
    // Names are counted by activeInHierarchy, so an object whose parent is switched off does not
    // count even if it is active itself. That lets closed panels reuse a name such as Home.
    std::map<std::string, int> seen;
    for (const auto& o : e.activeScene().objects())
        if (o->activeInHierarchy()) ++seen[o->name()];
    // A plain expectation for each name, so one run reports all the duplicates with the moment
    // they occurred.
    for (const auto& [name, n] : seen) EXPECT_EQ(n, 1) << name << " " << when;
}

TEST_F(PlaySceneTest, ActiveNamesAreUniqueWhicheverPanelIsOpen) {
    Open(2, 1);
    ASSERT_NE(h, nullptr) << PlayDataErrorOf(engine->activeScene());
    ExpectUniqueActiveNames(*engine, "while driving");
    // The panels are opened one at a time and closed again, because their buttons may share names
    // with those of another panel.
    for (GameObject* panel : {h->PausePanel.get(), h->LevelComplete.get(), h->LevelFailed.get()}) {
        panel->SetActive(true);
        // Both button groups are switched on in every round, so the open panel is checked with its
        // buttons showing. They stay on afterwards; only the panel is switched off.
        h->CompletePanelBtns->SetActive(true);
        h->FailBtnsPanel->SetActive(true);
        ExpectUniqueActiveNames(*engine, panel->name());
        panel->SetActive(false);
    }
}

TEST_F(PlaySceneTest, NoControlLiesUnderABannerSlot) {
    Open(1, 1);
    ASSERT_NE(h, nullptr) << PlayDataErrorOf(engine->activeScene());
    // The slots below are given in pixels of a 1280 × 720 screen, so the size has to be set before
    // any layout is read.
    engine->System<UiSystem>().SetScreenSize(glm::vec2(1280, 720));
    // The slots as the ad manager places them at 1280 × 720: top centre 320 × 50, bottom left
    // 300 × 250, bottom right 320 × 50.
    const UiRect slots[] = {{480, 670, 320, 50}, {0, 0, 300, 250}, {960, 0, 320, 50}};
    // Everything is opened together, even panels that play would not show at once, so one pass
    // over the controls covers them all.
    for (GameObject* g : {h->PlayPanel.get(), h->PausePanel.get(), h->LevelComplete.get(), h->LevelFailed.get(),
                          h->PanelRewinder.get(), h->SuspensionPanel.get(), h->CompletePanelBtns.get(), h->FailBtnsPanel.get()})
        g->SetActive(true);
    for (Selectable* s : engine->FindObjectsOfType<Selectable>()) {
        const UiRect r = LayoutOf(s->gameObject()).rect;
        for (const UiRect& slot : slots) {
            // The comparisons are strict, so a shared edge is no overlap: a control starting at x
            // = 300 beside the slot from 0 to 300 gives 300 < 300, which is false.
            const bool overlaps = r.x < slot.x + slot.width && slot.x < r.x + r.width && r.y < slot.y + slot.height &&
                                  slot.y < r.y + r.height;
            EXPECT_FALSE(overlaps) << s->gameObject().name() << " at " << r.x << "," << r.y;
        }
    }
}

// A result panel or the pause menu is never covered by a banner: nothing drawn on them but their
// full-screen shade reaches into a slot (the 300 × 250 one opens with the completion panel).
TEST_F(PlaySceneTest, ResultPanelsKeepClearOfTheBannerSlots) {
    Open(1, 1);
    ASSERT_NE(h, nullptr) << PlayDataErrorOf(engine->activeScene());
    engine->System<UiSystem>().SetScreenSize(glm::vec2(1280, 720));
    // Rects are x, y, width, height measured from the bottom left: the top slot starts at (1280 -
    // 320) / 2 = 480 and 720 - 50 = 670, the right one at 1280 - 320 = 960.
    const UiRect slots[] = {{480, 670, 320, 50}, {0, 0, 300, 250}, {960, 0, 320, 50}};
    for (GameObject* panel : {h->LevelComplete.get(), h->LevelFailed.get(), h->PausePanel.get()}) {
        panel->SetActive(true);
        for (GameObject* g : {h->CompletePanelBtns.get(), h->NextButton.get(), h->FailBtnsPanel.get()}) g->SetActive(true);
        for (Graphic* g : panel->GetComponentsInChildren<Graphic>(false)) {
            // The shade behind everything, and the see-through holders of button groups.
            if (&g->gameObject() == panel || g->color.a == 0.0f) continue;
            const UiRect r = LayoutOf(g->gameObject()).rect;
            for (const UiRect& slot : slots) {
                const bool overlaps = r.x < slot.x + slot.width && slot.x < r.x + r.width && r.y < slot.y + slot.height &&
                                      slot.y < r.y + r.height;
                EXPECT_FALSE(overlaps) << panel->name() << " / " << g->gameObject().name() << " at " << r.x << "," << r.y;
            }
        }
        // Closed again so that the next panel is measured alone.
        panel->SetActive(false);
    }
}

TEST_F(PlaySceneTest, EachModeStartsOnItsLevel) {
    for (int mode = 1; mode <= 4; ++mode) {
        for (int level = 1; level <= 2; ++level) {
            SCOPED_TRACE(std::to_string(mode) + "/" + std::to_string(level));
            // A new engine for each of the eight runs, so nothing built for the last level can be
            // found by name in this one. The old h dies with the old engine and is replaced by
            // Open.
            Restart();
            Open(mode, level, mode);  // a different truck each time
            ASSERT_NE(h, nullptr) << PlayDataErrorOf(engine->activeScene());
            // The truck index equals the mode, so mode 1 drives the second truck. Truck 0 is never
            // chosen, and a scene that ignored the choice would fail here.
            GameObject* truck = h->AllPickUpTruck[static_cast<size_t>(mode)].get();
            EXPECT_TRUE(truck->activeInHierarchy());
            GameObject* lvl = Named(PlayLevelObjectName(mode, level));
            ASSERT_NE(lvl, nullptr);
            EXPECT_TRUE(lvl->activeInHierarchy());
            auto* lm = engine->FindObjectOfType<levelManager>();
            // The manager found across the scene must be the one on the chosen level, which would
            // not hold if another level's manager were found first.
            ASSERT_EQ(lm, lvl->GetComponent<levelManager>());
            std::string text;
            ASSERT_EQ(engine->System<UiSystem>().GetText("CollectingThings_Text", text), "");
            // The expected count comes from the level's own checkpoint list, so the test needs no
            // change when a level gains or loses one.
            EXPECT_EQ(text, "CHECKPOINTS: <COLOR=orange> " + std::to_string(lm->LevelsCheckPoint.size()) + "</COLOR>");
            // The truck stands near its start, not far below or above the ground.
            const glm::vec3 p = truck->transform().position();
            // Parking takes its only start for either level; the other modes take entry level - 1
            // of their own list.
            const StartPoint s = mode == 4 ? truck->GetComponent<PickupTruckplayerController>()->PlayerStartingPosition_Parking[0]
                                           : (mode == 1   ? truck->GetComponent<PickupTruckplayerController>()->PlayerStartingPositionTracks
                                              : mode == 2 ? truck->GetComponent<PickupTruckplayerController>()->PlayerStartingPositionStunt
                                                          : truck->GetComponent<PickupTruckplayerController>()->PlayerStartingPositionSpline)
                                                 [static_cast<size_t>(level - 1)];
            EXPECT_LT(glm::distance(p, s.position), 1.5f);
            RunGame(2.0);
            // Only the height is compared after two seconds of game time, so a truck that rolls
            // along a little still passes.
            EXPECT_LT(std::abs(truck->transform().position().y - s.position.y), 2.0f) << "the truck fell or flew";
            EXPECT_EQ(engine->Find("PickUpTruck" + std::to_string(mode))->activeInHierarchy(), true);
        }
    }
}

TEST_F(PlaySceneTest, ARunBuildsItsOwnLevelAndTheTerrainOnlyWhereItStands) {
    struct Case {
        int mode, level;
        bool terrain;
    };
    // One mode that stands on the terrain and one that does not, each on a level that must be the
    // only one built.
    for (const Case c : {Case{2, 3, true}, Case{3, 1, false}}) {
        SCOPED_TRACE(c.mode);
        Restart();
        Open(c.mode, c.level);
        ASSERT_NE(h, nullptr) << PlayDataErrorOf(engine->activeScene());
        // Goes through all 40 mode and level pairs; exactly one name may exist, and the other 39
        // lookups must come back null.
        for (int mode = 1; mode <= 4; ++mode)
            for (int level = 1; level <= 10; ++level)
                EXPECT_EQ(Named(PlayLevelObjectName(mode, level)) != nullptr, mode == c.mode && level == c.level)
                    << PlayLevelObjectName(mode, level);
        // The lists keep every level's place, so the stored number still picks its entry.
        const auto* pc = h->AllPickUpTruck[0]->GetComponent<PickupTruckplayerController>();
        const auto& list = c.mode == 2 ? pc->StuntLevels : pc->SplineRoadLevel;
        // Ten entries although one level is built: level 3 is still found at index 2, where a list
        // holding only the built level would have shifted it to 0.
        ASSERT_EQ(list.size(), 10u);
        EXPECT_EQ(list[static_cast<size_t>(c.level - 1)].get(), Named(PlayLevelObjectName(c.mode, c.level)));
        EXPECT_EQ(Named("Terrain") != nullptr, c.terrain);
        // The holder object stays wired in both cases, even where no terrain is built.
        EXPECT_EQ(h->TerrainEnvironment->name(), "TerrainEnvironment");
    }
}

TEST_F(PlaySceneTest, ABadDataFileStopsTheRunWithItsReason) {
    const fs::path dir = fs::temp_directory_path() / "rb-bad-assets";
    // Clears what an interrupted run may have left, because the recursive copy below throws on
    // files that already exist.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(fs::path(RB_TEST_SOURCE_DIR) / "assets", dir, fs::copy_options::recursive);
    // Cuts the copied level off after its first key. The temporary stream closes at the end of
    // this statement, so the broken text is on disk before the scene reads it.
    std::ofstream(dir / "levels" / "spline" / "level_02.json", std::ios::trunc) << "{\"start\": ";
    // Set before Open, which builds the scene, and removed straight after it so that later tests
    // in this process do not look in the deleted folder.
    setenv("RIDGEBACK_ASSETS", dir.c_str(), 1);
    Open(3, 2);
    unsetenv("RIDGEBACK_ASSETS");
    // Deleted before the first check, so a failed assertion cannot leave the copy behind.
    fs::remove_all(dir);
    EXPECT_EQ(h, nullptr);
    GameObject* panel = Named("LevelDataError");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->activeInHierarchy());
    std::string text;
    ASSERT_EQ(engine->System<UiSystem>().GetText("LevelDataErrorText", text), "");
    EXPECT_NE(text.find("level_02.json: not valid JSON"), std::string::npos) << text;
    // The message on screen and the one the scene reports must be the same text.
    EXPECT_EQ(PlayDataErrorOf(engine->activeScene()), text);
    EXPECT_EQ(engine->System<UiSystem>().Click("Home"), "");
    // The scene change asked for by the click is only looked at after a frame has run.
    engine->Frame();
    EXPECT_EQ(engine->activeScene().name(), "MainScene");
    EXPECT_EQ(PlayDataErrorOf(engine->activeScene()), "");  // the problem went with its scene
}

}  // namespace

// Auto on-screen controls in a window on a machine found to have no touch screen start hidden; with
// one, or with nothing to ask (headless and offscreen runs), they show as they always did.
TEST_F(PlaySceneTest, AutoOnScreenControlsFollowTheTouchScreenFoundAtStart) {
    // Each pair holds what is known about the touch screen and whether the pedal should show;
    // nullopt means that nothing was found out.
    const std::pair<std::optional<bool>, bool> cases[] = {{std::nullopt, true}, {true, true}, {false, false}};
    for (const auto& [touch, shown] : cases) {
        // These flags are static and outlive the engine, so Restart does not clear them and each
        // case has to begin by resetting them.
        PlayHud::DrivenByKeys = false;
        PlayHud::TouchScreenAsked = false;
        Restart();
        // Has to come after Restart, which creates a new input system, and before Open, which
        // builds the controls. The unknown case leaves the input system untouched.
        if (touch) engine->System<InputSystem>().SetTouchScreen(*touch);
        Open(1, 1);
        RunReal(0.1);
        GameObject* pedal = Named("ThrottleBtn");
        ASSERT_NE(pedal, nullptr);
        EXPECT_EQ(pedal->activeInHierarchy(), shown) << (touch ? (*touch ? "touch" : "no touch") : "unknown");
    }
    // Reset once more so that the last case does not leak into tests that run later.
    PlayHud::DrivenByKeys = false;
    PlayHud::TouchScreenAsked = false;
}

// The picture the ghost and the replay view draw: each wheel with its hub rides its recorded spring
// and turns by its recorded steering and roll, blended between steps; the rest of the truck holds
// still on the body's pose.
TEST_F(PlaySceneTest, ATrucksPictureTurnsItsWheelsAsRecorded) {
    Open(1, 1);
    ASSERT_NE(h, nullptr) << PlayDataErrorOf(engine->activeScene());
    GameObject* truck = h->ChosenTruck();
    GameObject* root = engine->activeScene().CreateObject("Picture");
    TruckPicture picture;
    picture.Build(*root, *truck, nullptr, h->DirectionalArrows);
    const int wheels = static_cast<int>(truck->GetComponent<VehicleController>()->wheels.size());
    // Asserted because the limit on moved parts at the end divides by four wheels.
    ASSERT_EQ(wheels, 4);
    EXPECT_GE(picture.wheelParts(), 4u);  // a hub and a tyre a wheel at least

    Replay run;
    run.header.wheelCount = wheels;
    run.steps.resize(2);
    // Both steps share one body position, so any change in a part's local pose comes from the
    // wheel records alone.
    for (ReplayStep& s : run.steps) s.position = glm::vec3(10, 20, 30);
    // Wheel records lie step after step: with four wheels the eight entries put wheel w of step s
    // at s * 4 + w, so index 4 is wheel 0 of the second step.
    run.wheels.assign(static_cast<size_t>(2 * wheels), ReplayWheel{0.10f, 0.0f, 0.0f});
    run.wheels[static_cast<size_t>(wheels)] = ReplayWheel{0.25f, 1.0f, 20.0f};  // wheel 0 in the second step

    // Takes the local poses of the picture's parts in child order, so index i means the same part
    // in every snapshot.
    auto poses = [&] {
        std::vector<std::pair<glm::vec3, glm::quat>> out;
        for (Transform* c : root->transform().children()) out.emplace_back(c->localPosition(), c->localRotation());
        return out;
    };
    picture.Pose(run, 0.0);
    EXPECT_EQ(root->transform().position(), glm::vec3(10, 20, 30));
    const auto first = poses();
    // The spring goes from 0.10 to 0.25, a drop of 0.15 at step 1; step 0.5 blends halfway to
    // 0.175, a drop of 0.075.
    for (const auto& [step, drop] : {std::pair{1.0, 0.15f}, std::pair{0.5, 0.075f}}) {
        SCOPED_TRACE(step);
        picture.Pose(run, step);
        const auto now = poses();
        ASSERT_EQ(now.size(), first.size());
        size_t moved = 0;
        for (size_t i = 0; i < now.size(); ++i) {
            const glm::vec3 d = now[i].first - first[i].first;
            // Skips parts that neither moved nor turned. The absolute value is needed because q
            // and -q are the same rotation, and their dot product may come out as -1.
            if (glm::length(d) < 1e-4f && std::abs(glm::dot(now[i].second, first[i].second)) > 0.99999f) continue;
            ++moved;
            // Down by the spring's extra length, turned about the wheel's centre (the parts sit on it).
            EXPECT_NEAR(d.y, -drop, 2e-3f);
            EXPECT_NEAR(d.x, 0.0f, 2e-3f);
            EXPECT_NEAR(d.z, 0.0f, 2e-3f);
            // The dot product is the cosine of half the angle between the two rotations, so
            // staying below 0.999 means a turn of more than about 5 degrees.
            EXPECT_LT(std::abs(glm::dot(now[i].second, first[i].second)), 0.999f) << "the wheel did not turn";
        }
        // Without this the test would pass with every part skipped.
        EXPECT_GE(moved, 1u);
        // One wheel's share of the parts, plus one to spare: with 8 parts at most 8 / 4 + 1 = 3
        // may move.
        EXPECT_LE(moved, picture.wheelParts() / 4 + 1) << "parts of other wheels moved";
    }
}
