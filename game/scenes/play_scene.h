#pragma once
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "game/scenes/level_data.h"
#include "game/scenes/truck_data.h"

namespace rb::game {

// "PlayScene": a level run. Reads assets/trucks.json and assets/levels/; when a file is bad the scene
// explains which and why (object "LevelDataError") and offers the way home, and no run starts.
void BuildPlayScene(Scene& scene);
// The same with given data (tests, tools); the data must have loaded (ok()).
void BuildPlayScene(Scene& scene, const std::vector<TruckData>& trucks, const LevelSet& levels);
// The scene shown instead of a run when a data file could not be read.
void BuildPlayDataErrorScene(Scene& scene, const std::string& message);

// Names of the per-mode level objects: "TrackLevel3", "StuntLevel1", "SplineRoadLevel2", "ParkingLevel4".
std::string PlayLevelObjectName(int mode, int number);

// The data problem the play scene met, kept on the scene shown instead of a run (on its
// "LevelDataError" panel) so it goes with that scene; the autopilot run and the tools report it.
class PlayDataError : public Component {
public:
    std::string message;
};
// The data problem `scene` was built with; "" when it built a run (or is another scene).
std::string PlayDataErrorOf(const Scene& scene);

}  // namespace rb::game
