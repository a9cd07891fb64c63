/*
 * Creates the two screens and shares each between the engine's input system and the caller, so
 * either holder alone keeps them alive.
 */
#include "platform/ui/screens/GamesScreens.h"

#include "platform/core/Engine.h"

namespace bw {

GamesScreens InstallGamesScreens(Engine& engine, GamesScreensDef def) {
    GamesScreens screens{std::make_shared<SignInScreen>(),
                         std::make_shared<LeaderboardsOverlay>(std::move(def.PlayerName), std::move(def.WatchRun))};
    engine.AddSystem(std::make_unique<GamesScreensSystem>(screens.SignIn, screens.Leaderboards));
    return screens;
}

} // namespace bw
