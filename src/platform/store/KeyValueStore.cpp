#include "platform/store/KeyValueStore.h"

#include "platform/core/Log.h"
#include "platform/store/SqliteDatabase.h"
#include "platform/store/XdgFolders.h"

#include <cstdint>
#include <limits>
#include <sqlite3.h>

namespace bw {
namespace {

const SqliteSchema& Schema() {
    static const SqliteSchema schema{
        .ApplicationId = 0x42574b56, // "BWKV"
        .Version = 1,
        .Statements = {"CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL"
                       " CHECK (value BETWEEN -2147483648 AND 2147483647)) STRICT, WITHOUT ROWID"},
    };
    return schema;
}

Result<void> LoadAll(SqliteDatabase& db, std::map<std::string, int, std::less<>>& values) {
    Result<SqliteStatement> rows = db.Prepare("SELECT key, value FROM kv");
    if (!rows) return rows.GetError();
    int rc = SQLITE_OK;
    while ((rc = rows->Step()) == SQLITE_ROW) {
        const int64_t value = rows->ColumnInt64(1);
        // The table's own constraints guarantee both; a row breaking them means a damaged file.
        if (!rows->ColumnIsInteger(1) || value < std::numeric_limits<int32_t>::min() ||
            value > std::numeric_limits<int32_t>::max())
            return MakeError(ErrorCode::Corrupt, db.File().string() + ": kv: a value is not a 32-bit integer");
        values[rows->ColumnText(0)] = int(value);
    }
    if (rc != SQLITE_DONE) return db.ErrorFor(rc, "read the values");
    return {};
}

} // namespace

KeyValueStore::KeyValueStore(std::filesystem::path path) : _path(std::move(path)) {}

KeyValueStore::~KeyValueStore() {
    // The statement must be finalised before its connection closes.
    _upsert.reset();
    _db.reset();
}

std::filesystem::path KeyValueStore::DefaultFile() { return DefaultDataFolder() / "store.db"; }

std::unique_ptr<KeyValueStore> KeyValueStore::OpenInMemory() {
    return std::unique_ptr<KeyValueStore>(new KeyValueStore({}));
}

std::unique_ptr<KeyValueStore> KeyValueStore::Open(const std::filesystem::path& file) {
    std::unique_ptr<KeyValueStore> store(new KeyValueStore(file));
    std::map<std::string, int, std::less<>> loaded;
    Result<OpenedDatabase> opened = SqliteDatabase::Open(file, Schema(), [&loaded](SqliteDatabase& db) {
        loaded.clear();
        return LoadAll(db, loaded);
    });
    if (!opened) {
        Log::Warning("Key-value store unavailable, running on defaults without saving: " + opened.GetError().Message);
        return store;
    }

    Result<SqliteStatement> upsert = opened->Db->Prepare(
        "INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    if (!upsert) {
        Log::Warning("Key-value store unavailable, running on defaults without saving: " + upsert.GetError().Message);
        return store;
    }
    if (!opened->MovedAside.empty())
        Log::Warning("Key-value store was damaged (" + opened->Damage + "); moved it aside to " +
                     opened->MovedAside.string() + " and started a fresh store");

    store->_db = std::move(opened->Db);
    store->_upsert = std::make_unique<SqliteStatement>(std::move(upsert.Value()));
    store->_movedAside = opened->MovedAside;
    store->_values = std::move(loaded);
    return store;
}

int KeyValueStore::GetInt(std::string_view key, int defaultValue) const {
    const auto found = _values.find(key);
    return found == _values.end() ? defaultValue : found->second;
}

void KeyValueStore::SetInt(std::string_view key, int value) {
    const auto found = _values.find(key);
    if (found != _values.end()) {
        if (found->second == value) return; // already saved, or already waiting for the next save
        found->second = value;
    } else {
        _values.emplace(std::string(key), value);
    }
    _unsaved.emplace(key);
}

Result<void> KeyValueStore::Commit() {
    if (Result<void> begin = _db->Exec("BEGIN IMMEDIATE"); !begin) return begin;
    for (const std::string& key : _unsaved) {
        _upsert->Bind(1, key);
        _upsert->Bind(2, int64_t(_values.at(key)));
        if (Result<void> written = _db->Run(*_upsert, "save \"" + key + "\""); !written) {
            _db->RollbackIfOpen();
            return written;
        }
    }
    if (Result<void> committed = _db->Exec("COMMIT"); !committed) {
        _db->RollbackIfOpen();
        return committed;
    }
    return {};
}

Result<void> KeyValueStore::Save() {
    if (!_db)
        return MakeError(ErrorCode::Unavailable,
                         (_path.empty() ? std::string("key-value store") : _path.string()) + ": kept in memory only");
    if (_unsaved.empty()) return {};

    Result<void> committed = Commit();
    if (!committed) {
        if (!_saveFailing)
            Log::Warning("Key-value store save failed, values kept in memory: " + committed.GetError().Message);
        _saveFailing = true;
        return committed;
    }
    _unsaved.clear();
    _saveFailing = false;
    return {};
}

} // namespace bw
