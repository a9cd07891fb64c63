// LeaderboardScreen: the overlay that lists the game's boards when the local games
// service is asked to show its leaderboards. The user interface implements it.
#pragma once

#include "platform/services/BoardView.h"

#include <string>
#include <vector>

namespace bw {

class LeaderboardScreen {
public:
    virtual ~LeaderboardScreen() = default;
    // Opens the overlay with `boards`, in board id order, on the board named
    // `current` (the first when it is empty or not among them). Called on the game thread.
    virtual void Show(std::vector<BoardView> boards, const std::string& current) = 0;
};

} // namespace bw
