// The level loaders: any level file (or environments file) gives a level the scene builder can
// place, or a reason naming the file; never an exception, never a crash.
//
// The first byte picks what the rest is: a level of mode 1 to 4, or the environments file (read
// with the shipped levels beside it).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "game/scenes/level_data.h"
#include "game/scenes/truck_data.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_data_file.h"

namespace {

namespace fs = std::filesystem;
using rb::game::Placement;

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Coordinate(const glm::vec3& v) {
    return Finite(v) && std::abs(v.x) <= 100000.0f && std::abs(v.y) <= 100000.0f && std::abs(v.z) <= 100000.0f;
}

// Boxes become colliders and trigger volumes: each side above 0, and no larger than a level.
void CheckPlacement(const Placement& p) {
    FUZZ_CHECK(Coordinate(p.position));
    FUZZ_CHECK(std::isfinite(p.yaw) && p.yaw >= -360.0f && p.yaw <= 360.0f);
    for (int i = 0; i < 3; ++i) FUZZ_CHECK(p.size[i] > 0.0f && p.size[i] <= 2000.0f);
}

void CheckLevel(const rb::game::LevelData& l) {
    FUZZ_CHECK(l.mode >= 1 && l.mode <= 4);
    if (l.mode != 4) CheckPlacement(l.start);
    FUZZ_CHECK(!l.checkpoints.empty() && l.checkpoints.size() <= 100);
    for (const auto& p : l.checkpoints) CheckPlacement(p);
    FUZZ_CHECK(l.coins.size() <= 500);
    for (const auto& c : l.coins) FUZZ_CHECK(Coordinate(c));
    for (const auto& p : l.water) CheckPlacement(p);
    CheckPlacement(l.finish);
    CheckPlacement(l.onFinish);
    for (const auto& p : l.ramps) CheckPlacement(p);
    for (const auto& p : l.props) CheckPlacement(p.place);
    if (l.mode == 3) FUZZ_CHECK(l.roadPoints.size() >= 2);
    if (!l.roadPoints.empty()) FUZZ_CHECK(l.roadPoints.size() >= 2 && l.roadWidth >= 3.0f && l.roadWidth <= 60.0f);
    for (const auto& p : l.roadPoints) FUZZ_CHECK(Coordinate(p));
    for (const auto& h : l.hurdles) {
        FUZZ_CHECK(Coordinate(h.position));
        FUZZ_CHECK(!h.templates.empty());
    }
    if (l.fallingPoint) CheckPlacement(l.fallingPoint->place);
    if (l.ground) CheckPlacement(*l.ground);
    if (l.sea) CheckPlacement(*l.sea);
}

// A copy of the shipped levels, so an environments file is read as the game reads it.
const fs::path& LevelsDir() {
    static const fs::path dir = [] {
        const fs::path d = rb::fuzz::ScratchDir() / "levels";
        fs::copy(rb::game::GameAssetsDir() / "levels", d, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int pick = data[0] % 5;
    ++data;
    --size;
    if (pick < 4) {
        const int mode = pick + 1;
        const fs::path file = rb::fuzz::ScratchDir() / "level_01.json";
        rb::fuzz::WriteFile(file, data, size);
        std::string why;
        const rb::game::LevelData l = rb::game::LoadLevelFile(file, mode, 1, &why);
        if (!why.empty()) {
            FUZZ_CHECK(why.rfind(file.string() + ": ", 0) == 0);
            return 0;
        }
        CheckLevel(l);
        return 0;
    }
    const fs::path env = LevelsDir() / "environments.json";
    rb::fuzz::WriteFile(env, data, size);
    const rb::game::LevelSet set = rb::game::LoadLevels(LevelsDir());
    if (!set.ok()) return 0;
    const auto& t = set.terrain;
    FUZZ_CHECK(Coordinate(t.origin));
    FUZZ_CHECK(t.size.x >= 10.0f && t.size.y >= 10.0f && t.size.x <= 5000.0f && t.size.y <= 5000.0f);
    FUZZ_CHECK(t.samples >= 2 && t.samples <= 1025);
    for (const auto& w : t.water) CheckPlacement(w);
    // The height field is sampled over the whole square; every sample must be a number.
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j) {
            const float h = t.HeightAt(t.origin.x + t.size.x * static_cast<float>(i) / 4.0f,
                                       t.origin.z + t.size.y * static_cast<float>(j) / 4.0f);
            FUZZ_CHECK(std::isfinite(h));
        }
    for (const auto& p : set.parking.props) CheckPlacement(p.place);
    for (int m = 1; m <= 4; ++m)
        for (const auto& l : set.Levels(m)) CheckLevel(l);
    return 0;
}
