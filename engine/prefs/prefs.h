#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace rb {

// A stored value as it is kept: an int or a byte string.
using PrefValue = std::variant<int, std::string>;

// The game's persistent key-value store. Keys are case-sensitive byte strings; each key holds one
// 32-bit int or one byte string (writing one type replaces the other). Reads come from a cache loaded
// at open; every write is its own committed transaction, on disk when the call returns true, unless
// a PrefBatch is open: then the batch's writes reach the disk together when it closes.
class PrefStore {
public:
    static constexpr const char* kFileName = "prefs.sqlite3";

    // Opens or creates <dir>/prefs.sqlite3, creating dir when missing. A damaged file, or one that is
    // not a preference store, is moved aside (prefs.sqlite3.damaged-<unix time>[-n]) with a message on
    // stderr and a fresh store is started. Returns nullptr only when no store can be made at all (e.g.
    // a read-only data folder), with *error set and *problem set to the player's words for it (see
    // SaveProblem); callers then fall back to InMemory(problem).
    static std::unique_ptr<PrefStore> Open(const std::filesystem::path& dir, std::string* error = nullptr,
                                           std::string* problem = nullptr);
    // A store that keeps values for the session only. With a problem, it stands in for a store that
    // could not be opened and reports that problem from the start.
    static std::unique_ptr<PrefStore> InMemory(std::string problem = {});
    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    bool HasKey(const std::string& key) const;
    int GetInt(const std::string& key, int fallback = 0) const;  // missing or a string -> fallback
    std::string GetString(const std::string& key, const std::string& fallback = "") const;  // missing or an int -> fallback
    // The value with its type, for readers that take either (tools, scripts); nullopt when missing.
    std::optional<PrefValue> Get(const std::string& key) const;

    // False when the value could not be saved (full disk, read-only folder, file removed): the value is
    // still kept for this session and saved with the next write that succeeds; one message per
    // distinct error goes to stderr. Inside a PrefBatch the write waits for the batch and returns true.
    bool SetInt(const std::string& key, int value);
    bool SetString(const std::string& key, const std::string& value);

    const std::string& LastError() const;  // message of the last failed write, "" if none failed
    // Why progress is not being kept, in a few plain words for the player ("the data folder is
    // read-only", "the disk is full", ...); "" as long as every write reached the disk.
    const std::string& SaveProblem() const;
    std::filesystem::path Path() const;    // empty for an in-memory store

private:
    friend class PrefBatch;
    struct Impl;
    explicit PrefStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The writes of one event (a purchase: the coins and the truck; a finish: its marker and the unlock
// counter) committed as one transaction, so a kill at any instant leaves the store as it was before
// the event or after it, never between. While a batch is open, writes change what reads return at
// once and reach the disk when the batch closes; batches nest, and the outermost one commits. A batch
// left by an exception puts back the values it changed and writes nothing: half an event is never
// kept, not even for the session. The store must outlive its batches.
//
//     { PrefBatch purchase; Prefs::SetInt("GameCoins", coins - price); Prefs::SetInt(key, n); }
class PrefBatch {
public:
    PrefBatch();  // on Prefs::Store()
    explicit PrefBatch(PrefStore& store);
    ~PrefBatch();
    PrefBatch(const PrefBatch&) = delete;
    PrefBatch& operator=(const PrefBatch&) = delete;

    // Closes the batch now. False when the outermost batch could not be saved; its values are then
    // kept for the session and saved, together, with the next write that succeeds (as SetInt does).
    bool Commit();

private:
    PrefStore* store_;
    int exceptions_;
    bool open_ = true;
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
    static std::optional<PrefValue> Get(const std::string& key);
    static void SetString(const std::string& key, const std::string& value);
};

}  // namespace rb
