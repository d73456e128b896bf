#include "game/scenes/play_panels.h"

#include "engine/audio/audio_source.h"
#include "engine/audio/world_synths.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_settings.h"
#include "engine/ui/ui_factory.h"
#include "engine/vehicle/vehicle_camera.h"
#include "engine/vehicle/vehicle_input.h"
#include "game/play/pick_up_truck_play_handler.h"
#include "game/play/text_pulse.h"
#include "game/play/truck/shoot_3d_manager.h"
#include "game/scenes/game_music.h"
#include "game/scenes/play_scene.h"
#include "game/scenes/play_sounds.h"
#include "game/scenes/play_world_builder.h"

namespace rb::game {

namespace {

// Layout is written for the 1280 × 720 reference screen, in canvas units from the lower-left corner.
// The banner slots (top centre 320 × 50, bottom left 300 × 250, bottom right 320 × 50) stay free of
// controls.
constexpr float kW = 1280.0f, kH = 720.0f;

// A rectangle of size (w, h) centred on (cx, cy), anchored at the same fraction of its parent so it
// keeps its side of the screen on other aspect ratios.
UiPlace At(float cx, float cy, float w, float h, glm::vec2 parent = glm::vec2(kW, kH)) {
    const glm::vec2 f(cx / parent.x, cy / parent.y);
    return UiPlace{f, {w, h}, glm::vec2(w, h) * (f - 0.5f)};
}

const glm::vec4 kClear{0, 0, 0, 0};
const glm::vec4 kShade{0.05f, 0.06f, 0.08f, 0.82f};
const glm::vec4 kCard{0.12f, 0.14f, 0.18f, 0.95f};
const glm::vec4 kButton{0.95f, 0.6f, 0.1f, 1.0f};
const glm::vec4 kQuiet{0.3f, 0.34f, 0.4f, 1.0f};

GameObject* Button(GameObject& parent, const std::string& name, const UiPlace& place, const std::string& label,
                   const glm::vec4& color = kButton) {
    GameObject* b = MakeButton(parent, name, place, label, name + "Label");
    b->GetComponent<Image>()->color = color;
    if (auto* t = b->transform().Find(name + "Label")) t->gameObject().GetComponent<Text>()->color = glm::vec4(1.0f);
    return b;
}

GameObject* Label(GameObject& parent, const std::string& name, const UiPlace& place, const std::string& text, int size = 28,
                  const glm::vec4& color = glm::vec4(1.0f)) {
    GameObject* g = MakeText(parent, name, place, text, size);
    g->GetComponent<Text>()->color = color;
    return g;
}

// A sound object: sounds while active. Some are switched off in the scene until a rule starts them.
// Set up before it is switched on, so one that starts active starts sounding (unless it waits to be
// played, as the coin does).
GameObject* Sound(Scene& scene, GameObject& holder, const std::string& name, std::shared_ptr<const AudioClip> clip,
                  bool loop, bool active, float volume = 1.0f, std::shared_ptr<Synth> synth = nullptr,
                  bool playOnAwake = true) {
    GameObject* g = scene.CreateObject(name, &holder.transform());
    g->SetActive(false);
    auto* s = g->AddComponent<AudioSource>();
    s->clip = std::move(clip);
    s->synth = std::move(synth);
    s->loop = loop;
    s->playOnAwake = playOnAwake;
    s->volume = volume;
    g->SetActive(active);
    return g;
}

// Every button tells the controller its name and plays the click.
void Dispatch(GameObject* b, Ref<PickUpTruckPlayHandler> h, const std::string& buttonName) {
    b->GetComponent<rb::Button>()->onClick.AddListener([h, buttonName] {
        if (!h) return;
        h->ClickSound();
        h->PlayUiButtons(buttonName);
    });
}

// A held on-screen control lets go when its panel goes away (a level's end hides the driving panel
// under the player's finger), so the truck is not found still steering when the panel comes back.
class HeldControl : public Behaviour {
public:
    bool OnScreenDriving::*flag = nullptr;
    bool WantsUpdate() const override { return false; }
    void OnDisable() override {
        if (flag) PlayerControls::Instance().onScreen.*flag = false;
    }
};

// A held on-screen control writes one flag of the player's on-screen driving state.
void Hold(GameObject* b, bool OnScreenDriving::*flag) {
    auto* button = b->GetComponent<rb::Button>();
    button->onPointerDown.AddListener([flag] { PlayerControls::Instance().onScreen.*flag = true; });
    button->onPointerUp.AddListener([flag] { PlayerControls::Instance().onScreen.*flag = false; });
    b->AddComponent<HeldControl>()->flag = flag;
}

// The HUD's lines stay up under the result panels: a card behind a panel's rows keeps them from
// showing through as smudges between its texts.
void Card(GameObject& panel, const UiPlace& place) {
    MakeImage(panel, panel.name() + "Card", place, kCard)->GetComponent<Image>()->raycastTarget = false;
}

StartPoint StartAt(const Placement& p, const TerrainGround* ground) {
    StartPoint s;
    s.position = ground ? glm::vec3(p.position.x, ground->HeightAt(p.position.x, p.position.z) + p.position.y, p.position.z)
                        : p.position;
    s.rotation = glm::angleAxis(glm::radians(p.yaw), glm::vec3(0, 1, 0));
    return s;
}

}  // namespace

void BuildPlayDataErrorScene(Scene& scene, const std::string& message) {
    GameObject* canvas = MakeCanvas(scene, "PlayCanvas");
    GameObject* panel = MakePanel(*canvas, "LevelDataError", kShade);
    panel->AddComponent<PlayDataError>()->message = message;
    Label(*panel, "LevelDataErrorTitle", At(640, 520, 900, 60), "This level cannot be played", 40);
    GameObject* text = Label(*panel, "LevelDataErrorText", At(640, 400, 1100, 160), message, 22);
    text->GetComponent<Text>()->richText = false;  // file names may hold anything; show them as they are
    GameObject* home = Button(*panel, "Home", At(640, 250, 240, 70), "HOME");
    home->GetComponent<rb::Button>()->onClick.AddListener([] { Engine::Current().LoadScene("MainScene"); });
}

void BuildPlayLook(Scene& scene, PickUpTruckPlayHandler& h) {
    RenderSettings& look = RenderSettings::Of(scene);
    look.fog = true;
    look.fogStartDistance = 120.0f;
    look.fogEndDistance = 900.0f;
    h.SkyboxDay = Material::Create("Skybox/Gradient");
    h.SkyboxNight = Material::Create("Skybox/Night");
    look.skybox = h.SkyboxDay;

    GameObject* sun = scene.CreateObject("DirectionalLight");
    sun->transform().SetEulerAngles(glm::vec3(50, -30, 0));
    auto* sunLight = sun->AddComponent<Light>(LightType::Directional);
    sunLight->intensity = 1.1f;
    look.sun = sunLight;
    h.DirectionalLight = sun;
}

void BuildPlayCamera(Scene& scene, PickUpTruckPlayHandler& h) {
    // The renderer's eye with the vehicle package's follow camera on it.
    GameObject* cam = scene.CreateObject("SceneCam");
    cam->SetTag("MainCamera");
    auto* camera = cam->AddComponent<Camera>();
    camera->farClipPlane = 2000.0f;
    cam->AddComponent<AudioReceiver>();  // the world's sounds are heard from the camera
    auto* follow = cam->AddComponent<VehicleCamera>();
    follow->thirdPersonDistance = 8.0f;
    follow->height = 2.2f;
    h.SceneCam = camera;
    h.ChaseCam = follow;
    GameObject* rain = scene.CreateObject("RAIN", &cam->transform());
    rain->AddComponent<ParticleSystem>(ParticleSettings::Rain());
    rain->SetActive(false);
    h.RAIN = rain;
}

PlayLevels BuildPlayLevels(Scene& scene, PickUpTruckPlayHandler& h, const LevelSet& levels) {
    // The terrain is made only for the levels that stand on it: its heights and look are most of
    // what a level costs to build, and a spline or parking run never shows it.
    const bool onTerrain = !levels.Levels(1).empty() || !levels.Levels(2).empty();
    TerrainGround ground;
    if (onTerrain) {
        ground = MakeTerrainGround(levels.terrain);
        h.TerrainEnvironment = BuildTerrainEnvironment(scene, levels.terrain, ground);
    } else {
        GameObject* none = scene.CreateObject("TerrainEnvironment");
        none->SetActive(false);
        h.TerrainEnvironment = none;
    }
    h.ParkingEnv = BuildParkingEnvironment(scene, levels.parking);
    const HurdleTemplates hurdles = BuildHurdleTemplates(scene);
    AddHurdleSounds(hurdles);

    // Each mode's lists hold every level at index number - 1; a level that was not read (all but
    // the one this run plays) keeps an empty entry and a start at the origin.
    PlayLevels out;
    for (int mode = 1; mode <= 4; ++mode) {
        const TerrainGround* g = mode <= 2 ? &ground : nullptr;
        const size_t count = static_cast<size_t>(levels.Count(mode));
        out.objects[mode - 1].resize(count);
        if (mode != 4) out.starts[mode - 1].resize(count);
        for (const LevelData& l : levels.Levels(mode)) {
            const size_t i = static_cast<size_t>(l.number - 1);
            if (i >= count) continue;
            out.objects[mode - 1][i] = BuildLevelObject(scene, PlayLevelObjectName(mode, l.number), l, g, hurdles);
            if (mode != 4) out.starts[mode - 1][i] = StartAt(l.start, g);
        }
    }
    out.starts[3].push_back(StartAt(levels.parking.start, nullptr));
    return out;
}

TruckCueSounds BuildPlaySounds(Scene& scene, PickUpTruckPlayHandler& h) {
    GameObject* sounds = scene.CreateObject("Sounds");
    h.FailSound = Sound(scene, *sounds, "FailSound", PlaySounds::Fail(), false, false, SoundMix::kEnd);
    h.CompleteSound = Sound(scene, *sounds, "CompleteSound", PlaySounds::Complete(), false, false, SoundMix::kEnd);
    // The level's end cues stand out over the music.
    h.FailSound->GetComponent<AudioSource>()->ducksMusic = true;
    h.CompleteSound->GetComponent<AudioSource>()->ducksMusic = true;
    h.BgSound = Sound(scene, *sounds, "BgSound", nullptr, true, true, SoundMix::kAmbience, PlaySounds::Ambience());
    {  // a light wind over the land, with gusts
        auto* bg = h.BgSound->GetComponent<AudioSource>();
        bg->params[WindSynth::kFloor] = 0.12f;
        bg->params[WindSynth::kGust] = 0.9f;
    }
    h.TicTicSound = Sound(scene, *sounds, "TicTicSound", PlaySounds::Tick(), true, false, SoundMix::kTick);
    h.ButtonSound = Sound(scene, *sounds, "ButtonSound", PlaySounds::Click(), false, false, SoundMix::kClick);
    TruckCueSounds out;
    out.checkpoint = Sound(scene, *sounds, "CheckPointSound", PlaySounds::Checkpoint(), false, false, SoundMix::kCheckpoint);
    out.coin = Sound(scene, *sounds, "CoinsPick_Sound", PlaySounds::Coin(), false, true, SoundMix::kCoin, nullptr, false);
    // The music: the menu's player plays on (changing to the levels' song); started here it is made.
    BuildMusicPlayer(scene, kLevelSong);
    return out;
}

GameObject* BuildRewinder(Scene& scene, PickUpTruckPlayHandler& h) {
    GameObject* rewinder = scene.CreateObject("shoot3dManager");
    auto* shoot = rewinder->AddComponent<Shoot3DManager>();
    rewinder->SetActive(false);
    h._shoot3DManager = shoot;
    return rewinder;
}

GameObject* BuildPlayCanvas(Scene& scene) { return MakeCanvas(scene, "PlayCanvas"); }

void BuildDrivingPanel(GameObject& canvas, PickUpTruckPlayHandler& h) {
    Ref<PickUpTruckPlayHandler> hRef(&h);
    GameObject* play = MakePanel(canvas, "PlayPanel", kClear, false);
    h.PlayPanel = play;
    Dispatch(Button(*play, "Pause", At(60, 660, 90, 70), "II"), hRef, "Pause");
    Label(*play, "CoinIcon", At(170, 660, 50, 50), "<color=#ffc81a>$</color>", 34);
    h.CollectCoinsInGame_Text = Label(*play, "CollectCoinsInGame_Text", At(250, 660, 120, 50), "0", 30)->GetComponent<Text>();
    h.MinText = Label(*play, "MinText", At(600, 620, 60, 50), "04", 34)->GetComponent<Text>();
    Label(*play, "TimerColon", At(640, 620, 20, 50), ":", 34);
    GameObject* sec = Label(*play, "SecText", At(680, 620, 60, 50), "20", 34);
    sec->AddComponent<TextPulse>()->SetEnabled(false);
    h.SecText = sec->GetComponent<Text>();
    Dispatch(Button(*play, "OnLight", At(1220, 640, 90, 60), "LIGHT", kQuiet), hRef, "OnLight");
    Dispatch(Button(*play, "Suspension", At(1220, 560, 90, 60), "RIG", kQuiet), hRef, "Suspension");
    GameObject* change = Button(*play, "ChangeControl", At(1220, 480, 90, 60), "CTRL", kQuiet);
    change->GetComponent<rb::Button>()->onClick.AddListener([hRef] {
        if (hRef) {
            hRef->ClickSound();
            hRef->ChangeControl();
        }
    });
    h.SteeringS = Label(*play, "SteeringS", At(1140, 480, 60, 40), "WHEEL", 16);
    h.ArrowS = Label(*play, "ArrowS", At(1140, 480, 60, 40), "ARROWS", 16);
    h.TiltS = Label(*play, "TiltS", At(1140, 480, 60, 40), "TILT", 16);
    h.SteeringS->SetActive(false);
    h.ArrowS->SetActive(false);
    GameObject* sound = Button(*play, "SoundOnOff", At(1220, 400, 90, 60), "SOUND", kQuiet);
    sound->GetComponent<rb::Button>()->onClick.AddListener([hRef] {
        if (hRef) {
            hRef->ClickSound();
            hRef->SoundOnOff();
        }
    });
    GameObject* zoom = MakeSlider(*play, "CameraZoomSlider", At(60, 430, 40, 260), 8.0f, 13.0f, 8.0f);
    auto* zoomSlider = zoom->GetComponent<Slider>();
    zoomSlider->direction = SliderDirection::BottomToTop;
    zoomSlider->onValueChanged.AddListener([hRef](float) {
        if (hRef) hRef->PlayUiButtons("OnCameraZoom_Slider");
    });
    h.CameraZoomSlider = zoomSlider;
    // The package's controls: pedals right, steering left of the banner slot, the engine switch.
    GameObject* engineBtn = Button(*play, "StartStopEngineBtn", At(1200, 280, 110, 70), "ENGINE", kQuiet);
    engineBtn->GetComponent<rb::Button>()->onClick.AddListener([] { PlayerControls::Instance().PressEngineButton(); });
    h.StartStopEngineBtn = engineBtn;
    Hold(Button(*play, "ThrottleBtn", At(1200, 160, 110, 110), "GAS"), &OnScreenDriving::throttle);
    Hold(Button(*play, "ReverseBtn", At(1070, 130, 100, 80), "REV", kQuiet), &OnScreenDriving::reverse);
    Hold(Button(*play, "BrakeBtn", At(950, 130, 100, 80), "BRAKE", kQuiet), &OnScreenDriving::brake);
    Hold(Button(*play, "LeftBtn", At(380, 110, 110, 110), "<", kQuiet), &OnScreenDriving::left);
    Hold(Button(*play, "RightBtn", At(510, 110, 110, 110), ">", kQuiet), &OnScreenDriving::right);
}

GameObject* BuildPickUpMessage(GameObject& canvas) {
    return Label(canvas, "CollectingThings_Text", At(640, 540, 700, 60), "", 36);
}

void BuildRewindPanel(GameObject& canvas, PickUpTruckPlayHandler& h, Shoot3DManager& rewinder) {
    Ref<PickUpTruckPlayHandler> hRef(&h);
    GameObject* rewind = MakePanel(canvas, "PanelRewinder", kClear, false);
    h.PanelRewinder = rewind;
    GameObject* hold = Button(*rewind, "OnPointerDRewindSystem", At(640, 330, 200, 80), "HOLD TO REWIND");
    {
        auto* b = hold->GetComponent<rb::Button>();
        b->onPointerDown.AddListener([hRef] {
            if (hRef) hRef->PlayUiButtons("OnPointerDRewindSystem");
        });
        b->onPointerUp.AddListener([hRef] {
            if (hRef) hRef->PlayUiButtons("OnPointerURewindSystem");
        });
    }
    Dispatch(Button(*rewind, "IsRecord", At(560, 240, 140, 60), "RECORD", kQuiet), hRef, "IsRecord");
    Dispatch(Button(*rewind, "EngineBtn", At(720, 240, 140, 60), "DRIVE ON"), hRef, "EngineBtn");
    GameObject* recordLabel = Label(*rewind, "RecordTimeLabel", At(640, 400, 300, 40), "", 22);
    rewinder.m_record_time_label = recordLabel->GetComponent<Text>();
    rewind->SetActive(false);
}

SuspensionSliders BuildSuspensionPanel(GameObject& canvas, PickUpTruckPlayHandler& h) {
    Ref<PickUpTruckPlayHandler> hRef(&h);
    const glm::vec2 kSuspSize(360, 330);
    GameObject* susp = MakeImage(canvas, "SuspensionPanel", At(1010, 440, kSuspSize.x, kSuspSize.y), kCard);
    h.SuspensionPanel = susp;
    Label(*susp, "SuspensionTitle", At(180, 300, 300, 40, kSuspSize), "SUSPENSION", 26);
    Label(*susp, "WheelWidthLabel", At(70, 235, 120, 30, kSuspSize), "Wheel width", 18);
    Label(*susp, "WheelRadiusLabel", At(70, 175, 120, 30, kSuspSize), "Wheel size", 18);
    Label(*susp, "SuspensionWidthLabel", At(70, 115, 120, 30, kSuspSize), "Track", 18);
    SuspensionSliders out;
    out.wheelWidth = MakeSlider(*susp, "WheelWidthSlider", At(240, 235, 180, 30, kSuspSize), 1.0f, 1.5f, 1.0f)->GetComponent<Slider>();
    out.wheelRadius = MakeSlider(*susp, "WheelRadiusSlider", At(240, 175, 180, 30, kSuspSize), 1.0f, 1.5f, 1.0f)->GetComponent<Slider>();
    out.suspensionWidth =
        MakeSlider(*susp, "SuspensionWidthSlider", At(240, 115, 180, 30, kSuspSize), 0.05f, 0.3f, 0.1f)->GetComponent<Slider>();
    Dispatch(Button(*susp, "SuspensionClose", At(180, 45, 160, 50, kSuspSize), "DONE"), hRef, "SuspensionClose");
    susp->SetActive(false);
    return out;
}

void BuildPausePanel(GameObject& canvas, PickUpTruckPlayHandler& h) {
    Ref<PickUpTruckPlayHandler> hRef(&h);
    GameObject* pause = MakePanel(canvas, "PausePanel", kShade);
    h.PausePanel = pause;
    Card(*pause, At(640, 420, 480, 420));
    Label(*pause, "PauseTitle", At(640, 560, 400, 70), "PAUSED", 48);
    Dispatch(Button(*pause, "Resume", At(640, 450, 260, 70), "RESUME"), hRef, "Resume");
    Dispatch(Button(*pause, "Restart", At(640, 360, 260, 70), "RESTART"), hRef, "Restart");
    Dispatch(Button(*pause, "Home", At(640, 270, 260, 70), "HOME"), hRef, "Home");
    Dispatch(Button(*pause, "RateUs", At(1100, 120, 200, 60), "RATE US", kQuiet), hRef, "RateUs");
    pause->SetActive(false);
}

void BuildCompletionPanel(GameObject& canvas, PickUpTruckPlayHandler& h) {
    Ref<PickUpTruckPlayHandler> hRef(&h);
    GameObject* complete = MakePanel(canvas, "LevelComplete", kShade);
    h.LevelComplete = complete;
    // Narrow enough to keep clear of the 300 × 250 slot at the lower left, which opens with it.
    Card(*complete, At(640, 410, 660, 520));
    Label(*complete, "LevelCompleteTitle", At(640, 600, 600, 70), "<color=#ffc81a>LEVEL COMPLETE</color>", 48);
    Label(*complete, "CoinsCollectedCaption", At(560, 520, 300, 40), "Coins collected", 24);
    h.TCoins_Collect_Complete = Label(*complete, "TCoins_Collect_Complete", At(780, 520, 160, 40), "0", 28)->GetComponent<Text>();
    Label(*complete, "RewardCaption", At(560, 470, 300, 40), "Reward", 24);
    h.TotalEarnCoinsT = Label(*complete, "TotalEarnCoinsT", At(780, 470, 160, 40), "0", 28)->GetComponent<Text>();
    const glm::vec2 kDblSize(340, 80);
    GameObject* dbl = Button(*complete, "DoubleRewardBtn", At(640, 380, kDblSize.x, kDblSize.y), "");
    Dispatch(dbl, hRef, "OnDoubleReward");
    GameObject* dblText = Label(*dbl, "DoubleCoin_Ad_Text", At(170, 40, 320, 70, kDblSize), "0", 26);
    h.DoubleCoin_Ad_Text = dblText->GetComponent<Text>();
    Label(*dbl, "DoubleRewardCaption", At(170, 15, 320, 24, kDblSize), "watch an ad to double", 16);
    h.DoubleRewardBtn = dbl;
    // The single reward is the other half of the same offer: it goes when the offer goes, so the
    // reward is paid once.
    Dispatch(Button(*dbl, "OnLoseReward", At(170, -50, 240, 56, kDblSize), "NO THANKS", kQuiet), hRef, "OnLoseReward");
    GameObject* completeBtns = MakePanel(*complete, "CompletePanelBtns", kClear, false);
    h.CompletePanelBtns = completeBtns;
    Dispatch(Button(*completeBtns, "Home", At(394, 200, 150, 70), "HOME", kQuiet), hRef, "Home");
    Dispatch(Button(*completeBtns, "Restart", At(558, 200, 150, 70), "RESTART", kQuiet), hRef, "Restart");
    Dispatch(Button(*completeBtns, "Replay", At(722, 200, 150, 70), "REPLAY", kQuiet), hRef, "Replay");
    GameObject* next = Button(*completeBtns, "NextButton", At(886, 200, 150, 70), "NEXT");
    Dispatch(next, hRef, "Next");
    next->SetActive(false);
    h.NextButton = next;
    completeBtns->SetActive(false);
    complete->SetActive(false);
}

void BuildFailurePanel(GameObject& canvas, PickUpTruckPlayHandler& h) {
    Ref<PickUpTruckPlayHandler> hRef(&h);
    GameObject* failed = MakePanel(canvas, "LevelFailed", kShade);
    h.LevelFailed = failed;
    Card(*failed, At(640, 450, 620, 420));
    Label(*failed, "LevelFailedTitle", At(640, 600, 600, 70), "<color=#e0402a>LEVEL FAILED</color>", 48);
    GameObject* resume = MakePanel(*failed, "ResumeBtnsPanel", kClear, false);
    h.ResumeBtnsPanel = resume;
    Dispatch(Button(*resume, "OnVideoAd_FailPanel", At(640, 420, 360, 80), "WATCH AD TO CONTINUE"), hRef, "OnVideoAd_FailPanel");
    Dispatch(Button(*resume, "OnLose_FailPanel", At(640, 320, 240, 60), "NO THANKS", kQuiet), hRef, "OnLose_FailPanel");
    GameObject* failBtns = MakePanel(*failed, "FailBtnsPanel", kClear, false);
    h.FailBtnsPanel = failBtns;
    Dispatch(Button(*failBtns, "Home", At(540, 300, 200, 70), "HOME", kQuiet), hRef, "Home");
    Dispatch(Button(*failBtns, "Restart", At(760, 300, 200, 70), "RESTART"), hRef, "Restart");
    failBtns->SetActive(false);
    failed->SetActive(false);
}

void BuildNotices(GameObject& canvas, PickUpTruckPlayHandler& h) {
    GameObject* congo = MakePanel(canvas, "CongoPopUp", kClear, false);
    Label(*congo, "CongoText", At(640, 520, 600, 60), "<color=#ffc81a>CONGRATULATIONS!</color>", 40);
    congo->SetActive(false);
    h.CongoPopUp = congo;
    GameObject* sorry = MakePanel(canvas, "SorryPopUp", kClear, false);
    Label(*sorry, "SorryText", At(640, 520, 700, 60), "Sorry, no video is available right now", 30);
    sorry->SetActive(false);
    h.SorryPopUp = sorry;
}

void AddPlayTruck(PickUpTruckPlayHandler& h, const PlayTruck& truck, int requiredAds) {
    h.AllPickUpTruck.emplace_back(truck.truck);
    h.AD_ToWatch.push_back(requiredAds);
    h.DirectionalArrows.emplace_back(truck.arrow);
    h.HeadLight.emplace_back(truck.headLightLeft);
    h.HeadLight.emplace_back(truck.headLightRight);
}

}  // namespace rb::game
