// The truck and level data files: the shipped ones load, and every kind of bad file is refused with
// its name and a reason a person can act on.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "game/scenes/level_data.h"
#include "game/scenes/truck_data.h"

using namespace rb::game;
namespace fs = std::filesystem;

namespace {

// The root comes from the build, so the tests find the assets whatever folder they are started
// from.
fs::path Assets() { return fs::path(RB_TEST_SOURCE_DIR) / "assets"; }

// A copy of the shipped levels in a fresh folder, to break one file at a time.
struct LevelFolder : ::testing::Test {
    fs::path dir;
    LevelFolder() {
        // The test's name is part of the folder name, so tests of this fixture don't write into
        // each other's copy.
        dir = fs::temp_directory_path() / ("rb-levels-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An interrupted run may have left its folder behind, and stale files in it would mix with
        // the new copy.
        fs::remove_all(dir);
        fs::copy(Assets() / "levels", dir, fs::copy_options::recursive);
    }
    ~LevelFolder() override { fs::remove_all(dir); }
    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // text is on disk before a load begins. The subfolder must exist already, because a stream
    // does not create one.
    void Write(const std::string& rel, const std::string& text) {
        std::ofstream(dir / rel, std::ios::trunc) << text;
    }
};

// The smallest level that tracks accept. It has a start and no road, so the same text is refused
// as a parking level, which may not set a start, and as a spline level, which needs a road.
const char* kGoodLevel = R"({
  "start": {"position": [0, 1, 0]},
  "checkpoints": [{"position": [0, 0, 40]}],
  "onFinish": {"position": [0, 0, 60]},
  "finish": {"position": [0, 0, 80]}
})";

TEST(ShippedData, TrucksAndLevelsLoad) {
    const TruckList trucks = LoadTrucks(Assets() / "trucks.json");
    // Without a loaded list the indexing below would be out of bounds, so a failure here ends the
    // test.
    ASSERT_TRUE(trucks.ok()) << trucks.error;
    ASSERT_GE(trucks.trucks.size(), 5u);
    // The first truck in the list has to be free.
    EXPECT_EQ(trucks.trucks[0].price, 0);
    int sixes = 0;
    // The comparison adds 1 for each truck with six wheels.
    for (const auto& t : trucks.trucks) sixes += t.wheelCount == 6;
    EXPECT_GE(sixes, 1);
    const LevelSet levels = LoadLevels(Assets() / "levels");
    ASSERT_TRUE(levels.ok()) << levels.error;
    // Modes are numbered from 1, not 0, and ModeFolder gives the folder name for the message.
    for (int mode = 1; mode <= 4; ++mode) {
        EXPECT_GE(levels.Levels(mode).size(), 2u) << ModeFolder(mode);
        for (const LevelData& l : levels.Levels(mode)) EXPECT_FALSE(l.checkpoints.empty()) << l.file;
    }
    // Mode 3 holds the spline levels, which can't do without road points.
    EXPECT_FALSE(levels.Levels(3)[0].roadPoints.empty());
}

TEST(TruckFile, BadFilesNameTheEntryAndTheReason) {
    const fs::path file = fs::temp_directory_path() / "rb-trucks-test.json";
    struct Case {
        const char* text;
        // A fragment of the expected message: where the entry is, as a path such as
        // trucks[0].engine.knock, and then the reason.
        const char* says;
    };
    // Each row breaks one rule, so the reason reported can only be that one. For the engine
    // speeds, idling at 1500 requires a redline of at least 2.5 * 1500 = 3750, and 3000 falls
    // short.
    const Case cases[] = {
        {"{\"trucks\": [", "not valid JSON at line 1"},
        {"{\n\"trucks\": []\n}", "trucks: the list is empty"},
        {R"({"trucks": [{"name": "A", "price": 0, "ads": 0, "wheels": 5}]})", "trucks[0].wheels: a truck has 4 or 6 wheels"},
        {R"({"trucks": [{"name": "A", "price": -1, "ads": 0, "wheels": 4}]})", "trucks[0].price: -1 is out of range"},
        {R"({"trucks": [{"name": "A", "price": 0, "ads": 0, "wheels": 4, "colour": 1}]})", "trucks[0].colour: unknown key"},
        {R"({"trucks": [{"name": "A", "price": "free", "ads": 0, "wheels": 4}]})", "trucks[0].price: expected a whole number"},
        {R"({"trucks": [{"price": 0, "ads": 0, "wheels": 4}]})", "trucks[0].name: is missing"},
        {R"({"trucks": [{"name": "A", "price": 0, "ads": 0, "wheels": 4, "look": {"body": "red"}}]})",
         "trucks[0].look.body: expected a colour"},
        {R"({"trucks": [{"name": "A", "price": 0, "ads": 0, "wheels": 4, "geometry": {"frontAxle": -2, "rearAxle": 1}}]})",
         "the front axle must lie ahead"},
        {R"({"trucks": [{"name": "A", "price": 0, "ads": 0, "wheels": 4, "engine": {"cylinders": 0}}]})",
         "trucks[0].engine.cylinders: 0 is out of range"},
        {R"({"trucks": [{"name": "A", "price": 0, "ads": 0, "wheels": 4, "engine": {"idleRpm": 1500, "redlineRpm": 3000}}]})",
         "trucks[0].engine.redlineRpm: must be at least 2.5 times idleRpm"},
        {R"({"trucks": [{"name": "A", "price": 0, "ads": 0, "wheels": 4, "engine": {"cyl": 6}}]})",
         "trucks[0].engine.cyl: unknown key"},
        {R"({"trucks": [{"name": "A", "price": 0, "ads": 0, "wheels": 4, "engine": {"knock": 2}}]})",
         "trucks[0].engine.knock: 2 is out of range"},
    };
    for (const Case& c : cases) {
        std::ofstream(file, std::ios::trunc) << c.text;
        const TruckList t = LoadTrucks(file);
        EXPECT_FALSE(t.ok()) << c.text;
        // A refused file yields no trucks at all, not the entries that came before the bad one.
        EXPECT_TRUE(t.trucks.empty());
        // The file's full path, followed by a colon and a space, has to be in the message, so that
        // a person knows which file to open.
        EXPECT_NE(t.error.find(file.string() + ": "), std::string::npos) << t.error;
        EXPECT_NE(t.error.find(c.says), std::string::npos) << t.error;
    }
    fs::remove(file);
    // A file that isn't there is reported through the same error text, with no exception for the
    // caller to catch.
    const TruckList missing = LoadTrucks(fs::temp_directory_path() / "rb-no-such-trucks.json");
    EXPECT_NE(missing.error.find("the file is missing"), std::string::npos) << missing.error;
}

TEST(TruckFile, TheEngineIsOptionalAndReadWhenGiven) {
    const fs::path file = fs::temp_directory_path() / "rb-trucks-engine-test.json";
    std::ofstream(file, std::ios::trunc) << R"({"trucks": [
        {"name": "Plain", "price": 0, "ads": 0, "wheels": 4},
        {"name": "Diesel", "price": 0, "ads": 0, "wheels": 6,
         "engine": {"cylinders": 6, "idleRpm": 600, "redlineRpm": 3600, "exhaust": 90, "roughness": 0.4, "intake": 0.6, "knock": 0.7}}]})";
    const TruckList t = LoadTrucks(file);
    // The list is already in memory, so the file can go before the first assertion that might end
    // the test early.
    fs::remove(file);
    ASSERT_TRUE(t.ok()) << t.error;
    // Comparing with a default-built Engine and not with fixed numbers keeps this test valid when
    // the defaults change.
    const TruckData::Engine defaults;
    EXPECT_EQ(t.trucks[0].engine.cylinders, defaults.cylinders);
    EXPECT_EQ(t.trucks[0].engine.redlineRpm, defaults.redlineRpm);
    const auto& e = t.trucks[1].engine;
    EXPECT_EQ(e.cylinders, 6);
    // Whole numbers of this size are exact in a float and can be compared with EXPECT_EQ.
    // Fractions such as 0.4 are not exact, hence EXPECT_FLOAT_EQ further down.
    EXPECT_EQ(e.idleRpm, 600.0f);
    EXPECT_EQ(e.redlineRpm, 3600.0f);
    // The key in the file is exhaust, while the field it fills is exhaustHz.
    EXPECT_EQ(e.exhaustHz, 90.0f);
    EXPECT_FLOAT_EQ(e.roughness, 0.4f);
    EXPECT_FLOAT_EQ(e.intake, 0.6f);
    EXPECT_FLOAT_EQ(e.knock, 0.7f);
}

TEST_F(LevelFolder, BadLevelFilesStopTheLoadWithTheirNameAndReason) {
    struct Case {
        const char* file;
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"tracks/level_02.json", "{\n  \"start\": {\"position\": [0, 1, 0]},\n  oops\n}", "not valid JSON at line 3"},
        {"tracks/level_02.json", R"({"start": {"position": [0, 1, 0]}, "checkpoints": [], "onFinish": {"position": [0,0,0]}, "finish": {"position": [0,0,0]}})",
         "checkpoints: a level needs at least one checkpoint"},
        {"stunt/level_01.json", R"({"start": {"position": [0, 1]}, "checkpoints": [{"position": [0,0,0]}], "onFinish": {"position": [0,0,0]}, "finish": {"position": [0,0,0]}})",
         "start.position: expected three numbers"},
        {"stunt/level_01.json", R"({"start": {"position": [0, 1, 0]}, "checkpoints": [{"position": [0,0,0]}], "onFinish": {"position": [0,0,0]}})",
         "finish: is missing"},
        {"spline/level_01.json", kGoodLevel, "road: a spline level needs its road"},
        {"parking/level_01.json", kGoodLevel, "start: parking levels start at the parking environment's start point"},
        {"tracks/level_01.json", R"({"start": {"position": [0, 1, 0]}, "checkpoint": [], "onFinish": {"position": [0,0,0]}, "finish": {"position": [0,0,0]}})",
         "checkpoint: unknown key"},
        {"stunt/level_01.json", R"({"start": {"position": [0, 1, 0]}, "checkpoints": [{"position": [0,0,0]}], "onFinish": {"position": [0,0,0]}, "finish": {"position": [0,0,0]}, "hurdles": [{"position": [0,9,0], "templates": ["piano"]}]})",
         "hurdles[0].templates: \"piano\" is not a hurdle"},
        {"environments.json", R"({"terrain": {}})", "parking: is missing"},
    };
    for (const Case& c : cases) {
        // Adds the file's name to any failure inside this pass.
        SCOPED_TRACE(c.file);
        // Every row starts from an intact copy. Otherwise a file broken by an earlier row could be
        // the one reported, and the row would test the wrong thing.
        fs::remove_all(dir);
        fs::copy(Assets() / "levels", dir, fs::copy_options::recursive);
        Write(c.file, c.text);
        const LevelSet set = LoadLevels(dir);
        EXPECT_FALSE(set.ok());
        EXPECT_NE(set.error.find((dir / c.file).string() + ": "), std::string::npos) << set.error;
        EXPECT_NE(set.error.find(c.says), std::string::npos) << set.error;
    }
}

TEST_F(LevelFolder, LevelsAreNumberedWithoutGaps) {
    // Down to the first two tracks levels, then one more beyond a gap.
    for (int n = 3; n <= 10; ++n) fs::remove(dir / "tracks" / ((n < 10 ? "level_0" : "level_") + std::to_string(n) + ".json"));
    // Level 4 now exists without a level 3. The load must report the missing number and not
    // quietly end the list at two.
    Write("tracks/level_04.json", kGoodLevel);
    const LevelSet set = LoadLevels(dir);
    EXPECT_NE(set.error.find("level_03.json: the file is missing"), std::string::npos) << set.error;
    fs::remove(dir / "tracks" / "level_04.json");
    // With the gap closed, levels 1 to 3 form an unbroken list, and each LoadLevels call reads the
    // folder afresh.
    Write("tracks/level_03.json", kGoodLevel);
    EXPECT_TRUE(LoadLevels(dir).ok());
    EXPECT_EQ(LoadLevels(dir).Levels(1).size(), 3u);
    // A mode without its folder is an error, not a mode with no levels.
    fs::remove_all(dir / "parking");
    EXPECT_NE(LoadLevels(dir).error.find("parking: the folder is missing"), std::string::npos);
}

TEST_F(LevelFolder, ARunReadsOnlyItsOwnLevelButCountsAndChecksEveryFile) {
    // Level 2 of the tracks is broken: a run of another level never reads it.
    Write("tracks/level_02.json", "{ oops");
    // The arguments are the folder, the mode and the level number: here level 3 of the stunt mode.
    const LevelSet run = LoadLevelsFor(dir, 2, 3);
    ASSERT_TRUE(run.ok()) << run.error;
    // Count covers the files present for a mode, including the broken one, whereas Levels holds
    // only what was read.
    for (int mode = 1; mode <= 4; ++mode) EXPECT_EQ(run.Count(mode), 10) << mode;
    // The list holds just the level being played, so level 3 sits at index 0. Code using such a
    // set must go by number and not by position.
    ASSERT_EQ(run.Levels(2).size(), 1u);
    EXPECT_EQ(run.Levels(2)[0].number, 3);
    EXPECT_EQ(run.Levels(2)[0].file, (dir / "stunt" / "level_03.json").string());
    EXPECT_TRUE(run.Levels(1).empty() && run.Levels(3).empty() && run.Levels(4).empty());
    // Its own level broken stops the run, as a full load would; a stored number past the list's
    // end plays the last level, and one below it the first.
    EXPECT_NE(LoadLevelsFor(dir, 1, 2).error.find("level_02.json: not valid JSON"), std::string::npos);
    // With ten levels on disk, 42 is brought down to 10 and, on the next line, 0 is raised to 1.
    // Using at(0) makes an empty list throw instead of reading past its end.
    EXPECT_EQ(LoadLevelsFor(dir, 3, 42).Levels(3).at(0).number, 10);
    EXPECT_EQ(LoadLevelsFor(dir, 4, 0).Levels(4).at(0).number, 1);
    // No mode stored: the files are counted, none is read.
    const LevelSet none = LoadLevelsFor(dir, 0, 1);
    // Mode 0 is a valid request, not an error, even though level 2 of the tracks is still broken
    // on disk.
    ASSERT_TRUE(none.ok()) << none.error;
    for (int mode = 1; mode <= 4; ++mode) EXPECT_TRUE(none.Levels(mode).empty());
    EXPECT_EQ(none.Count(1), 10);
    // Gaps in the numbering are found whatever the run plays.
    fs::remove(dir / "parking" / "level_05.json");
    // The run plays the first tracks level, yet the hole in the parking folder still stops it.
    EXPECT_NE(LoadLevelsFor(dir, 1, 1).error.find("level_05.json: the file is missing"), std::string::npos);
}

TEST(TerrainShape, HillsRiseAndTheSurfaceRepeats) {
    TerrainEnvData t;
    // With no roughness the surface is made by the hills alone, so exact heights can be expected.
    t.roughness = 0.0f;
    t.hills = {{glm::vec2(10, 10), 20.0f, 8.0f}};
    EXPECT_NEAR(t.HeightAt(10, 10), 8.0f, 1e-4f);
    // This point is about 269 away from a hill whose radius is 20, so nothing of the hill's height
    // may reach it.
    EXPECT_NEAR(t.HeightAt(200, 200), 0.0f, 1e-4f);
    t.roughness = 0.5f;
    // Asking twice for the same point must give the identical float, so the roughness can't come
    // from a generator that moves on with each call.
    EXPECT_EQ(t.HeightAt(33.3f, -71.2f), t.HeightAt(33.3f, -71.2f));
    // Far from the hill only the roughness is left, and it may not exceed its own value of 0.5.
    EXPECT_LE(std::abs(t.HeightAt(200, 200)), 0.5f);
}

TEST(TerrainShape, TheGridHoldsHeightAtToTheBit) {
    // The shipped terrain and a small one with a river through a hill and a hollow: the grid the
    // terrain is built from must be the surface the levels are placed on.
    TerrainEnvData small;
    // The origin is the corner with the lowest x and z, so this terrain spans x from -100 to 100
    // and z from -80 to 80.
    small.origin = glm::vec3(-100, 2, -80);
    small.size = glm::vec2(200, 160);
    // The second entry is a hollow, through its negative height. The third lies far outside the
    // terrain and checks that the grid treats distant hills as HeightAt does.
    small.hills = {{glm::vec2(0, 0), 30.0f, 12.0f}, {glm::vec2(60, -40), 8.0f, -4.0f}, {glm::vec2(-900, 0), 10.0f, 5.0f}};
    small.rivers = {RiverData{{glm::vec2(-100, -70), glm::vec2(0, 5), glm::vec2(100, 30)}, 12.0f, 2.5f}};
    const LevelSet shipped = LoadLevels(Assets() / "levels");
    ASSERT_TRUE(shipped.ok()) << shipped.error;
    // One terrain is const and the other isn't, so the casts give the list a single pointer type.
    for (const TerrainEnvData* t : {static_cast<const TerrainEnvData*>(&shipped.terrain), static_cast<const TerrainEnvData*>(&small)}) {
        const int n = t->samples;
        // n samples along a side enclose n - 1 cells, so the last sample falls on the far edge.
        const glm::vec2 cell = t->size / static_cast<float>(n - 1);
        const std::vector<float> grid = t->Grid(n, n, cell);
        ASSERT_EQ(grid.size(), static_cast<size_t>(n * n));
        int differ = 0;
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x) {
                // The grid is stored row by row along x, so sample (x, z) is at z * n + x. The
                // order of the float operations matters as well: a position worked out another way
                // could differ in its last bit and change the height.
                const float h = t->HeightAt(t->origin.x + static_cast<float>(x) * cell.x, t->origin.z + static_cast<float>(z) * cell.y);
                // Comparing the bytes is stricter than ==, which would let 0.0 and -0.0 pass as
                // equal.
                differ += std::memcmp(&h, &grid[static_cast<size_t>(z * n + x)], sizeof h) != 0;
            }
        EXPECT_EQ(differ, 0);
    }
    // The river is cut into the small one, its full depth on its centre line, nothing far from it.
    TerrainEnvData dry = small;
    dry.rivers.clear();
    // The point (0, 5) is the river's middle point and also lies on the large hill. The two
    // terrains differ only in the river, so the hill cancels out and the depth of 2.5 remains.
    EXPECT_NEAR(dry.HeightAt(0, 5) - small.HeightAt(0, 5), 2.5f, 1e-4f);
    // At x = 60 the river runs at z = 20, so this point is 80 away from it in z, and the heights
    // must match exactly.
    EXPECT_EQ(dry.HeightAt(60, -60), small.HeightAt(60, -60));
}

}  // namespace
