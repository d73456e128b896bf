#pragma once
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/options.h"
#include "game/scenes/truck_data.h"

namespace rb::app {

// What a truck does on flat ground, from rest at full throttle, driven headless with its real
// handling (the play scene's truck, wheels and controller).
struct TruckFigures {
    float topSpeedKmh = 0.0f;
    float zeroTo100 = -1.0f;  // seconds; below 0 when it never reaches 100 km/h
    float massKg = 0.0f;
    std::vector<std::string> missingRigParts;  // parts of the suspension rig the built truck lacks
};
TruckFigures MeasureTruck(const game::TruckData& truck);

// One thing wrong with the content: the file, the entry in it ("checkpoints[2]") and what is wrong.
struct ContentProblem {
    std::string file;
    std::string entry;
    std::string what;
};

struct ContentReport {
    std::vector<ContentProblem> problems;
    std::vector<game::TruckData> trucks;
    std::vector<TruckFigures> figures;  // by truck, when measured
    int levels = 0;
};

// Checks every truck and level file under `assetsDir` (trucks.json, levels/**). With `measure`, each
// truck is also driven to check its stored figures and its rig.
ContentReport ValidateContent(const std::filesystem::path& assetsDir, bool measure = true);

// `ridgeback validate-content`: the problems, one a line as "<file>: <entry>: <what>", then the trucks'
// figures and a summary. Exit 0 when nothing is wrong, 1 otherwise.
int RunValidateContent(const Options& options, std::ostream& out);

}  // namespace rb::app
