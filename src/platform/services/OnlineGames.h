// OnlineGames: the leaderboard server (bladewheel-server) as the games service reaches it.
// One worker thread sends the requests in the order they were made, through an
// HttpTransport (libcurl on the desktop); each answer is parsed there and handed back on
// the game thread by Pump (called from the games service's own pump, once a frame),
// never inside the call that made the request. Destroying it aborts the request in
// flight and drops the answers not yet delivered.
//
// Owned by the games service; used on the game thread only (the worker is internal).
#pragma once

#include "platform/net/HttpTransport.h"
#include "platform/services/BoardView.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace bw {

struct OnlineGamesDef {
    std::string Server{};                       // base URL, "http://127.0.0.1:8787" (no trailing slash needed)
    std::unique_ptr<HttpTransport> Transport{}; // null: MakeCurlTransport()
    double TimeoutSeconds = 10;                 // per request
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
        int Status = 0;         // the HTTP status (0: no answer)
        int RetryAfter = 0;     // seconds the server asked to wait (0: none)
        std::string Reason{};   // the server's error code, or the transport's words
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
    struct Job {
        std::function<std::function<void()>(HttpTransport&)> Run; // worker: does the exchange, returns the delivery
    };
    void Post(std::function<std::function<void()>(HttpTransport&)> run);
    void Work();
    HttpResponse Send(HttpTransport& transport, std::string method, const std::string& path, std::string body,
                      const std::string& token);

    std::string _server;
    bool _validServer = false;
    double _timeout = 10;
    std::unique_ptr<HttpTransport> _transport;
    size_t _pending = 0;

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    std::vector<std::function<void()>> _done;
    bool _stopping = false;
    std::thread _worker;
};

// Classifies an HTTP answer (status and the server's JSON error body).
OnlineGames::Answer ClassifyAnswer(const HttpResponse& response);

} // namespace bw
