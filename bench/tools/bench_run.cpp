// rb_bench_run: runs one program the way a player starts it and measures the whole process.
//
//   rb_bench_run [--until TEXT] [--out FILE] [--timeout SECONDS] -- PROGRAM ARGS...
//
// Prints one line: wall_s=… until_s=… rss_kib=… exit=…
//   wall_s   from just before the program is started to its exit
//   until_s  from the same start to the first line of its standard output holding TEXT (-1: never);
//            the program's output must reach the pipe line by line (run it under `stdbuf -oL`)
//   rss_kib  the program's peak resident memory (its own, from wait4)
//   exit     its exit code, or 128 + the signal that ended it
// The program's standard output is copied to FILE when given; its standard error passes through.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: rb_bench_run [--until TEXT] [--out FILE] [--timeout SECONDS] -- PROGRAM ARGS...\n");
    return 2;
}

double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::string until, outPath;
    double timeout = 600.0;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc) return Usage();
        if (a == "--until") until = argv[++i];
        else if (a == "--out") outPath = argv[++i];
        else if (a == "--timeout") timeout = std::atof(argv[++i]);
        else return Usage();
    }
    if (i >= argc) return Usage();

    FILE* out = nullptr;
    if (!outPath.empty() && !(out = std::fopen(outPath.c_str(), "w"))) {
        std::fprintf(stderr, "rb_bench_run: cannot write %s: %s\n", outPath.c_str(), std::strerror(errno));
        return 2;
    }
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return 2;

    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        dup2(pipeFd[1], STDOUT_FILENO);
        close(pipeFd[0]);
        close(pipeFd[1]);
        execvp(argv[i], argv + i);
        std::fprintf(stderr, "rb_bench_run: cannot run %s: %s\n", argv[i], std::strerror(errno));
        _exit(127);
    }
    close(pipeFd[1]);

    double untilAt = -1.0;
    std::string line;
    bool killed = false;
    char buf[4096];
    for (;;) {
        pollfd p{pipeFd[0], POLLIN, 0};
        const int left_ms = static_cast<int>(std::max(0.0, timeout - Since(t0)) * 1000.0);
        const int r = poll(&p, 1, std::min(left_ms, 1000));
        if (r < 0 && errno == EINTR) continue;
        if (Since(t0) > timeout) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        if (r == 0) continue;
        const ssize_t n = read(pipeFd[0], buf, sizeof buf);
        if (n <= 0) break;  // the program closed its output (it exited)
        if (out) std::fwrite(buf, 1, static_cast<size_t>(n), out);
        if (untilAt >= 0.0 || until.empty()) continue;
        for (ssize_t k = 0; k < n; ++k) {
            if (buf[k] != '\n') {
                line += buf[k];
                continue;
            }
            if (line.find(until) != std::string::npos) {
                untilAt = Since(t0);
                break;
            }
            line.clear();
        }
    }
    int status = 0;
    rusage ru{};
    while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
    }
    const double wall = Since(t0);
    close(pipeFd[0]);
    if (out) std::fclose(out);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (killed) std::fprintf(stderr, "rb_bench_run: %s ran past %.0f s and was stopped\n", argv[i], timeout);
    std::printf("wall_s=%.4f until_s=%.4f rss_kib=%ld exit=%d\n", wall, untilAt, ru.ru_maxrss, code);
    return 0;
}
