/*
 * Signs players in by name, stores their scores and lists the leaderboards, answering callers
 * through tasks that Pump runs later. The work on the file happens inside the call; only the
 * outcome waits in the queue, so a caller never gets its callback before its own call has
 * returned. An interactive sign-in goes from Authenticate through the prompt to OnNameAnswered,
 * then SignInAs and CompleteSignIn, whose task finally sets the player. Three counters and flags
 * guard this path: the session number against a sign-out in between, the question number against
 * stale answers, and the asking flag against a second prompt. Failures of the file pass through
 * StoreFailed.
 */
#include "platform/services/GamesService.h"

#include "platform/core/Log.h"
#include "platform/services/PlayerName.h"
#include "platform/store/SqliteDatabase.h"

#include <algorithm>
#include <fmt/format.h>

namespace bw {

GamesService::GamesService(std::filesystem::path dataFolder) : _database(std::move(dataFolder) / "games.db") {}

GamesService::~GamesService() = default;

// The qualified name matters: unqualified, the call would find this member first and recurse.
std::optional<std::string> GamesService::ValidatePlayerName(std::string_view raw, std::string* reason) {
    return bw::ValidatePlayerName(raw, reason);
}

namespace {

// What a store failure comes down to, whatever the operation that met it: the file and
// SQLite's own words, without the step ("open", "BEGIN IMMEDIATE") or the operation.
std::string CauseOf(const Error& error) {
    std::string m = error.Message;
    // A closing "(...)" goes first, as it would make the same cause look different from one
    // operation to the next.
    if (!m.empty() && m.back() == ')')
        if (size_t open = m.rfind(" ("); open != std::string::npos) m.resize(open);
    // For example "games.db: BEGIN IMMEDIATE: disk full" with code 2 becomes "2games.db: disk
    // full": the text up to the first ": " and from the last one on. With a single ": " both
    // positions are equal and the whole message stays.
    const size_t file = m.find(": ");
    const size_t detail = m.rfind(": ");
    if (file == std::string::npos) return m;
    return std::to_string(int(error.Code)) + m.substr(0, file) + m.substr(detail);
}

} // namespace

void GamesService::StoreFailed(const std::string& doing, const Error& error) const {
    // One line per cause: a full disk or a read-only folder would otherwise be reported
    // by every sign-in and every score of the session.
    if (!_reportedCauses.insert(CauseOf(error)).second) return;
    Log::Warning("Games service: " + doing + " failed: " + error.Message + "; " + SqliteDatabase::Advice(error) +
                 " (further failures for the same cause are not logged)");
}

void GamesService::Queue(std::function<void()> task) { _queue.push_back(std::move(task)); }

void GamesService::Complete(Done done, bool ok) {
    // An empty callback is allowed, so callers may pass on whatever they were given.
    Queue([done = std::move(done), ok] {
        if (done) done(ok);
    });
}

void GamesService::CompleteSignIn(std::vector<Done> waiting, std::optional<std::string> player) {
    // The session number is captured when the task is queued and compared when it runs. Queued in
    // session 0, followed by SignOut (session 1), the task leaves the player unset and answers
    // false.
    Queue([this, waiting = std::move(waiting), player = std::move(player), session = _session] {
        // A sign-out after this sign-in was started wins: the player stays signed out.
        const bool ok = player.has_value() && session == _session;
        // Set before the callbacks run, so they already see the player as signed in.
        if (ok) _player = player;
        // A callback may destroy the service, so nothing of it is touched from here on.
        for (const Done& done : waiting)
            if (done) done(ok);
    });
}

void GamesService::Activate() {
    _activated = true;
    // A file that cannot be opened now is reported by the operations that need it.
    (void)_database.Open();
}

// Tries the cheapest source first: the player already signed in, then the profile the file
// remembers, then a new name. Only the last step differs between silent and interactive, and a
// silent call never reaches the prompt or the automatic name.
void GamesService::Authenticate(bool silent, Done done) {
    if (_player) {
        Complete(std::move(done), true);
        return;
    }
    Result<std::optional<std::string>> current = _database.CurrentPlayer();
    if (!current) {
        StoreFailed(silent ? "silent sign-in" : "interactive sign-in", current.GetError());
        Complete(std::move(done), false);
        return;
    }
    if (*current) {
        CompleteSignIn({std::move(done)}, **current);
        return;
    }
    // No profile yet: the ordinary first launch, not worth a log line when silent.
    if (silent) {
        Complete(std::move(done), false);
        return;
    }
    // One question serves several callers: later interactive sign-ins join the list and share its
    // answer.
    if (_asking) {
        _waitingForName.push_back(std::move(done));
        return;
    }
    if (!_autoName.empty()) {
        SignInAs(_autoName, {std::move(done)});
        return;
    }
    if (!_prompt) {
        Log::Warning("Games service: interactive sign-in failed: there is no sign-in prompt and no player name set");
        Complete(std::move(done), false);
        return;
    }
    _asking = true;
    _waitingForName.push_back(std::move(done));
    AskForName();
}

void GamesService::AskForName() {
    // Each question gets its own number, and an accepted answer advances the counter again. The
    // first question is 1; its answer moves the counter to 2, so a repeated answer 1 is ignored,
    // and a renewed question is 3.
    const uint64_t ask = ++_askId;
    _prompt->AskName([this, alive = std::weak_ptr<char>(_lifetime), ask](std::optional<std::string> answer) {
        // The prompt may outlive the service, so this test must come before any use of a member.
        if (alive.expired()) return;
        OnNameAnswered(ask, std::move(answer));
    });
}

void GamesService::OnNameAnswered(uint64_t ask, std::optional<std::string> answer) {
    // A second answer to the same question, or one to a question no longer open.
    if (!_asking || ask != _askId) return;
    ++_askId;
    // Captures only the service pointer, because a copy of it goes into the queued task below and
    // runs after this call has returned.
    auto fail = [this] {
        _asking = false;
        std::vector<Done> waiting = std::move(_waitingForName);
        _waitingForName.clear();
        CompleteSignIn(std::move(waiting), std::nullopt);
    };
    if (!answer) {
        Log::Info("Games service: sign-in cancelled");
        fail();
        return;
    }
    std::string reason;
    const std::optional<std::string> name = bw::ValidatePlayerName(*answer, &reason);
    if (!name) {
        // The asking flag stays set after a refusal, so the waiting callers keep their place and
        // new ones join them until the question is asked again. The prompt is tested each time
        // because it can be replaced by null meanwhile.
        if (_prompt) _prompt->NameRefused(reason);
        // Asked again next frame, so a prompt that answers at once cannot recurse without end.
        Queue([this, fail] {
            if (!_asking) return;
            if (_prompt) {
                AskForName();
                return;
            }
            Log::Warning("Games service: interactive sign-in failed: the sign-in prompt was removed");
            fail();
        });
        return;
    }
    _asking = false;
    std::vector<Done> waiting = std::move(_waitingForName);
    _waitingForName.clear();
    SignInAs(*name, std::move(waiting));
}

// The profile is written before success is queued. If the file fails, everyone waiting gets false
// and the player stays unset.
void GamesService::SignInAs(const std::string& name, std::vector<Done> waiting) {
    if (Result<void> set = _database.SetCurrentPlayer(name); !set) {
        StoreFailed("sign-in", set.GetError());
        CompleteSignIn(std::move(waiting), std::nullopt);
        return;
    }
    CompleteSignIn(std::move(waiting), name);
}

void GamesService::SignOut() {
    // Makes sign-ins already queued fail when their task runs. This and the reset come before the
    // file is touched, so the player is signed out here even when clearing the stored profile
    // fails.
    ++_session;
    _player.reset();
    if (Result<void> cleared = _database.ClearCurrentPlayer(); !cleared)
        StoreFailed("saving the sign-out", cleared.GetError());
}

void GamesService::ReportScore(int64_t score, std::string board, Done done) {
    if (!_player) {
        Log::Warning("Games service: score not reported: no player is signed in");
        Complete(std::move(done), false);
        return;
    }
    if (board.empty()) {
        Log::Warning("Games service: score not reported: the board id is empty");
        Complete(std::move(done), false);
        return;
    }
    // The local best is stored with or without a server, since these scores are what the
    // leaderboards show when the server is away.
    if (Result<void> reported = _database.ReportScore(*_player, board, score); !reported) {
        StoreFailed("reporting a score to board \"" + board + "\"", reported.GetError());
        Complete(std::move(done), false);
        return;
    }
    if (_online) {
        // Confirmed once the run and its replay wait safely in games.db (OfferRunReplay).
        _pendingReports.push_back({.Board = std::move(board), .Score = score, .Callback = std::move(done)});
        return;
    }
    Complete(std::move(done), true);
}

std::vector<BoardView> GamesService::Leaderboards() const {
    Result<std::vector<std::string>> stored = _database.Boards();
    if (!stored) {
        StoreFailed("reading the leaderboards", stored.GetError());
        return {};
    }
    std::vector<std::string> ids = std::move(stored.Value());
    // Registered boards may also hold scores, and unique removes only neighbours, so the list is
    // sorted first: stored a, c and registered c, b give a, b, c.
    ids.insert(ids.end(), _registeredBoards.begin(), _registeredBoards.end());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());

    std::vector<BoardView> boards;
    for (const std::string& id : ids) {
        // Signed out, the empty name asks for the board without a personal best. One board that
        // cannot be read empties the whole result, so callers never get a partial list.
        Result<BoardView> board = _database.Board(id, _player.value_or(std::string()));
        if (!board) {
            StoreFailed("reading the leaderboards", board.GetError());
            return {};
        }
        boards.push_back(std::move(board.Value()));
    }
    return boards;
}

void GamesService::ShowLeaderboards() {
    std::vector<BoardView> boards = Leaderboards();
    if (_online) {
        ShowOnlineBoards(std::move(boards));
        return;
    }
    if (_screen) {
        _screen->Show(std::move(boards), _currentBoard);
        return;
    }
    if (boards.empty()) Log::Info("Leaderboards: no scores yet");
    for (const BoardView& board : boards) {
        std::string line = "Leaderboard " + board.Board + ":";
        for (const BoardView::Entry& entry : board.Top)
            line += fmt::format(" {}. {} {};", entry.Rank, entry.Name, entry.Score);
        if (board.Top.empty()) line += " no scores yet;";
        // Rank 0 means the player has no score on this board.
        if (board.PlayerRank > 0)
            line +=
                " your best " + std::to_string(board.PlayerBest) + " (rank " + std::to_string(board.PlayerRank) + ")";
        Log::Info(line);
    }
}

void GamesService::Pump() {
    // A callback that pumps again must not run the next frame's work early.
    if (_pumping) return;
    // Swapping leaves the member queue empty for tasks added meanwhile. It also keeps the running
    // task in a local, so its captures survive if a callback destroys the service.
    std::vector<std::function<void()>> tasks;
    tasks.swap(_queue);
    const std::weak_ptr<char> alive = _lifetime;
    _pumping = true;
    for (std::function<void()>& task : tasks) {
        task();
        // Returns without clearing the pumping flag, which is gone along with the service.
        if (alive.expired()) return; // a callback destroyed the service
    }
    // Tested after the tasks, as one of them may set or remove the server. Reports are expired
    // before the next send, and at most one request starts per pump.
    if (_online) {
        _online->Pump();
        if (alive.expired()) return;
        ExpireReports();
        SendQueued();
    }
    _pumping = false;
}

void GamesService::RegisterBoard(std::string board) {
    if (board.empty() ||
        std::find(_registeredBoards.begin(), _registeredBoards.end(), board) != _registeredBoards.end())
        return;
    _registeredBoards.push_back(std::move(board));
}

void GamesService::SetAutoName(std::string name) {
    // Cleared first, so a refused name leaves no automatic name rather than the previous one.
    _autoName.clear();
    if (name.empty()) return;
    std::string reason;
    if (std::optional<std::string> valid = bw::ValidatePlayerName(name, &reason)) {
        _autoName = std::move(*valid);
        return;
    }
    Log::Warning("Games service: automatic player name refused: " + reason);
}

void GamesService::SetSignInPrompt(std::shared_ptr<SignInPrompt> prompt) { _prompt = std::move(prompt); }

void GamesService::SetLeaderboardScreen(std::shared_ptr<LeaderboardScreen> screen) { _screen = std::move(screen); }

} // namespace bw
