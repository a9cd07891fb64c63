// Games screens: the local games service's screens in the game, built from the
// UI module's components: the sign-in prompt (SignInScreen), the
// leaderboards overlay (LeaderboardsOverlay) and the notice that asks before a
// link's server is used (ServerNoticeScreen), with the system that hands them
// the input while open (GamesScreensSystem). They live in the scene
// "games_screens" (loaded additively when a screen first opens) above every
// game canvas. Depends on bw_core and bw_ui, and on the games service's
// interfaces (SignInPrompt, LeaderboardScreen); never on game code: the game
// installs them with its own look and the titles of its boards.
//
// Start-up, with a window:
//   auto screens = InstallGamesScreens(engine, {.PlayerName = ..., .BoardTitle = ..., .Style = ...});
//   games->SetSignInPrompt(screens.SignIn);
//   games->SetLeaderboardScreen(screens.Leaderboards);
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "games_screens/GamesScreensSystem.h"
#include "games_screens/LeaderboardsOverlay.h"
#include "games_screens/ServerNoticeScreen.h"
#include "games_screens/SignInScreen.h"

namespace bw {

class Engine;

struct GamesScreensDef {
    std::function<std::string()> PlayerName{}; // the signed-in player's name ("" or unset: unknown)
    std::function<void(const BoardView::Entry&)>
        WatchRun{}; // a leaderboard row picked to watch (unset: rows are not buttons)
    std::function<std::string(std::string_view)>
        BoardTitle{};     // a board id as the player reads it (unset: the id as it is)
    ScreensStyle Style{}; // the look of every screen
    std::function<std::string()>
        SuggestName{}; // the name the sign-in offers (unset: a fresh SuggestPlayerName() each time)
};

struct GamesScreens {
    std::shared_ptr<SignInScreen> SignIn;
    std::shared_ptr<LeaderboardsOverlay> Leaderboards;
    std::shared_ptr<ServerNoticeScreen> ServerNotice;
};

// Makes the screens and adds their GamesScreensSystem to the engine.
GamesScreens InstallGamesScreens(Engine& engine, GamesScreensDef def = {});

} // namespace bw
