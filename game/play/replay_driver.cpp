/*
 * Feeds a recorded run back into the player's truck, one recorded step per physics step. The place
 * in the run is not counted here: it is the number of steps the scene's recorder has stored so
 * far, which keeps the two on the same step. The controls are written anew on each step, while
 * engine, lights, rewind, kinematic hold and drag are touched on a difference.
 */
#include "game/play/replay_driver.h"

#include <cstring>

#include "engine/core/engine.h"
#include "engine/physics/rigidbody.h"
#include "engine/rewind/rewind_recorder.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/play/pick_up_truck_play_handler.h"
#include "game/play/run_recorder.h"

namespace rb::game {

namespace {
// Compares bit patterns, so 0.0 and -0.0 differ and a NaN equals an identical NaN.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

void ReplayDriver::FixedUpdate() {
    Engine& e = Engine::Current();
    auto* recorder = e.FindObjectOfType<RunRecorder>();
    auto* h = e.FindObjectOfType<PickUpTruckPlayHandler>();
    GameObject* truck = h ? h->ChosenTruck() : nullptr;
    if (!run || !recorder || !truck || !truck->activeInHierarchy()) return;
    // The recorder appends after physics: with 120 steps stored, the one about to run has index
    // 120.
    const size_t i = recorder->stepsRecorded();
    if (i >= run->steps.size()) return;
    const ReplayStep& s = run->steps[i];
    if (auto* v = truck->GetComponent<VehicleController>()) {
        v->readPlayerControls = false;
        VehicleInput in;
        // Undoes the recorder's split of the signed throttle: throttle 0 and reverse 0.6 become
        // -0.6.
        in.throttle = s.input.throttle > 0.0f ? s.input.throttle : -s.input.reverse;
        in.steer = s.input.steer;
        in.brake = s.input.brake;
        in.handbrake = s.input.handbrake;
        v->input = in;
        if (v->engineOn() != s.input.engine) v->SetEngineOn(s.input.engine);
    }
    if (h->IsLight != s.input.lights) h->PlayUiButtons("OnLight");
    // The player ended a continue here (the engine control of the rewind panel): the failure is over
    // and the finish counts again.
    if (h->IsLevelFAil && !s.failing) h->PlayUiButtons("EngineBtn");
    if (auto* rr = truck->GetComponent<RewindRecorder>()) {
        if (s.rewinding && !rr->isRewinding()) rr->StartRewind();
        if (!s.rewinding && rr->isRewinding()) rr->StopRewind();
    }
    if (auto* b = truck->GetComponent<Rigidbody>()) {
        if (b->isKinematic() != s.kinematic) b->SetKinematic(s.kinematic);
        if (!SameBits(b->drag(), s.drag)) b->SetDrag(s.drag);
    }
}

}  // namespace rb::game
