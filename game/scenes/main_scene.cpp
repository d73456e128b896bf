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
#include "game/scenes/ui_style.h"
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

using ui::Around;
// Anchors the screens' groups hang from, so a group keeps its spacing on any aspect ratio.
const vec2 kMiddle{0.5f, 0.5f};
const vec2 kTopLeft{0.0f, 1.0f};
const vec2 kLeft{0.0f, 0.5f};
const vec2 kBottom{0.5f, 0.0f};
// The back (or exit) button of every menu screen: the top-left corner, inside the margin.
const UiPlace kCornerButton = Around(kTopLeft, vec2(ui::kMargin + 60.0f, -(ui::kMargin + 24.0f)), vec2(120, 48));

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
    GameObject* b = MakeImage(parent, std::move(name), place, color);
    ui::Round(b, ui::kRadius);
    return b;
}

// A notice that only informs: drawn, but the pointer passes through it.
GameObject* Notice(GameObject& parent, std::string name, const UiPlace& place, std::string text) {
    GameObject* n = MakeImage(parent, std::move(name), place, kBox);
    n->GetComponent<Image>()->raycastTarget = false;
    ui::Round(n, ui::kRadius);
    GameObject* t = Label(*n, n->name() + "Text", At(0.5f, 0.5f, place.size.x - 20.0f, place.size.y - 10.0f), std::move(text),
                          ui::kTextButton);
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
                        std::function<void()> action, vec4 color = kButton, int fontSize = ui::kTextButton) const {
        GameObject* b = MakeButton(parent, std::move(name), place, std::move(label));
        b->GetComponent<Image>()->color = color;
        ui::Round(b);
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
    // The showroom truck is the picture of this screen: the title above it, the actions in a column
    // on the left, the small ones in a row under it.
    Label(*mainpanel, "Title", ui::Centred(640, 620, 640, 80), "RIDGEBACK", ui::kTextHero, kMark);
    Label(*mainpanel, "Subtitle", ui::Centred(640, 564, 640, 32), "Offroad pickup trucks", ui::kTextButton);
    const float column = ui::kMargin + 140.0f;
    w.Button_(*mainpanel, "OnPlayClick", Around(kLeft, vec2(column, 72), vec2(280, 72)), "PLAY",
              Call(garage, &PickUpTruckSelectionHandler::OnPlayClick), kButton, ui::kTextHeading);
    w.Button_(*mainpanel, "OnSettingClick", Around(kLeft, vec2(column, -8), vec2(280, 56)), "SETTINGS",
              Call(garage, &PickUpTruckSelectionHandler::OnSettingClick), kQuiet);
    w.Named(*mainpanel, "GetFreeCoins_Panel", Around(kLeft, vec2(column, -80), vec2(280, 56)), "FREE COINS", kQuiet);
    const float small = 160.0f;
    w.Named(*mainpanel, "RateUs", Around(kBottom, vec2(ui::RowOffset(0, 3, small), 104), vec2(small, 48)), "RATE US", kQuiet);
    w.Button_(*mainpanel, "Share", Around(kBottom, vec2(ui::RowOffset(1, 3, small), 104), vec2(small, 48)), "SHARE",
              Call(menu, &PickupTruckMainHandler::Share), kQuiet);
    w.Button_(*mainpanel, "PrivacyPolicy", Around(kBottom, vec2(ui::RowOffset(2, 3, small), 104), vec2(small, 48)), "PRIVACY",
              Call(menu, &PickupTruckMainHandler::PrivacyPolicy), kQuiet);
    w.Named(*mainpanel, "OnExit", kCornerButton, "EXIT", kQuiet);

    // Garage: truck choices, specifications, price and ad count, buy and play.
    GameObject* garagePanel = Panel(*canvas, "GaragePanel", kClear, false);
    garage->GaragePanel = garagePanel;
    menu->GarageSelectionPanel = garagePanel;
    Label(*garagePanel, "GarageTitle", ui::Centred(640, 628, 400, 56), "GARAGE", ui::kTextTitle, kMark);
    w.Button_(*garagePanel, "OnBackGaragePlayClick", kCornerButton, "BACK",
              Call(garage, &PickUpTruckSelectionHandler::OnBackGaragePlayClick), kQuiet);
    // The truck choices: a column on the left, clear of the banner slot in the lower left corner.
    // From under the back button down to the slot's top (y 250 of the reference screen).
    const float step = std::min(56.0f, 336.0f / static_cast<float>(truckCount));
    const float chooserX = ui::kMargin + 120.0f;
    for (int i = 0; i < truckCount; ++i) {
        const float y = 240.0f - step * (static_cast<float>(i) + 0.5f);  // from the screen's middle
        w.Button_(*garagePanel, "SelectPickup" + std::to_string(i), Around(kLeft, vec2(chooserX, y), vec2(240, step - ui::kGrid)),
                  trucks[static_cast<size_t>(i)].name, Call(garage, &PickUpTruckSelectionHandler::SelectPickup, i), kQuiet,
                  step >= 40.0f ? ui::kTextBody : ui::kTextCaption);
    }
    // The truck's card, its price and the action in a column at the right edge, clear of the truck.
    const vec2 kRight{1.0f, 0.5f};
    const float cardX = -(ui::kMargin + 150.0f);
    for (int i = 0; i < truckCount; ++i) {
        const TruckData& t = trucks[static_cast<size_t>(i)];
        GameObject* specs = Box(*garagePanel, "PickupSpecs" + std::to_string(i), Around(kRight, vec2(cardX, 136), vec2(300, 200)));
        specs->GetComponent<Image>()->raycastTarget = false;
        Label(*specs, "SpecName", Around(vec2(0.5f, 1.0f), vec2(0, -32), vec2(276, 40)), t.name, ui::kTextHeading, kMark);
        // Top speed and 0-100 km/h as measured on the proving ground (trucks.json "measured", kept true
        // by `ridgeback validate-content`); the design's top speed when no measurement is stored.
        char line[200];
        const float top = t.measured.topSpeedKmh > 0.0f ? t.measured.topSpeedKmh : t.handling.topSpeedKmh;
        char sprint[24] = "-";
        if (t.measured.zeroTo100 > 0.0f) std::snprintf(sprint, sizeof sprint, "%.1f s", static_cast<double>(t.measured.zeroTo100));
        std::snprintf(line, sizeof line, "Top speed  %.0f km/h\n0-100 km/h  %s\nMass  %.0f kg\nTorque  %.0f N m\nWheels  %d",
                      static_cast<double>(top), sprint, static_cast<double>(t.handling.mass),
                      static_cast<double>(t.handling.engineTorque), t.wheelCount);
        Label(*specs, "SpecLines", Around(vec2(0.5f, 0.0f), vec2(0, 72), vec2(276, 128)), line, ui::kTextBody);
        specs->SetActive(i == 4);
        garage->AllVehiclesSpecs.emplace_back(specs);
    }
    GameObject* priceBox = Box(*garagePanel, "PriceBox", Around(kRight, vec2(cardX, -32), vec2(300, 104)));
    priceBox->GetComponent<Image>()->raycastTarget = false;
    // Captions flush left and values flush right in one card-wide row each: they never run together.
    auto row = [&](const char* caption, const char* captionText, const char* value, float y) {
        Label(*priceBox, caption, Around(vec2(0.5f, 0.5f), vec2(0, y), vec2(268, 36)), captionText, ui::kTextBody)
            ->GetComponent<Text>()->alignment = TextAnchor::MiddleLeft;
        Text* t = Label(*priceBox, value, Around(vec2(0.5f, 0.5f), vec2(0, y), vec2(268, 36)), "0", ui::kTextButton, kMark)
                      ->GetComponent<Text>();
        t->alignment = TextAnchor::MiddleRight;
        return t;
    };
    garage->PickupPrice_Text = row("PriceLabel", "Price", "PickupPrice_Text", 22);
    garage->AD_ToWatch_Text = row("AdsLabel", "Ads to go", "AD_ToWatch_Text", -22);
    GameObject* buy = w.Button_(*garagePanel, "BuyButton", Around(kRight, vec2(cardX, -132), vec2(300, 64)), "UNLOCK",
                                Call(garage, &PickUpTruckSelectionHandler::OnBuyPickupClick));
    garage->BuyButton = buy;
    GameObject* play = w.Button_(*garagePanel, "PlayButton", Around(kRight, vec2(cardX, -132), vec2(300, 64)), "DRIVE",
                                 Call(garage, &PickUpTruckSelectionHandler::OnGaragePlayClick));
    play->SetActive(false);
    garage->PlayButton = play;

    GameObject* unlock = Panel(*garagePanel, "Unlock_Panel", kDim, false);
    garage->Unlock_Panel = unlock;
    GameObject* unlockBox = Box(*unlock, "UnlockBox", Around(kMiddle, vec2(0), vec2(560, 288)));
    Label(*unlockBox, "UnlockTitle", Around(kMiddle, vec2(0, 88), vec2(520, 48)), "Unlock this truck", ui::kTextHeading, kMark);
    w.Button_(*unlockBox, "OnBuyPickup_CoinsClick", Around(kMiddle, vec2(ui::RowOffset(0, 2, 240), 8), vec2(240, 64)),
              "BUY WITH COINS", Call(garage, &PickUpTruckSelectionHandler::OnBuyPickup_CoinsClick), kButton, ui::kTextBody);
    w.Button_(*unlockBox, "VehicleUnlock_AD", Around(kMiddle, vec2(ui::RowOffset(1, 2, 240), 8), vec2(240, 64)), "WATCH AD",
              Call(garage, &PickUpTruckSelectionHandler::VehicleUnlock_AD), kButton, ui::kTextBody);
    w.Button_(*unlockBox, "CloseCondition", Around(kMiddle, vec2(0, -96), vec2(160, 48)), "CLOSE",
              Call(garage, &PickUpTruckSelectionHandler::CloseCondition), kQuiet, ui::kTextBody);
    garage->NoMoneyPopUp = Notice(*garagePanel, "NoMoneyPopUp", ui::Centred(640, 560, 520, 64), "Not enough coins");
    GameObject* garageLoading = Panel(*garagePanel, "LoadingScreen", vec4(0.02f, 0.02f, 0.03f, 1.0f), false);
    Label(*garageLoading, "LoadingScreenText", Around(kMiddle, vec2(0), vec2(400, 56)), "Loading...", ui::kTextHeading);
    garage->LoadingScreen = garageLoading;

    // Mode selection, with each mode's completed levels.
    GameObject* modes = Panel(*canvas, "ModeSelectionPanel", vec4(0.03f, 0.05f, 0.08f, 0.55f), false);
    menu->ModeSelectionPanel = modes;
    garage->ModeSelectionPanel = modes;
    Label(*modes, "ModeTitle", ui::Centred(640, 628, 600, 56), "CHOOSE A MODE", ui::kTextTitle, kMark);
    w.Named(*modes, "BackButton", kCornerButton, "BACK", kQuiet);
    const char* modeNames[4] = {"TRACKS", "STUNT", "SPLINE ROAD", "PARKING"};
    Ref<Text>* modeTexts[4] = {&menu->TrackModLevelsT, &menu->StuntModeLevelsT, &menu->RoadModLevelsT,
                               &menu->ParkingModeLevelsT};
    const char* modeTextNames[4] = {"TrackModLevelsT", "StuntModeLevelsT", "RoadModLevelsT", "ParkingModeLevelsT"};
    for (int m = 0; m < 4; ++m) {
        GameObject* b = w.Button_(*modes, "OnModeSelection" + std::to_string(m + 1),
                                  Around(kMiddle, vec2(ui::RowOffset(m, 4, 240, 24), 24), vec2(240, 176)), modeNames[m],
                                  Call(menu, &PickupTruckMainHandler::OnModeSelection, m + 1), kButton, ui::kTextButton);
        b->GetComponentInChildren<Text>(true)->GetComponent<RectTransform>()->Place(vec2(0.5f, 0.5f), vec2(224, 40), vec2(0, 40));
        Label(*b, "CompletedLabel", Around(kMiddle, vec2(0, -16), vec2(224, 24)), "completed", ui::kTextCaption, ui::kInk);
        *modeTexts[m] = Label(*b, modeTextNames[m], Around(kMiddle, vec2(0, -48), vec2(224, 40)), "0", ui::kTextHeading, ui::kInk)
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
        Label(*p, "LevelTitle", ui::Centred(640, 628, 600, 56), mp.title, ui::kTextTitle, kMark);
        w.Named(*p, "BackButton", kCornerButton, "BACK", kQuiet);
        for (int i = 0; i < kMenuLevelButtons; ++i) {
            const vec2 at(ui::RowOffset(i % 5, 5, 120), i < 5 ? 88.0f : -40.0f);
            GameObject* b = w.Button_(*p, mp.prefix + std::to_string(i + 1), Around(kMiddle, at, vec2(120, 112)),
                                      std::to_string(i + 1), Call(menu, mp.op, i + 1), kButton, ui::kTextTitle);
            auto* button = b->GetComponent<Button>();
            button->SetInteractable(false);
            // Opaque: the level's number under a see-through cover read as a smudge behind "LOCKED".
            GameObject* lock = MakeImage(*b, "LockImage", At(0.5f, 0.5f, 112, 104), vec4(0.12f, 0.12f, 0.14f, 1.0f));
            lock->GetComponent<Image>()->raycastTarget = false;
            ui::Round(lock, ui::kButtonRadius - 2.0f);
            Label(*lock, "LockText", At(0.5f, 0.5f, 104, 40), "LOCKED", ui::kTextCaption);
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
    // Rows of a caption column and a choices column, a fixed step apart, all hanging from
    // the screen's middle and clear of the banner slot in the lower left corner.
    Label(*settingPanel, "SettingsTitle", ui::Centred(640, 628, 600, 56), "SETTINGS", ui::kTextTitle, kMark);
    w.Named(*settingPanel, "BackFromSettings", kCornerButton, "BACK", kQuiet);
    constexpr float kChoiceW = 160.0f, kChoicesX = ui::kSettingsChoicesX, kCaptionX = ui::kSettingsCaptionX;
    auto rowY = [](int row) { return ui::SettingsRowY(row); };
    auto choiceX = [&](int i) { return kChoicesX + ui::RowOffset(i, 3, kChoiceW); };
    auto caption = [&](const std::string& name, int row, const std::string& text) {
        Label(*settingPanel, name, Around(kMiddle, vec2(kCaptionX, rowY(row)), vec2(240, 40)), text, ui::kTextButton)
            ->GetComponent<Text>()->alignment = TextAnchor::MiddleRight;
    };
    auto choice = [&](const std::string& name, int i, int row, const std::string& label, std::function<void()> action,
                      const std::string& markName, std::vector<Ref<GameObject>>& marks) {
        GameObject* b = w.Button_(*settingPanel, name, Around(kMiddle, vec2(choiceX(i), rowY(row)), vec2(kChoiceW, 48)), label,
                                  std::move(action), kQuiet, ui::kTextBody);
        GameObject* mark = MakeImage(*b, markName, Around(vec2(0.5f, 0.0f), vec2(0, 4), vec2(kChoiceW - 16, 4)), kMark);
        mark->GetComponent<Image>()->raycastTarget = false;
        mark->SetActive(false);
        marks.emplace_back(mark);
    };
    caption("SoundLabel", 0, "Sound");
    choice("SoundOn", 0, 0, "ON", Call(settings, &GameSetting::SoundOn), "HighLightSound0", settings->HighLightSound);
    choice("SoundOff", 1, 0, "OFF", Call(settings, &GameSetting::SoundOff), "HighLightSound1", settings->HighLightSound);
    // The best run's ghost in level runs, on the last row, under the on-screen controls.
    auto* ghosts = settingsObj->AddComponent<GhostSetting>();
    caption("GhostLabel", 6, "Ghost car");
    choice("GhostsOn", 0, 6, "GHOST ON", Call(ghosts, &GhostSetting::GhostsOn), "HighLightGhost0", ghosts->HighLightGhost);
    choice("GhostsOff", 1, 6, "GHOST OFF", Call(ghosts, &GhostSetting::GhostsOff), "HighLightGhost1", ghosts->HighLightGhost);
    caption("QualityLabel", 1, "Graphics");
    const char* qualityNames[3] = {"LOW", "MEDIUM", "HIGH"};
    for (int q = 0; q < 3; ++q)
        choice("QualitySetting" + std::to_string(q), q, 1, qualityNames[q], Call(settings, &GameSetting::QualitySetting, q),
               "HighLightQuality" + std::to_string(q), settings->HighLightQuality);
    caption("WeatherLabel", 2, "Weather");
    const char* weatherNames[3] = {"DAY", "NIGHT", "RAIN"};
    for (int q = 0; q < 3; ++q)
        choice("WeatherAffect" + std::to_string(q), q, 2, weatherNames[q], Call(settings, &GameSetting::WeatherAffect, q),
               "HighLightWeather" + std::to_string(q), settings->HighLightWeather);
    caption("VolumeLabel", 3, "Music");
    const float startVolume = [] {
        if (SoundManager* live = SoundManager::SoundManagerInstance.get())
            if (auto* src = live->GetComponent<AudioSource>()) return src->volume;
        return StoredVolumes::Music();
    }();
    // The slider leaves the row's right end to its value (the desktop settings write it there).
    GameObject* volume = MakeSlider(*settingPanel, "Volume", Around(kMiddle, vec2(kChoicesX - 40.0f, rowY(3)), vec2(432, 24)),
                                    0.0f, 1.0f, startVolume);
    volume->GetComponent<Slider>()->fillColor = kButton;
    volume->GetComponent<Slider>()->onValueChanged.AddListener([](float v) {
        if (SoundManager* live = SoundManager::SoundManagerInstance.get()) live->Volume(v);
    });
    GameObject* privacy = MakeButton(*settingPanel, "PrivacyPolicyBtn", Around(kMiddle, vec2(0, -192), vec2(280, 48)),
                                     "Privacy Policy", "PrivacyPolicyBtnText");
    privacy->GetComponent<Image>()->color = kQuiet;
    ui::Round(privacy);
    privacy->GetComponentInChildren<Text>(true)->color = kLight;
    privacy->GetComponentInChildren<Text>(true)->fontSize = ui::kTextBody;
    // Labels itself and opens the privacy page or the privacy options, by the consent status.
    privacy->AddComponent<PrivacyHandler>();

    // The coin balance, above the panels it belongs to and below every pop-up.
    GameObject* coins = Box(*canvas, "CoinsBar", Around(vec2(1.0f, 1.0f), vec2(-(ui::kMargin + 100.0f), -(ui::kMargin + 24.0f)), vec2(200, 48)),
                            vec4(0.0f, 0.0f, 0.0f, 0.5f));
    coins->GetComponent<Image>()->raycastTarget = false;
    Label(*coins, "CoinsIcon", Around(vec2(0.0f, 0.5f), vec2(28, 0), vec2(32, 40)), "$", ui::kTextButton, kMark);
    garage->TotalGameCoins = Label(*coins, "TotalGameCoins", Around(vec2(0.0f, 0.5f), vec2(116, 0), vec2(136, 40)), "0",
                                   ui::kTextButton, kMark)->GetComponent<Text>();

    // Pop-ups.
    GameObject* video = Panel(*canvas, "VideoAdPopUp", kDim, false);
    menu->VideoAdPopUp = video;
    GameObject* videoBox = Box(*video, "VideoAdBox", At(0.5f, 0.5f, 560, 280));
    Label(*videoBox, "VideoAdText", At(0.5f, 0.72f, 520, 90), "Watch a short video\nand get 500 coins!", ui::kTextHeading);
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
    Label(*exitBox, "ExitText", Around(kMiddle, vec2(0, 48), vec2(480, 56)), "Do you really want to quit?", ui::kTextButton);
    w.Named(*exitBox, "Yes", Around(kMiddle, vec2(ui::RowOffset(0, 2, 180, 32), -56), vec2(180, 56)), "YES");
    w.Named(*exitBox, "No", Around(kMiddle, vec2(ui::RowOffset(1, 2, 180, 32), -56), vec2(180, 56)), "NO", kQuiet);

    GameObject* offer = Panel(*canvas, "Rewarded_IntersPopUp", kDim, false);
    menu->Rewarded_IntersPopUp = offer;
    GameObject* offerBox = Box(*offer, "OfferBox", At(0.5f, 0.5f, 560, 300));
    Label(*offerBox, "OfferText", At(0.5f, 0.80f, 520, 80), "Free 500 coins!\nA short ad starts in", ui::kTextButton);
    menu->CountDownTextR = Label(*offerBox, "CountDownTextR", At(0.5f, 0.48f, 200, 80), "05", ui::kTextHero, kMark)->GetComponent<Text>();
    w.Named(*offerBox, "SkipRewardedInter", Around(kMiddle, vec2(0, -104), vec2(220, 56)), "NO, THANKS", kQuiet);

    menu->CongoPopUp = Notice(*canvas, "CongoPopUp", At(0.5f, 0.72f, 560, 80), "Congratulations! +500 coins");
    menu->ShareNotice = Notice(*canvas, "ShareNotice", Around(kBottom, vec2(0, 32), vec2(560, 48)), "Link copied to the clipboard");

    GameObject* loading = Panel(*canvas, "Loading", vec4(0.02f, 0.02f, 0.03f, 1.0f), false);
    Label(*loading, "LoadingText", At(0.5f, 0.5f, 400, 60), "Loading...", ui::kTextHeading);
    menu->Loading = loading;

    // House ads: an icon on the main panel, a rectangle on mode selection, and the full-screen one
    // that the mode choice after a level run may show, above every menu.
    BuildCPBannerAd(*mainpanel, CPBannerAd::BannerAdType::Icon, At(0.84f, 0.56f, 0, 0), "CPBannerIcon");
    BuildCPBannerAd(*modes, CPBannerAd::BannerAdType::Rect, Around(kMiddle, vec2(0, -152), vec2(0)), "CPBannerRect");
    GameObject* promoCanvas = MakeCanvas(scene, "CrossPromoCanvas", 1000);
    menu->_cppopUpAd = BuildCPInterstitialAd(*promoCanvas);

    // The greeting of the first menu of a process: it informs and never takes the pointer, and it
    // sits in the strip along the bottom edge, where it covers none of the menus' buttons.
    GameObject* greet = Notice(*canvas, "WelcomS", Around(kBottom, vec2(0, 32), vec2(520, 48)), "Welcome to Ridgeback!");
    welcome->WelcomS = greet;

    BuildLevelTileTimes(scene, *menu);
    BuildDesktopSettings(scene, *settingPanel);
    BuildControlsScreen(scene, *settingPanel, menu);
}

}  // namespace rb::game
