#include "engine/net/file_fetch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "engine/net/url.h"

namespace rb {

namespace {

std::string Reason(int err) { return std::generic_category().message(err); }

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::optional<FetchOutcome> FetchPlainFile(const FetchJob& job, const std::atomic<bool>& cancel) {
    const std::optional<std::string> path = PlainFilePath(job.url);
    if (!path) return std::nullopt;
    FetchOutcome out;  // ConnectionError until read; a file has no status, so responseCode stays 0
    const auto& schemes = job.limits.schemes;
    if (std::find(schemes.begin(), schemes.end(), "file") == schemes.end()) {
        // The library's words for the same refusal, so a refused file reads the same on either path.
        out.error = "Protocol \"file\" not supported or disabled in libcurl";
        return out;
    }
    // Devices and pipes stay the library's, as before: opening one here to find out could wait, or
    // start something, before it was handed over.
    struct stat st {};
    if (::stat(path->c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return std::nullopt;
    const Fd fd(::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        out.error = "cannot open " + *path + ": " + Reason(errno);
        return out;
    }
    if (::fstat(fd.get(), &st) != 0 || (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))) return std::nullopt;
    // The library looks for a cancellation once the file is open, before its first byte.
    if (cancel.load()) {
        out.error = "cancelled";
        return out;
    }
    const size_t cap = job.limits.maxBodyBytes;
    // A folder opens but reads nothing: the library calls that an empty file.
    if (S_ISDIR(st.st_mode)) {
        out.result = RequestResult::Success;
        return out;
    }
    if (static_cast<uint64_t>(st.st_size) > cap) {
        out.result = RequestResult::DataProcessingError;
        out.error = BodyOverLimitError(cap);
        return out;
    }
    std::string body;
    body.reserve(static_cast<size_t>(st.st_size));
    char chunk[64 * 1024];
    for (;;) {
        if (cancel.load()) {
            out.error = "cancelled";
            return out;
        }
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            out.error = "cannot read " + *path + ": " + Reason(errno);
            return out;
        }
        // The file may have grown since it was measured.
        if (body.size() + static_cast<size_t>(n) > cap) {
            out.result = RequestResult::DataProcessingError;
            out.error = BodyOverLimitError(cap);
            return out;
        }
        body.append(chunk, static_cast<size_t>(n));
    }
    out.result = RequestResult::Success;
    out.body = std::move(body);
    return out;
}

}  // namespace rb
