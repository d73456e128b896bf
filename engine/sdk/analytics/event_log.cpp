/*
 * Stores named events in an SQLite file from a background thread, and reads them back as counts
 * per name. Append puts an event in a queue and wakes Run, which takes the whole queue as one
 * batch and has Write store it in a single transaction with the mutex released. The mutex guards
 * the queue, the flags and the drop count, while the connection belongs to the worker until the
 * destructor has joined it. ReadEventCounts works apart from this, on a read-only connection of
 * its own.
 */
#include "engine/sdk/analytics/event_log.h"

#include <sqlite3.h>

namespace rb::sdk {

namespace {
// Run on each new connection, hence IF NOT EXISTS. Inserts leave out `id`, and SQLite numbers the
// rows itself.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS events ("
    " id INTEGER PRIMARY KEY,"
    " name TEXT NOT NULL,"
    " time REAL NOT NULL,"
    " session TEXT NOT NULL)";
}

EventLog::EventLog(std::filesystem::path dir) : dir_(std::move(dir)) {
    // Started in the body, when the mutex, queue and flags that Run uses at once have been
    // constructed.
    worker_ = std::thread([this] { Run(); });
}

EventLog::~EventLog() {
    {
        std::lock_guard lock(mu_);
        // Set under the mutex, so the worker cannot miss it between testing its condition and
        // going to sleep.
        stop_ = true;
    }
    wake_.notify_all();
    // Run leaves its loop only with an empty queue, so this waits for the remaining events. The
    // connection can be closed only after that.
    worker_.join();
    if (db_) sqlite3_close(db_);
}

void EventLog::Append(std::string name, double unixTime, std::string session) {
    {
        std::lock_guard lock(mu_);
        // A log that cannot keep up (a stalled disk) must not grow without bound in memory.
        if (queue_.size() >= 100000) {
            ++dropped_;
            return;
        }
        queue_.push_back({std::move(name), unixTime, std::move(session)});
    }
    wake_.notify_one();
}

void EventLog::Flush() {
    std::unique_lock lock(mu_);
    // An empty queue is not enough: Run empties it before the batch reaches the disk, and `busy_`
    // covers that gap.
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

int EventLog::droppedCount() const {
    std::lock_guard lock(mu_);
    return dropped_;
}

void EventLog::Run() {
    std::unique_lock lock(mu_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty() && stop_) break;
        std::vector<Event> batch(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
        // The events were moved out, but their hollow entries are still in the queue and would be
        // written as events in the next round.
        queue_.clear();
        busy_ = true;
        // Released during the write, so Append does not wait for the disk.
        lock.unlock();
        const bool ok = Write(batch);
        lock.lock();
        // The whole batch counts as dropped, since a failed transaction keeps none of its rows.
        if (!ok) dropped_ += static_cast<int>(batch.size());
        busy_ = false;
        if (queue_.empty()) idle_.notify_all();
    }
    idle_.notify_all();
}

bool EventLog::Open() {
    if (db_) return true;
    if (dir_.empty()) return false;
    const std::string path = (dir_ / kFileName).string();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        // SQLite can hand back a connection even when opening fails, and it has to be closed too.
        // Closing null does nothing.
        sqlite3_close(db);
        return false;
    }
    // Waits up to 2000 ms for another connection's lock before an operation fails as busy.
    sqlite3_busy_timeout(db, 2000);
    if (sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    // Kept only once the table exists, so a non-null `db_` means ready for inserts.
    db_ = db;
    return true;
}

bool EventLog::Write(const std::vector<Event>& batch) {
    // A folder that was read-only may become writable later: each batch tries again.
    if (!Open()) return false;
    if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    // One statement is prepared for the batch and reset after each row, and the first failure ends
    // the loop.
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(db_, "INSERT INTO events(name, time, session) VALUES (?, ?, ?)", -1, &st, nullptr) ==
              SQLITE_OK;
    for (size_t i = 0; ok && i < batch.size(); ++i) {
        const Event& e = batch[i];
        sqlite3_bind_text(st, 1, e.name.data(), static_cast<int>(e.name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 2, e.time);
        sqlite3_bind_text(st, 3, e.session.data(), static_cast<int>(e.session.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    // Must come before any close, because sqlite3_close refuses a connection that still has open
    // statements.
    sqlite3_finalize(st);
    if (ok && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    // Start over with a fresh connection next time: the file may have been replaced or fixed.
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
}

bool ReadEventCounts(const std::filesystem::path& dir, std::vector<EventCount>& out, std::string& error) {
    out.clear();
    const std::filesystem::path file = dir / EventLog::kFileName;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return true;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        error = "cannot open " + file.string() + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 2000);
    // A log made before the first event was written has no table yet: that is no events.
    sqlite3_stmt* st = nullptr;
    // Opening does not read the file's content, so this first query is also where a file that is
    // no database shows itself.
    int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='events'", -1, &st,
                                nullptr);
    bool hasTable = false;
    if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) hasTable = sqlite3_column_int(st, 0) > 0;
    else rc = SQLITE_ERROR;
    sqlite3_finalize(st);
    if (rc != SQLITE_OK) {
        // The message belongs to the connection, so it is copied before the close.
        error = file.string() + " is not an analytics log: " + sqlite3_errmsg(db);
        sqlite3_close(db);
        return false;
    }
    if (!hasTable) {
        sqlite3_close(db);
        return true;
    }
    rc = sqlite3_prepare_v2(db, "SELECT name, count(*) AS n FROM events GROUP BY name ORDER BY n DESC, name ASC", -1,
                            &st, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const int bytes = sqlite3_column_bytes(st, 0);
            out.push_back({text ? std::string(text, static_cast<size_t>(bytes)) : std::string(),
                           sqlite3_column_int64(st, 1)});
        }
        // SQLITE_DONE is the normal end of the rows. With any other code the call fails, and `out`
        // may already hold the rows read so far.
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) error = "cannot read " + file.string() + ": " + sqlite3_errmsg(db);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

}  // namespace rb::sdk
