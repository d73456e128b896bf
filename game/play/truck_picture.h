#pragma once
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/game_object.h"
#include "engine/render/material.h"
#include "engine/replay/replay.h"

namespace rb::game {

// What a truck looks like, without what it is: a copy of its meshes under a root object of its own,
// with no collider, body or behaviour, so nothing can touch it and it touches nothing. The ghost and
// the replay view draw a recorded run with one, posed step by step from the recording: the body from
// the truck's recorded pose, each wheel (with its hub) from that wheel's recorded spring, steering
// and roll, so the wheels turn, steer and ride the bumps as they did.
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

    // Parts that follow a recorded wheel (0 until built, and on a truck without a visible rig).
    size_t wheelParts() const { return wheelParts_.size(); }

private:
    // Where a physics wheel hangs in the truck's frame, as its collider says.
    struct WheelMount {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 center{0.0f};
        float travel = 0.0f;
    };
    // A copied part that turns with wheel `wheel`: the wheel's pose and its own as they were copied.
    struct WheelPart {
        Ref<GameObject> part;
        int wheel = 0;
        glm::mat4 wheelAtBuild{1.0f};
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    static glm::mat4 WheelPose(const WheelMount& m, const ReplayWheel& w);

    Ref<GameObject> root_;
    std::vector<WheelMount> mounts_;
    std::vector<WheelPart> wheelParts_;
};

}  // namespace rb::game
