/*
 * Shows one warning strip when the preference store reports that saving fails. Create builds the
 * canvas, strip and text once and leaves the strip hidden; Update then polls the store each frame,
 * and the first non-empty answer starts the routine that shows and later hides the strip.
 */
#include "app/save_problem_notice.h"

#include "engine/prefs/prefs.h"
#include "engine/ui/ui_factory.h"

namespace rb::app {

namespace {
// Above every canvas of the game, below the stand-ins' banners and full-screen overlays (30000 up).
constexpr int kCanvasOrder = 29000;
}  // namespace

SaveProblemNotice* SaveProblemNotice::Create(Engine& engine) {
    GameObject* canvas = MakeCanvas(engine.persistentScene(), "SaveProblemCanvas", kCanvasOrder);
    GameObject* strip = MakeImage(*canvas, "SaveProblemNotice", {{0.5f, 0.86f}, {1040.0f, 56.0f}, {0.0f, 0.0f}},
                                  glm::vec4(0.12f, 0.12f, 0.12f, 0.88f));
    strip->GetComponent<Image>()->raycastTarget = false;
    GameObject* text = MakeText(*strip, "SaveProblemText", {{0.5f, 0.5f}, {1000.0f, 48.0f}, {0.0f, 0.0f}}, "", 24);
    text->GetComponent<Text>()->color = glm::vec4(1.0f, 0.85f, 0.35f, 1.0f);
    strip->SetActive(false);
    auto* notice = canvas->AddComponent<SaveProblemNotice>();
    notice->Notice = strip;
    notice->Message = text->GetComponent<Text>();
    return notice;
}

void SaveProblemNotice::Update() {
    if (shown_) return;
    const std::string& problem = Prefs::Store().SaveProblem();
    if (problem.empty()) return;
    // Set before the routine starts, so later frames return early while the store keeps reporting.
    shown_ = true;
    StartRoutine(ShowC(problem));
}

// Takes the text by value: the coroutine frame keeps its own copy across the wait.
Routine SaveProblemNotice::ShowC(std::string problem) {
    if (Text* t = Message.get()) t->SetText(kPrefix + problem);
    if (GameObject* n = Notice.get()) n->SetActive(true);
    co_await WaitForSecondsRealtime{kSeconds};
    if (GameObject* n = Notice.get()) n->SetActive(false);
}

}  // namespace rb::app
