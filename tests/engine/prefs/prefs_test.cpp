/*
 * Tests a key-value store of ints and strings kept in a single SQLite file, with a batch type that
 * groups writes and a static front that forwards to whichever store is in use. The disk tests work
 * in a temporary folder of their own: they open a store, change it or the file beneath it, then
 * mostly close and reopen it, because only a reopened store shows what reached the disk. Failures
 * are provoked for real, with a killed child process, overwritten files, a lowered file-size limit
 * and read-only folders. Messages on stderr are captured and counted, since the number of notices
 * is part of the tested behaviour.
 */
#include "engine/prefs/prefs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace rb {
namespace {

namespace fs = std::filesystem;
using ::testing::AnyOf;
using ::testing::HasSubstr;

// Owns a uniquely named folder and deletes it at the end of the scope. Declare it before the
// stores opened in it: locals are destroyed in reverse order, so the stores close before their
// folder goes.
class TempDir {
public:
    TempDir() {
        std::string name = (fs::temp_directory_path() / "rb-prefs-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the
        // name may be copied to path_ only after the call.
        if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = name;
    }
    ~TempDir() {
        // Tests make folders read-only; give them back so they can be removed.
        std::error_code ec;
        // The top folder comes first because the iterator could not list it otherwise. In the loop
        // a subfolder likewise gets its permissions back before increment opens it. The error_code
        // overloads matter: an exception leaving a destructor would end the whole test run.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    fs::path operator/(const char* name) const { return path_ / name; }

private:
    fs::path path_;
};

// Reads in binary so that NUL and non-text bytes come through unchanged. A file that cannot be
// opened gives an empty string, the same as an empty file.
std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content; nothing of a longer earlier file remains behind the new bytes.
void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

fs::path StoreFile(const fs::path& dir) { return dir / PrefStore::kFileName; }

// Finds files and folders alike, in whatever order the directory lists them, so callers must not
// rely on the order.
std::vector<fs::path> AsideEntries(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 can match only at the very start, which makes this a prefix test;
        // whatever follows the last dash is left open.
        if (name.rfind(std::string(PrefStore::kFileName) + ".damaged-", 0) == 0) found.push_back(entry.path());
    }
    return found;
}

// Counts occurrences of the marker text, not lines, so a notice that held the marker twice would
// count as two.
int CountNotices(const std::string& log) {
    int n = 0;
    for (size_t at = log.find("prefs: "); at != std::string::npos; at = log.find("prefs: ", at + 1)) ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------------
// Values and types

using Stored = std::variant<int, std::string>;
// Fallbacks for the typed reads. No case stores this int, so getting it back proves that the
// fallback was used; the string one is stored on purpose by a single case.
const int kNoInt = -424242;
const std::string kNoString = "<fallback>";

// One row of the type rules: the writes go in order into an empty store, then the key is read in
// each way. A key that holds the other type still has has == true, but the mismatched read yields
// the fallback.
struct TypeCase {
    const char* name;
    std::vector<std::pair<std::string, Stored>> writes;
    std::string key;
    bool has;
    int as_int;             // GetInt(key, kNoInt)
    std::string as_string;  // GetString(key, kNoString)
};

const std::vector<TypeCase>& TypeCases() {
    // The explicit lengths are needed because a plain literal would end at its first NUL: here a,
    // NUL, b, three high bytes and z make 7.
    static const std::string odd_bytes("a\0b\xff\xfe\x80z", 7);
    static const std::string nul_key("a\0b", 3);
    // 100,004 bytes in all. The tail after the NUL shows a value cut at the NUL, which a
    // comparison of only the leading part would miss.
    static const std::string long_value = std::string(100000, 'x') + '\0' + "end";
    // Copies the strings above, so it has to be initialised after them. Being static, the table is
    // built once and the returned reference stays valid.
    static const std::vector<TypeCase> cases = {
        {"missing key", {}, "Mode", false, kNoInt, kNoString},
        {"stored 0 is not missing", {{"Coins", 0}}, "Coins", true, 0, kNoString},
        {"int read as string reads missing", {{"Car", 3}}, "Car", true, 3, kNoString},
        {"string read as int reads missing", {{"Sound", "On"}}, "Sound", true, kNoInt, "On"},
        {"empty string is a value", {{"Name", ""}}, "Name", true, kNoInt, ""},
        {"keys are case-sensitive", {{"Mode", 2}}, "mode", false, kNoInt, kNoString},
        {"differently cased keys are separate", {{"mode", 1}, {"Mode", 2}, {"MODE", 3}}, "Mode", true, 2, kNoString},
        {"INT32 max", {{"Big", INT_MAX}}, "Big", true, INT_MAX, kNoString},
        {"INT32 min", {{"Small", INT_MIN}}, "Small", true, INT_MIN, kNoString},
        {"int overwritten by string", {{"K", 5}, {"K", "five"}}, "K", true, kNoInt, "five"},
        {"string overwritten by int", {{"K", "five"}, {"K", -7}}, "K", true, -7, kNoString},
        {"last write wins", {{"K", 1}, {"K", 2}, {"K", 3}}, "K", true, 3, kNoString},
        {"NUL and non-UTF-8 bytes in a string", {{"Bytes", odd_bytes}}, "Bytes", true, kNoInt, odd_bytes},
        {"long string", {{"Long", long_value}}, "Long", true, kNoInt, long_value},
        {"key with a NUL is not its prefix", {{nul_key, 1}}, "a", false, kNoInt, kNoString},
        {"key with a NUL", {{nul_key, 1}, {"a", 2}}, nul_key, true, 1, kNoString},
        {"UTF-8 key", {{"Schl\xc3\xbcssel", 9}}, "Schl\xc3\xbcssel", true, 9, kNoString},
        {"empty key", {{"", 4}}, "", true, 4, kNoString},
        // A fallback guessed as "not a string" is a value like any other: only the typed read tells.
        {"a string equal to the fallback", {{"K", kNoString}}, "K", true, kNoInt, kNoString},
    };
    return cases;
}

// Takes the store as const and only reads, so the same checks can run on a store in memory, on
// disk and after a reopen.
void ExpectCase(const PrefStore& store, const TypeCase& c, const char* where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(store.HasKey(c.key), c.has);
    EXPECT_EQ(store.GetInt(c.key, kNoInt), c.as_int);
    EXPECT_EQ(store.GetString(c.key, kNoString), c.as_string);
    // The typed read says the same with the type: nothing, the int or the string.
    const std::optional<PrefValue> v = store.Get(c.key);
    EXPECT_EQ(v.has_value(), c.has);
    if (v) {
        // A wrong type is caught indirectly. If the stored int 3 under Car came back as the string
        // "3", the else branch would compare it with "<fallback>" and fail.
        if (const int* i = std::get_if<int>(&*v)) EXPECT_EQ(*i, c.as_int);
        else EXPECT_EQ(std::get<std::string>(*v), c.as_string);
    }
    // Reads without a fallback argument give 0 and the empty string for a missing key.
    if (!c.has) {
        EXPECT_EQ(store.GetInt(c.key), 0);
        EXPECT_EQ(store.GetString(c.key), "");
    }
}

// A failed ASSERT returns from this function only; the caller goes on to its own checks with the
// writes incomplete.
void Apply(PrefStore& store, const TypeCase& c) {
    for (const auto& [key, value] : c.writes) {
        const bool ok = std::holds_alternative<int>(value) ? store.SetInt(key, std::get<int>(value))
                                                           : store.SetString(key, std::get<std::string>(value));
        ASSERT_TRUE(ok) << store.LastError();
    }
}

// Each case runs three times over, so a rule that held in memory but was lost in the file format
// would show up in the last stage.
TEST(PrefStoreTest, TypeRulesInMemoryOnDiskAndAfterReopen) {
    for (const TypeCase& c : TypeCases()) {
        SCOPED_TRACE(c.name);
        auto memory = PrefStore::InMemory();
        Apply(*memory, c);
        ExpectCase(*memory, c, "in memory");

        TempDir dir;
        {
            // The block closes this store before the folder is opened again, so the second one has
            // nothing but the file to read from.
            auto disk = PrefStore::Open(dir.path());
            ASSERT_NE(disk, nullptr);
            Apply(*disk, c);
            ExpectCase(*disk, c, "on disk");
            EXPECT_EQ(disk->LastError(), "");
        }
        auto reopened = PrefStore::Open(dir.path());
        ASSERT_NE(reopened, nullptr);
        ExpectCase(*reopened, c, "after reopen");
    }
}

TEST(PrefStoreTest, OpenCreatesTheFolderAndKeepsEveryKeyAcrossReopens) {
    TempDir root;
    // Neither level exists yet, so Open has to create both.
    const fs::path dir = root / "data" / "nested";
    {
        // Starts with text in it to show that a successful Open clears the string.
        std::string error = "stale";
        auto store = PrefStore::Open(dir, &error);
        ASSERT_NE(store, nullptr) << error;
        EXPECT_EQ(error, "");
        EXPECT_EQ(store->Path(), StoreFile(dir));
        // Odd numbers store ints, the largest being 299 * 1000003 = 299000897, which still fits an
        // int. Even numbers store strings of i bytes that are not valid UTF-8, starting with the
        // empty string at 0.
        for (int i = 0; i < 300; ++i) {
            ASSERT_TRUE(i % 2 ? store->SetInt("int" + std::to_string(i), i * 1000003)
                              : store->SetString("str" + std::to_string(i), std::string(static_cast<size_t>(i), '\xaa')));
        }
    }
    {
        auto store = PrefStore::Open(dir);
        ASSERT_NE(store, nullptr);
        // Rewrites only the int keys, as strings, so the last reopen checks that a change of type
        // persists and that the untouched strings survive two reopens.
        for (int i = 1; i < 300; i += 2) ASSERT_TRUE(store->SetString("int" + std::to_string(i), "now a string"));
    }
    auto store = PrefStore::Open(dir);
    ASSERT_NE(store, nullptr);
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        if (i % 2) {
            EXPECT_EQ(store->GetString("int" + std::to_string(i)), "now a string");
            EXPECT_EQ(store->GetInt("int" + std::to_string(i), kNoInt), kNoInt);
        } else {
            EXPECT_EQ(store->GetString("str" + std::to_string(i)), std::string(static_cast<size_t>(i), '\xaa'));
        }
    }
    EXPECT_TRUE(AsideEntries(dir).empty());
    EXPECT_EQ(PrefStore::InMemory()->Path(), fs::path());
}

// ---------------------------------------------------------------------------------------------------
// A kill at any moment loses no write that had returned.

std::string Payload(int i) {
    // Depends on i alone, so the parent process can work out what the killed child wrote without
    // being sent it.
    std::string s = "v" + std::to_string(i);
    s.push_back('\0');
    s += "\xff\xfe";
    // Lengths up to a few pages, so some writes touch overflow pages and need a bigger journal.
    s.append(static_cast<size_t>(i * 997 % 9000), static_cast<char>('a' + i % 26));
    return s;
}

// Body of the child process. It leaves only through _exit or the kill: _exit runs no destructors,
// so the child's copy of the parent's TempDir cannot delete the folder under test. The codes 2 to
// 4 tell which step failed and reach the parent in the wait status.
[[noreturn]] void RunWriter(const fs::path& dir, int first, int report_fd) {
    auto store = PrefStore::Open(dir);
    if (!store) _exit(2);
    for (int i = first;; ++i) {
        // The order carries the test. The number goes into the pipe only after both writes have
        // returned, and "last" is written after the string, so a stored "last" of i implies that
        // string i is there too.
        if (!store->SetString("s" + std::to_string(i), Payload(i)) || !store->SetInt("last", i)) _exit(3);
        if (write(report_fd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(4);
    }
}

// Reads reports until `wanted` of them arrived (wanted < 0: until the pipe closes).
void ReadReports(int fd, int wanted, std::vector<int>* reports, std::string* partial) {
    // Decodes all that a read delivers, so more than the wanted number may be collected. Bytes of
    // an int that is not complete yet stay in partial, which the caller must pass on to the next
    // call.
    char buf[256];
    while (wanted < 0 || static_cast<int>(reports->size()) < wanted) {
        const ssize_t n = read(fd, buf, sizeof buf);
        // A signal that interrupts the read is not the end of the pipe, so it tries again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        partial->append(buf, static_cast<size_t>(n));
        while (partial->size() >= sizeof(int)) {
            int v;
            std::memcpy(&v, partial->data(), sizeof v);
            partial->erase(0, sizeof v);
            reports->push_back(v);
        }
    }
}

TEST(PrefStoreTest, EveryReportedWriteSurvivesSigkill) {
    TempDir dir;
    int next = 0;
    // All rounds share one folder, so each writer after the first starts from the store that the
    // previous kill left behind.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // The parent has no store open here, as the one from the previous round ended with the
        // loop body. That must stay so: an SQLite connection may not be carried across a fork.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            RunWriter(dir.path(), next, fds[1]);
        }
        // The parent's copy of the write end has to go, or the pipe would never report its end and
        // the second ReadReports would wait forever.
        close(fds[1]);

        // Cycles from 1 to 6, so the kill lands after differing numbers of writes.
        const int wanted = 1 + round % 6;
        std::vector<int> reports;
        std::string partial;
        ReadReports(fds[0], wanted, &reports, &partial);
        kill(pid, SIGKILL);
        ReadReports(fds[0], -1, &reports, &partial);  // writes reported before the kill landed count too
        close(fds[0]);
        int status = 0;
        // Waits until the writer is gone, so that the store below is opened with no other process
        // using it.
        waitpid(pid, &status, 0);
        ASSERT_GE(static_cast<int>(reports.size()), wanted) << "writer stopped by itself, status " << status;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        std::string error;
        auto store = PrefStore::Open(dir.path(), &error);
        ASSERT_NE(store, nullptr) << error;
        EXPECT_TRUE(AsideEntries(dir.path()).empty()) << "a kill left a store that looked damaged";
        for (int i : reports) EXPECT_EQ(store->GetString("s" + std::to_string(i)), Payload(i)) << "write " << i;
        // The write under way at the kill may or may not have landed, but nothing beyond it, and
        // writes land in order.
        const int last = store->GetInt("last", kNoInt);
        // If the last report was 7, a kill before "last" became 8 leaves 7, and a kill between
        // that write and its report leaves 8.
        EXPECT_TRUE(last == reports.back() || last == reports.back() + 1) << last << " vs " << reports.back();
        EXPECT_EQ(store->GetString("s" + std::to_string(last)), Payload(last));
        // String last + 1 may already be stored if the kill fell between the two writes; the next
        // writer then simply stores the same payload again.
        next = last + 1;
    }
}

// ---------------------------------------------------------------------------------------------------
// Damaged files are set aside, never reused or deleted.

void MakeGarbage(const fs::path& dir) {
    std::string bytes;
    // Makes 512 * 15 = 7680 bytes that do not begin with the header text of an SQLite file.
    for (int i = 0; i < 512; ++i) bytes += "not a database ";
    WriteBytes(StoreFile(dir), bytes);
}

// A keep_bytes of 0 stands for half of the actual size. A value such as 60 cuts into the 100-byte
// header that starts an SQLite file.
void MakeTruncated(const fs::path& dir, uintmax_t keep_bytes) {
    {
        auto store = PrefStore::Open(dir);
        // About 80,000 bytes of values spread over many pages, so that halving the file removes
        // pages that are in use. The block closes the store before the file is measured and cut.
        for (int i = 0; i < 400; ++i) store->SetString("k" + std::to_string(i), std::string(200, 'k'));
    }
    const uintmax_t size = fs::file_size(StoreFile(dir));
    fs::resize_file(StoreFile(dir), keep_bytes ? keep_bytes : size / 2);
}

// Every row still reads, but the list of free pages points past the end of the file: the next write
// that needs a page would fail, so the store must be caught at open, not in the middle of a session.
void MakeBrokenFreeList(const fs::path& dir) {
    {
        auto store = PrefStore::Open(dir);
        // Values this long spill onto pages of their own; overwriting them with short ones puts
        // those pages on the free list.
        for (int i = 0; i < 30; ++i) store->SetString("k" + std::to_string(i), std::string(20000, 'q'));
        for (int i = 0; i < 30; ++i) store->SetString("k" + std::to_string(i), "short");  // frees pages
    }
    std::string bytes = ReadBytes(StoreFile(dir));
    const uint32_t bad_page = 100000;  // offset 32 holds the first free-list page, big-endian
    // Writes 100000, which is 0x000186A0, as the bytes 00 01 86 A0 at offsets 32 to 35. The file
    // is far smaller than that many pages.
    for (int i = 0; i < 4; ++i) bytes[32 + i] = static_cast<char>(bad_page >> (24 - 8 * i));
    WriteBytes(StoreFile(dir), bytes);
}

// Sound as an SQLite file but with a table of its own, so a store that only checked for a readable
// database would wrongly accept it.
void MakeForeignDatabase(const fs::path& dir) {
    sqlite3* db = nullptr;
    sqlite3_open(StoreFile(dir).c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE scores(name TEXT, points INT); INSERT INTO scores VALUES('someone', 10);", nullptr,
                 nullptr, nullptr);
    sqlite3_close(db);
}

// What a damaged entry held, to check it was kept unchanged.
std::string Contents(const fs::path& p) {
    // The prefix keeps a folder from comparing equal to a plain file that holds the same text.
    return fs::is_directory(p) ? "folder:" + ReadBytes(p / "inside.txt") : ReadBytes(p);
}

// make receives the data folder, not the path of the store file, and has to leave something at
// that path, because the test reads it before opening the store.
struct DamageCase {
    const char* name;
    std::function<void(const fs::path&)> make;
    bool moved_aside;
};

TEST(PrefStoreTest, DamagedStoreIsMovedAsideAndAFreshOneWorks) {
    const std::vector<DamageCase> cases = {
        {"garbage bytes", MakeGarbage, true},
        {"truncated to half", [](const fs::path& d) { MakeTruncated(d, 0); }, true},
        {"truncated inside the header", [](const fs::path& d) { MakeTruncated(d, 60); }, true},
        {"a folder in its place",
         [](const fs::path& d) {
             fs::create_directory(StoreFile(d));
             WriteBytes(StoreFile(d) / "inside.txt", "keep me");
         },
         true},
        {"broken free-page list", MakeBrokenFreeList, true},
        {"another program's database", MakeForeignDatabase, true},
        // An empty file is what a crash while creating the store leaves: an empty store, nothing to keep.
        {"empty file", [](const fs::path& d) { WriteBytes(StoreFile(d), ""); }, false},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.make(dir.path());
        // Has to be taken before Open, which may move the entry away.
        const std::string before = Contents(StoreFile(dir.path()));

        testing::internal::CaptureStderr();
        std::string error;
        auto store = PrefStore::Open(dir.path(), &error);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_NE(store, nullptr) << error;
        // The truncated and broken free-list cases wrote k0 themselves; the fresh store must not
        // bring back rows from the damaged one.
        EXPECT_FALSE(store->HasKey("k0"));

        const std::vector<fs::path> aside = AsideEntries(dir.path());
        if (c.moved_aside) {
            ASSERT_EQ(aside.size(), 1u) << log;
            EXPECT_EQ(Contents(aside[0]), before);
            EXPECT_EQ(CountNotices(log), 1) << log;
            EXPECT_THAT(log, HasSubstr("damaged"));
            // The notice has to say where the damaged entry went, so that a player can find it.
            EXPECT_THAT(log, HasSubstr(aside[0].string()));
        } else {
            EXPECT_TRUE(aside.empty());
            EXPECT_EQ(log, "");
        }

        ASSERT_TRUE(store->SetInt("Fresh", 1)) << store->LastError();
        // Closes the store so that the second Open starts from the file. That Open has to be
        // silent and add no further entry, which shows that the replacement is itself accepted as
        // healthy.
        store.reset();
        testing::internal::CaptureStderr();
        store = PrefStore::Open(dir.path());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->GetInt("Fresh"), 1);
        EXPECT_EQ(AsideEntries(dir.path()).size(), aside.size());
    }
}

TEST(PrefStoreTest, RepeatedDamageKeepsEveryDamagedCopy) {
    TempDir dir;
    // Different letters and lengths make the three copies distinguishable, so one overwriting
    // another would be noticed.
    std::vector<std::string> damaged = {std::string(3000, 'A'), std::string(5000, 'B'), std::string(7000, 'C')};
    for (const std::string& bytes : damaged) {
        // From the second round on this overwrites the working store made by the round before,
        // which closed at the end of the loop body.
        WriteBytes(StoreFile(dir.path()), bytes);
        testing::internal::CaptureStderr();
        auto store = PrefStore::Open(dir.path());
        testing::internal::GetCapturedStderr();
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->SetInt("Car", 1));
    }
    std::vector<std::string> kept;
    for (const fs::path& p : AsideEntries(dir.path())) kept.push_back(ReadBytes(p));
    // Compared without regard to order because directory listings have none.
    EXPECT_THAT(kept, ::testing::UnorderedElementsAreArray(damaged));
}

// ---------------------------------------------------------------------------------------------------
// Failed writes: the game goes on with the value in memory, one notice per problem.

// Lowers the process's file-size limit so writes past it fail as on a full disk.
class FileSizeLimit {
public:
    // The limit holds for the whole process and for other files too, so keep the scope short. The
    // signal is ignored before the limit drops, and only the soft limit is lowered, because a
    // process without privileges could not raise the hard one again.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        old_handler_ = signal(SIGXFSZ, SIG_IGN);  // get EFBIG instead of being killed
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        // The reverse of the constructor: the limit goes up before the old handler returns, so
        // there is no moment when a write could raise a fatal signal.
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit saved_{};
    void (*old_handler_)(int) = nullptr;
};

TEST(PrefStoreTest, FullDiskKeepsValuesForTheSessionAndSavesThemWhenSpaceReturns) {
    TempDir dir;
    auto store = PrefStore::Open(dir.path());
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->SetInt("GameCoins", 1));

    const std::string big(64 * 1024, 'z');
    std::string log;
    {
        // Leaves 4096 bytes of growth, while each value below needs more than 64 KiB, so not even
        // the first one fits.
        FileSizeLimit limit(fs::file_size(StoreFile(dir.path())) + 4096);
        testing::internal::CaptureStderr();
        // The last character differs per key, so values mixed up between keys would be seen. A
        // false result means not saved; the value can still be read afterwards.
        for (int i = 0; i < 5; ++i) EXPECT_FALSE(store->SetString("big" + std::to_string(i), big + char('0' + i)));
        log = testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(CountNotices(log), 1) << log;
    EXPECT_THAT(log, HasSubstr(StoreFile(dir.path()).string()));
    EXPECT_NE(store->LastError(), "");
    // A file-size limit fails writes with EFBIG, which SQLite reports as a plain write error.
    EXPECT_THAT(store->SaveProblem(), AnyOf("the disk is full", "the save file cannot be written"));
    EXPECT_EQ(store->GetString("big3"), big + '3');
    EXPECT_EQ(store->GetInt("GameCoins"), 1);

    // One successful write has to carry the five waiting values to the disk as well; the reopened
    // store below checks for them.
    ASSERT_TRUE(store->SetInt("GameCoins", 2)) << store->LastError();
    store.reset();
    auto reopened = PrefStore::Open(dir.path());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetInt("GameCoins"), 2);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(reopened->GetString("big" + std::to_string(i)), big + char('0' + i));
}

TEST(PrefStoreTest, StoreFileRemovedWhileRunningFailsWritesWithOneNotice) {
    TempDir dir;
    auto store = PrefStore::Open(dir.path());
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->SetInt("Car", 1));
    // On POSIX systems an open file outlives the removal of its name, so writes could still
    // succeed into a file that no later run can open. The store has to report them as failed
    // instead.
    fs::remove(StoreFile(dir.path()));

    testing::internal::CaptureStderr();
    EXPECT_FALSE(store->SetInt("Car", 2));
    EXPECT_FALSE(store->SetString("Sound", "Off"));
    EXPECT_FALSE(store->SetInt("Car", 3));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountNotices(log), 1) << log;
    EXPECT_THAT(store->LastError(), HasSubstr("moved or deleted"));
    EXPECT_EQ(store->SaveProblem(), "the save file was moved or deleted");
    // The session sees the latest value, 3, although none of the writes after the removal were
    // saved.
    EXPECT_EQ(store->GetInt("Car"), 3);
    EXPECT_EQ(store->GetString("Sound"), "Off");
}

TEST(PrefStoreTest, ReadOnlyDataFolderFailsCleanly) {
    TempDir root;
    const fs::path fresh = root / "fresh";
    fs::create_directory(fresh);
    fs::permissions(fresh, fs::perms(0555));

    const fs::path existing = root / "existing";
    {
        auto store = PrefStore::Open(existing);
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->SetInt("GameCoins", 700));
    }
    // SQLite creates its journal beside the database, so the folder is locked as well as the file.
    fs::permissions(StoreFile(existing), fs::perms(0444));
    fs::permissions(existing, fs::perms(0555));

    testing::internal::CaptureStderr();
    std::string fresh_error, fresh_problem;
    auto in_fresh = PrefStore::Open(fresh, &fresh_error, &fresh_problem);
    // Open may return null here, hence the check before the write. Results are only recorded for
    // now and judged after the capture has ended.
    const bool fresh_wrote = in_fresh && in_fresh->SetInt("Car", 1);
    std::string existing_error;
    auto in_existing = PrefStore::Open(existing, &existing_error);
    const bool existing_wrote = in_existing && in_existing->SetInt("GameCoins", 800);
    const std::string log = testing::internal::GetCapturedStderr();

    // Root ignores permission bits, so the expectations below would not hold. Skipping here, after
    // the capture was closed, leaves stderr restored for later tests.
    if (geteuid() == 0) GTEST_SKIP() << "running as root: folder permissions do not stop writes";

    // No store can be made in a read-only folder that has none yet.
    EXPECT_FALSE(fresh_wrote);
    // Both outcomes are accepted: Open refusing with a reason, or a store whose writes fail.
    if (in_fresh == nullptr) {
        EXPECT_THAT(fresh_error, HasSubstr(StoreFile(fresh).string()));
        EXPECT_EQ(fresh_problem, "the data folder is read-only");
        // A caller left without a disk store can hand the reason to an in-memory one, which then
        // reports it as its own save problem.
        EXPECT_EQ(PrefStore::InMemory(fresh_problem)->SaveProblem(), "the data folder is read-only");
    } else {
        EXPECT_NE(in_fresh->LastError(), "");
    }
    // An existing store stays readable; writes fail with a notice and live on in memory.
    ASSERT_NE(in_existing, nullptr) << existing_error;
    EXPECT_FALSE(existing_wrote);
    EXPECT_EQ(in_existing->GetInt("GameCoins"), 800);
    EXPECT_NE(in_existing->LastError(), "");
    EXPECT_EQ(in_existing->SaveProblem(), "the data folder is read-only");
    // At least one, not exactly one, because the attempt in the fresh folder writes to the same
    // captured log.
    EXPECT_GE(CountNotices(log), 1) << log;
}

// ---------------------------------------------------------------------------------------------------
// Batches: the writes of one event reach the disk together or not at all.

// What a second store opened on the same folder reads: what is on disk now.
int IntOnDisk(const fs::path& dir, const std::string& key) {
    // Gives kNoInt when the store cannot be opened, the key is missing or it holds a string, so
    // tests can compare the result directly.
    auto other = PrefStore::Open(dir);
    return other && other->HasKey(key) ? other->GetInt(key, kNoInt) : kNoInt;
}

TEST(PrefBatchTest, WritesReachTheDiskTogetherWhenTheOutermostBatchCloses) {
    TempDir dir;
    auto store = PrefStore::Open(dir.path());
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->SetInt("GameCoins", 33350));
    {
        PrefBatch purchase(*store);
        // 5000 less than the 33350 on disk, so the checks can tell the batch's value from the
        // saved one.
        EXPECT_TRUE(store->SetInt("GameCoins", 28350));
        {
            PrefBatch nested(*store);
            EXPECT_TRUE(store->SetInt("Buy_Pickup1", 1));
            EXPECT_TRUE(nested.Commit());  // closes its own level only
        }
        EXPECT_EQ(store->GetInt("GameCoins"), 28350);  // reads see the batch at once
        EXPECT_EQ(store->GetInt("Buy_Pickup1"), 1);
        // The inner Commit returned true, yet the disk still has the old values: only closing the
        // outermost batch writes.
        EXPECT_EQ(IntOnDisk(dir.path(), "GameCoins"), 33350);
        EXPECT_EQ(IntOnDisk(dir.path(), "Buy_Pickup1"), kNoInt);
    }
    EXPECT_EQ(IntOnDisk(dir.path(), "GameCoins"), 28350);
    EXPECT_EQ(IntOnDisk(dir.path(), "Buy_Pickup1"), 1);

    // Commit closes early and reports; the end of the scope then does nothing more.
    PrefBatch finish(*store);
    store->SetInt("FinishLevelCompleted", 1);
    store->SetInt("LevelCompleted", 4);
    EXPECT_TRUE(finish.Commit());
    EXPECT_TRUE(finish.Commit());
    EXPECT_EQ(IntOnDisk(dir.path(), "LevelCompleted"), 4);
    EXPECT_EQ(store->LastError(), "");
    EXPECT_EQ(store->SaveProblem(), "");
}

TEST(PrefBatchTest, ABatchLeftByAnExceptionPutsBackWhatItChangedAndWritesNothing) {
    TempDir dir;
    // Runs with and without a file, since undoing a batch must work on the values in memory in
    // both cases.
    for (const bool onDisk : {true, false}) {
        SCOPED_TRACE(onDisk ? "on disk" : "in memory");
        auto store = onDisk ? PrefStore::Open(dir.path()) : PrefStore::InMemory();
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->SetInt("GameCoins", 500));
        ASSERT_TRUE(store->SetString("Sound", "On"));
        try {
            PrefBatch event(*store);
            store->SetInt("GameCoins", 0);
            store->SetString("Sound", "Off");
            store->SetInt("Buy_Pickup2", 2);
            PrefBatch nested(*store);
            // Changes a key that the outer batch already changed, and its type too. Undoing has to
            // end at the int 500 from before both batches, not at the 0 in between.
            store->SetString("GameCoins", "twice changed");
            throw std::runtime_error("a behaviour failed half-way");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(store->GetInt("GameCoins"), 500);
        EXPECT_EQ(store->GetString("Sound"), "On");
        EXPECT_FALSE(store->HasKey("Buy_Pickup2"));
        // A later write does not carry the abandoned values along.
        ASSERT_TRUE(store->SetInt("Car", 2));
        if (onDisk) {
            store.reset();
            auto reopened = PrefStore::Open(dir.path());
            ASSERT_NE(reopened, nullptr);
            EXPECT_EQ(reopened->GetInt("GameCoins"), 500);
            EXPECT_EQ(reopened->GetString("Sound"), "On");
            EXPECT_FALSE(reopened->HasKey("Buy_Pickup2"));
            EXPECT_EQ(reopened->GetInt("Car"), 2);
        }
    }
}

TEST(PrefBatchTest, ABatchThatCannotBeSavedIsKeptAndLaterSavedWhole) {
    TempDir dir;
    auto store = PrefStore::Open(dir.path());
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->SetInt("GameCoins", 1));
    testing::internal::CaptureStderr();
    {
        FileSizeLimit limit(fs::file_size(StoreFile(dir.path())) + 4096);
        PrefBatch event(*store);
        // Returns true despite the limit, because inside a batch nothing is written yet; the
        // failure appears only at Commit.
        EXPECT_TRUE(store->SetString("Big", std::string(64 * 1024, 'b')));
        EXPECT_TRUE(store->SetInt("GameCoins", 2));
        EXPECT_FALSE(event.Commit());
    }
    testing::internal::GetCapturedStderr();
    EXPECT_NE(store->SaveProblem(), "");
    // Unlike a batch left by an exception, one that fails to save keeps its values.
    EXPECT_EQ(store->GetInt("GameCoins"), 2);  // kept for the session
    EXPECT_EQ(IntOnDisk(dir.path(), "GameCoins"), 1);  // and nothing of it on disk

    // The next write that succeeds saves the waiting batch along with its own value.
    ASSERT_TRUE(store->SetInt("Car", 3)) << store->LastError();
    store.reset();
    auto reopened = PrefStore::Open(dir.path());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetInt("GameCoins"), 2);
    EXPECT_EQ(reopened->GetString("Big"), std::string(64 * 1024, 'b'));
    EXPECT_EQ(reopened->GetInt("Car"), 3);
}

// ---------------------------------------------------------------------------------------------------

TEST(PrefsTest, ForwardsToTheStoreInUseAndOtherwiseToAFreshPrivateOne) {
    // Starts from an empty private store, so the test does not depend on what ran before it.
    Prefs::Use(nullptr);
    Prefs::SetInt("GameCoins", 5);
    EXPECT_EQ(Prefs::GetInt("GameCoins"), 5);

    auto store = PrefStore::InMemory();
    Prefs::Use(store.get());
    EXPECT_EQ(&Prefs::Store(), store.get());
    // The 5 written earlier went to the private store and does not leak into this one.
    EXPECT_FALSE(Prefs::HasKey("GameCoins"));
    Prefs::SetString("Sound", "Off");
    EXPECT_EQ(store->GetString("Sound"), "Off");
    EXPECT_EQ(Prefs::GetString("Sound"), "Off");

    // Destroying the store in use must not leave the game pointing at it.
    store.reset();
    EXPECT_FALSE(Prefs::HasKey("Sound"));
    // The private store used after the destruction is a new one: the 5 from the start of the test
    // is gone as well.
    EXPECT_FALSE(Prefs::HasKey("GameCoins"));

    Prefs::SetInt("Car", 2);
    // Asking for the private store again replaces it even though one was already in use, so Car is
    // lost.
    Prefs::Use(nullptr);
    EXPECT_FALSE(Prefs::HasKey("Car"));
}

}  // namespace
}  // namespace rb
