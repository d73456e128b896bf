#pragma once
#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/material.h"
#include "engine/replay/replay.h"

namespace rb::game {

// What a truck looks like, without what it is: a copy of its meshes under a root object of its own,
// with no collider, body or behaviour, so nothing can touch it and it touches nothing. The ghost and
// the replay view draw a recorded run with one, posed step by step from the recording.
class TruckPicture {
public:
    // Copies the meshes of `truck` (its enabled renderers) under `root`, all but those in the parts
    // left out (the guide arrow over the cab belongs to the player's run, not to the recorded one).
    // With a material, every part takes it (the ghost's see-through one); without, each keeps its own.
    void Build(GameObject& root, GameObject& truck, std::shared_ptr<Material> material = nullptr,
               const std::vector<Ref<GameObject>>& leaveOut = {});
    bool built() const { return static_cast<bool>(root_); }

    // Stands where the run stood at `step`, a step index with a fraction: between two recorded steps
    // the pose is blended, so a slowed-down replay glides instead of jumping from step to step.
    void Pose(const Replay& run, double step);

private:
    Ref<GameObject> root_;
};

}  // namespace rb::game
