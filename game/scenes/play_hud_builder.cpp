#include "game/scenes/play_hud_builder.h"

#include "engine/ui/ui_factory.h"
#include "game/play/pick_up_truck_play_handler.h"
#include "game/play/play_hud.h"

namespace rb::game {

namespace {

// The play scene's reference screen is 1280 × 720, in canvas units from the lower-left corner.
constexpr float kW = 1280.0f, kH = 720.0f;

UiPlace At(float cx, float cy, float w, float h) {
    const glm::vec2 f(cx / kW, cy / kH);
    return UiPlace{f, {w, h}, glm::vec2(w, h) * (f - 0.5f)};
}

Text* Label(GameObject& parent, const std::string& name, const UiPlace& place, const std::string& text, int size,
            glm::vec4 color = glm::vec4(1.0f)) {
    auto* t = MakeText(parent, name, place, text, size)->GetComponent<Text>();
    t->color = color;
    return t;
}

}  // namespace

void BuildPlayHud(Scene& scene, PickUpTruckPlayHandler& h, const LevelSet& levels) {
    GameObject* hudObj = scene.CreateObject("PlayHud");
    auto* hud = hudObj->AddComponent<PlayHud>();
    hud->Play = Ref<PickUpTruckPlayHandler>(&h);
    for (int mode = 1; mode <= 4; ++mode)
        for (const LevelData& l : levels.Levels(mode)) {
            auto& list = hud->Medals[static_cast<size_t>(mode - 1)];
            if (static_cast<int>(list.size()) < l.number) list.resize(static_cast<size_t>(l.number));
            list[static_cast<size_t>(l.number - 1)] = l.medalMs;
        }

    // Beside the countdown, the run's own clock; the speed sits low in the middle, between the
    // steering and the pedals, where the eye already is.
    if (GameObject* play = h.PlayPanel.get()) {
        hud->RunTimeText = Label(*play, "RunTimeText", At(810, 620, 170, 40), "00:00.00", 26, glm::vec4(0.85f, 0.9f, 1.0f, 1.0f));
        hud->SpeedText = Label(*play, "SpeedText", At(720, 100, 220, 60), "0 km/h", 40);
        GameObject* prompt = MakeImage(*play, "EnginePrompt", At(640, 450, 720, 56), glm::vec4(0.05f, 0.06f, 0.08f, 0.8f));
        prompt->GetComponent<Image>()->raycastTarget = false;
        Label(*prompt, "EnginePromptText", UiPlace{{0.5f, 0.5f}, {700, 50}, {0, 0}},
              "Press E or ENGINE to start the engine", 28, glm::vec4(1.0f, 0.85f, 0.3f, 1.0f));
        prompt->SetActive(false);
        hud->EnginePrompt = prompt;
        for (const char* name : {"ThrottleBtn", "ReverseBtn", "BrakeBtn", "LeftBtn", "RightBtn", "StartStopEngineBtn"})
            if (Transform* t = play->transform().Find(name)) hud->OnScreenControls.emplace_back(&t->gameObject());
    }
    if (GameObject* failed = h.LevelFailed.get())
        h.FailReasonText = Label(*failed, "FailReasonText", At(640, 530, 560, 44), "", 30, glm::vec4(1.0f, 0.75f, 0.6f, 1.0f));
    if (GameObject* complete = h.LevelComplete.get()) {
        hud->RunTimeResultText = Label(*complete, "RunTimeResultText", At(640, 292, 460, 34), "", 26);
        hud->BestTimeText = Label(*complete, "BestTimeText", At(640, 256, 460, 30), "", 22);
    }
}

}  // namespace rb::game
