/*
 * Builds the three screens of the games service from one definition and registers the system that
 * feeds them input. The system and the returned struct share the same screen objects, so the
 * caller can hand them on.
 */
#include "games_screens/GamesScreens.h"

#include "platform/core/Engine.h"

namespace bw {

GamesScreens InstallGamesScreens(Engine& engine, GamesScreensDef def) {
    // Each callback is moved into the one screen that uses it, while Style is copied because all
    // three need it.
    GamesScreens screens{
        std::make_shared<SignInScreen>(def.Style, std::move(def.SuggestName)),
        std::make_shared<LeaderboardsOverlay>(LeaderboardsOverlayDef{.PlayerName = std::move(def.PlayerName),
                                                                     .WatchRun = std::move(def.WatchRun),
                                                                     .BoardTitle = std::move(def.BoardTitle),
                                                                     .Style = def.Style}),
        std::make_shared<ServerNoticeScreen>(def.Style)};
    engine.AddSystem(std::make_unique<GamesScreensSystem>(screens.SignIn, screens.Leaderboards, screens.ServerNotice));
    return screens;
}

} // namespace bw
