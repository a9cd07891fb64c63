// SqliteDatabase: one SQLite connection to a store file, opened the way every store of
// the engine needs it: the folder is created, the journal is WAL with synchronous=FULL
// (a commit is on disk when it returns), a quick integrity check runs at open, and the
// file must carry the schema of its kind. A damaged file (not a database, failing the
// check, foreign schema) is renamed aside, never deleted, and a fresh file is started.
// Shared by the key-value store and the local games service; knows nothing of either.
#pragma once

#include "platform/core/Result.h"
#include "platform/store/SqliteStatement.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace bw {

// What a store file of one kind must hold.
struct SqliteSchema {
    int32_t ApplicationId = 0;             // header field naming the kind of store
    int32_t Version = 1;                   // user_version of the current layout
    std::vector<std::string> Statements{}; // CREATE statements of a fresh file, in order
    // Upgrades[v - 1] turns a file of version v into version v + 1; a fresh file made by
    // Statements must equal an upgraded one, entry for entry.
    std::vector<std::vector<std::string>> Upgrades{};
};

class SqliteDatabase;

// A database opened by SqliteDatabase::Open, with what happened to a damaged file.
struct OpenedDatabase {
    std::unique_ptr<SqliteDatabase> Db;
    std::filesystem::path MovedAside{}; // where a damaged file went (empty when none was)
    std::string Damage{};               // what was wrong with it (empty when nothing was)
};

class SqliteDatabase {
public:
    // Checks run on a just-opened file before it is accepted; a Corrupt error from it
    // treats the file as damaged.
    using Validator = std::function<Result<void>(SqliteDatabase&)>;

    // Opens (or creates) `file` with `schema`. A damaged file is moved aside and a fresh
    // one created in its place. Errors: Io when the file cannot be created, opened or
    // written (read-only or full folder, busy); Unavailable when a newer version of the
    // game wrote it (a higher user_version of the same kind), which is left untouched;
    // the message names the file.
    static Result<OpenedDatabase> Open(const std::filesystem::path& file, const SqliteSchema& schema,
                                       const Validator& validate = {});

    // What the player can do about a failure of a store file, as one sentence for the
    // log: free disk space, make a read-only folder writable or pick another with
    // --data-dir, and so on.
    static std::string Advice(const Error& error);

    // Renames a damaged `file` and its -wal, -shm and -journal companions to
    // "<file>.corrupt-<UTC time>" (plus a counter when taken). Returns the new name.
    static Result<std::filesystem::path> MoveAside(const std::filesystem::path& file);

    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;
    ~SqliteDatabase();

    // Runs constant SQL (no outside input may ever be part of it).
    Result<void> Exec(const char* sql);
    // Prepares constant SQL; values go in through SqliteStatement::Bind.
    Result<SqliteStatement> Prepare(const char* sql);
    // Runs a prepared statement to its end (for statements that return no rows).
    Result<void> Run(SqliteStatement& statement, std::string_view what);
    // Rolls back an open transaction, if any.
    void RollbackIfOpen();

    // An error from the connection's last failure: Corrupt when SQLite reports a damaged
    // file, Io otherwise. `what` names the place: "save", "read scores".
    Error LastError(std::string_view what) const;
    // The same for a known SQLite result code.
    Error ErrorFor(int sqliteCode, std::string_view what) const;

    const std::filesystem::path& File() const { return _file; }

    // Called as any store file's transaction commits (null: nobody). The browser build flushes
    // its file system to IndexedDB after the frame in which this ran. Set it on the game thread
    // before opening stores; it must not touch SQLite.
    using CommitObserver = void (*)();
    static void SetCommitObserver(CommitObserver observer);

private:
    SqliteDatabase(sqlite3* db, std::filesystem::path file) : _db(db), _file(std::move(file)) {}
    static Result<std::unique_ptr<SqliteDatabase>> OpenChecked(const std::filesystem::path& file,
                                                               const SqliteSchema& schema, const Validator& validate);
    static int OnCommit(void*);
    static Result<void> CheckHeader(const std::filesystem::path& file);
    static Result<std::vector<std::string>> ExpectedRows(const SqliteSchema& schema);
    Result<void> Configure();
    Result<void> QuickCheck();
    // True when the file holds `schema`, false when it is empty; Corrupt otherwise.
    Result<bool> CheckLayout(const SqliteSchema& schema);
    // Brings a file of an older version of this kind up to `schema`, in one transaction
    // that is rolled back unless the result is exactly the current layout (a damaged
    // file is then found by CheckLayout as it was). Nothing to do for other files.
    Result<void> UpgradeLayout(const SqliteSchema& schema);
    Result<void> CreateLayout(const SqliteSchema& schema);
    Result<std::vector<std::string>> SchemaRows();
    Result<int64_t> PragmaInt(const char* sql);

    sqlite3* _db = nullptr;
    std::filesystem::path _file;
};

} // namespace bw
