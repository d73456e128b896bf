/*
 * Shows the best stored run of the level as a see-through truck beside the current run, with the
 * time gap at each checkpoint and at the finish. Fixed steps call Resolve until the chosen truck
 * and the recorder exist; it then loads the replay once and builds the picture from that truck.
 * From there Update uses the recorder's step count as the shared clock: it poses the ghost,
 * compares checkpoint steps and hides texts whose time is up. BuildGhostRun creates the objects
 * and links them to the component, which has nothing to show without them.
 */
#include "game/play/ghost_run.h"

#include <cmath>
#include <cstdio>

#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "engine/render/material.h"
#include "engine/ui/ui_factory.h"
#include "game/play/pick_up_truck_play_handler.h"
#include "game/play/pickup_truckplayer_controller.h"
#include "game/play/run_recorder.h"
#include "game/state/game_state.h"

namespace rb::game {

namespace {
// The ghost reads as a pale blue shape through which the level stays visible.
const Color kGhostColor{0.55f, 0.8f, 1.0f, 0.35f};
const glm::vec4 kBehind{1.0f, 0.45f, 0.35f, 1.0f};
const glm::vec4 kAhead{0.45f, 1.0f, 0.5f, 1.0f};
}  // namespace

// Ghosts are on until the setting is stored as zero; a missing key counts as on.
bool GhostRun::Enabled() { return !Prefs::HasKey(kGhostsOnKey) || Prefs::GetInt(kGhostsOnKey) != 0; }

// Rounds to hundredths before choosing the sign, so -1.234 reads as minus 1.23 while -0.004 reads
// as +0.00 and not as a negative zero.
std::string GhostRun::GapText(double seconds) {
    const long long hundredths = std::llround(std::abs(seconds) * 100.0);
    char buf[32];
    // U+2212 MINUS SIGN: as wide as the plus, so the figures do not jump between the two.
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", seconds < 0.0 && hundredths > 0 ? "\xe2\x88\x92" : "+",
                  hundredths / 100, hundredths % 100);
    return buf;
}

// True means that the search is over, not that a ghost was found: with ghosts off, no data
// directory or no usable replay it still returns true and loaded_ stays false. False makes the
// next fixed step try again.
bool GhostRun::Resolve() {
    if (resolved_) return true;
    Engine& e = Engine::Current();
    auto* h = e.FindObjectOfType<PickUpTruckPlayHandler>();
    GameObject* truck = h ? h->ChosenTruck() : nullptr;
    auto* rec = e.FindObjectOfType<RunRecorder>();
    if (!truck || !truck->activeInHierarchy() || !rec) return false;
    resolved_ = true;
    recorder_ = rec;
    // The setting is read once per component, so changing it during a run does not add or remove
    // this run's ghost.
    if (!Enabled() || ReplayPlace::DataDir().empty()) return true;
    const auto* c = truck->GetComponent<PickupTruckplayerController>();
    Load(Prefs::GetInt(kModeKey), c ? c->BuiltLevel() : 0);
    // The play handler's arrows are passed as parts to leave out of the ghost's picture.
    if (loaded_) BuildPicture(*truck, h->DirectionalArrows);
    return true;
}

void GhostRun::Load(int mode, int level) {
    const std::filesystem::path path = BestReplayPath(ReplayPlace::DataDir(), mode, level);
    ReplayLoad l = ReadReplayFile(path);
    if (l.error == ReplayError::Damaged || l.error == ReplayError::Foreign) {
        const std::filesystem::path aside = SetReplayAside(path);
        std::fprintf(stderr, "ridgeback: the best run of this level cannot be read (%s)%s\n", l.why.c_str(),
                     aside.empty() ? "" : ("; it was moved to " + aside.string()).c_str());
        if (GhostNotice) {
            GhostNotice->SetText("Your best run of this level could not be read and was set aside");
            GhostNotice->gameObject().SetActive(true);
            noticeUntil_ = Engine::Current().time().realtimeSinceStartup + noticeSeconds;
        }
        return;
    }
    // Missing: no best run yet. Newer: a later build's file, left alone.
    if (!l.ok() || l.replay.steps.empty()) return;
    // A file copied in under another level's name would drive through walls: not this level's ghost.
    if (l.replay.header.mode != mode || l.replay.header.level != level) return;
    // Reached only by a replay that has steps and matches this mode and level; Update does no
    // ghost work until loaded_ is set.
    ghost_ = std::move(l.replay);
    loaded_ = true;
}

void GhostRun::BuildPicture(GameObject& truck, const std::vector<Ref<GameObject>>& leaveOut) {
    GameObject* ghost = GhostTruck.get();
    if (!ghost) return;
    auto material = Material::Create("Standard/Transparent");
    material->SetColor(kGhostColor);
    picture_.Build(*ghost, truck, material, leaveOut);
}

// Hiding acts at once, but showing only clears the flag: the next Update decides from the step
// count whether the ghost is still on the road. Gap texts go on while it is hidden.
void GhostRun::Suspend(bool hidden) {
    suspended_ = hidden;
    if (hidden)
        if (GameObject* g = GhostTruck.get()) g->SetActive(false);
}

void GhostRun::FixedUpdate() { Resolve(); }

// Positive seconds mean that this run reached the point later than the ghost. An equal time takes
// the ahead colour.
void GhostRun::ShowGap(double seconds) {
    if (!GhostGap) return;
    GhostGap->SetText(GapText(seconds));
    GhostGap->color = seconds > 0.0 ? kBehind : kAhead;
    GhostGap->gameObject().SetActive(true);
    // A newer gap overwrites this deadline, so each text gets its full time on screen.
    gapUntil_ = Engine::Current().time().realtimeSinceStartup + gapSeconds;
}

void GhostRun::Update() {
    const double now = Engine::Current().time().realtimeSinceStartup;
    if (GhostNotice && noticeUntil_ >= 0.0 && now >= noticeUntil_) {
        GhostNotice->gameObject().SetActive(false);
        noticeUntil_ = -1.0;
    }
    if (GhostGap && gapUntil_ >= 0.0 && now >= gapUntil_) {
        GhostGap->gameObject().SetActive(false);
        gapUntil_ = -1.0;
    }
    RunRecorder* rec = recorder_.get();
    if (!loaded_ || !rec) return;
    const size_t n = ghost_.steps.size();
    const size_t step = rec->stepsRecorded();
    // Before the first step the ghost waits at its start; after its last one it is gone from the road.
    if (GameObject* g = GhostTruck.get(); g && !suspended_) {
        const bool on = step < n;
        if (g->activeSelf() != on) g->SetActive(on);
        // The newest recorded step has index count minus one: with 100 steps recorded, the ghost
        // takes its pose at 99. The zero case keeps the unsigned subtraction from wrapping.
        if (on) picture_.Pose(ghost_, step == 0 ? 0.0 : static_cast<double>(step - 1));
    }
    // With 20000 microseconds a step this is 0.02 s, so a checkpoint reached at step 510 against
    // the ghost's 500 shows +0.20.
    const double stepSeconds = ghost_.header.stepMicros / 1e6;
    const std::vector<uint32_t>& mine = rec->replay().checkpointSteps;
    // The index moves on even when the ghost has no such checkpoint, so each is handled once and
    // the loop ends. If several arrive in one frame, the last comparable gap stays visible.
    while (gapsShown_ < mine.size()) {
        const size_t i = gapsShown_++;
        if (i < ghost_.checkpointSteps.size())
            ShowGap((static_cast<double>(mine[i]) - static_cast<double>(ghost_.checkpointSteps[i])) * stepSeconds);
    }
    // Only a ghost that completed the level has a finish time to compare with; the flag keeps the
    // gap from being shown again on every later frame.
    if (!finishShown_ && rec->ended() && ghost_.header.outcome == ReplayOutcome::Complete) {
        finishShown_ = true;
        ShowGap((static_cast<double>(rec->replay().header.timeSteps) - static_cast<double>(ghost_.header.timeSteps)) *
                stepSeconds);
    }
}

namespace {
// A rectangle centred on (cx, cy) of the 1280 × 720 reference screen, anchored at the same fraction.
UiPlace Around(float cx, float cy, float w, float h) {
    const glm::vec2 f(cx / 1280.0f, cy / 720.0f);
    // The offset is the size times the anchor's distance from the middle: x 800 with width 160
    // gives anchor 0.625 and offset 20, while a centre at 640 gives none.
    return UiPlace{f, {w, h}, glm::vec2(w, h) * (f - 0.5f)};
}
}  // namespace

// The holder stays active so that its fixed steps can run Resolve, while the truck and both texts
// start switched off until there is something to show.
GhostRun* BuildGhostRun(Scene& scene, GameObject& canvas) {
    GameObject* holder = scene.CreateObject("GhostRun");
    auto* run = holder->AddComponent<GhostRun>();
    GameObject* truck = scene.CreateObject("GhostTruck");
    truck->SetActive(false);
    run->GhostTruck = truck;
    // Beside the timer: where the eye goes for the time.
    GameObject* gap = MakeText(canvas, "GhostGap", Around(800, 620, 160, 50), "", 34);
    // The text must not catch pointer hits meant for controls under it.
    gap->GetComponent<Text>()->raycastTarget = false;
    gap->SetActive(false);
    run->GhostGap = gap->GetComponent<Text>();
    GameObject* notice = MakeText(canvas, "GhostNotice", Around(640, 470, 900, 40), "", 22);
    notice->GetComponent<Text>()->raycastTarget = false;
    notice->SetActive(false);
    run->GhostNotice = notice->GetComponent<Text>();
    return run;
}

}  // namespace rb::game
