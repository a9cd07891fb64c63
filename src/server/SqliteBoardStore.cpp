// The SQLite board store: one file, WAL journal, synchronous=FULL so that an
// acknowledged submission survives a kill or a power cut. One write connection and a
// small pool of read connections (WAL lets readers run beside the writer), each with
// its statements prepared once and kept; every value goes in through bound
// parameters. Submissions that arrive together are committed together (one fsync for
// the group), and each caller returns only once its own row is committed.
// Reading around a player walks the rank index from the player's own entry (keyset),
// never an OFFSET through the board.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <sqlite3.h>

#include "server/BoardStore.h"

namespace bw::server {
namespace {

// Stores players, submissions with their replays, and each player's best score per board in one
// SQLite file. A submission is inserted as pending by a group commit; Finish later records its
// verdict and, if it was accepted, enters the score on its boards in the same transaction. Writes
// go through one connection under its mutex, while reads borrow a connection from a small pool for
// the length of a call. Ranks are not stored: they are counted or numbered when a board is read.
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

// A board's order: the higher score first; equal scores: the earlier submission, then the
// lower player id. Every query below is a range of scores_rank in that order or its reverse.
constexpr const char* RankOf =
    "SELECT (SELECT COUNT(*) FROM scores WHERE board = ?1 AND score > ?2) + "
    "(SELECT COUNT(*) FROM scores WHERE board = ?1 AND score = ?2 AND (at, player) < (?3, ?4)) + 1";
// The ORDER BY matches scores_rank column for column, so SQLite can walk the index and stop at the
// limit without sorting the board.
constexpr const char* TopOf =
    "SELECT s.player, p.name, s.score, s.run FROM scores s JOIN players p ON p.id = s.player WHERE s.board = ?1 "
    "ORDER BY s.score DESC, s.at, s.player LIMIT ?2";
// The entries just before a score (nearest first): equal scores reached earlier, then higher scores.
constexpr const char* BeforeEqual =
    "SELECT s.player, p.name, s.score, s.run FROM scores s JOIN players p ON p.id = s.player WHERE s.board = ?1 "
    "AND s.score = ?2 AND (s.at, s.player) < (?3, ?4) ORDER BY s.at DESC, s.player DESC LIMIT ?5";
// Ascending score with descending at and player is scores_rank read backwards, which puts the
// entry nearest to the given score first.
constexpr const char* BeforeHigher =
    "SELECT s.player, p.name, s.score, s.run FROM scores s JOIN players p ON p.id = s.player WHERE s.board = ?1 "
    "AND s.score > ?2 ORDER BY s.score, s.at DESC, s.player DESC LIMIT ?3";
// The entries just after it (nearest first): equal scores reached later, then lower scores.
constexpr const char* AfterEqual =
    "SELECT s.player, p.name, s.score, s.run FROM scores s JOIN players p ON p.id = s.player WHERE s.board = ?1 "
    "AND s.score = ?2 AND (s.at, s.player) > (?3, ?4) ORDER BY s.at, s.player LIMIT ?5";
// Ties and other scores need separate queries because the order mixes directions: score falls
// while at and player rise, so one row comparison such as (score, at, player) > (...) cannot
// describe what comes after an entry.
constexpr const char* AfterLower =
    "SELECT s.player, p.name, s.score, s.run FROM scores s JOIN players p ON p.id = s.player WHERE s.board = ?1 "
    "AND s.score < ?2 ORDER BY s.score DESC, s.at, s.player LIMIT ?3";
// Returns at as well as the score, because the rank of a tied score depends on when it was
// reached.
constexpr const char* BestOf = "SELECT s.score, s.at, s.run, p.name FROM scores s JOIN players p ON p.id = s.player "
                               "WHERE s.board = ?1 AND s.player = ?2";
// The literal 0 is the pending status that PendingSubmissions selects on. Statuses are stored as
// the numbers of RunStatus, so renumbering that enum would change the meaning of rows already in
// the file.
constexpr const char* InsertSubmission =
    "INSERT INTO submissions(player, board, claimed, at, status, replay) VALUES(?1, ?2, ?3, ?4, 0, ?5)";

// A statement of a connection's cache, bound and stepped, then reset for its next use.
class Statement {
public:
    explicit Statement(sqlite3_stmt* s) : _s(s) {}
    // The reset ends the statement's read or write; left open, it could keep its transaction alive
    // after the caller is done. Clearing the bindings frees the copies of bound text and blobs,
    // which for a replay can be large. The statement itself stays prepared and belongs to the
    // Connection.
    ~Statement() {
        if (_s) {
            sqlite3_reset(_s);
            sqlite3_clear_bindings(_s);
        }
    }
    // A copy would reset the shared statement twice, possibly while the other object was still
    // reading rows from it.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // False when Prepare failed. Callers test it before they bind, and the connection's Fail then
    // reports why.
    bool Ok() const { return _s != nullptr; }
    // Parameters count from 1, while the columns read by Int, Text and Bytes count from 0.
    Statement& Bind(int i, int64_t v) {
        sqlite3_bind_int64(_s, i, v);
        return *this;
    }
    // SQLITE_TRANSIENT makes SQLite take its own copy, so v may be gone before Step runs. The
    // explicit length keeps any zero bytes inside the string.
    Statement& Bind(int i, const std::string& v) {
        sqlite3_bind_text(_s, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Blob(int i, const std::vector<uint8_t>& v) {
        // Empty data still binds a blob (not NULL): the column is NOT NULL.
        static const uint8_t none = 0;
        sqlite3_bind_blob(_s, i, v.empty() ? &none : v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return _s ? sqlite3_step(_s) : SQLITE_MISUSE; }
    int64_t Int(int col) { return sqlite3_column_int64(_s, col); }
    std::string Text(int col) {
        // The text is fetched before its length, because sqlite3_column_bytes reports the size of
        // the representation last converted to. A NULL column becomes an empty string.
        const auto* t = sqlite3_column_text(_s, col);
        return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(_s, col))) : std::string();
    }
    std::vector<uint8_t> Bytes(int col) {
        const auto* b = static_cast<const uint8_t*>(sqlite3_column_blob(_s, col));
        // SQLite returns a null pointer for a zero-length blob as well as for NULL; both become an
        // empty vector.
        return b ? std::vector<uint8_t>(b, b + sqlite3_column_bytes(_s, col)) : std::vector<uint8_t>();
    }

private:
    sqlite3_stmt* _s = nullptr;
};

// One connection and its prepared statements (by their SQL constant), used by one thread at a time.
class Connection {
public:
    explicit Connection(sqlite3* db) : _db(db) {}
    ~Connection() {
        // Statements are finalized before the close, since sqlite3_close_v2 keeps a connection
        // open for as long as any statement of it remains.
        for (auto& [sql, s] : _statements) sqlite3_finalize(s);
        sqlite3_close_v2(_db);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* Db() const { return _db; }
    // Must be held from Prepare until the last Statement is gone: the connection is opened without
    // SQLite's own mutex, and the statement map has no other guard.
    std::mutex& Mutex() { return _mutex; }
    // The prepared statement of sql (a constant of this file), prepared on first use.
    Statement Prepare(const char* sql) {
        // The key is the pointer, not the text, so sql must live as long as the connection and
        // keep its content; string literals do. Two live Statements of the same sql would share
        // one sqlite3_stmt and disturb each other, so a Statement has to go out of scope before
        // its sql is prepared again.
        auto it = _statements.find(sql);
        if (it == _statements.end()) {
            sqlite3_stmt* s = nullptr;
            // Nothing is cached on failure, so the next call with the same sql tries to prepare it
            // again.
            if (sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
                return Statement(nullptr);
            it = _statements.emplace(sql, s).first;
        }
        return Statement(it->second);
    }
    // Reads the connection's latest error, so it has to be called before anything else runs on
    // that connection; a ROLLBACK, for one, would replace the error.
    Error Fail(const char* what) const {
        return MakeError(sqlite3_errcode(_db) == SQLITE_CORRUPT ? ErrorCode::Corrupt : ErrorCode::Io,
                         std::string("database: ") + what + ": " + sqlite3_errmsg(_db));
    }

private:
    sqlite3* _db;
    std::mutex _mutex;
    std::unordered_map<const char*, sqlite3_stmt*> _statements;
};

// Opens a connection that the caller must own and close. Only the writer may create the file, so
// it has to be opened before any reader. NOMUTEX leaves serialization to Connection's mutex.
Result<sqlite3*> OpenConnection(const std::string& file, bool writer) {
    sqlite3* db = nullptr;
    const int flags =
        (writer ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the message and must be
        // closed. Without memory there is no handle, and closing null does nothing.
        std::string why = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        return MakeError(ErrorCode::Io, file + ": " + why);
    }
    // A lock held elsewhere, for instance by another process using the file, is waited for up to 5
    // seconds before SQLITE_BUSY is returned.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

// The read pool: as many connections as cores that answer requests, a few at most (each
// connection keeps its own page cache).
int ReadConnections() { return int(std::clamp(std::thread::hardware_concurrency(), 2u, 8u)); }

// The store itself, callable from many threads. _groupMutex guards only the queue of submissions
// and is released before the writer's mutex is taken, so callers can keep queueing while a commit
// waits for the disk.
class SqliteBoardStore : public BoardStore {
public:
    SqliteBoardStore(std::unique_ptr<Connection> writer, std::vector<std::unique_ptr<Connection>> readers)
        : _writer(std::move(writer)), _readers(std::move(readers)) {}

    Result<Player> AddPlayer(const std::string& name, const std::string& tokenHash) override {
        std::lock_guard lock(_writer->Mutex());
        Statement s = _writer->Prepare("INSERT INTO players(name, token_hash) VALUES(?1, ?2)");
        // token_hash is UNIQUE, so a hash already in the table makes the insert fail and comes
        // back as an error, not as the existing player.
        if (!s.Ok() || s.Bind(1, name).Bind(2, tokenHash).Step() != SQLITE_DONE) return _writer->Fail("add a player");
        // The new id is read under the writer's lock; another insert on this connection would
        // change it.
        return Player{sqlite3_last_insert_rowid(_writer->Db()), name};
    }

    Result<std::optional<Player>> PlayerByTokenHash(const std::string& tokenHash) override {
        return FindPlayer("SELECT id, name FROM players WHERE token_hash = ?1",
                          [&](Statement& s) { s.Bind(1, tokenHash); });
    }

    Result<std::optional<Player>> PlayerById(int64_t id) override {
        return FindPlayer("SELECT id, name FROM players WHERE id = ?1", [&](Statement& s) { s.Bind(1, id); });
    }

    Result<Submission> AddSubmission(Submission sub, const std::vector<uint8_t>& replay) override {
        // Lives on this stack frame and is reached through pointers by whichever thread commits
        // it, so the function must not return before Done is set.
        Queued me{.Sub = &sub, .Replay = &replay};
        std::unique_lock lock(_groupMutex);
        _group.push_back(&me);
        while (!me.Done) {
            // Someone else is committing. This row is either in that group or queued for the next
            // one: on waking, the loop ends if it is done, and otherwise this caller may lead the
            // next group.
            if (_committing) {
                _groupDone.wait(lock);
                continue;
            }
            // This caller commits everything that waits now, its own row among it.
            _committing = true;
            // Taking the whole queue leaves an empty one for newcomers. Example: A commits alone;
            // B and C arrive meanwhile and wait; B wakes first and commits both rows, and C then
            // finds itself done.
            std::vector<Queued*> group;
            group.swap(_group);
            lock.unlock();
            CommitGroup(group);
            lock.lock();
            // Done is set under _groupMutex, so a waiter that sees it also sees the Id and Failure
            // written during the commit.
            for (Queued* q : group) q->Done = true;
            _committing = false;
            _groupDone.notify_all();
        }
        if (me.Failure) return *me.Failure;
        sub.Status = RunStatus::Pending;
        return sub;
    }

    // A missing id is a success holding an empty optional; only a database failure is an error.
    // GetReplay and FindPlayer follow the same rule. The replay is left out here, so status
    // queries do not load it.
    Result<std::optional<Submission>> GetSubmission(int64_t id) override {
        auto c = Reader();
        // Declared after c and so destroyed before it: the statement is reset while the connection
        // is still locked. The other read methods rely on the same order.
        Statement s =
            c->Prepare("SELECT id, player, board, claimed, at, status, reason FROM submissions WHERE id = ?1");
        if (!s.Ok()) return c->Fail("read a submission");
        s.Bind(1, id);
        int rc = s.Step();
        if (rc == SQLITE_DONE) return std::optional<Submission>();
        if (rc != SQLITE_ROW) return c->Fail("read a submission");
        return std::optional<Submission>(Row(s));
    }

    Result<std::optional<std::vector<uint8_t>>> GetReplay(int64_t id) override {
        auto c = Reader();
        Statement s = c->Prepare("SELECT replay FROM submissions WHERE id = ?1");
        if (!s.Ok()) return c->Fail("read a replay");
        s.Bind(1, id);
        int rc = s.Step();
        if (rc == SQLITE_DONE) return std::optional<std::vector<uint8_t>>();
        if (rc != SQLITE_ROW) return c->Fail("read a replay");
        return std::optional<std::vector<uint8_t>>(s.Bytes(0));
    }

    Result<std::vector<Submission>> PendingSubmissions() override {
        auto c = Reader();
        // The index on (status, id) holds just this range in id order, so the oldest pending
        // submissions come first without a sort.
        Statement s = c->Prepare(
            "SELECT id, player, board, claimed, at, status, reason FROM submissions WHERE status = 0 ORDER BY id");
        if (!s.Ok()) return c->Fail("read pending submissions");
        std::vector<Submission> out;
        int rc;
        while ((rc = s.Step()) == SQLITE_ROW) out.push_back(Row(s));
        // The loop also ends on an error, so a list cut short is reported as a failure and not
        // returned as complete.
        if (rc != SQLITE_DONE) return c->Fail("read pending submissions");
        return out;
    }

    Result<void> Finish(const Submission& sub, RunStatus status, const std::string& reason,
                        const std::vector<std::string>& boards) override {
        // The status and the board entries are one transaction: after a crash in the middle, the
        // submission is still pending and no board has its score. BEGIN IMMEDIATE takes SQLite's
        // write lock at once, so a busy database shows up before anything has been changed.
        std::lock_guard lock(_writer->Mutex());
        Connection& w = *_writer;
        if (sqlite3_exec(w.Db(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return w.Fail("record a verdict");
        auto rollback = [&](const char* what) {
            // The error is saved first, because the ROLLBACK overwrites the connection's error
            // state.
            Error e = w.Fail(what);
            sqlite3_exec(w.Db(), "ROLLBACK", nullptr, nullptr, nullptr);
            return e;
        };
        {
            Statement s = w.Prepare("UPDATE submissions SET status = ?2, reason = ?3 WHERE id = ?1");
            if (!s.Ok() || s.Bind(1, sub.Id).Bind(2, int64_t(status)).Bind(3, reason).Step() != SQLITE_DONE)
                return rollback("record a verdict");
        }
        if (status == RunStatus::Accepted)
            for (const std::string& board : boards) {
                // Keeps the best: a new row, or a higher score replacing a lower one.
                Statement s =
                    w.Prepare("INSERT INTO scores(board, player, score, at, run) VALUES(?1, ?2, ?3, ?4, ?5) "
                              "ON CONFLICT(board, player) DO UPDATE SET score = excluded.score, at = excluded.at, "
                              "run = excluded.run WHERE excluded.score > scores.score");
                if (!s.Ok()) return rollback("enter a score");
                // The entry carries the time of submission, not of the verdict, so a slow
                // verification costs no place among equal scores. An equal score leaves the row
                // alone: with 500 on the board, another 500 fails the WHERE and the old time and
                // run stay.
                s.Bind(1, board).Bind(2, sub.PlayerId).Bind(3, sub.Claimed).Bind(4, sub.SubmittedAt).Bind(5, sub.Id);
                if (s.Step() != SQLITE_DONE) return rollback("enter a score");
            }
        if (sqlite3_exec(w.Db(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return rollback("record a verdict");
        return {};
    }

    Result<std::vector<BoardEntry>> Top(const std::string& board, int64_t n) override {
        auto c = Reader();
        Statement s = c->Prepare(TopOf);
        if (!s.Ok()) return c->Fail("read a board");
        s.Bind(1, board).Bind(2, n);
        std::vector<BoardEntry> out;
        if (!Collect(s, &out)) return c->Fail("read a board");
        // The rows arrive in the board's complete order, so position is rank: index 0 is rank 1,
        // and tied scores still get different ranks.
        for (size_t i = 0; i < out.size(); ++i) out[i].Rank = int64_t(i) + 1;
        return out;
    }

    Result<std::vector<BoardEntry>> Around(const std::string& board, int64_t playerId, int64_t n) override {
        auto c = Reader();
        // One read transaction: the player's rank and both neighbourhoods come from the same state.
        if (sqlite3_exec(c->Db(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return c->Fail("read a board");
        auto result = AroundIn(*c, board, playerId, n);
        // Runs after a failed read too; otherwise the connection would return to the pool inside a
        // transaction and its next BEGIN would fail. AroundIn's statements have all been reset by
        // now.
        sqlite3_exec(c->Db(), "COMMIT", nullptr, nullptr, nullptr);
        return result;
    }

    Result<std::optional<BoardEntry>> Best(const std::string& board, int64_t playerId) override {
        auto c = Reader();
        int64_t at = 0;
        return BestIn(*c, board, playerId, &at);
    }

    bool Healthy() override {
        auto c = Reader();
        // Touches no table: it shows that a read connection can be had and can run a statement,
        // and tells nothing about the data or the writer.
        Statement s = c->Prepare("SELECT 1");
        return s.Ok() && s.Step() == SQLITE_ROW;
    }

private:
    // A submission waiting for the group commit that will store it.
    struct Queued {
        Submission* Sub = nullptr;
        const std::vector<uint8_t>* Replay = nullptr;
        // Guarded by _groupMutex. Failure is written by the committing thread without that mutex
        // and may be read only once Done is seen to be true.
        bool Done = false;
        std::optional<Error> Failure{};
    };

    std::unique_ptr<Connection> _writer;
    std::vector<std::unique_ptr<Connection>> _readers;
    // Only spreads callers over the pool and orders nothing else, so relaxed increments are
    // enough.
    std::atomic<size_t> _nextReader{0};
    std::mutex _groupMutex;
    std::condition_variable _groupDone;
    // The submissions waiting for the next group commit, guarded by _groupMutex as is _committing,
    // which is true while one caller commits.
    std::vector<Queued*> _group;
    bool _committing = false;

    // A read connection, locked for this caller: a free one if there is one, else the next in turn.
    struct Held {
        Connection* C;
        std::unique_lock<std::mutex> Lock;
        Connection* operator->() const { return C; }
        Connection& operator*() const { return *C; }
    };
    Held Reader() {
        // Each caller starts at a different connection: with four readers, ticket 5 tries 1, 2, 3
        // and 0 and, if all are taken, waits for 1. The pool must not be empty, which
        // ReadConnections ensures with its minimum of 2.
        const size_t first = _nextReader.fetch_add(1, std::memory_order_relaxed);
        for (size_t i = 0; i < _readers.size(); ++i) {
            Connection* c = _readers[(first + i) % _readers.size()].get();
            std::unique_lock lock(c->Mutex(), std::try_to_lock);
            if (lock.owns_lock()) return {c, std::move(lock)};
        }
        Connection* c = _readers[first % _readers.size()].get();
        return {c, std::unique_lock(c->Mutex())};
    }

    // Stores the group in one transaction. Should it fail, each row is tried on its own, so
    // one row's fault is that row's alone.
    void CommitGroup(const std::vector<Queued*>& group) {
        // Called without _groupMutex held. A retry after a failed group may assign new ids, which
        // overwrite those from the attempt that was rolled back.
        std::lock_guard lock(_writer->Mutex());
        Connection& w = *_writer;
        // Fills in the submission's Id on success. It neither begins nor commits, so it serves
        // both inside the group's transaction and alone, where SQLite commits the single statement
        // by itself.
        auto insert = [&](Queued& q) {
            Statement s = w.Prepare(InsertSubmission);
            if (!s.Ok()) return false;
            s.Bind(1, q.Sub->PlayerId)
                .Bind(2, q.Sub->Board)
                .Bind(3, q.Sub->Claimed)
                .Bind(4, q.Sub->SubmittedAt)
                .Blob(5, *q.Replay);
            if (s.Step() != SQLITE_DONE) return false;
            q.Sub->Id = sqlite3_last_insert_rowid(w.Db());
            return true;
        };
        // A single row needs no explicit transaction and goes straight to the loop below.
        if (group.size() > 1) {
            bool ok = sqlite3_exec(w.Db(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
            for (size_t i = 0; ok && i < group.size(); ++i) ok = insert(*group[i]);
            if (ok && sqlite3_exec(w.Db(), "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return;
            // Some errors, a full disk among them, can make SQLite roll back by itself, and a
            // failed BEGIN opens nothing. Autocommit being off shows that a transaction is still
            // open and has to be ended before the rows are retried.
            if (!sqlite3_get_autocommit(w.Db())) sqlite3_exec(w.Db(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
        for (Queued* q : group)
            if (!insert(*q)) q->Failure = w.Fail("store a submission");
    }

    static Submission Row(Statement& s) {
        // Columns are read by position, so each SELECT that feeds this must list id, player,
        // board, claimed, at, status and reason in that order.
        return Submission{.Id = s.Int(0),
                          .PlayerId = s.Int(1),
                          .Board = s.Text(2),
                          .Claimed = s.Int(3),
                          .SubmittedAt = s.Int(4),
                          .Status = RunStatus(s.Int(5)),
                          .Reason = s.Text(6)};
    }

    // Appends the rows (player, name, score, run) of s; false on a failure.
    static bool Collect(Statement& s, std::vector<BoardEntry>* out) {
        int rc;
        // Rows are appended as they come, so after a failure out holds a partial list that callers
        // discard.
        while ((rc = s.Step()) == SQLITE_ROW)
            out->push_back({.PlayerId = s.Int(0), .Name = s.Text(1), .Score = s.Int(2), .Run = s.Int(3)});
        return rc == SQLITE_DONE;
    }

    template <class BindFn>
    Result<std::optional<Player>> FindPlayer(const char* sql, BindFn bind) {
        // Shared by both player lookups: sql must yield id and name, and bind sets its parameters.
        // The Statement goes to bind by reference because it cannot be copied.
        auto c = Reader();
        Statement s = c->Prepare(sql);
        if (!s.Ok()) return c->Fail("find a player");
        bind(s);
        int rc = s.Step();
        if (rc == SQLITE_DONE) return std::optional<Player>();
        if (rc != SQLITE_ROW) return c->Fail("find a player");
        return std::optional<Player>(Player{s.Int(0), s.Text(1)});
    }

    Result<std::optional<BoardEntry>> BestIn(Connection& c, const std::string& board, int64_t playerId, int64_t* at) {
        // Finds the player's entry and then counts its rank. The two reads agree with each other
        // only inside a transaction, which Around opens; Best runs them without one.
        BoardEntry e{.PlayerId = playerId};
        {
            Statement s = c.Prepare(BestOf);
            if (!s.Ok()) return c.Fail("read a score");
            s.Bind(1, board).Bind(2, playerId);
            int rc = s.Step();
            if (rc == SQLITE_DONE) return std::optional<BoardEntry>();
            if (rc != SQLITE_ROW) return c.Fail("read a score");
            e.Name = s.Text(3);
            e.Score = s.Int(0);
            e.Run = s.Int(2);
            *at = s.Int(1);
        }
        // Rank is the higher scores plus the equal ones reached earlier, plus one. On a board of
        // 90, 80 at time 5 and 80 at time 9, the last entry gets 1 + 1 + 1 = 3.
        Statement r = c.Prepare(RankOf);
        if (!r.Ok() || r.Bind(1, board).Bind(2, e.Score).Bind(3, *at).Bind(4, playerId).Step() != SQLITE_ROW)
            return c.Fail("rank a score");
        e.Rank = r.Int(0);
        return std::optional<BoardEntry>(e);
    }

    // The n nearest entries on one side of (score, at, player), nearest first.
    Result<std::vector<BoardEntry>> Side(Connection& c, const char* equalSql, const char* beyondSql,
                                         const std::string& board, const BoardEntry& mine, int64_t at, int64_t n) {
        std::vector<BoardEntry> out;
        {
            Statement s = c.Prepare(equalSql);
            if (!s.Ok()) return c.Fail("read a board");
            s.Bind(1, board).Bind(2, mine.Score).Bind(3, at).Bind(4, mine.PlayerId).Bind(5, n);
            if (!Collect(s, &out)) return c.Fail("read a board");
        }
        // Equal scores lie nearer than any other score, so the second query only fills what they
        // left: with n = 4 and one tie found, it asks for 3. If ties fill the list, it is not run.
        if (int64_t(out.size()) < n) {
            Statement s = c.Prepare(beyondSql);
            if (!s.Ok()) return c.Fail("read a board");
            s.Bind(1, board).Bind(2, mine.Score).Bind(3, n - int64_t(out.size()));
            if (!Collect(s, &out)) return c.Fail("read a board");
        }
        return out;
    }

    Result<std::vector<BoardEntry>> AroundIn(Connection& c, const std::string& board, int64_t playerId, int64_t n) {
        int64_t at = 0;
        auto mine = BestIn(c, board, playerId, &at);
        if (!mine) return mine.GetError();
        // A player without an entry on this board has no surroundings: the result is an empty
        // list, not an error.
        if (!*mine) return std::vector<BoardEntry>();
        // Up to 2n on either side: at the top or the bottom the window slides rather than shrinks.
        auto before = Side(c, BeforeEqual, BeforeHigher, board, **mine, at, 2 * n);
        if (!before) return before.GetError();
        auto after = Side(c, AfterEqual, AfterLower, board, **mine, at, 2 * n);
        if (!after) return after.GetError();
        // The upper side gets n entries plus whatever the lower side lacks. With n = 2, four
        // entries before and one after, above is min(4, 2 + 1) = 3.
        const int64_t above =
            std::min<int64_t>(int64_t(before->size()), n + std::max<int64_t>(0, n - int64_t(after->size())));
        // The lower side takes the rest of the 2n places: here min(1, 4 - 3) = 1, five entries
        // with the player. For the leader, above is 0 and below can reach 4. A board with fewer
        // entries than that gives a shorter list.
        const int64_t below = std::min<int64_t>(int64_t(after->size()), 2 * n - above);
        std::vector<BoardEntry> out;
        out.reserve(size_t(above + below + 1));
        // before lists the nearest entry first, so it is added in reverse to keep the result in
        // board order.
        for (int64_t i = above - 1; i >= 0; --i) out.push_back((*before)[size_t(i)]);
        out.push_back(**mine);
        for (int64_t i = 0; i < below; ++i) out.push_back((*after)[size_t(i)]);
        // Only the player's own rank was counted; the neighbours are numbered from it. Rank 10
        // with three entries above starts the list at 7. This holds because all the reads saw the
        // same state of the board.
        const int64_t first = (*mine)->Rank - above;
        for (size_t i = 0; i < out.size(); ++i) out[i].Rank = first + int64_t(i);
        return out;
    }
};

} // namespace

const char* ToString(RunStatus status) {
    switch (status) {
    case RunStatus::Pending: return "pending";
    case RunStatus::Accepted: return "accepted";
    case RunStatus::Rejected: return "rejected";
    }
    // Reached by a number outside the enum, which Row can produce because it casts the stored
    // status unchecked.
    return "?";
}

Result<std::unique_ptr<BoardStore>> OpenSqliteStore(const std::string& file) {
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(file).parent_path();
    // A failure here is not reported by itself: if the folder is still missing, opening the file
    // fails and gives the error.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    auto opened = OpenConnection(file, true);
    if (!opened) return opened.GetError();
    // From here the handle has an owner, so each early return below closes it.
    auto writer = std::make_unique<Connection>(*opened);
    sqlite3* db = writer->Db();
    char* err = nullptr;
    // The journal mode is kept in the file; synchronous belongs to the connection and matters on
    // this one, which does the commits. IF NOT EXISTS leaves tables of an older file as they are,
    // so a column added to Schema does not appear in them.
    std::string setup = std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA quick_check;") + Schema;
    if (sqlite3_exec(db, setup.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string why = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        const bool corrupt = sqlite3_errcode(db) == SQLITE_CORRUPT || sqlite3_errcode(db) == SQLITE_NOTADB;
        return MakeError(corrupt ? ErrorCode::Corrupt : ErrorCode::Io, file + ": " + why);
    }
    std::vector<std::unique_ptr<Connection>> readers;
    // Opened after the setup, because a read-only connection can create neither the file nor its
    // tables. If one fails, those already opened and the writer are closed on return.
    for (int i = 0; i < ReadConnections(); ++i) {
        auto r = OpenConnection(file, false);
        if (!r) return r.GetError();
        readers.push_back(std::make_unique<Connection>(*r));
    }
    return std::unique_ptr<BoardStore>(std::make_unique<SqliteBoardStore>(std::move(writer), std::move(readers)));
}

} // namespace bw::server
