// Games screens: the local games service's screens in the game, built from the
// UI module's components: the sign-in prompt (SignInScreen) and the
// leaderboards overlay (LeaderboardsOverlay), with the system that hands them
// the input while open (GamesScreensSystem). They live in the scene
// "games_screens" (loaded additively when a screen first opens) above every
// game canvas. Depends on bw_core and bw_ui, and on the games service's
// interfaces only (SignInPrompt, LeaderboardScreen): the app installs them.
//
// Start-up, with a window:
//   auto screens = InstallGamesScreens(engine, {.PlayerName = ...});
//   games->SetSignInPrompt(screens.SignIn);
//   games->SetLeaderboardScreen(screens.Leaderboards);
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/screens/GamesScreensSystem.h"
#include "platform/ui/screens/LeaderboardsOverlay.h"
#include "platform/ui/screens/SignInScreen.h"

namespace bw {

class Engine;

struct GamesScreensDef {
    std::function<std::string()> PlayerName; // the signed-in player's name ("" or unset: unknown)
    std::function<void(const BoardView::Entry&)> WatchRun{}; // a leaderboard row picked to watch (unset: rows are not buttons)
};

struct GamesScreens {
    std::shared_ptr<SignInScreen> SignIn;
    std::shared_ptr<LeaderboardsOverlay> Leaderboards;
};

// Makes the screens and adds their GamesScreensSystem to the engine.
GamesScreens InstallGamesScreens(Engine& engine, GamesScreensDef def = {});

} // namespace bw
