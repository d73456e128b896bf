#include "game/play/pick_up_truck_play_handler.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "engine/audio/audio_source.h"
#include "engine/core/settings.h"
#include "engine/physics/rigidbody.h"
#include "engine/prefs/prefs.h"
#include "engine/render/light.h"
#include "engine/render/render_settings.h"
#include "engine/vehicle/player_vehicles.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/play/play_services.h"
#include "game/play/replay_view.h"
#include "game/play/text_pulse.h"
#include "game/play/truck/shoot_3d_manager.h"
#include "game/services/reward_tags.h"

namespace rb::game {

namespace {
void SetText(const Ref<Text>& t, const std::string& s) {
    if (t) t->SetText(s);
}
PlayServices& Services() { return PlayServices::Get(); }
void SetEngine(GameObject* truck, bool on) {
    if (truck)
        if (auto* v = truck->GetComponent<VehicleController>()) v->SetEngineOn(on);
}
}  // namespace

std::string TwoDigits(int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", value);
    return buf;
}

GameObject* PickUpTruckPlayHandler::ChosenTruck() const {
    if (AllPickUpTruck.empty()) return nullptr;
    // A stored index beyond the list (a truck list that shrank) drives the nearest truck there is.
    const int i = std::clamp(ProcessState::PickupNo, 0, static_cast<int>(AllPickUpTruck.size()) - 1);
    return AllPickUpTruck[static_cast<size_t>(i)].get();
}

void PickUpTruckPlayHandler::SetTimeScale(double s) { Time::SetTimeScale(s); }

// Only a truck the player may drive reaches the road. One outside the list, or neither bought nor
// unlocked by ads (a damaged store, a choice made behind the menu's back), gives way to truck 0, which
// is always free, and the store keeps that choice. A stored "Car" outside the list (the guide arrow is
// picked by it) is repaired to the truck that drives.
void PickUpTruckPlayHandler::SettleChosenTruck() {
    const int count = static_cast<int>(AllPickUpTruck.size());
    const int n = ProcessState::PickupNo;
    const bool listed = n >= 0 && n < count;
    const int ads = listed && n < static_cast<int>(AD_ToWatch.size()) ? AD_ToWatch[static_cast<size_t>(n)] : 0;
    if (!listed || !(ProcessState::PickupNoFromCommandLine || IsTruckUsable(n, ads))) {
        ProcessState::PickupNo = 0;
        Prefs::SetInt(kCarKey, 0);
    }
    const int car = Prefs::GetInt(kCarKey);
    if (car < 0 || car >= count) Prefs::SetInt(kCarKey, ProcessState::PickupNo);
}

void PickUpTruckPlayHandler::ApplyWeather() {
    RenderSettings& look = RenderSettings::Of(gameObject().scene());
    auto sun = [this](float intensity) {
        if (DirectionalLight)
            if (Light* l = DirectionalLight->GetComponent<Light>()) l->intensity = intensity;
    };
    switch (WhichWeather) {
        case 0:
            sun(1.1f);
            look.ambientLight = DayColor;
            look.skybox = SkyboxDay;
            look.fogColor = DayFog;
            break;
        case 1:
            sun(0.1f);
            look.ambientLight = NightColor;
            look.skybox = SkyboxNight;
            look.fogColor = NightFog;
            break;
        case 2:
            sun(0.3f);
            look.ambientLight = RainColor;
            look.skybox = SkyboxNight;
            look.fogColor = RainFog;
            Show(RAIN, true);
            break;
        default: break;
    }
}

void PickUpTruckPlayHandler::Start() {
    // No banner while driving: the menu's greeting may have left its top banner (slot 0) showing.
    Services().HideBanner(0);
    Services().HideBanner(1);
    Services().HideBanner(2);
    ProcessState::IsFromPlayScene = true;
    ProcessState::IsAd = true;
    ApplyWeather();
    Timer = 260;
    if (!AllPickUpTruck.empty()) {
        SettleChosenTruck();
        if (GameObject* truck = ChosenTruck()) {
            truck->SetActive(true);
            SetEngine(truck, false);
        }
    }
    if (!Prefs::HasKey(kControlNoKey)) Prefs::SetInt(kControlNoKey, 0);
    Services().KeepScreenAwake();
    Show(PausePanel, false);
    if (!Prefs::HasKey(kSoundKey)) {
        Prefs::SetString(kSoundKey, kSoundOn);
        AudioListener::SetPause(false);
    }
    RunStartTime = Time::time();
    StartRoutine(TimerForLevel());
    const int mode = Prefs::GetInt(kModeKey);
    switch (mode) {
        case 1:
        case 2:
        case 3: Services().StartLevel(mode, Prefs::GetInt(KeysFor(mode).levelChoice)); break;
        case 4:
            Show(ResumeBtnsPanel, false);
            Show(FailBtnsPanel, true);
            RenderSettings::Of(gameObject().scene()).fogStartDistance = -110.0f;
            RenderSettings::Of(gameObject().scene()).fogEndDistance = 650.0f;
            Show(MountainBg, false);
            Services().StartLevel(4, Prefs::GetInt(KeysFor(GameMode::Parking).levelChoice));
            if (SceneCam) SceneCam->farClipPlane = 1000.0f;
            for (auto& a : DirectionalArrows) Show(a, false);
            break;
        default: break;
    }
    Services().whichPickup(ProcessState::PickupNo);
    if (CameraZoomSlider) {
        const float d = ChaseCam ? ChaseCam->thirdPersonDistance : PlayerVehicles::cameraDistance();
        CameraZoomSlider->SetMaxValue(d + 5.0f);
        CameraZoomSlider->SetMinValue(d);
        CameraZoomSlider->SetValueWithoutNotify(d);
    }
}

void PickUpTruckPlayHandler::Update() {
    if (Services().IsAdWatched()) {
        const std::string tag = Services().RewardedAdFor();
        if (tag == kRewardDoubleReward) DoubleRewardClaim();
        else if (tag == kRewardResumeMission) ContinueGrant();
        Services().SetIsAdWatched(false);
        Services().SetRewardedAdFor("");
    } else if (Services().RewardedAdFor() == kRewardAdNotAvailable) {
        Services().SetRewardedAdFor("");
        StartRoutine(SorryC());
    }
    if (IsPointerD && _shoot3DManager) _shoot3DManager->OnStartRewind();
    if (IsPointerU && _shoot3DManager) _shoot3DManager->OnStopRewind();
}

void PickUpTruckPlayHandler::FixedUpdate() {
    if (Prefs::GetInt(kModeKey) != 4 && MountainBg)
        if (GameObject* truck = ChosenTruck()) MountainBg->transform().SetPosition(truck->transform().position());
    // Inert by design: nothing sets IsRewind.
    if (IsRewind && IsLevelFAil && _shoot3DManager && _shoot3DManager->m_time < 1.0f) {
        _shoot3DManager->OnStopRewind();
        IsLevelFAil = false;
        IsRewind = false;
        Show(StartStopEngineBtn, true);
    }
}

// ---- timer, outcome, pop-ups

Routine PickUpTruckPlayHandler::TimerForLevel() {
    while (Timer > 0) {
        co_await WaitForSeconds{1.0};
        --Timer;
        SetText(SecText, TwoDigits(Timer % 60));
        SetText(MinText, TwoDigits((Timer / 60) % 60));
        if (Timer == 10) {
            // Ticks only with the clock running at speed, not behind a panel on its way.
            Show(TicTicSound, !OutcomeRunning() && !Paused());
            if (SecText)
                if (auto* pulse = SecText->GetComponent<TextPulse>()) pulse->SetEnabled(true);
        }
        if (Timer == 1) {
            FailBy(FailCause::Time);
            Show(TicTicSound, false);
        }
    }
}

void PickUpTruckPlayHandler::OnLvlCpmlt() {
    // One outcome at a time: a finish crossed while a failure is handled (the clock ran out in the
    // same slow-down) wins nothing; the trigger handler records no progress for it either.
    if (OutcomeRunning()) return;
    levelWon_ = true;
    ClosePause();
    StartRoutine(AdPopUpOnUIPanel(1));
    Show(CompleteSound, true);
    SetText(TotalEarnCoinsT, std::to_string(TotalLevelCoins));
    SetText(DoubleCoin_Ad_Text, std::to_string(2 * TotalLevelCoins));
}

void PickUpTruckPlayHandler::OnLvlFail() {
    // A failure is handled once, and a level that was won stays won: water or the last second reached
    // while the completion sequence runs must not open the failure panel over the completion panel.
    if (OutcomeRunning()) return;
    ClosePause();
    StartRoutine(AdPopUpOnUIPanel(2));
    IsLevelFAil = true;
    Show(FailSound, true);
}

bool PickUpTruckPlayHandler::Paused() const {
    return (pauseStep_ && !pauseStep_.Done()) || (PausePanel && PausePanel->activeSelf());
}

void PickUpTruckPlayHandler::ClosePause() {
    // The outcome wins over a pause asked for in the same moment: it is what happened on the road,
    // and its panel is what the player must see. Waiting for a resume instead would hold a finish
    // (already recorded) or a failure behind a menu that no longer means anything.
    if (pauseStep_ && !pauseStep_.Done()) StopRoutine(pauseStep_);
    pauseStep_ = {};
    if (PausePanel && PausePanel->activeSelf()) {
        Show(PausePanel, false);
        Services().HideBanner(1);
    }
}

void PickUpTruckPlayHandler::ResumeTicking() {
    // At 1 the level has failed by time (or could not any more): nothing left to count down to.
    if (Timer > 1 && Timer <= 10) Show(TicTicSound, true);
}

Routine PickUpTruckPlayHandler::AdPopUpOnUIPanel(int PanelNo) {
    // The clock practically stops from here: the last seconds' ticking stops with it.
    Show(TicTicSound, false);
    Show(BgSound, false);
    SetTimeScale(0.05);
    PlayerVehicles::SetEngineSound(EngineSound::Silent());
    Show(PlayPanel, false);
    co_await WaitForSecondsRealtime{1.0};
    SetTimeScale(0.00001);
    Services().ShowInterstitial();
    co_await WaitUntil{[] { return PlayServices::Get().MoveOnAfterAd(); }};
    co_await WaitForSecondsRealtime{1.0};
    const int mode = Prefs::GetInt(kModeKey);
    const bool known = IsValidMode(mode);
    switch (PanelNo) {
        case 1:
            Show(LevelComplete, true);
            Services().ShowBanner(1);
            if (known) Services().MostCompletedLevel(mode, Prefs::GetInt(KeysFor(mode).levelChoice));
            break;
        case 2:
            Show(LevelFailed, true);
            SetEngine(ChosenTruck(), false);
            if (known) Services().MostFailedLevel(mode, Prefs::GetInt(KeysFor(mode).levelChoice));
            break;
        case 3:
            Show(PausePanel, true);
            Services().ShowBanner(1);
            break;
        default: break;
    }
}

Routine PickUpTruckPlayHandler::CongoPopUpC() {
    Show(CongoPopUp, true);
    co_await WaitForSecondsRealtime{1.0};
    Show(CongoPopUp, false);
}

Routine PickUpTruckPlayHandler::SorryC() {
    Show(SorryPopUp, true);
    co_await WaitForSecondsRealtime{2.0};
    Show(SorryPopUp, false);
}

Routine PickUpTruckPlayHandler::ButtonSoundC() {
    Show(ButtonSound, true);
    co_await WaitForSeconds{0.5};
    Show(ButtonSound, false);
}

void PickUpTruckPlayHandler::DoubleRewardClaim() {
    Services().SetIsAdWatched(false);
    // Only an unpaid reward can be doubled: the offer is gone once the single reward was taken.
    if (rewardPaid_) return;
    rewardPaid_ = true;
    Show(DoubleRewardBtn, false);
    TotalLevelCoins *= 2;
    SetText(TotalEarnCoinsT, std::to_string(TotalLevelCoins));
    AddCoins(TotalLevelCoins);
    StartRoutine(CongoPopUpC());
    Show(CompletePanelBtns, true);
}

void PickUpTruckPlayHandler::ContinueGrant() {
    // A continue is for a failure being handled; anything else would hand out free rewinds.
    if (!IsLevelFAil) return;
    continueOn_ = true;
    Show(FailSound, false);
    Show(PanelRewinder, true);
    Show(LevelFailed, false);
    PlayerVehicles::SetEngineSound(EngineSound::Driving());
    Show(BgSound, true);
    StartRoutine(CongoPopUpC());
}

void PickUpTruckPlayHandler::EndContinue() {
    continueOn_ = false;
    // A rewind still held lets go here: the truck drives on from where the rewind left it.
    if (IsPointerD) {
        IsPointerD = false;
        IsPointerU = true;
    }
    GameObject* truck = ChosenTruck();
    if (Shoot3DManager* rewind = _shoot3DManager.get()) {
        rewind->OnStopRewind();
        // Recording again, so a second failure later in the run can be rewound too.
        rewind->isrecord = true;
    }
    if (truck)
        if (auto* body = truck->GetComponent<Rigidbody>()) body->SetKinematic(false);
    IsLevelFAil = false;
    // The rewind button goes with the continue: outside one there are no rewinds to take.
    Show(PanelRewinder, false);
    Show(PlayPanel, true);
    Show(BgSound, true);
    // The player paid for the continue: the truck answers the throttle at once.
    SetEngine(truck, true);
    // After a continue the game stands at 1/100000 speed until a rewind control raises it.
    SetTimeScale(1.0);
    ResumeTicking();
}

// ---- controls

// The one description of the named buttons: the name the scene's control sends and what it does.
// A name not in the table does nothing.
std::span<const PickUpTruckPlayHandler::ButtonRow> PickUpTruckPlayHandler::Buttons() {
    using H = PickUpTruckPlayHandler;
    static const ButtonRow rows[] = {
        {"Pause", &H::PressPause},
        {"Resume", &H::PressResume},
        {"Restart", &H::PressRestart},
        {"Next", &H::PressNext},
        {"Home", &H::PressHome},
        {"RateUs", &H::PressRateUs},
        {"OnLoseReward", &H::PressLoseReward},
        {"OnDoubleReward", &H::PressDoubleReward},
        {"OnVideoAd_FailPanel", &H::PressVideoAdFailPanel},
        {"OnLose_FailPanel", &H::PressLoseFailPanel},
        {"OnPointerDRewindSystem", &H::PressRewindDown},
        {"OnPointerURewindSystem", &H::PressRewindUp},
        // Either ends the continue the same way: recording again, the driving display back with its
        // timer, pause and pedals, the engine running.
        {"IsRecord", &H::EndContinue},
        {"EngineBtn", &H::EndContinue},
        {"Suspension", &H::PressSuspension},
        {"SuspensionClose", &H::PressSuspensionClose},
        {"OnLight", &H::PressLight},
        {"OnCameraZoom_Slider", &H::PressCameraZoom},
        {"Replay", &H::PressReplay},
    };
    return rows;
}

void PickUpTruckPlayHandler::PlayUiButtons(const std::string& whichButton) {
    for (const ButtonRow& row : Buttons())
        if (whichButton == row.name) return (this->*row.press)();
}

Rigidbody* PickUpTruckPlayHandler::ChosenBody() const {
    GameObject* truck = ChosenTruck();
    return truck ? truck->GetComponent<Rigidbody>() : nullptr;
}

void PickUpTruckPlayHandler::PressPause() {
    // Nothing to pause while an outcome runs (its own panel is on the way or open), nor twice.
    if (OutcomeRunning() || Paused()) return;
    pauseStep_ = StartRoutine(AdPopUpOnUIPanel(3));
}

void PickUpTruckPlayHandler::PressResume() {
    // Never over a result panel: only a pause is resumed.
    if (OutcomeRunning()) return;
    if (pauseStep_ && !pauseStep_.Done()) StopRoutine(pauseStep_);
    pauseStep_ = {};
    Services().HideBanner(1);
    Show(PausePanel, false);
    Show(PlayPanel, true);
    SetTimeScale(1.0);
    PlayerVehicles::SetEngineSound(EngineSound::Driving());
    Show(BgSound, true);
    ResumeTicking();
}

void PickUpTruckPlayHandler::PressRestart() { Engine::Current().LoadScene("PlayScene"); }

void PickUpTruckPlayHandler::PressNext() {
    const int mode = Prefs::GetInt(kModeKey);
    if (IsValidMode(mode)) {
        const char* key = KeysFor(mode).levelChoice;
        Prefs::SetInt(key, Prefs::GetInt(key) + 1);
    }
    Engine::Current().LoadScene("PlayScene");
}

void PickUpTruckPlayHandler::PressHome() {
    Engine::Current().LoadScene("MainScene");
    ProcessState::IsHome = true;
}

void PickUpTruckPlayHandler::PressReplay() {
    if (ReplayView* view = ReplayViewer.get()) view->Open();
}

void PickUpTruckPlayHandler::PressRateUs() { Services().OpenURL(Settings::Get("store.page")); }

void PickUpTruckPlayHandler::PressLoseReward() {
    if (rewardPaid_) return;
    rewardPaid_ = true;
    Show(DoubleRewardBtn, false);
    Show(CompletePanelBtns, true);
    AddCoins(TotalLevelCoins);
}

void PickUpTruckPlayHandler::PressDoubleReward() {
    Services().ShowRewardedVideoAd();
    Services().SetRewardedAdFor(kRewardDoubleReward);
}

void PickUpTruckPlayHandler::PressVideoAdFailPanel() {
    Services().SetRewardedAdFor(kRewardResumeMission);
    Services().ShowRewardedVideoAd();
}

void PickUpTruckPlayHandler::PressLoseFailPanel() {
    Show(FailBtnsPanel, true);
    Show(ResumeBtnsPanel, false);
}

void PickUpTruckPlayHandler::PressRewindDown() {
    // Rewinds belong to a paid continue (its panel holds the button), never to normal driving.
    if (!continueOn_) return;
    IsPointerD = true;
    IsPointerU = false;
    if (_shoot3DManager) _shoot3DManager->isrecord = true;
    SetTimeScale(1.0);
}

void PickUpTruckPlayHandler::PressRewindUp() {
    // A release after the continue ended (the button was let go after DRIVE ON) must not stop the
    // recording that driving on started again.
    if (!continueOn_) return;
    IsPointerD = false;
    IsPointerU = true;
    if (_shoot3DManager) _shoot3DManager->isrecord = false;
}

void PickUpTruckPlayHandler::PressSuspension() {
    Show(SuspensionPanel, true);
    if (Rigidbody* body = ChosenBody()) body->SetDrag(2000.0f);
}

void PickUpTruckPlayHandler::PressSuspensionClose() {
    Show(SuspensionPanel, false);
    if (Rigidbody* body = ChosenBody()) body->SetDrag(0.01f);
}

void PickUpTruckPlayHandler::PressLight() {
    const bool on = !IsLight;
    for (auto& h : HeadLight) Show(h, on);
    IsLight = on;
}

void PickUpTruckPlayHandler::PressCameraZoom() {
    if (CameraZoomSlider) PlayerVehicles::SetCameraDistance(CameraZoomSlider->value());
}

void PickUpTruckPlayHandler::ChangeControl() {
    switch (PlayerVehicles::mobileControlModeIndex()) {
        case 2:
            PlayerVehicles::SetMobileControlModeIndex(1);
            Show(ArrowS, true);
            Show(TiltS, false);
            Show(SteeringS, false);
            break;
        case 0:
            PlayerVehicles::SetMobileControlModeIndex(2);
            Show(ArrowS, false);
            Show(TiltS, false);
            Show(SteeringS, true);
            break;
        case 1:
            PlayerVehicles::SetMobileControlModeIndex(0);
            Show(ArrowS, false);
            Show(TiltS, true);
            Show(SteeringS, false);
            break;
        default: break;
    }
}

void PickUpTruckPlayHandler::SoundOnOff() {
    if (Prefs::HasKey(kSoundKey) && Prefs::GetString(kSoundKey) == kSoundOn) {
        Prefs::SetString(kSoundKey, kSoundOff);
        AudioListener::SetPause(true);
    } else {
        Prefs::SetString(kSoundKey, kSoundOn);
        AudioListener::SetPause(false);
    }
}

void PickUpTruckPlayHandler::ClickSound() { StartRoutine(ButtonSoundC()); }

// ---- the run's clock and its reasons

int PickUpTruckPlayHandler::RunMilliseconds() const {
    if (RunFinishMs >= 0) return RunFinishMs;
    const double s = Time::time() - RunStartTime;
    return s <= 0.0 ? 0 : static_cast<int>(std::min(s * 1000.0, 2.0e9));
}

void PickUpTruckPlayHandler::FailBy(FailCause cause) {
    const bool before = IsLevelFAil;
    OnLvlFail();
    if (before || !IsLevelFAil) return;
    LastFailCause = cause;
    SetText(FailReasonText, FailCauseText(cause));
}

}  // namespace rb::game
