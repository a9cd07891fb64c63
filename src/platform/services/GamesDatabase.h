// GamesDatabase: the local games service's file, games.db: player profiles, the profile
// that signs in silently, and each player's best score per board. Opened on first use;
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

    const std::filesystem::path& File() const { return _file; }

  private:
    // Closes the file after damage was found, so the next Open checks it again.
    template <class T> Result<T> Checked(Result<T> result);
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
