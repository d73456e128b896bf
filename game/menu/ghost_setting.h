#pragma once
#include <vector>

#include "engine/core/engine.h"

namespace rb::game {

// The settings panel's switch for the best run's ghost in level runs: stored under kGhostsOnKey
// (1 on, 0 off; on until the player turns it off), with a mark under the choice in force.
class GhostSetting : public Behaviour {
public:
    std::vector<Ref<GameObject>> HighLightGhost;  // 0 on, 1 off

    void Start() override;
    bool WantsUpdate() const override { return false; }

    // Bound to the panel's controls.
    void GhostsOn();
    void GhostsOff();

private:
    void ShowMark(int which);
};

}  // namespace rb::game
