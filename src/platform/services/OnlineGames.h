// OnlineGames: the leaderboard server (bladewheel-server) as the games service reaches it.
// Requests go through an AsyncHttpTransport (libcurl on a worker thread on the desktop,
// the page's fetch in the browser), so the game thread never waits; each answer is parsed
// and handed back on the game thread by Pump (called from the games service's own pump,
// once a frame), never inside the call that made the request. An exchange of two requests
// (a board's top and the player's neighbours) takes a pump for each. Destroying it
// aborts the requests in flight and drops the answers not yet delivered.
//
// Owned by the games service; used on the game thread only.
#pragma once

#include "platform/net/AsyncHttpTransport.h"
#include "platform/services/BoardView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bw {

struct OnlineGamesDef {
    std::string Server{};                        // base URL, "http://127.0.0.1:8787" (no trailing slash needed)
    std::unique_ptr<AsyncHttpTransport> Async{}; // the network (null: Transport, else MakeDefaultTransport())
    std::unique_ptr<HttpTransport> Transport{};  // a blocking transport, run on a worker (tests)
    double TimeoutSeconds = 10;                  // per request
};

class OnlineGames {
public:
    // How a request ended, as far as the caller needs to know.
    enum class Outcome {
        Ok,           // the server took it (2xx)
        Offline,      // no answer, a busy or failing server (5xx, 429): try again later
        Unauthorized, // the token is not (or no longer) known to the server
        Refused,      // the server will never take it (another 4xx); Reason says why
    };
    struct Answer {
        Outcome Kind = Outcome::Offline;
        int Status = 0;       // the HTTP status (0: no answer)
        int RetryAfter = 0;   // seconds the server asked to wait (0: none)
        std::string Reason{}; // the server's error code, or the transport's words
    };
    struct Account {
        int64_t Id = 0;
        std::string Name{};
        std::string Token{}; // the secret, returned once by the server
    };

    // A client of `def.Server`. A URL that is not http:// or https:// makes every request
    // fail as Refused (logged once).
    explicit OnlineGames(OnlineGamesDef def);
    ~OnlineGames();
    OnlineGames(const OnlineGames&) = delete;
    OnlineGames& operator=(const OnlineGames&) = delete;

    // The server's base URL as configured.
    const std::string& Server() const { return _server; }

    // Registers `name` as a new player; the account comes with Ok.
    void Register(std::string name, std::function<void(Answer, Account)> done);
    // Sends a run (its replay file) to `board` with the claimed score; the server's run id comes with Ok.
    void Submit(std::string token, std::string board, int64_t score, std::vector<uint8_t> replay,
                std::function<void(Answer, int64_t run)> done);
    // The top ten of `board` and, for a player id above 0, their rank with two neighbours on
    // either side (Around; empty when they have no score there).
    void FetchBoard(std::string board, int64_t player, std::function<void(Answer, BoardView)> done);
    // The replay file of a run on the server.
    void FetchReplay(int64_t run, std::function<void(Answer, std::vector<uint8_t>)> done);

    // Delivers the answers that arrived before this call. Game thread, once a frame.
    void Pump();
    // Requests made and not yet delivered.
    size_t Pending() const { return _pending; }

private:
    // Sends one request; `done` gets the answer in a later Pump (at once queued for the
    // next Pump when the server's URL is not usable).
    void Send(std::string method, const std::string& path, std::string body, const std::string& token,
              std::function<void(HttpResponse)> done);

    std::string _server;
    bool _validServer = false;
    double _timeout = 10;
    size_t _pending = 0;
    std::vector<std::function<void()>> _refused;    // answers for a bad URL, delivered by the next Pump
    std::unique_ptr<AsyncHttpTransport> _transport; // last: destroyed first, with the answers it holds
};

// Classifies an HTTP answer (status and the server's JSON error body).
OnlineGames::Answer ClassifyAnswer(const HttpResponse& response);

} // namespace bw
