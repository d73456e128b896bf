#pragma once
#include <filesystem>
#include <string>

namespace rb::sdk {

// The crash reporter that comes with the analytics service. With "report uncaught exceptions as
// fatal" on, an exception that nothing caught or a fatal signal (segmentation fault, abort, bus
// error, illegal instruction, floating-point trap) writes `crash-<unix time>-<pid>.txt` into the
// report folder before the process ends as it would have without the reporter. The signal path only
// uses async-signal-safe calls on buffers prepared in advance.
// Errors the engine caught in a behaviour are recorded as non-fatal, one line each in
// `nonfatal-errors.log` in the same folder (at most kMaxNonFatalPerProcess per process, so an error
// repeated every frame cannot fill the disk).
class CrashReporter {
public:
    static constexpr int kMaxNonFatalPerProcess = 200;

    // The data folder; empty: nothing is written.
    static void SetReportDir(const std::filesystem::path& dir);
    static std::filesystem::path reportDir();

    // Installs (on) or removes (off) the terminate and signal handlers.
    static void SetReportUncaughtExceptionsAsFatal(bool on);
    static bool reportUncaughtExceptionsAsFatal();

    static void RecordNonFatal(const std::string& where, const std::string& what);
    static int nonFatalCount();

    // Writes a fatal report now, as the handlers do (tests; the text is the report's reason line).
    // Returns the file written, or an empty path.
    static std::filesystem::path WriteFatalReport(const std::string& reason);
};

}  // namespace rb::sdk
