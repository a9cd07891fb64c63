/*
 * Decides in one place which leaderboard provider the rest of the game gets.
 */
#include "services/LeaderBoardServiceFactory.h"

#include "services/GoogleLeaderBoardService.h"

namespace bladewheel {

std::shared_ptr<ILeaderBoardService> LeaderBoardServiceFactory::GetLeaderBoardService() {
    return std::make_shared<GoogleLeaderBoardService>();
}

} // namespace bladewheel
