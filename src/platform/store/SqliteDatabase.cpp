#include "platform/store/SqliteDatabase.h"

#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <unistd.h>

namespace bw {
namespace fs = std::filesystem;

namespace {

// How long a connection waits for another process that holds the write lock, in milliseconds.
constexpr int BusyTimeoutMs = 250;

constexpr const char* Companions[] = {"-wal", "-shm", "-journal"};

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
    fs::path result = file;
    result += std::string(suffix);
    return result;
}

std::string UtcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

bool AnyExists(const fs::path& base) {
    std::error_code ec;
    if (fs::exists(base, ec) || ec) return true;
    for (const char* suffix : Companions)
        if (fs::exists(WithSuffix(base, suffix), ec) || ec) return true;
    return false;
}

// Makes a rename in `folder` survive a power cut, not only a crash.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Every SQLite file starts with these 16 bytes, in a header of 100 bytes.
constexpr char Magic[] = "SQLite format 3";
constexpr size_t HeaderSize = 100;

bool IsDamage(int sqliteCode) {
    const int primary = sqliteCode & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// When `folder` refuses new files (read-only, no permission), why; empty when it takes them.
// Asked only after a failure, to name the real cause instead of the step that met it.
std::string FolderRefusal(const fs::path& folder) {
    std::string probe = (folder.empty() ? fs::path(".") : folder) / ".bladewheel-write-check-XXXXXX";
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
        return {};
    }
    if (errno == EACCES || errno == EPERM || errno == EROFS) return std::strerror(errno);
    return {};
}

bool Mentions(const std::string& text, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (text.find(w) != std::string::npos) return true;
    return false;
}

} // namespace

std::string SqliteDatabase::Advice(const Error& error) {
    const std::string& m = error.Message;
    if (error.Code == ErrorCode::Corrupt) return "the damaged file is moved aside at the next start";
    if (Mentions(m, {"newer version"}))
        return "update the game to use this file, or start it with --data-dir DIR; the file is kept as it is";
    if (Mentions(m, {"disk is full", "No space left", "File too large", "cut short"}))
        return "free some disk space; until then nothing new is saved";
    if (Mentions(m, {"read-only", "readonly", "Permission denied", "Read-only"}))
        return "make the folder writable, or start the game with --data-dir DIR to keep its files elsewhere";
    if (Mentions(m, {"locked", "busy"})) return "another program holds the file; close it and start the game again";
    return "check that the folder can be written, or start the game with --data-dir DIR";
}

Result<void> SqliteDatabase::CheckHeader(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return {};
        return MakeError(ErrorCode::Io, file.string() + ": cannot read: " + std::strerror(errno));
    }
    char header[HeaderSize] = {};
    size_t got = 0;
    while (got < HeaderSize) {
        const ssize_t n = ::read(fd, header + got, HeaderSize - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fd);
    // An empty file is a database that was never written: SQLite starts it afresh.
    if (got == 0) return {};
    if (got < HeaderSize || std::memcmp(header, Magic, sizeof Magic) != 0)
        return MakeError(ErrorCode::Corrupt, file.string() + ": not a database (bad header)");
    return {};
}

SqliteDatabase::~SqliteDatabase() { sqlite3_close_v2(_db); }

Error SqliteDatabase::ErrorFor(int sqliteCode, std::string_view what) const {
    std::string detail = sqlite3_errstr(sqliteCode);
    if (_db && sqlite3_extended_errcode(_db) == sqliteCode) detail = sqlite3_errmsg(_db);
    return MakeError(IsDamage(sqliteCode) ? ErrorCode::Corrupt : ErrorCode::Io,
                     _file.string() + ": " + std::string(what) + ": " + detail);
}

Error SqliteDatabase::LastError(std::string_view what) const { return ErrorFor(sqlite3_extended_errcode(_db), what); }

Result<void> SqliteDatabase::Exec(const char* sql) {
    const int rc = sqlite3_exec(_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return ErrorFor(rc, sql);
    return {};
}

Result<SqliteStatement> SqliteDatabase::Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v2(_db, sql, -1, &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        return ErrorFor(rc, sql);
    }
    return SqliteStatement(statement);
}

Result<void> SqliteDatabase::Run(SqliteStatement& statement, std::string_view what) {
    int rc = statement.Step();
    while (rc == SQLITE_ROW) rc = statement.Step();
    if (rc != SQLITE_DONE) {
        Error error = ErrorFor(rc, what);
        statement.Reset();
        return error;
    }
    statement.Reset();
    return {};
}

namespace {
SqliteDatabase::CommitObserver& Observer() {
    static SqliteDatabase::CommitObserver observer = nullptr;
    return observer;
}
} // namespace

void SqliteDatabase::SetCommitObserver(CommitObserver observer) { Observer() = observer; }

int SqliteDatabase::OnCommit(void*) {
    if (CommitObserver o = Observer()) o();
    return 0; // let the commit go on
}

void SqliteDatabase::RollbackIfOpen() {
    if (!sqlite3_get_autocommit(_db)) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

Result<int64_t> SqliteDatabase::PragmaInt(const char* sql) {
    Result<SqliteStatement> statement = Prepare(sql);
    if (!statement) return statement.GetError();
    const int rc = statement->Step();
    if (rc != SQLITE_ROW) return ErrorFor(rc, sql);
    return statement->ColumnInt64(0);
}

Result<void> SqliteDatabase::Configure() {
#ifdef __EMSCRIPTEN__
    // The browser's file system has no shared memory for the WAL index; with the file held
    // exclusively SQLite keeps that index in the heap. A page has one connection per file.
    if (Result<void> exclusive = Exec("PRAGMA locking_mode=EXCLUSIVE"); !exclusive) return exclusive;
#endif
    Result<SqliteStatement> journal = Prepare("PRAGMA journal_mode=WAL");
    if (!journal) return journal.GetError();
    const int rc = journal->Step();
    if (rc != SQLITE_ROW) return ErrorFor(rc, "set WAL journal");
    if (journal->ColumnText(0) != "wal")
        return MakeError(ErrorCode::Io, _file.string() + ": set WAL journal: the file system refused it");
    return Exec("PRAGMA synchronous=FULL");
}

Result<void> SqliteDatabase::QuickCheck() {
    Result<SqliteStatement> check = Prepare("PRAGMA quick_check");
    if (!check) return check.GetError();
    const int rc = check->Step();
    if (rc != SQLITE_ROW) return ErrorFor(rc, "quick_check");
    std::string verdict = check->ColumnText(0);
    if (verdict == "ok") return {};
    // The verdict can run over several lines; the log takes one.
    for (char& c : verdict)
        if (c == '\n' || c == '\r') c = ' ';
    if (verdict.size() > 200) verdict = verdict.substr(0, 200) + "...";
    return MakeError(ErrorCode::Corrupt, _file.string() + ": quick_check: " + verdict);
    return {};
}

Result<std::vector<std::string>> SqliteDatabase::SchemaRows() {
    Result<SqliteStatement> rows =
        Prepare("SELECT type, name, tbl_name, coalesce(sql, '') FROM sqlite_master ORDER BY type, name");
    if (!rows) return rows.GetError();
    std::vector<std::string> result;
    int rc = SQLITE_OK;
    while ((rc = rows->Step()) == SQLITE_ROW)
        result.push_back(rows->ColumnText(0) + '\x1f' + rows->ColumnText(1) + '\x1f' + rows->ColumnText(2) + '\x1f' +
                         rows->ColumnText(3));
    if (rc != SQLITE_DONE) return ErrorFor(rc, "read the schema");
    return result;
}

Result<std::vector<std::string>> SqliteDatabase::ExpectedRows(const SqliteSchema& schema) {
    // Built in memory, so the comparison is exact whatever SQLite adds (automatic indexes).
    sqlite3* scratch = nullptr;
    sqlite3_open_v2(":memory:", &scratch, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr);
    SqliteDatabase expected(scratch, ":memory:");
    for (const std::string& statement : schema.Statements)
        if (Result<void> made = expected.Exec(statement.c_str()); !made) {
            assert(false && "SqliteSchema::Statements does not run on an empty database: fix the CREATE text");
            return made.GetError();
        }
    return expected.SchemaRows();
}

Result<bool> SqliteDatabase::CheckLayout(const SqliteSchema& schema) {
    Result<int64_t> applicationId = PragmaInt("PRAGMA application_id");
    if (!applicationId) return applicationId.GetError();
    Result<int64_t> version = PragmaInt("PRAGMA user_version");
    if (!version) return version.GetError();
    Result<std::vector<std::string>> rows = SchemaRows();
    if (!rows) return rows.GetError();
    if (rows->empty() && *applicationId == 0 && *version == 0) return false;

    // A later version of the game may have changed the layout: not damage, and not ours to touch.
    if (*applicationId == schema.ApplicationId && *version > schema.Version)
        return MakeError(ErrorCode::Unavailable, _file.string() +
                                                     ": written by a newer version of the game (store version " +
                                                     std::to_string(*version) + ", this version reads up to " +
                                                     std::to_string(schema.Version) + "); left as it is");
    Result<std::vector<std::string>> expected = ExpectedRows(schema);
    if (!expected) return expected.GetError();
    if (*applicationId != schema.ApplicationId || *version != schema.Version || *rows != *expected)
        return MakeError(ErrorCode::Corrupt, _file.string() + ": not a store of this kind (application id " +
                                                 std::to_string(*applicationId) + ", version " +
                                                 std::to_string(*version) + ", " + std::to_string(rows->size()) +
                                                 " schema entries)");
    return true;
}

Result<void> SqliteDatabase::UpgradeLayout(const SqliteSchema& schema) {
    auto versionOf = [this](int64_t& id, int64_t& version) -> Result<void> {
        Result<int64_t> i = PragmaInt("PRAGMA application_id");
        if (!i) return i.GetError();
        Result<int64_t> v = PragmaInt("PRAGMA user_version");
        if (!v) return v.GetError();
        id = *i;
        version = *v;
        return {};
    };
    auto upgradable = [&](int64_t id, int64_t version) {
        return id == schema.ApplicationId && version >= 1 && version < schema.Version &&
               size_t(schema.Version - 1) <= schema.Upgrades.size();
    };
    int64_t id = 0, version = 0;
    if (Result<void> read = versionOf(id, version); !read) return read;
    if (!upgradable(id, version)) return {};
    // Under the write lock, and looked at again: a second process may have just upgraded it.
    if (Result<void> begin = Exec("BEGIN IMMEDIATE"); !begin) return begin;
    if (Result<void> read = versionOf(id, version); !read || !upgradable(id, version)) {
        RollbackIfOpen();
        return read;
    }
    for (int64_t v = version; v < schema.Version; ++v)
        for (const std::string& statement : schema.Upgrades[size_t(v - 1)])
            if (Result<void> done = Exec(statement.c_str()); !done) {
                RollbackIfOpen();
                return {}; // not the layout it claims to be: CheckLayout says so
            }
    // A constant of the calling module, never outside input.
    const std::string stamp = "PRAGMA user_version=" + std::to_string(schema.Version);
    if (Result<void> stamped = Exec(stamp.c_str()); !stamped) {
        RollbackIfOpen();
        return stamped;
    }
    Result<bool> layout = CheckLayout(schema);
    if (!layout || !*layout) {
        RollbackIfOpen();
        return {};
    }
    if (Result<void> committed = Exec("COMMIT"); !committed) {
        RollbackIfOpen();
        return committed;
    }
    return {};
}

Result<void> SqliteDatabase::CreateLayout(const SqliteSchema& schema) {
    // Under the write lock, and looked at again: a second process may have just made it.
    if (Result<void> begin = Exec("BEGIN IMMEDIATE"); !begin) return begin;
    Result<bool> layout = CheckLayout(schema);
    if (!layout || *layout) {
        RollbackIfOpen();
        return layout ? Result<void>() : Result<void>(layout.GetError());
    }
    for (const std::string& statement : schema.Statements)
        if (Result<void> made = Exec(statement.c_str()); !made) {
            RollbackIfOpen();
            return made;
        }
    // Both numbers are constants of the calling module, never outside input.
    const std::string stamp = "PRAGMA application_id=" + std::to_string(schema.ApplicationId) +
                              "; PRAGMA user_version=" + std::to_string(schema.Version);
    if (Result<void> stamped = Exec(stamp.c_str()); !stamped) {
        RollbackIfOpen();
        return stamped;
    }
    if (Result<void> committed = Exec("COMMIT"); !committed) {
        RollbackIfOpen();
        return committed;
    }
    return {};
}

Result<std::unique_ptr<SqliteDatabase>> SqliteDatabase::OpenChecked(const fs::path& file, const SqliteSchema& schema,
                                                                    const Validator& validate) {
    if (!file.parent_path().empty()) {
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        if (ec) return MakeError(ErrorCode::Io, file.string() + ": cannot create the folder: " + ec.message());
    }
    // Everything up to the acceptance of the file only reads it (an upgrade is rolled back unless
    // it gives the current layout), so a file found damaged is
    // moved aside exactly as it was found.
    if (Result<void> header = CheckHeader(file); !header) return header.GetError();

    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The connection object owns the handle even when the open failed, so it is closed either way.
    std::unique_ptr<SqliteDatabase> db(new SqliteDatabase(handle, file));
    if (rc != SQLITE_OK) return db->ErrorFor(rc, "open");
    // Closing would otherwise fold a -wal into the main file: not before the file is accepted.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_busy_timeout(handle, BusyTimeoutMs);
    sqlite3_commit_hook(handle, &SqliteDatabase::OnCommit, nullptr);
    // A file that cannot take writes would lose every save; treat it as unavailable.
    if (sqlite3_db_readonly(handle, "main") == 1)
        return MakeError(ErrorCode::Io, file.string() + ": open: the file is read-only");

    if (Result<void> checked = db->QuickCheck(); !checked) return checked.GetError();
    if (Result<void> upgraded = db->UpgradeLayout(schema); !upgraded) return upgraded.GetError();
    Result<bool> layout = db->CheckLayout(schema);
    if (!layout) return layout.GetError();
    const bool fresh = !*layout;
    if (!fresh && validate)
        if (Result<void> valid = validate(*db); !valid) return valid.GetError();

    if (Result<void> configured = db->Configure(); !configured) return configured.GetError();
    if (fresh) {
        if (Result<void> made = db->CreateLayout(schema); !made) return made.GetError();
        if (validate)
            if (Result<void> valid = validate(*db); !valid) return valid.GetError();
    }
    sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return db;
}

Result<OpenedDatabase> SqliteDatabase::Open(const fs::path& file, const SqliteSchema& schema,
                                            const Validator& validate) {
    Result<std::unique_ptr<SqliteDatabase>> first = OpenChecked(file, schema, validate);
    if (first) return OpenedDatabase{.Db = std::move(first.Value())};
    if (first.GetError().Code != ErrorCode::Corrupt) {
        // SQLite reports the first step that needed to write (the journal, quick_check):
        // a folder that takes no files is the cause worth naming.
        if (std::string refusal = first.GetError().Code == ErrorCode::Io ? FolderRefusal(file.parent_path()) : "";
            !refusal.empty())
            return MakeError(ErrorCode::Io, file.string() + ": the folder " + file.parent_path().string() +
                                                " is read-only (" + refusal + ")");
        return first.GetError();
    }

    const std::string damage = first.GetError().Message;
    Result<fs::path> moved = MoveAside(file);
    if (!moved) return MakeError(ErrorCode::Io, damage + "; cannot move it aside: " + moved.GetError().Message);

    Result<std::unique_ptr<SqliteDatabase>> fresh = OpenChecked(file, schema, validate);
    if (!fresh)
        return MakeError(ErrorCode::Io,
                         fresh.GetError().Message + " (the damaged file was moved aside to " + moved->string() + ")");
    return OpenedDatabase{.Db = std::move(fresh.Value()), .MovedAside = *moved, .Damage = damage};
}

Result<fs::path> SqliteDatabase::MoveAside(const fs::path& file) {
    const std::string stamp = UtcStamp();
    fs::path target;
    for (int attempt = 0; attempt < 1000 && target.empty(); ++attempt) {
        fs::path candidate = WithSuffix(file, attempt ? fmt::format(".corrupt-{}-{}", stamp, attempt)
                                                      : fmt::format(".corrupt-{}", stamp));
        if (!AnyExists(candidate)) target = candidate;
    }
    if (target.empty()) return MakeError(ErrorCode::Io, file.string() + ": no free name to move the file aside to");

    std::error_code ec;
    fs::rename(file, target, ec);
    if (ec)
        return MakeError(ErrorCode::Io, file.string() + ": cannot rename to " + target.string() + ": " + ec.message());
    // A stale -wal left beside a fresh file would be replayed into it, so the companions move too.
    for (const char* suffix : Companions) {
        const fs::path companion = WithSuffix(file, suffix);
        if (!fs::exists(companion, ec)) continue;
        fs::rename(companion, WithSuffix(target, suffix), ec);
        if (ec)
            return MakeError(ErrorCode::Io,
                             companion.string() + ": cannot rename beside " + target.string() + ": " + ec.message());
    }
    SyncFolder(file.parent_path());
    return target;
}

} // namespace bw
