/*
 * Plays a recorded run back on a picture of the truck while the real one is hidden. Opening picks
 * the runs to offer, swaps the play UI for the replay panel and takes the scene camera over from
 * the driving one; closing undoes this, or quits the game when the view was opened at start-up. In
 * between, Update reads the keys and moves a playhead in game seconds, and LateUpdate turns that
 * playhead into a pose and then places the camera on it. The shown run is held by pointer, so its
 * owner must outlive the view's use of it.
 */
#include "game/play/replay_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/ui_system.h"
#include "game/play/ghost_run.h"
#include "game/play/pick_up_truck_play_handler.h"
#include "game/play/run_recorder.h"

namespace rb::game {

namespace {

// What the completion panel's clock holds the game at; the view needs the world to stand still.
constexpr double kStandStill = 0.00001;
// The chase camera: as far behind and as high as the driving one, swinging round behind the heading.
constexpr float kChaseDistance = 8.0f;
constexpr float kChaseHeight = 2.2f;
constexpr float kChasePitch = 12.0f;
constexpr float kChaseSharpness = 3.0f;
constexpr float kChaseLookHeight = 0.4f;
// The orbit camera: degrees a second on the keys, degrees per pixel dragged, metres a second zoomed.
constexpr float kOrbitKeyRate = 90.0f;
constexpr float kOrbitDrag = 0.3f;
constexpr float kZoomRate = 8.0f;
constexpr float kOrbitMinDistance = 3.0f, kOrbitMaxDistance = 40.0f;

// Brings an angle into -180 to 180, so 350 becomes -10. Applied to a difference of two headings,
// it gives the shorter way round.
float WrapDegrees(float d) { return std::remainder(d, 360.0f); }
// Yaw of the forward axis seen from above: 0 along +z, 90 along +x. Pitch and roll of the truck do
// not reach the camera through it.
float HeadingOf(const glm::quat& q) {
    const glm::vec3 f = q * glm::vec3(0, 0, 1);
    return glm::degrees(std::atan2(f.x, f.z));
}
void SetLabel(const Ref<Text>& t, const std::string& s) {
    if (Text* x = t.get()) x->SetText(s);
}

}  // namespace

// Rounding to hundredths comes before the split, so a carry runs through: 59.999 s becomes 6000
// and reads "01:00.00". 62.5 s becomes 6250, which splits into 1, 2 and 50. Negative times read as
// zero.
std::string ReplayView::Clock(double seconds) {
    const long long cs = std::llround(std::max(0.0, seconds) * 100.0);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld.%02lld", cs / 6000, cs / 100 % 60, cs % 100);
    return buf;
}

// Length in game seconds: 3000 steps of 20000 microseconds make 60. With no run or no steps it is
// 0.
double ReplayView::Length() const {
    if (!shown_ || shown_->steps.empty()) return 0.0;
    return static_cast<double>(shown_->steps.size()) * shown_->header.stepMicros / 1e6;
}

void ReplayView::Open() {
    PickUpTruckPlayHandler* h = Play.get();
    GameObject* truck = h ? h->ChosenTruck() : nullptr;
    auto* rec = Engine::Current().FindObjectOfType<RunRecorder>();
    if (open_ || !truck || !rec || rec->replay().steps.empty()) return;
    thisRun_ = &rec->replay();
    // The level's best, when it is another run than this one (this one was not kept as the best).
    hasBest_ = false;
    const ReplayHeader& hd = rec->replay().header;
    // When the recorder reports "kept", the best file holds this very run, and there would be
    // nothing to switch to.
    if (rec->bestResult() != "kept" && !ReplayPlace::DataDir().empty()) {
        ReplayLoad l = ReadReplayFile(BestReplayPath(ReplayPlace::DataDir(), hd.mode, hd.level));
        // The header must name the same mode and level as well, so a file lying under the wrong
        // name is not offered as this level's best.
        if (l.ok() && !l.replay.steps.empty() && l.replay.header.mode == hd.mode && l.replay.header.level == hd.level) {
            best_ = std::move(l.replay);
            hasBest_ = true;
        }
    }
    showingBest_ = false;
    OpenOn(*truck);
    Show(thisRun_);
}

void ReplayView::OpenOn(GameObject& truck) {
    open_ = true;
    // The picture is built once and reused on later openings. This comes before HideWorldTruck,
    // while the truck's own renderers are still as the game left them.
    if (!picture_.built() && ReplayTruck)
        picture_.Build(*ReplayTruck, truck, nullptr, Play ? Play->DirectionalArrows : std::vector<Ref<GameObject>>{});
    if (GameObject* g = ReplaySource.get()) g->SetActive(hasBest_);
    if (GameObject* c = PlayCanvas.get()) c->SetActive(false);
    if (GameObject* p = ReplayPanel.get()) p->SetActive(true);
    if (GameObject* t = ReplayTruck.get()) t->SetActive(true);
    if (auto* ghost = Engine::Current().FindObjectOfType<GhostRun>()) ghost->Suspend(true);
    HideWorldTruck(true);
    if (PickUpTruckPlayHandler* h = Play.get()) chase_ = h->ChaseCam;
    // The driving camera is switched off because PlaceCamera sets the scene camera from here on;
    // Close switches the same one back on through chase_.
    if (VehicleCamera* c = chase_.get()) c->SetEnabled(false);
    orbit_ = false;
    // The first camera placement then starts right behind the truck instead of swinging in from a
    // yaw left by an earlier viewing.
    snap_ = true;
    speedIndex_ = 2;
}

void ReplayView::Close() {
    if (!open_) return;
    // open_ stays true on this path, which also keeps Update from opening the view a second time
    // before the game has quit.
    if (watching_) {
        // Opened by --replay: there is no panel to go back to.
        Engine::Current().RequestQuit();
        return;
    }
    open_ = false;
    if (GameObject* p = ReplayPanel.get()) p->SetActive(false);
    if (GameObject* t = ReplayTruck.get()) t->SetActive(false);
    HideWorldTruck(false);
    if (VehicleCamera* c = chase_.get()) c->SetEnabled(true);
    if (auto* ghost = Engine::Current().FindObjectOfType<GhostRun>()) ghost->Suspend(false);
    if (GameObject* c = PlayCanvas.get()) c->SetActive(true);
}

// Hiding switches off renderers and leaves the truck object itself active. The ones that were on
// are remembered, so showing the truck again does not turn on parts that were already off before
// the view opened.
void ReplayView::HideWorldTruck(bool hide) {
    if (hide) {
        hiddenRenderers_.clear();
        PickUpTruckPlayHandler* h = Play.get();
        GameObject* truck = h ? h->ChosenTruck() : nullptr;
        if (!truck) return;
        for (MeshRenderer* r : truck->GetComponentsInChildren<MeshRenderer>(false)) {
            if (!r->enabled) continue;
            r->enabled = false;
            hiddenRenderers_.emplace_back(r);
        }
    } else {
        for (const Ref<MeshRenderer>& r : hiddenRenderers_)
            if (MeshRenderer* m = r.get()) m->enabled = true;
        hiddenRenderers_.clear();
    }
}

void ReplayView::Show(const Replay* run) {
    shown_ = run;
    playhead_ = 0.0;
    paused_ = false;
    Refresh();
}

void ReplayView::TogglePause() {
    // Update stops the playhead exactly at Length, so this test holds after a run has played out.
    if (!open_) return;
    // At the end, play means once more from the start.
    if (paused_ && playhead_ >= Length()) playhead_ = 0.0;
    paused_ = !paused_;
    Refresh();
}

void ReplayView::Faster() {
    // Stays at the last speed instead of wrapping round; Slower does the same at the first.
    if (speedIndex_ + 1 < kSpeeds.size()) ++speedIndex_;
    Refresh();
}

void ReplayView::Slower() {
    if (speedIndex_ > 0) --speedIndex_;
    Refresh();
}

void ReplayView::ToggleCamera() {
    if (!open_) return;
    orbit_ = !orbit_;
    // The orbit starts where the chase stood, so the switch does not jump.
    if (orbit_) {
        orbitYaw_ = chaseYaw_;
        orbitPitch_ = 20.0f;
        orbitDistance_ = 10.0f;
    } else {
        snap_ = true;
    }
    Refresh();
}

void ReplayView::ToggleSource() {
    if (!open_ || !hasBest_) return;
    showingBest_ = !showingBest_;
    // Switching runs starts the other one from zero and unpaused. best_ is a member, so the
    // pointer to it stays good while the view is open.
    Show(showingBest_ ? &best_ : thisRun_);
}

// The button labels name what a press would do, not the present state: "PAUSE" while playing,
// "ORBIT" while chasing. The rate drops trailing zeros, giving "0.25x" and "1x".
void ReplayView::Refresh() {
    SetLabel(PauseLabel, paused_ ? "PLAY" : "PAUSE");
    SetLabel(CameraLabel, orbit_ ? "CHASE" : "ORBIT");
    SetLabel(SourceLabel, showingBest_ ? "THIS RUN" : "BEST RUN");
    char rate[16];
    std::snprintf(rate, sizeof rate, "%gx", speed());
    SetLabel(ReplaySpeedText, rate);
    SetLabel(ReplayTimeText, Clock(playhead_) + " / " + Clock(Length()));
    SetLabel(ReplayRunText, showingBest_ ? "BEST RUN" : watching_ ? "RECORDED RUN" : "THIS RUN");
}

void ReplayView::Update() {
    if (!open_ && watchOnStart) {
        // --replay: once the level has placed the truck, the world is held still and the view opens.
        PickUpTruckPlayHandler* h = Play.get();
        GameObject* truck = h ? h->ChosenTruck() : nullptr;
        // Tried again each frame until the truck is there and active.
        if (!truck || !truck->activeInHierarchy()) return;
        watching_ = true;
        hasBest_ = false;
        Time::SetTimeScale(kStandStill);
        OpenOn(*truck);
        Show(watchOnStart);
    }
    if (!open_) return;
    if (InputSystem* in = Engine::Current().FindSystem<InputSystem>()) {
        if (in->GetKeyDown("Escape")) {
            Close();
            // Leaves before the playhead and the labels are touched, since the view may just have
            // closed.
            return;
        }
        if (in->GetKeyDown("Space")) TogglePause();
        if (in->GetKeyDown("C")) ToggleCamera();
        if (in->GetKeyDown("-") || in->GetKeyDown("Keypad -")) Slower();
        if (in->GetKeyDown("=") || in->GetKeyDown("+") || in->GetKeyDown("Keypad +")) Faster();
    }
    if (!paused_) {
        // Real time is used because the game clock is almost stopped. A frame of 0.016 s at 4x
        // moves the playhead on by 0.064 s.
        playhead_ += Time::unscaledDeltaTime() * speed();
        if (playhead_ >= Length()) {
            playhead_ = Length();
            paused_ = true;
        }
    }
    Refresh();
}

void ReplayView::LateUpdate() {
    if (!open_ || !shown_) return;
    // With 20000-microsecond steps, a playhead of 1 s gives 50 - 1 = 49, the step that ended at
    // that moment. At the very start the result is -1, one step before the first recorded pose.
    // Playheads between steps give fractions.
    const double stepSeconds = shown_->header.stepMicros / 1e6;
    // Step i holds where the truck stood at the end of it, (i + 1) steps into the run.
    picture_.Pose(*shown_, playhead_ / stepSeconds - 1.0);
    PlaceCamera(static_cast<float>(Time::unscaledDeltaTime()));
}

void ReplayView::PlaceCamera(float dt) {
    PickUpTruckPlayHandler* h = Play.get();
    Camera* cam = h ? h->SceneCam.get() : nullptr;
    GameObject* truck = ReplayTruck.get();
    if (!cam || !truck) return;
    const Transform& tt = truck->transform();
    const float heading = HeadingOf(tt.rotation());
    // The chase swings at the pace of the run shown, so a slowed-down replay swings slowly too.
    const float runDt = paused_ ? 0.0f : dt * static_cast<float>(speed());
    // The chase yaw is kept up to date in orbit mode too, ahead of the orbit's own angles.
    if (snap_) {
        chaseYaw_ = heading;
        snap_ = false;
    } else {
        // Closes a share of the remaining angle that depends on elapsed time, not on frame count:
        // about 5% in 1/60 s. From 170 to -170 the inner wrap turns -340 into 20, so the camera
        // takes the short way. While paused the share is zero.
        chaseYaw_ = WrapDegrees(chaseYaw_ + WrapDegrees(heading - chaseYaw_) * (1.0f - std::exp(-kChaseSharpness * runDt)));
    }
    float yaw = chaseYaw_, pitch = kChasePitch, distance = kChaseDistance;
    if (orbit_) {
        if (InputSystem* in = Engine::Current().FindSystem<InputSystem>()) {
            const float turn = (in->GetKey("Right") || in->GetKey("D") ? 1.0f : 0.0f) - (in->GetKey("Left") || in->GetKey("A") ? 1.0f : 0.0f);
            const float tilt = (in->GetKey("Up") || in->GetKey("W") ? 1.0f : 0.0f) - (in->GetKey("Down") || in->GetKey("S") ? 1.0f : 0.0f);
            const float zoom = (in->GetKey("E") ? 1.0f : 0.0f) - (in->GetKey("Q") ? 1.0f : 0.0f);
            // The orbit moves on real time, so it turns at the same pace at any playback speed and
            // while paused. Opposite keys held together cancel out.
            orbitYaw_ = WrapDegrees(orbitYaw_ + turn * kOrbitKeyRate * dt);
            orbitPitch_ += tilt * kOrbitKeyRate * dt;
            orbitDistance_ -= zoom * kZoomRate * dt;
        }
        // A drag across the screen turns the orbit.
        if (UiSystem* ui = Engine::Current().FindSystem<UiSystem>()) {
            const glm::vec2 p = ui->pointerPosition();
            if (ui->pointerHeld()) {
                // The first frame of a press just notes the pointer, as there is no earlier point
                // of this drag to measure from. After that, 100 pixels across turn the orbit by 30
                // degrees.
                if (dragging_) {
                    const glm::vec2 d = p - dragFrom_;
                    orbitYaw_ = WrapDegrees(orbitYaw_ + d.x * kOrbitDrag);
                    orbitPitch_ -= d.y * kOrbitDrag;
                }
                dragging_ = true;
                dragFrom_ = p;
            } else {
                dragging_ = false;
            }
        }
        // Stopping at 85 degrees keeps the view off the vertical, where looking straight down
        // would leave the camera's roll undefined.
        orbitPitch_ = std::clamp(orbitPitch_, -5.0f, 85.0f);
        orbitDistance_ = std::clamp(orbitDistance_, kOrbitMinDistance, kOrbitMaxDistance);
        yaw = orbitYaw_;
        pitch = orbitPitch_;
        distance = orbitDistance_;
    }
    const glm::vec3 pivot = tt.position() + glm::vec3(0.0f, kChaseHeight * (orbit_ ? 0.5f : 1.0f), 0.0f);
    const glm::quat around = EulerToQuat({pitch, yaw, 0.0f});
    Transform& me = cam->transform();
    // Backs off from the pivot along the turned z axis. In the chase, 8 units at 12 degrees put
    // the camera about 7.8 behind and 1.7 above the pivot, so about 3.9 above the truck's
    // position.
    me.SetPosition(pivot + around * glm::vec3(0.0f, 0.0f, -distance));
    // The chase looks a little below its pivot, so the truck stands above the view's controls.
    me.LookAt(orbit_ ? pivot : tt.position() + glm::vec3(0.0f, kChaseLookHeight, 0.0f));
}

}  // namespace rb::game
