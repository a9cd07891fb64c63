// Api: the leaderboard server's HTTP API, apart from the transport. Versioned paths
// under /v1, JSON bodies, JSON errors {"error": {"code", "message"}} with stable codes.
//   POST /v1/players                      register: {"name"} -> {"id", "name", "token"} (201)
//   GET  /v1/players/me                   the token's player
//   POST /v1/runs                         submit: {"board", "score", "replay" (base64)} -> 202 {"id", "status"}
//   GET  /v1/runs/{id}                    a submission's status (pending, accepted, rejected + reason)
//   GET  /v1/runs/{id}/replay             the replay file
//   GET  /v1/boards/{board}/top?n=N       the first N (1-100, default 10)
//   GET  /v1/boards/{board}/around/{player}?n=K   the player and K on either side (0-25, default 2)
//   GET  /v1/boards/{board}/players/{player}      the player's best and rank
//   GET  /healthz, GET /metrics
// Tokens are Bearer tokens; only their SHA-256 is stored and nothing logs them.
// Weekly boards: an accepted run also enters "{board}.{ISO year}w{ISO week}".
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "server/BoardStore.h"
#include "server/Metrics.h"
#include "server/RateLimiter.h"
#include "server/Verifier.h"

namespace bw::server {

struct HttpRequest {
    std::string Method{};
    std::string Target{}; // path and query
    std::string Body{};
    std::string Authorization{}; // the header's value
    std::string Address{};       // the peer's address
    std::string Origin{};        // the Origin header (a browser's page; empty: none)
};

struct HttpResponse {
    int Status = 200;
    std::string ContentType = "application/json";
    std::string Body{};
    int RetryAfter = 0;                                         // seconds; 0: no header
    std::vector<std::pair<std::string, std::string>> Headers{}; // more headers (name, value)
};

struct ApiDef {
    size_t MaxReplayBytes = 512 * 1024;
    double AddressRate = 200, AddressBurst = 400; // requests a second per address (0: no limit)
    double TokenRate = 2, TokenBurst = 10;        // submissions a second per token
};

class Api {
public:
    Api(ApiDef def, BoardStore& store, Verifier& verifier, Metrics& metrics);
    HttpResponse Handle(const HttpRequest& request);
    // A worker's verdict on a submission: decides and records it.
    void OnVerdict(const VerifyJob& job, const Verdict& verdict);
    // Queues every submission left pending (start-up).
    void ResumePending();

    // The weekly board of board for a Unix time: "board.2026w52".
    static std::string WeeklyBoard(const std::string& board, int64_t unixSeconds);

private:
    ApiDef _def;
    BoardStore& _store;
    Verifier& _verifier;
    Metrics& _metrics;
    RateLimiter _byAddress;
    RateLimiter _byToken;

    HttpResponse Route(const HttpRequest& request, std::string& route);
    HttpResponse Register(const HttpRequest& request);
    HttpResponse Me(const HttpRequest& request);
    HttpResponse Submit(const HttpRequest& request);
    HttpResponse RunStatusOf(int64_t id);
    HttpResponse ReplayOf(int64_t id);
    HttpResponse Top(const std::string& board, const std::string& query);
    HttpResponse Around(const std::string& board, int64_t player, const std::string& query);
    HttpResponse BestOf(const std::string& board, int64_t player);
    Result<std::optional<Player>> Authenticate(const HttpRequest& request);
};

} // namespace bw::server
