#include "engine/sdk/analytics/analytics.h"

#include <sqlite3.h>

#include <chrono>
#include <mutex>
#include <random>

#include "engine/sdk/stand_ins.h"

namespace rb::sdk {

namespace {
std::mutex g_dirMu;
std::filesystem::path g_dataDir;

std::string NewSessionId() {
    std::random_device rd;
    // The clock is mixed in because random_device is allowed to be deterministic.
    std::mt19937_64 gen((static_cast<uint64_t>(rd()) << 32) ^ rd() ^
                        static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    static const char* hex = "0123456789abcdef";
    std::string s;
    uint64_t v = gen();
    // Takes the lowest four bits first, so a value ending in hex 3a starts the string with "a3".
    for (int i = 0; i < 16; ++i, v >>= 4) s += hex[v & 15];
    return s;
}

double UnixNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}
}  // namespace

AnalyticsService::AnalyticsService() : session_(NewSessionId()) {}
AnalyticsService::~AnalyticsService() = default;  // the log writes what is queued before it ends

AnalyticsService& AnalyticsService::Get() { return StandIns::Get().analytics(); }

void AnalyticsService::SetDataDir(const std::filesystem::path& dir) {
    {
        std::lock_guard lock(g_dirMu);
        g_dataDir = dir;
    }
    CrashReporter::SetReportDir(dir);
}

std::filesystem::path AnalyticsService::DataDir() {
    std::lock_guard lock(g_dirMu);
    return g_dataDir;
}

EventLog& AnalyticsService::Log() {
    if (!log_) log_ = std::make_unique<EventLog>(DataDir());
    return *log_;
}

void AnalyticsService::CheckAndFixDependencies(std::function<void(DependencyStatus)> onComplete) {
    // Copied so that the worker does not read the service's members.
    const std::optional<DependencyStatus> forced = forcedStatus_;
    // The check runs off the main thread, as the real one does; the service needs a thread-safe
    // SQLite for its log writer.
    std::shared_future<DependencyStatus> result = std::async(std::launch::async, [forced] {
                                                      if (forced) return *forced;
                                                      // Zero means SQLite was built without its mutexes.
                                                      return sqlite3_threadsafe() ? DependencyStatus::Available
                                                                                  : DependencyStatus::UnavailableInvalid;
                                                  }).share();
    // The zero timeout polls without blocking. It relies on the async launch policy, as a deferred
    // task would never report ready.
    StandIns::Get().queue().PostWhenReady(
        [result] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        [result] { result.wait(); },
        [this, result, onComplete = std::move(onComplete)] {
            const DependencyStatus s = result.get();
            // A repeated check keeps the app made by the first success.
            if (s == DependencyStatus::Available && !app_) app_ = AnalyticsApp{"[DEFAULT]", session_};
            if (onComplete) onComplete(s);
        });
}

void AnalyticsService::LogEvent(const std::string& name) {
    // Events are dropped while collection is off, and the log is not opened for them.
    if (!collection_) return;
    Log().Append(name, UnixNow(), session_);
}

void AnalyticsService::Flush() {
    // Does not open a log just to flush it.
    if (log_) log_->Flush();
}

}  // namespace rb::sdk
