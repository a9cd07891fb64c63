// The games service's online half: accounts, the queue of runs, the server's boards.
#include "platform/services/GamesService.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <fmt/format.h>

namespace bw {
namespace {

// The shortest and longest wait between tries. The longest also applies after a file error or a
// refused name, which an immediate retry would hardly cure.
constexpr std::chrono::seconds FirstRetry{2};
constexpr std::chrono::seconds LastRetry{60};

} // namespace

void GamesService::SetOnline(std::unique_ptr<OnlineGames> online) {
    _online = std::move(online);
    // Counts as online before anything was exchanged, so the first failure is logged as a change
    // and a signed-in player can be registered without a run waiting.
    _connection = _online ? Connection::Online : Connection::Local;
    _sending = false;
    // The zero time point lies in the past for the clock, so the next pump may send at once.
    _retryAt = {};
    _retryDelay = FirstRetry;
    // Reports waiting for a replay can only complete as the service they were made to.
    for (PendingReport& report : _pendingReports) Complete(std::move(report.Callback), false);
    _pendingReports.clear();
    if (_online) Log::Info("Games service: leaderboards on " + _online->Server());
}

GamesService::Connection GamesService::GetConnection() const { return _online ? _connection : Connection::Local; }

// Takes the state of the connection from the answer to any request, board and replay fetches
// included. A refusal or an unknown token still proves that the server is reachable, so only
// Offline starts a wait.
void GamesService::OnAnswer(const OnlineGames::Answer& answer) {
    using Outcome = OnlineGames::Outcome;
    if (answer.Kind == Outcome::Offline) {
        // Logged on the change only, not for each failed try.
        if (_connection != Connection::Offline)
            Log::Warning("Games service: the server cannot be reached (" + answer.Reason +
                         "); runs wait in games.db and go when it is back");
        _connection = Connection::Offline;
        // Successive failures wait 2, 4, 8, 16, 32 and then 60 seconds. The server may ask for a
        // longer wait, but never beyond the limit: with 4 seconds due, a request for 20 gives 20
        // and one for 90 gives 60.
        const auto wait = std::max(_retryDelay, std::chrono::seconds(answer.RetryAfter));
        _retryAt = std::chrono::steady_clock::now() + std::min(wait, LastRetry);
        _retryDelay = std::min(_retryDelay * 2, LastRetry);
        return;
    }
    if (_connection == Connection::Offline) Log::Info("Games service: the server is reachable again");
    _connection = Connection::Online;
    _retryDelay = FirstRetry;
}

void GamesService::OfferRunReplay(const std::string& board, int64_t score, std::vector<uint8_t> replay) {
    if (!_online) return;
    // Board and score are all that ties a replay to its report; of two equal reports the older one
    // is taken.
    auto match = std::find_if(_pendingReports.begin(), _pendingReports.end(),
                              [&](const PendingReport& r) { return r.Board == board && r.Score == score; });
    if (match == _pendingReports.end()) return; // a run whose score was not reported
    // Taken off the list before the file is written, so the report is completed once, here, and
    // cannot expire as well.
    PendingReport report = std::move(*match);
    _pendingReports.erase(match);
    const std::string name = _player.value_or(std::string());
    Result<void> queued = _database.QueueRun(
        _online->Server(), QueuedRun{.Name = name, .Board = board, .Score = score, .Replay = std::move(replay)});
    if (!queued) {
        StoreFailed("queueing a run for the server", queued.GetError());
        Complete(std::move(report.Callback), false);
        return;
    }
    Complete(std::move(report.Callback), true);
}

void GamesService::ExpireReports() {
    for (auto it = _pendingReports.begin(); it != _pendingReports.end();) {
        // A report starts at 2: the first pump after it lowers this to 1, the second to 0, which
        // fails it. The replay must be offered before that second pass.
        if (--it->PumpsLeft > 0) {
            ++it;
            continue;
        }
        Log::Warning("Games service: score " + std::to_string(it->Score) + " on board \"" + it->Board +
                     "\" not sent: the run has no replay to go with it");
        // Only queues the callback, so no caller can change the list while it is being walked.
        Complete(std::move(it->Callback), false);
        it = _pendingReports.erase(it);
    }
}

int64_t GamesService::QueuedRuns() const {
    if (!_online) return 0;
    Result<int64_t> count = _database.QueuedRunCount(_online->Server());
    return count ? *count : 0;
}

// Takes one step per call and lets the state in the file decide which. A new player's first run
// needs several: register, keep the account when the answer comes, submit in a later pump, and
// drop the run once that is answered. Only one such request is under way at a time, which keeps
// the queue in order.
void GamesService::SendQueued() {
    if (!_online || _sending || std::chrono::steady_clock::now() < _retryAt) return;
    const std::string& server = _online->Server();
    Result<std::optional<QueuedRun>> next = _database.NextQueuedRun(server);
    if (!next) {
        StoreFailed("reading the runs queued for the server", next.GetError());
        // Without this wait a failing file would be read again every frame.
        _retryAt = std::chrono::steady_clock::now() + LastRetry;
        return;
    }
    // The player who played the run needs an account; so does a signed-in player with no run
    // waiting, to find their rank on the server's boards.
    const std::string name = *next ? (*next)->Name : _player.value_or(std::string());
    // No run waits and nobody is signed in.
    if (name.empty()) return;
    Result<std::optional<OnlineAccount>> account = _database.FindOnlineAccount(server, name);
    if (!account) {
        StoreFailed("reading an online account", account.GetError());
        _retryAt = std::chrono::steady_clock::now() + LastRetry;
        return;
    }
    const std::weak_ptr<char> alive = _lifetime;
    if (!*account) {
        if (!*next && _connection == Connection::Offline) return; // nothing to send: wait for a reason to try
        // Set before the request, because the callback clears it; set afterwards, it would stay on
        // if the answer came during the call.
        _sending = true;
        _online->Register(name, [this, alive, name, server](OnlineGames::Answer a, OnlineGames::Account got) {
            if (alive.expired()) return;
            _sending = false;
            OnAnswer(a);
            if (a.Kind == OnlineGames::Outcome::Ok) {
                if (Result<void> kept = _database.SetOnlineAccount(server, name, {.Id = got.Id, .Token = got.Token});
                    !kept)
                    StoreFailed("keeping the online account", kept.GetError());
                else Log::Info("Games service: " + name + " has an account on the server");
            } else if (a.Kind == OnlineGames::Outcome::Refused) {
                Log::Warning("Games service: the server refused the player name \"" + name + "\" (" + a.Reason + ")");
                // No account was kept, so the next pump would otherwise send the same refused name
                // again.
                _retryAt = std::chrono::steady_clock::now() + LastRetry;
            }
        });
        return;
    }
    if (!*next) return;
    QueuedRun run = std::move(**next);
    _sending = true;
    // Copied out because the run is a local and will be gone when the answer arrives; the id then
    // finds it in the queue.
    const int64_t id = run.Id;
    const std::string board = run.Board;
    const int64_t score = run.Score;
    _online->Submit((*account)->Token, run.Board, run.Score, std::move(run.Replay),
                    [this, alive, id, name, board, score, server](OnlineGames::Answer a, int64_t serverRun) {
                        if (alive.expired()) return;
                        _sending = false;
                        OnAnswer(a);
                        // Outcomes that break out of the switch are final and drop the run below.
                        // Those that return leave it at the head of the queue for another try.
                        switch (a.Kind) {
                        case OnlineGames::Outcome::Ok:
                            Log::Info("Games service: score " + std::to_string(score) + " on board \"" + board +
                                      "\" sent to the server (run " + std::to_string(serverRun) + ")");
                            break;
                        case OnlineGames::Outcome::Refused:
                            // The server will never take this one (a damaged replay, an unknown board): kept out
                            // of the queue so the runs after it can go.
                            Log::Warning("Games service: the server refused the run with score " +
                                         std::to_string(score) + " on board \"" + board + "\" (" + a.Reason + ")");
                            break;
                        case OnlineGames::Outcome::Unauthorized:
                            // The server no longer knows the token (a new server): a new account, then again.
                            Log::Warning("Games service: the server does not know " + name +
                                         "'s account; registering again");
                            if (Result<void> forgot = _database.ForgetOnlineAccount(server, name); !forgot)
                                StoreFailed("forgetting an online account", forgot.GetError());
                            // The run stays queued: the next step finds no account, registers the
                            // name and then submits the same run with the new token.
                            return;
                        case OnlineGames::Outcome::Offline: return;
                        }
                        // Dropped only after the server has answered, so if the game ends earlier
                        // the run is still in the file for the next session.
                        if (Result<void> dropped = _database.DropQueuedRun(id); !dropped)
                            StoreFailed("taking a sent run out of the queue", dropped.GetError());
                    });
}

// Starts from this device's boards, all marked offline, and replaces each one the server delivers.
// If the second of three fetches fails, the first and third show the server's scores and the
// second keeps the local ones with its mark.
void GamesService::ShowOnlineBoards(std::vector<BoardView> local) {
    // Offline right now: a fresh try, so opening the screen is also how a player retries.
    if (_connection == Connection::Offline) _retryAt = {};
    // Stays 0 when nobody is signed in or no account can be read; the boards are fetched all the
    // same.
    int64_t playerId = 0;
    if (_player)
        if (Result<std::optional<OnlineAccount>> account = _database.FindOnlineAccount(_online->Server(), *_player);
            account && *account)
            playerId = (*account)->Id;
    struct Gather {
        std::vector<BoardView> Boards;
        size_t Left = 0;
    };
    // Shared by the callbacks, which run after this function has returned; the last one to finish
    // releases it.
    auto gather = std::make_shared<Gather>(Gather{.Boards = std::move(local)});
    for (BoardView& board : gather->Boards) board.Offline = true;
    gather->Left = gather->Boards.size();
    const std::weak_ptr<char> alive = _lifetime;
    auto show = [this, gather] {
        if (_screen) {
            _screen->Show(std::move(gather->Boards), _currentBoard);
            return;
        }
        for (const BoardView& board : gather->Boards) {
            std::string line = "Leaderboard " + board.Board + (board.Offline ? " (offline):" : ":");
            for (const BoardView::Entry& entry : board.Top)
                line += fmt::format(" {}. {} {};", entry.Rank, entry.Name, entry.Score);
            if (board.Top.empty()) line += " no scores yet;";
            if (board.PlayerRank > 0)
                line += " your best " + std::to_string(board.PlayerBest) + " (rank " +
                        std::to_string(board.PlayerRank) + ")";
            Log::Info(line);
        }
    };
    // With no board to fetch no answer would ever trigger the display, so it is queued directly.
    if (gather->Boards.empty()) {
        Queue(show);
        return;
    }
    for (size_t i = 0; i < gather->Boards.size(); ++i) {
        _online->FetchBoard(gather->Boards[i].Board, playerId,
                            [this, alive, gather, i, show](OnlineGames::Answer a, BoardView view) {
                                if (alive.expired()) return;
                                OnAnswer(a);
                                // Each answer goes into its own slot, so the boards keep their id
                                // order however the answers arrive.
                                if (a.Kind == OnlineGames::Outcome::Ok) gather->Boards[i] = std::move(view);
                                // Failed fetches count too. The screen therefore opens once, after
                                // the last answer, and only then are the boards moved out.
                                if (--gather->Left == 0) show();
                            });
    }
}

void GamesService::FetchReplay(int64_t run, std::function<void(std::optional<std::vector<uint8_t>>)> done) {
    // Nothing can be fetched, but the caller still gets its answer from a later pump, as with a
    // real fetch.
    if (!_online || run <= 0) {
        Queue([done = std::move(done)] {
            if (done) done(std::nullopt);
        });
        return;
    }
    const std::weak_ptr<char> alive = _lifetime;
    _online->FetchReplay(run, [this, alive, done = std::move(done)](OnlineGames::Answer a, std::vector<uint8_t> bytes) {
        if (alive.expired()) return;
        // Comes before the caller's callback, which may destroy the service.
        OnAnswer(a);
        if (!done) return;
        if (a.Kind == OnlineGames::Outcome::Ok) done(std::move(bytes));
        else done(std::nullopt);
    });
}

} // namespace bw
