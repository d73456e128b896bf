#pragma once
#include <string>

#include "engine/core/game_object.h"
#include "engine/replay/replay.h"
#include "engine/ui/graphic.h"
#include "game/play/truck_picture.h"

namespace rb::game {

class RunRecorder;

// The best run of the level, driving beside the player as a see-through truck that touches nothing
// (`GhostTruck`), and the gap to it at every checkpoint and at the finish (`GhostGap`: "+1.24" when
// the player is behind, "−0.80" when ahead). The ghost keeps step with the run: at the player's step
// N it stands where the best run stood at its step N. Off when the stored "GhostsOn" is 0.
//
// A damaged or foreign best-run file is set aside (NAME.damaged) with a notice, and the level runs
// without a ghost; a file of another build still drives its ghost.
class GhostRun : public Behaviour {
public:
    Ref<GameObject> GhostTruck;   // the ghost's picture; its children are made from the player's truck
    Ref<Text> GhostGap;           // shown for a few seconds at each checkpoint
    Ref<Text> GhostNotice;        // why there is no ghost, when its file was set aside
    float gapSeconds = 3.0f;      // real seconds the gap stays up
    float noticeSeconds = 4.0f;

    void FixedUpdate() override;
    void Update() override;

    // The settings switch (kGhostsOnKey): on unless 0 is stored.
    static bool Enabled();
    // The gap as the HUD shows it: seconds with two decimals, a plus when behind, a minus sign when ahead.
    static std::string GapText(double seconds);

    bool hasGhost() const { return loaded_; }
    // The replay view hides the ghost while it shows a run of its own.
    void Suspend(bool hidden);
    const Replay& ghost() const { return ghost_; }

private:
    bool Resolve();
    void Load(int mode, int level);
    void BuildPicture(GameObject& truck, const std::vector<Ref<GameObject>>& leaveOut);
    void ShowGap(double seconds);

    Ref<RunRecorder> recorder_;
    TruckPicture picture_;
    bool suspended_ = false;
    bool resolved_ = false;
    bool loaded_ = false;
    Replay ghost_;
    size_t gapsShown_ = 0;
    bool finishShown_ = false;
    double gapUntil_ = -1.0;
    double noticeUntil_ = -1.0;
};

// The ghost's objects: `GhostRun` with an inactive `GhostTruck`, and the `GhostGap` and notice texts
// on the play scene's canvas.
GhostRun* BuildGhostRun(Scene& scene, GameObject& canvas);

}  // namespace rb::game
