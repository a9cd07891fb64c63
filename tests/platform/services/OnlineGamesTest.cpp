// The games service online: a fake leaderboard server behind the transport. Answers
// are classified by status and error code; a run goes with its replay under the
// player's token; runs wait in games.db while the server cannot be reached and go when
// it is back (also after a restart); a refused run leaves the queue, an unknown token
// makes a new account; the leaderboards come from the server, or this device's marked
// offline; a games.db of the first version is upgraded with its profiles and scores.
#include "platform/services/GamesService.h"

#include "StoreTesting.h"
#include "platform/core/Log.h"
#include "platform/store/SqliteDatabase.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace bw {
namespace {

using testing::TempFolder;
using Json = nlohmann::json;

// A leaderboard server in memory, with the answers of the real one for what the game asks.
struct FakeServer {
    struct Run {
        std::string Token, Board;
        int64_t Score = 0;
        std::string Replay; // base64, as sent
    };
    // Answer runs on the transport's worker while the test looks at the same maps and lists. The
    // mutex is not recursive, so a test that holds it must not wait for a new answer or call
    // RunsAtServer.
    std::mutex Mutex;
    bool Down = false;                     // no answer at all
    int RefuseNextRuns = 0;                // answer 422 malformed_replay to this many runs
    // Tests clear this map to play a server that has forgotten its accounts. Names is left as it
    // was, so ids go on counting.
    std::map<std::string, int64_t> Tokens; // token -> player id
    std::map<int64_t, std::string> Names;
    std::vector<Run> Runs;
    std::vector<std::string> Paths;
    Json Top = Json::array();
    Json Around = Json::array();

    HttpResponse Answer(const HttpRequest& r) {
        std::lock_guard lock(Mutex);
        // The search starts after the scheme's seven characters, so the first slash it finds is
        // the one that begins the path. The query stays part of the path.
        const std::string path = r.Url.substr(r.Url.find('/', std::string("http://").size()));
        // Recorded before Down is looked at, so requests that get no answer are listed too.
        Paths.push_back(r.Method + " " + path);
        // Status 0 stands for no HTTP answer at all, with the reason in Error.
        if (Down) return {.Status = 0, .Error = "Connection refused"};
        std::string token;
        for (const auto& [name, value] : r.Headers)
            if (name == "Authorization") token = value.substr(std::string("Bearer ").size());
        if (r.Method == "POST" && path == "/v1/players") {
            // Counted from Names and not from Tokens: after Tokens is cleared, the next account
            // gets id 2 and not 1 again.
            const int64_t id = int64_t(Names.size()) + 1;
            // 64 characters for a one-digit id: six for "token" and the digit, then 58 fillers.
            const std::string secret = "token" + std::to_string(id) + std::string(58, 'x');
            Tokens[secret] = id;
            Names[id] = Json::parse(r.Body)["name"];
            return {.Status = 201, .Body = Json{{"id", id}, {"name", Names[id]}, {"token", secret}}.dump()};
        }
        if (r.Method == "POST" && path == "/v1/runs") {
            // The token is checked before RefuseNextRuns, so a request under an unknown token does
            // not use up a planned refusal.
            if (!Tokens.count(token))
                return {.Status = 401, .Body = R"({"error":{"code":"unauthorized","message":"?"}})"};
            if (RefuseNextRuns > 0) {
                --RefuseNextRuns;
                return {.Status = 422, .Body = R"({"error":{"code":"malformed_replay","message":"damaged"}})"};
            }
            // Indexing a const Json by a missing key is undefined, so a run's body has to carry
            // board, score and replay.
            const Json j = Json::parse(r.Body);
            Runs.push_back({token, j["board"], j["score"], j["replay"]});
            return {.Status = 202, .Body = Json{{"id", int64_t(Runs.size())}, {"status", "pending"}}.dump()};
        }
        if (path.find("/top") != std::string::npos) return {.Status = 200, .Body = Json{{"entries", Top}}.dump()};
        if (path.find("/around/") != std::string::npos) {
            // An empty list plays a player who has no score on the board yet, which is answered
            // with 404 and not with an empty list.
            if (Around.empty()) return {.Status = 404, .Body = R"({"error":{"code":"not_found","message":"?"}})"};
            return {.Status = 200, .Body = Json{{"entries", Around}}.dump()};
        }
        if (path.find("/replay") != std::string::npos) return {.Status = 200, .Body = "BWRP-bytes"};
        return {.Status = 404, .Body = R"({"error":{"code":"not_found","message":"?"}})"};
    }
};

class FakeTransport : public HttpTransport {
public:
    // The server is shared and not owned, so a second GamesService made by the same test meets the
    // same accounts and runs, as after a restart.
    explicit FakeTransport(std::shared_ptr<FakeServer> server) : _server(std::move(server)) {}
    HttpResponse Send(const HttpRequest& request) override { return _server->Answer(request); }

private:
    std::shared_ptr<FakeServer> _server;
};

class RecordingScreen : public LeaderboardScreen {
public:
    std::vector<std::vector<BoardView>> Shown;
    void Show(std::vector<BoardView> boards, const std::string&) override { Shown.push_back(std::move(boards)); }
};

class OnlineGamesTest : public ::testing::Test {
protected:
    std::unique_ptr<GamesService> Service() { return Service(_dir.Path()); }
    std::unique_ptr<GamesService> Service(const std::filesystem::path& folder) {
        auto games = std::make_unique<GamesService>(folder);
        games->SetAutoName("Ada");
        // Nothing is sent to this address, because the fake transport answers every request
        // itself.
        games->SetOnline(std::make_unique<OnlineGames>(
            OnlineGamesDef{.Server = "http://127.0.0.1:9", .Transport = std::make_unique<FakeTransport>(_server)}));
        return games;
    }
    // One Pump has to be enough: signing in is local and succeeds even while the server is down,
    // which the offline tests rely on.
    void SignIn(GamesService& games) {
        bool ok = false;
        games.Authenticate(false, [&](bool r) { ok = r; });
        games.Pump();
        ASSERT_TRUE(ok);
    }
    // Pumps (a frame each, with real time for the worker) until `done` holds, at most 5 s.
    bool PumpUntil(GamesService& games, const std::function<bool()>& done) {
        for (int i = 0; i < 500; ++i) {
            games.Pump();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // A game over: the score reported, then the run's replay at the end of the frame.
    bool Report(GamesService& games, const std::string& board, int64_t score, std::vector<uint8_t> replay) {
        // Empty means the completion has not run, which is different from a report that was
        // answered with false.
        std::optional<bool> confirmed;
        games.ReportScore(score, board, [&](bool ok) { confirmed = ok; });
        // The report has to stay open through this Pump, because the replay is offered only after
        // it. A replay that does not come at all ends the wait with false, as the test of reports
        // without a replay shows.
        games.Pump();
        games.OfferRunReplay(board, score, std::move(replay));
        // The callback writes to a local variable, so the helper waits for it before returning.
        EXPECT_TRUE(PumpUntil(games, [&] { return confirmed.has_value(); }));
        return confirmed.value_or(false);
    }
    // Takes the lock itself, so it can be used in a PumpUntil condition while the worker may be
    // adding runs. Calling it with the mutex held would lock the same mutex twice.
    size_t RunsAtServer() {
        std::lock_guard lock(_server->Mutex);
        return _server->Runs.size();
    }

    TempFolder _dir;
    std::shared_ptr<FakeServer> _server = std::make_shared<FakeServer>();
};

TEST(OnlineAnswers, AreClassifiedByStatusAndTheServersErrorCode) {
    using O = OnlineGames::Outcome;
    // The cases divide answers by what should become of a run. No answer, 429 and 503 are Offline,
    // so the run is worth sending again; 401 is about the account; 422 and 400 are Refused, so
    // sending the same run again is no use. The reason is the transport's error, else the code in
    // the JSON body, else "http_" and the status when the body is not the server's JSON.
    struct Case {
        const char* Name;
        HttpResponse Response;
        O Kind;
        std::string Reason;
    } cases[] = {
        {"no answer", {.Status = 0, .Error = "Connection refused"}, O::Offline, "Connection refused"},
        {"accepted", {.Status = 202, .Body = "{}"}, O::Ok, ""},
        {"unknown token",
         {.Status = 401, .Body = R"({"error":{"code":"unauthorized"}})"},
         O::Unauthorized,
         "unauthorized"},
        {"rate limited",
         {.Status = 429, .Body = R"({"error":{"code":"rate_limited"}})", .RetryAfter = 3},
         O::Offline,
         "rate_limited"},
        {"store down", {.Status = 503, .Body = "<html>"}, O::Offline, "http_503"},
        {"damaged replay",
         {.Status = 422, .Body = R"({"error":{"code":"malformed_replay"}})"},
         O::Refused,
         "malformed_replay"},
        {"a proxy's page", {.Status = 400, .Body = "<html>bad</html>"}, O::Refused, "http_400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const OnlineGames::Answer a = ClassifyAnswer(c.Response);
        EXPECT_EQ(a.Kind, c.Kind);
        EXPECT_EQ(a.Reason, c.Reason);
        // The wait the server asked for is passed on unchanged: 3 for the rate-limited case and
        // the default for the others.
        EXPECT_EQ(a.RetryAfter, c.Response.RetryAfter);
    }
}

TEST_F(OnlineGamesTest, ARunGoesToTheServerWithItsReplayUnderThePlayersOwnToken) {
    auto games = Service();
    SignIn(*games);
    EXPECT_TRUE(Report(*games, "board_cat", 12, {'B', 'W', 'R', 'P', 1}));
    ASSERT_TRUE(PumpUntil(*games, [&] { return RunsAtServer() == 1; }));
    // The run is at the server before its answer is handled; it leaves the queue only when a later
    // Pump delivers that answer, so this is waited for separately.
    EXPECT_TRUE(PumpUntil(*games, [&] { return games->QueuedRuns() == 0; }));
    // Declared after games and so released before the service is destroyed. The other way round, a
    // worker still inside Answer could wait for this lock while the service waits for the worker.
    std::lock_guard lock(_server->Mutex);
    const FakeServer::Run& run = _server->Runs[0];
    EXPECT_EQ(run.Board, "board_cat");
    EXPECT_EQ(run.Score, 12);
    // The five bytes 42 57 52 50 01 in base64: the first three give "QldS", the last two give
    // "UAE" and one padding sign.
    EXPECT_EQ(run.Replay, "QldSUAE=");
    EXPECT_EQ(_server->Tokens.at(run.Token), 1) << "the token of the account registered for Ada";
    EXPECT_EQ(_server->Names.at(1), "Ada");
    EXPECT_EQ(games->GetConnection(), GamesService::Connection::Online);
}

TEST_F(OnlineGamesTest, ReportsWithoutTheRunsReplayAreNotConfirmed) {
    auto games = Service();
    SignIn(*games);
    std::optional<bool> confirmed;
    games->ReportScore(5, "board_cat", [&](bool ok) { confirmed = ok; });
    // The board matches but the score does not, 6 against 5, so this replay must not be taken for
    // the reported run.
    games->OfferRunReplay("board_cat", 6, {1}); // another run's
    for (int i = 0; i < 4; ++i) games->Pump();
    EXPECT_EQ(confirmed, std::optional<bool>(false));
    // An unconfirmed run is not queued either, so it will not reach the server later.
    EXPECT_EQ(games->QueuedRuns(), 0);
}

TEST_F(OnlineGamesTest, RunsWaitInGamesDbWhileOfflineAndGoWhenTheServerIsBack) {
    _server->Down = true;
    {
        auto games = Service();
        SignIn(*games);
        // Confirmed although the server is down: true means that the run is kept in the queue, not
        // that the server has accepted it.
        EXPECT_TRUE(Report(*games, "board_cat", 7, {1, 2}));
        EXPECT_TRUE(Report(*games, "board_owl", 9, {3}));
        // The state turns to Offline only after a request has failed, and that happens on the
        // worker, so it has to be waited for.
        ASSERT_TRUE(PumpUntil(*games, [&] { return games->GetConnection() == GamesService::Connection::Offline; }));
        EXPECT_EQ(games->QueuedRuns(), 2);
    }
    {
        // Still down at the next launch: the queue survives it.
        auto games = Service();
        SignIn(*games);
        // Twenty frames in quick succession: neither loading the queue nor failing to send it may
        // lose a run.
        for (int i = 0; i < 20; ++i) games->Pump();
        EXPECT_EQ(games->QueuedRuns(), 2);
        _server->Down = false;
        // Opening the leaderboards tries again at once, without waiting out the back-off.
        games->ShowLeaderboards();
        ASSERT_TRUE(PumpUntil(*games, [&] { return RunsAtServer() == 2 && games->QueuedRuns() == 0; }));
        EXPECT_EQ(games->GetConnection(), GamesService::Connection::Online);
    }
    std::lock_guard lock(_server->Mutex);
    // The queue keeps its order across the restart: board_cat with 7 was played before board_owl
    // with 9.
    EXPECT_EQ(_server->Runs[0].Board, "board_cat") << "sent in the order they were played";
    EXPECT_EQ(_server->Runs[1].Score, 9);
    // No registration could succeed while the server was down, so the account was made once it
    // answered again, and both runs share it.
    EXPECT_EQ(_server->Names.size(), 1u) << "one account, registered once";
}

TEST_F(OnlineGamesTest, ARefusedRunLeavesTheQueueAndAnUnknownTokenGetsANewAccount) {
    auto games = Service();
    SignIn(*games);
    _server->RefuseNextRuns = 1;
    // Confirmed because the run was queued. The refusal comes later, and only removes the run from
    // the queue.
    EXPECT_TRUE(Report(*games, "board_cat", 3, {1}));
    ASSERT_TRUE(PumpUntil(*games, [&] { return games->QueuedRuns() == 0; }));
    // An empty queue alone could also mean that the run was accepted; the server having none shows
    // that it was refused and dropped.
    EXPECT_EQ(RunsAtServer(), 0u);
    {
        std::lock_guard lock(_server->Mutex);
        _server->Tokens.clear(); // a new server behind the same address
    }
    // This run is first sent with the token that the server no longer knows and gets 401. The
    // service then has to register again and send the same run under the new token, which is why
    // it stays queued in between.
    EXPECT_TRUE(Report(*games, "board_cat", 4, {2}));
    ASSERT_TRUE(PumpUntil(*games, [&] { return RunsAtServer() == 1 && games->QueuedRuns() == 0; }));
    std::lock_guard lock(_server->Mutex);
    EXPECT_EQ(_server->Runs[0].Score, 4);
    // Names still holds the first Ada, so the new account has id 2.
    EXPECT_EQ(_server->Tokens.at(_server->Runs[0].Token), 2) << "sent with the second account's token";
}

// The mode bits of path that anyone but its owner has (0 when it is owner-only).
unsigned OthersBits(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // The mask 077 covers group and others: mode 0755 leaves 055 and mode 0600 leaves 0.
    return unsigned(st.st_mode & 077);
}

TEST_F(OnlineGamesTest, TheAccountTokensFileIsOwnerOnlyAndNoTokenIsLogged) {
    const std::filesystem::path folder = _dir / "profile"; // made by the service
    const std::filesystem::path file = folder / "games.db";
    // Declared ahead of the services below, so it hears everything from their opening to their
    // closing.
    testing::LogCapture log;
    {
        auto games = Service(folder);
        SignIn(*games);
        EXPECT_TRUE(Report(*games, "board_cat", 4, {2}));
        // The first run goes with the first token before the server forgets it.
        ASSERT_TRUE(PumpUntil(*games, [&] { return RunsAtServer() == 1 && games->QueuedRuns() == 0; }));
        {
            std::lock_guard lock(_server->Mutex);
            _server->Tokens.clear(); // the server forgets the account: a second token
        }
        EXPECT_TRUE(Report(*games, "board_cat", 5, {3}));
        ASSERT_TRUE(PumpUntil(*games, [&] { return RunsAtServer() == 2 && games->QueuedRuns() == 0; }));
        EXPECT_EQ(OthersBits(folder), 0u);
        EXPECT_EQ(OthersBits(file), 0u);
        // In WAL mode new rows, tokens included, are first written to this file, so it needs the
        // same protection. It is checked while the service is open because SQLite normally removes
        // it when the last connection closes.
        EXPECT_EQ(OthersBits(folder / "games.db-wal"), 0u);
    }
    EXPECT_EQ(log.Problems(), 1) << "only the forgotten account's warning: a new file needs no fixing";

    // A file left readable by an older build (or a copy) is made owner-only at open, with a warning.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    {
        auto games = Service(folder);
        SignIn(*games);
        EXPECT_EQ(OthersBits(folder), 0u);
        EXPECT_EQ(OthersBits(file), 0u);
    }
    for (const std::filesystem::path& path : {folder, file})
        EXPECT_TRUE(
            log.Contains("Games service: " + path.string() + " could be read by other users; made it owner-only"))
            << path;
    // These two files exist only as long as SQLite needs them, so their absence is fine and only
    // those found are checked.
    for (const char* companion : {"-wal", "-shm"})
        if (std::filesystem::exists(file.string() + companion)) {
            EXPECT_EQ(OthersBits(file.string() + companion), 0u) << companion;
        }
    const std::vector<Log::Line> lines = log.Lines();
    std::lock_guard lock(_server->Mutex);
    // Two accounts mean that both tokens were really handed out; otherwise the search through the
    // log would pass without testing anything.
    ASSERT_EQ(_server->Names.size(), 2u);
    // Built the same way as in FakeServer::Answer and has to change together with it.
    const std::vector<std::string> tokens{"token1" + std::string(58, 'x'), "token2" + std::string(58, 'x')};
    for (const Log::Line& line : lines)
        for (const std::string& token : tokens) EXPECT_EQ(line.Text.find(token), std::string::npos) << line.Text;
}

TEST_F(OnlineGamesTest, LeaderboardsComeFromTheServerOrFromThisDeviceMarkedOffline) {
    auto screen = std::make_shared<RecordingScreen>();
    auto games = Service();
    games->SetLeaderboardScreen(screen);
    games->RegisterBoard("board_cat");
    SignIn(*games);
    EXPECT_TRUE(Report(*games, "board_cat", 40, {1}));
    ASSERT_TRUE(PumpUntil(*games, [&] { return games->QueuedRuns() == 0; }));
    {
        std::lock_guard lock(_server->Mutex);
        // The fake does not compute its lists from Runs. What the screen should show is set by
        // hand, with scores 500 down to 491 and runs 900 to 909.
        _server->Top = Json::array();
        for (int i = 0; i < 10; ++i)
            _server->Top.push_back({{"rank", i + 1},
                                    {"player", 100 + i},
                                    {"name", "P" + std::to_string(i)},
                                    {"score", 500 - i},
                                    {"run", 900 + i}});
        // Ada is player 1 because hers is the first account the fake registered. Her rank of 15
        // can come only from this list, since the top ten does not contain her.
        _server->Around = Json::array({{{"rank", 14}, {"player", 7}, {"name", "Bo"}, {"score", 41}, {"run", 70}},
                                       {{"rank", 15}, {"player", 1}, {"name", "Ada"}, {"score", 40}, {"run", 1}},
                                       {{"rank", 16}, {"player", 8}, {"name", "Cy"}, {"score", 39}, {"run", 80}}});
    }
    games->ShowLeaderboards();
    // ShowLeaderboards does not open the screen itself while online; that happens in a Pump once
    // the answers are in.
    ASSERT_TRUE(PumpUntil(*games, [&] { return screen->Shown.size() == 1; }));
    ASSERT_EQ(screen->Shown[0].size(), 1u);
    const BoardView& online = screen->Shown[0][0];
    EXPECT_FALSE(online.Offline);
    ASSERT_EQ(online.Top.size(), 10u);
    EXPECT_EQ(online.Top[0].Run, 900);
    EXPECT_EQ(online.PlayerRank, 15) << "the player's rank on the server, found among the neighbours";
    EXPECT_EQ(online.Around.size(), 3u);
    {
        std::lock_guard lock(_server->Mutex);
        // The 1 is the player's id at the server and not the one in games.db; n=2 asks for two
        // neighbours on each side.
        EXPECT_NE(std::find(_server->Paths.begin(), _server->Paths.end(), "GET /v1/boards/board_cat/around/1?n=2"),
                  _server->Paths.end());
    }

    _server->Down = true;
    games->ShowLeaderboards();
    // A failed fetch still opens the screen, with what this device knows.
    ASSERT_TRUE(PumpUntil(*games, [&] { return screen->Shown.size() == 2; }));
    const BoardView& offline = screen->Shown[1][0];
    EXPECT_TRUE(offline.Offline);
    // One entry where the server's list had ten: the two sources are not mixed, and the earlier
    // answer is not shown again.
    ASSERT_EQ(offline.Top.size(), 1u) << "this device's own scores";
    EXPECT_EQ(offline.Top[0].Name, "Ada");
    EXPECT_EQ(offline.Top[0].Score, 40);
    EXPECT_EQ(games->GetConnection(), GamesService::Connection::Offline);
}

TEST_F(OnlineGamesTest, AServerURLOfAnotherSchemeIsNeverAsked) {
    auto games = std::make_unique<GamesService>(_dir.Path());
    games->SetAutoName("Ada");
    // The transport would answer any request, so an empty Paths below proves that the service
    // itself rejects the scheme before anything is sent.
    games->SetOnline(std::make_unique<OnlineGames>(
        OnlineGamesDef{.Server = "file:///etc/passwd", .Transport = std::make_unique<FakeTransport>(_server)}));
    SignIn(*games);
    // Still confirmed, since a run only has to be queued for that.
    EXPECT_TRUE(Report(*games, "board_cat", 3, {1}));
    for (int i = 0; i < 10; ++i) games->Pump();
    std::lock_guard lock(_server->Mutex);
    // Not even the registration was tried, which would otherwise come before the first run.
    EXPECT_TRUE(_server->Paths.empty());
    EXPECT_EQ(games->QueuedRuns(), 1) << "kept for a server that can be reached";
}

// A games.db of the first version (profiles and scores, no online tables) is brought up
// to date in place: nothing moved aside, the profile still signs in, its scores stay.
TEST_F(OnlineGamesTest, AFirstVersionGamesFileIsUpgradedWithItsProfilesAndScores) {
    const std::filesystem::path file = _dir.Path() / "games.db";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // This text plays a file that already exists on players' machines, so it must not follow
        // later changes of the schema. user_version=1 marks the version, and the current_player
        // row is what lets the silent sign-in below find a profile.
        const char* v1 =
            "CREATE TABLE players(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, created_ms INTEGER NOT NULL) STRICT;"
            "CREATE TABLE scores(board TEXT NOT NULL, player INTEGER NOT NULL REFERENCES players(id),"
            " score INTEGER NOT NULL, achieved_ms INTEGER NOT NULL, PRIMARY KEY (board, player)) STRICT, WITHOUT ROWID;"
            "CREATE INDEX scores_by_rank ON scores(board, score DESC, achieved_ms);"
            "CREATE TABLE current_player(slot INTEGER PRIMARY KEY CHECK (slot = 1),"
            " player INTEGER NOT NULL REFERENCES players(id)) STRICT;"
            "INSERT INTO players VALUES(1, 'Old Timer', 1);"
            "INSERT INTO scores VALUES('board_cat', 1, 77, 2);"
            "INSERT INTO current_player VALUES(1, 1);"
            "PRAGMA application_id=1113016147; PRAGMA user_version=1;";
        // sqlite3_exec runs the statements one after another and stops at the first that fails, so
        // one check covers them all.
        ASSERT_EQ(sqlite3_exec(db, v1, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        // Closed before the service opens the same file, so that no second connection is in the
        // way of the upgrade.
        sqlite3_close(db);
    }
    // No server is set here: the upgrade belongs to opening the file and does not depend on being
    // online.
    GamesService games(_dir.Path());
    bool ok = false;
    games.Authenticate(true, [&](bool r) { ok = r; });
    games.Pump();
    EXPECT_TRUE(ok) << "the old profile signs in silently";
    EXPECT_EQ(games.PlayerName(), std::optional<std::string>("Old Timer"));
    const std::vector<BoardView> boards = games.Leaderboards();
    ASSERT_EQ(boards.size(), 1u);
    EXPECT_EQ(boards[0].PlayerBest, 77);
    // A file the service cannot accept is moved aside under a name with "corrupt" in it, so no
    // such name means that the upgrade was done in place.
    for (const auto& entry : std::filesystem::directory_iterator(_dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos) << entry.path();
}

// A network the test answers by hand: requests wait until Release, answers arrive at the
// next Poll, as fetch's do in the browser.
class HeldTransport : public AsyncHttpTransport {
public:
    struct Held {
        HttpRequest Request;
        Done Callback;
    };
    std::vector<Held> Waiting;                          // started, not answered
    std::vector<std::pair<Done, HttpResponse>> Arrived; // answered, for the next Poll
    // Set by the destructor, so that a test can tell that the transport is gone after giving up
    // its ownership.
    bool* Destroyed = nullptr;

    ~HeldTransport() override {
        if (Destroyed) *Destroyed = true;
    }
    void Start(HttpRequest request, Done done) override { Waiting.push_back({std::move(request), std::move(done)}); }
    void Poll() override {
        // The list is emptied before any callback runs. A callback may cause new entries in
        // Arrived, which would upset a loop over the list itself; these wait for the next Poll
        // instead.
        std::vector<std::pair<Done, HttpResponse>> ready;
        ready.swap(Arrived);
        for (auto& [done, response] : ready) done(std::move(response));
    }
    // A request counts until its callback has been taken for delivery, so one that is answered but
    // not yet polled is still in flight.
    size_t InFlight() const override { return Waiting.size() + Arrived.size(); }
    // Answers the oldest waiting request.
    std::string Release(HttpResponse response) {
        // Waiting must not be empty here, because front() on an empty vector is undefined. The
        // callback is moved out before the entry is erased.
        Held held = std::move(Waiting.front());
        Waiting.erase(Waiting.begin());
        Arrived.emplace_back(std::move(held.Callback), std::move(response));
        return held.Request.Method + " " + held.Request.Url;
    }
};

// A board's top and the player's neighbours are asked for together; nothing is delivered
// inside a call or a Pump that came before its answers; what the player sees needs both
// (whichever comes first). No answer at all is offline with the transport's reason.
TEST(OnlineGamesAsync, ABoardIsDeliveredFromThePumpAfterBothItsAnswers) {
    auto owned = std::make_unique<HeldTransport>();
    // Moving the unique_ptr below hands over ownership but leaves the object where it is, so this
    // reference is good for as long as online exists.
    HeldTransport& net = *owned;
    // The server is given with a slash at its end, while the addresses checked below have only one
    // before "v1", so the two must be joined without doubling it.
    OnlineGames online(OnlineGamesDef{.Server = "https://boards.example.org/", .Async = std::move(owned)});
    const Json top = {{"entries", {{{"rank", 1}, {"player", 3}, {"name", "Zed"}, {"score", 90}, {"run", 30}}}}};
    const Json around = {{"entries", {{{"rank", 4}, {"player", 7}, {"name", "Ada"}, {"score", 12}, {"run", 70}}}}};
    struct Case {
        const char* Name;
        std::vector<HttpResponse> Answers; // in the order the requests were made: top, around
        OnlineGames::Outcome Kind;
        size_t Top;
        int Rank;
        std::string Reason;
    };
    // Both answers decide the outcome. A 404 for the neighbours is no failure but rank 0, while a
    // 503 there makes the board Offline although its top entry is still passed on. A garbled top
    // counts as Offline even with status 200, and then the rank is 0 too, although the neighbours'
    // answer held rank 4.
    const Case cases[] = {
        {"both answer",
         {{.Status = 200, .Body = top.dump()}, {.Status = 200, .Body = around.dump()}},
         OnlineGames::Outcome::Ok,
         1,
         4,
         ""},
        {"no score of the player's yet",
         {{.Status = 200, .Body = top.dump()}, {.Status = 404, .Body = "{}"}},
         OnlineGames::Outcome::Ok,
         1,
         0,
         ""},
        {"no answer",
         {{.Status = 0, .Error = "no answer in 10 s"}, {.Status = 0, .Error = "no answer in 10 s"}},
         OnlineGames::Outcome::Offline,
         0,
         0,
         "no answer in 10 s"},
        {"the neighbours fail",
         {{.Status = 200, .Body = top.dump()}, {.Status = 503, .Body = "{}"}},
         OnlineGames::Outcome::Offline,
         1,
         0,
         "http_503"},
        {"a garbled top",
         {{.Status = 200, .Body = "<html>"}, {.Status = 200, .Body = around.dump()}},
         OnlineGames::Outcome::Offline,
         0,
         0,
         "unexpected_reply"},
    };
    // The cases share one OnlineGames, so each has to end with nothing waiting or pending, or the
    // counts of the next would be off.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::optional<BoardView> got;
        OnlineGames::Answer answer;
        online.FetchBoard("board_cat", 7, [&](OnlineGames::Answer a, BoardView v) {
            answer = a;
            got = std::move(v);
        });
        // A board counts as one pending operation, although two requests are under way for it.
        EXPECT_EQ(online.Pending(), 1u);
        ASSERT_EQ(net.Waiting.size(), 2u) << "both asked for at once";
        EXPECT_EQ(net.Waiting[0].Request.Url, "https://boards.example.org/v1/boards/board_cat/top?n=10");
        EXPECT_EQ(net.Waiting[1].Request.Url, "https://boards.example.org/v1/boards/board_cat/around/7?n=2");
        online.Pump();
        EXPECT_FALSE(got) << "no answer yet";
        // The neighbours' answer first: still half a board.
        HeldTransport::Held topRequest = std::move(net.Waiting[0]);
        net.Waiting.erase(net.Waiting.begin());
        net.Release(c.Answers[1]);
        online.Pump();
        EXPECT_FALSE(got) << "half a board is not shown";
        net.Arrived.emplace_back(std::move(topRequest.Callback), c.Answers[0]);
        // An answer that has arrived is not yet delivered; only the Pump that polls the transport
        // may run the callback.
        EXPECT_FALSE(got);
        online.Pump();
        ASSERT_TRUE(got);
        EXPECT_EQ(answer.Kind, c.Kind);
        EXPECT_EQ(answer.Reason, c.Reason);
        EXPECT_EQ(got->Top.size(), c.Top);
        EXPECT_EQ(got->PlayerRank, c.Rank);
        EXPECT_EQ(online.Pending(), 0u);
    }
    // Signed out: the top alone.
    std::optional<BoardView> alone;
    // Player 0 means nobody is signed in, so there are no neighbours to ask for and one answer
    // completes the board.
    online.FetchBoard("board_cat", 0, [&](OnlineGames::Answer, BoardView v) { alone = std::move(v); });
    ASSERT_EQ(net.Waiting.size(), 1u);
    net.Release({.Status = 200, .Body = top.dump()});
    online.Pump();
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->Top.size(), 1u);
}

TEST(OnlineGamesAsync, GoingAwayDropsWhatIsInFlightAndCallsNothing) {
    bool destroyed = false, called = false;
    {
        auto owned = std::make_unique<HeldTransport>();
        owned->Destroyed = &destroyed;
        HeldTransport& net = *owned;
        OnlineGames online(OnlineGamesDef{.Server = "http://127.0.0.1:9", .Async = std::move(owned)});
        online.Register("Ada", [&](OnlineGames::Answer, OnlineGames::Account) { called = true; });
        online.FetchReplay(4, [&](OnlineGames::Answer, std::vector<uint8_t>) { called = true; });
        // Answers the registration, the older of the two. At the end of the block one request is
        // therefore answered but not delivered and the other still waits, so both ways of being in
        // flight are covered.
        net.Release({.Status = 201, .Body = R"({"id":1,"name":"Ada","token":"t"})"});
    }
    // OnlineGames owns the transport and takes it along when it goes.
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(called);
}

// A blocking transport on the worker: Start returns at once, the answers come in the order
// the requests were made and only from a Poll; going away with a request stuck in the
// transport aborts it rather than waiting for it.
class StuckTransport : public HttpTransport {
public:
    // The flags belong to the test and are only referred to, because the test reads them after the
    // transport has been destroyed. They are atomic because Send runs on the worker's thread.
    StuckTransport(std::atomic<bool>& aborted, std::atomic<int>& sent) : Aborted(aborted), Sent(sent) {}
    std::atomic<bool>& Aborted;
    std::atomic<int>& Sent;
    HttpResponse Send(const HttpRequest& r) override {
        // Counted on entry, so the test can tell that a request is inside the transport even when
        // it does not come back.
        ++Sent;
        if (r.Url.find("stuck") != std::string::npos)
            while (!Aborted) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (Aborted) return {.Status = 0, .Error = "aborted"};
        // Sending the address back as the body lets the test read the order of the answers; the 3
        // shows that RetryAfter gets through as well.
        return {.Status = 200, .Body = r.Url, .RetryAfter = 3};
    }
    void Abort() override { Aborted = true; }
};

TEST(OnlineGamesAsync, TheWorkerAnswersInOrderFromPollAndAbortsWhenItGoes) {
    std::atomic<bool> aborted{false};
    std::atomic<int> sent{0};
    auto owned = std::make_unique<StuckTransport>(aborted, sent);
    // Outlives the worker, since the callbacks refer to it, the one of the stuck request included.
    std::vector<std::string> answers;
    {
        std::unique_ptr<AsyncHttpTransport> worker = MakeWorkerTransport(std::move(owned));
        for (const char* url : {"http://a/1", "http://a/2", "http://a/3"})
            worker->Start({.Url = url},
                          [&](HttpResponse r) { answers.push_back(r.Body + " " + std::to_string(r.RetryAfter)); });
        EXPECT_EQ(worker->InFlight(), 3u);
        for (int i = 0; i < 500 && sent < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // sent goes up when a request enters Send, so the third answer may still be on its way
        // when the loop ends. The pause gives it time to be stored, since a single Poll below has
        // to deliver all three.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(answers.empty()) << "answers wait for the game thread's Poll";
        worker->Poll();
        EXPECT_EQ(answers, (std::vector<std::string>{"http://a/1 3", "http://a/2 3", "http://a/3 3"}));
        EXPECT_EQ(worker->InFlight(), 0u);
        worker->Start({.Url = "http://a/stuck"}, [&](HttpResponse) { answers.push_back("late"); });
        // Waits until the fourth request is inside Send. If the worker went away earlier, the
        // request might not have started and nothing would need aborting.
        for (int i = 0; i < 500 && sent < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The stuck Send returns only once Abort has been called, so without that call the worker's
    // thread could not finish.
    EXPECT_TRUE(aborted);
    EXPECT_EQ(answers.size(), 3u) << "the aborted request's answer is dropped";
}

} // namespace
} // namespace bw
