#include "game/scenes/level_tiles_builder.h"

#include "engine/ui/ui_factory.h"
#include "game/menu/level_tile_times.h"
#include "game/menu/pickup_truck_main_handler.h"
#include "game/scenes/level_data.h"
#include "game/scenes/ui_style.h"

namespace rb::game {

void BuildLevelTileTimes(Scene& scene, PickupTruckMainHandler& menu) {
    auto* times = scene.CreateObject("LevelTileTimes")->AddComponent<LevelTileTimes>();
    // Only the medal times are wanted here; a level set that does not load leaves the times white.
    const LevelSet levels = LoadLevels();
    if (levels.ok())
        for (int mode = 1; mode <= 4; ++mode)
            for (const LevelData& l : levels.Levels(mode)) {
                auto& list = times->Medals[static_cast<size_t>(mode - 1)];
                if (static_cast<int>(list.size()) < l.number) list.resize(static_cast<size_t>(l.number));
                list[static_cast<size_t>(l.number - 1)] = l.medalMs;
            }
    const struct {
        const char* prefix;
        const std::vector<Ref<Button>>* buttons;
    } modes[4] = {{"Lev", &menu.LevelButtonTracks},
                  {"StuntLev", &menu.LevelButtonStunt},
                  {"SplineRoadLev", &menu.LevelButtonSpline},
                  {"Parkinge_Lev", &menu.LevelButton_Parking}};
    for (int m = 0; m < 4; ++m) {
        int level = 0;
        for (const Ref<Button>& b : *modes[m].buttons) {
            ++level;
            if (!b) continue;
            // Low on the tile, under its number; the completed mark sits along the top edge. The
            // medal colours (gold above all) would vanish on the tile's orange: they sit on a strip
            // of the cards' dark.
            const std::string name = modes[m].prefix + std::to_string(level) + "BestTime";
            const UiPlace place{{0.5f, 0.0f}, {104, 24}, {0, 12}};
            GameObject* back = MakeImage(b->gameObject(), name + "Back", place, ui::kCard);
            ui::Round(back, ui::kButtonRadius);
            back->SetActive(false);
            GameObject* t = MakeText(b->gameObject(), name, place, "", ui::kTextCaption);
            t->GetComponent<Text>()->color = glm::vec4(1.0f);
            t->SetActive(false);
            times->Tiles.push_back({m + 1, level, b, t, back});
        }
    }
}

}  // namespace rb::game
