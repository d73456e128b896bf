#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "engine/prefs/prefs.h"
#include "game/state/game_state.h"

using namespace rb;
using namespace rb::game;

namespace {
struct Store : ::testing::Test {
    std::unique_ptr<PrefStore> store = PrefStore::InMemory();
    Store() { Prefs::Use(store.get()); }
    ~Store() override { Prefs::Use(nullptr); }
};
}  // namespace

TEST_F(Store, FinishingALevelAdvancesTheCounterOnlyFromItsTop) {
    struct Case {
        int mode, level, counter, counterAfter;
        bool unlocked;
    };
    const Case cases[] = {
        {1, 3, 5, 5, false},  // an earlier level
        {2, 5, 5, 6, true},   // the highest unlocked level
        {3, 10, 10, 10, false},  // the last level stays at 10
        {4, 9, 9, 10, true},
        // A damaged counter is repaired as it is read: 0 (which locked the mode for good) is level 1,
        // so finishing level 1 opens level 2; one beyond 10 is 10.
        {1, 1, 0, 2, true},
        {2, 1, -4, 2, true},
        {3, 4, 37, 10, false},
        {4, 10, 11, 10, false},
    };
    for (const Case& c : cases) {
        const ModeKeys k = KeysFor(c.mode);
        Prefs::SetInt(kModeKey, c.mode);
        Prefs::SetInt(k.levelChoice, c.level);
        Prefs::SetInt(k.unlockCounter, c.counter);
        EXPECT_EQ(RecordLevelFinished(), c.unlocked) << c.mode;
        EXPECT_EQ(Prefs::GetInt(k.unlockCounter), c.counterAfter) << c.mode;
        EXPECT_EQ(Prefs::GetInt(k.finishMarker), 1) << c.mode;
    }
}

TEST_F(Store, TruckUsableByAdsOrByCoins) {
    EXPECT_TRUE(IsTruckUsable(0));  // no keys at all
    Prefs::SetInt(AdWatchedForPickupKey(3), 2);
    EXPECT_FALSE(IsTruckUsable(3));
    Prefs::SetInt(BuyPickupKey(3), 2);  // a marker for another truck does not count
    EXPECT_FALSE(IsTruckUsable(3));
    Prefs::SetInt(BuyPickupKey(3), 3);
    EXPECT_TRUE(IsTruckUsable(3));
    Prefs::SetInt(AdWatchedForPickupKey(4), 0);
    EXPECT_TRUE(IsTruckUsable(4));
    // A truck the garage never showed has no count stored yet: the truck list's count holds.
    EXPECT_FALSE(IsTruckUsable(5, 7));
    EXPECT_TRUE(IsTruckUsable(5, 0));
    Prefs::SetInt(BuyPickupKey(5), 5);
    EXPECT_TRUE(IsTruckUsable(5, 7));
    EXPECT_EQ(AdWatchedForPickupKey(12), "Ad_WatchedForPickup_12");
}

TEST_F(Store, CoinsSaturateAtTheLimitAndANegativeBalanceCountsAsZero) {
    struct Case {
        const char* name;
        int stored, amount, after;
    };
    const Case cases[] = {
        {"a reward", 33350, 1150, 34500},
        {"a price", 33350, -33350, 0},
        {"a reward at the limit", INT_MAX - 100, 500, INT_MAX},
        {"a doubled reward on a full balance", INT_MAX, INT_MAX, INT_MAX},
        {"a reward on a negative balance", -70000, 500, 500},
        {"the lowest stored value", INT_MIN, 0, 0},
        {"more spent than there is", 100, -5000, 0},
    };
    for (const Case& c : cases) {
        Prefs::SetInt(kGameCoinsKey, c.stored);
        EXPECT_EQ(CoinBalance(), std::max(c.stored, 0)) << c.name;
        EXPECT_EQ(AddCoins(c.amount), c.after) << c.name;
        EXPECT_EQ(Prefs::GetInt(kGameCoinsKey), c.after) << c.name;
    }
}

TEST(ModeKeysTable, EveryModeHasItsKeysAndBadValuesReadAsTracks) {
    EXPECT_STREQ(KeysFor(GameMode::Parking).levelChoice, "Parking_Levels");
    EXPECT_STREQ(KeysFor(GameMode::Stunt).unlockCounter, "LevelCompletedStunt");
    EXPECT_STREQ(KeysFor(GameMode::Spline).finishMarker, "FinishLevelCompletedSpline");
    EXPECT_STREQ(KeysFor(0).levelChoice, "Level");
    EXPECT_STREQ(KeysFor(99).levelChoice, "Level");
}

// The key constants are what players' stores already hold: renaming one would lose every save's
// value under it without an error.
TEST(StoredKeys, KeepTheNamesSavesAlreadyHold) {
    const std::pair<const char*, const char*> keys[] = {
        {kGameCoinsKey, "GameCoins"}, {kModeKey, "Mode"},           {kCarKey, "Car"},
        {kSoundKey, "Sound"},         {kControlNoKey, "ControlNo"}, {kOnScreenControlsKey, "OnScreenControls"},
        {kSoundOn, "On"},             {kSoundOff, "Off"},
    };
    for (const auto& [constant, stored] : keys) EXPECT_STREQ(constant, stored);
}
