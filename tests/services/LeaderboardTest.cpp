// The leaderboard service over the local games service: which scores are sent,
// when the stored best moves, sign-in (silent, interactive, the silent-try
// counter), the leaderboards screen, the dummy's log lines and the factory.
// Completions arrive in a later frame, as in the game (the service is pumped at
// frame step 5).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "platform/services/GamesService.h"
#include "platform/store/KeyValueStore.h"
#include "services/DummyLeaderBoardService.h"
#include "services/GoogleLeaderBoardService.h"
#include "services/LeaderBoardServiceFactory.h"
#include "services/LeaderboardHandler.h"
#include "services/Services.h"
#include "storage/StoredSettings.h"
#include "support/EngineFixture.h"

using bladewheel::GoogleLeaderBoardService;
using bladewheel::LeaderboardHandler;
using bladewheel::StoredSettings;

namespace {

// Runs the score and sign-in code in a real engine, with a games service and a key-value store on
// files, and checks the log, the store and the service afterwards. A test makes a request, steps
// frames so that the pump delivers the completion, and then looks at the results. The activation
// flag and the try counter are static in GoogleLeaderBoardService, so they outlive an engine and
// the fixture resets them around each test. Some tests go through the handler in the scene and
// others create the service directly; both meet in the same games service and the same statics.
class ServicePump : public bw::System {
public:
    void OnPump(bw::Engine& engine) override {
        // Looks the service up on every pump instead of keeping a pointer, because tests replace
        // the provided service and rebuild the engine midway.
        if (auto* g = engine.Find<bw::GamesService>()) g->Pump();
    }
};

// Stands in for the real screen: it ignores the boards it is given and counts the calls, so a test
// can see whether and when the screen opened.
class CountingScreen : public bw::LeaderboardScreen {
public:
    void Show(std::vector<bw::BoardView>, const std::string&) override { ++Shows; }
    int Shows = 0;
};

// Answers every question at once with Answer (nullopt: the player cancels).
class ScriptedPrompt : public bw::SignInPrompt {
public:
    void AskName(std::function<void(std::optional<std::string>)> answer) override {
        ++Asks;
        // The callback runs before AskName returns, so the prompt itself costs no frame.
        answer(Answer);
    }
    int Asks = 0;
    // Starts empty, so the prompt is cancelled until a test assigns a name.
    std::optional<std::string> Answer;
};

class LeaderboardTest : public bw::testing::EngineFixture {
protected:
    // Tests also call this by hand after ResetEngine to act out a new launch, so it has to work on
    // a data folder that already holds files. The same screen object is attached again and its
    // count carries over unless the test clears it.
    void SetUp() override {
        EngineFixture::SetUp();
        GoogleLeaderBoardService::Reset();
        E().Provide<bw::KeyValueStore>(
            std::shared_ptr<bw::KeyValueStore>(bw::KeyValueStore::Open(_data.Path() / "store.db")));
        E().Provide<bw::GamesService>(std::make_shared<bw::GamesService>(_data.Path()));
        Games().SetLeaderboardScreen(_screen);
        E().AddSystem(std::make_unique<ServicePump>());
        WriteAsset("scenes/main.json",
                   R"({ "objects": [ { "name": "GameMan", "components": [ { "type": "LeaderboardHandler" } ] } ] })");
    }
    void TearDown() override {
        EngineFixture::TearDown();
        GoogleLeaderBoardService::Reset();
    }
    // The scene names its component type as a string, so the service types have to be registered
    // before the scene is loaded.
    void RegisterTypes() override {
        EngineFixture::RegisterTypes();
        bladewheel::RegisterServiceTypes();
    }

    bw::GamesService& Games() { return *E().Find<bw::GamesService>(); }
    // The handler on "GameMan" after its first frame.
    LeaderboardHandler& Handler() {
        // The scene is loaded on the first call in each engine, and that call also costs one frame
        // so that the component has started. Later calls are plain lookups.
        if (!E().IsSceneLoaded("main")) {
            Load("main");
            Step();
        }
        return *E().Find("GameMan")->GetComponent<LeaderboardHandler>();
    }
    // Signs a player in the way the interactive sign-in would, and waits for it.
    void SignIn() {
        // The auto name lets a sign-in that is not silent succeed without a prompt. It is cleared
        // again below so that later sign-ins in the test do not succeed by themselves.
        Games().SetAutoName("Tester");
        // The empty callback means this helper logs no "Login ok", so tests can count that line
        // for the sign-ins they examine.
        Games().Authenticate(false, {});
        Step(2);
        ASSERT_TRUE(Games().IsAuthenticated());
        Games().SetAutoName("");
    }
    // The signed-in player's best on board in the games service, 0 when none.
    int64_t ReportedBest(const std::string& board) {
        for (const bw::BoardView& b : Games().Leaderboards())
            if (b.Board == board) return b.PlayerBest;
        return 0;
    }
    // Compares the whole text of a line and counts everything captured so far. A test that submits
    // repeatedly has to subtract an earlier count or expect the running total.
    int Count(const std::string& line) {
        int n = 0;
        for (const bw::Log::Line& l : bw::Log::Captured()) n += l.Text == line;
        return n;
    }

    std::shared_ptr<CountingScreen> _screen = std::make_shared<CountingScreen>();
};

struct SendCase {
    const char* Name;
    int StoredBest; // -1: nothing stored
    int Score;
    bool Sent;
};

// The comparison is strict, and a board with nothing stored counts as 0. With 25 stored, 24 and 25
// stay local and 26 is sent; on a fresh board 0 and -4 stay local and 1 is sent.
TEST_F(LeaderboardTest, OnlyAScoreAboveTheStoredBestIsSent) {
    const SendCase cases[] = {
        {"0 on a fresh board", -1, 0, false},        {"a negative score", -1, -4, false},
        {"equal to the stored best", 25, 25, false}, {"below the stored best", 25, 24, false},
        {"one above the stored best", 25, 26, true}, {"1 on a fresh board", -1, 1, true},
    };
    SignIn();
    int board = 0;
    for (const SendCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets its own board, board_0, board_1 and so on, so a best stored by one case
        // cannot block the next.
        const std::string id = "board_" + std::to_string(board++);
        if (c.StoredBest >= 0) StoredSettings::SetLocalScore(id, c.StoredBest);
        const int before = StoredSettings::GetLocalScore(id);
        const int oks = Count("Score submitted ok");
        Handler().SubmitScore(c.Score, id);
        Step(2);
        // The log keeps the lines of earlier cases, so only the growth since the submission is
        // compared.
        EXPECT_EQ(Count("Score submitted ok") - oks, c.Sent ? 1 : 0);
        EXPECT_EQ(ReportedBest(id), c.Sent ? c.Score : 0);
        EXPECT_EQ(StoredSettings::GetLocalScore(id), c.Sent ? c.Score : before);
    }
}

TEST_F(LeaderboardTest, ASuccessfulReportStoresTheBestOnceConfirmed) {
    SignIn();
    Handler().SubmitScore(40, "board_cat");
    // This has to be read before the next Step, because the completion that stores the best runs
    // in a later frame.
    EXPECT_EQ(StoredSettings::GetLocalScore("board_cat"), 0) << "stored only when the service confirms";
    Step(2);
    EXPECT_EQ(Count("Score submitted ok"), 1);
    EXPECT_EQ(StoredSettings::GetLocalScore("board_cat"), 40);
    EXPECT_FALSE(E().Find<bw::KeyValueStore>()->HasUnsavedChanges());
    EXPECT_EQ(ReportedBest("board_cat"), 40);
    // Neither the test nor SignIn calls Activate on the leaderboard service, so the submission
    // itself must have activated it.
    EXPECT_TRUE(GoogleLeaderBoardService::Activated);
}

TEST_F(LeaderboardTest, EachBoardKeepsItsOwnBest) {
    SignIn();
    Handler().SubmitScore(100, "board_cat");
    Step(2);
    Handler().SubmitScore(5, "board_owl");
    Step(2);
    EXPECT_EQ(StoredSettings::GetLocalScore("board_cat"), 100);
    EXPECT_EQ(StoredSettings::GetLocalScore("board_owl"), 5)
        << "a high score elsewhere does not block a first one here";
    // 50 is below this board's 100 and is not sent, while 6 beats the other board's 5. That makes
    // three confirmed reports in all: 100, 5 and 6.
    Handler().SubmitScore(50, "board_cat");
    Handler().SubmitScore(6, "board_owl");
    Step(2);
    EXPECT_EQ(StoredSettings::GetLocalScore("board_cat"), 100);
    EXPECT_EQ(StoredSettings::GetLocalScore("board_owl"), 6);
    EXPECT_EQ(ReportedBest("board_cat"), 100);
    EXPECT_EQ(Count("Score submitted ok"), 3);
}

// Holds the write lock of games.db, as another program using the file would.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &_db), SQLITE_OK);
        // EXCLUSIVE takes the lock at once; a plain BEGIN would wait until the first read or
        // write.
        EXPECT_EQ(sqlite3_exec(_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~FileLock() {
        // Nothing was changed in the transaction, so the rollback just releases the lock.
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(_db);
    }
    // A copy would close the same connection a second time.
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    sqlite3* _db = nullptr;
};

TEST_F(LeaderboardTest, AFailedReportKeepsTheStoredBestAndTheNextGameOverTriesAgain) {
    SignIn();
    {
        SCOPED_TRACE("the service refuses an empty board id");
        // The stored best of the empty id is 0, so 30 passes the local check and the refusal comes
        // from the service.
        Handler().SubmitScore(30, "");
        Step(2);
        EXPECT_EQ(Count("Score submitted failed"), 1);
        EXPECT_EQ(StoredSettings::GetLocalScore(""), 0);
    }
    {
        SCOPED_TRACE("the service's file is locked");
        StoredSettings::SetLocalScore("board_frog", 12);
        {
            // The lock is held across the frames as well as the call, so the report fails
            // whichever of them does the writing.
            FileLock lock(Games().File());
            Handler().SubmitScore(30, "board_frog");
            Step(2);
        }
        // This is a running total: the empty id gave the first failure and the locked file the
        // second.
        EXPECT_EQ(Count("Score submitted failed"), 2);
        EXPECT_EQ(StoredSettings::GetLocalScore("board_frog"), 12);
        // The lock ended with its block. The same 30 is sent again only because the failure left
        // the stored best at 12; had it moved to 30, the score would no longer count as higher.
        Handler().SubmitScore(30, "board_frog");
        Step(2);
        EXPECT_EQ(Count("Score submitted ok"), 1);
        EXPECT_EQ(StoredSettings::GetLocalScore("board_frog"), 30);
    }
}

TEST_F(LeaderboardTest, SignedOutAtGameOverTheScoreIsDroppedAndASilentSignInStarts) {
    // The order matters: the first round needs a games file without a profile, and the second
    // round's SignIn leaves one in it.
    for (bool knownProfile : {false, true}) {
        SCOPED_TRACE(knownProfile ? "a profile signed in before" : "no profile yet");
        if (knownProfile) {
            SignIn();
            // A new launch: the service knows the profile but has not signed it in yet.
            ResetEngine();
            GoogleLeaderBoardService::Reset();
            SetUp();
        }
        ASSERT_FALSE(Games().IsAuthenticated());
        Handler().SubmitScore(50, "board_cat");
        EXPECT_TRUE(bw::Log::CapturedContains("Not authenticated")) << "at once, in the same call";
        // Enough frames for the silent sign-in to complete, and for a resubmitted score to show up
        // if there were one.
        Step(3);
        EXPECT_EQ(Games().IsAuthenticated(), knownProfile) << "the silent sign-in ran";
        EXPECT_EQ(Count(knownProfile ? "Login ok" : "Login failed"), 1);
        // A failed silent try raises the counter to 1; a successful one leaves it at 0.
        EXPECT_EQ(GoogleLeaderBoardService::SigninTryCount(), knownProfile ? 0 : 1);
        EXPECT_EQ(Count("Score submitted ok") + Count("Score submitted failed"), 0) << "not queued, not resubmitted";
        EXPECT_EQ(StoredSettings::GetLocalScore("board_cat"), 0);
        EXPECT_EQ(ReportedBest("board_cat"), 0);
    }
}

// One way the sign-in can end: AutoName decides whether it succeeds, and Shows is how often the
// screen opens afterwards.
struct ShowCase {
    const char* Name;
    bool AutoName;
    const char* Login; // the sign-in's log line
    int Shows;
};

TEST_F(LeaderboardTest, TheLeaderboardsScreenAsksForSignInFirstWhenSignedOut) {
    const ShowCase cases[] = {
        {"the sign-in succeeds", true, "Login ok", 1},
        {"the sign-in fails", false, "Login failed", 0},
    };
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The engine goes first so that the service lets go of its file, then the file is removed.
        // Otherwise the profile signed in by the first case would still be known in the second.
        ResetEngine();
        std::filesystem::remove(_data.Path() / "games.db");
        GoogleLeaderBoardService::Reset();
        _screen->Shows = 0;
        SetUp();
        // Without an auto name, and with no prompt set, the interactive sign-in has nobody to sign
        // in and fails.
        if (c.AutoName) Games().SetAutoName("Tester");
        Handler().ShowLeaderBoard();
        EXPECT_TRUE(bw::Log::CapturedContains("Show leaderboard"));
        EXPECT_EQ(_screen->Shows, 0) << "not before the sign-in completes";
        Step(3);
        EXPECT_EQ(Count(c.Login), 1);
        EXPECT_EQ(_screen->Shows, c.Shows);
        EXPECT_EQ(Games().IsAuthenticated(), c.AutoName);
        // Activation does not depend on the outcome: the flag is set even when the sign-in fails.
        EXPECT_TRUE(GoogleLeaderBoardService::Activated);
    }
}

TEST_F(LeaderboardTest, TheLeaderboardsScreenOpensAtOnceWhenSignedIn) {
    SignIn();
    Handler().ShowLeaderBoard();
    EXPECT_EQ(_screen->Shows, 1);
    // The extra frames would reveal a second opening by a late completion.
    Step(2);
    EXPECT_EQ(_screen->Shows, 1);
    EXPECT_EQ(Count("Login ok"), 0);
}

TEST_F(LeaderboardTest, SilentTriesOfferAnInteractiveSignInOnlyAfterTheFirstThreeFailures) {
    auto prompt = std::make_shared<ScriptedPrompt>();
    Games().SetSignInPrompt(prompt);
    GoogleLeaderBoardService service;
    // Failed tries 1, 2 and 3 are each followed by one prompt, which is cancelled; tries 4 and 5
    // add none, so the total stays at 3.
    const int expectedAsks[] = {1, 2, 3, 3, 3};
    for (int attempt = 1; attempt <= 5; ++attempt) {
        SCOPED_TRACE("silent attempt " + std::to_string(attempt));
        service.Signin(true);
        // Leaves time for both the silent failure and the interactive sign-in that may follow it.
        Step(3);
        EXPECT_EQ(GoogleLeaderBoardService::SigninTryCount(), attempt) << "the interactive failure does not count";
        EXPECT_EQ(prompt->Asks, expectedAsks[attempt - 1]);
    }
    service.Signin(false);
    Step(3);
    EXPECT_EQ(prompt->Asks, 3) << "the game's own callers never ask";
    EXPECT_EQ(GoogleLeaderBoardService::SigninTryCount(), 6);

    // An interactive sign-in that succeeds puts the counter back to 0 and opens the screen.
    prompt->Answer = "Player One";
    // Opening the screen asks whatever the counter says: it stands at 6 here, and the prompt still
    // comes up a fourth time.
    service.ShowLeaderBoard();
    Step(3);
    EXPECT_EQ(prompt->Asks, 4);
    EXPECT_TRUE(Games().IsAuthenticated());
    EXPECT_EQ(GoogleLeaderBoardService::SigninTryCount(), 0);
    EXPECT_EQ(_screen->Shows, 1);
}

TEST_F(LeaderboardTest, ASuccessfulSilentSignInPutsTheCounterBackToZero) {
    Handler().SigninSilent();
    Step(2);
    Handler().SigninSilent();
    Step(2);
    // The counter has to be above 0 first, or the reset checked at the end would prove nothing.
    ASSERT_EQ(GoogleLeaderBoardService::SigninTryCount(), 2);
    EXPECT_FALSE(GoogleLeaderBoardService::Activated) << "the silent sign-in runs without activation";

    // The profile signs in elsewhere on this installation (another service over the same file).
    bw::GamesService other(_data.Path());
    other.SetAutoName("Tester");
    other.Authenticate(false, {});
    // Pumped by hand, because the engine's pump reaches only the service provided to it.
    other.Pump();
    ASSERT_TRUE(other.IsAuthenticated());

    // The running service was created before the profile existed, so this try succeeds only if it
    // looks at the file again.
    Handler().SigninSilent();
    Step(2);
    EXPECT_TRUE(Games().IsAuthenticated());
    EXPECT_EQ(GoogleLeaderBoardService::SigninTryCount(), 0);
    EXPECT_EQ(Count("Login ok"), 1);
}

TEST_F(LeaderboardTest, ActivationHappensOnceAndIsSkippedWhenAPlayerIsSignedIn) {
    GoogleLeaderBoardService service;
    service.Activate();
    EXPECT_TRUE(GoogleLeaderBoardService::Activated);
    EXPECT_TRUE(Games().Activated());

    GoogleLeaderBoardService::Reset();
    // A new service starts with its own activation flag unset; the old one still carries the mark
    // of the first Activate.
    E().Provide<bw::GamesService>(std::make_shared<bw::GamesService>(_data.Path()));
    SignIn();
    service.Activate();
    EXPECT_TRUE(GoogleLeaderBoardService::Activated);
    EXPECT_FALSE(Games().Activated()) << "a signed-in player means the service is already the platform";
}

TEST_F(LeaderboardTest, TheDummyOnlyLogsItsLines) {
    bladewheel::DummyLeaderBoardService dummy;
    dummy.Activate();
    dummy.Signin(true);
    dummy.SubmitScore(42, "board_cat");
    dummy.SubmitScore(-7, "");
    dummy.ShowLeaderBoard();
    std::vector<std::string> lines;
    for (const bw::Log::Line& l : bw::Log::Captured()) lines.push_back(l.Text);
    // Compares the complete log in order, so an extra line fails too. The negative score and the
    // empty board id are logged like the others.
    EXPECT_EQ(lines, (std::vector<std::string>{"Activate leaderboard service", "Signin to leaderboard service",
                                               "Submit score 42 to board board_cat", "Submit score -7 to board ",
                                               "Show leaderboard"}));
    EXPECT_EQ(Problems(), 0);
    EXPECT_FALSE(Games().Activated());
    EXPECT_EQ(StoredSettings::GetLocalScore("board_cat"), 0);
}

TEST_F(LeaderboardTest, TheFactoryAlwaysGivesTheGamesServiceImplementation) {
    // Both objects stay alive until they are compared; if the first were freed, the second could
    // get the same address.
    auto a = bladewheel::LeaderBoardServiceFactory::GetLeaderBoardService();
    auto b = bladewheel::LeaderBoardServiceFactory::GetLeaderBoardService();
    EXPECT_NE(dynamic_cast<GoogleLeaderBoardService*>(a.get()), nullptr);
    EXPECT_NE(dynamic_cast<GoogleLeaderBoardService*>(b.get()), nullptr);
    EXPECT_NE(a.get(), b.get()) << "a new object on every call";
    EXPECT_NE(dynamic_cast<GoogleLeaderBoardService*>(Handler().Service()), nullptr)
        << "the handler's, once it started";
}

} // namespace
