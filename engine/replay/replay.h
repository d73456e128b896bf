#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace rb {

// A recorded level run: what the player drove, step by step, and where the truck went. It is enough
// to drive the run again on the same build and get the same run (a proof of its time), to show it as a
// ghost beside a later attempt, and to watch it again.
//
// On disk the inputs are kept bit for bit (a second drive feeds them to the truck again) and the poses
// are quantised (0.1 mm, about a millionth of a quaternion component); every channel is delta-coded
// and the whole deflated; a CRC-32 covers the whole file. Poses are compared on their quantised
// values, so a pose read back compares equal to the one recorded.

inline constexpr uint16_t kReplayFormatVersion = 1;
inline constexpr int kReplayMaxWheels = 8;
// A run longer than this (continues stop the level timer) is no longer recorded: 30 minutes of steps.
inline constexpr uint32_t kReplayMaxSteps = 30u * 60u * 50u;
// Frames: up to 1000 a second over the same span, and frames standing still in a pause.
inline constexpr uint32_t kReplayMaxFrames = 4'000'000;

enum class ReplayOutcome : uint8_t { Running = 0, Complete = 1, Failed = 2 };
const char* ReplayOutcomeName(ReplayOutcome o);  // "running", "complete", "failed"

struct ReplayHeader {
    uint16_t formatVersion = kReplayFormatVersion;
    std::string gameVersion;  // the build that drove the run; a proof needs the same one
    int mode = 0;             // 1..4
    int level = 0;            // 1..10
    int truck = 0;
    uint64_t seed = 0;        // the game's seed
    // Where the game stood when the run's scene was built: its random source, its real clock and the
    // physics time carried over from before, so a second drive starts exactly where the first did.
    std::array<uint64_t, 4> randomState{};
    double startClock = 0.0;
    double startAccumulator = 0.0;
    ReplayOutcome outcome = ReplayOutcome::Running;
    uint32_t timeSteps = 0;     // physics steps from the run's start to its outcome
    uint32_t stepMicros = 20000;
    bool continued = false;     // a continue rewound the truck in this run
    // The autopilot drove: its look-ahead rays touch the physics world's bookkeeping (which objects
    // it has brought up to date, in which order), so a second drive has it look ahead the same way.
    bool autopilot = false;
    int wheelCount = 0;

    // The run's time in milliseconds of game time, to the physics step.
    int64_t timeMs() const { return static_cast<int64_t>(timeSteps) * stepMicros / 1000; }
};

// The driving controls as the truck used them in one physics step.
struct ReplayInput {
    float throttle = 0.0f;  // 0..1
    float reverse = 0.0f;   // 0..1 (a backwards press: brakes, then reverses)
    float steer = 0.0f;     // -1..1
    float brake = 0.0f;     // 0..1
    bool handbrake = false;
    bool engine = false;    // the engine ran in this step
    bool lights = false;
};

struct ReplayWheel {
    float suspension = 0.0f;  // spring length, metres
    float roll = 0.0f;        // radians about the axle, −π..π
    float steer = 0.0f;       // degrees
};

struct ReplayStep {
    ReplayInput input;
    // What held the truck going into the step: a failure being handled (the finish counts for
    // nothing then), a rewind playing it back, kinematic, its drag.
    bool failing = false;
    bool rewinding = false;
    bool kinematic = false;
    float drag = 0.0f;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    uint32_t frame = 0;  // index into Replay::frames of the frame the step ran in
};

// One frame of the run: the real clock it read and the game time it advanced by.
struct ReplayFrame {
    double clock = 0.0;
    double deltaTime = 0.0;
};

struct Replay {
    ReplayHeader header;
    std::vector<ReplayFrame> frames;
    std::vector<ReplayStep> steps;
    std::vector<ReplayWheel> wheels;  // header.wheelCount per step, step by step
    std::vector<uint32_t> checkpointSteps;  // the step each checkpoint was passed in, in route order

    const ReplayWheel* WheelsOf(size_t step) const {
        return header.wheelCount ? &wheels[step * static_cast<size_t>(header.wheelCount)] : nullptr;
    }
};

// The pose (position, rotation, wheels) and the inputs of two steps, compared as they are stored.
bool SameStep(const ReplayStep& a, const ReplayWheel* aw, const ReplayStep& b, const ReplayWheel* bw, int wheelCount);

// ---- the file

std::vector<uint8_t> EncodeReplay(const Replay& replay);

enum class ReplayError {
    None,
    Missing,    // no such file
    Unreadable, // it exists but cannot be read
    Foreign,    // not a replay file at all
    Newer,      // a replay of a later format than this build reads
    Damaged,    // a replay file, but its checksum or contents do not hold
};

struct ReplayLoad {
    ReplayError error = ReplayError::None;
    std::string why;  // for a person: what is wrong with it
    Replay replay;
    bool ok() const { return error == ReplayError::None; }
};

ReplayLoad DecodeReplay(const uint8_t* data, size_t size);
ReplayLoad ReadReplayFile(const std::filesystem::path& path);

// Writes atomically: a temporary file beside it, synced, renamed over the old one, the folder synced.
// A crash leaves the old file or the new one, never a part. False (and why) when it could not.
bool WriteReplayFile(const std::filesystem::path& path, const Replay& replay, std::string* why = nullptr);

// Moves a damaged or foreign file out of the way (to NAME.damaged, NAME.damaged-2, ...), so the game
// starts afresh without losing it. Returns the new path, or empty when it could not be moved.
std::filesystem::path SetReplayAside(const std::filesystem::path& path);

// ---- where they live

// The best finished run of a level: replays/best_M_N.rbreplay in the data folder.
std::filesystem::path BestReplayPath(const std::filesystem::path& dataDir, int mode, int level);

// The data folder and the build's version, given once by the program at start-up; empty until then
// (no folder: runs are recorded but not kept).
struct ReplayPlace {
    static void SetDataDir(const std::filesystem::path& dir);
    static const std::filesystem::path& DataDir();
    static void SetGameVersion(const std::string& version);
    static const std::string& GameVersion();
    static void SetSeed(uint64_t seed);
    static uint64_t Seed();
};

}  // namespace rb
