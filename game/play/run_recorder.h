#pragma once
#include <functional>
#include <string>

#include "engine/core/game_object.h"
#include "engine/replay/replay.h"

namespace rb {
class Rigidbody;
class RewindRecorder;
class Scene;
class VehicleController;
}  // namespace rb

namespace rb::game {

class PickUpTruckPlayHandler;
class levelManager;

// Records every level run: per physics step what the player drove and where the truck went, per
// frame the clock, and the run's outcome. At the finish, before the completion panel opens, a
// finished run that beats the level's kept best (by time; a run without a continue beats one with)
// becomes replays/best_M_N.rbreplay in the data folder.
//
// It is made first of the play scene's objects, so its physics step runs before the trucks' and sees
// what held the truck going into each step; the truck's pose and the inputs it used are taken after
// the step, once the physics world has moved it and delivered its trigger entries.
class RunRecorder : public Behaviour {
public:
    // Makes the recorder object and notes where the game stands (random source, clock, physics time
    // carried over). With `driveAgain`, the game is first put back where that run began.
    static RunRecorder* Create(Scene& scene);
    // The run the next play scene is to start from (a second drive of a recorded run); null: none.
    static inline const Replay* driveAgain = nullptr;

    void Start() override;
    void FixedUpdate() override;
    void Update() override;

    const Replay& replay() const { return replay_; }
    size_t stepsRecorded() const { return replay_.steps.size(); }
    bool ended() const { return replay_.header.outcome == ReplayOutcome::Complete; }
    // The run grew past what is recorded; it is not kept.
    bool overflowed() const { return overflow_; }
    // What happened to the best-run file at the finish ("" until then): "kept", "not better", or why
    // it could not be written.
    const std::string& bestResult() const { return bestResult_; }

    // True when run `a` should replace `b` as a level's best.
    static bool Beats(const ReplayHeader& a, const ReplayHeader& b);

    // Called by the play scene's step tap after each physics step.
    void AfterPhysicsStep();

private:
    bool Resolve();
    void KeepIfBest();

    Replay replay_;
    ReplayStep pending_;
    Ref<PickUpTruckPlayHandler> handler_;
    Ref<GameObject> truck_;
    Ref<VehicleController> vehicle_;
    Ref<Rigidbody> body_;
    Ref<RewindRecorder> rewinder_;
    Ref<levelManager> levels_;
    bool resolved_ = false;
    bool inStep_ = false;
    bool failed_ = false;
    bool overflow_ = false;
    bool stopped_ = false;
    bool kept_ = false;
    std::string bestResult_;
};

}  // namespace rb::game
