/*
 * Writes down a level run as it is driven and, at the finish, decides whether it becomes the
 * level's best. A physics step is recorded in two halves: FixedUpdate notes what held the truck
 * going in, and the tap calls AfterPhysicsStep to add controls, wheels and pose and to append the
 * step. inStep_ joins the halves, so a step that was not begun is not stored. Update adds the
 * frame clock and, once the outcome is complete, stops the recording and compares it with the file
 * on disk.
 */
#include "game/play/run_recorder.h"

#include <cstdio>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/prefs/prefs.h"
#include "engine/rewind/rewind_recorder.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/play/autopilot.h"
#include "game/play/level_manager.h"
#include "game/play/pick_up_truck_play_handler.h"
#include "game/play/pickup_truckplayer_controller.h"
#include "game/state/game_state.h"

namespace rb::game {

namespace {

// Runs after the physics world in the scene's step (it is made once the world exists), so the truck
// has moved and the trigger entries of the step (checkpoints, water, the finish) have been delivered.
class RunRecordTap : public SceneSystem {
public:
    explicit RunRecordTap(Scene&) {}
    Ref<RunRecorder> recorder;
    void AfterPhysicsStep() override {
        if (RunRecorder* r = recorder.get()) r->AfterPhysicsStep();
    }
};

}  // namespace

RunRecorder* RunRecorder::Create(Scene& scene) {
    Engine& engine = scene.engine();
    // Restored before the header is filled below, so the second drive's header notes the same
    // random state and accumulator as the first.
    if (driveAgain) {
        engine.random().SetState(driveAgain->header.randomState);
        engine.SetFixedAccumulator(driveAgain->header.startAccumulator);
    }
    GameObject* g = scene.CreateObject("RunRecorder");
    auto* r = g->AddComponent<RunRecorder>();
    ReplayHeader& h = r->replay_.header;
    h.gameVersion = ReplayPlace::GameVersion();
    h.seed = ReplayPlace::Seed();
    h.randomState = engine.random().State();
    h.startClock = engine.time().realtimeSinceStartup;
    h.startAccumulator = engine.fixedAccumulator();
    // Adding a half before the cast rounds to the nearest microsecond, so a step of 0.02 s that is
    // stored slightly low still gives 20000.
    h.stepMicros = static_cast<uint32_t>(engine.time().fixedDeltaTime * 1e6 + 0.5);
    return r;
}

void RunRecorder::Start() {
    // The tap must come after the physics world among the scene's systems.
    Scene& scene = gameObject().scene();
    // Asking for the physics world here makes sure it exists before the tap is created in the next
    // line.
    PhysicsWorld::Of(scene);
    scene.System<RunRecordTap>().recorder = Ref<RunRecorder>(this);
}

// Finds the truck and its parts once and fills in the rest of the header. Until the truck is
// active it returns false and FixedUpdate tries again next step, so the recording's first step is
// one with the truck in place.
bool RunRecorder::Resolve() {
    if (resolved_) return true;
    Engine& e = Engine::Current();
    handler_ = e.FindObjectOfType<PickUpTruckPlayHandler>();
    GameObject* truck = handler_ ? handler_->ChosenTruck() : nullptr;
    if (!truck || !truck->activeInHierarchy()) return false;
    truck_ = truck;
    vehicle_ = truck->GetComponent<VehicleController>();
    body_ = truck->GetComponent<Rigidbody>();
    rewinder_ = truck->GetComponent<RewindRecorder>();
    levels_ = e.FindObjectOfType<levelManager>();
    ReplayHeader& h = replay_.header;
    h.mode = Prefs::GetInt(kModeKey);
    const auto* c = truck->GetComponent<PickupTruckplayerController>();
    h.level = c ? c->BuiltLevel() : 0;
    h.truck = ProcessState::PickupNo;
    // Fixed for the whole run and capped at kReplayMaxWheels; without a vehicle it is 0.
    h.wheelCount = vehicle_ ? std::min(static_cast<int>(vehicle_->wheels.size()), kReplayMaxWheels) : 0;
    resolved_ = true;
    return true;
}

void RunRecorder::FixedUpdate() {
    // Cleared first, so that after any early return below the tap finds no step to finish.
    inStep_ = false;
    if (stopped_ || ended() || overflow_ || !Resolve()) return;
    if (replay_.steps.size() >= kReplayMaxSteps || replay_.frames.size() >= kReplayMaxFrames) {
        // Stays set for the rest of the run: both steps and frames stop growing, and KeepIfBest
        // passes the run over.
        overflow_ = true;
        return;
    }
    pending_ = ReplayStep{};
    // The index that the next entry of frames will get, which ties the step to the clock reading
    // Update stores next.
    pending_.frame = static_cast<uint32_t>(replay_.frames.size());
    pending_.rewinding = rewinder_ && rewinder_->isRewinding();
    pending_.failing = handler_ && handler_->IsLevelFAil;
    if (Rigidbody* b = body_.get()) {
        pending_.kinematic = b->isKinematic();
        pending_.drag = b->drag();
    }
    inStep_ = true;
}

void RunRecorder::AfterPhysicsStep() {
    if (!inStep_) return;
    inStep_ = false;
    ReplayStep& s = pending_;
    if (VehicleController* v = vehicle_.get()) {
        const VehicleInput& in = v->input;
        // The signed throttle is split into two values of zero or more: -0.6 is stored as throttle
        // 0 and reverse 0.6.
        s.input.throttle = in.throttle > 0.0f ? in.throttle : 0.0f;
        s.input.reverse = in.throttle < 0.0f ? -in.throttle : 0.0f;
        s.input.steer = in.steer;
        s.input.brake = in.brake;
        s.input.handbrake = in.handbrake;
        s.input.engine = v->engineOn();
        for (int w = 0; w < replay_.header.wheelCount; ++w) {
            // A wheel without a collider still adds a default entry. As long as the vehicle
            // exists, a step adds exactly wheelCount wheels, so with four of them step 10 begins
            // at index 40.
            ReplayWheel wheel;
            if (WheelCollider* c = v->wheels[static_cast<size_t>(w)].collider.get()) {
                wheel.suspension = c->suspensionLength();
                wheel.roll = c->rollAngle();
                wheel.steer = c->steerAngle;
            }
            replay_.wheels.push_back(wheel);
        }
    }
    // Once set, the flag stays for the run and the search is no longer made.
    if (!replay_.header.autopilot)
        if (auto* a = Engine::Current().FindObjectOfType<Autopilot>(); a && a->isActiveAndEnabled()) replay_.header.autopilot = true;
    PickUpTruckPlayHandler* h = handler_.get();
    s.input.lights = h && h->IsLight;
    if (GameObject* t = truck_.get()) {
        s.position = t->transform().position();
        s.rotation = t->transform().rotation();
    }
    replay_.steps.push_back(s);
    // Taken after the append, so it counts steps including this one: the first step gives 1.
    const auto step = static_cast<uint32_t>(replay_.steps.size());
    ReplayHeader& hd = replay_.header;
    // Catches up with the level's counter. If it went from 2 to 4 within one step, that step is
    // entered twice; a counter that falls removes nothing.
    if (levelManager* lm = levels_.get())
        while (static_cast<int>(replay_.checkpointSteps.size()) < lm->Counter) replay_.checkpointSteps.push_back(step);
    if (!h) return;
    if (h->IsLevelFAil && !failed_) {
        failed_ = true;
        // The first failure sets the outcome and its time. Later ones leave both alone, and a
        // finish overwrites them.
        if (hd.outcome == ReplayOutcome::Running) {
            hd.outcome = ReplayOutcome::Failed;
            hd.timeSteps = step;
        }
    }
    // A failure followed by a rewind, or by driving on, is a continue: the run goes on from a point
    // the player chose, and counts after any run without one.
    if (failed_ && (s.rewinding || !h->IsLevelFAil)) hd.continued = true;
    // Cleared after the check for a continue, which needs to know that a failure came before. A
    // later failure can then be noticed anew.
    if (failed_ && !h->IsLevelFAil) failed_ = false;
    // The finish: the completion sequence has begun (its jingle plays from its first step).
    if (h->CompleteSound && h->CompleteSound->activeSelf()) {
        hd.outcome = ReplayOutcome::Complete;
        hd.timeSteps = step;
    }
}

void RunRecorder::Update() {
    if (stopped_) return;
    const TimeState& t = Engine::Current().time();
    // The frame in which the finish is noticed is still stored, ahead of the stop below.
    if (!overflow_) replay_.frames.push_back({t.realtimeSinceStartup, t.deltaTime});
    if (ended()) {
        stopped_ = true;
        KeepIfBest();
    }
}

// The order is finished before unfinished, then without a continue before with one, then the
// shorter time. A clean 90 s therefore beats a continued 60 s. Equal times return false, which
// leaves the older run in place.
bool RunRecorder::Beats(const ReplayHeader& a, const ReplayHeader& b) {
    if (a.outcome != ReplayOutcome::Complete) return false;
    if (b.outcome != ReplayOutcome::Complete) return true;
    if (a.continued != b.continued) return !a.continued;
    return a.timeMs() < b.timeMs();
}

void RunRecorder::KeepIfBest() {
    if (kept_) return;
    kept_ = true;
    const std::filesystem::path& dir = ReplayPlace::DataDir();
    const ReplayHeader& h = replay_.header;
    // On these paths bestResult_ stays empty, as no comparison with a file was made.
    if (dir.empty() || overflow_ || !IsValidMode(h.mode) || h.level < 1 || h.level > 10) return;
    const std::filesystem::path path = BestReplayPath(dir, h.mode, h.level);
    const ReplayLoad old = ReadReplayFile(path);
    // Only a file that could be read can win here; the cases below deal with one that could not.
    if (old.ok() && !Beats(h, old.replay.header)) {
        bestResult_ = "not better";
        return;
    }
    if (old.error == ReplayError::Newer) {
        // A later build's file: this one cannot tell which is better, and keeps it.
        bestResult_ = "not better";
        return;
    }
    if (old.error == ReplayError::Damaged || old.error == ReplayError::Foreign) {
        // Moved out of the way before the new run is written to the same path, so the unreadable
        // file is not simply overwritten if the move works.
        const std::filesystem::path aside = SetReplayAside(path);
        std::fprintf(stderr, "ridgeback: the best run of mode %d, level %d was unreadable (%s); %s\n", h.mode, h.level,
                     old.why.c_str(), aside.empty() ? "it is replaced" : ("it was moved to " + aside.string()).c_str());
    }
    std::string why;
    if (WriteReplayFile(path, replay_, &why)) {
        bestResult_ = "kept";
    } else {
        bestResult_ = why;
        std::fprintf(stderr, "ridgeback: the best run could not be kept: %s\n", why.c_str());
    }
}

}  // namespace rb::game
