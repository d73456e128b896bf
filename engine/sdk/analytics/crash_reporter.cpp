/*
 * Turns a dying process into a small text file and keeps a capped log of errors that were caught.
 * The signal handler, the terminate handler and WriteFatalReport share WriteReport, which builds
 * the file name and text in fixed buffers from `g_dir`, so the folder has to be set before a crash
 * for anything to be written. Install saves the handlers it replaces; the crash handlers pass
 * control on to those, and Uninstall puts them back. `g_inCrash` links the two crash handlers, so
 * that one death gives one report even when terminate leads on to an abort signal.
 */
#include "engine/sdk/analytics/crash_reporter.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <exception>
#include <mutex>
#include <typeinfo>

namespace rb::sdk {

namespace {

// The position in this table is also the index into `g_previous`, so both are walked in the same
// order.
constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE};
constexpr size_t kPathMax = 4096;

// Everything the signal path reads is prepared here before a signal can arrive.
char g_dir[kPathMax] = {};
std::atomic<bool> g_fatalOn{false};
// Set by the first handler to run and never cleared. A signal raised while the report is being
// written therefore skips straight to the previous handler.
volatile sig_atomic_t g_inCrash = 0;
struct sigaction g_previous[sizeof(kSignals) / sizeof(kSignals[0])];
std::terminate_handler g_previousTerminate = nullptr;
alignas(16) char g_altStack[64 * 1024];
bool g_handlersInstalled = false;

std::mutex g_nonFatalMu;
// Counts calls to RecordNonFatal, including those that write no line.
std::atomic<int> g_nonFatal{0};

// ---- async-signal-safe helpers: no allocation, no locks, no stdio.

size_t Put(char* buf, size_t pos, size_t cap, const char* s) {
    while (*s && pos + 1 < cap) buf[pos++] = *s++;
    // The loop keeps one byte free for this terminator and cuts longer text. The returned position
    // is that of the terminator, so the next Put overwrites it and the pieces join up.
    buf[pos] = '\0';
    return pos;
}

// Digits come out lowest first and are copied back in reverse: 205 is stored as 5, 0, 2 and
// written as "205". The do-while makes 0 print as "0", and 24 places are enough for the 20 digits
// of the largest 64-bit value.
size_t PutNumber(char* buf, size_t pos, size_t cap, unsigned long long v) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v && n < 24);
    while (n > 0 && pos + 1 < cap) buf[pos++] = digits[--n];
    buf[pos] = '\0';
    return pos;
}

void WriteAll(int fd, const char* s, size_t n) {
    while (n > 0) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped. On an
        // error the rest is given up, as a dying process has nobody to tell.
        const ssize_t w = ::write(fd, s, n);
        if (w <= 0) return;
        s += w;
        n -= static_cast<size_t>(w);
    }
}

const char* SignalName(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGABRT: return "SIGABRT";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        default: return "signal";
    }
}

// Writes the report file; `reason` and `detail` are joined on the reason line. Returns false when
// there is no folder or the file could not be made. `pathOut` (kPathMax bytes) receives the file.
bool WriteReport(const char* reason, const char* detail, char* pathOut) {
    if (!g_dir[0]) return false;
    const unsigned long long now = static_cast<unsigned long long>(::time(nullptr));
    const unsigned long long pid = static_cast<unsigned long long>(::getpid());
    // With the folder "/data", time 1000 and pid 42 this builds "/data/crash-1000-42.txt". A
    // second report by the same process within the same second has the same name and replaces the
    // first, because of O_TRUNC.
    size_t p = Put(pathOut, 0, kPathMax, g_dir);
    p = Put(pathOut, p, kPathMax, "/crash-");
    p = PutNumber(pathOut, p, kPathMax, now);
    p = Put(pathOut, p, kPathMax, "-");
    p = PutNumber(pathOut, p, kPathMax, pid);
    Put(pathOut, p, kPathMax, ".txt");
    const int fd = ::open(pathOut, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    char text[2048];
    size_t t = Put(text, 0, sizeof text, "Ridgeback crash report\nreason: ");
    t = Put(text, t, sizeof text, reason);
    t = Put(text, t, sizeof text, detail);
    t = Put(text, t, sizeof text, "\ntime: ");
    t = PutNumber(text, t, sizeof text, now);
    t = Put(text, t, sizeof text, "\npid: ");
    t = PutNumber(text, t, sizeof text, pid);
    t = Put(text, t, sizeof text, "\n");
    WriteAll(fd, text, t);
    ::close(fd);
    return true;
}

int IndexOf(int sig) {
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i)
        if (kSignals[i] == sig) return static_cast<int>(i);
    return -1;
}

// The signal being handled stays blocked until this function returns, so the raise at the end is
// held back and then delivered to the handler restored just before it.
void OnFatalSignal(int sig, siginfo_t*, void*) {
    if (!g_inCrash) {
        g_inCrash = 1;
        char path[kPathMax];
        char detail[64];
        // For SIGSEGV, number 11 on Linux, the reason line becomes "fatal signal 11 (SIGSEGV)".
        size_t d = Put(detail, 0, sizeof detail, " ");
        d = PutNumber(detail, d, sizeof detail, static_cast<unsigned long long>(sig));
        d = Put(detail, d, sizeof detail, " (");
        d = Put(detail, d, sizeof detail, SignalName(sig));
        Put(detail, d, sizeof detail, ")");
        WriteReport("fatal signal", detail, path);
    }
    // End the way the process would have ended without the reporter.
    const int i = IndexOf(sig);
    if (i >= 0) ::sigaction(sig, &g_previous[i], nullptr);
    else ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// __cxa_demangle returns memory from malloc, which the caller must free. If it fails, the raw type
// name is used instead.
std::string Demangle(const char* name) {
    int status = 0;
    char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = status == 0 && d ? d : name;
    std::free(d);
    return out;
}

void OnTerminate() {
    if (!g_inCrash) {
        g_inCrash = 1;  // the abort that follows writes no second report
        std::string detail;
        if (std::exception_ptr e = std::current_exception()) {
            try {
                // Rethrowing is the way to reach the type and message behind an exception_ptr. A
                // std::runtime_error saying "bad file" gives "uncaught exception
                // (std::runtime_error): bad file".
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                detail = " (" + Demangle(typeid(ex).name()) + "): " + ex.what();
            } catch (...) {
                detail = " of an unknown type";
            }
        } else {
            detail = " (terminate called without an exception)";
        }
        char path[kPathMax];
        WriteReport("uncaught exception", detail.c_str(), path);
    }
    if (g_previousTerminate) g_previousTerminate();
    // Reached when there is no previous handler or it returned. A terminate handler must not
    // return to its caller.
    std::abort();
}

void Install() {
    // A second pass would save OnFatalSignal as its own predecessor in `g_previous`, and the
    // re-raised signal would come back here instead of ending the process.
    if (g_handlersInstalled) return;
    stack_t ss{};
    ss.ss_sp = g_altStack;
    ss.ss_size = sizeof g_altStack;
    ::sigaltstack(&ss, nullptr);  // so a stack overflow can still be reported
    struct sigaction sa{};
    sa.sa_sigaction = OnFatalSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i) ::sigaction(kSignals[i], &sa, &g_previous[i]);
    g_previousTerminate = std::set_terminate(OnTerminate);
    g_handlersInstalled = true;
}

void Uninstall() {
    if (!g_handlersInstalled) return;
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
    std::set_terminate(g_previousTerminate);
    g_previousTerminate = nullptr;
    g_handlersInstalled = false;
}

}  // namespace

void CrashReporter::SetReportDir(const std::filesystem::path& dir) {
    const std::string s = dir.string();
    // The 64 spare bytes cover the longest file name: 7 for "/crash-", 20 for the time, 1 for the
    // dash, 20 for the pid, 4 for ".txt" and the terminator make 53.
    if (s.size() + 64 >= kPathMax) {
        g_dir[0] = '\0';  // too long to build a file name from safely: report nothing
        return;
    }
    std::memcpy(g_dir, s.c_str(), s.size() + 1);
}

std::filesystem::path CrashReporter::reportDir() { return std::filesystem::path(g_dir); }

void CrashReporter::SetReportUncaughtExceptionsAsFatal(bool on) {
    g_fatalOn = on;
    if (on) Install();
    else Uninstall();
}

bool CrashReporter::reportUncaughtExceptionsAsFatal() { return g_fatalOn; }

void CrashReporter::RecordNonFatal(const std::string& where, const std::string& what) {
    // fetch_add returns the old value, so the first 200 calls see 0 to 199 and pass, and later
    // ones only raise the count.
    if (g_nonFatal.fetch_add(1) >= kMaxNonFatalPerProcess || !g_dir[0]) return;
    std::lock_guard lock(g_nonFatalMu);
    const std::filesystem::path file = std::filesystem::path(g_dir) / "nonfatal-errors.log";
    // Opened and closed for each line, so an error recorded earlier is not left in a stdio buffer
    // if the process crashes.
    if (FILE* f = std::fopen(file.c_str(), "a")) {
        std::fprintf(f, "%lld %s: %s\n", static_cast<long long>(std::time(nullptr)), where.c_str(), what.c_str());
        std::fclose(f);
    }
}

int CrashReporter::nonFatalCount() { return g_nonFatal; }

// Leaves `g_inCrash` alone, so a later real crash still writes its own report.
std::filesystem::path CrashReporter::WriteFatalReport(const std::string& reason) {
    char path[kPathMax];
    if (!WriteReport(reason.c_str(), "", path)) return {};
    return path;
}

}  // namespace rb::sdk
