#include "engine/prefs/prefs.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <variant>

namespace rb {

static_assert(sizeof(int) == 4, "stored ints are 32-bit");

namespace fs = std::filesystem;

namespace {

// Marks a file as ours, so another program's database found under our name is set aside, not reused.
constexpr int kApplicationId = 0x52425046;  // "RBPF"
constexpr int kSchemaVersion = 1;

// Keys and strings are stored as BLOBs: SQLite keeps BLOB bytes exactly, while TEXT is only defined
// for valid UTF-8, and keys and values may hold any bytes (NULs included).
std::string CreateSchemaSql() {
    return "BEGIN IMMEDIATE;"
           "CREATE TABLE prefs(key BLOB PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;"
           "PRAGMA application_id = " + std::to_string(kApplicationId) + ";"
           "PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";"
           "COMMIT;";
}

using Value = PrefValue;

void PrintNotice(const std::string& message) { std::fprintf(stderr, "prefs: %s\n", message.c_str()); }

std::string SqliteError(sqlite3* db) {
    if (db == nullptr) return "out of memory";
    std::string text = sqlite3_errmsg(db);
    const int code = sqlite3_extended_errcode(db);
    if (code == SQLITE_READONLY_DBMOVED) {
        text = "the file was moved or deleted while the game was running";
    } else if ((code & 0xff) == SQLITE_READONLY) {
        text += " (the file or its folder is read-only)";
        return text;
    }
    const int err = sqlite3_system_errno(db);
    if (err != 0) text += std::string(" (") + std::strerror(err) + ")";
    return text;
}

bool IsDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

enum class Outcome { kOk, kDamaged, kFailed };

struct Attempt {
    Outcome outcome = Outcome::kOk;
    std::string reason;
    std::string problem;  // the player's words for it
};

// What the player reads when progress is not kept: a few plain words, no paths or codes (those go to
// standard error).
std::string PlainProblem(int rc, int err) {
    if (rc == SQLITE_READONLY_DBMOVED) return "the save file was moved or deleted";
    const int primary = rc & 0xff;
    // EFBIG: a file-size limit stops writes just as a full disk does.
    if (primary == SQLITE_FULL || err == ENOSPC || err == EDQUOT || err == EFBIG) return "the disk is full";
    if (primary == SQLITE_READONLY || primary == SQLITE_PERM || err == EROFS || err == EACCES || err == EPERM)
        return "the data folder is read-only";
    return "the save file cannot be written";
}

std::string PlainProblem(sqlite3* db) {
    if (db == nullptr) return PlainProblem(SQLITE_NOMEM, 0);
    return PlainProblem(sqlite3_extended_errcode(db), sqlite3_system_errno(db));
}

std::string PathText(const fs::path& p) { return p.string(); }

}  // namespace

struct PrefStore::Impl {
    fs::path path;  // empty for in-memory
    sqlite3* db = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    sqlite3_stmt* upsert = nullptr;

    std::unordered_map<std::string, Value> cache;
    // Keys whose current value is not on disk yet because a write failed; every later write retries
    // them in its own transaction, so a full disk that frees up loses nothing.
    std::set<std::string> unsaved;
    std::string last_error;
    std::string save_problem;
    std::set<std::string> reported;
    // SQLite's codes of the last failed statement, for the player's words.
    int failed_rc = SQLITE_OK;
    int failed_errno = 0;

    // The open batch: how deeply nested, whether one level was left by an exception, the value each
    // key it wrote had before (none: the key was missing), and which keys were unsaved before it.
    int batch_depth = 0;
    bool batch_abandoned = false;
    std::unordered_map<std::string, std::optional<Value>> batch_before;
    std::set<std::string> unsaved_before_batch;

    ~Impl() { Close(); }

    void Close() {
        for (sqlite3_stmt* s : {begin, commit, rollback, upsert}) sqlite3_finalize(s);
        begin = commit = rollback = upsert = nullptr;
        if (db != nullptr) sqlite3_close_v2(db);
        db = nullptr;
    }

    Attempt Fail(Outcome outcome, const std::string& what) {
        Attempt a{outcome, what + ": " + SqliteError(db), PlainProblem(db)};
        Close();
        return a;
    }

    // Damage reasons end up in the notice that already names the file.
    Attempt FailRc(int rc, const std::string& what) {
        if (!IsDamage(rc)) return Fail(Outcome::kFailed, what);
        Attempt a{Outcome::kDamaged, SqliteError(db), "the save file is damaged"};
        Close();
        return a;
    }

    // Runs a statement without bound parameters and returns its first column of the first row.
    int QueryInt(const char* sql, int* out) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW) {
                *out = sqlite3_column_int(stmt, 0);
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(stmt);
        return rc;
    }

    Attempt OpenFile() {
        int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) {
            std::error_code ec;
            if (!fs::exists(path, ec) && access(path.parent_path().c_str(), W_OK) != 0) {
                const int err = errno;
                Close();
                return {Outcome::kFailed,
                        "cannot create " + PathText(path) + ": the data folder is not writable (" + std::strerror(err) + ")",
                        PlainProblem(SQLITE_CANTOPEN, err)};
            }
            return Fail(Outcome::kFailed, "cannot open " + PathText(path));
        }
        sqlite3_extended_result_codes(db, 1);
        // Another copy of the game writing at the same moment holds the lock only for one commit.
        sqlite3_busy_timeout(db, 2000);

        // quick_check reads every page, so a truncated or scribbled file is caught here, not later.
        sqlite3_stmt* check = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(check);
        std::string verdict;
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(check, 0);
            verdict = text != nullptr ? reinterpret_cast<const char*>(text) : "";
        }
        sqlite3_finalize(check);
        if (rc != SQLITE_ROW) return FailRc(rc, "cannot read " + PathText(path));
        if (verdict != "ok") {
            Close();
            return {Outcome::kDamaged, "integrity check failed: " + verdict, "the save file is damaged"};
        }

        int app_id = 0;
        int objects = 0;
        if ((rc = QueryInt("PRAGMA application_id", &app_id)) != SQLITE_OK ||
            (rc = QueryInt("SELECT count(*) FROM sqlite_schema", &objects)) != SQLITE_OK) {
            return FailRc(rc, "cannot read " + PathText(path));
        }

        // DELETE journal with synchronous=FULL: a commit is on disk (journal, file and folder synced)
        // before it returns, so it survives a kill and a power cut, and between writes the store is a
        // single file that stays readable from a read-only folder.
        if (sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA trusted_schema=OFF;",
                         nullptr, nullptr, nullptr) != SQLITE_OK) {
            return Fail(Outcome::kFailed, "cannot set up " + PathText(path));
        }

        if (app_id == 0 && objects == 0) {
            // A new file, or one left empty by a crash during its creation.
            rc = sqlite3_exec(db, CreateSchemaSql().c_str(), nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) return FailRc(rc, "cannot create " + PathText(path));
        } else if (app_id != kApplicationId) {
            Close();
            return {Outcome::kDamaged, "it is not a preference store", "the save file is damaged"};
        }

        if ((rc = sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr)) != SQLITE_OK ||
            (rc = sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr)) != SQLITE_OK ||
            (rc = sqlite3_prepare_v2(db, "ROLLBACK", -1, &rollback, nullptr)) != SQLITE_OK ||
            (rc = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)", -1, &upsert,
                                     nullptr)) != SQLITE_OK) {
            // Our id but not our table: a newer or broken layout we must not overwrite.
            Close();
            return {Outcome::kDamaged, "its table layout is not ours", "the save file is damaged"};
        }
        return Load();
    }

    Attempt Load() {
        sqlite3_stmt* all = nullptr;
        int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &all, nullptr);
        if (rc != SQLITE_OK) {
            Close();
            return {Outcome::kDamaged, "its table layout is not ours", "the save file is damaged"};
        }
        while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
            const int key_len = sqlite3_column_bytes(all, 0);
            const char* key_bytes = static_cast<const char*>(sqlite3_column_blob(all, 0));
            std::string key = key_len > 0 ? std::string(key_bytes, static_cast<size_t>(key_len)) : std::string();
            switch (sqlite3_column_type(all, 1)) {
                case SQLITE_INTEGER: {
                    const sqlite3_int64 v = sqlite3_column_int64(all, 1);
                    // Only 32-bit ints are ever written; anything wider came from elsewhere and is skipped.
                    if (v >= INT32_MIN && v <= INT32_MAX) cache.insert_or_assign(std::move(key), static_cast<int>(v));
                    break;
                }
                case SQLITE_TEXT:
                case SQLITE_BLOB: {
                    const char* bytes = static_cast<const char*>(sqlite3_column_blob(all, 1));
                    const int len = sqlite3_column_bytes(all, 1);
                    cache.insert_or_assign(std::move(key),
                                           len > 0 ? std::string(bytes, static_cast<size_t>(len)) : std::string());
                    break;
                }
                default:
                    break;
            }
        }
        sqlite3_finalize(all);
        if (rc != SQLITE_DONE) {
            cache.clear();
            return FailRc(rc, "cannot read " + PathText(path));
        }
        return {};
    }

    // Steps a statement to completion; on failure keeps SQLite's message for the report.
    bool Run(sqlite3_stmt* stmt, std::string* failure) {
        const int rc = sqlite3_step(stmt);
        const bool ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
        if (!ok) {
            *failure = SqliteError(db);
            failed_rc = sqlite3_extended_errcode(db);
            failed_errno = sqlite3_system_errno(db);
        }
        sqlite3_reset(stmt);
        return ok;
    }

    bool Save(const std::string& key, std::string* failure) {
        const Value& value = cache.at(key);
        sqlite3_bind_blob64(upsert, 1, key.data(), key.size(), SQLITE_STATIC);
        if (const int* i = std::get_if<int>(&value)) {
            sqlite3_bind_int(upsert, 2, *i);
        } else {
            const std::string& s = std::get<std::string>(value);
            sqlite3_bind_blob64(upsert, 2, s.data(), s.size(), SQLITE_STATIC);
        }
        const bool ok = Run(upsert, failure);
        sqlite3_clear_bindings(upsert);
        return ok;
    }

    bool Write(const std::string& key, Value value) {
        if (batch_depth > 0 && batch_before.count(key) == 0) {
            const auto it = cache.find(key);
            batch_before.emplace(key, it == cache.end() ? std::nullopt : std::optional<Value>(it->second));
        }
        cache.insert_or_assign(key, std::move(value));
        if (db == nullptr) return true;
        unsaved.insert(key);
        if (batch_depth > 0) return true;
        return Flush();
    }

    // Commits every unsaved key in one transaction.
    bool Flush() {
        std::string failure;
        bool ok = Run(begin, &failure);
        for (auto it = unsaved.begin(); ok && it != unsaved.end(); ++it) {
            ok = Save(*it, &failure);
        }
        if (ok) ok = Run(commit, &failure);
        if (ok) {
            unsaved.clear();
            return true;
        }
        if (sqlite3_get_autocommit(db) == 0) {
            std::string ignored;
            Run(rollback, &ignored);
        }
        last_error = "cannot save to " + PathText(path) + ": " + failure +
                     "; changes are kept until the game closes";
        if (save_problem.empty()) save_problem = PlainProblem(failed_rc, failed_errno);
        // A full disk fails every write; one notice per distinct problem is enough.
        if (reported.insert(last_error).second) PrintNotice(last_error);
        return false;
    }

    void BeginBatch() {
        if (batch_depth++ > 0) return;
        batch_abandoned = false;
        batch_before.clear();
        unsaved_before_batch = unsaved;
    }

    bool EndBatch(bool abandon) {
        batch_abandoned = batch_abandoned || abandon;
        if (--batch_depth > 0) return true;
        std::unordered_map<std::string, std::optional<Value>> before;
        before.swap(batch_before);
        if (batch_abandoned) {
            for (auto& [key, value] : before) {
                if (value) cache.insert_or_assign(key, std::move(*value));
                else cache.erase(key);
                if (unsaved_before_batch.count(key) == 0) unsaved.erase(key);
            }
            return false;
        }
        if (db == nullptr || before.empty()) return true;
        return Flush();
    }
};

namespace {

// Renames the damaged store (and its journal, which belongs to it and would be replayed onto the fresh
// file) to the first free prefs.sqlite3.damaged-<unix time>[-n]. Returns the new name, or empty.
fs::path MoveAside(const fs::path& file, std::string* error) {
    const std::string stamp = std::to_string(static_cast<long long>(std::time(nullptr)));
    auto with = [](const fs::path& p, const char* suffix) {
        fs::path r = p;
        r += suffix;
        return r;
    };
    for (int n = 0; n < 10000; ++n) {
        fs::path aside = file;
        aside += ".damaged-" + stamp + (n == 0 ? "" : "-" + std::to_string(n));
        std::error_code ec;
        if (fs::exists(fs::symlink_status(aside, ec)) || fs::exists(fs::symlink_status(with(aside, "-journal"), ec)) ||
            fs::exists(fs::symlink_status(with(aside, "-wal"), ec))) {
            continue;
        }
        fs::rename(file, aside, ec);
        if (ec) {
            *error = "cannot move " + PathText(file) + " aside: " + ec.message();
            return {};
        }
        for (const char* suffix : {"-journal", "-wal"}) {
            const fs::path side = with(file, suffix);
            if (!fs::exists(fs::symlink_status(side, ec))) continue;
            fs::rename(side, with(aside, suffix), ec);
            if (ec) {
                *error = "cannot move " + PathText(side) + " aside: " + ec.message();
                return {};
            }
        }
        fs::remove(with(file, "-shm"), ec);  // shared-memory index, rebuilt from the files themselves
        return aside;
    }
    *error = "cannot find a free name to move " + PathText(file) + " aside";
    return {};
}

PrefStore* g_current = nullptr;

std::unique_ptr<PrefStore>& Fallback() {
    static std::unique_ptr<PrefStore> store = PrefStore::InMemory();
    return store;
}

}  // namespace

PrefStore::PrefStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PrefStore::~PrefStore() {
    if (g_current == this) Prefs::Use(nullptr);
}

std::unique_ptr<PrefStore> PrefStore::InMemory(std::string problem) {
    auto impl = std::make_unique<Impl>();
    impl->save_problem = std::move(problem);
    return std::unique_ptr<PrefStore>(new PrefStore(std::move(impl)));
}

std::unique_ptr<PrefStore> PrefStore::Open(const fs::path& dir, std::string* error, std::string* problem) {
    std::string local_error, local_problem;
    std::string& err = error != nullptr ? *error : local_error;
    std::string& plain = problem != nullptr ? *problem : local_problem;
    err.clear();
    plain.clear();

    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        err = "cannot create the data folder " + PathText(dir) + ": " + ec.message();
        plain = PlainProblem(SQLITE_CANTOPEN, ec.value());
        return nullptr;
    }

    auto impl = std::make_unique<Impl>();
    impl->path = dir / kFileName;

    auto set_aside = [&](const std::string& reason) {
        const fs::path aside = MoveAside(impl->path, &err);
        if (aside.empty()) {
            err = PathText(impl->path) + " is damaged (" + reason + ") and " + err;
            plain = "the save file is damaged and cannot be set aside";
            return false;
        }
        PrintNotice("the preference store " + PathText(impl->path) + " is damaged (" + reason + "); moved it to " +
                    PathText(aside) + " and started a fresh store");
        return true;
    };

    const fs::file_status status = fs::status(impl->path, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        if (!set_aside(fs::is_directory(status) ? "it is a folder, not a file" : "it is not a regular file")) {
            return nullptr;
        }
    }

    Attempt attempt = impl->OpenFile();
    if (attempt.outcome == Outcome::kDamaged) {
        if (!set_aside(attempt.reason)) return nullptr;
        attempt = impl->OpenFile();
    }
    if (attempt.outcome != Outcome::kOk) {
        err = attempt.outcome == Outcome::kDamaged ? "a fresh preference store at " + PathText(impl->path) +
                                                         " is unusable: " + attempt.reason
                                                   : attempt.reason;
        plain = attempt.problem.empty() ? "the save file cannot be written" : attempt.problem;
        return nullptr;
    }
    return std::unique_ptr<PrefStore>(new PrefStore(std::move(impl)));
}

bool PrefStore::HasKey(const std::string& key) const { return impl_->cache.count(key) != 0; }

int PrefStore::GetInt(const std::string& key, int fallback) const {
    const auto it = impl_->cache.find(key);
    if (it == impl_->cache.end()) return fallback;
    const int* v = std::get_if<int>(&it->second);
    return v != nullptr ? *v : fallback;
}

std::string PrefStore::GetString(const std::string& key, const std::string& fallback) const {
    const auto it = impl_->cache.find(key);
    if (it == impl_->cache.end()) return fallback;
    const std::string* v = std::get_if<std::string>(&it->second);
    return v != nullptr ? *v : fallback;
}

std::optional<PrefValue> PrefStore::Get(const std::string& key) const {
    const auto it = impl_->cache.find(key);
    if (it == impl_->cache.end()) return std::nullopt;
    return it->second;
}

bool PrefStore::SetInt(const std::string& key, int value) { return impl_->Write(key, value); }

bool PrefStore::SetString(const std::string& key, const std::string& value) { return impl_->Write(key, value); }

const std::string& PrefStore::LastError() const { return impl_->last_error; }

const std::string& PrefStore::SaveProblem() const { return impl_->save_problem; }

fs::path PrefStore::Path() const { return impl_->path; }

void Prefs::Use(PrefStore* store) {
    g_current = store;
    if (store == nullptr) Fallback() = PrefStore::InMemory();
}

PrefStore& Prefs::Store() { return g_current != nullptr ? *g_current : *Fallback(); }

bool Prefs::HasKey(const std::string& key) { return Store().HasKey(key); }

int Prefs::GetInt(const std::string& key, int fallback) { return Store().GetInt(key, fallback); }

void Prefs::SetInt(const std::string& key, int value) { Store().SetInt(key, value); }

std::string Prefs::GetString(const std::string& key, const std::string& fallback) {
    return Store().GetString(key, fallback);
}

void Prefs::SetString(const std::string& key, const std::string& value) { Store().SetString(key, value); }

std::optional<PrefValue> Prefs::Get(const std::string& key) { return Store().Get(key); }

PrefBatch::PrefBatch() : PrefBatch(Prefs::Store()) {}

PrefBatch::PrefBatch(PrefStore& store) : store_(&store), exceptions_(std::uncaught_exceptions()) {
    store_->impl_->BeginBatch();
}

PrefBatch::~PrefBatch() {
    if (open_) store_->impl_->EndBatch(std::uncaught_exceptions() > exceptions_);
}

bool PrefBatch::Commit() {
    if (!open_) return true;
    open_ = false;
    return store_->impl_->EndBatch(false);
}

}  // namespace rb
