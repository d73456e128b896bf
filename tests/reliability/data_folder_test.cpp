// A data folder the game cannot write to, or a disk that is full: the game says so clearly, keeps
// running without crashing, and what was saved before is still there afterwards. A second game on a
// folder that a running game holds refuses to start and touches nothing.
//
// A full disk is a file-size limit (RLIMIT_FSIZE) with SIGXFSZ ignored, so writes fail the way they
// fail on a full disk instead of ending the process. A read-only folder is made read-only for a user
// that does not own it: the test drops to "nobody" when it runs as root, for whom modes do not count.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/prefs/prefs.h"
#include "tests/reliability/child_process.h"

namespace rb::reliability {
namespace {

namespace fs = std::filesystem;

struct GameRun {
    int status = 0;
    std::string out, err;
    bool Passed() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0 && out.find("\"result\":\"pass\"") != std::string::npos; }
    std::string Describe() const { return DescribeStatus(status) + "\n--- stdout\n" + out + "--- stderr\n" + err; }
};

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("rb-data-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
        // Readable by another user, for the read-only cases run as "nobody".
        fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
        data_ = root_ / "data";
    }
    void TearDown() override {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(root_, ec)) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
        if (!HasFailure()) fs::remove_all(root_, ec);
    }

    GameRun Game(const std::string& script, ChildOptions o = {}, const fs::path& data = {}) {
        const fs::path file = root_ / ("script-" + std::to_string(++runs_) + ".txt");
        std::ofstream(file) << script;
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read | fs::perms::group_read);
        o.argv = {GameBinary(), "--headless", "--data-dir", (data.empty() ? data_ : data).string(), "--start-scene",
                  "MainScene", "--script", file.string()};
        o.extraEnv = {"SDL_AUDIODRIVER=dummy"};
        GameRun r;
        {
            Child c(o);
            std::string line;
            while (c.ReadLine(line)) r.out += line + "\n";
            r.status = c.Wait();
            r.err = c.Stderr();
        }
        return r;
    }

    // A store with a few values, written by the game itself.
    void SaveProgress() {
        const GameRun r = Game("set-pref GameCoins int 4321\nset-pref Name string driver one\nwait 0.1\n");
        ASSERT_TRUE(r.Passed()) << r.Describe();
    }
    // The saved values are all there and the store opens without being set aside as damaged.
    void ExpectProgressKept() {
        const GameRun r = Game("expect-pref GameCoins 4321\nexpect-pref Name driver one\nwait 0.1\n");
        EXPECT_TRUE(r.Passed()) << r.Describe();
        EXPECT_EQ(r.err.find("damaged"), std::string::npos) << r.err;
        for (const auto& e : fs::directory_iterator(data_))
            EXPECT_EQ(e.path().filename().string().find(".damaged-"), std::string::npos) << e.path();
    }
    // Another user than the folder's owner: "nobody" for root; the test's own user otherwise.
    std::optional<uid_t> Stranger() const {
        if (::geteuid() == 0) return uid_t{65534};
        return std::nullopt;
    }

    fs::path root_, data_;
    int runs_ = 0;
};

// The game as it ends after a failure to save: on its own terms, never killed by a signal or a
// sanitizer, and with the failure named on standard error.
void ExpectCleanEnd(const GameRun& r, const char* mustMention) {
    EXPECT_TRUE(WIFEXITED(r.status)) << r.Describe();
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.Describe();
    EXPECT_EQ(r.err.find("error in "), std::string::npos) << r.Describe();  // no behaviour threw
    EXPECT_NE(r.err.find(mustMention), std::string::npos) << r.Describe();
}

TEST_F(DataFolderTest, AReadOnlyFolderKeepsTheGameRunningAndTheSavedProgress) {
    SaveProgress();
    fs::permissions(data_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    for (const auto& e : fs::directory_iterator(data_))
        fs::permissions(e.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ChildOptions o;
    o.uid = Stranger();
    // The saved progress is read; a change stays for the session, with a message that it is not kept.
    const GameRun r = Game(
        "expect-pref GameCoins 4321\nwait 0.1\nset-pref GameCoins int 99\nexpect-pref GameCoins 99\n"
        "click OnSettingClick\nclick QualitySetting2\nexpect-pref QualitySetting 2\nwait 0.2\n",
        o);
    EXPECT_TRUE(r.Passed()) << r.Describe();
    ExpectCleanEnd(r, "read-only");

    fs::permissions(data_, fs::perms::owner_all, fs::perm_options::add);
    for (const auto& e : fs::directory_iterator(data_)) fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add);
    ExpectProgressKept();
}

TEST_F(DataFolderTest, AFolderThatCannotBeMadeIsAClearErrorAtStart) {
    // A data folder inside a folder the player may not write, and a data "folder" that is a file.
    const fs::path locked = root_ / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
    const fs::path file = root_ / "a-file";
    std::ofstream(file) << "not a folder";
    struct Case {
        fs::path dir;
        bool asStranger;
    };
    for (const Case& c : {Case{locked / "data", true}, Case{file, false}, Case{file / "data", false}}) {
        ChildOptions o;
        if (c.asStranger) o.uid = Stranger();
        const GameRun r = Game("wait 0.1\n", o, c.dir);
        EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 2) << c.dir << ": " << r.Describe();
        EXPECT_NE(r.err.find("cannot use the data folder " + c.dir.string()), std::string::npos) << r.Describe();
    }
}

TEST_F(DataFolderTest, AFullDiskLosesNothingSavedBefore) {
    SaveProgress();
    const auto size = fs::file_size(data_ / PrefStore::kFileName);
    // The store may not grow: a long value does not fit, and neither do writes after it.
    const std::string big(64 * 1024, 'x');
    ChildOptions o;
    o.maxFileBytes = size;
    const GameRun r = Game("wait 0.1\nset-pref Big string " + big + "\nexpect-pref Big " + big +
                           "\nset-pref GameCoins int 1\nclick OnSettingClick\nclick WeatherAffect1\nwait 0.5\n",
                       o);
    EXPECT_TRUE(r.Passed()) << r.Describe();
    ExpectCleanEnd(r, "cannot save");
    ExpectProgressKept();
}

TEST_F(DataFolderTest, NoRoomForAStoreAtAllStillPlays) {
    ChildOptions o;
    o.maxFileBytes = 0;
    const GameRun r = Game("set-pref GameCoins int 5\nwait 0.1\nexpect-pref GameCoins 5\nclick OnSettingClick\nwait 0.2\n", o);
    EXPECT_TRUE(r.Passed()) << r.Describe();
    ExpectCleanEnd(r, "will not be kept");
    // The empty file it may leave is no damaged store: the next start begins fresh, silently.
    const GameRun next = Game("set-pref GameCoins int 4321\nset-pref Name string driver one\nwait 0.1\n");
    EXPECT_TRUE(next.Passed()) << next.Describe();
    EXPECT_EQ(next.err.find("damaged"), std::string::npos) << next.err;
    ExpectProgressKept();
}

// Every entry of a folder with its bytes and time of last change.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        out[e.path().filename().string()] =
            std::to_string(fs::last_write_time(e.path()).time_since_epoch().count()) + ":" + bytes;
    }
    return out;
}

TEST_F(DataFolderTest, ASecondGameOnAHeldFolderRefusesAndTouchesNothingAndADeadFirstNeverBlocks) {
    const fs::path script = root_ / "first.txt";
    std::ofstream(script) << "set-pref GameCoins int 4321\nset-pref Car int 2\nwait 86400\n";
    ChildOptions o;
    o.argv = {GameBinary(), "--headless", "--data-dir", data_.string(), "--start-scene", "MainScene", "--script", script.string()};
    o.extraEnv = {"SDL_AUDIODRIVER=dummy"};
    Child first(o);
    // The echo of the long wait: the writes before it have finished.
    std::string line;
    bool waiting = false;
    while (!waiting && first.ReadLine(line)) waiting = line.find("wait 86400") != std::string::npos;
    ASSERT_TRUE(waiting) << first.Stderr();
    first.Kill(SIGSTOP);  // it holds the folder without running on

    const auto before = Snapshot(data_);
    const GameRun second = Game("set-pref GameCoins int 1\nwait 0.1\n");
    EXPECT_TRUE(WIFEXITED(second.status) && WEXITSTATUS(second.status) == 2) << second.Describe();
    EXPECT_NE(second.err.find("already running with the data folder " + data_.string() + " (process " +
                              std::to_string(first.pid()) + ")"),
              std::string::npos)
        << second.Describe();
    EXPECT_EQ(second.out.find("[frame"), std::string::npos) << second.Describe();  // nothing ran
    EXPECT_EQ(Snapshot(data_), before);

    // Reading the analytics only reads: it may run beside a game.
    {
        ChildOptions a;
        a.argv = {GameBinary(), "analytics", "--data-dir", data_.string()};
        Child analytics(a);
        const std::string out = analytics.Drain();
        const int st = analytics.Wait();
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << DescribeStatus(st) << out << analytics.Stderr();
    }

    first.Kill(SIGKILL);
    first.Wait();
    // At once after the kill: the next game starts and finds the first one's progress whole.
    const GameRun next = Game("expect-pref GameCoins 4321\nexpect-pref Car 2\nwait 0.1\n");
    EXPECT_TRUE(next.Passed()) << next.Describe();
}

}  // namespace
}  // namespace rb::reliability
