// The content checker: the shipped trucks and levels pass, and each kind of broken content is
// reported with its file, its entry and what is wrong, the way `ridgeback validate-content` prints it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "app/validate_content.h"

using namespace rb;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Root of the shipped content in the source tree. The fixture below only copies from it, so a
// broken case never touches the real assets.
fs::path Shipped() { return fs::path(RB_TEST_SOURCE_DIR) / "assets"; }

// Turns each problem into one line, "file: entry: what". Without an entry that part goes together
// with its colon, leaving "file: what". The expected texts in the case tables rely on this form:
// "checkpoints: a level needs at least one checkpoint" spans the entry and the message.
std::vector<std::string> Lines(const app::ContentReport& r) {
    std::vector<std::string> out;
    for (const auto& p : r.problems) out.push_back(p.file + ": " + (p.entry.empty() ? "" : p.entry + ": ") + p.what);
    return out;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += "  " + l + "\n";
    return s;
}

// A copy of the shipped content to break.
struct ContentCopy : ::testing::Test {
    // Root of this test's own copy. The constructor fills it, the cases change it and the
    // destructor deletes it. The running test's name is part of it, so two tests in one process do
    // not share a folder either.
    fs::path dir;
    ContentCopy() {
        // The process id keeps runs from other build folders on the same machine out of each other's copy.
        dir = fs::temp_directory_path() / ("rb-content-" + std::to_string(::getpid()) + "-" +
                                           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        Reset();
    }
    ~ContentCopy() override { fs::remove_all(dir); }
    // Brings the copy back to the shipped state. The old tree has to go first: a file that a case
    // added, such as level_11.json, would otherwise stay, and the copy is made without an
    // overwrite option, so it would throw on the first file that already exists.
    void Reset() {
        fs::remove_all(dir);
        fs::copy(Shipped(), dir, fs::copy_options::recursive);
    }
    json Read(const std::string& rel) { return json::parse(std::ifstream(dir / rel)); }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the checker reads it. Object keys come out sorted, but arrays keep their order, and
    // the indices in the expected texts depend on that.
    void Write(const std::string& rel, const json& j) { std::ofstream(dir / rel, std::ios::trunc) << j.dump(1); }
    // Reads a file, lets the callback change the parsed value and writes the whole value back, so
    // whatever the callback leaves alone survives. Assigning to a key that does not exist adds it,
    // which is how the unknown-key cases work.
    void Edit(const std::string& rel, const std::function<void(json&)>& change) {
        json j = Read(rel);
        change(j);
        Write(rel, j);
    }
    // Whether some line ends with "<rel>: <says>…" (the file named by its full path).
    static bool Has(const std::vector<std::string>& lines, const std::string& file, const std::string& says) {
        // Both texts must be in the same line. The colon after the file name keeps a folder from
        // matching the files in it: "levels/stunt: " is not found in a line about
        // "levels/stunt/level_10.json: ". The message may stand anywhere in the line, so a case
        // can give just the start of it.
        for (const auto& l : lines)
            if (l.find(file + ": ") != std::string::npos && l.find(says) != std::string::npos) return true;
        return false;
    }
};

TEST(ShippedContent, EveryTruckAndLevelPasses) {
    // The second argument asks for the trucks to be measured as well, which fills the figures
    // compared below.
    const app::ContentReport r = app::ValidateContent(Shipped(), true);
    EXPECT_TRUE(r.problems.empty()) << Joined(Lines(r));
    // Four modes (tracks, stunt, spline and parking) with ten levels each.
    EXPECT_EQ(r.levels, 40);
    ASSERT_GE(r.trucks.size(), 6u);
    // Both size checks stop the test on failure, because the loop uses one index for both lists
    // and would read past the end of a shorter one.
    ASSERT_EQ(r.figures.size(), r.trucks.size());
    // The garage shows what the trucks really do: figures measured now match the stored ones.
    for (size_t i = 0; i < r.trucks.size(); ++i) {
        SCOPED_TRACE(r.trucks[i].name);
        // Despite its name, the truck's measured block holds the stored numbers from trucks.json;
        // the figures come from the run just made. After a change to a truck's handling, the
        // stored numbers have to follow within these tolerances.
        EXPECT_NEAR(r.trucks[i].measured.topSpeedKmh, r.figures[i].topSpeedKmh, 1.5f);
        EXPECT_NEAR(r.trucks[i].measured.zeroTo100, r.figures[i].zeroTo100, 0.25f);
        EXPECT_TRUE(r.figures[i].missingRigParts.empty());
    }
}

TEST_F(ContentCopy, BrokenLevelsAreReportedByFileAndEntry) {
    struct Case {
        const char* file;  // the file that is changed (and named in the report)
        // Gets the whole fixture and not just parsed JSON, because some cases add or remove files
        // instead of editing one.
        std::function<void(ContentCopy&)> breakIt;
        const char* says;
    };
    // Each row is a separate break of a fresh copy, and its text must appear in a line about the
    // named file or folder. Two rows delete the same level_10.json: one expects the report on the
    // missing file, the other the count of nine on the folder.
    const Case cases[] = {
        {"levels/tracks/level_03.json", [](ContentCopy& c) { c.Edit("levels/tracks/level_03.json", [](json& j) { j["checkpoints"] = json::array(); }); },
         "checkpoints: a level needs at least one checkpoint"},
        {"levels/tracks/level_04.json",
         [](ContentCopy& c) {
             // Into the east river, where no bridge crosses it.
             c.Edit("levels/tracks/level_04.json", [](json& j) { j["checkpoints"][2]["position"] = {308, 0, 0}; });
         },
         "checkpoints[2]: the checkpoint at (308, 0) stands in the terrain's river"},
        {"levels/stunt/level_01.json",
         [](ContentCopy& c) {
             c.Edit("levels/stunt/level_01.json", [](json& j) {
                 // The new list replaces all of the level's props, so the box is props[0] in the
                 // report. Braced pairs that start with a string become a JSON object, and
                 // json::array keeps the outer list an array.
                 j["props"] = json::array({{{"position", {100, 1, -220}}, {"size", {4, 3, 6}}}});
             });
         },
         "start: the truck starts inside props[0]"},
        {"levels/spline/level_03.json",
         [](ContentCopy& c) { c.Edit("levels/spline/level_03.json", [](json& j) { j["start"]["position"][0] = -240; }); },
         "start: no ground within 3 m under the truck's start"},
        {"levels/parking/level_05.json", [](ContentCopy& c) { c.Edit("levels/parking/level_05.json", [](json& j) { j.erase("finish"); }); },
         "finish: is missing"},
        {"levels/stunt/level_10.json", [](ContentCopy& c) { fs::remove(c.dir / "levels/stunt/level_10.json"); },
         "the file is missing: every mode has levels 01 to 10"},
        {"levels/stunt", [](ContentCopy& c) { fs::remove(c.dir / "levels/stunt/level_10.json"); },
         "the mode has 9 level files; it needs exactly ten"},
        {"levels/parking/level_11.json",
         [](ContentCopy& c) { fs::copy(c.dir / "levels/parking/level_10.json", c.dir / "levels/parking/level_11.json"); },
         "a mode has ten levels; this one would never be played"},
        {"levels/tracks/level_05.json", [](ContentCopy& c) { c.Edit("levels/tracks/level_05.json", [](json& j) { j["checkpiont"] = json::array(); }); },
         "checkpiont: unknown key"},
        {"levels/tracks/level_03.json",
         [](ContentCopy& c) {
             // A wall across the way between the first two checkpoints.
             c.Edit("levels/tracks/level_03.json", [](json& j) {
                 // Added behind the level's own props, so the expected props[9] holds only while
                 // the shipped level has nine of them. Adding or removing a prop there means
                 // changing the expected text too.
                 j["props"].push_back({{"position", {167.5, 1.5, -167.5}}, {"yaw", 28.3}, {"size", {30, 3, 1}}});
             });
         },
         "checkpoints[1]: the straight way from checkpoints[0] to checkpoints[1] is blocked by props[9]"},
        {"levels/stunt/level_01.json",
         [](ContentCopy& c) {
             // Swapping the two volumes puts the trigger that opens the finish where the finish
             // was, and so past it.
             c.Edit("levels/stunt/level_01.json", [](json& j) { std::swap(j["onFinish"], j["finish"]); });
         },
         "onFinish: lies beyond the finish"},
        {"levels/tracks/level_05.json",
         [](ContentCopy& c) {
             // Where it used to be, between the last checkpoint and the finish: switched on with the last
             // checkpoint, it could be passed before that checkpoint is taken.
             c.Edit("levels/tracks/level_05.json", [](json& j) { j["onFinish"]["position"] = {-282.82, 0, 346.26}; });
         },
         "onFinish: opens the finish before every checkpoint is taken: it must sit inside the volume of the last "
         "checkpoint, checkpoints[6]"},
        {"levels/spline/level_04.json",
         [](ContentCopy& c) { c.Edit("levels/spline/level_04.json", [](json& j) { j["onFinish"] = j["checkpoints"][0]; }); },
         "onFinish: opens the finish before every checkpoint is taken"},
        {"levels/parking/level_06.json",
         [](ContentCopy& c) { c.Edit("levels/parking/level_06.json", [](json& j) { j["onFinish"]["size"] = {3, 6, 3}; }); },
         "onFinish: is narrower or lower than checkpoints[5]: a truck can take the last checkpoint beside it"},
        {"levels/parking/level_03.json",
         [](ContentCopy& c) { c.Edit("levels/parking/level_03.json", [](json& j) { j["coins"][0] = {90, 1, 90}; }); },
         "coins[0]: lies"},
        {"levels/parking/level_04.json",
         [](ContentCopy& c) { c.Edit("levels/parking/level_04.json", [](json& j) { j["checkpoints"][1]["position"] = {130, 1, 0}; }); },
         "checkpoints[1]: no ground under the checkpoint at (130, 0)"},
        {"levels/stunt/level_06.json",
         [](ContentCopy& c) {
             // The kickers gone, the gaps in the causeway cannot be jumped.
             c.Edit("levels/stunt/level_06.json", [](json& j) { j.erase("ramps"); });
         },
         "checkpoints[1]: the straight way from checkpoints[0] to checkpoints[1] leaves the ground"},
        {"levels/tracks/Level_3.json",
         [](ContentCopy& c) { fs::copy(c.dir / "levels/tracks/level_03.json", c.dir / "levels/tracks/Level_3.json"); },
         "not a level file"},
        {"levels/environments.json",
         [](ContentCopy& c) {
             // Leaves the first river with a single point, one fewer than the check asks for.
             c.Edit("levels/environments.json", [](json& j) { j["terrain"]["rivers"][0]["points"] = json::array({{0, 0, 0}}); });
         },
         "terrain.rivers[0].points: a river needs at least two points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " / " + c.says);
        // Starts each case from the shipped state, so that breaks do not pile up and a report can
        // come only from this case's change.
        Reset();
        c.breakIt(*this);
        const auto lines = Lines(app::ValidateContent(dir, false));
        // Other problems may be reported as well, since one break can have several effects. Only
        // the expected line has to be there, and the full list is printed when it is not.
        EXPECT_TRUE(Has(lines, (dir / c.file).string(), c.says)) << Joined(lines);
    }
}

TEST_F(ContentCopy, BrokenTrucksAreReportedByEntry) {
    struct Case {
        // These breaks all go into trucks.json, so the parsed file is enough here.
        std::function<void(json&)> breakIt;
        // Set only for the cases whose message compares measured driving figures; the others are
        // found from the file alone.
        bool measure;
        const char* says;
    };
    // Some rows depend on neighbouring trucks. More torque for truck 1 makes it quicker than truck
    // 2, so the report falls on truck 2, which costs more and is now slower. In the shape row, 0.4
    // for the bonnet and 0.45 for the cab leave 0.15 for the bed, less than the fifth required.
    const Case cases[] = {
        {[](json& j) { j["trucks"][0]["price"] = 500; }, false, "trucks[0].price: truck 0 is the free truck"},
        {[](json& j) { j["trucks"][3]["price"] = 100; }, false, "trucks[3].price: prices rise along the list"},
        {[](json& j) { j["trucks"][2]["ads"] = 0; }, false, "trucks[2].ads: a truck that costs coins needs at least one rewarded ad"},
        {[](json& j) {
             // Every truck is changed, because a single remaining six-wheeler would satisfy the
             // check.
             for (auto& t : j["trucks"]) t["wheels"] = 4;
         },
         false, "trucks: no six-wheeler"},
        {[](json& j) { j["trucks"][1]["look"]["extras"] = {"wings"}; }, false, "trucks[1].look.extras: \"wings\" is not an extra"},
        {[](json& j) { j["trucks"][2]["colour"] = "red"; }, false, "trucks[2].colour: unknown key"},
        {[](json& j) { j["trucks"][1]["look"]["shape"]["fins"] = 2; }, false, "trucks[1].look.shape.fins: unknown key"},
        {[](json& j) { j["trucks"][1]["look"]["shape"] = {{"bonnet", 0.4}, {"cab", 0.45}}; }, false,
         "trucks[1].look.shape.cab: bonnet and cab together leave less than a fifth of the body for the bed"},
        {[](json& j) { j["trucks"][3]["look"]["shape"]["spokes"] = 40; }, false, "trucks[3].look.shape.spokes"},
        {[](json& j) { j["trucks"][2]["measured"]["topSpeed"] = 99; }, true, "trucks[2].measured.topSpeed: stored 99.0 km/h, measured 125.9"},
        {[](json& j) { j["trucks"][1]["handling"]["engineTorque"] = 500; }, true,
         "trucks[2].handling: costs more than the truck before it but is slower to 100 km/h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        Reset();
        Edit("trucks.json", c.breakIt);
        const auto lines = Lines(app::ValidateContent(dir, c.measure));
        EXPECT_TRUE(Has(lines, (dir / "trucks.json").string(), c.says)) << Joined(lines);
    }
}

}  // namespace
