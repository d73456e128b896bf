#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

#include "engine/prefs/prefs.h"
#include "game/state/game_state.h"
#include "game/state/run_times.h"

using namespace rb;
using namespace rb::game;

namespace {
struct BestTimes : ::testing::Test {
    std::unique_ptr<PrefStore> store = PrefStore::InMemory();
    BestTimes() { Prefs::Use(store.get()); }
    ~BestTimes() override { Prefs::Use(nullptr); }
};
}  // namespace

TEST(RunTimes, ReadAsMinutesSecondsAndHundredthsNeverAhead) {
    EXPECT_EQ(RunTimeString(0), "00:00.00");
    EXPECT_EQ(RunTimeString(999), "00:00.99");
    EXPECT_EQ(RunTimeString(61'239), "01:01.23");
    EXPECT_EQ(RunTimeString(260'000), "04:20.00");
    EXPECT_EQ(RunTimeString(100 * 60'000), "100:00.00");
    EXPECT_EQ(RunTimeString(-5), "00:00.00");
    EXPECT_EQ(RunTimeString(std::numeric_limits<int>::max()), "35791:23.64");
    // The text is printf's, at every hundredth of the first hours and around each minute after.
    auto printed = [](int ms) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02d:%02d.%02d", ms / 60000, (ms / 1000) % 60, (ms / 10) % 100);
        return std::string(buf);
    };
    for (int ms = 0; ms < 2 * 3'600'000; ms += 10) ASSERT_EQ(RunTimeString(ms), printed(ms)) << ms;
    for (int ms = 2 * 3'600'000; ms < 2'000'000'000; ms += 60'000 * 997 + 7) ASSERT_EQ(RunTimeString(ms), printed(ms)) << ms;
}

TEST(RunTimes, TheBestMedalWhoseTimeTheRunMeets) {
    const MedalTimes m{60'000, 75'000, 90'000};
    EXPECT_EQ(MedalFor(59'999, m), 1);
    EXPECT_EQ(MedalFor(60'000, m), 1);  // equal to the time is enough
    EXPECT_EQ(MedalFor(60'001, m), 2);
    EXPECT_EQ(MedalFor(90'000, m), 3);
    EXPECT_EQ(MedalFor(90'001, m), 0);
    EXPECT_EQ(MedalFor(10, MedalTimes{}), 0);  // a level without medal times gives none
    EXPECT_EQ(MedalFor(-1, m), 0);             // no run
}

TEST_F(BestTimes, AFinishKeepsTheFasterTimeOfTheLevelPlayed) {
    Prefs::SetInt(kModeKey, 2);
    Prefs::SetInt("LevelStunt", 3);
    int before = 0;
    RecordLevelFinished(50'000, &before);
    EXPECT_EQ(before, -1);
    EXPECT_EQ(Prefs::GetInt("BestTime_2_3"), 50'000);
    RecordLevelFinished(61'000, &before);  // slower: kept
    EXPECT_EQ(before, 50'000);
    EXPECT_EQ(Prefs::GetInt("BestTime_2_3"), 50'000);
    RecordLevelFinished(42'500, &before);  // faster: replaced
    EXPECT_EQ(before, 50'000);
    EXPECT_EQ(BestTimeMs(2, 3), 42'500);
    EXPECT_FALSE(Prefs::HasKey("BestTime_1_3"));
}

TEST_F(BestTimes, NoBestTimeWithoutATimeOrALevelThatExists) {
    Prefs::SetInt(kModeKey, 1);
    Prefs::SetInt("Level", 4);
    RecordLevelFinished();  // untimed (the old call): progress only
    EXPECT_FALSE(Prefs::HasKey("BestTime_1_4"));
    Prefs::SetInt("Level", 11);  // damaged choice: no key for a level that does not exist
    RecordLevelFinished(1000, nullptr);
    EXPECT_FALSE(Prefs::HasKey("BestTime_1_11"));
    // A damaged stored best (0 or less) counts as none and is replaced.
    Prefs::SetInt("Level", 2);
    Prefs::SetInt("BestTime_1_2", 0);
    int before = 7;
    RecordLevelFinished(30'000, &before);
    EXPECT_EQ(before, -1);
    EXPECT_EQ(BestTimeMs(1, 2), 30'000);
}
