// GamesDatabase: the games service's file, games.db: player profiles, the profile that
// signs in silently, each player's best score per board and, for the online service,
// the server accounts of the profiles and the runs waiting to be sent. A file of the
// first version is upgraded in place. Opened on first use;
// a damaged file is moved aside (logged once) and a fresh one started. Failures come back
// as Result errors naming the file; after damage is found the file is closed, so the next
// use checks it again. Used only by GamesService, on the game thread.
#pragma once

#include "platform/core/Result.h"
#include "platform/services/BoardView.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bw {

class SqliteDatabase;

// A profile's account on a leaderboard server. The token is the player's secret there.
struct OnlineAccount {
    int64_t Id = 0;
    std::string Token{};
};

// A run waiting to go to a server: who played it, its board and score, its replay file.
struct QueuedRun {
    int64_t Id = 0; // its place in the queue (set by the file)
    std::string Name{};
    std::string Board{};
    int64_t Score = 0;
    std::vector<uint8_t> Replay{};
};

class GamesDatabase {
public:
    explicit GamesDatabase(std::filesystem::path file);
    ~GamesDatabase();
    GamesDatabase(const GamesDatabase&) = delete;
    GamesDatabase& operator=(const GamesDatabase&) = delete;

    // Opens the file when it is not open yet. Errors: Io (cannot create or open it).
    Result<void> Open();
    // The name of the profile that signs in silently, if there is one.
    Result<std::optional<std::string>> CurrentPlayer();
    // Makes `name` the profile that signs in silently, creating it when new.
    Result<void> SetCurrentPlayer(std::string_view name);
    // Forgets which profile signs in silently (the profiles and scores stay).
    Result<void> ClearCurrentPlayer();
    // Records `score` for `player` on `board` when it beats the player's best there.
    // Equal scores rank in the order they were reached.
    Result<void> ReportScore(std::string_view player, std::string_view board, int64_t score);
    // Every board that holds a score, in id order.
    Result<std::vector<std::string>> Boards();
    // The top ten of `board`, with `player`'s best and rank (none for an empty name).
    Result<BoardView> Board(std::string_view board, std::string_view player);

    // The account of profile `name` on `server`, if it has one.
    Result<std::optional<OnlineAccount>> FindOnlineAccount(std::string_view server, std::string_view name);
    // Keeps (or replaces) the account of profile `name` on `server`.
    Result<void> SetOnlineAccount(std::string_view server, std::string_view name, const OnlineAccount& account);
    // Forgets it (the server no longer knows its token).
    Result<void> ForgetOnlineAccount(std::string_view server, std::string_view name);
    // Adds `run` at the end of `server`'s queue, durably.
    Result<void> QueueRun(std::string_view server, const QueuedRun& run);
    // The oldest run in `server`'s queue, if any.
    Result<std::optional<QueuedRun>> NextQueuedRun(std::string_view server);
    // How many runs wait for `server`.
    Result<int64_t> QueuedRunCount(std::string_view server);
    // Takes a run out of its queue (sent, or refused for good).
    Result<void> DropQueuedRun(int64_t id);

    const std::filesystem::path& File() const { return _file; }

private:
    // Closes the file after damage was found, so the next Open checks it again.
    template <class T>
    Result<T> Checked(Result<T> result);
    // Runs `body` under the write lock; commits when it succeeds, rolls back otherwise.
    Result<void> Transaction(std::string_view what, const std::function<Result<void>()>& body);
    Result<void> EnsurePlayer(std::string_view name, int64_t atMs);
    Result<void> ReadBoard(BoardView& view, std::string_view player);
    // Milliseconds since 1970, made strictly increasing within the process so that two
    // scores reached in the same millisecond still keep their order.
    int64_t Stamp();

    std::filesystem::path _file;
    std::unique_ptr<SqliteDatabase> _db;
    int64_t _lastStampMs = 0;
};

} // namespace bw
