/*
 * Checks the event names the analytics facade writes, that a second facade gives way to the first,
 * and what the dependency check switches on. Events go to a temporary directory made anew by each
 * set-up, and LoggedNames flushes the service and reads the names back from there, so the cases
 * compare what was really logged.
 */
#include "game/services/firebase_manager.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/game/services/services_test_support.h"

namespace rb {
namespace {

using game::FirebaseManager;

class FirebaseManagerTest : public testing::ServicesTest {
protected:
    void SetUp() override {
        // Replacing the optional's value destroys the previous directory first. The service is
        // pointed at the new one before the base set-up, so whatever starts there already logs to
        // the right place.
        dir_.emplace();  // a fresh log per case
        sdk::AnalyticsService::SetDataDir(dir_->path());
        ServicesTest::SetUp();
    }
    void TearDown() override {
        // The base shuts down while the log directory still exists; the service is pointed away
        // from it afterwards.
        ServicesTest::TearDown();
        sdk::CrashReporter::SetReportUncaughtExceptionsAsFatal(false);
        sdk::AnalyticsService::SetDataDir({});
    }
    std::vector<std::string> LoggedNames() {
        // Events still held in memory would be missing from the files without this flush.
        sdk::AnalyticsService::Get().Flush();
        std::vector<sdk::EventCount> counts;
        std::string error;
        EXPECT_TRUE(sdk::ReadEventCounts(dir_->path(), counts, error)) << error;
        std::vector<std::string> names;
        for (auto& c : counts) names.push_back(c.name);
        return names;
    }
    std::optional<testing::TempDir> dir_;
};

// StartLevel pads the level to two digits and never cuts it: 3 gives 03, 10 stays 10 and 100 stays
// 100. The other events write plain numbers, so level 3 ends in no_3 there.
TEST_F(FirebaseManagerTest, EventNamesCarryTheirValuesAsTheTableWritesThem) {
    struct Case {
        std::function<void(FirebaseManager&)> send;
        const char* name;
    };
    const Case cases[] = {
        {[](FirebaseManager& f) { f.StartLevel(1, 3); }, "startmod_1level_03"},
        {[](FirebaseManager& f) { f.StartLevel(2, 7); }, "startmod_2level_07"},
        {[](FirebaseManager& f) { f.StartLevel(1, 10); }, "startmod_1level_10"},
        {[](FirebaseManager& f) { f.StartLevel(1, 100); }, "startmod_1level_100"},
        {[](FirebaseManager& f) { f.whichPickup(2); }, "which_Pickup_no_2"},
        {[](FirebaseManager& f) { f.MostCompletedLevel(1, 3); }, "complete_mode_name_1level_no_3"},
        {[](FirebaseManager& f) { f.MostFailedLevel(4, 10); }, "fail_mode_name_4level_no_10"},
        {[](FirebaseManager& f) { f.MostPlayedLevel("Stunt", 5); }, "yourfvrtmodeandlevelStuntlevel_no5"},
        {[](FirebaseManager& f) { f.GameRating(4); }, "rate_us4"},
        {[](FirebaseManager& f) { f.CustomEvent("RateUS"); }, "RateUS"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        c.send(FirebaseManager::Instance());
        // Comparing the whole list also shows that the call logged no further event name.
        EXPECT_EQ(LoggedNames(), std::vector<std::string>{c.name});
    }
}

TEST_F(FirebaseManagerTest, InstanceMakesTheFacadeAndASecondOneDestroysItself) {
    FirebaseManager& first = FirebaseManager::Instance();
    EXPECT_EQ(first.gameObject().name(), "FirebaseManager");
    GameObject* second = engine().activeScene().CreateObject("FirebaseManager");
    second->AddComponent<FirebaseManager>();
    // The duplicate is gone after one frame; the check below then sends an event to prove that the
    // survivor still logs.
    engine().Frame();
    EXPECT_EQ(&FirebaseManager::Instance(), &first);
    EXPECT_EQ(engine().FindObjectsOfType<FirebaseManager>(true).size(), 1u);
    FirebaseManager::Instance().whichPickup(0);
    EXPECT_EQ(LoggedNames(), std::vector<std::string>{"which_Pickup_no_0"});
}

TEST_F(FirebaseManagerTest, DependencyCheckAtTheFirstFrameTakesTheAppAndSwitchesTheCrashReporterOn) {
    for (bool available : {true, false}) {
        SCOPED_TRACE(available ? "available" : "unavailable");
        TearDown();
        SetUp();
        // Must come before the first frame, when the check reads the status. An unavailable
        // service leaves the app null and the crash switch off, yet the event is logged all the
        // same.
        if (!available) sdk::AnalyticsService::Get().SetDependencyStatus(sdk::DependencyStatus::UnavailableOther);
        FirebaseManager& f = FirebaseManager::Instance();
        f.StartLevel(1, 1);  // before the check completed: still logged
        engine().RunFor(0.1);
        EXPECT_EQ(f.app != nullptr, available);
        EXPECT_EQ(sdk::CrashReporter::reportUncaughtExceptionsAsFatal(), available);
        EXPECT_EQ(LoggedNames(), std::vector<std::string>{"startmod_1level_01"});
    }
}

}  // namespace
}  // namespace rb
