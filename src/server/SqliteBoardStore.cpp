// The SQLite board store: one file, WAL journal, synchronous=FULL so that an
// acknowledged submission survives a kill or a power cut. One connection guarded by
// a mutex; every value goes in through bound parameters.
#include <filesystem>
#include <mutex>

#include <sqlite3.h>

#include "server/BoardStore.h"

namespace bw::server {
namespace {

// Safe to run on each open, since every statement has IF NOT EXISTS. The key of scores allows one
// row per player and board. The index on status and id serves the pending list in its order, and
// scores_rank has the columns in ranking order, so a board can be read without a sort.
constexpr const char* Schema = R"(
CREATE TABLE IF NOT EXISTS players(id INTEGER PRIMARY KEY, name TEXT NOT NULL, token_hash TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS submissions(id INTEGER PRIMARY KEY, player INTEGER NOT NULL, board TEXT NOT NULL,
  claimed INTEGER NOT NULL, at INTEGER NOT NULL, status INTEGER NOT NULL, reason TEXT NOT NULL DEFAULT '',
  replay BLOB NOT NULL);
CREATE INDEX IF NOT EXISTS submissions_pending ON submissions(status, id);
CREATE TABLE IF NOT EXISTS scores(board TEXT NOT NULL, player INTEGER NOT NULL, score INTEGER NOT NULL,
  at INTEGER NOT NULL, run INTEGER NOT NULL, PRIMARY KEY(board, player)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS scores_rank ON scores(board, score DESC, at, player);
)";

// Equal scores: the earlier submission ranks first, then the lower player id.
constexpr const char* RankOf =
    "SELECT 1 + COUNT(*) FROM scores WHERE board = ?1 AND (score > ?2 OR (score = ?2 AND (at < ?3 OR (at = ?3 AND player < ?4))))";
// The sort order must agree with the comparison in RankOf, or a player's own rank would differ
// from the place shown in the list. With scores 600, 500 at time 10 and 500 at time 12, both give
// ranks 1, 2 and 3.
constexpr const char* Ordered =
    "SELECT s.player, p.name, s.score, s.run FROM scores s JOIN players p ON p.id = s.player WHERE s.board = ?1 "
    "ORDER BY s.score DESC, s.at, s.player LIMIT ?2 OFFSET ?3";

// Owns one prepared statement and finalizes it at the end of its scope, on early returns too.
// Check Ok before binding or stepping. Parameters count from 1 but columns from 0, and columns may
// be read only after Step has returned SQLITE_ROW.
class Statement {
public:
    // A failed prepare leaves the pointer null, which the destructor's finalize accepts as a
    // no-op.
    Statement(sqlite3* db, const char* sql) { _ok = sqlite3_prepare_v2(db, sql, -1, &_s, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(_s); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool Ok() const { return _ok; }
    Statement& Bind(int i, int64_t v) { sqlite3_bind_int64(_s, i, v); return *this; }
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the string need not live until Step. The
    // explicit length keeps zero bytes.
    Statement& Bind(int i, const std::string& v) { sqlite3_bind_text(_s, i, v.data(), int(v.size()), SQLITE_TRANSIENT); return *this; }
    Statement& Blob(int i, const std::vector<uint8_t>& v) {
        sqlite3_bind_blob(_s, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return sqlite3_step(_s); }
    int64_t Int(int col) { return sqlite3_column_int64(_s, col); }
    // The text is fetched before its length because that call may convert the value, and the byte
    // count must describe the converted form. A NULL column becomes an empty string.
    std::string Text(int col) {
        const auto* t = sqlite3_column_text(_s, col);
        return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(_s, col))) : std::string();
    }
    // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both become an
    // empty vector.
    std::vector<uint8_t> Bytes(int col) {
        const auto* b = static_cast<const uint8_t*>(sqlite3_column_blob(_s, col));
        return b ? std::vector<uint8_t>(b, b + sqlite3_column_bytes(_s, col)) : std::vector<uint8_t>();
    }

private:
    sqlite3_stmt* _s = nullptr;
    bool _ok = false;
};

// Each public operation takes the mutex for its whole length, which keeps row ids and error texts
// tied to the statement that caused them. Window, BestLocked and Fail expect it to be held
// already; FindPlayer takes it itself. The mutex is not recursive, so a public method must not
// call another.
class SqliteBoardStore : public BoardStore {
public:
    // Takes ownership of the connection, which the destructor closes.
    explicit SqliteBoardStore(sqlite3* db) : _db(db) {}
    ~SqliteBoardStore() override { sqlite3_close_v2(_db); }

    // Names may repeat, but a token hash already in use breaks the UNIQUE constraint and comes
    // back as an error.
    Result<Player> AddPlayer(const std::string& name, const std::string& tokenHash) override {
        std::lock_guard lock(_mutex);
        Statement s(_db, "INSERT INTO players(name, token_hash) VALUES(?1, ?2)");
        if (!s.Ok()) return Fail("add a player");
        if (s.Bind(1, name).Bind(2, tokenHash).Step() != SQLITE_DONE) return Fail("add a player");
        // The row id belongs to the connection's latest insert, so it has to be read before the
        // lock is released.
        return Player{sqlite3_last_insert_rowid(_db), name};
    }

    Result<std::optional<Player>> PlayerByTokenHash(const std::string& tokenHash) override {
        return FindPlayer("SELECT id, name FROM players WHERE token_hash = ?1", [&](Statement& s) { s.Bind(1, tokenHash); });
    }

    Result<std::optional<Player>> PlayerById(int64_t id) override {
        return FindPlayer("SELECT id, name FROM players WHERE id = ?1", [&](Statement& s) { s.Bind(1, id); });
    }

    // Stores the run with status 0, the value PendingSubmissions looks for, and returns the given
    // submission with its new id. Once this succeeds, the replay can be fetched again after a
    // restart.
    Result<Submission> AddSubmission(Submission sub, const std::vector<uint8_t>& replay) override {
        std::lock_guard lock(_mutex);
        Statement s(_db, "INSERT INTO submissions(player, board, claimed, at, status, replay) VALUES(?1, ?2, ?3, ?4, 0, ?5)");
        if (!s.Ok()) return Fail("store a submission");
        s.Bind(1, sub.PlayerId).Bind(2, sub.Board).Bind(3, sub.Claimed).Bind(4, sub.SubmittedAt).Blob(5, replay);
        if (s.Step() != SQLITE_DONE) return Fail("store a submission");
        sub.Id = sqlite3_last_insert_rowid(_db);
        sub.Status = RunStatus::Pending;
        return sub;
    }

    Result<std::optional<Submission>> GetSubmission(int64_t id) override {
        std::lock_guard lock(_mutex);
        Statement s(_db, "SELECT id, player, board, claimed, at, status, reason FROM submissions WHERE id = ?1");
        if (!s.Ok()) return Fail("read a submission");
        s.Bind(1, id);
        int rc = s.Step();
        // No such id is an empty optional inside a successful Result; only a database failure is
        // an error. The other lookups make the same distinction.
        if (rc == SQLITE_DONE) return std::optional<Submission>();
        if (rc != SQLITE_ROW) return Fail("read a submission");
        return std::optional<Submission>(Row(s));
    }

    Result<std::optional<std::vector<uint8_t>>> GetReplay(int64_t id) override {
        std::lock_guard lock(_mutex);
        Statement s(_db, "SELECT replay FROM submissions WHERE id = ?1");
        if (!s.Ok()) return Fail("read a replay");
        s.Bind(1, id);
        int rc = s.Step();
        if (rc == SQLITE_DONE) return std::optional<std::vector<uint8_t>>();
        if (rc != SQLITE_ROW) return Fail("read a replay");
        return std::optional<std::vector<uint8_t>>(s.Bytes(0));
    }

    // Returns unfinished runs by ascending id, without their replays, which GetReplay loads one at
    // a time and so keeps a long list small.
    Result<std::vector<Submission>> PendingSubmissions() override {
        std::lock_guard lock(_mutex);
        Statement s(_db, "SELECT id, player, board, claimed, at, status, reason FROM submissions WHERE status = 0 ORDER BY id");
        if (!s.Ok()) return Fail("read pending submissions");
        std::vector<Submission> out;
        int rc;
        while ((rc = s.Step()) == SQLITE_ROW) out.push_back(Row(s));
        // The loop ends on any code but SQLITE_ROW, so a read that broke off halfway is reported
        // as an error and not passed off as a short list.
        if (rc != SQLITE_DONE) return Fail("read pending submissions");
        return out;
    }

    // Records the verdict and the score rows in one transaction. If the process dies before
    // COMMIT, the run is still pending and on no board, so it can be verified again. A rejected
    // run changes only its own row.
    Result<void> Finish(const Submission& sub, RunStatus status, const std::string& reason,
                        const std::vector<std::string>& boards) override {
        std::lock_guard lock(_mutex);
        // IMMEDIATE takes the write lock at once, so waiting for another process happens here and
        // not halfway through the changes.
        if (sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return Fail("record a verdict");
        auto rollback = [&](const char* what) {
            // The message must be built before ROLLBACK, which replaces the connection's last
            // error with its own result.
            Error e = Fail(what);
            sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
            return e;
        };
        {
            Statement s(_db, "UPDATE submissions SET status = ?2, reason = ?3 WHERE id = ?1");
            if (!s.Ok() || s.Bind(1, sub.Id).Bind(2, int64_t(status)).Bind(3, reason).Step() != SQLITE_DONE)
                return rollback("record a verdict");
        }
        if (status == RunStatus::Accepted)
            for (const std::string& board : boards) {
                // Keeps the best: a new row, or a higher score replacing a lower one.
                Statement s(_db, "INSERT INTO scores(board, player, score, at, run) VALUES(?1, ?2, ?3, ?4, ?5) "
                                 "ON CONFLICT(board, player) DO UPDATE SET score = excluded.score, at = excluded.at, "
                                 "run = excluded.run WHERE excluded.score > scores.score");
                if (!s.Ok()) return rollback("enter a score");
                // The time is that of submission, not of the verdict, so slow verification doesn't
                // cost a player a tie. Since only a strictly higher score replaces a row,
                // repeating a 500 keeps the first run and its time.
                s.Bind(1, board).Bind(2, sub.PlayerId).Bind(3, sub.Claimed).Bind(4, sub.SubmittedAt).Bind(5, sub.Id);
                if (s.Step() != SQLITE_DONE) return rollback("enter a score");
            }
        if (sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return rollback("record a verdict");
        return {};
    }

    Result<std::vector<BoardEntry>> Top(const std::string& board, int64_t n) override {
        std::lock_guard lock(_mutex);
        return Window(board, 0, n, 1);
    }

    // Returns up to 2n + 1 entries with the player in the middle where possible, and shifts the
    // window at either end of the board to keep it full. A player without a score gets an empty
    // list.
    Result<std::vector<BoardEntry>> Around(const std::string& board, int64_t playerId, int64_t n) override {
        std::lock_guard lock(_mutex);
        auto mine = BestLocked(board, playerId);
        if (!mine) return mine.GetError();
        if (!*mine) return std::vector<BoardEntry>();
        Statement count(_db, "SELECT COUNT(*) FROM scores WHERE board = ?1");
        if (!count.Ok() || count.Bind(1, board).Step() != SQLITE_ROW) return Fail("count a board");
        const int64_t total = count.Int(0), want = 2 * n + 1;
        // With n = 2, 10 entries and rank 9, want is 5 and start is 6, then lowered to 10 - 5 = 5,
        // giving ranks 6 to 10. Rank 1 starts at 0 and gives 1 to 5. On a board of 3, total - want
        // is -2 and the outer max brings it back to 0.
        int64_t start = std::max<int64_t>(0, (*mine)->Rank - 1 - n);
        start = std::max<int64_t>(0, std::min(start, total - want));
        return Window(board, start, want, start + 1);
    }

    Result<std::optional<BoardEntry>> Best(const std::string& board, int64_t playerId) override {
        std::lock_guard lock(_mutex);
        return BestLocked(board, playerId);
    }

    // Shows that the connection can prepare and run a statement; it reads no table.
    bool Healthy() override {
        std::lock_guard lock(_mutex);
        Statement s(_db, "SELECT 1");
        return s.Ok() && s.Step() == SQLITE_ROW;
    }

private:
    sqlite3* _db;
    std::mutex _mutex;

    // Reads the connection's last error, so call it right after the failing step, under the lock
    // and before any other SQLite call. Corruption gets its own code; everything else, constraint
    // violations included, is Io.
    Error Fail(const char* what) const {
        return MakeError(sqlite3_errcode(_db) == SQLITE_CORRUPT ? ErrorCode::Corrupt : ErrorCode::Io,
                         std::string("database: ") + what + ": " + sqlite3_errmsg(_db));
    }

    // Reads columns by position, so every query passed here must select id, player, board,
    // claimed, at, status and reason in that order.
    static Submission Row(Statement& s) {
        return Submission{.Id = s.Int(0), .PlayerId = s.Int(1), .Board = s.Text(2), .Claimed = s.Int(3),
                          .SubmittedAt = s.Int(4), .Status = RunStatus(s.Int(5)), .Reason = s.Text(6)};
    }

    // Shared by both player lookups: sql must select id and name, and bind fills in its parameters
    // before the step. Both search a unique column, so one step is enough.
    template <class BindFn>
    Result<std::optional<Player>> FindPlayer(const char* sql, BindFn bind) {
        std::lock_guard lock(_mutex);
        Statement s(_db, sql);
        if (!s.Ok()) return Fail("find a player");
        bind(s);
        int rc = s.Step();
        if (rc == SQLITE_DONE) return std::optional<Player>();
        if (rc != SQLITE_ROW) return Fail("find a player");
        return std::optional<Player>(Player{s.Int(0), s.Text(1)});
    }

    // Reads one stretch of a board. Ranks are counted, not queried: offset 5 with firstRank 6
    // numbers the rows 6, 7, 8, so callers must pass offset + 1.
    Result<std::vector<BoardEntry>> Window(const std::string& board, int64_t offset, int64_t limit, int64_t firstRank) {
        Statement s(_db, Ordered);
        if (!s.Ok()) return Fail("read a board");
        s.Bind(1, board).Bind(2, limit).Bind(3, offset);
        std::vector<BoardEntry> out;
        int rc;
        while ((rc = s.Step()) == SQLITE_ROW)
            out.push_back({.Rank = firstRank + int64_t(out.size()), .PlayerId = s.Int(0), .Name = s.Text(1),
                           .Score = s.Int(2), .Run = s.Int(3)});
        if (rc != SQLITE_DONE) return Fail("read a board");
        return out;
    }

    // Finds the player's row, then counts the rows ahead of it to get the rank. Both queries run
    // under the caller's lock, so no other call on this store can change the board between them.
    // Around and Best share it.
    Result<std::optional<BoardEntry>> BestLocked(const std::string& board, int64_t playerId) {
        Statement s(_db, "SELECT s.score, s.at, s.run, p.name FROM scores s JOIN players p ON p.id = s.player "
                         "WHERE s.board = ?1 AND s.player = ?2");
        if (!s.Ok()) return Fail("read a score");
        s.Bind(1, board).Bind(2, playerId);
        int rc = s.Step();
        if (rc == SQLITE_DONE) return std::optional<BoardEntry>();
        if (rc != SQLITE_ROW) return Fail("read a score");
        BoardEntry e{.PlayerId = playerId, .Name = s.Text(3), .Score = s.Int(0), .Run = s.Int(2)};
        const int64_t at = s.Int(1);
        Statement r(_db, RankOf);
        // COUNT yields a row even when nobody is ahead, giving rank 1, so any other result is a
        // failure.
        if (!r.Ok() || r.Bind(1, board).Bind(2, e.Score).Bind(3, at).Bind(4, playerId).Step() != SQLITE_ROW)
            return Fail("rank a score");
        e.Rank = r.Int(0);
        return std::optional<BoardEntry>(e);
    }
};

} // namespace

const char* ToString(RunStatus status) {
    switch (status) {
    case RunStatus::Pending: return "pending";
    case RunStatus::Accepted: return "accepted";
    case RunStatus::Rejected: return "rejected";
    }
    // Statuses read from the database are cast from plain integers, so a value outside the enum
    // can get this far.
    return "?";
}

// Opens or creates the file, prepares the schema and hands the connection to a store. Until that
// handover, each failure path has to close the connection itself.
Result<std::unique_ptr<BoardStore>> OpenSqliteStore(const std::string& file) {
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(file).parent_path();
    // The error code is not examined here: if the folder can't be made, the open below fails and
    // reports it.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        // A failed open usually still returns a handle, which carries the message and must be
        // closed. It is null only when there was no memory for it.
        std::string why = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        return MakeError(ErrorCode::Io, file + ": " + why);
    }
    // Set before the setup statements so that they too wait up to 5 seconds for a lock held by
    // another process.
    sqlite3_busy_timeout(db, 5000);
    char* err = nullptr;
    std::string setup = std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA quick_check;") + Schema;
    if (sqlite3_exec(db, setup.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        // The message is allocated by SQLite, so it is copied first and then freed with
        // sqlite3_free.
        std::string why = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        // SQLite reads the file's header lazily, so a file that is no database shows up here and
        // not at the open. The code must be read before the handle is closed.
        const bool corrupt = sqlite3_errcode(db) == SQLITE_CORRUPT || sqlite3_errcode(db) == SQLITE_NOTADB;
        sqlite3_close_v2(db);
        return MakeError(corrupt ? ErrorCode::Corrupt : ErrorCode::Io, file + ": " + why);
    }
    return std::unique_ptr<BoardStore>(std::make_unique<SqliteBoardStore>(db));
}

} // namespace bw::server
