#pragma once
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "engine/sdk/analytics/crash_reporter.h"
#include "engine/sdk/analytics/event_log.h"

namespace rb::sdk {

// The stand-in analytics service: a dependency check, the default app handle, a collection switch
// and events logged by name into `analytics.sqlite3` in the data folder (see EventLog).

enum class DependencyStatus : int {
    Available = 0,
    UnavailableDisabled = 1,
    UnavailableInvalid = 2,
    UnavailableMissing = 3,
    UnavailablePermission = 4,
    UnavailableUpdateRequired = 5,
    UnavailableUpdating = 6,
    UnavailableOther = 7,
};

// The service's default app: what an app handle names.
struct AnalyticsApp {
    std::string name = "[DEFAULT]";
    std::string sessionId;
};

class AnalyticsService {
public:
    AnalyticsService();
    ~AnalyticsService();
    static AnalyticsService& Get();

    // The data folder of the process (the app sets it once, before the engine runs); the crash
    // reporter writes there too. Empty: events are dropped.
    static void SetDataDir(const std::filesystem::path& dir);
    static std::filesystem::path DataDir();

    // Checks (on a worker thread) that the service can run here and completes on the main thread,
    // on a repeatable frame in headless runs.
    void CheckAndFixDependencies(std::function<void(DependencyStatus)> onComplete);
    // Null until a check reported Available.
    const AnalyticsApp* DefaultApp() const { return app_ ? &*app_ : nullptr; }

    void SetAnalyticsCollectionEnabled(bool on) { collection_ = on; }
    bool analyticsCollectionEnabled() const { return collection_; }  // on by default, as the real one

    // Queues the event for the worker; never waits for the disk.
    void LogEvent(const std::string& name);
    const std::string& sessionId() const { return session_; }
    // Waits until every logged event was written or dropped (tests, tools).
    void Flush();

    // Lever for tests: the status the next checks report.
    void SetDependencyStatus(std::optional<DependencyStatus> s) { forcedStatus_ = s; }

private:
    EventLog& Log();
    std::optional<AnalyticsApp> app_;
    bool collection_ = true;
    std::string session_;
    std::optional<DependencyStatus> forcedStatus_;
    std::unique_ptr<EventLog> log_;
};

}  // namespace rb::sdk
