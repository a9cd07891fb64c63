// GamesService: the platform's games service as the game sees it: sign-in, score reports
// and the leaderboards screen. Player profiles and each player's best per board live in
// games.db in the data folder (GamesDatabase). By default it is local; SetOnline adds a
// leaderboard server (OnlineGames): a signed-in profile gets an account there (its token
// kept in games.db), every reported score goes there with the replay of its run, queued
// in games.db first and sent whenever the server can be reached (a failing or missing
// network never loses one), and the leaderboards screen shows the server's boards, or
// this device's marked offline when the server cannot be reached.
//
// Every completion callback runs on the game thread from Pump(), which the engine calls
// once a frame, never inside the call that started the work; a state change that a
// completion reports (signed in) becomes visible when that completion runs. Pump runs only
// what was queued before it started, so work queued by a callback waits for the next frame.
// Pending callbacks are dropped if the service is destroyed.
//
// Owns its database; shares the sign-in prompt and the leaderboards screen with the user
// interface, which installs them. Not thread-safe: the game thread owns it.
#pragma once

#include "platform/services/BoardView.h"
#include "platform/services/GamesDatabase.h"
#include "platform/services/LeaderboardScreen.h"
#include "platform/services/OnlineGames.h"
#include "platform/services/SignInPrompt.h"

#include <chrono>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace bw {

class GamesService {
public:
    // A service keeping its file at `dataFolder`/games.db (opened on first use).
    explicit GamesService(std::filesystem::path dataFolder);
    ~GamesService();
    GamesService(const GamesService&) = delete;
    GamesService& operator=(const GamesService&) = delete;

    // The cleaned-up name, or std::nullopt with a sentence for the player in `reason`
    // (see PlayerName.h for the rule).
    static std::optional<std::string> ValidatePlayerName(std::string_view raw, std::string* reason);

    // Makes the service the game's social platform (and opens its file).
    void Activate();
    // Whether Activate has run.
    bool Activated() const { return _activated; }
    // Whether a player is signed in (the engine's social layer's view).
    bool LocalPlayerSignedIn() const { return _player.has_value(); }
    // Whether a player is signed in (the games service's own view).
    bool IsAuthenticated() const { return _player.has_value(); }
    // Signs in. Silent: succeeds exactly when a profile has signed in before on this
    // installation. Interactive: signs in that profile, or else asks for a name (the
    // auto name when set, otherwise the prompt; without either it fails). `done` gets
    // true on success, false on failure or cancel, in a later Pump.
    void Authenticate(bool silent, std::function<void(bool)> done);
    // Reports `score` to `board` for the signed-in player; their best per board is kept
    // (a higher score replaces it). `done` gets true once stored, false when signed out,
    // for an empty board id or a failing file, in a later Pump.
    void ReportScore(int64_t score, std::string board, std::function<void(bool)> done);
    // Opens the leaderboards screen with Leaderboards(), on the current board; without a screen, logs them.
    void ShowLeaderboards();
    // The board the player is looking at (the target on the wheel): the screen opens on it.
    void SetCurrentBoard(std::string board) { _currentBoard = std::move(board); }
    // Runs the completions queued before this call. Called once a frame by the engine.
    void Pump();

    // Every board that has a score or was registered, in id order, with the signed-in
    // player's best and rank. Empty (and logged) when the file cannot be read.
    std::vector<BoardView> Leaderboards() const;
    // Lists `board` on the leaderboards screen even before it has a score.
    void RegisterBoard(std::string board);
    // The name the interactive sign-in uses without asking (bots, tests, headless runs);
    // an empty name turns that off. A name the rule refuses is logged and ignored.
    void SetAutoName(std::string name);
    // The prompt an interactive sign-in asks through (null: none).
    void SetSignInPrompt(std::shared_ptr<SignInPrompt> prompt);
    // The screen ShowLeaderboards opens (null: log the boards instead).
    void SetLeaderboardScreen(std::shared_ptr<LeaderboardScreen> screen);
    // Signs the player out and forgets the profile, so the next interactive sign-in asks
    // for a name again (profiles and scores stay in the file). Takes effect at once.
    void SignOut();
    // The signed-in player's name, if any.
    const std::optional<std::string>& PlayerName() const { return _player; }
    // The service's file.
    const std::filesystem::path& File() const { return _database.File(); }

    // Adds the leaderboard server (see the top of this file); null goes back to local only.
    void SetOnline(std::unique_ptr<OnlineGames> online);
    // Whether a server is set.
    bool IsOnline() const { return _online != nullptr; }
    // Local (no server), Online (the last exchange with it worked) or Offline (it failed).
    enum class Connection { Local, Online, Offline };
    Connection GetConnection() const;
    // The replay file of the run that ended with `score` on `board` (ReportScore in this
    // frame): online, the report waits for it (a frame at most) and goes with it.
    void OfferRunReplay(const std::string& board, int64_t score, std::vector<uint8_t> replay);
    // Runs waiting in games.db for the server (0 when local or unreadable).
    int64_t QueuedRuns() const;
    // Fetches a run's replay from the server; `done` gets the file's bytes, or nothing when
    // offline, in a later Pump.
    void FetchReplay(int64_t run, std::function<void(std::optional<std::vector<uint8_t>>)> done);
    // What the leaderboards screen calls when the player picks a row with a replay.
    void SetWatchRun(std::function<void(const BoardView::Entry&)> watch) { _watchRun = std::move(watch); }
    const std::function<void(const BoardView::Entry&)>& WatchRun() const { return _watchRun; }

private:
    using Done = std::function<void(bool)>;
    void Queue(std::function<void()> task);
    void Complete(Done done, bool ok);
    void CompleteSignIn(std::vector<Done> waiting, std::optional<std::string> player);
    void AskForName();
    void OnNameAnswered(uint64_t ask, std::optional<std::string> answer);
    void SignInAs(const std::string& name, std::vector<Done> waiting);
    // Logs a failure of the games file once per cause, with what the player can do.
    void StoreFailed(const std::string& doing, const Error& error) const;
    // Online: the next step of sending the queue (an account, then the oldest run).
    void SendQueued();
    void OnAnswer(const OnlineGames::Answer& answer);
    void ShowOnlineBoards(std::vector<BoardView> local);
    void ExpireReports();

    // A score reported online, waiting for its run's replay.
    struct PendingReport {
        std::string Board;
        int64_t Score = 0;
        Done Callback;
        int PumpsLeft = 2; // pumps it waits for the replay before it fails
    };
    std::unique_ptr<OnlineGames> _online;
    std::vector<PendingReport> _pendingReports;
    Connection _connection = Connection::Local;
    bool _sending = false;                            // a registration or a run is on its way
    std::chrono::steady_clock::time_point _retryAt{}; // no sending before this
    std::chrono::seconds _retryDelay{0};              // the wait after the next failure
    std::function<void(const BoardView::Entry&)> _watchRun;

    mutable GamesDatabase _database;
    std::shared_ptr<SignInPrompt> _prompt;
    std::shared_ptr<LeaderboardScreen> _screen;
    std::string _currentBoard;
    std::vector<std::function<void()>> _queue;
    std::vector<std::string> _registeredBoards;
    mutable std::set<std::string> _reportedCauses; // store failures already logged
    std::optional<std::string> _player;
    std::string _autoName;
    std::vector<Done> _waitingForName; // interactive sign-ins waiting for the prompt's answer
    uint64_t _askId = 0;               // the prompt answer that is still expected
    uint64_t _session = 0;             // bumped by SignOut so pending sign-ins do not undo it
    bool _asking = false;
    bool _activated = false;
    bool _pumping = false;
    // Callbacks handed to the prompt hold this weakly, to do nothing once the service is gone.
    std::shared_ptr<char> _lifetime = std::make_shared<char>();
};

} // namespace bw
