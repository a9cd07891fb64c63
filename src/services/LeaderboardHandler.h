// LeaderboardHandler (on "GameMan"): owns the leaderboard service and keeps
// scores that do not beat the stored best from being sent.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "services/ILeaderBoardService.h"

namespace bladewheel {

class LeaderboardHandler : public bw::Component {
public:
    void OnStart() override;
    void SigninSilent();
    // Sends score to board if it beats the best stored for that board.
    void SubmitScore(int score, std::string board);
    void ShowLeaderBoard();

    ILeaderBoardService* Service() const { return _leaderBoardService.get(); }

private:
    std::shared_ptr<ILeaderBoardService> _leaderBoardService;
};

} // namespace bladewheel
