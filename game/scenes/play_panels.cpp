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
#include "game/play/view/chase_camera_rig.h"
#include "game/play/view/sky_look.h"
#include "game/scenes/game_music.h"
#include "game/scenes/play_scene.h"
#include "game/scenes/play_sounds.h"
#include "game/scenes/play_world_builder.h"
#include "game/scenes/ui_style.h"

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
    ui::Round(b);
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
    GameObject* c = MakeImage(panel, panel.name() + "Card", place, kCard);
    c->GetComponent<Image>()->raycastTarget = false;
    ui::Round(c, ui::kRadius);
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
    auto* clouds = sun->AddComponent<SkyLook>();
    clouds->day = h.SkyboxDay;
    clouds->night = h.SkyboxNight;
}

void BuildPlayCamera(Scene& scene, PickUpTruckPlayHandler& h) {
    // The renderer's eye, placed by the chase camera. The vehicle package's camera stays on it as the
    // registry's player camera: its third-person distance is the chase camera's distance at rest,
    // which the zoom slider sets.
    GameObject* cam = scene.CreateObject("SceneCam");
    cam->SetTag("MainCamera");
    auto* camera = cam->AddComponent<Camera>();
    camera->farClipPlane = 2000.0f;
    cam->AddComponent<AudioReceiver>();  // the world's sounds are heard from the camera
    auto* distance = cam->AddComponent<VehicleCamera>();
    distance->thirdPersonDistance = 9.5f;
    distance->placesObject = false;
    h.SceneCam = camera;
    h.ChaseCam = distance;
    auto* chase = cam->AddComponent<SmoothFollowCamera>();
    // Out to about 5 m more and 1.5 m higher at 30 m/s (108 km/h), settling in about half a second;
    // the look-at point over the cab keeps the truck in the lower third of the picture.
    chase->offset = glm::vec3(0.0f, 1.3f, distance->thirdPersonDistance);
    chase->distanceMultiplier = 0.16f;
    chase->heightMultiplier = 0.05f;
    chase->distanceSnapTime = 0.6f;
    chase->rotationSnapTime = 0.35f;
    chase->heightDamping = 3.0f;
    chase->obstacleClearance = 0.45f;
    auto* chaseRig = cam->AddComponent<ChaseCameraRig>();
    chaseRig->follow = chase;
    chaseRig->zoom = distance;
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
    GameObject* pauseBtn = Button(*play, "Pause", At(64, 656, 64, 64), "");
    ui::AddIcon(*pauseBtn, "PauseIcon", ui::Icon::Pause, {40, 40});
    Dispatch(pauseBtn, hRef, "Pause");
    Label(*play, "CoinIcon", At(144, 656, 40, 48), "<color=#ffc81a>$</color>", ui::kTextHeading);
    h.CollectCoinsInGame_Text = Label(*play, "CollectCoinsInGame_Text", At(224, 656, 120, 48), "0", ui::kTextHeading)->GetComponent<Text>();
    h.MinText = Label(*play, "MinText", At(600, 620, 60, 48), "04", ui::kTextHeading)->GetComponent<Text>();
    Label(*play, "TimerColon", At(640, 620, 20, 48), ":", ui::kTextHeading);
    GameObject* sec = Label(*play, "SecText", At(680, 620, 60, 48), "20", ui::kTextHeading);
    sec->AddComponent<TextPulse>()->SetEnabled(false);
    h.SecText = sec->GetComponent<Text>();
    GameObject* light = Button(*play, "OnLight", At(1220, 640, 90, 60), "", kQuiet);
    ui::AddIcon(*light, "OnLightIcon", ui::Icon::Light, {44, 44});
    Dispatch(light, hRef, "OnLight");
    Dispatch(Button(*play, "Suspension", At(1220, 560, 90, 60), "RIG", kQuiet), hRef, "Suspension");
    GameObject* change = Button(*play, "ChangeControl", At(1220, 480, 90, 60), "CTRL", kQuiet);
    change->GetComponent<rb::Button>()->onClick.AddListener([hRef] {
        if (hRef) {
            hRef->ClickSound();
            hRef->ChangeControl();
        }
    });
    h.SteeringS = Label(*play, "SteeringS", At(1120, 480, 80, 40), "WHEEL", ui::kTextCaption);
    h.ArrowS = Label(*play, "ArrowS", At(1120, 480, 80, 40), "ARROWS", ui::kTextCaption);
    h.TiltS = Label(*play, "TiltS", At(1120, 480, 80, 40), "TILT", ui::kTextCaption);
    h.SteeringS->SetActive(false);
    h.ArrowS->SetActive(false);
    // The speaker shows the sound as it is now (the driving display swaps the two pictures).
    GameObject* sound = Button(*play, "SoundOnOff", At(1220, 400, 90, 60), "", kQuiet);
    ui::AddIcon(*sound, "SoundOnIcon", ui::Icon::SoundOn, {44, 44});
    ui::AddIcon(*sound, "SoundOffIcon", ui::Icon::SoundOff, {44, 44})->SetActive(false);
    sound->GetComponent<rb::Button>()->onClick.AddListener([hRef] {
        if (hRef) {
            hRef->ClickSound();
            hRef->SoundOnOff();
        }
    });
    // The camera's distance: a magnifier over a thin track, the handle where the camera is now.
    GameObject* zoomIcon = MakeImage(*play, "CameraZoomIcon", At(64, 568, 40, 40), glm::vec4(1.0f));
    zoomIcon->GetComponent<Image>()->sprite = ui::IconSprite(ui::Icon::Zoom, *zoomIcon->GetComponent<Image>());
    zoomIcon->GetComponent<Image>()->raycastTarget = false;
    GameObject* zoom = MakeSlider(*play, "CameraZoomSlider", At(64, 412, 24, 240), 8.0f, 13.0f, 8.0f);
    zoom->GetComponent<Image>()->color = glm::vec4(0.1f, 0.12f, 0.16f, 0.6f);
    auto* zoomSlider = zoom->GetComponent<Slider>();
    zoomSlider->fillColor = glm::vec4(0.95f, 0.6f, 0.1f, 0.9f);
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
    return Label(canvas, "CollectingThings_Text", At(640, 540, 700, 56), "", ui::kTextHeading);
}

void BuildRewindPanel(GameObject& canvas, PickUpTruckPlayHandler& h, Shoot3DManager& rewinder) {
    Ref<PickUpTruckPlayHandler> hRef(&h);
    GameObject* rewind = MakePanel(canvas, "PanelRewinder", kClear, false);
    h.PanelRewinder = rewind;
    GameObject* hold = Button(*rewind, "OnPointerDRewindSystem", At(640, 330, 280, 72), "HOLD TO REWIND");
    {
        auto* b = hold->GetComponent<rb::Button>();
        b->onPointerDown.AddListener([hRef] {
            if (hRef) hRef->PlayUiButtons("OnPointerDRewindSystem");
        });
        b->onPointerUp.AddListener([hRef] {
            if (hRef) hRef->PlayUiButtons("OnPointerURewindSystem");
        });
    }
    Dispatch(Button(*rewind, "IsRecord", At(640 + ui::RowOffset(0, 2, 160), 240, 160, 56), "RECORD", kQuiet), hRef, "IsRecord");
    Dispatch(Button(*rewind, "EngineBtn", At(640 + ui::RowOffset(1, 2, 160), 240, 160, 56), "DRIVE ON"), hRef, "EngineBtn");
    GameObject* recordLabel = Label(*rewind, "RecordTimeLabel", At(640, 400, 300, 32), "", ui::kTextBody);
    rewinder.m_record_time_label = recordLabel->GetComponent<Text>();
    rewind->SetActive(false);
}

SuspensionSliders BuildSuspensionPanel(GameObject& canvas, PickUpTruckPlayHandler& h) {
    Ref<PickUpTruckPlayHandler> hRef(&h);
    const glm::vec2 kSuspSize(360, 330);
    GameObject* susp = MakeImage(canvas, "SuspensionPanel", At(1010, 440, kSuspSize.x, kSuspSize.y), kCard);
    ui::Round(susp, ui::kRadius);
    h.SuspensionPanel = susp;
    Label(*susp, "SuspensionTitle", At(180, 300, 300, 40, kSuspSize), "SUSPENSION", ui::kTextButton);
    Label(*susp, "WheelWidthLabel", At(70, 235, 120, 30, kSuspSize), "Wheel width", ui::kTextCaption);
    Label(*susp, "WheelRadiusLabel", At(70, 175, 120, 30, kSuspSize), "Wheel size", ui::kTextCaption);
    Label(*susp, "SuspensionWidthLabel", At(70, 115, 120, 30, kSuspSize), "Track", ui::kTextCaption);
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
    Card(*pause, At(640, 360, 480, 400));
    Label(*pause, "PauseTitle", At(640, 496, 400, 64), "PAUSED", ui::kTextTitle);
    Dispatch(Button(*pause, "Resume", At(640, 408, 260, 64), "RESUME"), hRef, "Resume");
    Dispatch(Button(*pause, "Restart", At(640, 320, 260, 64), "RESTART"), hRef, "Restart");
    Dispatch(Button(*pause, "Home", At(640, 232, 260, 64), "HOME"), hRef, "Home");
    Dispatch(Button(*pause, "RateUs", At(1100, 120, 200, 60), "RATE US", kQuiet), hRef, "RateUs");
    pause->SetActive(false);
}

void BuildCompletionPanel(GameObject& canvas, PickUpTruckPlayHandler& h) {
    Ref<PickUpTruckPlayHandler> hRef(&h);
    GameObject* complete = MakePanel(canvas, "LevelComplete", kShade);
    h.LevelComplete = complete;
    // Centred on the screen, and narrow enough that its controls keep clear of the 300 × 250 slot
    // at the lower left, which opens with it.
    Card(*complete, At(640, 360, 640, 480));
    Label(*complete, "LevelCompleteTitle", At(640, 556, 600, 64), "<color=#ffc81a>LEVEL COMPLETE</color>", ui::kTextTitle);
    // Captions end and values start a gap either side of the middle: a caption never runs into its value.
    auto resultRow = [&](const char* caption, const char* captionText, const char* value, float y) {
        Label(*complete, caption, At(500, y, 240, 40), captionText, ui::kTextButton)->GetComponent<Text>()->alignment =
            TextAnchor::MiddleRight;
        Text* t = Label(*complete, value, At(740, y, 160, 40), "0", ui::kTextHeading)->GetComponent<Text>();
        t->alignment = TextAnchor::MiddleLeft;
        return t;
    };
    h.TCoins_Collect_Complete = resultRow("CoinsCollectedCaption", "Coins collected", "TCoins_Collect_Complete", 496);
    h.TotalEarnCoinsT = resultRow("RewardCaption", "Reward", "TotalEarnCoinsT", 452);
    const glm::vec2 kDblSize(340, 80);
    GameObject* dbl = Button(*complete, "DoubleRewardBtn", At(640, 296, kDblSize.x, kDblSize.y), "");
    Dispatch(dbl, hRef, "OnDoubleReward");
    GameObject* dblText = Label(*dbl, "DoubleCoin_Ad_Text", At(170, 48, 320, 40, kDblSize), "0", ui::kTextHeading);
    h.DoubleCoin_Ad_Text = dblText->GetComponent<Text>();
    Label(*dbl, "DoubleRewardCaption", At(170, 16, 320, 24, kDblSize), "watch an ad to double", ui::kTextCaption);
    h.DoubleRewardBtn = dbl;
    // The single reward is the other half of the same offer: it goes when the offer goes, so the
    // reward is paid once.
    Dispatch(Button(*dbl, "OnLoseReward", At(170, -50, 240, 56, kDblSize), "NO THANKS", kQuiet), hRef, "OnLoseReward");
    // The ways on take the offer's place once it is gone.
    GameObject* completeBtns = MakePanel(*complete, "CompletePanelBtns", kClear, false);
    h.CompletePanelBtns = completeBtns;
    constexpr float kWayW = 136.0f;
    auto wayX = [&](int i) { return 640.0f + ui::RowOffset(i, 4, kWayW); };
    Dispatch(Button(*completeBtns, "Home", At(wayX(0), 296, kWayW, 64), "HOME", kQuiet), hRef, "Home");
    Dispatch(Button(*completeBtns, "Restart", At(wayX(1), 296, kWayW, 64), "RESTART", kQuiet), hRef, "Restart");
    Dispatch(Button(*completeBtns, "Replay", At(wayX(2), 296, kWayW, 64), "REPLAY", kQuiet), hRef, "Replay");
    GameObject* next = Button(*completeBtns, "NextButton", At(wayX(3), 296, kWayW, 64), "NEXT");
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
    Card(*failed, At(640, 360, 620, 400));
    Label(*failed, "LevelFailedTitle", At(640, 500, 600, 64), "<color=#e0402a>LEVEL FAILED</color>", ui::kTextTitle);
    GameObject* resume = MakePanel(*failed, "ResumeBtnsPanel", kClear, false);
    h.ResumeBtnsPanel = resume;
    Dispatch(Button(*resume, "OnVideoAd_FailPanel", At(640, 344, 400, 72), "WATCH AD TO CONTINUE"), hRef, "OnVideoAd_FailPanel");
    Dispatch(Button(*resume, "OnLose_FailPanel", At(640, 256, 240, 56), "NO THANKS", kQuiet), hRef, "OnLose_FailPanel");
    GameObject* failBtns = MakePanel(*failed, "FailBtnsPanel", kClear, false);
    h.FailBtnsPanel = failBtns;
    Dispatch(Button(*failBtns, "Home", At(640 + ui::RowOffset(0, 2, 200, 24), 300, 200, 64), "HOME", kQuiet), hRef, "Home");
    Dispatch(Button(*failBtns, "Restart", At(640 + ui::RowOffset(1, 2, 200, 24), 300, 200, 64), "RESTART"), hRef, "Restart");
    failBtns->SetActive(false);
    failed->SetActive(false);
}

void BuildNotices(GameObject& canvas, PickUpTruckPlayHandler& h) {
    GameObject* congo = MakePanel(canvas, "CongoPopUp", kClear, false);
    Label(*congo, "CongoText", At(640, 464, 600, 56), "<color=#ffc81a>CONGRATULATIONS!</color>", ui::kTextTitle);
    congo->SetActive(false);
    h.CongoPopUp = congo;
    GameObject* sorry = MakePanel(canvas, "SorryPopUp", kClear, false);
    Label(*sorry, "SorryText", At(640, 464, 700, 56), "Sorry, no video is available right now", ui::kTextHeading);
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
