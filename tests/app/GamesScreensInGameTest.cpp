// The games service's screens over the real game: they wear the look of the
// game's popups and show its boards by title; Escape closes a screen and
// neither quits the game nor ends a run, and taps on a screen press no menu
// button and throw no knife.
#include <gtest/gtest.h>

#include "app/GamesScreensLook.h"
#include "gameplay/Launcher.h"
#include "gameplay/StartGame.h"
#include "games_screens/GamesScreens.h"
#include "platform/services/GamesService.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "services/BoardTitle.h"
#include "support/GameFixture.h"

namespace bw::testing {
namespace {

using bladewheel::GameModeEnum;
using bladewheel::Launcher;
using bladewheel::StartGame;

// Each test starts with the games service wired to real sign-in and leaderboard screens, and with
// "main" and its menu loaded. The tests drive the service and the input queue, then judge by what
// the game did: scene, mode, knife pool or quit request.
class ScreensInGame : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Game();
        // As the app does with a window: the screens ask, no automatic name.
        _screens = InstallGamesScreens(E(), {.BoardTitle = bladewheel::BoardTitle, .Style = app::GamesScreensLook()});
        Games().SetAutoName("");
        Games().SetSignInPrompt(_screens.SignIn);
        Games().SetLeaderboardScreen(_screens.Leaderboards);
        E().LoadScene("main", LoadMode::Single);
        // The launcher's component is dereferenced only once its object is found, so the order of
        // the conditions matters while the scenes are still loading.
        ASSERT_TRUE(StepUntil(
            [&] {
                return E().IsSceneLoaded("menu") && E().Find("Launcher") && Launcher_()->LaunchFab.Get() != nullptr;
            },
            20));
        Step(2);
    }
    // The service lets go of the screens first, then the fixture does, and the base class finishes
    // last, so the service is not left pointing at screens the test has given up.
    void TearDown() override {
        if (GamesService* g = E().Find<GamesService>()) {
            g->SetSignInPrompt(nullptr);
            g->SetLeaderboardScreen(nullptr);
        }
        _screens = {};
        GameFixture::TearDown();
    }
    GamesService& Games() { return *E().Find<GamesService>(); }
    // Looked up afresh on each call, so a reload of "main" cannot leave a stale pointer; null
    // while there is no launcher.
    Launcher* Launcher_() {
        GameObject* l = E().Find("Launcher");
        return l ? l->GetComponent<Launcher>() : nullptr;
    }
    // Escape held over several frames, then released.
    void HoldEscape(int frames = 5) {
        E().GetInput().PushKey(Key::Escape, true);
        Step(frames);
        E().GetInput().PushKey(Key::Escape, false);
        Step();
    }
    // A missing object fails the test but does not stop it; the zero point only keeps the caller
    // running.
    Vec2 CentreOf(const std::string& name) {
        GameObject* obj = E().Find(name);
        EXPECT_NE(obj, nullptr) << name;
        return obj ? obj->GetComponent<RectTransform>()->ScreenRect().Center() : Vec2(0.0f);
    }
    void TapAt(Vec2 p) {
        Tap(p);
        Step(2);
    }

    GamesScreens _screens;
};

void ExpectColor(Color actual, Color expected, const char* what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6f) << what;
}

TEST_F(ScreensInGame, TheScreensWearThePopupsLookAndShowBoardsByTitle) {
    // The popups' colours come from the content; the screens' from the game's code: they must agree.
    const ScreensStyle look = app::GamesScreensLook();
    // Loaded over the menu and at once, so the popup's objects can be read without stepping a
    // frame.
    ASSERT_TRUE(E().LoadSceneNow("settings", LoadMode::Additive).Ok());
    ExpectColor(E().Find("Dim")->GetComponent<Image>()->Color, look.DimColor, "the dim");
    const Image* panel = E().Find("Panel")->GetComponent<Image>();
    ExpectColor(panel->Color, look.PanelColor, "the panel");
    EXPECT_EQ(float(panel->CornerRadius), look.PanelRadius);
    const Image* close = E().Find("CloseButton")->GetComponent<Image>();
    ExpectColor(close->Color, look.PrimaryButtonColor, "CLOSE");
    EXPECT_EQ(float(close->CornerRadius), look.ButtonRadius);
    ExpectColor(E().Find("CloseButton")->GetComponent<Button>()->PressedColor, look.PressedTint, "a pressed button");
    ExpectColor(E().Find("SoundButton")->GetComponent<Image>()->Color, look.SecondaryButtonColor, "a plain button");
    auto bold = E().GetAssets().Load<Font>(look.BoldFont);
    ASSERT_TRUE(bold.Ok());
    EXPECT_EQ(E().Find("SettingsTitle")->GetComponent<Text>()->Font, bold.Value()) << "the popups' bold font";

    // With a name supplied, signing in needs no answer on the sign-in screen, which the fixture
    // otherwise makes the service use.
    Games().SetAutoName("Tester");
    Games().Authenticate(false, {});
    Step();
    Games().ReportScore(12, "board_big_owl", {});
    Step();
    Games().SetCurrentBoard("board_big_owl");
    Games().ShowLeaderboards();
    Step(2);
    ASSERT_TRUE(_screens.Leaderboards->IsOpen());
    // The board was reported and selected by its id, "board_big_owl"; the screen must show the
    // title made from it, not the id.
    EXPECT_EQ(_screens.Leaderboards->ShownTitle(), "BIG OWL");
}

TEST_F(ScreensInGame, EscapeWithAScreenOpenClosesItAndDoesNotQuitTheGame) {
    // Empty until the callback runs, which tells a sign-in still waiting from one that was
    // answered with false.
    std::optional<bool> signedIn;
    Games().Authenticate(false, [&](bool ok) { signedIn = ok; });
    Step();
    ASSERT_TRUE(_screens.SignIn->IsOpen());
    HoldEscape();
    EXPECT_FALSE(E().QuitRequested()) << "Escape closed the sign-in screen only";
    ASSERT_TRUE(signedIn.has_value());
    EXPECT_FALSE(*signedIn);
    EXPECT_FALSE(_screens.SignIn->IsOpen());

    Games().ShowLeaderboards();
    Step();
    ASSERT_TRUE(_screens.Leaderboards->IsOpen());
    HoldEscape();
    EXPECT_FALSE(E().QuitRequested()) << "Escape closed the leaderboards only";
    EXPECT_FALSE(_screens.Leaderboards->IsOpen());
    EXPECT_TRUE(E().IsSceneLoaded("menu"));

    // The counterpart to the checks above: it proves that Escape does reach the game, so the
    // earlier absence of a quit request was the screens' doing.
    HoldEscape(1);
    EXPECT_TRUE(E().QuitRequested()) << "with no screen open, Escape quits from the menu";
}

TEST_F(ScreensInGame, DuringARunTheOverlayKeepsTapsAndEscapeFromTheRun) {
    StartGame::StartGaming();
    ASSERT_TRUE(StepUntil([] { return StartGame::Mode == GameModeEnum::Play; }, 120));
    Step(40); // the first knife is ready
    // A reloaded "main" would hold another object of the same name, so the test keeps a reference
    // to this one rather than searching by name again.
    Ref<GameObject> gameMan = E().Find("GameMan");
    // The pool's index moves on with a throw, so an unchanged value means that no knife left.
    const int ready = Launcher_()->Pool.Index;

    Games().ShowLeaderboards();
    Step();
    ASSERT_TRUE(_screens.Leaderboards->IsOpen());
    // Each tap gets 15 frames to take effect, the same wait after which the last tap of this test
    // must show a throw.
    for (int i = 0; i < 3; ++i) {
        Tap();
        Step(15);
    }
    EXPECT_EQ(Launcher_()->Pool.Index, ready) << "no knife was thrown through the overlay";

    HoldEscape();
    EXPECT_FALSE(_screens.Leaderboards->IsOpen());
    Step(3);
    EXPECT_EQ(StartGame::Mode, GameModeEnum::Play) << "the run goes on";
    EXPECT_TRUE(gameMan.Get() != nullptr) << "\"main\" was not reloaded";

    Tap();
    Step(15);
    EXPECT_GT(Launcher_()->Pool.Index, ready) << "closed, taps throw again";
}

TEST_F(ScreensInGame, ATapOnTheOverlayDoesNotPressTheMenuButtonUnderIt) {
    // Taken before the overlay opens and used for both taps, so only the overlay differs between
    // them.
    const Vec2 play = CentreOf("PlayButton");
    Games().ShowLeaderboards();
    Step();
    ASSERT_TRUE(_screens.Leaderboards->IsOpen());
    TapAt(play);
    Step(5);
    EXPECT_TRUE(E().IsSceneLoaded("menu")) << "the run did not start";
    EXPECT_TRUE(Launcher_()->Pool.Knives.empty());

    TapAt(_screens.Leaderboards->CloseButton()->GetGameObject()->GetComponent<RectTransform>()->ScreenRect().Center());
    EXPECT_FALSE(_screens.Leaderboards->IsOpen());
    TapAt(play);
    // The menu scene going away is the sign that the run started; it may take some frames, hence
    // the wait of up to 10.
    EXPECT_TRUE(StepUntil([&] { return !E().IsSceneLoaded("menu"); }, 10)) << "closed, the menu works again";
}

} // namespace
} // namespace bw::testing
