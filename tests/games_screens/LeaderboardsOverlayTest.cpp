// The leaderboards overlay: every board with its best ten, the player's row in
// the accent colour, the titles the game gives its boards, paging, and closing
// with CLOSE or Escape while the game under it gets no tap and no key; drawn in
// the style it is given; its rows watched by keyboard, controller or one switch.
#include "ScreensTesting.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace bw::testing {
namespace {

class LeaderboardsOverlayTest : public ScreensFixture {
protected:
    LeaderboardsOverlay& Overlay() { return *_screens.Leaderboards; }
    // Signs `name` in (through the automatic name) and reports its scores.
    void Play(const std::string& name, const std::vector<std::pair<std::string, int64_t>>& scores) {
        _games->SignOut();
        _games->SetAutoName(name);
        bool ok = false;
        _games->Authenticate(false, [&](bool r) { ok = r; });
        Step();
        ASSERT_TRUE(ok);
        for (const auto& [board, score] : scores) _games->ReportScore(score, board, {});
        Step();
        _games->SetAutoName("");
    }
    // Twelve others on board_cat (10 to 120) and board_owl (10 to 120), one on board_frog;
    // the player "Me" has 65 on board_cat (rank 7) and 5 on board_owl (rank 13).
    void FillBoards() {
        Screens();
        for (int i = 1; i <= 12; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "P%02d", i);
            Play(name, {{"board_cat", i * 10}, {"board_owl", i * 10}});
        }
        Play("Zed", {{"board_frog", 40}});
        Play("Me", {{"board_cat", 65}, {"board_owl", 5}});
    }
    void Open() {
        _games->ShowLeaderboards();
        Step();
        ASSERT_TRUE(Overlay().IsOpen());
    }
};

TEST_F(LeaderboardsOverlayTest, ListsEveryBoardWithItsBestTenAndHighlightsThePlayer) {
    FillBoards();
    Open();
    ASSERT_EQ(Overlay().PageCount(), 3) << "board_cat, board_frog, board_owl";

    EXPECT_EQ(Overlay().ShownTitle(), "Cat");
    std::vector<LeaderboardsOverlay::ShownRow> rows = Overlay().ShownRows();
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0].Rank, "1.");
    EXPECT_EQ(rows[0].Name, "P12");
    EXPECT_EQ(rows[0].Score, "120");
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].Highlighted, i == 6) << "only the player's row is in the accent colour";
    }
    EXPECT_EQ(rows[6].Name, "Me");
    EXPECT_EQ(rows[6].Rank, "7.");
    EXPECT_EQ(rows[6].Score, "65");
    EXPECT_EQ(rows[9].Score, "40");
    EXPECT_EQ(Overlay().ShownPlayerLine(), "Your best: 65   Rank 7") << "the player's own score and rank";

    // Next: one entry, the player has none there.
    TapOn(Overlay().NextButton());
    EXPECT_EQ(Overlay().ShownTitle(), "Frog");
    rows = Overlay().ShownRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Name, "Zed");
    EXPECT_FALSE(rows[0].Highlighted);
    EXPECT_EQ(Overlay().ShownPlayerLine().find("Your best"), std::string::npos);

    // The Right key pages too: the player is outside the best ten, so only the line tells.
    PressKey(Key::Right);
    EXPECT_EQ(Overlay().ShownTitle(), "Owl");
    rows = Overlay().ShownRows();
    ASSERT_EQ(rows.size(), 10u);
    for (const auto& row : rows) EXPECT_FALSE(row.Highlighted);
    EXPECT_EQ(Overlay().ShownPlayerLine(), "Your best: 5   Rank 13");

    PressKey(Key::Right);
    EXPECT_EQ(Overlay().ShownTitle(), "Cat") << "paging wraps around";
    PressKey(Key::Left);
    EXPECT_EQ(Overlay().ShownTitle(), "Owl");
}

TEST_F(LeaderboardsOverlayTest, LongNamesKeepTheirSizeAndEndInAnEllipsis) {
    Screens();
    Play("Maximilian Wolfgang Ott", {{"board_cat", 30}}); // 23 characters
    Play("Sixteen Letters!", {{"board_cat", 20}});        // fits: one more than the column's share
    Open();
    std::vector<LeaderboardsOverlay::ShownRow> rows = Overlay().ShownRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Name, "Maximilian Wolf\u2026");
    EXPECT_EQ(rows[1].Name, "Sixteen Letters!");
}

TEST_F(LeaderboardsOverlayTest, OpensOnTheBoardOfTheTargetInView) {
    FillBoards();
    _games->SetCurrentBoard("board_frog");
    Open();
    EXPECT_EQ(Overlay().ShownTitle(), "Frog");
    PressKey(Key::Escape);
    _games->SetCurrentBoard("board_gone"); // not among the boards: the first
    Open();
    EXPECT_EQ(Overlay().ShownTitle(), "Cat");
}

TEST_F(LeaderboardsOverlayTest, EqualScoresHighlightThePlayersOwnRow) {
    Screens();
    Play("Ann", {{"board_cat", 50}});
    Play("Me", {{"board_cat", 50}});
    Open();
    const auto rows = Overlay().ShownRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Rank, rows[1].Rank) << "a shared rank";
    EXPECT_FALSE(rows[0].Highlighted);
    EXPECT_TRUE(rows[1].Highlighted);
    EXPECT_EQ(rows[1].Name, "Me");
}

TEST_F(LeaderboardsOverlayTest, NoBoardsAndEmptyBoardsSaySo) {
    Screens();
    Open();
    EXPECT_EQ(Overlay().PageCount(), 0);
    EXPECT_TRUE(Overlay().ShownRows().empty());
    EXPECT_FALSE(Overlay().NextButton()->GetGameObject()->ActiveInHierarchy()) << "nothing to page through";
    TapOn(Overlay().CloseButton());
    EXPECT_FALSE(Overlay().IsOpen());

    _games->RegisterBoard("board_robot");
    Open();
    EXPECT_EQ(Overlay().ShownTitle(), "Robot");
    EXPECT_TRUE(Overlay().ShownRows().empty());
}

TEST_F(LeaderboardsOverlayTest, TapsStayOnTheOverlayAndCloseOrEscapeHandsTheGameItsInputBack) {
    FillBoards();
    struct Case {
        const char* Name;
        bool UseEscape;
    };
    for (const Case& c : {Case{"CLOSE", false}, Case{"Escape", true}}) {
        SCOPED_TRACE(c.Name);
        ClickLog::Hits().clear();
        Open();
        // Over the game's full-screen button: on the panel, beside it, and on the dim.
        for (Vec2 p : {Vec2{540, 960}, Vec2{20, 20}, Vec2{1060, 1900}}) TapAt(p);
        EXPECT_TRUE(ClickLog::Hits().empty()) << "no tap reaches the button under the overlay";
        EXPECT_EQ(InputProbe::TouchFrames(), 0) << "the game's components see no touch";
        EXPECT_TRUE(Overlay().IsOpen());

        if (c.UseEscape) {
            E().GetInput().PushKey(Key::Escape, true);
            Step(5);
            E().GetInput().PushKey(Key::Escape, false);
            Step();
        } else {
            TapOn(Overlay().CloseButton());
        }
        EXPECT_FALSE(Overlay().IsOpen());
        EXPECT_EQ(InputProbe::EscapeFrames(), 0) << "Escape closed the overlay only";
        EXPECT_TRUE(ClickLog::Hits().empty()) << "the tap on CLOSE stays on the overlay";

        TapAt({540, 960});
        EXPECT_EQ(ClickLog::Hits(), std::vector<int>{7}) << "closed, the game gets its taps";
        InputProbe::TouchFrames() = 0;
    }
}

// Online: a player below the top ten is shown between their neighbours under the top
// seven, a row with a run is a button that watches it, and a board fetched from
// nowhere says the game is offline, its rows watching nothing.
TEST_F(LeaderboardsOverlayTest, OnlineRowsShowThePlayersNeighboursAndWatchTheirRuns) {
    Screens();
    BoardView online{.Board = "board_cat", .PlayerBest = 40, .PlayerRank = 15};
    for (int i = 0; i < 10; ++i)
        online.Top.push_back({.Name = "P" + std::to_string(i + 1), .Score = 500 - i, .Rank = i + 1, .Run = 900 + i});
    online.Around = {{.Name = "Bo", .Score = 41, .Rank = 14, .Run = 70},
                     {.Name = "Me", .Score = 40, .Rank = 15, .Run = 75},
                     {.Name = "Cy", .Score = 39, .Rank = 16, .Run = 0}};
    Overlay().Show({online}, "board_cat");
    Step();
    ASSERT_TRUE(Overlay().IsOpen());
    const std::vector<LeaderboardsOverlay::ShownRow> rows = Overlay().ShownRows();
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[6].Rank, "7.");
    EXPECT_EQ(rows[7].Rank, "14.");
    EXPECT_EQ(rows[8].Name, "Me");
    EXPECT_TRUE(rows[8].Highlighted);
    EXPECT_EQ(rows[9].Rank, "16.");
    EXPECT_EQ(Overlay().ShownPlayerLine(), "Your best: 40   Rank 15");
    EXPECT_EQ(Overlay().ShownNote(), "Choose a score to watch its run");

    TapOn(E().Find("LeaderboardsRow8")->GetComponent<Button>());
    TapOn(E().Find("LeaderboardsRow10")->GetComponent<Button>()); // Cy's run has no replay
    EXPECT_EQ(Watched, std::vector<int64_t>{70});
    EXPECT_TRUE(Overlay().IsOpen());

    BoardView offline{.Board = "board_cat", .Offline = true};
    offline.Top.push_back({.Name = "Me", .Score = 40, .Rank = 1});
    Overlay().Show({offline}, "board_cat");
    Step();
    EXPECT_EQ(Overlay().ShownNote(), "Offline: showing the scores on this device");
    TapOn(E().Find("LeaderboardsRow1")->GetComponent<Button>());
    EXPECT_EQ(Watched.size(), 1u);
}

TEST_F(LeaderboardsOverlayTest, DrawsInTheGivenStyle) {
    const ScreensStyle style = TestStyle();
    ASSERT_NE(style.PanelColor, ScreensStyle{}.PanelColor) << "a style the defaults cannot pass for";
    Screens();
    Play("Me", {{"board_cat", 10}});
    Open();
    const Image* panel = E().Find("LeaderboardsPanel")->GetComponent<Image>();
    EXPECT_EQ(panel->Color, style.PanelColor);
    EXPECT_EQ(float(panel->CornerRadius), style.PanelRadius);
    EXPECT_EQ(E().Find("LeaderboardsCanvasDim")->GetComponent<Image>()->Color, style.DimColor);
    EXPECT_EQ(Overlay().CloseButton()->GetGameObject()->GetComponent<Image>()->Color, style.PrimaryButtonColor);
    EXPECT_EQ(Overlay().CloseButton()->PressedColor, style.PressedTint);
    EXPECT_EQ(E().Find("LeaderboardsRow1Name")->GetComponent<Text>()->Color, style.AccentColor)
        << "the player's own row";
    EXPECT_EQ(E().Find("LeaderboardsHeading")->GetComponent<Text>()->Color, style.SoftTextColor);
    ASSERT_EQ(Overlay().ShownRows().size(), 1u);
    EXPECT_TRUE(Overlay().ShownRows()[0].Highlighted);
}

TEST_F(LeaderboardsOverlayTest, WithoutTitlesABoardShowsItsId) {
    Titles = nullptr;
    Screens();
    _games->RegisterBoard("board_robot");
    Open();
    EXPECT_EQ(Overlay().ShownTitle(), "board_robot");
}

// A row's run is watched without a pointer: by the keyboard (Up, Return), a
// controller (D-pad, A) and one switch (scanning, the throw key on Z). The
// rows to watch take the focus between the arrows and CLOSE; the key's tap at
// the screen's centre presses nothing there.
TEST_F(LeaderboardsOverlayTest, ARowsRunIsWatchedByKeyboardControllerOrOneSwitch) {
    enum class Way { Keyboard, Controller, OneSwitch };
    struct Case {
        const char* Name;
        Way By;
    };
    const Case cases[] = {{"keyboard", Way::Keyboard}, {"controller", Way::Controller}, {"one switch", Way::OneSwitch}};
    Screens();
    BoardView board{.Board = "board_cat", .PlayerBest = 40, .PlayerRank = 15};
    for (int i = 0; i < 10; ++i)
        board.Top.push_back({.Name = "P" + std::to_string(i + 1), .Score = 500 - i, .Rank = i + 1, .Run = 900 + i});
    board.Around = {{.Name = "Bo", .Score = 41, .Rank = 14, .Run = 70},
                    {.Name = "Me", .Score = 40, .Rank = 15, .Run = 75},
                    {.Name = "Cy", .Score = 39, .Rank = 16, .Run = 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Watched.clear();
        E().GetAccessibility().ScanInterval = c.By == Way::OneSwitch ? 1.5f : 0.0f;
        E().GetInput().SetBindings({.Throw = c.By == Way::OneSwitch ? Key::Z : Key::Space, .Back = Key::Escape});
        Overlay().Show({board}, "board_cat");
        Step();
        ASSERT_TRUE(Overlay().IsOpen());
        EXPECT_EQ(Focused(), "LeaderboardsCloseButton");
        switch (c.By) {
        case Way::Keyboard:
            for (int i = 0; i < 4 && Focused() != "LeaderboardsRow8"; ++i) HoldKey(SDL_SCANCODE_UP);
            ASSERT_EQ(Focused(), "LeaderboardsRow8") << "Row10 has no run: the focus passes it";
            HoldKey(SDL_SCANCODE_RETURN);
            break;
        case Way::Controller:
            WalkTo(SDL_CONTROLLER_BUTTON_DPAD_UP, "LeaderboardsRow8");
            HoldPad(SDL_CONTROLLER_BUTTON_A);
            break;
        case Way::OneSwitch:
            ASSERT_TRUE(StepUntil([&] { return Focused() == "LeaderboardsRow8"; }, 60 * 30)) << Focused();
            HoldKey(SDL_SCANCODE_Z);
            break;
        }
        EXPECT_EQ(Watched, std::vector<int64_t>{70});
        EXPECT_TRUE(Overlay().IsOpen());
        HoldKey(SDL_SCANCODE_ESCAPE);
        EXPECT_FALSE(Overlay().IsOpen());
    }
    E().GetAccessibility().ScanInterval = 0.0f;
    EXPECT_TRUE(ClickLog::Hits().empty());
    EXPECT_EQ(InputProbe::EscapeFrames(), 0);
}

} // namespace
} // namespace bw::testing
