#include "game/scenes/main_scene.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/ui/ui_factory.h"
#include "game/crosspromo/cp_view_builder.h"
#include "game/menu/game_setting.h"
#include "game/menu/ghost_setting.h"
#include "game/menu/pick_up_truck_selection_handler.h"
#include "game/menu/pickup_truck_main_handler.h"
#include "game/menu/quit.h"
#include "game/menu/sound_manager.h"
#include "game/scenes/controls_screen_builder.h"
#include "game/scenes/desktop_settings_builder.h"
#include "game/scenes/game_music.h"
#include "game/scenes/level_tiles_builder.h"
#include "game/scenes/menu_showroom.h"
#include "game/scenes/play_sounds.h"
#include "game/services/privacy_handler.h"
#include "game/state/pick_up_truck_loading.h"
#include "game/state/volume_prefs.h"

namespace rb::game {

namespace {

using glm::vec2;
using glm::vec4;

// Colours of the menu's widgets.
const vec4 kDim{0.02f, 0.03f, 0.05f, 0.72f};
const vec4 kBox{0.10f, 0.12f, 0.16f, 0.94f};
const vec4 kClear{0.0f, 0.0f, 0.0f, 0.0f};
const vec4 kButton{0.93f, 0.60f, 0.12f, 1.0f};
const vec4 kQuiet{0.30f, 0.34f, 0.40f, 1.0f};
const vec4 kMark{1.0f, 0.86f, 0.20f, 1.0f};
const vec4 kLight{0.95f, 0.95f, 0.95f, 1.0f};

UiPlace At(float ax, float ay, float w, float h, float ox = 0.0f, float oy = 0.0f) {
    return UiPlace{vec2(ax, ay), vec2(w, h), vec2(ox, oy)};
}

GameObject* Label(GameObject& parent, std::string name, const UiPlace& place, std::string text, int size = 24,
                  vec4 color = kLight) {
    GameObject* g = MakeText(parent, std::move(name), place, std::move(text), size);
    g->GetComponent<Text>()->color = color;
    return g;
}

// A panel that fills the screen and takes the pointer over it, shielding what lies below.
GameObject* Panel(GameObject& parent, std::string name, vec4 color, bool active) {
    GameObject* p = MakePanel(parent, std::move(name), color, true);
    p->SetActive(active);
    return p;
}

GameObject* Box(GameObject& parent, std::string name, const UiPlace& place, vec4 color = kBox) {
    return MakeImage(parent, std::move(name), place, color);
}

// A notice that only informs: drawn, but the pointer passes through it.
GameObject* Notice(GameObject& parent, std::string name, const UiPlace& place, std::string text) {
    GameObject* n = MakeImage(parent, std::move(name), place, kBox);
    n->GetComponent<Image>()->raycastTarget = false;
    GameObject* t = Label(*n, n->name() + "Text", At(0.5f, 0.5f, place.size.x - 20.0f, place.size.y - 10.0f), std::move(text), 26);
    t->GetComponent<RectTransform>()->Stretch(8.0f);
    n->SetActive(false);
    return n;
}

// The menu's buttons: the action first, then the click sound, so an action that stops the menu's
// routines never cuts its own click short. Once a level is chosen no button acts (the loading screen
// covers them all; this holds whatever reaches a control).
struct Wiring {
    PickupTruckMainHandler* menu = nullptr;

    GameObject* Button_(GameObject& parent, std::string name, const UiPlace& place, std::string label,
                        std::function<void()> action, vec4 color = kButton, int fontSize = 24) const {
        GameObject* b = MakeButton(parent, std::move(name), place, std::move(label));
        b->GetComponent<Image>()->color = color;
        b->GetComponentInChildren<Text>(true)->fontSize = fontSize;
        b->GetComponentInChildren<Text>(true)->color = color == kButton ? vec4(0.08f, 0.06f, 0.04f, 1.0f) : kLight;
        Ref<PickupTruckMainHandler> m(menu);
        b->GetComponent<Button>()->onClick.AddListener([m, action = std::move(action)] {
            if (PickupTruckMainHandler* h = m.get(); h && h->LevelChosen()) return;
            action();
            if (PickupTruckMainHandler* h = m.get()) h->ClickSound();
        });
        return b;
    }
    // A button of the named-button dispatch, named after its button name.
    GameObject* Named(GameObject& parent, const std::string& name, const UiPlace& place, std::string label,
                      vec4 color = kButton) const {
        Ref<PickupTruckMainHandler> m(menu);
        return Button_(parent, name, place, std::move(label), [m, name] {
            if (PickupTruckMainHandler* h = m.get()) h->OnWhichButtonClick(name);
        }, color);
    }
};

template <class T>
std::function<void()> Call(T* target, void (T::*op)()) {
    Ref<T> r(target);
    return [r, op] {
        if (T* t = r.get()) (t->*op)();
    };
}

template <class T>
std::function<void()> Call(T* target, void (T::*op)(int), int arg) {
    Ref<T> r(target);
    return [r, op, arg] {
        if (T* t = r.get()) (t->*op)(arg);
    };
}

// The trucks when trucks.json cannot be read: the menu stays usable with the first truck alone.
std::vector<TruckData> FallbackTrucks() {
    TruckData t;
    t.name = "Pickup";
    return {t};
}

}  // namespace

void BuildMainScene(Scene& scene) {
    TruckList list = LoadTrucks();
    if (!list.ok()) {
        scene.engine().ReportError("MainScene", list.error);
        list.trucks = FallbackTrucks();
    }
    BuildMainScene(scene, list.trucks);
}

void BuildMainScene(Scene& scene, const std::vector<TruckData>& trucksIn) {
    const std::vector<TruckData> trucks = trucksIn.empty() ? FallbackTrucks() : trucksIn;
    const int truckCount = static_cast<int>(trucks.size());

    // ---- Controllers. The settings come first, so a stored "Off" holds before any sound wakes.
    GameObject* settingsObj = scene.CreateObject("GameSetting");
    auto* settings = settingsObj->AddComponent<GameSetting>();
    GameObject* menuObj = scene.CreateObject("MenuController");
    auto* menu = menuObj->AddComponent<PickupTruckMainHandler>();
    menuObj->AddComponent<Quit>();
    GameObject* garageObj = scene.CreateObject("PickUpTruckSelectionHandler");
    auto* garage = garageObj->AddComponent<PickUpTruckSelectionHandler>();
    GameObject* welcomeObj = scene.CreateObject("PickUpTruckLoading");
    auto* welcome = welcomeObj->AddComponent<PickUpTruckLoading>();
    const Wiring w{menu};

    // ---- The showroom.
    MenuShowroom room = BuildMenuShowroom(scene, trucks, settings->DayColor);
    settings->DirectionalLight = room.sun;
    settings->SkyboxDay = room.skyDay;
    settings->SkyboxNight = room.skyNight;
    settings->RAIN = room.rain;
    for (GameObject* h : room.headlights) settings->HeadLight.emplace_back(h);
    garage->ExplosionEffect = room.effect;
    for (int i = 0; i < truckCount; ++i) {
        garage->AllVehicles.emplace_back(room.trucks[static_cast<size_t>(i)]);
        garage->Pickup_BuyPrice.push_back(trucks[static_cast<size_t>(i)].price);
        garage->AD_ToWatch.push_back(trucks[static_cast<size_t>(i)].requiredAds);
    }

    // ---- Sounds. The click sounds each time its object is switched on; the music plays from its wake.
    GameObject* click = scene.CreateObject("ButtonSound");
    auto* clickSrc = click->AddComponent<AudioSource>();
    clickSrc->clip = PlaySounds::Click();
    clickSrc->volume = SoundMix::kClick;
    clickSrc->playOnAwake = true;
    click->SetActive(false);
    menu->ButtonSound = click;

    BuildMusicPlayer(scene, kMenuSong);

    // ---- The menu's canvas, back to front.
    GameObject* canvas = MakeCanvas(scene, "MenuCanvas", 0);

    // Main panel.
    GameObject* mainpanel = Panel(*canvas, "Mainpanel", vec4(0.03f, 0.05f, 0.08f, 0.35f), true);
    menu->Mainpanel = mainpanel;
    garage->MainPanel = mainpanel;
    Label(*mainpanel, "Title", At(0.5f, 0.80f, 640, 90), "RIDGEBACK", 64, kMark);
    Label(*mainpanel, "Subtitle", At(0.5f, 0.71f, 640, 40), "Offroad pickup trucks", 26);
    w.Button_(*mainpanel, "OnPlayClick", At(0.5f, 0.56f, 300, 76), "PLAY", Call(garage, &PickUpTruckSelectionHandler::OnPlayClick),
              kButton, 34);
    w.Button_(*mainpanel, "OnSettingClick", At(0.5f, 0.44f, 300, 60), "SETTINGS",
              Call(garage, &PickUpTruckSelectionHandler::OnSettingClick), kQuiet);
    w.Named(*mainpanel, "GetFreeCoins_Panel", At(0.5f, 0.34f, 300, 60), "FREE COINS", kQuiet);
    w.Named(*mainpanel, "RateUs", At(0.34f, 0.13f, 170, 54), "RATE US", kQuiet);
    w.Button_(*mainpanel, "Share", At(0.5f, 0.13f, 170, 54), "SHARE", Call(menu, &PickupTruckMainHandler::Share), kQuiet);
    w.Button_(*mainpanel, "PrivacyPolicy", At(0.66f, 0.13f, 170, 54), "PRIVACY",
              Call(menu, &PickupTruckMainHandler::PrivacyPolicy), kQuiet);
    w.Named(*mainpanel, "OnExit", At(0.06f, 0.92f, 120, 54), "EXIT", kQuiet);

    // Garage: truck choices, specifications, price and ad count, buy and play.
    GameObject* garagePanel = Panel(*canvas, "GaragePanel", kClear, false);
    garage->GaragePanel = garagePanel;
    menu->GarageSelectionPanel = garagePanel;
    Label(*garagePanel, "GarageTitle", At(0.5f, 0.86f, 400, 50), "GARAGE", 36, kMark);
    w.Button_(*garagePanel, "OnBackGaragePlayClick", At(0.06f, 0.92f, 120, 54), "BACK",
              Call(garage, &PickUpTruckSelectionHandler::OnBackGaragePlayClick), kQuiet);
    // The truck choices: a column on the left, clear of the banner slot in the lower left corner.
    const float step = std::min(62.0f, 330.0f / static_cast<float>(truckCount));
    for (int i = 0; i < truckCount; ++i) {
        const float y = 600.0f - step * (static_cast<float>(i) + 0.5f);
        w.Button_(*garagePanel, "SelectPickup" + std::to_string(i), At(0.12f, y / 720.0f, 240, step - 6.0f),
                  trucks[static_cast<size_t>(i)].name, Call(garage, &PickUpTruckSelectionHandler::SelectPickup, i), kQuiet,
                  step >= 40.0f ? 20 : 14);
    }
    for (int i = 0; i < truckCount; ++i) {
        const TruckData& t = trucks[static_cast<size_t>(i)];
        GameObject* specs = Box(*garagePanel, "PickupSpecs" + std::to_string(i), At(0.86f, 0.705f, 320, 205));
        specs->GetComponent<Image>()->raycastTarget = false;
        Label(*specs, "SpecName", At(0.5f, 0.86f, 300, 44), t.name, 30, kMark);
        // Top speed and 0-100 km/h as measured on the proving ground (trucks.json "measured", kept true
        // by `ridgeback validate-content`); the design's top speed when no measurement is stored.
        char line[200];
        const float top = t.measured.topSpeedKmh > 0.0f ? t.measured.topSpeedKmh : t.handling.topSpeedKmh;
        char sprint[24] = "-";
        if (t.measured.zeroTo100 > 0.0f) std::snprintf(sprint, sizeof sprint, "%.1f s", static_cast<double>(t.measured.zeroTo100));
        std::snprintf(line, sizeof line, "Top speed  %.0f km/h\n0-100 km/h  %s\nMass  %.0f kg\nTorque  %.0f N m\nWheels  %d",
                      static_cast<double>(top), sprint, static_cast<double>(t.handling.mass),
                      static_cast<double>(t.handling.engineTorque), t.wheelCount);
        Label(*specs, "SpecLines", At(0.5f, 0.30f, 300, 150), line, 22);
        specs->SetActive(i == 4);
        garage->AllVehiclesSpecs.emplace_back(specs);
    }
    GameObject* priceBox = Box(*garagePanel, "PriceBox", At(0.86f, 0.42f, 260, 100));
    priceBox->GetComponent<Image>()->raycastTarget = false;
    Label(*priceBox, "PriceLabel", At(0.3f, 0.72f, 130, 36), "Price", 22);
    garage->PickupPrice_Text = Label(*priceBox, "PickupPrice_Text", At(0.72f, 0.72f, 130, 36), "0", 24, kMark)->GetComponent<Text>();
    Label(*priceBox, "AdsLabel", At(0.3f, 0.28f, 130, 36), "Ads to go", 22);
    garage->AD_ToWatch_Text = Label(*priceBox, "AD_ToWatch_Text", At(0.72f, 0.28f, 130, 36), "0", 24, kMark)->GetComponent<Text>();
    GameObject* buy = w.Button_(*garagePanel, "BuyButton", At(0.86f, 0.27f, 260, 64), "UNLOCK",
                                Call(garage, &PickUpTruckSelectionHandler::OnBuyPickupClick));
    garage->BuyButton = buy;
    GameObject* play = w.Button_(*garagePanel, "PlayButton", At(0.86f, 0.27f, 260, 64), "DRIVE",
                                 Call(garage, &PickUpTruckSelectionHandler::OnGaragePlayClick));
    play->SetActive(false);
    garage->PlayButton = play;

    GameObject* unlock = Panel(*garagePanel, "Unlock_Panel", kDim, false);
    garage->Unlock_Panel = unlock;
    GameObject* unlockBox = Box(*unlock, "UnlockBox", At(0.5f, 0.5f, 560, 300));
    Label(*unlockBox, "UnlockTitle", At(0.5f, 0.82f, 520, 50), "Unlock this truck", 32, kMark);
    w.Button_(*unlockBox, "OnBuyPickup_CoinsClick", At(0.27f, 0.42f, 230, 70), "BUY WITH COINS",
              Call(garage, &PickUpTruckSelectionHandler::OnBuyPickup_CoinsClick), kButton, 20);
    w.Button_(*unlockBox, "VehicleUnlock_AD", At(0.73f, 0.42f, 230, 70), "WATCH AD",
              Call(garage, &PickUpTruckSelectionHandler::VehicleUnlock_AD), kButton, 20);
    w.Button_(*unlockBox, "CloseCondition", At(0.5f, 0.12f, 160, 44), "CLOSE",
              Call(garage, &PickUpTruckSelectionHandler::CloseCondition), kQuiet, 20);
    garage->NoMoneyPopUp = Notice(*garagePanel, "NoMoneyPopUp", At(0.5f, 0.80f, 520, 70), "Not enough coins");
    GameObject* garageLoading = Panel(*garagePanel, "LoadingScreen", vec4(0.02f, 0.02f, 0.03f, 1.0f), false);
    Label(*garageLoading, "LoadingScreenText", At(0.5f, 0.5f, 400, 60), "Loading...", 34);
    garage->LoadingScreen = garageLoading;

    // Mode selection, with each mode's completed levels.
    GameObject* modes = Panel(*canvas, "ModeSelectionPanel", vec4(0.03f, 0.05f, 0.08f, 0.55f), false);
    menu->ModeSelectionPanel = modes;
    garage->ModeSelectionPanel = modes;
    Label(*modes, "ModeTitle", At(0.5f, 0.86f, 600, 56), "CHOOSE A MODE", 38, kMark);
    w.Named(*modes, "BackButton", At(0.06f, 0.92f, 120, 54), "BACK", kQuiet);
    const char* modeNames[4] = {"TRACKS", "STUNT", "SPLINE ROAD", "PARKING"};
    Ref<Text>* modeTexts[4] = {&menu->TrackModLevelsT, &menu->StuntModeLevelsT, &menu->RoadModLevelsT,
                               &menu->ParkingModeLevelsT};
    const char* modeTextNames[4] = {"TrackModLevelsT", "StuntModeLevelsT", "RoadModLevelsT", "ParkingModeLevelsT"};
    for (int m = 0; m < 4; ++m) {
        const float x = 0.2f + 0.2f * static_cast<float>(m);
        GameObject* b = w.Button_(*modes, "OnModeSelection" + std::to_string(m + 1), At(x, 0.52f, 220, 170), modeNames[m],
                                  Call(menu, &PickupTruckMainHandler::OnModeSelection, m + 1), kButton, 26);
        b->GetComponentInChildren<Text>(true)->GetComponent<RectTransform>()->Place(vec2(0.5f, 0.65f), vec2(210, 50));
        Label(*b, "CompletedLabel", At(0.5f, 0.30f, 200, 30), "completed", 18, vec4(0.08f, 0.06f, 0.04f, 1.0f));
        *modeTexts[m] = Label(*b, modeTextNames[m], At(0.5f, 0.14f, 200, 34), "0", 26, vec4(0.08f, 0.06f, 0.04f, 1.0f))
                            ->GetComponent<Text>();
    }

    // The level panels: ten buttons each, locked as placed, with their padlock and completed mark.
    struct ModePanel {
        const char* panel;
        const char* title;
        const char* prefix;
        Ref<GameObject>* field;
        std::vector<Ref<Button>>* buttons;
        void (PickupTruckMainHandler::*op)(int);
    };
    const ModePanel panels[4] = {
        {"LevelTracksPanel", "TRACKS", "Lev", &menu->LevelTracksPanel, &menu->LevelButtonTracks, &PickupTruckMainHandler::Lev},
        {"LevelStuntPanel", "STUNT", "StuntLev", &menu->LevelStuntPanel, &menu->LevelButtonStunt,
         &PickupTruckMainHandler::StuntLev},
        {"LevelSplinePanel", "SPLINE ROAD", "SplineRoadLev", &menu->LevelSplinePanel, &menu->LevelButtonSpline,
         &PickupTruckMainHandler::SplineRoadLev},
        {"LevelParkingPanel", "PARKING", "Parkinge_Lev", &menu->LevelParkingPanel, &menu->LevelButton_Parking,
         &PickupTruckMainHandler::Parkinge_Lev},
    };
    for (const ModePanel& mp : panels) {
        GameObject* p = Panel(*canvas, mp.panel, vec4(0.03f, 0.05f, 0.08f, 0.6f), false);
        *mp.field = p;
        Label(*p, "LevelTitle", At(0.5f, 0.86f, 600, 56), mp.title, 38, kMark);
        w.Named(*p, "BackButton", At(0.06f, 0.92f, 120, 54), "BACK", kQuiet);
        for (int i = 0; i < kMenuLevelButtons; ++i) {
            const float x = 0.30f + 0.10f * static_cast<float>(i % 5);
            const float y = i < 5 ? 0.62f : 0.40f;
            GameObject* b = w.Button_(*p, mp.prefix + std::to_string(i + 1), At(x, y, 120, 110), std::to_string(i + 1),
                                      Call(menu, mp.op, i + 1), kButton, 36);
            auto* button = b->GetComponent<Button>();
            button->SetInteractable(false);
            // Opaque: the level's number under a see-through cover read as a smudge behind "LOCKED".
            GameObject* lock = MakeImage(*b, "LockImage", At(0.5f, 0.5f, 108, 98), vec4(0.12f, 0.12f, 0.14f, 1.0f));
            lock->GetComponent<Image>()->raycastTarget = false;
            Label(*lock, "LockText", At(0.5f, 0.5f, 110, 40), "LOCKED", 18);
            GameObject* stars = MakeImage(*b, "ShineStars", At(0.5f, 0.95f, 90, 18), kMark);
            stars->GetComponent<Image>()->raycastTarget = false;
            stars->SetActive(false);
            mp.buttons->emplace_back(button);
        }
    }
    // Mode selection's banner (slot 2) stays up behind the level panels too; the greeting's own
    // showing of that slot must not take it away from them.
    welcome->SlotTwoScreens = {modes, menu->LevelTracksPanel, menu->LevelStuntPanel, menu->LevelSplinePanel,
                               menu->LevelParkingPanel};

    // Settings: sound, quality, weather, music volume, privacy, back.
    GameObject* settingPanel = Panel(*canvas, "SettingPanel", vec4(0.03f, 0.05f, 0.08f, 0.85f), false);
    menu->SettingPanel = settingPanel;
    garage->SettingPanel = settingPanel;
    Label(*settingPanel, "SettingsTitle", At(0.5f, 0.88f, 600, 56), "SETTINGS", 38, kMark);
    w.Named(*settingPanel, "BackFromSettings", At(0.06f, 0.92f, 120, 54), "BACK", kQuiet);
    auto choice = [&](const std::string& name, float x, float y, const std::string& label, std::function<void()> action,
                      const std::string& markName, std::vector<Ref<GameObject>>& marks) {
        GameObject* b = w.Button_(*settingPanel, name, At(x, y, 170, 56), label, std::move(action), kQuiet, 22);
        GameObject* mark = MakeImage(*b, markName, At(0.5f, 0.0f, 160, 8), kMark);
        mark->GetComponent<Image>()->raycastTarget = false;
        mark->SetActive(false);
        marks.emplace_back(mark);
    };
    Label(*settingPanel, "SoundLabel", At(0.22f, 0.70f, 220, 44), "Sound", 28);
    choice("SoundOn", 0.42f, 0.70f, "ON", Call(settings, &GameSetting::SoundOn), "HighLightSound0", settings->HighLightSound);
    choice("SoundOff", 0.57f, 0.70f, "OFF", Call(settings, &GameSetting::SoundOff), "HighLightSound1", settings->HighLightSound);
    // The best run's ghost in level runs, on the sound row's free end.
    auto* ghosts = settingsObj->AddComponent<GhostSetting>();
    choice("GhostsOn", 0.72f, 0.70f, "GHOST ON", Call(ghosts, &GhostSetting::GhostsOn), "HighLightGhost0", ghosts->HighLightGhost);
    choice("GhostsOff", 0.87f, 0.70f, "GHOST OFF", Call(ghosts, &GhostSetting::GhostsOff), "HighLightGhost1", ghosts->HighLightGhost);
    Label(*settingPanel, "QualityLabel", At(0.22f, 0.56f, 220, 44), "Graphics", 28);
    const char* qualityNames[3] = {"LOW", "MEDIUM", "HIGH"};
    for (int q = 0; q < 3; ++q)
        choice("QualitySetting" + std::to_string(q), 0.42f + 0.15f * static_cast<float>(q), 0.56f, qualityNames[q],
               Call(settings, &GameSetting::QualitySetting, q), "HighLightQuality" + std::to_string(q),
               settings->HighLightQuality);
    Label(*settingPanel, "WeatherLabel", At(0.22f, 0.42f, 220, 44), "Weather", 28);
    const char* weatherNames[3] = {"DAY", "NIGHT", "RAIN"};
    for (int q = 0; q < 3; ++q)
        choice("WeatherAffect" + std::to_string(q), 0.42f + 0.15f * static_cast<float>(q), 0.42f, weatherNames[q],
               Call(settings, &GameSetting::WeatherAffect, q), "HighLightWeather" + std::to_string(q),
               settings->HighLightWeather);
    Label(*settingPanel, "VolumeLabel", At(0.22f, 0.29f, 220, 44), "Music", 28);
    const float startVolume = [] {
        if (SoundManager* live = SoundManager::SoundManagerInstance.get())
            if (auto* src = live->GetComponent<AudioSource>()) return src->volume;
        return StoredVolumes::Music();
    }();
    GameObject* volume = MakeSlider(*settingPanel, "Volume", At(0.57f, 0.29f, 470, 30), 0.0f, 1.0f, startVolume);
    volume->GetComponent<Slider>()->onValueChanged.AddListener([](float v) {
        if (SoundManager* live = SoundManager::SoundManagerInstance.get()) live->Volume(v);
    });
    GameObject* privacy = MakeButton(*settingPanel, "PrivacyPolicyBtn", At(0.5f, 0.14f, 300, 56), "Privacy Policy",
                                     "PrivacyPolicyBtnText");
    privacy->GetComponent<Image>()->color = kQuiet;
    privacy->GetComponentInChildren<Text>(true)->color = kLight;
    // Labels itself and opens the privacy page or the privacy options, by the consent status.
    privacy->AddComponent<PrivacyHandler>();

    // The coin balance, above the panels it belongs to and below every pop-up.
    GameObject* coins = Box(*canvas, "CoinsBar", At(0.90f, 0.93f, 220, 50), vec4(0.0f, 0.0f, 0.0f, 0.5f));
    coins->GetComponent<Image>()->raycastTarget = false;
    Label(*coins, "CoinsIcon", At(0.14f, 0.5f, 40, 40), "$", 28, kMark);
    garage->TotalGameCoins = Label(*coins, "TotalGameCoins", At(0.58f, 0.5f, 170, 44), "0", 28, kMark)->GetComponent<Text>();

    // Pop-ups.
    GameObject* video = Panel(*canvas, "VideoAdPopUp", kDim, false);
    menu->VideoAdPopUp = video;
    GameObject* videoBox = Box(*video, "VideoAdBox", At(0.5f, 0.5f, 560, 280));
    Label(*videoBox, "VideoAdText", At(0.5f, 0.72f, 520, 90), "Watch a short video\nand get 500 coins!", 30);
    {
        Ref<GameObject> popup(video);
        Ref<PickupTruckMainHandler> m(menu);
        w.Button_(*videoBox, "WatchVideoAd", At(0.5f, 0.32f, 240, 64), "WATCH", [m, popup] {
            if (PickupTruckMainHandler* h = m.get()) h->OnWhichButtonClick("WatchVideoAd");
            if (GameObject* p = popup.get()) p->SetActive(false);
        });
        // The pop-up's close control hides it directly.
        w.Button_(*videoBox, "CloseVideoAdPopUp", At(0.93f, 0.9f, 56, 48), "X", [popup] {
            if (GameObject* p = popup.get()) p->SetActive(false);
        }, kQuiet);
    }

    GameObject* exitPanel = Panel(*canvas, "ExitPanel", kDim, false);
    menu->ExitPanel = exitPanel;
    GameObject* exitBox = Box(*exitPanel, "ExitBox", At(0.5f, 0.5f, 520, 240));
    Label(*exitBox, "ExitText", At(0.5f, 0.72f, 480, 60), "Do you really want to quit?", 30);
    w.Named(*exitBox, "Yes", At(0.28f, 0.26f, 180, 60), "YES");
    w.Named(*exitBox, "No", At(0.72f, 0.26f, 180, 60), "NO", kQuiet);

    GameObject* offer = Panel(*canvas, "Rewarded_IntersPopUp", kDim, false);
    menu->Rewarded_IntersPopUp = offer;
    GameObject* offerBox = Box(*offer, "OfferBox", At(0.5f, 0.5f, 560, 300));
    Label(*offerBox, "OfferText", At(0.5f, 0.80f, 520, 80), "Free 500 coins!\nA short ad starts in", 28);
    menu->CountDownTextR = Label(*offerBox, "CountDownTextR", At(0.5f, 0.48f, 200, 80), "05", 60, kMark)->GetComponent<Text>();
    w.Named(*offerBox, "SkipRewardedInter", At(0.5f, 0.14f, 220, 56), "NO, THANKS", kQuiet);

    menu->CongoPopUp = Notice(*canvas, "CongoPopUp", At(0.5f, 0.72f, 560, 80), "Congratulations! +500 coins");
    menu->ShareNotice = Notice(*canvas, "ShareNotice", At(0.5f, 0.08f, 560, 60), "Link copied to the clipboard");

    GameObject* loading = Panel(*canvas, "Loading", vec4(0.02f, 0.02f, 0.03f, 1.0f), false);
    Label(*loading, "LoadingText", At(0.5f, 0.5f, 400, 60), "Loading...", 34);
    menu->Loading = loading;

    // House ads: an icon on the main panel, a rectangle on mode selection, and the full-screen one
    // that the mode choice after a level run may show, above every menu.
    BuildCPBannerAd(*mainpanel, CPBannerAd::BannerAdType::Icon, At(0.84f, 0.56f, 0, 0), "CPBannerIcon");
    BuildCPBannerAd(*modes, CPBannerAd::BannerAdType::Rect, At(0.5f, 0.2f, 0, 0), "CPBannerRect");
    GameObject* promoCanvas = MakeCanvas(scene, "CrossPromoCanvas", 1000);
    menu->_cppopUpAd = BuildCPInterstitialAd(*promoCanvas);

    // The greeting of the first menu of a process: it informs and never takes the pointer, and it
    // sits in the strip under the bottom row of buttons, where it covers none of the menus' buttons.
    GameObject* greet = Notice(*canvas, "WelcomS", At(0.5f, 0.015f, 520, 50), "Welcome to Ridgeback!");
    welcome->WelcomS = greet;

    BuildLevelTileTimes(scene, *menu);
    BuildDesktopSettings(scene, *settingPanel);
    BuildControlsScreen(scene, *settingPanel, menu);
}

}  // namespace rb::game
