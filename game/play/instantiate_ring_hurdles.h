#pragma once
#include <vector>

#include "engine/core/game_object.h"

namespace rb::game {

// Drops a random hurdle near its position every 3 to 10 game seconds, for as long as it lives.
// Once the player's truck has come by and gone on, a copy lying at rest far behind it leaves the
// world at a later drop, as does one that fell far below where it was dropped: neither can be met
// any more, and a level that drops one every few seconds would otherwise keep dozens that the
// physics goes on touching.
class InstantiateRingHurdles : public Behaviour {
public:
    std::vector<Ref<GameObject>> FallingHurdles;  // the templates; at least one

    void Start() override;
    bool WantsUpdate() const override { return false; }

    // Copies made so far (tests and tools), and those still in the world.
    int dropped() const { return dropped_; }
    int lying() const;

    // The truck has come by once it was this close to the dropper.
    static constexpr float kPassedWithin = 80.0f;
    // After that, farther than this from the truck, a copy at rest is out of its way for good: a
    // few pixels in the haze, and the routes never turn back that far.
    static constexpr float kFarFromTruck = 150.0f;
    // A copy this far below its drop point went over an edge and keeps falling.
    static constexpr float kFallenBelow = 100.0f;

private:
    Routine Drop();
    Routine WatchTruck();
    void ClearAway();
    int dropped_ = 0;
    bool passed_ = false;  // the truck came by
    std::vector<Ref<GameObject>> copies_;  // in the order they fell
};

}  // namespace rb::game
