#include "engine/platform/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace rb {

namespace {

int OpenLockFile(const std::filesystem::path& file) {
    // Close-on-exec: an address opener started by the game (and the browser it starts) must not carry
    // the lock along and keep the folder held after the game has ended.
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;
    int fd;
    while ((fd = ::open(file.c_str(), O_RDWR | O_CREAT | flags, 0644)) < 0 && errno == EINTR) {
    }
    // A lock file in a folder this user may not write still takes part in the locking: flock works
    // on a descriptor opened for reading.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        while ((fd = ::open(file.c_str(), O_RDONLY | flags)) < 0 && errno == EINTR) {
        }
    }
    return fd;
}

long ReadHolder(int fd) {
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return 0;
    char* end = nullptr;
    const long pid = std::strtol(buf, &end, 10);
    return end != buf && pid > 0 ? pid : 0;
}

}  // namespace

DataFolderLock::Attempt DataFolderLock::Acquire(const std::filesystem::path& dir) {
    Attempt a;
    const std::filesystem::path file = dir / kFileName;
    const int fd = OpenLockFile(file);
    if (fd < 0) {
        a.reason = "cannot open " + file.string() + ": " + std::strerror(errno);
        return a;
    }
    int rc;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            a.status = Status::Busy;
            a.holder = ReadHolder(fd);
        } else {
            a.reason = "cannot lock " + file.string() + ": " + std::strerror(err);
        }
        ::close(fd);
        return a;
    }
    // Our process id, for the message of a second game. The lock is what counts: a read-only
    // descriptor just leaves the id out.
    const std::string pid = std::to_string(static_cast<long>(::getpid())) + "\n";
    const bool noted = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
    static_cast<void>(noted);
    a.status = Status::Held;
    a.lock.reset(new DataFolderLock(fd));
    return a;
}

DataFolderLock::~DataFolderLock() { ::close(fd_); }

}  // namespace rb
