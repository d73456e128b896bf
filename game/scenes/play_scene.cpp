#include "game/scenes/play_scene.h"

#include "engine/physics/collider.h"
#include "engine/prefs/prefs.h"
#include "game/play/ghost_run.h"
#include "game/play/pick_up_truck_play_handler.h"
#include "game/play/pickup_truckplayer_controller.h"
#include "game/play/run_recorder.h"
#include "game/play/truck/imgui_tuning_panel.h"
#include "game/play/truck/shoot_3d_manager.h"
#include "game/play/truck/suspension_offroad_car.h"
#include "game/play/truck/suspension_rig_builder.h"
#include "game/scenes/play_hud_builder.h"
#include "game/scenes/play_panels.h"
#include "game/scenes/play_truck_builder.h"
#include "game/scenes/play_world_builder.h"
#include "game/scenes/replay_view_builder.h"
#include "game/state/game_state.h"

namespace rb::game {

namespace {

// The trucks, one guide arrow and two headlights each, in the garage's order, each with its trigger
// handler wired to the levels, the failure panel, the cue sounds, the pick-up message and the rewinder.
void BuildTrucks(Scene& scene, PickUpTruckPlayHandler& h, const std::vector<TruckData>& trucks, const PlayLevels& levels,
                 const TruckCueSounds& cues, const SuspensionSliders& sliders, GameObject* message, GameObject* rewinder) {
    const PickupTruckplayerController* first = nullptr;
    for (size_t i = 0; i < trucks.size(); ++i) {
        PlayTruck t = BuildPlayTruck(scene, trucks[i], static_cast<int>(i));
        AddPlayTruck(h, t, trucks[i].requiredAds);
        if (auto* rig = t.truck->GetComponent<SuspensionOffroadCar>()) {
            BindSuspensionSliders(*rig, sliders.wheelWidth, sliders.suspensionWidth, sliders.wheelRadius);
            // Only the chosen truck is active, so the developer panels list the player's rig alone.
            t.truck->AddComponent<SuspensionTuningPanel>();
        }
        auto* c = t.truck->GetComponent<PickupTruckplayerController>();
        c->LevelFailed = h.LevelFailed;
        c->CheckPointSound = cues.checkpoint;
        c->CollectingThings_Text = message;
        c->CoinsPick_Sound = cues.coin;
        c->shoot3dManager = rewinder;
        c->PlayerStartingPositionTracks = levels.starts[0];
        c->PlayerStartingPositionStunt = levels.starts[1];
        c->PlayerStartingPositionSpline = levels.starts[2];
        c->PlayerStartingPosition_Parking = levels.starts[3];
        c->TrackLevels = levels.objects[0];
        c->StuntLevels = levels.objects[1];
        c->SplineRoadLevel = levels.objects[2];
        c->Parking_Levels = levels.objects[3];
        if (!first) first = c;
    }
    // The level the run will start with (every truck's the same) gets its collision meshes built now,
    // behind the loading panel, instead of in its first frame.
    if (GameObject* level = first ? first->LevelToBuild() : nullptr)
        for (MeshCollider* m : level->GetComponentsInChildren<MeshCollider>(true)) m->Prepare();
}

}  // namespace

std::string PlayDataErrorOf(const Scene& scene) {
    if (const auto* panels = scene.Named("LevelDataError"))
        for (GameObject* g : *panels)
            if (auto* e = g->GetComponent<PlayDataError>()) return e->message;
    return "";
}

std::string PlayLevelObjectName(int mode, int number) {
    static const char* kPrefix[] = {"TrackLevel", "StuntLevel", "SplineRoadLevel", "ParkingLevel"};
    return kPrefix[(mode < 1 || mode > 4) ? 0 : mode - 1] + std::to_string(number);
}

void BuildPlayScene(Scene& scene) {
    const TruckList trucks = LoadTrucks();
    if (!trucks.ok()) {
        BuildPlayDataErrorScene(scene, trucks.error);
        return;
    }
    // Only the level the run plays is read and built: the menus store the choice before they load
    // this scene, and "Next" and "Restart" load it again.
    const int mode = Prefs::GetInt("Mode");
    const int number = mode >= 1 && mode <= 4 ? Prefs::GetInt(KeysFor(mode).levelChoice) : 0;
    const LevelSet levels = LoadLevelsFor(GameAssetsDir() / "levels", mode, number);
    if (!levels.ok()) {
        BuildPlayDataErrorScene(scene, levels.error);
        return;
    }
    BuildPlayScene(scene, trucks.trucks, levels);
}

// The order of the calls below is the order the objects are made in (see play_panels.h): a part
// moved up or down changes the order behaviours run in, and with it the deterministic run.
void BuildPlayScene(Scene& scene, const std::vector<TruckData>& trucks, const LevelSet& levels) {
    // First of all: the run's recorder notes where the game stands before anything of the level is made.
    RunRecorder::Create(scene);
    auto* h = scene.CreateObject("PickUpTruckPlayHandler")->AddComponent<PickUpTruckPlayHandler>();
    BuildPlayLook(scene, *h);
    BuildPlayCamera(scene, *h);
    h->MountainBg = BuildMountainBackdrop(scene);
    const PlayLevels levelObjects = BuildPlayLevels(scene, *h, levels);
    const TruckCueSounds cues = BuildPlaySounds(scene, *h);
    GameObject* rewinder = BuildRewinder(scene, *h);

    GameObject* canvas = BuildPlayCanvas(scene);
    BuildDrivingPanel(*canvas, *h);
    GameObject* message = BuildPickUpMessage(*canvas);
    BuildGhostRun(scene, *canvas);
    BuildRewindPanel(*canvas, *h, *h->_shoot3DManager);
    const SuspensionSliders sliders = BuildSuspensionPanel(*canvas, *h);
    BuildPausePanel(*canvas, *h);
    BuildCompletionPanel(*canvas, *h);
    BuildFailurePanel(*canvas, *h);
    BuildNotices(*canvas, *h);

    BuildTrucks(scene, *h, trucks, levelObjects, cues, sliders, message, rewinder);
    BuildPlayHud(scene, *h, levels);
    BuildReplayView(scene, *canvas, *h);
}

}  // namespace rb::game
