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
#include <optional>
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

    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;
    ~KeyValueStore();

    // The value under `key` (exact, case-sensitive), or `defaultValue` when there is none.
    int GetInt(std::string_view key, int defaultValue) const;
    // Every value by key (saved or not).
    const std::map<std::string, int, std::less<>>& Values() const { return _values; }
    // Sets `key` to `value` in memory; Save makes it persistent (overwriting, even a key
    // raised with RaiseInt before).
    void SetInt(std::string_view key, int value);
    // Commits every value set since the last successful save, durably. On failure the
    // values stay in memory for the next Save; the first failure of a run of failures is
    // logged. Errors: Io (disk full, busy, read-only), Corrupt (file damaged while open),
    // Unavailable (the store is in memory only; not logged again).
    Result<void> Save();

    // Re-reads `key` from the file, where another copy of the game may have saved it, and
    // returns it (or `defaultValue`). A value set here and not yet saved wins; for a key
    // raised with RaiseInt, the larger of the two. In memory only: GetInt.
    int ReadInt(std::string_view key, int defaultValue);
    // Raises `key` to at least `value` and saves that key at once, in one transaction that
    // re-reads the stored value under the write lock: a larger value saved by another
    // process is kept, never lowered. Returns the value now held. From then on every save
    // of `key` keeps the larger of the stored and the new value. On failure the raised
    // value stays in memory for the next Save (logged as by Save).
    Result<int> RaiseInt(std::string_view key, int value);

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
    Result<void> CommitKeys(const std::set<std::string, std::less<>>& keys);
    Result<std::optional<int>> Stored(std::string_view key);
    Result<void> Failed(Result<void> failure);

    std::filesystem::path _path;
    std::filesystem::path _movedAside;
    std::unique_ptr<SqliteDatabase> _db;
    std::unique_ptr<SqliteStatement> _upsert;
    std::unique_ptr<SqliteStatement> _raise; // upsert keeping the larger value
    std::unique_ptr<SqliteStatement> _select;
    std::map<std::string, int, std::less<>> _values;
    std::set<std::string, std::less<>> _unsaved;
    std::set<std::string, std::less<>> _monotonic; // keys raised with RaiseInt: saves never lower them
    bool _saveFailing = false;
};

} // namespace bw
