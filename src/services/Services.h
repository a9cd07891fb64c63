// The game's leaderboard services: the interface the game talks to
// (ILeaderBoardService), its provider over the engine's games service
// (GoogleLeaderBoardService) or one that only logs (DummyLeaderBoardService),
// the factory that picks one, and the components LeaderboardHandler (on
// "GameMan") and LeaderBoardId (on each target). Depends on the engine's games
// service, the stored settings and the content catalogue; never on gameplay.
#pragma once

namespace bladewheel {

// Registers the services' component types with bw::Registry::Global(); call once at start-up.
void RegisterServiceTypes();

} // namespace bladewheel
