#pragma once
#include <filesystem>
#include <memory>
#include <string>

namespace rb {

// The game's persistent key-value store. Keys are case-sensitive byte strings; each key holds one
// 32-bit int or one byte string (writing one type replaces the other). Reads come from a cache loaded
// at open; every write is its own committed transaction, on disk when the call returns true.
class PrefStore {
public:
    static constexpr const char* kFileName = "prefs.sqlite3";

    // Opens or creates <dir>/prefs.sqlite3, creating dir when missing. A damaged file, or one that is
    // not a preference store, is moved aside (prefs.sqlite3.damaged-<unix time>[-n]) with a message on
    // stderr and a fresh store is started. Returns nullptr only when no store can be made at all (e.g.
    // a read-only data folder), with *error set; callers then fall back to InMemory().
    static std::unique_ptr<PrefStore> Open(const std::filesystem::path& dir, std::string* error = nullptr);
    static std::unique_ptr<PrefStore> InMemory();
    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    bool HasKey(const std::string& key) const;
    int GetInt(const std::string& key, int fallback = 0) const;  // missing or a string -> fallback
    std::string GetString(const std::string& key, const std::string& fallback = "") const;  // missing or an int -> fallback

    // False when the value could not be saved (full disk, read-only folder, file removed): the value is
    // still kept for this session and saved with the next write that succeeds; one message per
    // distinct error goes to stderr.
    bool SetInt(const std::string& key, int value);
    bool SetString(const std::string& key, const std::string& value);

    const std::string& LastError() const;  // message of the last failed write, "" if none failed
    std::filesystem::path Path() const;    // empty for an in-memory store

private:
    struct Impl;
    explicit PrefStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Process-wide access for game code: the store the running game opened. With none set (tests, tools)
// calls go to a private in-memory store, so nothing crashes and nothing is written to disk.
class Prefs {
public:
    // nullptr switches back to the private in-memory store, emptied so no state leaks between runs.
    // A store that is destroyed while in use switches back the same way.
    static void Use(PrefStore* store);
    static PrefStore& Store();
    static bool HasKey(const std::string& key);
    static int GetInt(const std::string& key, int fallback = 0);
    static void SetInt(const std::string& key, int value);
    static std::string GetString(const std::string& key, const std::string& fallback = "");
    static void SetString(const std::string& key, const std::string& value);
};

}  // namespace rb
