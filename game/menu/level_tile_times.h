#pragma once
#include <array>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/state/run_times.h"

namespace rb::game {

// The level tiles' best times: each open tile of a level with a stored best time shows it, in the
// colour of the medal it won. It runs at scene start, after the level locks were set up, so a locked
// tile (even one with a time from a damaged store) stays as the lock set-up left it.
class LevelTileTimes : public Behaviour {
public:
    struct Tile {
        int mode = 1;
        int level = 1;
        Ref<Button> button;
        Ref<GameObject> time;  // a text, inactive until it has a time to show
        Ref<GameObject> back;  // a dark strip under it, so the medal's colour reads on the tile's
    };
    std::vector<Tile> Tiles;
    std::array<std::vector<MedalTimes>, 4> Medals;  // by mode - 1 and level - 1

    void Start() override;
    bool WantsUpdate() const override { return false; }
};

}  // namespace rb::game
