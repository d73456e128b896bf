#include "game/play/play_hud.h"

#include <cmath>
#include <cstdio>

#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/controls.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "game/play/level_manager.h"
#include "engine/vehicle/vehicle_controller.h"
#include "engine/vehicle/vehicle_input.h"
#include "game/play/pick_up_truck_play_handler.h"
#include "game/state/game_state.h"

namespace rb::game {

const char* FailCauseText(FailCause c) {
    switch (c) {
        case FailCause::Water: return "FELL INTO THE WATER";
        case FailCause::Time: return "OUT OF TIME";
        default: return "";
    }
}

namespace {

// The player asks the truck to move: a pedal key, a pad trigger or an on-screen pedal.
bool AsksToMove() {
    const PlayerControls& c = PlayerControls::Instance();
    return c.keyboard.forward || c.keyboard.back || c.gamepad.throttle > 0.1f || c.gamepad.reverse > 0.1f ||
           c.onScreen.throttle || c.onScreen.reverse;
}

// The player drives with keys or a pad this frame: a driving key, a stick or trigger, a pad button.
bool DrivesWithKeysOrPad() {
    const PlayerControls& c = PlayerControls::Instance();
    const KeyboardDriving& k = c.keyboard;
    const GamepadDriving& g = c.gamepad;
    if (k.forward || k.back || k.left || k.right || k.brake) return true;
    if (g.steer != 0.0f || g.throttle > 0.0f || g.reverse > 0.0f || g.brake || g.handbrake) return true;
    InputSystem* in = Engine::Current().FindSystem<InputSystem>();
    return in && in->GetActionDown(InputAction::Engine);
}

}  // namespace

void PlayHud::Start() {
    if (TouchScreenAsked) return;
    TouchScreenAsked = true;
    if (InputSystem* in = Engine::Current().FindSystem<InputSystem>(); in && in->touchScreen() == false) DrivenByKeys = true;
}

void PlayHud::UpdateOnScreenControls() {
    if (DrivesWithKeysOrPad()) DrivenByKeys = true;
    if (UiSystem* ui = Engine::Current().FindSystem<UiSystem>()) {
        const bool held = ui->pointerHeld();
        if (held && !pointerWasHeld_) DrivenByKeys = false;  // a finger or the mouse on the screen
        pointerWasHeld_ = held;
    }
    const int choice = Prefs::GetInt(kOnScreenControlsKey);
    const bool show = choice == 1 || (choice != 2 && !DrivenByKeys);
    for (const Ref<GameObject>& g : OnScreenControls)
        if (g && g->activeSelf() != show) g->SetActive(show);
}

MedalTimes PlayHud::CurrentMedals() const {
    const int mode = Prefs::GetInt(kModeKey);
    if (!IsValidMode(mode)) return {};
    const auto& list = Medals[static_cast<size_t>(mode - 1)];
    const int level = Prefs::GetInt(KeysFor(mode).levelChoice);
    if (level < 1 || level > static_cast<int>(list.size())) return {};
    return list[static_cast<size_t>(level - 1)];
}

void PlayHud::Update() {
    if (SoundOnIcon && SoundOffIcon) {
        const bool off = Prefs::HasKey("Sound") && Prefs::GetString("Sound") == "Off";
        if (SoundOffIcon->activeSelf() != off) SoundOffIcon->SetActive(off);
        if (SoundOnIcon->activeSelf() == off) SoundOnIcon->SetActive(!off);
    }
    PickUpTruckPlayHandler* play = Play.get();
    if (!play) return;
    GameObject* truck = play->ChosenTruck();
    VehicleController* v = truck ? truck->GetComponent<VehicleController>() : nullptr;
    if (SpeedText) {
        const int kmh = v ? static_cast<int>(std::lround(std::fabs(v->speedKmh()))) : 0;
        const std::string s = std::to_string(kmh) + " km/h";
        if (SpeedText->text() != s) SpeedText->SetText(s);
    }
    if (RunTimeText) {
        const std::string s = RunTimeString(play->RunMilliseconds());
        if (RunTimeText->text() != s) RunTimeText->SetText(s);
    }
    if (EnginePrompt) {
        // Once asked, the prompt stays until the engine runs: letting go of the pedal does not make
        // the question go away.
        const bool off = v && !v->engineOn();
        if (!off) promptAsked_ = false;
        else if (AsksToMove()) promptAsked_ = true;
        const bool show = promptAsked_ && !play->OutcomeRunning();
        if (EnginePrompt->activeSelf() != show) EnginePrompt->SetActive(show);
    }
    if (!resultShown_ && play->RunFinishMs >= 0) ShowResult();
    UpdatePauseKeys();
    UpdateViewKeys();
    UpdateOnScreenControls();
    UpdateMiniMap(truck);
}

void PlayHud::UpdateMiniMap(GameObject* truck) {
    if (!MiniMap) return;
    const bool on = !Prefs::HasKey(kMiniMapKey) || Prefs::GetInt(kMiniMapKey) != 0;
    if (MiniMap->activeSelf() != on) MiniMap->SetActive(on);
    if (!on) return;
    const levelManager* lm = Engine::Current().FindObjectOfType<levelManager>();
    const int taken = lm ? lm->Counter : 0;
    for (size_t i = 0; i < MapCheckpoints.size(); ++i)
        if (MapCheckpoints[i]) {
            const bool left = static_cast<int>(i) >= taken;
            if (MapCheckpoints[i]->activeSelf() != left) MapCheckpoints[i]->SetActive(left);
        }
    if (!truck) return;
    const glm::vec3 p = truck->transform().position();
    const glm::vec3 f = truck->transform().rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
    const glm::vec2 at = (glm::vec2(p.x, p.z) - MapOrigin) * MapScale;
    glm::vec2 ahead(f.x, f.z);
    ahead = glm::length(ahead) > 1e-4f ? glm::normalize(ahead) * 8.0f : glm::vec2(0.0f, 8.0f);
    if (MapTruck)
        if (auto* r = MapTruck->GetComponent<RectTransform>()) r->anchoredPosition = at;
    if (MapHeading)
        if (auto* r = MapHeading->GetComponent<RectTransform>()) r->anchoredPosition = at + ahead;
}

void PlayHud::ShowResult() {
    resultShown_ = true;
    PickUpTruckPlayHandler& play = *Play;
    const int run = play.RunFinishMs;
    const int before = play.PreviousBestMs;
    const int medal = MedalFor(run, CurrentMedals());
    // Plain texts in the medal's colour: what the player reads is what a script can check.
    std::string runText = "TIME " + RunTimeString(run);
    if (medal) runText += std::string("  ") + MedalName(medal);
    if (RunTimeResultText) {
        RunTimeResultText->SetText(runText);
        RunTimeResultText->color = MedalColour(medal);
    }
    if (BestTimeText) {
        const bool newBest = before < 0 || run < before;
        BestTimeText->SetText(newBest ? "NEW BEST" : "BEST " + RunTimeString(before));
        BestTimeText->color = newBest ? MedalColour(1) : glm::vec4(0.85f, 0.9f, 1.0f, 1.0f);
    }
}

void PlayHud::UpdatePauseKeys() {
    InputSystem* in = Engine::Current().FindSystem<InputSystem>();
    if (!in) return;
    // The pad's B stands for Escape in the menus for one frame, and brakes while driving: a brake is
    // no pause, so an Escape that comes with B is left to the menus.
    const bool padBack = in->GetGamepadButton("B") || in->GetGamepadButtonDown("B");
    const bool backRecently = padBackRecently_;
    padBackRecently_ = padBack;
    bool pressed = in->GetGamepadButtonDown(InputActionOf(InputAction::Pause).padButton);
    for (int s = 0; s < KeyBindings::kSlots && !pressed; ++s) {
        const std::string& key = in->bindings().Key(InputAction::Pause, s);
        if (key.empty() || !in->GetKeyDown(key)) continue;
        pressed = InputSystem::Normalise(key) != "escape" || (!padBack && !backRecently);
    }
    if (!pressed) return;
    PickUpTruckPlayHandler& play = *Play;
    if (play.PausePanel && play.PausePanel->activeInHierarchy()) {
        play.ClickSound();
        play.PlayUiButtons("Resume");
    } else if (play.PlayPanel && play.PlayPanel->activeInHierarchy() && !play.OutcomeRunning()) {
        // Only from the driving display: while a pause is on its way (the display is already down)
        // or any panel other than the pause menu is open, the key does nothing.
        play.ClickSound();
        play.PlayUiButtons("Pause");
    }
}

void PlayHud::UpdateViewKeys() {
    InputSystem* in = Engine::Current().FindSystem<InputSystem>();
    PickUpTruckPlayHandler& play = *Play;
    // Only while the player drives: the same place the on-screen light switch and zoom slider sit.
    if (!in || !play.PlayPanel || !play.PlayPanel->activeInHierarchy() || play.OutcomeRunning()) return;
    if (in->GetActionDown(InputAction::Lights)) play.PlayUiButtons("OnLight");
    if (in->GetActionDown(InputAction::CameraZoom) && play.CameraZoomSlider) {
        // Three steps from near to far, then near again; the slider tells the camera as a drag does.
        Slider& zoom = *play.CameraZoomSlider;
        const float step = (zoom.maxValue() - zoom.minValue()) / 2.0f;
        const float next = zoom.value() + step;
        zoom.SetValue(next > zoom.maxValue() + 1e-3f ? zoom.minValue() : next);
    }
}

}  // namespace rb::game
