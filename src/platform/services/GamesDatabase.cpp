/*
 * Stores players, their best scores, the signed-in player, online accounts and runs waiting to be
 * sent in one SQLite file. The file is opened by the first call that needs it, with its access
 * modes narrowed before and after. Writes go through Transaction, which commits the whole body or
 * rolls it back; reads prepare their query directly. Errors pass through Checked, which lets go of
 * the connection when the data is corrupt, so that the next call opens the file again. Times come
 * from Stamp, taken before the transaction starts.
 */
#include "platform/services/GamesDatabase.h"

#include "platform/core/Log.h"
#include "platform/store/SqliteDatabase.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bw {
namespace {

// Statements describes a whole file at version 2, while Upgrades holds only what version 2 added,
// so the two tables that appear in both must stay the same. The key of scores allows one row per
// player and board, and the check on slot keeps current_player to a single row. ReportScore and
// SetCurrentPlayer rely on these keys for their ON CONFLICT clauses.
const SqliteSchema& Schema() {
    static const SqliteSchema schema{
        .ApplicationId = 0x42574753, // "BWGS"
        .Version = 2,
        .Statements =
            {
                "CREATE TABLE players(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE,"
                " created_ms INTEGER NOT NULL) STRICT",
                "CREATE TABLE scores(board TEXT NOT NULL, player INTEGER NOT NULL REFERENCES players(id),"
                " score INTEGER NOT NULL, achieved_ms INTEGER NOT NULL, PRIMARY KEY (board, player))"
                " STRICT, WITHOUT ROWID",
                "CREATE INDEX scores_by_rank ON scores(board, score DESC, achieved_ms)",
                "CREATE TABLE current_player(slot INTEGER PRIMARY KEY CHECK (slot = 1),"
                " player INTEGER NOT NULL REFERENCES players(id)) STRICT",
                // Version 2: the online service's accounts and the runs waiting to be sent.
                "CREATE TABLE online_accounts(server TEXT NOT NULL, name TEXT NOT NULL, player_id INTEGER NOT NULL,"
                " token TEXT NOT NULL, PRIMARY KEY (server, name)) STRICT, WITHOUT ROWID",
                "CREATE TABLE queued_runs(id INTEGER PRIMARY KEY, server TEXT NOT NULL, name TEXT NOT NULL,"
                " board TEXT NOT NULL, score INTEGER NOT NULL, replay BLOB NOT NULL, queued_ms INTEGER NOT NULL) STRICT",
            },
        .Upgrades = {{
            "CREATE TABLE online_accounts(server TEXT NOT NULL, name TEXT NOT NULL, player_id INTEGER NOT NULL,"
            " token TEXT NOT NULL, PRIMARY KEY (server, name)) STRICT, WITHOUT ROWID",
            "CREATE TABLE queued_runs(id INTEGER PRIMARY KEY, server TEXT NOT NULL, name TEXT NOT NULL,"
            " board TEXT NOT NULL, score INTEGER NOT NULL, replay BLOB NOT NULL, queued_ms INTEGER NOT NULL) STRICT",
        }},
    };
    return schema;
}

// A hard limit on rows, even among ties: an eleventh player with the same score as the tenth is
// left out of the list.
constexpr int TopCount = 10;

// The file holds the player's server tokens: it and its folder are the player's alone.
// A desktop secret store (the Secret Service over D-Bus) would need libsecret and a running,
// unlocked keyring, which a headless machine, a plain window manager and the browser do not
// have; owner-only modes protect the file as ssh and git keep their keys.
#ifndef __EMSCRIPTEN__ // the browser's files belong to the page alone
constexpr mode_t FolderMode = 0700;
#endif
// Read and write for the owner; a file needs no execute bit, whereas the folder needs it to be
// entered.
constexpr mode_t FileMode = 0600;

// Whether a mode that was too wide is news to the player or something expected at this point. A
// failed chmod is logged in both cases.
enum class Found { Quietly, Warning };

// Gives `path` `mode` when it has more, with a warning when `say` asks for one.
void Restrict(const std::filesystem::path& path, mode_t mode, Found say) {
#ifndef __EMSCRIPTEN__ // the browser's files belong to the page alone
    struct stat st {};
    // A missing path is normal here, since SQLite's companion files exist only at times, so it is
    // passed over without a word.
    if (::stat(path.c_str(), &st) != 0) return;
    // Looks for permission bits beyond `mode`: 0644 against 0600 leaves 0044, so the file is
    // changed, while 0400 leaves nothing and stays as it is.
    if ((st.st_mode & 0777 & ~mode) == 0) return;
    // The mode is masked, not set, so bits are only taken away: 0644 becomes 0600, but 0444
    // becomes 0400 and does not gain write access.
    if (::chmod(path.c_str(), (st.st_mode & mode)) != 0) {
        Log::Warning("Games service: " + path.string() +
                     " can be read by other users and its mode cannot be changed: " + std::strerror(errno));
        return;
    }
    if (say == Found::Warning)
        Log::Warning("Games service: " + path.string() + " could be read by other users; made it owner-only");
#else
    (void)path, (void)mode, (void)say;
#endif
}

// Before SQLite opens the file: the folder and the file owner-only, and a new file created
// owner-only, so no token is ever written into a readable file. Found readable with the file
// in it, that is a warning; a data folder the engine made before the service's first file
// (with the usual 0755) is simply made owner-only.
void PrepareOwnerOnly(const std::filesystem::path& file) {
#ifndef __EMSCRIPTEN__
    std::error_code ec;
    // Asked before the file is created below, since the answer decides whether a readable folder
    // is worth a warning.
    const bool fileExisted = std::filesystem::exists(file, ec);
    const std::filesystem::path folder = file.parent_path();
    if (!folder.empty()) {
        if (!std::filesystem::exists(folder, ec)) std::filesystem::create_directories(folder, ec);
        Restrict(folder, FolderMode, fileExisted ? Found::Warning : Found::Quietly);
    }
    Restrict(file, FileMode, Found::Warning);
    for (const char* companion : {"-wal", "-shm", "-journal"})
        Restrict(file.string() + companion, FileMode, Found::Warning);
    // O_EXCL makes this create a new file or do nothing: an existing one fails the call and is
    // left untouched. SQLite takes the resulting empty file for an empty database. Other failures
    // are not reported here but left to the open that follows.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, FileMode);
    if (fd >= 0) ::close(fd);
#else
    (void)file;
#endif
}

// After it opened: a fresh file made after a damaged one was moved aside, and its companions,
// owner-only too; the service's own doing, so quietly.
void KeepOwnerOnly(const std::filesystem::path& file) {
    Restrict(file, FileMode, Found::Quietly);
    for (const char* companion : {"-wal", "-shm", "-journal"})
        Restrict(file.string() + companion, FileMode, Found::Quietly);
}

} // namespace

GamesDatabase::GamesDatabase(std::filesystem::path file) : _file(std::move(file)) {}

GamesDatabase::~GamesDatabase() = default;

// Passes a result through unchanged, but drops the connection when it reports corrupt data. The
// failing call still returns its error; the next one finds _db empty and goes through Open again,
// which can move a damaged file aside. Other errors, such as a busy database, keep the connection.
template <class T>
Result<T> GamesDatabase::Checked(Result<T> result) {
    if (!result.Ok() && result.GetError().Code == ErrorCode::Corrupt) _db.reset();
    return result;
}

Result<void> GamesDatabase::Open() {
    // An open connection is reused, so calling this at the start of each operation costs nothing
    // after the first.
    if (_db) return {};
    // Must come before the open, because SQLite would otherwise create the file with the process's
    // default mode.
    PrepareOwnerOnly(_file);
    Result<OpenedDatabase> opened = SqliteDatabase::Open(_file, Schema());
    if (!opened) return opened.GetError();
    KeepOwnerOnly(_file);
    if (!opened->MovedAside.empty())
        Log::Warning("Games service data was damaged (" + opened->Damage + "); moved it aside to " +
                     opened->MovedAside.string() + " and started afresh");
    _db = std::move(opened->Db);
    return {};
}

// Runs `body` between BEGIN and COMMIT; `what` names the operation in the error text. The body
// uses _db directly and returns its errors unchecked, since they are checked here. It must not
// call another method that uses Transaction, as SQLite refuses a BEGIN inside an open transaction.
Result<void> GamesDatabase::Transaction(std::string_view what, const std::function<Result<void>()>& body) {
    if (Result<void> open = Open(); !open) return open;
    // IMMEDIATE takes the write lock at once, so another writer makes the call fail here and not
    // halfway through the body.
    if (Result<void> begin = _db->Exec("BEGIN IMMEDIATE"); !begin) return Checked(std::move(begin));
    Result<void> done = body();
    // A failed COMMIT is treated like a failed body and rolled back too.
    if (done) done = _db->Exec("COMMIT");
    if (!done) {
        // SQLite ends the transaction by itself on some errors, so there may be nothing left to
        // roll back. This has to come before Checked, which may drop the connection it uses.
        _db->RollbackIfOpen();
        // The new error keeps the code of the old one, which is what Checked looks at.
        return Checked<void>(MakeError(done.GetError().Code, done.GetError().Message + " (" + std::string(what) + ")"));
    }
    return {};
}

// Adds the profile unless the name is taken, in which case the row keeps its id and created_ms.
// Needs an open connection; both callers run it inside their transaction, so a profile is not left
// behind when their own write fails.
Result<void> GamesDatabase::EnsurePlayer(std::string_view name, int64_t atMs) {
    Result<SqliteStatement> insert =
        _db->Prepare("INSERT INTO players(name, created_ms) VALUES(?1, ?2) ON CONFLICT(name) DO NOTHING");
    if (!insert) return insert.GetError();
    insert->Bind(1, name);
    insert->Bind(2, atMs);
    return _db->Run(*insert, "add a player");
}

// An empty optional means that nobody is signed in, which is a success and not an error.
Result<std::optional<std::string>> GamesDatabase::CurrentPlayer() {
    if (Result<void> open = Open(); !open) return open.GetError();
    Result<SqliteStatement> query =
        _db->Prepare("SELECT p.name FROM current_player c JOIN players p ON p.id = c.player WHERE c.slot = 1");
    if (!query) return Checked<std::optional<std::string>>(query.GetError());
    const int rc = query->Step();
    if (rc == SQLITE_DONE) return std::optional<std::string>();
    if (rc != SQLITE_ROW) return Checked<std::optional<std::string>>(_db->ErrorFor(rc, "read the current player"));
    return std::optional<std::string>(query->ColumnText(0));
}

// Milliseconds since the epoch, but strictly rising from call to call, so that scores with equal
// points can be ordered by when they were reached. If the last stamp was 5000 and the clock reads
// 5000 again, or has been set back to 4990, the result is 5001.
int64_t GamesDatabase::Stamp() {
    const int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    _lastStampMs = std::max(now, _lastStampMs + 1);
    return _lastStampMs;
}

Result<void> GamesDatabase::SetCurrentPlayer(std::string_view name) {
    const int64_t now = Stamp();
    return Transaction("sign in", [&]() -> Result<void> {
        if (Result<void> added = EnsurePlayer(name, now); !added) return added;
        // The player's id is looked up by name in the same statement, which works because
        // EnsurePlayer has just made sure of the row. Signing in over another player updates the
        // one slot, so no sign-out is needed first.
        Result<SqliteStatement> set =
            _db->Prepare("INSERT INTO current_player(slot, player) SELECT 1, id FROM players WHERE name = ?1"
                         " ON CONFLICT(slot) DO UPDATE SET player = excluded.player");
        if (!set) return set.GetError();
        set->Bind(1, name);
        return _db->Run(*set, "set the current player");
    });
}

// Removes only the sign-in; the profile and its scores stay. With nobody signed in it deletes
// nothing and still succeeds.
Result<void> GamesDatabase::ClearCurrentPlayer() {
    return Transaction("sign out", [&]() -> Result<void> { return _db->Exec("DELETE FROM current_player"); });
}

// Keeps a player's best score per board. With 500 stored, a report of 400 or another 500 changes
// nothing and still succeeds, so the first 500 keeps its earlier time and its place among ties;
// 600 replaces both score and time.
Result<void> GamesDatabase::ReportScore(std::string_view player, std::string_view board, int64_t score) {
    const int64_t atMs = Stamp();
    return Transaction("report a score", [&]() -> Result<void> {
        // The profile may be missing if the file was started afresh during the session.
        if (Result<void> added = EnsurePlayer(player, atMs); !added) return added;
        Result<SqliteStatement> report = _db->Prepare(
            "INSERT INTO scores(board, player, score, achieved_ms) SELECT ?1, id, ?3, ?4 FROM players WHERE name = ?2"
            " ON CONFLICT(board, player) DO UPDATE SET score = excluded.score, achieved_ms = excluded.achieved_ms"
            " WHERE excluded.score > scores.score");
        if (!report) return report.GetError();
        report->Bind(1, board);
        report->Bind(2, player);
        report->Bind(3, score);
        report->Bind(4, atMs);
        return _db->Run(*report, "record the score");
    });
}

// Lists boards that hold at least one score, since names come from the scores table; a board
// nobody has scored on does not appear.
Result<std::vector<std::string>> GamesDatabase::Boards() {
    if (Result<void> open = Open(); !open) return open.GetError();
    Result<SqliteStatement> query = _db->Prepare("SELECT DISTINCT board FROM scores ORDER BY board");
    if (!query) return Checked<std::vector<std::string>>(query.GetError());
    std::vector<std::string> boards;
    int rc = SQLITE_OK;
    while ((rc = query->Step()) == SQLITE_ROW) boards.push_back(query->ColumnText(0));
    // The loop also ends on an error, so a list cut short is dropped and not returned as if it
    // were complete.
    if (rc != SQLITE_DONE) return Checked<std::vector<std::string>>(_db->ErrorFor(rc, "list the boards"));
    return boards;
}

// Fills in the top list and, for a named player, their best score and rank. Expects view.Board to
// be set and the connection open, and leaves checking its errors to Board.
Result<void> GamesDatabase::ReadBoard(BoardView& view, std::string_view player) {
    // Ranks are worked out over the whole board before LIMIT cuts it. The order by time and then
    // id settles only how equal scores are listed, not their rank.
    Result<SqliteStatement> top = _db->Prepare(
        "SELECT p.name, s.score, RANK() OVER (ORDER BY s.score DESC) FROM scores s JOIN players p ON p.id = s.player"
        " WHERE s.board = ?1 ORDER BY s.score DESC, s.achieved_ms, p.id LIMIT ?2");
    if (!top) return top.GetError();
    top->Bind(1, view.Board);
    top->Bind(2, int64_t(TopCount));
    int rc = SQLITE_OK;
    while ((rc = top->Step()) == SQLITE_ROW)
        view.Top.push_back(
            {.Name = top->ColumnText(0), .Score = top->ColumnInt64(1), .Rank = int(top->ColumnInt64(2))});
    if (rc != SQLITE_DONE) return _db->ErrorFor(rc, "read the top scores");
    // Nobody is signed in: PlayerBest and PlayerRank stay 0.
    if (player.empty()) return {};

    // The inner query ranks the whole board before the outer one picks the player. Filtering by
    // name inside would leave one row, and its rank would be 1 whatever the score. This also finds
    // a player outside the top list, say at rank 14.
    Result<SqliteStatement> mine =
        _db->Prepare("SELECT r.score, r.rank FROM (SELECT player, score, RANK() OVER (ORDER BY score DESC) AS rank"
                     " FROM scores WHERE board = ?1) r JOIN players p ON p.id = r.player WHERE p.name = ?2");
    if (!mine) return mine.GetError();
    mine->Bind(1, view.Board);
    mine->Bind(2, player);
    rc = mine->Step();
    if (rc == SQLITE_ROW) {
        view.PlayerBest = mine->ColumnInt64(0);
        view.PlayerRank = int(mine->ColumnInt64(1));
    } else if (rc != SQLITE_DONE) {
        return _db->ErrorFor(rc, "read the player's best");
    }
    return {};
}

// Fills only what this file knows: the neighbours, run ids and player ids used online keep their
// defaults. An unknown board gives an empty view and not an error.
Result<BoardView> GamesDatabase::Board(std::string_view board, std::string_view player) {
    if (Result<void> open = Open(); !open) return open.GetError();
    BoardView view{.Board = std::string(board)};
    if (Result<void> read = Checked(ReadBoard(view, player)); !read) return read.GetError();
    return view;
}

// Accounts are kept per server and name, so one name can have a different id and token on each
// server. An empty optional means there is none yet.
Result<std::optional<OnlineAccount>> GamesDatabase::FindOnlineAccount(std::string_view server, std::string_view name) {
    if (Result<void> open = Open(); !open) return open.GetError();
    Result<SqliteStatement> query =
        _db->Prepare("SELECT player_id, token FROM online_accounts WHERE server = ?1 AND name = ?2");
    if (!query) return Checked<std::optional<OnlineAccount>>(query.GetError());
    query->Bind(1, server);
    query->Bind(2, name);
    const int rc = query->Step();
    if (rc == SQLITE_DONE) return std::optional<OnlineAccount>();
    if (rc != SQLITE_ROW) return Checked<std::optional<OnlineAccount>>(_db->ErrorFor(rc, "read an online account"));
    return std::optional<OnlineAccount>(OnlineAccount{.Id = query->ColumnInt64(0), .Token = query->ColumnText(1)});
}

// A second account for the same server and name replaces the id and token together, so the two
// cannot come from different accounts.
Result<void> GamesDatabase::SetOnlineAccount(std::string_view server, std::string_view name,
                                             const OnlineAccount& account) {
    return Transaction("keep an online account", [&]() -> Result<void> {
        Result<SqliteStatement> set = _db->Prepare(
            "INSERT INTO online_accounts(server, name, player_id, token) VALUES(?1, ?2, ?3, ?4)"
            " ON CONFLICT(server, name) DO UPDATE SET player_id = excluded.player_id, token = excluded.token");
        if (!set) return set.GetError();
        set->Bind(1, server);
        set->Bind(2, name);
        set->Bind(3, account.Id);
        set->Bind(4, account.Token);
        return _db->Run(*set, "keep an online account");
    });
}

// Deletes the account row only; runs queued under that name stay in queued_runs. Forgetting an
// unknown account succeeds.
Result<void> GamesDatabase::ForgetOnlineAccount(std::string_view server, std::string_view name) {
    return Transaction("forget an online account", [&]() -> Result<void> {
        Result<SqliteStatement> drop = _db->Prepare("DELETE FROM online_accounts WHERE server = ?1 AND name = ?2");
        if (!drop) return drop.GetError();
        drop->Bind(1, server);
        drop->Bind(2, name);
        return _db->Run(*drop, "forget an online account");
    });
}

// The row's id is chosen by SQLite and run.Id is ignored. Without AUTOINCREMENT the new id is one
// above the largest present: after 1, 2 and 3, dropping 3 makes the next run 3 again. An id
// therefore names a run only while its row exists.
Result<void> GamesDatabase::QueueRun(std::string_view server, const QueuedRun& run) {
    const int64_t atMs = Stamp();
    return Transaction("queue a run", [&]() -> Result<void> {
        Result<SqliteStatement> add = _db->Prepare(
            "INSERT INTO queued_runs(server, name, board, score, replay, queued_ms) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
        if (!add) return add.GetError();
        add->Bind(1, server);
        add->Bind(2, run.Name);
        add->Bind(3, run.Board);
        add->Bind(4, run.Score);
        add->BindBlob(5, run.Replay);
        add->Bind(6, atMs);
        return _db->Run(*add, "queue a run");
    });
}

// Returns the run queued first for this server, because ids rise in the order of queuing. The row
// stays in the table, so the same run comes back until DropQueuedRun removes it.
Result<std::optional<QueuedRun>> GamesDatabase::NextQueuedRun(std::string_view server) {
    if (Result<void> open = Open(); !open) return open.GetError();
    Result<SqliteStatement> query =
        _db->Prepare("SELECT id, name, board, score, replay FROM queued_runs WHERE server = ?1 ORDER BY id LIMIT 1");
    if (!query) return Checked<std::optional<QueuedRun>>(query.GetError());
    query->Bind(1, server);
    const int rc = query->Step();
    if (rc == SQLITE_DONE) return std::optional<QueuedRun>();
    if (rc != SQLITE_ROW) return Checked<std::optional<QueuedRun>>(_db->ErrorFor(rc, "read the queued runs"));
    return std::optional<QueuedRun>(QueuedRun{.Id = query->ColumnInt64(0),
                                              .Name = query->ColumnText(1),
                                              .Board = query->ColumnText(2),
                                              .Score = query->ColumnInt64(3),
                                              .Replay = query->ColumnBlob(4)});
}

Result<int64_t> GamesDatabase::QueuedRunCount(std::string_view server) {
    if (Result<void> open = Open(); !open) return open.GetError();
    Result<SqliteStatement> query = _db->Prepare("SELECT COUNT(*) FROM queued_runs WHERE server = ?1");
    if (!query) return Checked<int64_t>(query.GetError());
    query->Bind(1, server);
    const int rc = query->Step();
    // COUNT gives one row even for an empty queue, so anything but a row is an error.
    if (rc != SQLITE_ROW) return Checked<int64_t>(_db->ErrorFor(rc, "count the queued runs"));
    return query->ColumnInt64(0);
}

// Needs no server, as ids are unique across the table. An id that is already gone deletes nothing
// and succeeds.
Result<void> GamesDatabase::DropQueuedRun(int64_t id) {
    return Transaction("drop a sent run", [&]() -> Result<void> {
        Result<SqliteStatement> drop = _db->Prepare("DELETE FROM queued_runs WHERE id = ?1");
        if (!drop) return drop.GetError();
        drop->Bind(1, id);
        return _db->Run(*drop, "drop a sent run");
    });
}

} // namespace bw
