/*
 * Fills in the best time and medal colour on each open level tile, once at scene start.
 */
#include "game/menu/level_tile_times.h"

#include "game/state/game_state.h"

namespace rb::game {

void LevelTileTimes::Start() {
    for (const Tile& t : Tiles) {
        if (!t.time) continue;
        const int best = BestTimeMs(t.mode, t.level);
        const bool open = t.button && t.button->interactable();
        // A negative best means there is no time to show, and a tile without a button counts as
        // locked.
        if (best < 0 || !open) {
            t.time->SetActive(false);
            if (t.back) t.back->SetActive(false);
            continue;
        }
        MedalTimes medals{};
        // Tile modes must be 1 to 4, since mode - 1 indexes the array directly.
        const auto& list = Medals[static_cast<size_t>(t.mode - 1)];
        // Levels outside the list keep the value-initialised medal times.
        if (t.level >= 1 && t.level <= static_cast<int>(list.size())) medals = list[static_cast<size_t>(t.level - 1)];
        const int medal = MedalFor(best, medals);
        if (Text* text = t.time->GetComponent<Text>()) {
            text->SetText(RunTimeString(best));
            text->color = MedalColour(medal);
        }
        t.time->SetActive(true);
        if (t.back) t.back->SetActive(true);
    }
}

}  // namespace rb::game
