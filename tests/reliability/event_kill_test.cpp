// The events that change what a player owns, each killed at every step the store takes to make it
// durable: a child process runs the real game code on a real store on disk, with SQLite's file layer
// wrapped so that the process ends with SIGKILL just before its n-th write, truncation, sync or file
// deletion (n = 1, 2, ... until the event no longer reaches n). After every kill the store opens as it
// was before the event or as it is after it, never between: no truck without its price, no price
// without its truck, no reward half paid or paid twice.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/ui_system.h"
#include "game/menu/menu_services.h"
#include "game/menu/pick_up_truck_selection_handler.h"
#include "game/play/pick_up_truck_play_handler.h"
#include "game/play/play_services.h"
#include "game/scenes/main_scene.h"
#include "game/services/reward_tags.h"
#include "game/state/game_state.h"
#include "game/state/pick_up_truck_loading.h"

namespace rb::reliability {
namespace {

namespace fs = std::filesystem;
using namespace rb::game;

// ---- SQLite's file layer, killing on cue --------------------------------------------------------

// The durable steps the store took since the cue was armed, by kind.
struct Steps {
    int writes = 0, truncates = 0, syncs = 0, deletes = 0;
    int total() const { return writes + truncates + syncs + deletes; }
};

namespace killing_vfs {

sqlite3_vfs* real = nullptr;
sqlite3_vfs vfs;
bool armed = false;
int killBefore = 0;  // the process dies just before this step (0: never)
int killAfter = 0;   // or just after this one
Steps seen;

void Step(int Steps::*kind) {
    if (!armed) return;
    if (seen.total() + 1 == killBefore) ::raise(SIGKILL);
    ++(seen.*kind);
}
// The step's result is in the kernel's hands now.
int Done(int rc) {
    if (armed && seen.total() == killAfter) ::raise(SIGKILL);
    return rc;
}

struct File {
    sqlite3_file base;  // first: SQLite hands us this
    sqlite3_file* inner;
};
sqlite3_file* Inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner; }

int Close(sqlite3_file* f) { return Inner(f)->pMethods->xClose(Inner(f)); }
int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 at) { return Inner(f)->pMethods->xRead(Inner(f), b, n, at); }
int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
    Step(&Steps::writes);
    return Done(Inner(f)->pMethods->xWrite(Inner(f), b, n, at));
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    Step(&Steps::truncates);
    return Done(Inner(f)->pMethods->xTruncate(Inner(f), size));
}
// A kill ends only the process: what it wrote stays in the kernel's cache, synced or not. So syncs
// are kill points here, but nobody waits for the disk (which kept a sweep at seconds per event).
int Sync(sqlite3_file*, int) {
    Step(&Steps::syncs);
    return Done(SQLITE_OK);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Inner(f)->pMethods->xFileSize(Inner(f), size); }
int Lock(sqlite3_file* f, int level) { return Inner(f)->pMethods->xLock(Inner(f), level); }
int Unlock(sqlite3_file* f, int level) { return Inner(f)->pMethods->xUnlock(Inner(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Inner(f)->pMethods->xCheckReservedLock(Inner(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Inner(f)->pMethods->xFileControl(Inner(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Inner(f)->pMethods->xSectorSize(Inner(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Inner(f)->pMethods->xDeviceCharacteristics(Inner(f)); }
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return Inner(f)->pMethods->xShmMap(Inner(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) { return Inner(f)->pMethods->xShmLock(Inner(f), offset, n, flags); }
void ShmBarrier(sqlite3_file* f) { Inner(f)->pMethods->xShmBarrier(Inner(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Inner(f)->pMethods->xShmUnmap(Inner(f), deleteFlag); }
int Fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) { return Inner(f)->pMethods->xFetch(Inner(f), at, n, out); }
int Unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return Inner(f)->pMethods->xUnfetch(Inner(f), at, p); }

const sqlite3_io_methods io = {3,        Close,       Read,          Write,      Truncate,        Sync,
                               FileSize, Lock,        Unlock,        CheckReservedLock, FileControl, SectorSize,
                               DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, Fetch, Unfetch};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    file->inner = reinterpret_cast<sqlite3_file*>(file + 1);
    const int rc = real->xOpen(real, name, file->inner, flags, outFlags);
    file->base.pMethods = file->inner->pMethods != nullptr ? &io : nullptr;
    return rc;
}

// In the store's journal mode, deleting the journal is the commit itself.
int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    Step(&Steps::deletes);
    return Done(real->xDelete(real, name, syncDir));
}

// Becomes the default file layer of this process (a child's).
void Install() {
    real = sqlite3_vfs_find(nullptr);
    vfs = *real;  // the other operations take no state from the layer they are called on
    vfs.zName = "killing";
    vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    sqlite3_vfs_register(&vfs, 1);
}

}  // namespace killing_vfs

// ---- The game around an event --------------------------------------------------------------------

struct QuietMenuServices : MenuServices {
    std::string tag = "None";
    bool watched = false;
    void ShowBanner(int) override {}
    void HideBanner(int) override {}
    void ShowInterstitial() override {}
    bool MoveOnAfterAd() override { return true; }
    void ShowRewardedVideoAd() override {}
    void ShowRewardedInterstitialAd() override {}
    std::string RewardedAdFor() override { return tag; }
    void SetRewardedAdFor(const std::string& t) override { tag = t; }
    bool IsAdWatched() override { return watched; }
    void SetIsAdWatched(bool w) override { watched = w; }
    void CustomEvent(const std::string&) override {}
    void OpenURL(const std::string&) override {}
    bool ShareText(const std::string&, const std::string&, const std::string&) override { return true; }
    void KeepScreenAwake() override {}
};

struct QuietPlayServices : PlayServices {
    std::string tag = "None";
    bool watched = false;
    void ShowBanner(int) override {}
    void HideBanner(int) override {}
    void ShowInterstitial() override {}
    bool MoveOnAfterAd() override { return true; }
    void ShowRewardedVideoAd() override {}
    std::string RewardedAdFor() override { return tag; }
    void SetRewardedAdFor(const std::string& t) override { tag = t; }
    bool IsAdWatched() override { return watched; }
    void SetIsAdWatched(bool w) override { watched = w; }
    void StartLevel(int, int) override {}
    void whichPickup(int) override {}
    void MostCompletedLevel(int, int) override {}
    void MostFailedLevel(int, int) override {}
    void OpenURL(const std::string&) override {}
    void KeepScreenAwake() override {}
};

// Prices of the garage in these runs: truck 1 costs 5000 coins or 1 rewarded ad.
constexpr int kPrice1 = 5000;

std::vector<TruckData> Trucks() {
    std::vector<TruckData> out(3);
    const int prices[] = {0, kPrice1, 40000};
    const int ads[] = {0, 1, 8};
    for (int i = 0; i < 3; ++i) {
        out[static_cast<size_t>(i)].name = "Truck" + std::to_string(i);
        out[static_cast<size_t>(i)].price = prices[i];
        out[static_cast<size_t>(i)].requiredAds = ads[i];
    }
    return out;
}

// One child's game: an engine with the main menu up, or a play scene with its controller.
struct World {
    QuietMenuServices menu;
    QuietPlayServices play;
    std::unique_ptr<Engine> engine;
    PickUpTruckPlayHandler* playHandler = nullptr;

    void OpenMenu() {
        MenuServices::Use(&menu);
        engine = std::make_unique<Engine>();
        engine->System<InputSystem>();
        engine->System<UiSystem>();
        engine->System<AudioSystem>();
        engine->RegisterScene(1, "MainScene", [](Scene& s) { BuildMainScene(s, Trucks()); });
        engine->StartScene(1);
        engine->Frame();
    }
    PickUpTruckSelectionHandler& garage() { return *engine->FindObjectOfType<PickUpTruckSelectionHandler>(true); }

    // The controller of a finished level, as its completion panel offers the reward.
    void OpenCompletedLevel(int reward) {
        PlayServices::Use(&play);
        engine = std::make_unique<Engine>();
        engine->RegisterScene(2, "PlayScene", [this](Scene& s) {
            playHandler = s.CreateObject("Controller")->AddComponent<PickUpTruckPlayHandler>();
        });
        engine->StartScene(2);
        playHandler->TotalLevelCoins = reward;
    }
};

// ---- Events --------------------------------------------------------------------------------------

using Values = std::map<std::string, int>;  // key -> stored int (missing keys left out)

struct Event {
    const char* name;
    int pays;                                 // coins the event adds to what the player owns
    Values before;                            // the store as the event finds it
    std::vector<std::string> keys;            // what the event may change
    std::function<void(World&)> prepare;      // the screens up to the event (not killed)
    std::function<void(World&)> happen;       // the event itself (killed)
};

// Coins plus the prices of the trucks bought with them: a purchase moves worth, never makes or loses it.
long long Worth(const Values& v) {
    const auto get = [&](const char* k) { return v.count(k) ? v.at(k) : 0; };
    return get("GameCoins") + (get("Buy_Pickup1") == 1 ? kPrice1 : 0);
}

std::string Describe(const Values& v) {
    std::string s;
    for (const auto& [k, value] : v) s += k + "=" + std::to_string(value) + " ";
    return s.empty() ? "(nothing)" : s;
}

const std::vector<Event>& Events() {
    static const std::vector<Event> events = {
        {"a truck bought with coins", 0,
         {{"GameCoins", 33350}, {"Car", 1}, {"Ad_WatchedForPickup_1", 1}},
         {"GameCoins", "Buy_Pickup1"},
         [](World& w) { w.OpenMenu(); },
         [](World& w) { w.garage().OnBuyPickup_CoinsClick(); }},
        {"a truck unlocked by a rewarded ad", 0,
         {{"GameCoins", 33350}, {"Car", 1}, {"Ad_WatchedForPickup_1", 1}},
         {"GameCoins", "Ad_WatchedForPickup_1", "Buy_Pickup1"},
         [](World& w) {
             w.OpenMenu();
             w.garage().VehicleUnlock_AD();
         },
         [](World& w) {
             w.menu.watched = true;  // the ad paid out
             w.engine->Frame();
         }},
        {"the free coins of a rewarded ad", 500,
         {{"GameCoins", 33350}},
         {"GameCoins"},
         [](World& w) {
             w.OpenMenu();
             w.menu.tag = kRewardFreeCoins;
         },
         [](World& w) {
             w.menu.watched = true;
             w.engine->Frame();
         }},
        {"a level's reward claimed", 1150,
         {{"GameCoins", 1000}},
         {"GameCoins"},
         [](World& w) { w.OpenCompletedLevel(1150); },
         [](World& w) { w.playHandler->PlayUiButtons("OnLoseReward"); }},
        {"a level finished: its marker and the next level unlocked", 0,
         {{"Mode", 2}, {"LevelStunt", 4}, {"LevelCompletedStunt", 4}},
         {"FinishLevelCompletedStunt", "LevelCompletedStunt"},
         [](World&) {},
         [](World&) { RecordLevelFinished(); }},
    };
    return events;
}

// ---- The sweep -----------------------------------------------------------------------------------

class EventKillTest : public ::testing::TestWithParam<size_t> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("rb-event-kill-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::remove_all(dir_.string() + "-seed");
    }
    void TearDown() override {
        fs::remove_all(dir_.string() + "-seed");
        if (!HasFailure()) fs::remove_all(dir_);
    }

    // The store as the event finds it, written once and copied for every run.
    void Seed(const Event& e) {
        const fs::path seed = dir_.string() + "-seed";
        if (!fs::exists(seed / PrefStore::kFileName)) {
            auto store = PrefStore::Open(seed);
            ASSERT_NE(store, nullptr);
            PrefBatch all(*store);
            for (const auto& [k, v] : e.before) store->SetInt(k, v);
        }
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::copy_file(seed / PrefStore::kFileName, dir_ / PrefStore::kFileName);
    }

    // The event in a child that dies just before durable step `killBefore` or just after step
    // `killAfter` (0: never). Returns the wait status; `steps` gets what the child counted when it ran
    // the event to its end.
    int RunChild(const Event& e, int killBefore, int killAfter, Steps* steps) {
        int report[2];
        if (::pipe(report) != 0) return -1;
        const pid_t pid = ::fork();
        if (pid < 0) return -1;
        if (pid == 0) {
            ::close(report[0]);
            killing_vfs::Install();
            std::unique_ptr<PrefStore> store = PrefStore::Open(dir_);
            if (!store) ::_exit(3);
            Prefs::Use(store.get());
            ProcessState::Reset();
            PickUpTruckLoading::FirstTime = false;  // no welcome sequence in the way
            World world;
            e.prepare(world);
            killing_vfs::killBefore = killBefore;
            killing_vfs::killAfter = killAfter;
            killing_vfs::armed = true;
            e.happen(world);
            killing_vfs::armed = false;
            const Steps seen = killing_vfs::seen;
            const bool sent = ::write(report[1], &seen, sizeof seen) == static_cast<ssize_t>(sizeof seen);
            ::_exit(sent ? 0 : 4);  // no destructors: the child leaves as a killed game would
        }
        ::close(report[1]);
        Steps got;
        const ssize_t n = ::read(report[0], &got, sizeof got);
        ::close(report[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (steps && n == static_cast<ssize_t>(sizeof got)) *steps = got;
        return status;
    }

    // The event's keys as the store holds them now.
    Values Stored(const Event& e, std::string& why) {
        Values v;
        std::unique_ptr<PrefStore> store = PrefStore::Open(dir_, &why);
        if (!store) return v;
        for (const std::string& k : e.keys)
            if (store->HasKey(k)) v[k] = store->GetInt(k);
        return v;
    }

    Values Only(const Event& e, const Values& all) {
        Values v;
        for (const std::string& k : e.keys)
            if (all.count(k)) v[k] = all.at(k);
        return v;
    }

    fs::path dir_;
};

TEST_P(EventKillTest, AKillAtAnyDurableStepLeavesTheStateBeforeOrAfter) {
    const Event& e = Events()[GetParam()];
    SCOPED_TRACE(e.name);

    // The event run whole: what it leaves, and how many steps it takes.
    Seed(e);
    Steps steps;
    const int whole = RunChild(e, 0, 0, &steps);
    ASSERT_TRUE(WIFEXITED(whole) && WEXITSTATUS(whole) == 0) << "status " << whole;
    std::string why;
    const Values before = Only(e, e.before);
    const Values after = Stored(e, why);
    ASSERT_TRUE(why.empty()) << why;
    ASSERT_NE(after, before) << "the event changed nothing";
    ASSERT_EQ(Worth(after) - Worth(before), e.pays) << Describe(after);
    ASSERT_GT(steps.total(), 0);

    // Killed before each step, and after the last one.
    const int n = steps.total();
    int sawBefore = 0, sawAfter = 0;
    for (int k = 1; k <= n + 1; ++k) {
        SCOPED_TRACE(k <= n ? "killed before durable step " + std::to_string(k) + " of " + std::to_string(n)
                            : "killed after the last durable step");
        Seed(e);
        const int st = k <= n ? RunChild(e, k, 0, nullptr) : RunChild(e, 0, n, nullptr);
        ASSERT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << "status " << st;
        const Values now = Stored(e, why);
        ASSERT_TRUE(why.empty()) << why;
        for (const auto& entry : fs::directory_iterator(dir_))
            EXPECT_EQ(entry.path().filename().string().find(".damaged-"), std::string::npos) << entry.path();
        EXPECT_TRUE(now == before || now == after)
            << "holds " << Describe(now) << "; before: " << Describe(before) << "; after: " << Describe(after);
        const long long gained = Worth(now) - Worth(before);
        EXPECT_TRUE(gained == 0 || gained == e.pays) << "coins and trucks changed by " << gained;
        (now == after ? sawAfter : sawBefore) += 1;
    }
    // The sweep crossed the commit: kills found the state before and the state after.
    EXPECT_GT(sawBefore, 0);
    EXPECT_GT(sawAfter, 0);
    std::printf("%s: %d durable steps (%d writes, %d truncations, %d syncs, %d deletions); %d kills: "
                "%d left the state before, %d the state after\n",
                e.name, n, steps.writes, steps.truncates, steps.syncs, steps.deletes, n + 1, sawBefore, sawAfter);
}

std::string EventLabel(const ::testing::TestParamInfo<size_t>& info) {
    static const char* const labels[] = {"Purchase", "UnlockByAd", "FreeCoins", "LevelReward", "LevelFinish"};
    return labels[info.param];
}

INSTANTIATE_TEST_SUITE_P(Events, EventKillTest, ::testing::Range<size_t>(0, 5), EventLabel);

}  // namespace
}  // namespace rb::reliability
