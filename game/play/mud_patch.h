#pragma once
#include <glm/glm.hpp>

#include "engine/core/game_object.h"

namespace rb::game {

// A patch of mud on a level: while the player's truck is over it, the mud holds the truck back in
// proportion to its speed, so it crawls through instead of flying across. The patch is the box of
// `size` (metres) centred on its object and turned with it; only the horizontal speed is held back.
class MudPatch : public Behaviour {
public:
    glm::vec3 size{10.0f, 3.0f, 10.0f};
    float drag = 0.35f;  // share of the horizontal speed lost per second (before the engine's push)

    void FixedUpdate() override;
    bool WantsUpdate() const override { return false; }

    // Whether a world point lies over the patch.
    bool Covers(const glm::vec3& worldPoint) const;
};

}  // namespace rb::game
