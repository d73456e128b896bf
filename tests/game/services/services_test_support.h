#pragma once
#include "engine/platform/platform.h"
#include "engine/sdk/analytics/crash_reporter.h"
#include "game/services/ads_manager.h"
#include "game/services/firebase_manager.h"
#include "game/services/service_hooks.h"
#include "tests/engine/sdk/stand_in_test_support.h"

namespace rb::testing {

// A fresh engine with the stand-ins and the platform, and the services' process-wide values as in
// a fresh process.
class ServicesTest : public StandInTest {
protected:
    void SetUp() override {
        game::AdsManager::ResetForTests();
        game::FirebaseManager::ResetForTests();
        game::ServiceHooks::Reset();
        StandInTest::SetUp();
    }
    void TearDown() override {
        StandInTest::TearDown();
        sdk::CrashReporter::SetReportUncaughtExceptionsAsFatal(false);  // the facade switches it on
        game::AdsManager::ResetForTests();
        game::FirebaseManager::ResetForTests();
        game::ServiceHooks::Reset();
    }
    void MakeSystems() override { engine().System<Platform>(); }
    const std::vector<std::string>& openedUrls() { return engine().System<Platform>().openedUrls(); }
};

}  // namespace rb::testing
