// LeaderBoardServiceFactory: supplies the game's leaderboard provider.
#pragma once

#include <memory>

#include "services/ILeaderBoardService.h"

namespace bladewheel {

class LeaderBoardServiceFactory {
public:
    // A new games-service implementation on every call.
    static std::shared_ptr<ILeaderBoardService> GetLeaderBoardService();
};

} // namespace bladewheel
