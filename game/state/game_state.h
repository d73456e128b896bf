#pragma once
#include <string>

namespace rb::game {

// Stored keys read and written in more than one place. The literals are what players' stores already
// hold; a misspelt key would read as 0 without a word, so every use goes through these.
inline constexpr const char* kGameCoinsKey = "GameCoins";  // int: the coin balance
inline constexpr const char* kModeKey = "Mode";            // int: the GameMode last chosen
inline constexpr const char* kCarKey = "Car";              // int: the garage's truck index
inline constexpr const char* kSoundKey = "Sound";          // string: kSoundOn or kSoundOff
inline constexpr const char* kSoundOn = "On";
inline constexpr const char* kSoundOff = "Off";
inline constexpr const char* kControlNoKey = "ControlNo";  // int: the on-phone steering choice
// int: the "On-screen controls" setting, 0 Auto, 1 On, 2 Off (written by the menu, read by the play HUD).
inline constexpr const char* kOnScreenControlsKey = "OnScreenControls";

// The play mode as stored under kModeKey.
enum class GameMode { Tracks = 1, Stunt = 2, Spline = 3, Parking = 4 };

// Each mode's three keys in the preference store.
struct ModeKeys {
    const char* levelChoice;
    const char* unlockCounter;
    const char* finishMarker;
};

// Keys of a mode; an unknown mode value reads as Tracks, so a damaged "Mode" never indexes out of range.
ModeKeys KeysFor(int mode);
inline ModeKeys KeysFor(GameMode m) { return KeysFor(static_cast<int>(m)); }
bool IsValidMode(int mode);

constexpr int kLevelsPerMode = 10;
// The settings switch of the best run's ghost: 0 turns it off; missing or anything else is on.
constexpr const char* kGhostsOnKey = "GhostsOn";
constexpr int kStartingCoins = 33350;

// Keys built from a truck index: the prefix followed by the index in decimal.
std::string BuyPickupKey(int truck);       // "Buy_Pickup" + n
std::string AdWatchedForPickupKey(int truck);  // "Ad_WatchedForPickup_" + n

// Values that carry choices between scenes for the life of the process; never stored. Their owning
// classes expose them under their own names (for example PickUpTruckSelectionHandler::PickupNo), all
// referring to these.
struct ProcessState {
    static inline int PickupNo = 0;
    static inline int WhichWeather = 0;
    static inline bool IsFromPlayScene = false;
    static inline bool IsAd = false;
    static inline bool IsHome = false;
    // The command line chose `PickupNo` for a tool run (`--autopilot --truck`): the play scene drives it
    // whether or not the player owns it. A player's choice is always checked.
    static inline bool PickupNoFromCommandLine = false;
    // Back to the values of a fresh process (tests).
    static void Reset() {
        PickupNo = 0;
        WhichWeather = 0;
        IsFromPlayScene = IsAd = IsHome = false;
        PickupNoFromCommandLine = false;
    }
};

// The coin balance under kGameCoinsKey as the game spends and shows it: a negative stored value (a
// damaged store) counts as 0.
int CoinBalance();
// Adds `amount` (negative to spend) to the balance and stores it; the result stays between 0 and the
// largest int, so a reward near the limit saturates instead of wrapping. Returns the new balance.
int AddCoins(int amount);

// The unlock rule at a level's finish: the finish marker is set, and finishing the highest unlocked
// level below 10 unlocks the next one, both in one commit. Returns true when a level was unlocked.
bool RecordLevelFinished();
// The same finish with the run's time (milliseconds of game time; negative: not timed): the level's
// best time is lowered to it when it is faster or the first, with the progress, so the event's keys
// are committed together. *previousBestMs receives the best before this run (-1: none).
bool RecordLevelFinished(int runMs, int* previousBestMs);

// "BestTime_<mode>_<level>": a level's best finished run in milliseconds of game time.
std::string BestTimeKey(int mode, int level);
// The stored best time of a level; -1 when it has none (or the stored value is damaged: 0 or less).
int BestTimeMs(int mode, int level);

// Truck n may be driven when its remaining ad count is 0 or less, or it was bought with coins. A count
// that was never stored (the garage writes it at the truck's first selection) is `requiredAds`, the
// truck's own count from the truck list.
bool IsTruckUsable(int truck, int requiredAds = 0);

// An unlock counter as stored, brought into 1 to 10: a damaged value is written back repaired (a 0 would
// otherwise lock a mode for good, a level beyond 10 does not exist). A missing counter reads as 1.
int RepairedUnlockCounter(const char* key);

}  // namespace rb::game
