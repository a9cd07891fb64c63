/*
 * Registers the leaderboard components with the global registry under fixed names, so that their
 * listed methods and the board id can be reached by name.
 */
#include "services/Services.h"

#include "platform/core/Reflect.h"
#include "services/LeaderBoardId.h"
#include "services/LeaderboardHandler.h"

namespace bladewheel {

void RegisterServiceTypes() {
    bw::Registry::Global()
        .Component<LeaderboardHandler>("LeaderboardHandler")
        .Method("ShowLeaderBoard", &LeaderboardHandler::ShowLeaderBoard)
        .Method("SigninSilent", &LeaderboardHandler::SigninSilent);
    bw::Registry::Global().Component<LeaderBoardId>("LeaderBoardId").Field("Id", &LeaderBoardId::Id);
}

} // namespace bladewheel
