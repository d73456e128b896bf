/*
 * Builds the screen on which the player changes the keys: a button on the settings panel opens a
 * second panel with a row for each input action. The widgets hold no logic; their clicks go
 * through Refs to the ControlsScreen component and, for the level check and the click sound, to
 * the menu. In return the builder gives the component its panel, the key labels and the hint, so
 * that it can change them later. Rows and rebind calls go by the action's enum value while
 * KeyTexts is filled in list order, so the two agree only as long as InputActions() lists the
 * actions in enum order.
 */
#include "game/scenes/controls_screen_builder.h"

#include <functional>

#include "engine/input/key_bindings.h"
#include "engine/ui/ui_factory.h"
#include "game/scenes/ui_style.h"
#include "game/menu/controls_screen.h"
#include "game/menu/pickup_truck_main_handler.h"

namespace rb::game {

namespace {
const glm::vec4 kQuiet{0.30f, 0.34f, 0.40f, 1.0f};
const glm::vec4 kKey{0.22f, 0.26f, 0.32f, 1.0f};
const glm::vec4 kMark{1.0f, 0.86f, 0.20f, 1.0f};
const glm::vec4 kLight{0.95f, 0.95f, 0.95f, 1.0f};
const glm::vec4 kSoft{0.70f, 0.76f, 0.84f, 1.0f};

// Places a widget by fractions of its parent, with no pixel offset; the width and height are in
// canvas units.
UiPlace At(float ax, float ay, float w, float h) { return UiPlace{{ax, ay}, {w, h}, {0.0f, 0.0f}}; }

GameObject* Label(GameObject& parent, std::string name, const UiPlace& place, std::string text, int size, glm::vec4 color) {
    GameObject* g = MakeText(parent, std::move(name), place, std::move(text), size);
    g->GetComponent<Text>()->color = color;
    return g;
}

// A button that acts, then clicks as the menu's own buttons do; nothing once a level is chosen.
GameObject* Button(GameObject& parent, std::string name, const UiPlace& place, std::string label, std::string labelName,
                   PickupTruckMainHandler* menu, std::function<void()> action, glm::vec4 color = kQuiet, int fontSize = 20) {
    GameObject* b = MakeButton(parent, std::move(name), place, std::move(label), std::move(labelName));
    b->GetComponent<Image>()->color = color;
    ui::Round(b);
    // True makes the search include inactive children, which matters because the controls panel is
    // already switched off when its buttons are made.
    if (auto* t = b->GetComponentInChildren<Text>(true)) {
        t->color = kLight;
        t->fontSize = fontSize;
    }
    Ref<PickupTruckMainHandler> m(menu);
    b->GetComponent<rb::Button>()->onClick.AddListener([m, action = std::move(action)] {
        // Only a live menu with a chosen level blocks the button. Without a menu the action still
        // runs, just with no click sound.
        if (PickupTruckMainHandler* h = m.get(); h && h->LevelChosen()) return;
        action();
        // The Ref is asked again because the action has run in between and may have removed the
        // menu.
        if (PickupTruckMainHandler* h = m.get()) h->ClickSound();
    });
    return b;
}

}  // namespace

void BuildControlsScreen(Scene& scene, GameObject& settingPanel, PickupTruckMainHandler* menu) {
    // The component sits on an object of its own, so switching the panel off does not switch the
    // component off with it.
    auto* screen = scene.CreateObject("ControlsScreen")->AddComponent<ControlsScreen>();
    Ref<ControlsScreen> ref(screen);
    // Turns a member function of the screen into a click handler. The handler keeps its own copy
    // of the Ref and does nothing once the screen is gone.
    auto call = [ref](void (ControlsScreen::*op)()) {
        return [ref, op] {
            if (ControlsScreen* s = ref.get()) (s->*op)();
        };
    };
    // At the top of the settings' right-hand column (ui_style.h), clear of the banner in the lower left.
    GameObject* open = Button(settingPanel, "OnControlsClick",
                              ui::Around({0.5f, 0.5f}, {ui::kSettingsRightX, ui::SettingsRowY(0)}, {200, 48}), "CONTROLS",
                              "OnControlsClickLabel", menu, call(&ControlsScreen::OnControlsClick), kQuiet, ui::kTextBody);
    ui::Round(open);

    GameObject* panel = MakePanel(settingPanel, "ControlsPanel", glm::vec4(0.03f, 0.05f, 0.08f, 1.0f), true);
    panel->SetActive(false);
    screen->ControlsPanel = panel;
    Label(*panel, "ControlsTitle", At(0.5f, 0.88f, 600, 56), "CONTROLS", 38, kMark);
    Button(*panel, "CloseControls", At(0.06f, 0.92f, 120, 54), "BACK", "CloseControlsLabel", menu, call(&ControlsScreen::CloseControls),
           kQuiet, 24);

    // Columns: the action, its two keys, the pad. All right of x = 300 px, where the settings' banner
    // (slot 1, lower left) ends.
    constexpr float kName = 0.36f, kKey1 = 0.545f, kKey2 = 0.69f, kPad = 0.845f;
    // Row a sits at 0.74 - 0.062 * a, so the ninth row (a = 8) is at 0.244. A tenth would be at
    // 0.182, on top of the hint at 0.175. On a canvas 720 high a step is about 45, just more than
    // the 40 of the row labels.
    constexpr float kTop = 0.74f, kStep = 0.062f;
    Label(*panel, "ControlsHeadAction", At(kName, 0.80f, 240, 30), "ACTION", 18, kSoft);
    Label(*panel, "ControlsHeadKey", At(kKey1, 0.80f, 170, 30), "KEY", 18, kSoft);
    Label(*panel, "ControlsHeadKey2", At(kKey2, 0.80f, 170, 30), "OTHER KEY", 18, kSoft);
    Label(*panel, "ControlsHeadPad", At(kPad, 0.80f, 190, 30), "PAD", 18, kSoft);
    for (const InputActionInfo& info : InputActions()) {
        const int a = static_cast<int>(info.action);
        const float y = kTop - kStep * static_cast<float>(a);
        const std::string id = info.id;
        Label(*panel, "Action" + id, At(kName, y, 240, 40), info.label, 22, kLight);
        std::array<Ref<Text>, 2> texts;
        // The label array and the layout both have room for two slots, so kSlots must not grow
        // without changing them too.
        for (int s = 0; s < KeyBindings::kSlots; ++s) {
            const std::string n = std::to_string(s + 1);
            // The action and slot are captured by value, so each button keeps its own pair after
            // the loops move on. The dash is only a first label, to be replaced through KeyTexts.
            GameObject* b = Button(*panel, "RebindKey" + id + n, At(s == 0 ? kKey1 : kKey2, y, 150, 36), "-", "Key" + id + n, menu,
                                   [ref, a, s] {
                                       if (ControlsScreen* c = ref.get()) c->RebindKey(a, s);
                                   },
                                   kKey, 20);
            texts[static_cast<size_t>(s)] = b->GetComponentInChildren<Text>(true);
        }
        screen->KeyTexts.push_back(texts);
        Label(*panel, "Pad" + id, At(kPad, y, 190, 40), info.pad, 20, kSoft);
    }
    screen->ControlsHint =
        Label(*panel, "ControlsHint", At(0.6f, 0.175f, 760, 34), ControlsScreen::kHint, 20, kSoft)->GetComponent<Text>();
    Button(*panel, "ResetControls", At(0.6f, 0.105f, 300, 48), "RESET TO DEFAULTS", "ResetControlsLabel", menu,
           call(&ControlsScreen::ResetControls), kQuiet, 20);
}

}  // namespace rb::game
