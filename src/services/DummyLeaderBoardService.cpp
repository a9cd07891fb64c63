/*
 * Stands in for a leaderboard provider by writing one log line per request. It keeps no state and
 * contacts nothing, so calls may come in any order.
 */
#include "services/DummyLeaderBoardService.h"

#include <fmt/format.h>

#include "platform/core/Log.h"

namespace bladewheel {

void DummyLeaderBoardService::Activate() { bw::Log::Info("Activate leaderboard service"); }
void DummyLeaderBoardService::Signin(bool) { bw::Log::Info("Signin to leaderboard service"); }
void DummyLeaderBoardService::SubmitScore(int score, std::string board) {
    bw::Log::Info(fmt::format("Submit score {0} to board {1}", score, board));
}
void DummyLeaderBoardService::ShowLeaderBoard() { bw::Log::Info("Show leaderboard"); }

} // namespace bladewheel
