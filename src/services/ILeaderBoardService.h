// ILeaderBoardService: how the game talks to a leaderboard provider.
// Every operation returns at once; results arrive later through callbacks on
// the game thread.
#pragma once

#include <string>

namespace bladewheel {

class ILeaderBoardService {
public:
    virtual ~ILeaderBoardService() = default;
    virtual void Activate() = 0;
    virtual void Signin(bool tryNotSilent) = 0;
    virtual void SubmitScore(int score, std::string board) = 0;
    virtual void ShowLeaderBoard() = 0;
};

} // namespace bladewheel
