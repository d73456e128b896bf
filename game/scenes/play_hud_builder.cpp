#include "game/scenes/play_hud_builder.h"

#include <algorithm>

#include "engine/prefs/prefs.h"
#include "engine/ui/ui_factory.h"
#include "game/state/game_state.h"
#include "game/play/pick_up_truck_play_handler.h"
#include "game/play/play_hud.h"
#include "game/scenes/ui_style.h"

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

GameObject* Dot(GameObject& map, const std::string& name, glm::vec2 at, glm::vec2 size, glm::vec4 color) {
    GameObject* d = MakeImage(map, name, UiPlace{{0.0f, 0.0f}, size, at}, color);
    d->GetComponent<Image>()->raycastTarget = false;
    return d;
}

// The level being played, as the trigger handler will choose it: the stored choice, brought into
// the mode's levels.
const LevelData* CurrentLevel(const LevelSet& levels) {
    const int mode = Prefs::GetInt(kModeKey);
    if (!IsValidMode(mode)) return nullptr;
    const auto& list = levels.Levels(mode);
    if (list.empty()) return nullptr;
    const int n = std::clamp(Prefs::GetInt(KeysFor(mode).levelChoice), 1, static_cast<int>(list.size()));
    return &list[static_cast<size_t>(n - 1)];
}

// A small north-up picture of the level in the left margin, under the pause button and beside the
// zoom slider: the road (spline levels) or the route between the checkpoints, water, the
// checkpoints, the finish and the truck.
void BuildMiniMap(GameObject& play, PlayHud& hud, const LevelSet& levels) {
    const LevelData* l = CurrentLevel(levels);
    if (!l) return;
    constexpr float kSize = 170.0f, kMargin = 10.0f;
    GameObject* map = MakeImage(play, "MiniMap", At(205, 420, kSize, kSize), glm::vec4(0.05f, 0.08f, 0.06f, 0.7f));
    map->GetComponent<Image>()->raycastTarget = false;
    hud.MiniMap = map;
    std::vector<glm::vec2> pts;
    auto xz = [](const glm::vec3& p) { return glm::vec2(p.x, p.z); };
    if (l->mode != 4) pts.push_back(xz(l->start.position));
    for (const Placement& c : l->checkpoints) pts.push_back(xz(c.position));
    pts.push_back(xz(l->finish.position));
    for (const glm::vec3& r : l->roadPoints) pts.push_back(xz(r));
    glm::vec2 lo = pts[0], hi = pts[0];
    for (const glm::vec2& p : pts) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    const float span = std::max({hi.x - lo.x, hi.y - lo.y, 40.0f});
    hud.MapScale = (kSize - 2.0f * kMargin) / span;
    // Centred: the shorter side of the course sits in the middle of the square.
    hud.MapOrigin = (lo + hi) * 0.5f - glm::vec2(kSize * 0.5f) / hud.MapScale;
    auto at = [&](glm::vec2 p) { return (p - hud.MapOrigin) * hud.MapScale; };
    for (size_t i = 0; i < l->water.size(); ++i) {
        const Placement& w = l->water[i];
        const glm::vec2 size = glm::max(glm::vec2(w.size.x, w.size.z) * hud.MapScale, glm::vec2(3.0f));
        if (size.x > kSize * 1.5f || size.y > kSize * 1.5f) continue;  // a sea under the whole level says nothing
        Dot(*map, "MiniMapWater" + std::to_string(i + 1), at(xz(w.position)), size, glm::vec4(0.2f, 0.45f, 0.9f, 0.8f));
    }
    // The way: the road's points, or the straight legs from the start through the checkpoints.
    std::vector<glm::vec2> way;
    if (!l->roadPoints.empty()) {
        for (const glm::vec3& r : l->roadPoints) way.push_back(xz(r));
    } else {
        if (l->mode != 4) way.push_back(xz(l->start.position));
        for (const Placement& c : l->checkpoints) way.push_back(xz(c.position));
        way.push_back(xz(l->finish.position));
    }
    int dots = 0;
    for (size_t i = 0; i + 1 < way.size(); ++i) {
        const glm::vec2 a = at(way[i]), b = at(way[i + 1]);
        const int steps = std::max(1, static_cast<int>(glm::length(b - a) / 5.0f));
        for (int k = 0; k < steps && dots < 400; ++k, ++dots)
            Dot(*map, "MiniMapWay" + std::to_string(dots + 1), a + (b - a) * (static_cast<float>(k) / static_cast<float>(steps)),
                glm::vec2(2.5f), glm::vec4(0.75f, 0.7f, 0.6f, 0.8f));
    }
    for (size_t i = 0; i < l->checkpoints.size(); ++i)
        hud.MapCheckpoints.emplace_back(Dot(*map, "MiniMapCheckPoint" + std::to_string(i + 1), at(xz(l->checkpoints[i].position)),
                                            glm::vec2(8.0f), glm::vec4(1.0f, 0.6f, 0.1f, 1.0f)));
    Dot(*map, "MiniMapFinish", at(xz(l->finish.position)), glm::vec2(10.0f), glm::vec4(1.0f));
    hud.MapHeading = Dot(*map, "MiniMapTruckHeading", at(pts[0]), glm::vec2(4.0f), glm::vec4(1.0f, 0.3f, 0.3f, 1.0f));
    hud.MapTruck = Dot(*map, "MiniMapTruck", at(pts[0]), glm::vec2(8.0f), glm::vec4(1.0f, 0.2f, 0.2f, 1.0f));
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
        GameObject* prompt = MakeImage(*play, "EnginePrompt", At(640, 450, 600, 56), glm::vec4(0.05f, 0.06f, 0.08f, 0.8f));
        prompt->GetComponent<Image>()->raycastTarget = false;
        Label(*prompt, "EnginePromptText", UiPlace{{0.5f, 0.5f}, {580, 50}, {0, 0}},
              "Press E or ENGINE to start the engine", 28, glm::vec4(1.0f, 0.85f, 0.3f, 1.0f));
        prompt->SetActive(false);
        hud->EnginePrompt = prompt;
        if (Transform* t = play->transform().Find("SoundOnOff/SoundOnIcon")) hud->SoundOnIcon = &t->gameObject();
        if (Transform* t = play->transform().Find("SoundOnOff/SoundOffIcon")) hud->SoundOffIcon = &t->gameObject();
        for (const char* name : {"ThrottleBtn", "ReverseBtn", "BrakeBtn", "LeftBtn", "RightBtn", "StartStopEngineBtn"})
            if (Transform* t = play->transform().Find(name)) hud->OnScreenControls.emplace_back(&t->gameObject());
    }
    if (GameObject* play = h.PlayPanel.get()) BuildMiniMap(*play, *hud, levels);
    if (GameObject* failed = h.LevelFailed.get())
        h.FailReasonText = Label(*failed, "FailReasonText", At(640, 436, 560, 40), "", ui::kTextHeading, glm::vec4(1.0f, 0.75f, 0.6f, 1.0f));
    if (GameObject* complete = h.LevelComplete.get()) {
        // Between the coin rows and the reward offer.
        hud->RunTimeResultText = Label(*complete, "RunTimeResultText", At(640, 404, 460, 32), "", ui::kTextButton);
        hud->BestTimeText = Label(*complete, "BestTimeText", At(640, 372, 460, 28), "", ui::kTextBody);
    }
}

}  // namespace rb::game
