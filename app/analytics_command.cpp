#include "app/analytics_command.h"

#include <cstdio>

#include "app/app_settings.h"
#include "engine/sdk/analytics/event_log.h"

namespace rb::app {

namespace {
// The log is a file anyone may edit: control characters never reach the terminal.
std::string Printable(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}
}  // namespace

int RunAnalyticsCommand(const Options& opt) {
    // Only reads: a missing data folder is not made, it just has no events.
    const std::filesystem::path dir = opt.dataDir.empty() ? DefaultDataDir() : std::filesystem::path(opt.dataDir);
    std::vector<sdk::EventCount> counts;
    std::string error;
    if (!sdk::ReadEventCounts(dir, counts, error)) {
        std::fprintf(stderr, "ridgeback analytics: %s\n", error.c_str());
        return 1;
    }
    if (counts.empty()) {
        std::printf("no events yet (%s)\n", (dir / sdk::EventLog::kFileName).c_str());
        return 0;
    }
    long long total = 0;
    for (const auto& c : counts) total += c.count;
    std::printf("%lld events in %s\n", total, (dir / sdk::EventLog::kFileName).c_str());
    for (const auto& c : counts) std::printf("%8lld  %s\n", c.count, Printable(c.name).c_str());
    return 0;
}

}  // namespace rb::app
