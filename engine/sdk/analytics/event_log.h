#pragma once
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct sqlite3;

namespace rb::sdk {

// The analytics log: `analytics.sqlite3` in the data folder, one row per event (name, time, session).
// Events are written by a worker thread, so logging never waits for the disk; when the file cannot be
// opened or written (a read-only folder, a full disk) the events are dropped without a word and the
// game goes on.
class EventLog {
public:
    static constexpr const char* kFileName = "analytics.sqlite3";

    explicit EventLog(std::filesystem::path dir);  // empty: events are dropped
    ~EventLog();                                   // writes what is queued, then ends the worker
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // `unixTime` in seconds.
    void Append(std::string name, double unixTime, std::string session);
    // Waits until everything appended so far was written or dropped.
    void Flush();
    int droppedCount() const;

private:
    struct Event {
        std::string name;
        double time;
        std::string session;
    };
    void Run();
    bool Open();
    bool Write(const std::vector<Event>& batch);

    std::filesystem::path dir_;
    mutable std::mutex mu_;
    std::condition_variable wake_, idle_;
    std::deque<Event> queue_;
    bool busy_ = false;
    bool stop_ = false;
    int dropped_ = 0;
    sqlite3* db_ = nullptr;  // worker thread only
    std::thread worker_;
};

struct EventCount {
    std::string name;
    long long count = 0;
};

// Counts per event name in DIR's log, most frequent first (ties by name). An absent log reads as no
// events; false with `error` set when the file is there but cannot be read.
bool ReadEventCounts(const std::filesystem::path& dir, std::vector<EventCount>& out, std::string& error);

}  // namespace rb::sdk
