/*
 * Serves 32-bit integers from a map in memory and writes changed ones to an SQLite table. Open
 * loads and validates the table and prepares three statements; if any of that fails the store has
 * a null _db and works from memory alone. Setters record changed keys in _unsaved, and _monotonic
 * marks those whose writes must keep the larger value. Save and RaiseInt both write through
 * CommitKeys and drop keys from _unsaved only after the commit succeeded, so a failed write is
 * retried by a later save.
 */
#include "platform/store/KeyValueStore.h"

#include "platform/core/CheckedValues.h"
#include "platform/core/Log.h"
#include "platform/store/SqliteDatabase.h"

#include <algorithm>
#include <cstdint>
#include <sqlite3.h>

namespace bw {
namespace {

// SqliteDatabase compares a file's schema with what these statements build, so changing the CREATE
// text alone would make existing files count as damaged and be moved aside. A new layout needs a
// higher Version and matching Upgrades entries.
const SqliteSchema& Schema() {
    static const SqliteSchema schema{
        .ApplicationId = 0x42574b56, // "BWKV"
        .Version = 1,
        .Statements = {"CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL"
                       " CHECK (value BETWEEN -2147483648 AND 2147483647)) STRICT, WITHOUT ROWID"},
    };
    return schema;
}

// Runs as the validator while the file is being opened: a Corrupt error from here makes
// SqliteDatabase::Open move the file aside and start a new one.
Result<void> LoadAll(SqliteDatabase& db, std::map<std::string, int, std::less<>>& values) {
    Result<SqliteStatement> rows = db.Prepare("SELECT key, value FROM kv");
    if (!rows) return rows.GetError();
    int rc = SQLITE_OK;
    while ((rc = rows->Step()) == SQLITE_ROW) {
        const int64_t value = rows->ColumnInt64(1);
        // The table's own constraints guarantee both; a row breaking them means a damaged file.
        if (!rows->ColumnIsInteger(1) || !FitsInt32(value))
            return MakeError(ErrorCode::Corrupt, db.File().string() + ": kv: a value is not a 32-bit integer");
        values[rows->ColumnText(0)] = int(value);
    }
    if (rc != SQLITE_DONE) return db.ErrorFor(rc, "read the values");
    return {};
}

} // namespace

KeyValueStore::KeyValueStore(std::filesystem::path path) : _path(std::move(path)) {}

KeyValueStore::~KeyValueStore() {
    // The statements must be finalised before their connection closes.
    _upsert.reset();
    _raise.reset();
    _select.reset();
    _db.reset();
}

std::unique_ptr<KeyValueStore> KeyValueStore::OpenInMemory() {
    return std::unique_ptr<KeyValueStore>(new KeyValueStore({}));
}

std::unique_ptr<KeyValueStore> KeyValueStore::Open(const std::filesystem::path& file) {
    std::unique_ptr<KeyValueStore> store(new KeyValueStore(file));
    std::map<std::string, int, std::less<>> loaded;
    Result<OpenedDatabase> opened = SqliteDatabase::Open(file, Schema(), [&loaded](SqliteDatabase& db) {
        // The validator can run a second time, on the fresh file after a damaged one was moved
        // aside; rows read before the damage was met must not survive.
        loaded.clear();
        return LoadAll(db, loaded);
    });
    if (!opened) {
        Log::Warning("Key-value store unavailable, running on defaults without saving: " + opened.GetError().Message +
                     "; " + SqliteDatabase::Advice(opened.GetError()));
        return store;
    }

    // The statements stay local until all three are prepared. On an early return they are
    // destroyed before the connection in `opened`, and the store keeps no loaded values.
    Result<SqliteStatement> upsert = opened->Db->Prepare(
        "INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    Result<SqliteStatement> raise = opened->Db->Prepare(
        "INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = max(value, excluded.value)");
    Result<SqliteStatement> select = opened->Db->Prepare("SELECT value FROM kv WHERE key = ?1");
    for (Result<SqliteStatement>* prepared : {&upsert, &raise, &select})
        if (!*prepared) {
            Log::Warning("Key-value store unavailable, running on defaults without saving: " +
                         prepared->GetError().Message);
            return store;
        }
    if (!opened->MovedAside.empty())
        Log::Warning("Key-value store was damaged (" + opened->Damage + "); moved it aside to " +
                     opened->MovedAside.string() + " and started a fresh store");

    // Reached only when everything succeeded, so a non-null _db means the three statements exist
    // too.
    store->_db = std::move(opened->Db);
    store->_upsert = std::make_unique<SqliteStatement>(std::move(upsert.Value()));
    store->_raise = std::make_unique<SqliteStatement>(std::move(raise.Value()));
    store->_select = std::make_unique<SqliteStatement>(std::move(select.Value()));
    store->_movedAside = opened->MovedAside;
    store->_values = std::move(loaded);
    return store;
}

int KeyValueStore::GetInt(std::string_view key, int defaultValue) const {
    const auto found = _values.find(key);
    return found == _values.end() ? defaultValue : found->second;
}

void KeyValueStore::SetInt(std::string_view key, int value) {
    // An explicit overwrite: this key's saves no longer keep the larger value.
    if (auto raised = _monotonic.find(key); raised != _monotonic.end()) {
        _monotonic.erase(raised);
        // Marked even if the value is unchanged, as the equality test below would skip the write:
        // after a raise to 5 the file may hold 9 from another process, and SetInt(5) must still
        // store 5.
        _unsaved.emplace(key);
    }
    const auto found = _values.find(key);
    if (found != _values.end()) {
        if (found->second == value) return; // already saved, or already waiting for the next save
        found->second = value;
    } else {
        _values.emplace(std::string(key), value);
    }
    _unsaved.emplace(key);
}

Result<void> KeyValueStore::Commit() { return CommitKeys(_unsaved); }

// Needs an open _db and a value in _values for each key, since at() throws otherwise. The keys are
// written together or not at all; clearing _unsaved is left to the caller.
Result<void> KeyValueStore::CommitKeys(const std::set<std::string, std::less<>>& keys) {
    // IMMEDIATE takes the write lock at the start, so no other process can change a row between
    // the writes and the read back.
    if (Result<void> begin = _db->Exec("BEGIN IMMEDIATE"); !begin) return begin;
    for (const std::string& key : keys) {
        SqliteStatement& write = _monotonic.contains(key) ? *_raise : *_upsert;
        write.Bind(1, key);
        write.Bind(2, int64_t(_values.at(key)));
        if (Result<void> written = _db->Run(write, "save \"" + key + "\""); !written) {
            _db->RollbackIfOpen();
            return written;
        }
    }
    // Read back inside the transaction: another process may hold a larger value.
    for (const std::string& key : keys) {
        // Only raised keys can end up different from what was sent: with 9 stored and 7 written,
        // max keeps 9, and _values then takes 9. An upsert stores exactly the cached value.
        if (!_monotonic.contains(key)) continue;
        Result<std::optional<int>> stored = Stored(key);
        if (!stored) {
            _db->RollbackIfOpen();
            return stored.GetError();
        }
        if (*stored) _values[key] = **stored;
    }
    if (Result<void> committed = _db->Exec("COMMIT"); !committed) {
        _db->RollbackIfOpen();
        return committed;
    }
    return {};
}

// Gives an empty optional both for a missing row and for a value that is not a 32-bit integer; an
// error means the read itself failed.
Result<std::optional<int>> KeyValueStore::Stored(std::string_view key) {
    _select->Bind(1, key);
    const int rc = _select->Step();
    std::optional<int> value;
    if (rc == SQLITE_ROW) {
        const int64_t v = _select->ColumnInt64(0);
        if (_select->ColumnIsInteger(0) && FitsInt32(v)) value = int(v);
    }
    // Built before the Reset, while the connection's message still belongs to this step. The Reset
    // must happen on every path, or the statement would keep its read open.
    Error error =
        rc == SQLITE_ROW || rc == SQLITE_DONE ? Error{} : _db->ErrorFor(rc, "read \"" + std::string(key) + "\"");
    _select->Reset();
    if (error.Code != ErrorCode::None) return error;
    return value;
}

int KeyValueStore::ReadInt(std::string_view key, int defaultValue) {
    if (!_db) return GetInt(key, defaultValue);
    Result<std::optional<int>> stored = Stored(key);
    if (!stored) {
        if (!_saveFailing)
            Log::Warning("Key-value store read failed, using the value read before: " + stored.GetError().Message);
        return GetInt(key, defaultValue);
    }
    const auto cached = _values.find(key);
    const bool pending = cached != _values.end() && _unsaved.contains(key);
    // A pending SetInt value wins outright, and so does a pending raise when the file has no value
    // to compare with.
    if (pending && (!_monotonic.contains(key) || !*stored)) return cached->second;
    if (!*stored) {
        if (cached != _values.end()) _values.erase(cached); // gone from the file: the default again
        return defaultValue;
    }
    int value = **stored;
    // With a raise to 7 pending and 9 stored, this returns 9 but leaves 7 cached and unsaved; the
    // next commit settles the two.
    if (pending) value = std::max(value, cached->second);
    else _values[std::string(key)] = value;
    return value;
}

Result<int> KeyValueStore::RaiseInt(std::string_view key, int value) {
    const std::string k(key);
    // Recorded before the commit, because CommitKeys looks here to choose the statement that keeps
    // the larger value.
    _monotonic.insert(k);
    if (auto cached = _values.find(key); cached == _values.end() || cached->second < value) {
        _values[k] = value;
        _unsaved.insert(k);
    }
    if (!_db) return _values[k];
    if (!_unsaved.contains(key)) {
        // Nothing new to write, but another process may have saved more since we read it.
        return ReadInt(key, value);
    }
    // Commits this key alone; other unsaved keys wait for Save.
    Result<void> committed = CommitKeys({k});
    if (!committed) return Failed(std::move(committed)).GetError();
    _unsaved.erase(k);
    _saveFailing = false;
    // Read from the map again, since CommitKeys may have replaced the value with a larger stored
    // one.
    return _values[k];
}

// Passes the failure through and logs only the first of a run; a successful commit clears the
// flag, so a later failure is logged again.
Result<void> KeyValueStore::Failed(Result<void> failure) {
    if (!_saveFailing)
        Log::Warning("Key-value store save failed, values kept in memory: " + failure.GetError().Message + "; " +
                     SqliteDatabase::Advice(failure.GetError()));
    _saveFailing = true;
    return failure;
}

Result<void> KeyValueStore::Save() {
    // Checked before _unsaved, so a memory-only store reports Unavailable even with nothing to
    // save.
    if (!_db)
        return MakeError(ErrorCode::Unavailable,
                         (_path.empty() ? std::string("key-value store") : _path.string()) + ": kept in memory only");
    if (_unsaved.empty()) return {};

    Result<void> committed = Commit();
    if (!committed) return Failed(std::move(committed));
    _unsaved.clear();
    _saveFailing = false;
    return {};
}

} // namespace bw
