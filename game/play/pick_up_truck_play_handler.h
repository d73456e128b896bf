#pragma once
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/vehicle/vehicle_camera.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/play/play_hud.h"
#include "game/state/game_state.h"

namespace rb {
class Rigidbody;
}

namespace rb::game {

class ReplayView;
class Shoot3DManager;

// The play scene's controller: the start of a level run (weather, the chosen truck with its engine
// off, first-run defaults, parking adjustments, the zoom slider, analytics), the level timer, the
// completion and failure sequences with their pop-ups and interstitial, the reward and the continue,
// the rewind hook and every in-play button. The scene set-up wires every reference below.
class PickUpTruckPlayHandler : public Behaviour {
public:
    std::vector<Ref<GameObject>> AllPickUpTruck;     // by truck index, all inactive in the scene
    // Rewarded ads that unlock each truck, by truck index (the garage's table): a truck whose count the
    // garage never stored still needs them. Empty: none.
    std::vector<int> AD_ToWatch;
    std::vector<Ref<GameObject>> DirectionalArrows;  // one guide arrow per truck index
    Ref<GameObject> SteeringS, ArrowS, TiltS;
    Ref<GameObject> PausePanel;
    Ref<GameObject> LevelFailed;
    Ref<GameObject> LevelComplete;
    Ref<GameObject> PlayPanel;
    Ref<GameObject> CompletePanelBtns;
    Ref<GameObject> SuspensionPanel;
    Ref<GameObject> TerrainEnvironment;
    Ref<GameObject> ParkingEnv;
    Ref<GameObject> DoubleRewardBtn;
    Ref<GameObject> CongoPopUp, SorryPopUp;
    Ref<GameObject> MountainBg;
    Ref<GameObject> ResumeBtnsPanel;
    Ref<GameObject> FailBtnsPanel;
    Ref<GameObject> PanelRewinder;
    Ref<GameObject> FailSound, CompleteSound, BgSound;
    Ref<GameObject> NextButton;
    Ref<Camera> SceneCam;
    Ref<VehicleCamera> ChaseCam;
    std::vector<Ref<GameObject>> HeadLight;
    bool IsLight = false;
    bool IsLevelFAil = false;
    Ref<GameObject> DirectionalLight;
    Ref<GameObject> RAIN;
    Ref<GameObject> TicTicSound;
    Ref<GameObject> ButtonSound;
    int Timer = 0;
    Ref<Text> SecText, MinText;
    Ref<Text> TotalEarnCoinsT;
    Ref<Text> TCoins_Collect_Complete;
    Ref<Text> CollectCoinsInGame_Text;
    Ref<Text> DoubleCoin_Ad_Text;
    int TotalLevelCoins = 0;
    static inline int& WhichWeather = ProcessState::WhichWeather;
    glm::vec4 DayColor{0.55f, 0.58f, 0.62f, 1.0f};
    glm::vec4 NightColor{0.08f, 0.09f, 0.16f, 1.0f};
    glm::vec4 RainColor{0.25f, 0.27f, 0.3f, 1.0f};
    // The far hills fade into the fog: by day it is the haze of the sky's horizon, by night and in
    // rain it has to be as dark as their skies, or the hills glow against the stars.
    Color DayFog{0.6f, 0.65f, 0.7f, 1.0f};
    Color NightFog{0.04f, 0.05f, 0.09f, 1.0f};
    Color RainFog{0.1f, 0.11f, 0.14f, 1.0f};
    std::shared_ptr<Material> SkyboxDay, SkyboxNight;
    Ref<Slider> CameraZoomSlider;
    Ref<Shoot3DManager> _shoot3DManager;
    Ref<ReplayView> ReplayViewer;  // the completion panel's "Replay" opens it
    bool IsPointerD = false;
    bool IsPointerU = false;
    // Nothing sets it (the rewind ends through its own controls); its test in the physics step stays
    // as it is so the behaviour can be switched on later.
    bool IsRewind = false;
    Ref<GameObject> StartStopEngineBtn;

    // The run's clock and result, beyond the countdown (the driving display and the completion panel
    // read them; the HUD builder wires the text).
    Ref<Text> FailReasonText;     // on the failure panel: why the run failed
    double RunStartTime = 0.0;    // game time when the level timer started
    int RunFinishMs = -1;         // the run's time at the finish; -1 while it runs
    int PreviousBestMs = -1;      // the stored best before this finish; -1 when there was none
    // Game time since the level timer started, in whole milliseconds (the finish's while finished).
    int RunMilliseconds() const;
    // A failure with its reason: the reason is shown when this call starts the failure, never over
    // the reason of one already being handled.
    void FailBy(FailCause cause);
    FailCause LastFailCause = FailCause::None;

    void Start() override;
    void Update() override;
    void FixedUpdate() override;

    // Called by the truck's trigger handler.
    void OnLvlCpmlt();
    void OnLvlFail();
    // An outcome is under way: from a finish or a failure until the player drives on after a
    // continue (a won level stays won). While it runs a second outcome and the pause are ignored.
    bool OutcomeRunning() const { return levelWon_ || IsLevelFAil; }

    // Bound to the scene's controls.
    void PlayUiButtons(const std::string& whichButton);
    void ChangeControl();
    void SoundOnOff();
    void ClickSound();

    // The chosen truck (AllPickUpTruck[PickupNo]); null when the list is empty.
    GameObject* ChosenTruck() const;
    // The named buttons PlayUiButtons acts on, one row each: the name the scene's control sends and
    // the action it runs. Every other name does nothing.
    struct ButtonRow {
        const char* name;
        void (PickUpTruckPlayHandler::*press)();
    };
    static std::span<const ButtonRow> Buttons();

    // Routines (public so tests and tools can see them run).
    Routine TimerForLevel();
    Routine AdPopUpOnUIPanel(int PanelNo);
    Routine CongoPopUpC();
    Routine SorryC();
    Routine ButtonSoundC();

private:
    // The buttons' actions (see Buttons()).
    void PressPause();
    void PressResume();
    void PressRestart();
    void PressNext();
    void PressHome();
    void PressRateUs();
    void PressLoseReward();
    void PressDoubleReward();
    void PressVideoAdFailPanel();
    void PressLoseFailPanel();
    void PressRewindDown();
    void PressRewindUp();
    void PressSuspension();
    void PressSuspensionClose();
    void PressLight();
    void PressCameraZoom();
    void PressReplay();
    // The chosen truck's body; null without one.
    Rigidbody* ChosenBody() const;

    void ApplyWeather();
    void SettleChosenTruck();
    void DoubleRewardClaim();
    void ContinueGrant();
    // "EngineBtn" and "IsRecord": the continue is over and the player drives again.
    void EndContinue();
    // The pause sequence is running or its menu is open.
    bool Paused() const;
    // An outcome that starts while paused takes the pause menu away first.
    void ClosePause();
    // The ticking of the last seconds, back with the clock.
    void ResumeTicking();
    void SetTimeScale(double s);
    // A completion is under way or done: a failure can no longer start (see OnLvlFail).
    bool levelWon_ = false;
    // The reward of this run went into the balance (single or doubled); it is paid once.
    bool rewardPaid_ = false;
    // A continue was granted and the rewind panel is the player's until they drive on.
    bool continueOn_ = false;
    RoutineHandle pauseStep_;
};

// "00" format of the timer labels.
std::string TwoDigits(int value);

}  // namespace rb::game
