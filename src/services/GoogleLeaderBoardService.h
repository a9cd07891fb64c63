// GoogleLeaderBoardService: the leaderboard service over the platform's games
// service (bw::GamesService, the engine's local implementation). Its state is
// process-wide and survives reloads of "main".
#pragma once

#include "services/ILeaderBoardService.h"

namespace bw {
class GamesService;
}

namespace bladewheel {

class GoogleLeaderBoardService : public ILeaderBoardService {
public:
    static bool Activated;

    void Activate() override;
    void Signin(bool tryNotSilent) override;
    void SubmitScore(int score, std::string board) override;
    void ShowLeaderBoard() override;

    // Failed silent sign-ins since the last successful sign-in.
    static int SigninTryCount() { return _signinTryCount; }
    // Forgets the process-wide state (tests).
    static void Reset();

private:
    static int _signinTryCount;
    void SigninNotSilent(bool openLeaderboard);
    static bw::GamesService* Games();
};

} // namespace bladewheel
