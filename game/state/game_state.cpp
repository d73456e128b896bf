/*
 * Reads and writes the player's coins, level unlocks, best times and truck ownership in the
 * preference store, keeping no copy of its own. Finishing a level ties most of it together: the
 * stored mode selects the keys, the chosen level is compared with the unlock counter, and the run
 * time with the stored best.
 */
#include "game/state/game_state.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/prefs/prefs.h"

namespace rb::game {

bool IsValidMode(int mode) { return mode >= 1 && mode <= 4; }

ModeKeys KeysFor(int mode) {
    switch (mode) {
        case 2: return {"LevelStunt", "LevelCompletedStunt", "FinishLevelCompletedStunt"};
        case 3: return {"LevelSpline", "LevelCompletedSpline", "FinishLevelCompletedSpline"};
        case 4: return {"Parking_Levels", "LevelCompletedParking", "FinishLevelCompletedParking"};
        default: return {"Level", "LevelCompleted", "FinishLevelCompleted"};
    }
}

std::string BuyPickupKey(int truck) { return "Buy_Pickup" + std::to_string(truck); }
std::string AdWatchedForPickupKey(int truck) { return "Ad_WatchedForPickup_" + std::to_string(truck); }

int RepairedUnlockCounter(const char* key) {
    if (!Prefs::HasKey(key)) return 1;
    const int stored = Prefs::GetInt(key);
    const int counter = std::clamp(stored, 1, kLevelsPerMode);
    // Writes only when the value changed: a stored 14 becomes 10, while a valid 4 causes no write.
    if (counter != stored) Prefs::SetInt(key, counter);
    return counter;
}

int CoinBalance() { return std::max(Prefs::GetInt(kGameCoinsKey), 0); }

int AddCoins(int amount) {
    // Summed in 64 bits because the int sum could overflow before the clamp. Spending 500 from a
    // balance of 300 gives 0 with no sign of failure, so callers must check the balance first.
    const int64_t sum = int64_t{CoinBalance()} + amount;
    const int balance = static_cast<int>(std::clamp<int64_t>(sum, 0, INT_MAX));
    Prefs::SetInt(kGameCoinsKey, balance);
    return balance;
}

bool RecordLevelFinished() { return RecordLevelFinished(-1, nullptr); }

bool RecordLevelFinished(int runMs, int* previousBestMs) {
    const int mode = Prefs::GetInt(kModeKey);
    const ModeKeys k = KeysFor(mode);
    // The marker, the unlock and the best time: one commit.
    PrefBatch finish;
    Prefs::SetInt(k.finishMarker, 1);
    const int n = Prefs::GetInt(k.levelChoice);
    const int counter = RepairedUnlockCounter(k.unlockCounter);
    bool unlocked = false;
    // With the counter at 4, finishing level 4 raises it to 5, while replaying level 2 changes
    // nothing.
    if (n == counter && counter <= kLevelsPerMode - 1) {
        Prefs::SetInt(k.unlockCounter, counter + 1);
        unlocked = true;
    }
    // KeysFor treats an unknown mode as Tracks, but a best time is kept only for a real mode and
    // level, so no stray key is created.
    const bool levelKnown = IsValidMode(mode) && n >= 1 && n <= kLevelsPerMode;
    const int best = levelKnown ? BestTimeMs(mode, n) : -1;
    // Taken before the write below, so the caller can compare the run with the old record.
    if (previousBestMs) *previousBestMs = best;
    if (levelKnown && runMs >= 0 && (best < 0 || runMs < best)) Prefs::SetInt(BestTimeKey(mode, n), runMs);
    return unlocked;
}

std::string BestTimeKey(int mode, int level) {
    return "BestTime_" + std::to_string(mode) + "_" + std::to_string(level);
}

int BestTimeMs(int mode, int level) {
    const std::string key = BestTimeKey(mode, level);
    if (!Prefs::HasKey(key)) return -1;
    const int v = Prefs::GetInt(key);
    return v > 0 ? v : -1;
}

bool IsTruckUsable(int truck, int requiredAds) {
    const std::string ads = AdWatchedForPickupKey(truck);
    const int remaining = Prefs::HasKey(ads) ? Prefs::GetInt(ads) : requiredAds;
    // A purchase is marked by the truck's own index, so truck 3 needs a 3 under "Buy_Pickup3". A
    // missing key reads as 0, which makes truck 0 usable without a purchase.
    return remaining <= 0 || Prefs::GetInt(BuyPickupKey(truck)) == truck;
}

}  // namespace rb::game
