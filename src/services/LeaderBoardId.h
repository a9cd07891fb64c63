// LeaderBoardId (on each target's root): names the target's leaderboard.
#pragma once

#include <string>

#include "platform/core/Component.h"

namespace bladewheel {

class LeaderBoardId : public bw::Component {
public:
    std::string Id; // the games service's id of the target's board
};

} // namespace bladewheel
