#pragma once
#include <vector>

#include "engine/core/scene.h"
#include "game/play/pickup_truckplayer_controller.h"
#include "game/scenes/level_data.h"
#include "game/scenes/play_truck_builder.h"

namespace rb {
class Slider;
}

namespace rb::game {

class PickUpTruckPlayHandler;
class Shoot3DManager;

// The play scene's parts, one builder each. Each makes its own objects and fills only its own fields
// of the controller (named beside it), so the scene and the tests that build parts of it wire them
// the same way. BuildPlayScene calls them in one fixed order: the order objects are made in is the
// order their behaviours run in, which the deterministic run and the golden values rest on.

// The fog, the day and night skies and the sun: SkyboxDay, SkyboxNight, DirectionalLight.
void BuildPlayLook(Scene& scene, PickUpTruckPlayHandler& h);
// The camera with the vehicle package's follow camera and the rain it carries: SceneCam, ChaseCam, RAIN.
void BuildPlayCamera(Scene& scene, PickUpTruckPlayHandler& h);

// The environments and every level, inactive: TerrainEnvironment, ParkingEnv. The levels and their
// start points by mode (1..4 at index 0..3) go to the trucks' trigger handlers.
struct PlayLevels {
    std::vector<StartPoint> starts[4];
    std::vector<Ref<GameObject>> objects[4];
};
PlayLevels BuildPlayLevels(Scene& scene, PickUpTruckPlayHandler& h, const LevelSet& levels);

// The sounds under "Sounds": FailSound, CompleteSound, BgSound, TicTicSound, ButtonSound. The two the
// trucks' trigger handlers play are returned.
struct TruckCueSounds {
    GameObject* checkpoint = nullptr;
    GameObject* coin = nullptr;
};
TruckCueSounds BuildPlaySounds(Scene& scene, PickUpTruckPlayHandler& h);

// The rewind controller, inactive until the trigger handler starts the run: _shoot3DManager.
GameObject* BuildRewinder(Scene& scene, PickUpTruckPlayHandler& h);

// The canvas every panel below goes on.
GameObject* BuildPlayCanvas(Scene& scene);
// The driving display and its controls: PlayPanel, CollectCoinsInGame_Text, MinText, SecText,
// SteeringS, ArrowS, TiltS, CameraZoomSlider, StartStopEngineBtn.
void BuildDrivingPanel(GameObject& canvas, PickUpTruckPlayHandler& h);
// The pick-up message over the road, outside the driving panel so it stays while panels open.
GameObject* BuildPickUpMessage(GameObject& canvas);
// The rewind panel of a continue: PanelRewinder, and the rewinder's record-time label.
void BuildRewindPanel(GameObject& canvas, PickUpTruckPlayHandler& h, Shoot3DManager& rewinder);
// The suspension settings (the truck is held while they are open): SuspensionPanel. The sliders go
// to the trucks' rigs.
struct SuspensionSliders {
    Slider* wheelWidth = nullptr;
    Slider* wheelRadius = nullptr;
    Slider* suspensionWidth = nullptr;
};
SuspensionSliders BuildSuspensionPanel(GameObject& canvas, PickUpTruckPlayHandler& h);
// The pause menu: PausePanel.
void BuildPausePanel(GameObject& canvas, PickUpTruckPlayHandler& h);
// The completion panel, the reward offer first and the ways out once it is taken: LevelComplete,
// TCoins_Collect_Complete, TotalEarnCoinsT, DoubleRewardBtn, DoubleCoin_Ad_Text, CompletePanelBtns,
// NextButton.
void BuildCompletionPanel(GameObject& canvas, PickUpTruckPlayHandler& h);
// The failure panel, a continue for an ad or the ways out: LevelFailed, ResumeBtnsPanel, FailBtnsPanel.
void BuildFailurePanel(GameObject& canvas, PickUpTruckPlayHandler& h);
// The short notices that never take the pointer: CongoPopUp, SorryPopUp.
void BuildNotices(GameObject& canvas, PickUpTruckPlayHandler& h);

// One truck into the controller's lists by its index: AllPickUpTruck, AD_ToWatch, DirectionalArrows,
// HeadLight (left, then right).
void AddPlayTruck(PickUpTruckPlayHandler& h, const PlayTruck& truck, int requiredAds);

}  // namespace rb::game
