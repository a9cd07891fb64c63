// KeyValueStore: the engine's persistent store of 32-bit integers by key, one SQLite file.
// Reads come from memory (the whole store is loaded at open); writes stay in memory until
// Save, which commits them in one durable transaction (WAL, synchronous=FULL). A damaged
// file is moved aside and the store starts fresh; a folder that cannot hold the file
// gives an in-memory store, so the game runs on defaults and nothing on disk is touched.
// Either way one line is logged. Not thread-safe: the game thread owns it.
#pragma once

#include "platform/core/Result.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace bw {

class SqliteDatabase;
class SqliteStatement;

class KeyValueStore {
  public:
    // Opens or creates the store at `file` (its folder is created). Never returns null;
    // see the module comment for damaged files and unusable folders.
    static std::unique_ptr<KeyValueStore> Open(const std::filesystem::path& file);
    // A store that lives only in memory, with nothing logged (tests, tools).
    static std::unique_ptr<KeyValueStore> OpenInMemory();
    // DefaultDataFolder()/"store.db".
    static std::filesystem::path DefaultFile();

    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;
    ~KeyValueStore();

    // The value under `key` (exact, case-sensitive), or `defaultValue` when there is none.
    int GetInt(std::string_view key, int defaultValue) const;
    // Sets `key` to `value` in memory; Save makes it persistent.
    void SetInt(std::string_view key, int value);
    // Commits every value set since the last successful save, durably. On failure the
    // values stay in memory for the next Save; the first failure of a run of failures is
    // logged. Errors: Io (disk full, busy, read-only), Corrupt (file damaged while open),
    // Unavailable (the store is in memory only; not logged again).
    Result<void> Save();

    // True when nothing is kept on disk.
    bool InMemory() const { return _db == nullptr; }
    // The file this store was asked to use (empty for OpenInMemory).
    const std::filesystem::path& Path() const { return _path; }
    // Where a damaged file found at open was moved to (empty when none was).
    const std::filesystem::path& MovedAside() const { return _movedAside; }
    // Whether some value set has not been saved yet.
    bool HasUnsavedChanges() const { return !_unsaved.empty(); }

  private:
    explicit KeyValueStore(std::filesystem::path path);
    Result<void> Commit();

    std::filesystem::path _path;
    std::filesystem::path _movedAside;
    std::unique_ptr<SqliteDatabase> _db;
    std::unique_ptr<SqliteStatement> _upsert;
    std::map<std::string, int, std::less<>> _values;
    std::set<std::string, std::less<>> _unsaved;
    bool _saveFailing = false;
};

} // namespace bw
