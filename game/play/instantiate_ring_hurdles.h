#pragma once
#include <vector>

#include "engine/core/game_object.h"

namespace rb::game {

// Drops a random hurdle near its position every 3 to 10 game seconds, for as long as it lives.
class InstantiateRingHurdles : public Behaviour {
public:
    std::vector<Ref<GameObject>> FallingHurdles;  // the templates; at least one

    void Start() override;
    bool WantsUpdate() const override { return false; }

    // Copies made so far (tests and tools; the behaviour itself never tracks or removes them).
    int dropped() const { return dropped_; }

private:
    Routine Drop();
    int dropped_ = 0;
};

}  // namespace rb::game
