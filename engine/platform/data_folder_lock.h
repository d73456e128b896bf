#pragma once
#include <filesystem>
#include <memory>
#include <string>

namespace rb {

// One game per data folder. A second game on the same folder would read the store once at start and
// later write values computed from that stale copy over the first one's progress, so the game holds
// an advisory lock (flock) on <dir>/ridgeback.lock for as long as this object lives. The kernel drops
// the lock when the process ends in any way, a kill included, so a dead game never blocks the next
// start; the file itself stays and names the holder's process id for the second game's message.
class DataFolderLock {
public:
    static constexpr const char* kFileName = "ridgeback.lock";

    enum class Status {
        Held,         // this process holds the folder
        Busy,         // another process holds it
        Unavailable,  // no lock file can be opened (a read-only folder): nothing can be saved there anyway
    };
    struct Attempt {
        Status status = Status::Unavailable;
        std::unique_ptr<DataFolderLock> lock;  // when Held
        long holder = 0;                       // when Busy: the holder's process id, 0 when unknown
        std::string reason;                    // when Unavailable
    };

    // Never waits. The folder must exist.
    static Attempt Acquire(const std::filesystem::path& dir);

    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

private:
    explicit DataFolderLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace rb
