// BoardStore: where the leaderboard server keeps players, submissions and boards.
// Two kinds: SQLite (one machine, the default) and Redis (any number of stateless
// server instances over one Redis or Redis Cluster). Every call is safe from any
// thread. A failing store (Redis away, disk full) gives Unavailable or Io, never a
// half-written submission: a submission is stored whole before it is acknowledged.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Result.h"

namespace bw::server {

struct Player {
    int64_t Id = 0;
    std::string Name{};
};

struct BoardEntry {
    int64_t Rank = 0; // 1 for the best
    int64_t PlayerId = 0;
    std::string Name{};
    int64_t Score = 0;
    int64_t Run = 0; // the submission whose replay made the score
};

enum class RunStatus { Pending, Accepted, Rejected };
const char* ToString(RunStatus status);

struct Submission {
    int64_t Id = 0;
    int64_t PlayerId = 0;
    std::string Board{};
    int64_t Claimed = 0;
    int64_t SubmittedAt = 0; // Unix seconds, server time
    RunStatus Status = RunStatus::Pending;
    std::string Reason{}; // why it was rejected
};

class BoardStore {
public:
    virtual ~BoardStore() = default;
    // A new player with the SHA-256 of their token; the name is already checked.
    virtual Result<Player> AddPlayer(const std::string& name, const std::string& tokenHash) = 0;
    // The player whose token has this hash, or nullopt.
    virtual Result<std::optional<Player>> PlayerByTokenHash(const std::string& tokenHash) = 0;
    virtual Result<std::optional<Player>> PlayerById(int64_t id) = 0;
    // Stores a pending submission with its replay durably; returns it with its id.
    virtual Result<Submission> AddSubmission(Submission submission, const std::vector<uint8_t>& replay) = 0;
    virtual Result<std::optional<Submission>> GetSubmission(int64_t id) = 0;
    virtual Result<std::optional<std::vector<uint8_t>>> GetReplay(int64_t id) = 0;
    // Every submission still pending (a restart verifies them again), oldest first.
    virtual Result<std::vector<Submission>> PendingSubmissions() = 0;
    // Records a verdict; an accepted one enters each board in boards with the player's
    // best kept (a lower score leaves the board as it is).
    virtual Result<void> Finish(const Submission& submission, RunStatus status, const std::string& reason,
                                const std::vector<std::string>& boards) = 0;
    // The first n entries of a board (best first; equal scores: the earlier first).
    virtual Result<std::vector<BoardEntry>> Top(const std::string& board, int64_t n) = 0;
    // The player's entry and up to n entries on either side, 2n + 1 in all when the board
    // has them: at the top or the bottom the window slides rather than shrinks.
    virtual Result<std::vector<BoardEntry>> Around(const std::string& board, int64_t playerId, int64_t n) = 0;
    // The player's entry on the board, or nullopt.
    virtual Result<std::optional<BoardEntry>> Best(const std::string& board, int64_t playerId) = 0;
    // Whether the store answers now (health checks).
    virtual bool Healthy() = 0;
};

// The SQLite store in file (created with its folder).
Result<std::unique_ptr<BoardStore>> OpenSqliteStore(const std::string& file);
// The Redis store at host:port; with cluster, follows MOVED and ASK redirections.
Result<std::unique_ptr<BoardStore>> OpenRedisStore(const std::string& hostPort);

} // namespace bw::server
