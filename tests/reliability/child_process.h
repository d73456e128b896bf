#pragma once
// Runs the real binary as a child process for the reliability tests: its standard output on a
// pseudo-terminal (so the C library writes it line by line, and the test sees each step as it
// starts), its standard error through a pipe (never a file: a file-size limit would swallow the very
// messages under test), optional limits and another user. Linux only.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace rb::reliability {

// The game binary under test, as CMake built it.
inline std::string GameBinary() { return RB_GAME_BINARY; }

struct ChildOptions {
    std::vector<std::string> argv;  // argv[0] is the program
    std::optional<rlim_t> maxFileBytes;  // RLIMIT_FSIZE
    std::optional<uid_t> uid;       // run as this user (needs root)
    std::vector<std::string> extraEnv;  // NAME=VALUE added to the environment
};

class Child {
public:
    explicit Child(const ChildOptions& o) {
        // Everything the child needs is made before fork: the test runs threads, and between fork and
        // exec only async-signal-safe calls are allowed (no allocation).
        for (const std::string& a : o.argv) args_.push_back(const_cast<char*>(a.c_str()));
        args_.push_back(nullptr);
        for (char** e = environ; *e; ++e) env_.push_back(*e);
        for (const std::string& kv : o.extraEnv) env_.push_back(const_cast<char*>(kv.c_str()));
        env_.push_back(nullptr);
        int errPipe[2];
        if (::pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
        int master = -1;
        termios raw{};
        cfmakeraw(&raw);  // no "\r\n" translation, no echo
        const pid_t pid = forkpty(&master, nullptr, &raw, nullptr);
        if (pid < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
        if (pid == 0) RunChild(o, args_.data(), env_.data(), errPipe[1]);  // never returns
        ::close(errPipe[1]);
        pid_ = pid;
        master_ = master;
        err_fd_ = errPipe[0];
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
        if (master_ >= 0) ::close(master_);
        if (err_fd_ >= 0) ::close(err_fd_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }

    // The next line of standard output, without its newline; false at the end of the output (the
    // child closed it or ended) or when `timeoutSeconds` pass without a whole line.
    bool ReadLine(std::string& line, double timeoutSeconds = 60.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
        while (true) {
            if (const size_t nl = buf_.find('\n'); nl != std::string::npos) {
                line = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return true;
            }
            if (eof_) {
                if (buf_.empty()) return false;
                line = std::move(buf_);
                buf_.clear();
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            if (!Pump(static_cast<int>(left.count()))) return false;
        }
    }

    // Standard error so far (all of it once Wait returned).
    const std::string& Stderr() const { return err_; }

    void Kill(int sig = SIGKILL) {
        if (pid_ > 0) ::kill(pid_, sig);
    }

    // Waits for the child and returns its wait status (see WIFEXITED, WIFSIGNALED). Standard error is
    // read to its end first, so a child that writes much of it never blocks on a full pipe.
    int Wait() {
        if (pid_ <= 0) return status_;
        while (err_fd_ >= 0 && Pump(60000)) {
        }
        int st = 0;
        while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
        }
        status_ = st;
        pid_ = -1;
        return status_;
    }

    // The rest of standard output, for a child that ended.
    std::string Drain() {
        std::string all, line;
        while (ReadLine(line, 5.0)) all += line + "\n";
        return all;
    }

private:
    // Reads what is there on standard output (into buf_) and error (into err_), waiting up to
    // `timeoutMs`; false when nothing came.
    bool Pump(int timeoutMs) {
        pollfd p[2] = {{eof_ ? -1 : master_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
        if (p[0].fd < 0 && p[1].fd < 0) return false;
        int r;
        while ((r = ::poll(p, 2, timeoutMs)) < 0 && errno == EINTR) {
        }
        if (r <= 0) return false;
        char chunk[4096];
        if (p[0].revents) {
            const ssize_t n = ::read(master_, chunk, sizeof chunk);
            if (n > 0) buf_.append(chunk, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR) eof_ = true;  // EIO once the child's side is gone
        }
        if (p[1].revents) {
            const ssize_t n = ::read(err_fd_, chunk, sizeof chunk);
            if (n > 0) {
                err_.append(chunk, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(err_fd_);
                err_fd_ = -1;
            }
        }
        return true;
    }

    [[noreturn]] static void RunChild(const ChildOptions& o, char* const* argv, char* const* envp, int errFd) {
        // Ignored signals stay ignored across exec: with SIGXFSZ ignored, a write over the file-size
        // limit fails with EFBIG, as a write to a full disk fails with ENOSPC, instead of ending the
        // process.
        ::signal(SIGXFSZ, SIG_IGN);
        if (o.maxFileBytes) {
            rlimit lim{*o.maxFileBytes, *o.maxFileBytes};
            ::setrlimit(RLIMIT_FSIZE, &lim);
        }
        ::dup2(errFd, STDERR_FILENO);  // dup2 clears close-on-exec on the copy
        if (o.uid) {
            if (::setgid(*o.uid) != 0 || ::setuid(*o.uid) != 0) _exit(126);
        }
        ::execve(argv[0], argv, envp);
        _exit(127);
    }

    std::vector<char*> args_, env_;
    pid_t pid_ = -1;
    int master_ = -1;
    int err_fd_ = -1;
    std::string err_;
    int status_ = 0;
    std::string buf_;
    bool eof_ = false;
};

// "exit 0", "killed by signal 9", ... for messages.
inline std::string DescribeStatus(int st) {
    if (WIFEXITED(st)) return "exit " + std::to_string(WEXITSTATUS(st));
    if (WIFSIGNALED(st)) return std::string("killed by signal ") + std::to_string(WTERMSIG(st)) + " (" + strsignal(WTERMSIG(st)) + ")";
    return "status " + std::to_string(st);
}

}  // namespace rb::reliability
