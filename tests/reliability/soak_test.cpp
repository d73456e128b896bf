// The soak run: the real binary plays level after level in one process, the autopilot driving, every
// mode in turn, the play scene rebuilt between runs ("Restart" with the next level chosen) and every
// tenth run through the main menu and back. Memory stays flat (resident size read from /proc after
// each run) and, in sanitizer builds, the process ends without a leak report.
//
// RB_SOAK_RUNS sets the number of level runs (default 100).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/reliability/child_process.h"

#if defined(__SANITIZE_ADDRESS__)
#define RB_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RB_SOAK_ASAN 1
#endif
#endif

namespace rb::reliability {
namespace {

namespace fs = std::filesystem;

struct ModeInfo {
    const char* folder;       // under assets/levels
    const char* levelKey;     // the mode's level choice
    const char* levelButton;  // the menu's level buttons: <prefix><n>
};
const ModeInfo kModes[4] = {
    {"tracks", "Level", "Lev"},
    {"stunt", "LevelStunt", "StuntLev"},
    {"spline", "LevelSpline", "SplineRoadLev"},
    {"parking", "Parking_Levels", "Parkinge_Lev"},
};

int LevelCount(int mode) {
    int n = 0;
    char name[32];
    for (;; ++n) {
        std::snprintf(name, sizeof name, "level_%02d.json", n + 1);
        if (!fs::exists(fs::path(RB_ASSETS) / "levels" / kModes[mode - 1].folder / name)) return n;
    }
}

long ResidentKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

struct LevelRun {
    int mode, level;
    bool viaMenu;
};

std::string Script(const std::vector<LevelRun>& runs) {
    std::ostringstream s;
    // Every level unlocked, so the menu offers any of them.
    for (const char* k : {"LevelCompleted", "LevelCompletedStunt", "LevelCompletedSpline", "LevelCompletedParking"})
        s << "set-pref " << k << " int 10\n";
    s << "set-pref Mode int " << runs[0].mode << "\nset-pref " << kModes[runs[0].mode - 1].levelKey << " int "
      << runs[0].level << "\nautopilot on\n";
    for (size_t i = 0; i < runs.size(); ++i) {
        s << "wait-for LevelComplete 300\nclick OnLoseReward\n";  // the soak counts this echo as a run
        if (i + 1 == runs.size()) break;
        const LevelRun& next = runs[i + 1];
        const ModeInfo& m = kModes[next.mode - 1];
        if (next.viaMenu) {
            // Home, skip the offer, wait out its loading; then the garage, the mode (a house ad closes
            // first) and the level.
            s << "click Home\nwait 0.1\nexpect-scene MainScene\nclick SkipRewardedInter\nwait 4\nclick OnPlayClick\n"
                 "wait 2\nclick PlayButton\nclick OnModeSelection"
              << next.mode << "\nwait-for CloseIcon 10\nclick AdCloseBtn\nwait 0.1\nclick " << m.levelButton << next.level
              << "\nwait-for PlayPanel 15\n";
        } else {
            s << "set-pref Mode int " << next.mode << "\nset-pref " << m.levelKey << " int " << next.level
              << "\nclick Restart\nwait 0.2\n";
        }
        s << "expect-scene PlayScene\nexpect-pref Mode " << next.mode << "\nexpect-pref " << m.levelKey << " " << next.level << "\n";
    }
    return s.str();
}

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

TEST(Soak, HundredLevelRunsInOneProcessKeepMemoryFlat) {
    const int count = EnvInt("RB_SOAK_RUNS", 100);
    ASSERT_GE(count, 2);
    std::vector<LevelRun> runs;
    int levels[4];
    for (int m = 1; m <= 4; ++m) {
        levels[m - 1] = LevelCount(m);
        ASSERT_GT(levels[m - 1], 0) << kModes[m - 1].folder;
    }
    for (int i = 0; i < count; ++i) {
        const int mode = 1 + i % 4;
        runs.push_back({mode, 1 + (i / 4) % levels[mode - 1], i > 0 && i % 10 == 0});
    }
    const fs::path dir = fs::temp_directory_path() / ("rb-soak-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    const fs::path script = dir / "soak.txt";
    std::ofstream(script) << Script(runs);

    ChildOptions o;
    o.argv = {GameBinary(), "--headless", "--data-dir", (dir / "data").string(), "--set", "ads.fill=0",
              "--start-scene", "PlayScene", "--script", script.string()};
    o.extraEnv = {"SDL_AUDIODRIVER=dummy"};
    Child child(o);
    std::vector<long> rss;
    std::string line, tail;
    while (child.ReadLine(line, 600.0)) {
        if (line.find("] click OnLoseReward") != std::string::npos) rss.push_back(ResidentKb(child.pid()));
        tail = line;
        if (line.rfind("FAIL", 0) == 0) ADD_FAILURE() << line;
    }
    const int st = child.Wait();
    const std::string err = child.Stderr();
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << DescribeStatus(st) << "\n" << tail << "\n" << err.substr(0, 4000);
    EXPECT_NE(tail.find("\"result\":\"pass\""), std::string::npos) << tail;
    EXPECT_EQ(err.find("LeakSanitizer"), std::string::npos) << err.substr(0, 4000);
    EXPECT_EQ(err.find("ERROR: AddressSanitizer"), std::string::npos) << err.substr(0, 4000);
    EXPECT_EQ(err.find("error in "), std::string::npos) << err.substr(0, 4000);
    ASSERT_EQ(rss.size(), runs.size());

    // The first runs fill pools and caches (every level built once, the allocator's arenas); over the
    // second half memory holds still.
    const size_t mid = rss.size() / 2 - 1;
    long peak = 0;
    for (long kb : rss) peak = std::max(peak, kb);
    std::printf("soak: %zu level runs; resident %ld MB after the first, %ld MB after run %zu, %ld MB after the last, "
                "%ld MB at most\n",
                rss.size(), rss.front() / 1024, rss[mid] / 1024, mid + 1, rss.back() / 1024, peak / 1024);
    std::string every;
    for (size_t i = 9; i < rss.size(); i += 10) every += " " + std::to_string(rss[i] / 1024);
    std::printf("soak: resident MB after every tenth run:%s\n", every.c_str());
#ifndef RB_SOAK_ASAN
    // Sanitizer builds hold freed memory in quarantine, so there only the leak report counts.
    EXPECT_LE(rss.back(), rss[mid] + 4L * 1024) << "resident size grew from " << rss[mid] << " kB after run " << mid + 1
                                                 << " to " << rss.back() << " kB";
#endif
    if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace rb::reliability
