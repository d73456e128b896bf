#pragma once
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace rb::game {

// A box in the level: centre, turn about the vertical axis (degrees) and size (metres).
struct Placement {
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    glm::vec3 size{1.0f};
};

struct PropData {
    enum class Shape { Box, Cylinder, Sphere };
    Shape shape = Shape::Box;
    Placement place;
    glm::vec3 color{0.5f};
    bool solid = true;  // has a collider
};

struct HurdleDropperData {
    glm::vec3 position{0.0f};
    std::vector<std::string> templates;  // "crate", "barrel", "rock", "log"
};

// A hoop the truck jumps or drives through; only a look, it stops nothing.
struct RingData {
    glm::vec3 position{0.0f};  // the hoop's centre
    float yaw = 0.0f;          // the hoop faces along +z of this turn
    float radius = 4.0f;
    float spin = 0.0f;         // degrees a second about its own axis
};

// Mud that holds the truck back while it is over the patch (see MudPatch).
struct MudData {
    Placement place;
    float drag = 0.35f;
};

// A stretch of a spline road that is a bridge: railings and pillars, no bank under it. `from` and
// `to` are metres along the road from its first point.
struct BridgeData {
    float from = 0.0f;
    float to = 0.0f;
    bool railings = true;
};

struct FallingPointData {
    Placement place;
    bool enabled = false;  // RingLevelConditions.IsFalling
};

// One level of one mode, as its file describes it. In the terrain modes (tracks, stunt) every y is a
// height above the terrain surface at that point; elsewhere it is absolute.
struct LevelData {
    std::string file;   // for messages
    int mode = 1;       // GameMode value
    int number = 1;     // 1-based
    std::string name;
    Placement start;                        // not used in parking levels (the parking environment's)
    std::vector<Placement> checkpoints;     // in driving order, at least one
    std::vector<glm::vec3> coins;
    std::vector<Placement> water;           // volumes that fail the level
    Placement finish;                       // the finish volume (starts inert)
    Placement onFinish;                     // the volume that brings the finish line to life
    std::vector<Placement> ramps;           // wedges rising along +z of their placement
    std::vector<PropData> props;
    std::vector<glm::vec3> roadPoints;      // spline levels: the road's centre line
    float roadWidth = 10.0f;
    float roadBank = 0.0f;                  // depth of the bank under the road outside its bridges; 0: none
    std::vector<BridgeData> bridges;
    std::vector<MudData> mud;
    std::vector<RingData> rings;
    std::vector<HurdleDropperData> hurdles;
    std::optional<FallingPointData> fallingPoint;
    std::optional<Placement> ground;        // the level's own ground, removed when it is set on the sea
    bool onTerrain = true;                  // LevelIsOnTerrainOrSea.IsOnTerrain
    std::optional<Placement> sea;           // a sea below the level (a water volume with its surface)
    // Gold, silver and bronze times in milliseconds of game time (0: the level has none), each no
    // faster than the one before; set from the autopilot's own time, so each is reachable.
    std::array<int, 3> medalMs{};
};

struct HillData {
    glm::vec2 at{0.0f};  // x, z
    float radius = 20.0f;
    float height = 5.0f;  // negative: a hollow
};

// A river cut into the terrain: a channel along the points (x, z), `width` wide at the water, `depth`
// metres deep in the middle, with water a metre below the banks.
struct RiverData {
    std::vector<glm::vec2> points;
    float width = 18.0f;
    float depth = 3.0f;
};

// The terrain environment the tracks and stunt levels share: a height field over a square.
struct TerrainEnvData {
    glm::vec3 origin{-300.0f, 0.0f, -300.0f};  // the corner at local (0, 0)
    glm::vec2 size{600.0f, 600.0f};
    int samples = 129;                          // per side
    std::vector<HillData> hills;
    float roughness = 0.6f;                     // height of the seeded bumps, metres
    int seed = 7;
    std::vector<Placement> water;               // lakes and rivers on the terrain (fail volumes)
    std::vector<RiverData> rivers;

    float HeightAt(float worldX, float worldZ) const;  // the surface: hills, bumps and river channels
    // HeightAt over a grid whose sample (x, z) stands at origin + (x * cell.x, z * cell.y), row by
    // row (index z * columns + x); the same heights, made much faster than one call a sample.
    std::vector<float> Grid(int columns, int rows, glm::vec2 cell) const;
    // The water of the rivers: a volume along each stretch, with absolute centres (not heights above
    // the terrain), its surface a metre below the banks.
    std::vector<Placement> RiverWater() const;

private:
    float BanksAt(float worldX, float worldZ) const;  // the surface without the river channels
};

struct ParkingEnvData {
    glm::vec3 center{0.0f};
    glm::vec2 size{160.0f, 160.0f};
    Placement start;  // every parking level starts here
    std::vector<PropData> props;
};

struct LevelSet {
    std::array<std::vector<LevelData>, 4> modes;  // index mode − 1: the levels read, by number
    std::array<int, 4> files{};                   // level files each mode has, read or not
    TerrainEnvData terrain;
    ParkingEnvData parking;
    std::string error;  // "" when every file was read; otherwise "<file>: <entry>: <reason>"
    bool ok() const { return error.empty(); }
    const std::vector<LevelData>& Levels(int mode) const { return modes[static_cast<size_t>(mode < 1 || mode > 4 ? 0 : mode - 1)]; }
    // How many levels the mode has: its files, or the levels given when the set was made by hand.
    int Count(int mode) const;
};

// The folder names of the modes under assets/levels/: "tracks", "stunt", "spline", "parking".
const char* ModeFolder(int mode);

// Reads <levelsDir>/environments.json and every <mode>/level_NN.json (numbered from 01 without gaps).
// Never throws: the first bad file stops the load and is named in `error`.
LevelSet LoadLevels(const std::filesystem::path& levelsDir);
LevelSet LoadLevels();  // <assets>/levels

// The level a stored choice stands for: `number` within 1 and the mode's count (the menus store 1
// to 10, but a list may be shorter or a stored value damaged); 0 when the mode has none.
int ClampLevelNumber(int number, int count);
// What a run needs: environments.json and, of the level files, only the one of `mode` that
// ClampLevelNumber(number, ...) picks. The other files are counted and their numbering checked as
// LoadLevels does, but not read: a run plays one level, and parsing all forty cost it more than
// its first seconds of driving. A mode outside 1 to 4 reads no level.
LevelSet LoadLevelsFor(const std::filesystem::path& levelsDir, int mode, int number);
// One level file on its own (the validator, tests).
LevelData LoadLevelFile(const std::filesystem::path& file, int mode, int number, std::string* error);

}  // namespace rb::game
