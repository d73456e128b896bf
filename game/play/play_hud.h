#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/graphic.h"
#include <glm/glm.hpp>
#include "game/state/game_state.h"
#include "game/state/run_times.h"

namespace rb::game {

class PickUpTruckPlayHandler;

// Why a level run failed, as the failure panel says it.
enum class FailCause { None, Water, Time };
const char* FailCauseText(FailCause c);  // "FELL INTO THE WATER", "OUT OF TIME", ""

// The driving display's read-outs beyond the countdown, kept up to date every frame: the speed, the
// run's elapsed game time, the prompt that says how to start the engine when the player asks the
// truck to move with its engine off, and the completion panel's times once the run finished. It also
// takes the keyboard's and the pad's pause: the pause keys (Escape or P unless rebound, or the pad's
// Start) press "Pause" while driving and "Resume" in the pause menu, exactly as the on-screen buttons
// do; the lights key (L, the pad's X) and the camera-zoom key (Z, the pad's RB) do what the light
// switch and the zoom slider do.
class PlayHud : public Behaviour {
public:
    Ref<PickUpTruckPlayHandler> Play;
    Ref<Text> SpeedText;
    Ref<Text> RunTimeText;
    Ref<GameObject> EnginePrompt;
    Ref<Text> RunTimeResultText;
    Ref<Text> BestTimeText;
    // The on-screen driving controls (pedals, steering, the engine switch), shown or hidden by the
    // "On-screen controls" choice stored under kOnScreenControlsKey.
    std::vector<Ref<GameObject>> OnScreenControls;
    // The sound button's two pictures: the one that matches the stored "Sound" shows.
    Ref<GameObject> SoundOnIcon, SoundOffIcon;
    // The course map (`MiniMap`), north-up: the level's own outline drawn once by the builder; the
    // checkpoints still to take, in route order, and the truck (a dot with a tick ahead of it) kept
    // here. `MapOrigin` and `MapScale` turn world x, z into the map's units from its lower-left corner.
    Ref<GameObject> MiniMap;
    std::vector<Ref<GameObject>> MapCheckpoints;
    Ref<GameObject> MapTruck, MapHeading;
    glm::vec2 MapOrigin{0.0f};
    float MapScale = 1.0f;
    static constexpr const char* kMiniMapKey = "MiniMap";  // 0: off; 1 or absent: shown
    // Medal times by mode (1..4 at index 0..3) and level number - 1.
    std::array<std::vector<MedalTimes>, 4> Medals;

    void Update() override;

    // The medal times of the level being played (zeros when unknown).
    MedalTimes CurrentMedals() const;

    // The setting under kOnScreenControlsKey (game_state.h): Auto, the default, shows the on-screen
    // controls until the player drives with keys or a pad, and again once a pointer touches the
    // screen; the last way the player drove holds for the whole process. A window on a machine known
    // to have no touch screen starts as if driven by keys: hidden until the pointer touches the screen.
    static inline bool DrivenByKeys = false;
    static inline bool TouchScreenAsked = false;  // the first level of the process asked the input
    void Start() override;

private:
    void UpdatePauseKeys();
    void UpdateViewKeys();  // the lights and camera-zoom keys
    void UpdateOnScreenControls();
    void UpdateMiniMap(GameObject* truck);
    bool pointerWasHeld_ = false;
    void ShowResult();
    bool promptAsked_ = false;
    bool resultShown_ = false;
    bool padBackRecently_ = false;
};

}  // namespace rb::game
