/*
 * Builds the hidden user interface of the replay viewer and wires it to a ReplayView component.
 * BuildReplayView creates the view's holder, an inactive truck and a canvas with one panel, then
 * stores in the view the objects and texts it has to change later. A click goes from a button's
 * listener to a ReplayView method, with a click sound from the play handler on the way. The view
 * and the handler end up holding references to each other.
 */
#include "game/scenes/replay_view_builder.h"

#include "engine/ui/ui_factory.h"
#include "game/play/pick_up_truck_play_handler.h"
#include "game/play/replay_view.h"

namespace rb::game {

namespace {

// The play scene's reference screen is 1280 × 720, in canvas units from the lower-left corner.
constexpr float kW = 1280.0f, kH = 720.0f;

// Takes the centre and size of a box in reference units. The centre becomes a fraction of the
// screen, while the size stays in canvas units. The last value shifts by up to half the size
// towards the nearer edge: a 180 × 56 box at (1170, 664) gives fractions of about (0.914, 0.922)
// and a shift of about (74.5, 23.6).
UiPlace At(float cx, float cy, float w, float h) {
    const glm::vec2 f(cx / kW, cy / kH);
    return UiPlace{f, {w, h}, glm::vec2(w, h) * (f - 0.5f)};
}

const glm::vec4 kButton{0.95f, 0.6f, 0.1f, 1.0f};
const glm::vec4 kQuiet{0.3f, 0.34f, 0.4f, 1.0f};
const glm::vec4 kBar{0.05f, 0.06f, 0.08f, 0.6f};

Text* Label(GameObject& parent, const std::string& name, const UiPlace& place, const std::string& text, int size) {
    auto* t = MakeText(parent, name, place, text, size)->GetComponent<Text>();
    t->color = glm::vec4(1.0f);
    return t;
}

// A button that calls `action` on the view; its label is returned for the view to rename.
Text* Control(GameObject& parent, const std::string& name, const UiPlace& place, const std::string& label,
              Ref<ReplayView> view, Ref<PickUpTruckPlayHandler> h, void (ReplayView::*action)(),
              const glm::vec4& color = kQuiet) {
    GameObject* b = MakeButton(parent, name, place, label, name + "Label");
    b->GetComponent<Image>()->color = color;
    // The listener runs long after this call returns, so it captures copies. Without a view the
    // click does nothing; without a handler only the sound is dropped.
    b->GetComponent<rb::Button>()->onClick.AddListener([view, h, action] {
        if (!view) return;
        if (h) h->ClickSound();
        (view.get()->*action)();
    });
    // The name must match the one passed to MakeButton, because the result of Find is used
    // unchecked.
    Text* t = b->transform().Find(name + "Label")->gameObject().GetComponent<Text>();
    t->color = glm::vec4(1.0f);
    return t;
}

}  // namespace

ReplayView* BuildReplayView(Scene& scene, GameObject& playCanvas, PickUpTruckPlayHandler& h) {
    GameObject* holder = scene.CreateObject("ReplayViewer");
    auto* view = holder->AddComponent<ReplayView>();
    Ref<ReplayView> v(view);
    Ref<PickUpTruckPlayHandler> hRef(&h);
    view->Play = hRef;
    view->PlayCanvas = &playCanvas;
    GameObject* truck = scene.CreateObject("ReplayTruck");
    truck->SetActive(false);
    view->ReplayTruck = truck;

    // Above the play scene's canvas; the panel takes the pointer, so a drag turns the orbit camera
    // and nothing of the world below reacts.
    GameObject* canvas = MakeCanvas(scene, "ReplayCanvas", 1);
    GameObject* panel = MakePanel(*canvas, "ReplayView", glm::vec4(0.0f));
    view->ReplayPanel = panel;
    Label(*panel, "ReplayTitle", At(130, 672, 220, 50), "<color=#ffc81a>REPLAY</color>", 40);
    view->ReplayRunText = Label(*panel, "ReplayRunText", At(130, 624, 220, 36), "", 22);
    view->SourceLabel = Control(*panel, "ReplaySource", At(1170, 664, 180, 56), "BEST RUN", v, hRef, &ReplayView::ToggleSource);
    // Control returns the label, so the button itself is reached as the label's parent.
    view->ReplaySource = &view->SourceLabel->gameObject().transform().parent()->gameObject();

    // The bar: between the lower-left banner slot (300 × 250) and the lower-right one (320 × 50).
    MakeImage(*panel, "ReplayBar", At(650, 118, 620, 156), kBar)->GetComponent<Image>()->raycastTarget = false;
    view->ReplayTimeText = Label(*panel, "ReplayTimeText", At(650, 166, 400, 40), "", 28);
    // The row fills the bar's width, x 340 to 960: this button spans 340 to 460 and the camera
    // button ends at 955. Gaps are 5 to 15 units, so widening one control means moving its
    // neighbours.
    Control(*panel, "ReplayBack", At(400, 90, 120, 60), "BACK", v, hRef, &ReplayView::Close, kButton);
    view->PauseLabel = Control(*panel, "ReplayPause", At(525, 90, 110, 60), "PAUSE", v, hRef, &ReplayView::TogglePause);
    Control(*panel, "ReplaySlower", At(620, 90, 60, 60), "-", v, hRef, &ReplayView::Slower);
    view->ReplaySpeedText = Label(*panel, "ReplaySpeedText", At(700, 90, 90, 40), "1x", 26);
    Control(*panel, "ReplayFaster", At(780, 90, 60, 60), "+", v, hRef, &ReplayView::Faster);
    view->CameraLabel = Control(*panel, "ReplayCamera", At(890, 90, 130, 60), "ORBIT", v, hRef, &ReplayView::ToggleCamera);
    Label(*panel, "ReplayKeys", At(650, 30, 620, 28), "Space pause   C camera   - + speed   Esc back", 18)->color =
        glm::vec4(0.8f, 0.85f, 0.9f, 1.0f);
    // Hidden only once it is fully built; the replay stays out of sight until the panel is
    // activated.
    panel->SetActive(false);

    h.ReplayViewer = v;
    return view;
}

}  // namespace rb::game
