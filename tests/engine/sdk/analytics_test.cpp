/*
 * Checks event logging, dependency checks and crash reports against real files in a temporary
 * folder. Logged events pass through the analytics service into an SQLite file, and the tests
 * flush before they read it back through ReadEventCounts or plain SQL. The crash tests let a child
 * process die and then read from the parent what it left in the folder. The data or report folder
 * has to be set before the code that writes into it runs.
 */
#include "engine/sdk/analytics/analytics.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/engine/sdk/stand_in_test_support.h"

namespace rb {
namespace {

namespace fs = std::filesystem;
using sdk::AnalyticsService;
using sdk::DependencyStatus;

// Points the analytics service at a folder of its own. The folder is a member, so it outlives a
// TearDown and SetUp made in the middle of a test.
class AnalyticsTest : public testing::StandInTest {
protected:
    void SetUp() override {
        // Set before the base class starts up, so the service has its folder from the beginning.
        // TearDown goes the other way round and clears the folder last.
        AnalyticsService::SetDataDir(dir_.path());
        StandInTest::SetUp();
    }
    void TearDown() override {
        StandInTest::TearDown();
        AnalyticsService::SetDataDir({});
    }
    AnalyticsService& analytics() { return AnalyticsService::Get(); }
    // A read error fails the test with its message, so an empty result means that nothing was
    // logged rather than that the log was unreadable.
    std::vector<sdk::EventCount> Counts(const fs::path& dir) {
        std::vector<sdk::EventCount> out;
        std::string error;
        EXPECT_TRUE(sdk::ReadEventCounts(dir, out, error)) << error;
        return out;
    }
    testing::TempDir dir_;
};

// The names are logged in mixed order, three, two and one times, so neither the order of logging
// nor the alphabet would give the expected list.
TEST_F(AnalyticsTest, EventsLandInTheLogWithTimeAndSessionAndAreCountedMostFrequentFirst) {
    for (const char* name : {"which_Pickup_no_0", "startmod_1level_01", "startmod_1level_01", "RateUS",
                             "startmod_1level_01", "which_Pickup_no_0"})
        analytics().LogEvent(name);
    // The counts are read from the file, so pending events must be written out first.
    analytics().Flush();

    const auto counts = Counts(dir_.path());
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts[0].name, "startmod_1level_01");
    EXPECT_EQ(counts[0].count, 3);
    EXPECT_EQ(counts[1].name, "which_Pickup_no_0");
    EXPECT_EQ(counts[1].count, 2);
    EXPECT_EQ(counts[2].name, "RateUS");

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_.path() / sdk::EventLog::kFileName).c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // min() without GROUP BY folds the table into one row, so a single step is enough. SQLite
    // takes the session from the row that holds the smallest time.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT DISTINCT session, min(time) FROM events", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), analytics().sessionId());
    EXPECT_GT(sqlite3_column_double(st, 1), 1.6e9);  // a wall-clock time in seconds
    // The statement must be finalized first, as sqlite3_close refuses to close a connection that
    // still has one open.
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Pasted into the SQL text, this name would end the string early and run a second statement.
// Finding one row with the identical name shows that it was handled as data.
TEST_F(AnalyticsTest, NamesAreStoredAsGivenEvenWithQuotes) {
    analytics().LogEvent("a'); DROP TABLE events; --");
    analytics().Flush();
    const auto counts = Counts(dir_.path());
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].name, "a'); DROP TABLE events; --");
}

TEST_F(AnalyticsTest, AnUnwritableDataFolderDropsEventsSilently) {
    // A folder below a plain file can never be made, whoever runs the test.
    const fs::path file = dir_.path() / "not-a-folder";
    std::ofstream(file) << "x";
    TearDown();
    AnalyticsService::SetDataDir(file / "data");
    // Calls the base class version on purpose: the fixture's own SetUp would set the data folder
    // back to the writable one.
    StandInTest::SetUp();
    analytics().LogEvent("startmod_1level_01");
    analytics().Flush();
    engine().RunFor(0.1);  // the game goes on
    EXPECT_TRUE(Counts(file / "data").empty());
}

TEST_F(AnalyticsTest, CollectionSwitchedOffLogsNothing) {
    analytics().SetAnalyticsCollectionEnabled(false);
    analytics().LogEvent("rate_us4");
    analytics().Flush();
    EXPECT_TRUE(Counts(dir_.path()).empty());
}

// Works on the reader and the log directly, without an engine. A missing file and a database
// without events both count as success with no events; a file that is not a database is an error.
TEST(EventCountsTest, MissingEmptyAndDamagedLogs) {
    testing::TempDir dir;
    std::vector<sdk::EventCount> out;
    std::string error;
    EXPECT_TRUE(sdk::ReadEventCounts(dir.path(), out, error));  // no file
    EXPECT_TRUE(out.empty());

    {
        sdk::EventLog log(dir.path());  // opened lazily: still no file, then an empty table
        log.Flush();
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / sdk::EventLog::kFileName).c_str(), &db), SQLITE_OK);
    sqlite3_close(db);  // an empty database file with no table yet
    EXPECT_TRUE(sdk::ReadEventCounts(dir.path(), out, error)) << error;
    EXPECT_TRUE(out.empty());

    // Replaces the whole file with text that lacks the SQLite header, so reading it must fail.
    std::ofstream(dir.path() / sdk::EventLog::kFileName, std::ios::trunc) << "this is not a database, just text";
    EXPECT_FALSE(sdk::ReadEventCounts(dir.path(), out, error));
    // The message has to name the file, so that whoever reads it knows which log is damaged.
    EXPECT_NE(error.find(sdk::EventLog::kFileName), std::string::npos);
}

// With no forced status the check reports Available. A forced failure is passed on as it is, and
// then there is no default app either.
TEST_F(AnalyticsTest, DependencyCheckCompletesOnTheNextFrameAndGivesTheDefaultApp) {
    struct Case {
        std::optional<DependencyStatus> forced;
        DependencyStatus expected;
        bool app;
    };
    const Case cases[] = {
        {std::nullopt, DependencyStatus::Available, true},
        {DependencyStatus::UnavailableUpdateRequired, DependencyStatus::UnavailableUpdateRequired, false},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        analytics().SetDependencyStatus(c.forced);
        std::optional<DependencyStatus> got;
        int64_t at = -1;
        analytics().CheckAndFixDependencies([&](DependencyStatus s) {
            got = s;
            at = frame();
        });
        EXPECT_FALSE(got);  // never inside the call
        engine().Frame();
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, c.expected);
        // The engine was rebuilt for this case, so its first frame is number 1.
        EXPECT_EQ(at, 1);
        EXPECT_EQ(analytics().DefaultApp() != nullptr, c.app);
    }
}

// ---- crash reporter

class CrashReporterTest : public ::testing::Test {
protected:
    // Forked, so the child writes into this fixture's folder (no other thread runs at this point).
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
    // Returns the contents of the files whose names begin with "crash-". Other files in the
    // folder, such as the non-fatal log, are left out.
    std::vector<std::string> Reports() {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_.path()))
            if (e.path().filename().string().rfind("crash-", 0) == 0) {
                std::ifstream in(e.path());
                std::stringstream ss;
                ss << in.rdbuf();
                out.push_back(ss.str());
            }
        return out;
    }
    testing::TempDir dir_;
};

// An exception that leaves a thread's function ends the process through std::terminate. Thrown
// directly in the death test it would be caught by GoogleTest and reported as a failed test. The
// abort is not reached, but it keeps the promise of noreturn.
[[noreturn]] void ThrowOnAThread() {
    std::thread([] { throw std::runtime_error("the axle came off"); }).join();
    std::abort();
}

TEST_F(CrashReporterTest, UncaughtExceptionWritesAReportBeforeTheProcessEnds) {
    const fs::path dir = dir_.path();
    // The block runs in a child process, so the handlers it installs do not affect the test
    // process. The report reaches the parent through the shared folder.
    EXPECT_DEATH(
        {
            sdk::CrashReporter::SetReportDir(dir);
            sdk::CrashReporter::SetReportUncaughtExceptionsAsFatal(true);
            ThrowOnAThread();
        },
        "");
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("reason: uncaught exception (std::runtime_error): the axle came off"), std::string::npos)
        << reports[0];
}

// Covers death by signal, where no exception exists and the reason line gives the signal's number
// and name instead.
TEST_F(CrashReporterTest, FatalSignalWritesAReportBeforeTheProcessEnds) {
    const fs::path dir = dir_.path();
    EXPECT_DEATH(
        {
            sdk::CrashReporter::SetReportDir(dir);
            sdk::CrashReporter::SetReportUncaughtExceptionsAsFatal(true);
            raise(SIGSEGV);
        },
        "");
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("reason: fatal signal 11 (SIGSEGV)"), std::string::npos) << reports[0];
}

// The process must still die, as EXPECT_DEATH demands; the switch decides just whether a report is
// left behind.
TEST_F(CrashReporterTest, WithTheSwitchOffNothingIsWritten) {
    const fs::path dir = dir_.path();
    EXPECT_DEATH(
        {
            sdk::CrashReporter::SetReportDir(dir);
            sdk::CrashReporter::SetReportUncaughtExceptionsAsFatal(false);
            ThrowOnAThread();
        },
        "");
    EXPECT_TRUE(Reports().empty());
}

// Needs no child process, because recording a caught error lets the program carry on. It goes to a
// log of its own and must not produce a crash report.
TEST_F(CrashReporterTest, CaughtErrorsAreRecordedAsNonFatal) {
    sdk::CrashReporter::SetReportDir(dir_.path());
    sdk::CrashReporter::RecordNonFatal("Truck (Wheel).Update", "bad wheel index");
    // The reporter's folder is set for the whole process, so it is cleared before this test's
    // folder goes out of use.
    sdk::CrashReporter::SetReportDir({});
    std::ifstream in(dir_.path() / "nonfatal-errors.log");
    std::string line;
    std::getline(in, line);
    EXPECT_NE(line.find("Truck (Wheel).Update: bad wheel index"), std::string::npos) << line;
    EXPECT_TRUE(Reports().empty());
}

}  // namespace
}  // namespace rb
