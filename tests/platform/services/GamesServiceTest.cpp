// The local games service: completions arrive from Pump only, sign-in with and without a
// profile, the prompt's retries, best per board, top-ten ranks, and a damaged or
// unwritable games.db.
#include "platform/services/GamesService.h"

#include "StoreTesting.h"
#include "support/LogCapture.h"

#include <deque>
#include <gtest/gtest.h>
#include <random>

namespace bw {
namespace {

using testing::TempFolder;

// A sign-in prompt that answers from a script, at once or when told to.
class ScriptedPrompt : public SignInPrompt {
public:
    // Used from the front, one per question; nullopt stands for a cancelled prompt.
    std::deque<std::optional<std::string>> Answers;
    bool AnswerAtOnce = true;
    int Asked = 0;
    std::vector<std::string> Refusals;
    // The callback of the last question left unanswered. A test calls it later, even after the
    // service is gone.
    std::function<void(std::optional<std::string>)> Pending;

    // Answering here runs the service's callback before AskName has returned. The answer is
    // therefore taken off the queue first: if the service asks again from inside that callback,
    // the nested call must find the next answer and not the same one. When the script has run out,
    // the callback is parked in Pending even with AnswerAtOnce set.
    void AskName(std::function<void(std::optional<std::string>)> answer) override {
        ++Asked;
        if (AnswerAtOnce && !Answers.empty()) {
            std::optional<std::string> next = Answers.front();
            Answers.pop_front();
            answer(next);
            return;
        }
        Pending = std::move(answer);
    }
    // Copies the text, since a string_view need not stay valid after the call.
    void NameRefused(std::string_view reason) override { Refusals.emplace_back(reason); }
};

class RecordingScreen : public LeaderboardScreen {
public:
    std::vector<std::vector<BoardView>> Shown;
    std::string Current;
    void Show(std::vector<BoardView> boards, const std::string& current) override {
        // Each opening adds one entry, so Shown.size() is the number of times the screen was
        // opened.
        Shown.push_back(std::move(boards));
        Current = current;
    }
};

// What a completion callback reported, and how often it ran.
struct Outcome {
    int Calls = 0;
    bool Ok = false;
    // The callback points at this object, so an Outcome must stay where it is and outlive any
    // completion that can still run.
    std::function<void(bool)> Callback() {
        return [this](bool ok) {
            ++Calls;
            Ok = ok;
        };
    }
};

class GamesServiceTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order: the service first, then its folder, and the log
    // capture last, so whatever the service logs while closing is still captured.
    testing::LogCapture _log;

    // Every service made here works on the same folder, so dropping one and making another plays
    // the part of a restart.
    std::unique_ptr<GamesService> NewService() { return std::make_unique<GamesService>(_folder.Path()); }

    // Signs in as `name` through the automatic name, one frame.
    void SignInAs(GamesService& service, const std::string& name) {
        // Tests call this repeatedly to switch players, so the previous player is signed out
        // before the new name is set.
        service.SignOut();
        service.SetAutoName(name);
        Outcome signIn;
        service.Authenticate(false, signIn.Callback());
        service.Pump();
        // A failed ASSERT in a helper returns from the helper only; the test that called it goes
        // on.
        ASSERT_EQ(signIn.Calls, 1);
        ASSERT_TRUE(signIn.Ok);
        ASSERT_EQ(service.PlayerName(), name);
    }

    // Ok starts as false, so a completion that never ran is also returned as a failed report,
    // besides failing the count below.
    bool Report(GamesService& service, int64_t score, const std::string& board) {
        Outcome report;
        service.ReportScore(score, board, report.Callback());
        service.Pump();
        EXPECT_EQ(report.Calls, 1);
        return report.Ok;
    }

    // The result points into the vector passed in and is valid only until that vector is changed
    // or assigned again. It is null when the board is not listed.
    static const BoardView* Find(const std::vector<BoardView>& boards, const std::string& id) {
        for (const BoardView& board : boards)
            if (board.Board == id) return &board;
        return nullptr;
    }

    int Warnings() const { return Log::CapturedProblems(); }

    TempFolder _folder;
    // The initializer calls NewService, which reads _folder, so this member has to stay declared
    // after it.
    std::unique_ptr<GamesService> _service = NewService();
};

// One operation of the service, started from a given state.
struct CallCase {
    const char* Name;
    // Plain function pointers, so the lambdas in the table cannot capture anything; all they need
    // comes in through the parameters.
    void (*Prepare)(GamesService& service, ScriptedPrompt& prompt);
    void (*Start)(GamesService& service, std::function<void(bool)> done);
    bool Expected;      // what the completion reports
    bool SignedInAfter; // whether the player is signed in once it ran
};

const CallCase CallCases[] = {
    {"silent sign-in without a profile", [](GamesService&, ScriptedPrompt&) {},
     [](GamesService& s, auto done) { s.Authenticate(true, std::move(done)); }, false, false},
    {"interactive sign-in with the automatic name", [](GamesService& s, ScriptedPrompt&) { s.SetAutoName("Bot"); },
     [](GamesService& s, auto done) { s.Authenticate(false, std::move(done)); }, true, true},
    {"interactive sign-in, prompt answering at once",
     [](GamesService& s, ScriptedPrompt& p) {
         p.Answers = {"Ada"};
         // The prompt lives on the test's stack, so the shared_ptr gets a deleter that does
         // nothing. This holds only while the prompt outlives the service.
         s.SetSignInPrompt(std::shared_ptr<SignInPrompt>(&p, [](auto*) {}));
     },
     [](GamesService& s, auto done) { s.Authenticate(false, std::move(done)); }, true, true},
    {"interactive sign-in, prompt cancelled at once",
     [](GamesService& s, ScriptedPrompt& p) {
         p.Answers = {std::nullopt};
         s.SetSignInPrompt(std::shared_ptr<SignInPrompt>(&p, [](auto*) {}));
     },
     [](GamesService& s, auto done) { s.Authenticate(false, std::move(done)); }, false, false},
    {"interactive sign-in without prompt or name", [](GamesService&, ScriptedPrompt&) {},
     [](GamesService& s, auto done) { s.Authenticate(false, std::move(done)); }, false, false},
    {"score report while signed out", [](GamesService&, ScriptedPrompt&) {},
     [](GamesService& s, auto done) { s.ReportScore(5, "board", std::move(done)); }, false, false},
};

TEST_F(GamesServiceTest, CompletionsRunOnlyFromALaterPump) {
    for (const CallCase& c : CallCases) {
        SCOPED_TRACE(c.Name);
        // A folder for each case, so that a profile saved by one sign-in cannot make the silent
        // sign-in of another succeed.
        TempFolder folder;
        // Declared before the service and so destroyed after it, as the non-owning pointers in the
        // table need.
        ScriptedPrompt prompt;
        GamesService service(folder.Path());
        c.Prepare(service, prompt);
        Outcome outcome;
        c.Start(service, outcome.Callback());
        EXPECT_EQ(outcome.Calls, 0) << "a completion ran inside the call";
        // This also covers the prompt that answers inside Authenticate: the name is known by then,
        // but the state must not change before Pump.
        EXPECT_FALSE(service.IsAuthenticated()) << "a sign-in shows only when its completion runs";
        service.Pump();
        EXPECT_EQ(outcome.Calls, 1);
        EXPECT_EQ(outcome.Ok, c.Expected);
        EXPECT_EQ(service.IsAuthenticated(), c.SignedInAfter);
        service.Pump();
        EXPECT_EQ(outcome.Calls, 1) << "a completion runs once";
    }
}

TEST_F(GamesServiceTest, SignedInReportAndRepeatedSignInAlsoWaitForPump) {
    SignInAs(*_service, "Ada");
    Outcome again;
    // With Ada signed in already, a silent sign-in succeeds, yet its completion has to wait like
    // any other.
    _service->Authenticate(true, again.Callback());
    Outcome report;
    _service->ReportScore(12, "board", report.Callback());
    EXPECT_EQ(again.Calls + report.Calls, 0);
    _service->Pump();
    EXPECT_TRUE(again.Calls == 1 && again.Ok);
    EXPECT_TRUE(report.Calls == 1 && report.Ok);
}

TEST_F(GamesServiceTest, PumpRunsOnlyWhatWasQueuedBeforeIt) {
    _service->SetAutoName("Ada");
    Outcome second;
    int firstCalls = 0;
    _service->Authenticate(false, [&](bool) {
        ++firstCalls;
        _service->ReportScore(3, "board", second.Callback());
        // This Pump runs while the outer one is still inside a completion, with the score report
        // already queued. Neither of the two may run the report, and the nested one must not start
        // the current completion again, so firstCalls stays 1.
        _service->Pump(); // pumping from inside a completion runs nothing early
    });
    _service->Pump();
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(second.Calls, 0) << "work queued by a completion waits for the next frame";
    _service->Pump();
    EXPECT_EQ(second.Calls, 1);
    EXPECT_TRUE(second.Ok);
}

TEST_F(GamesServiceTest, CompletionMayDestroyTheService) {
    Outcome later;
    // The service is deleted while its own Pump is still on the stack, so Pump must not touch a
    // member after a completion returns without knowing that the service still exists. The second
    // completion is queued behind this one to show that the rest of the queue is dropped.
    _service->Authenticate(true, [&](bool) { _service.reset(); });
    _service->Authenticate(true, later.Callback());
    _service->Pump();
    EXPECT_EQ(_service, nullptr);
    EXPECT_EQ(later.Calls, 0) << "the completions of a destroyed service are dropped";
}

TEST_F(GamesServiceTest, SilentSignInNeedsAProfileFromAnEarlierSignIn) {
    Outcome silent;
    _service->Authenticate(true, silent.Callback());
    _service->Pump();
    EXPECT_TRUE(silent.Calls == 1 && !silent.Ok);
    EXPECT_EQ(Warnings(), 0) << "no profile yet is the ordinary first launch";

    SignInAs(*_service, "Ada");
    // Ending the first service means the next one can know Ada only from what was stored in the
    // folder.
    _service.reset();

    // No automatic name is set on this service, so the name checked below can come only from the
    // stored profile.
    auto nextLaunch = NewService();
    Outcome again;
    nextLaunch->Authenticate(true, again.Callback());
    nextLaunch->Pump();
    EXPECT_TRUE(again.Calls == 1 && again.Ok);
    EXPECT_EQ(nextLaunch->PlayerName(), "Ada");

    // Signing out reaches further than the current session: the silent sign-in that worked a
    // moment ago now fails as on a first launch.
    nextLaunch->SignOut();
    EXPECT_FALSE(nextLaunch->IsAuthenticated());
    Outcome afterSignOut;
    nextLaunch->Authenticate(true, afterSignOut.Callback());
    nextLaunch->Pump();
    EXPECT_FALSE(afterSignOut.Ok);
}

TEST_F(GamesServiceTest, InteractiveSignInWithoutPromptOrNameFailsWithAReason) {
    Outcome signIn;
    _service->Authenticate(false, signIn.Callback());
    _service->Pump();
    EXPECT_FALSE(signIn.Ok);
    // Unlike the silent attempt without a profile, which logs nothing, this failure is reported
    // once.
    EXPECT_EQ(Warnings(), 1);
}

TEST_F(GamesServiceTest, PromptIsAskedAgainAfterARefusal) {
    auto prompt = std::make_shared<ScriptedPrompt>();
    // Three refusals and then a success: an empty name, one that is empty once its blanks are
    // trimmed, one of 25 characters where 24 is the limit, and a good name with blanks around it
    // that is stored as "Ada".
    prompt->Answers = {"", "   ", std::string(25, 'x'), "  Ada  "};
    _service->SetSignInPrompt(prompt);
    Outcome signIn;
    _service->Authenticate(false, signIn.Callback());
    // How many frames the retries take is left open; the limit of ten makes a service that never
    // finishes fail the test instead of hanging it.
    for (int frame = 0; frame < 10 && signIn.Calls == 0; ++frame) _service->Pump();

    EXPECT_EQ(prompt->Asked, 4);
    EXPECT_EQ(prompt->Refusals, (std::vector<std::string>{"Please enter a name", "Please enter a name",
                                                          "Names can be at most 24 characters"}));
    EXPECT_TRUE(signIn.Calls == 1 && signIn.Ok);
    EXPECT_EQ(_service->PlayerName(), "Ada");
}

TEST_F(GamesServiceTest, PromptAnsweringLaterServesEverySignInWaitingForIt) {
    auto prompt = std::make_shared<ScriptedPrompt>();
    prompt->AnswerAtOnce = false;
    _service->SetSignInPrompt(prompt);
    Outcome first;
    Outcome second;
    _service->Authenticate(false, first.Callback());
    _service->Authenticate(false, second.Callback());
    _service->Pump();
    EXPECT_EQ(prompt->Asked, 1) << "one question for both sign-ins";
    EXPECT_EQ(first.Calls + second.Calls, 0);

    // Copied and not moved out, because the same callback is called twice below.
    auto answer = prompt->Pending;
    answer("Grace");
    answer("Someone else"); // a second answer to the same question is ignored
    EXPECT_EQ(first.Calls, 0) << "the answer's completion also waits for Pump";
    _service->Pump();
    EXPECT_TRUE(first.Calls == 1 && first.Ok);
    EXPECT_TRUE(second.Calls == 1 && second.Ok);
    EXPECT_EQ(_service->PlayerName(), "Grace");
}

// The test holds the prompt, so the callback inside it outlives the service and must notice by
// itself that the service is gone.
TEST_F(GamesServiceTest, PromptAnswerAfterTheServiceIsGoneDoesNothing) {
    auto prompt = std::make_shared<ScriptedPrompt>();
    prompt->AnswerAtOnce = false;
    _service->SetSignInPrompt(prompt);
    _service->Authenticate(false, [](bool) { FAIL() << "no completion may run"; });
    _service.reset();
    // No Pump has run, so the question must have been asked inside Authenticate; calling an empty
    // std::function would throw.
    prompt->Pending("Ada");
}

TEST_F(GamesServiceTest, BestScoreIsKeptPerBoard) {
    SignInAs(*_service, "Ada");
    EXPECT_TRUE(Report(*_service, 10, "apple"));
    EXPECT_TRUE(Report(*_service, 5, "apple")) << "a lower score is accepted, and the best kept";
    EXPECT_TRUE(Report(*_service, 3, "pear")) << "a high score on one board does not block another";
    std::vector<BoardView> boards = _service->Leaderboards();
    ASSERT_EQ(boards.size(), 2u);
    EXPECT_EQ(Find(boards, "apple")->PlayerBest, 10);
    EXPECT_EQ(Find(boards, "pear")->PlayerBest, 3);

    EXPECT_TRUE(Report(*_service, 20, "apple"));
    _service.reset();
    auto nextLaunch = NewService();
    // Signing in under a known name must find the existing player again. Were a second Ada
    // created, the best would not be 20 and the board would not have a single entry.
    SignInAs(*nextLaunch, "Ada");
    boards = nextLaunch->Leaderboards();
    const BoardView* apple = Find(boards, "apple");
    ASSERT_NE(apple, nullptr);
    EXPECT_EQ(apple->PlayerBest, 20);
    EXPECT_EQ(apple->PlayerRank, 1);
    ASSERT_EQ(apple->Top.size(), 1u) << "one entry per player";
    EXPECT_EQ(apple->Top[0].Score, 20);
    EXPECT_EQ(Find(boards, "pear")->PlayerBest, 3);
}

TEST_F(GamesServiceTest, EmptyBoardIdIsRefused) {
    SignInAs(*_service, "Ada");
    EXPECT_FALSE(Report(*_service, 10, ""));
    EXPECT_EQ(Warnings(), 1);
}

TEST_F(GamesServiceTest, TopTenIsOrderedAndRankedWithTies) {
    // Player Pi gets scores[i]. In order this gives 90, 80, three times 70, 60, 50, 40, 30 and 20
    // for the top ten, which leaves out P3 with 10 and P10 with 5.
    const int64_t scores[] = {50, 70, 70, 10, 90, 70, 30, 20, 60, 40, 5, 80};
    for (int i = 0; i < 12; ++i) {
        SignInAs(*_service, "P" + std::to_string(i));
        ASSERT_TRUE(Report(*_service, scores[i], "board"));
    }
    // A name that looks like SQL is just a name.
    SignInAs(*_service, "x'); DROP TABLE scores--");
    // A score of 1 is below all the others, so this player does not disturb the expected rows;
    // that the board can still be read shows the name was not executed.
    ASSERT_TRUE(Report(*_service, 1, "board"));
    SignInAs(*_service, "P3");

    // A registered board is listed even though nobody has a score on it.
    _service->RegisterBoard("later");
    const std::vector<BoardView> boards = _service->Leaderboards();
    ASSERT_EQ(boards.size(), 2u);
    EXPECT_EQ(boards[0].Board, "board");
    EXPECT_EQ(boards[1].Board, "later");
    EXPECT_TRUE(boards[1].Top.empty());

    const BoardView& board = boards[0];
    struct Row {
        const char* Name;
        int64_t Score;
        int Rank;
    };
    // Equal scores share a rank and stay in the order they were reached.
    const Row expected[] = {{"P4", 90, 1}, {"P11", 80, 2}, {"P1", 70, 3}, {"P2", 70, 3}, {"P5", 70, 3},
                            {"P8", 60, 6}, {"P0", 50, 7},  {"P9", 40, 8}, {"P6", 30, 9}, {"P7", 20, 10}};
    ASSERT_EQ(board.Top.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(board.Top[i].Name, expected[i].Name);
        EXPECT_EQ(board.Top[i].Score, expected[i].Score);
        EXPECT_EQ(board.Top[i].Rank, expected[i].Rank);
    }
    EXPECT_EQ(board.PlayerBest, 10) << "the signed-in player outside the top ten still sees their best";
    // Ten players have more than P3's 10 points, hence rank 11.
    EXPECT_EQ(board.PlayerRank, 11);
}

TEST_F(GamesServiceTest, ShowLeaderboardsOpensTheScreenOrLogsTheBoards) {
    SignInAs(*_service, "Ada");
    ASSERT_TRUE(Report(*_service, 42, "board"));
    _service->ShowLeaderboards();
    // Without a screen the boards go to the log, which is what this line checks before a screen is
    // set.
    EXPECT_TRUE(Log::CapturedContains("Leaderboard board: 1. Ada 42; your best 42 (rank 1)"));

    auto screen = std::make_shared<RecordingScreen>();
    _service->SetLeaderboardScreen(screen);
    _service->ShowLeaderboards();
    ASSERT_EQ(screen->Shown.size(), 1u);
    ASSERT_EQ(screen->Shown[0].size(), 1u);
    EXPECT_EQ(screen->Shown[0][0].Top[0].Name, "Ada");
    EXPECT_EQ(screen->Current, "");
    _service->SetCurrentBoard("board_owl");
    _service->ShowLeaderboards();
    EXPECT_EQ(screen->Current, "board_owl") << "the screen opens on the board of the target in view";
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(GamesServiceTest, DamagedFileIsMovedAsideAndTheServiceGoesOn) {
    SignInAs(*_service, "Ada");
    ASSERT_TRUE(Report(*_service, 77, "board"));
    // The service is closed first, so that it neither holds the file open nor writes to it while
    // the bytes are replaced.
    _service.reset();
    const std::filesystem::path file = _folder / "games.db";
    std::string bytes = testing::ReadBytes(file);
    // A fixed seed gives the same garbage on every run, so a failure can be repeated.
    std::mt19937 random(3);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(random()); // keeps nothing readable
    testing::WriteBytes(file, bytes);
    // From here on, the warnings counted come from the damaged file alone.
    _log.Clear();

    auto service = NewService();
    Outcome silent;
    service->Authenticate(true, silent.Callback());
    service->Pump();
    EXPECT_TRUE(silent.Calls == 1 && !silent.Ok) << "the profile went with the damaged file";
    EXPECT_EQ(Warnings(), 1);

    int movedAside = 0;
    // The moved file has a suffix the test does not know, so it is found by the start of its name;
    // rfind with position 0 matches only there.
    for (const auto& entry : std::filesystem::directory_iterator(_folder.Path()))
        if (entry.path().filename().string().rfind("games.db.corrupt-", 0) == 0) {
            ++movedAside;
            EXPECT_TRUE(testing::ReadBytes(entry.path()) == bytes) << "the damaged file is kept as it was";
        }
    EXPECT_EQ(movedAside, 1);

    SignInAs(*service, "Ada");
    EXPECT_TRUE(Report(*service, 5, "board"));
    // 5 and not 77: the replacement file started empty, and the damaged one was not read back.
    EXPECT_EQ(service->Leaderboards().at(0).PlayerBest, 5);
    EXPECT_EQ(Warnings(), 1);
}

TEST_F(GamesServiceTest, ReadOnlyFolderFailsThroughCallbacksAndKeepsTheFile) {
    SignInAs(*_service, "Ada");
    ASSERT_TRUE(Report(*_service, 77, "board"));
    _service.reset();
    // Taken after the service is closed, so that the comparison at the end sees a file at rest.
    const std::string before = testing::Snapshot(_folder.Path());
    _log.Clear();

    auto service = NewService();
    {
        testing::ReadOnlyFolder readOnly(_folder.Path());
        // Permission bits do not bind every user, root for example, and then there is nothing to
        // test.
        if (!readOnly.Effective()) GTEST_SKIP() << "cannot make a folder read-only here";
        service->Activate();
        Outcome silent;
        service->Authenticate(true, silent.Callback());
        service->SetAutoName("Bob");
        Outcome interactive;
        service->Authenticate(false, interactive.Callback());
        Outcome report;
        // Neither sign-in has completed, so this score has no player and must fail for that reason
        // as well.
        service->ReportScore(5, "board", report.Callback());
        // Even the stored 77 is absent while the folder cannot be written.
        EXPECT_TRUE(service->Leaderboards().empty());
        service->Pump();
        EXPECT_TRUE(silent.Calls == 1 && !silent.Ok);
        EXPECT_TRUE(interactive.Calls == 1 && !interactive.Ok);
        EXPECT_TRUE(report.Calls == 1 && !report.Ok);
        // One line for the folder, however many operations meet it, one for the score that
        // had no player to go to, and one as the folder is made owner-only (others could list it).
        EXPECT_EQ(Warnings(), 3);
        int folderLines = 0;
        // Each line that contains both texts adds 1, so the sum counts the lines that name the
        // problem and the option together.
        for (const Log::Line& line : Log::Captured())
            folderLines += line.Text.find("is read-only") != std::string::npos &&
                           line.Text.find("--data-dir") != std::string::npos;
        EXPECT_EQ(folderLines, 1) << "names the folder as read-only and says what to do";
        EXPECT_FALSE(service->IsAuthenticated());
    }
    EXPECT_TRUE(testing::Snapshot(_folder.Path()) == before) << "nothing stored is touched";

    // Once the folder can be written again, the same service picks the file up.
    service->SetAutoName("");
    Outcome silent;
    service->Authenticate(true, silent.Callback());
    service->Pump();
    EXPECT_TRUE(silent.Ok);
    // Ada and not Bob: the failed sign-in did not replace the stored profile.
    EXPECT_EQ(service->PlayerName(), "Ada");
    EXPECT_EQ(service->Leaderboards().at(0).PlayerBest, 77);
}

} // namespace
} // namespace bw
