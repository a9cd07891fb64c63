// The menu's calls into the games service, seen from the player's side over
// the real content: a returning player is signed in silently when the menu
// starts, and the leaderboards button signs in when needed and shows the boards.
#include <gtest/gtest.h>

#include "platform/services/GamesService.h"
#include "platform/ui/RectTransform.h"
#include "support/GameFixture.h"

namespace bw::testing {
namespace {

class MenuServices : public GameFixture {
protected:
    // Launches the game as a player does: "main", which brings the menu.
    void Launch() {
        Game();
        E().LoadScene("main", LoadMode::Single);
        ASSERT_TRUE(StepUntil([&] { return E().IsSceneLoaded("menu") && E().Find("LeaderboardButton"); }, 20));
        Step(3);
    }
    // Quits and launches again on the same installation (data folder).
    void Relaunch() {
        ResetEngine();
        Launch();
    }
    GamesService& Games() { return *E().Find<GamesService>(); }
    // Lines the headless leaderboards screen logged, one per board.
    int BoardLinesShown() const {
        int n = 0;
        for (const Log::Line& l : Log::Captured()) n += l.Text.rfind("Leaderboard board_", 0) == 0;
        return n;
    }
};

TEST_F(MenuServices, AReturningPlayerIsSignedInSilentlyWhenTheMenuStarts) {
    Launch();
    EXPECT_FALSE(Games().IsAuthenticated()) << "a first launch asks nobody";
    EXPECT_TRUE(Log::CapturedContains("Login failed")) << "the menu tried the silent sign-in";
    Games().Authenticate(false, [](bool) {});
    Step(2);
    ASSERT_TRUE(Games().IsAuthenticated());

    Relaunch();
    EXPECT_TRUE(Games().IsAuthenticated()) << "signed in on the next launch without being asked";
    EXPECT_TRUE(Log::CapturedContains("Login ok"));
    EXPECT_EQ(Problems(), 0);
}

TEST_F(MenuServices, TheLeaderboardsButtonSignsInAndShowsTheBoards) {
    Launch();
    ASSERT_FALSE(Games().IsAuthenticated());
    const Vec2 button = E().Find("LeaderboardButton")->GetComponent<RectTransform>()->ScreenRect().Center();
    Tap(button);
    Step(5);
    EXPECT_TRUE(Games().IsAuthenticated()) << "signed in first";
    EXPECT_EQ(BoardLinesShown(), 6) << "then the boards, one per target";
    // Signed in, a second tap shows them at once.
    Tap(button);
    Step(2);
    EXPECT_EQ(BoardLinesShown(), 12);
    EXPECT_EQ(Problems(), 0);
}

} // namespace
} // namespace bw::testing
