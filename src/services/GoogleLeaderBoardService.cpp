/*
 * Passes sign-ins, scores and the leaderboard screen on to the engine's games service, which is
 * looked up anew for each operation and may be absent, in which case the call does nothing more
 * than log a warning. Showing and submitting activate the service first if needed, then check
 * authentication. Activation and the count of failed sign-ins are static, so every instance shares
 * them.
 */
#include "services/GoogleLeaderBoardService.h"

#include <memory>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/GamesService.h"
#include "storage/StoredSettings.h"

namespace bladewheel {

bool GoogleLeaderBoardService::Activated = false;
int GoogleLeaderBoardService::_signinTryCount = 0;

bw::GamesService* GoogleLeaderBoardService::Games() {
    bw::GamesService* g = bw::Engine::Exists() ? bw::Engine::Get().Find<bw::GamesService>() : nullptr;
    if (!g) bw::Log::Warning("leaderboards: no games service is available");
    return g;
}

void GoogleLeaderBoardService::Reset() {
    Activated = false;
    _signinTryCount = 0;
}

void GoogleLeaderBoardService::Activate() {
    bw::GamesService* g = Games();
    if (!g) return;
    // A player who is already signed in counts as activated, without activating the service again.
    if (g->LocalPlayerSignedIn()) {
        Activated = true;
        return;
    }
    if (!Activated) {
        g->Activate();
        Activated = true;
    }
}

void GoogleLeaderBoardService::Signin(bool tryNotSilent) {
    bw::GamesService* g = Games();
    if (!g || g->IsAuthenticated()) return;
    // The callback holds its own copy, so it can still call SigninNotSilent after this object is
    // gone.
    auto self = std::make_shared<GoogleLeaderBoardService>(*this);
    g->Authenticate(true, [tryNotSilent, self](bool ok) {
        if (ok) {
            bw::Log::Info("Login ok");
            _signinTryCount = 0;
            return;
        }
        bw::Log::Info("Login failed");
        _signinTryCount += 1;
        // The first three failures in a row may lead to a visible sign-in; from the fourth on,
        // only a success, which zeroes the count, allows it again.
        if (_signinTryCount <= 3 && tryNotSilent) self->SigninNotSilent(false);
    });
}

void GoogleLeaderBoardService::SigninNotSilent(bool openLeaderboard) {
    bw::GamesService* g = Games();
    if (!g || g->IsAuthenticated()) return;
    g->Authenticate(false, [openLeaderboard](bool ok) {
        if (!ok) {
            bw::Log::Info("Login failed");
            return;
        }
        bw::Log::Info("Login ok");
        _signinTryCount = 0;
        if (openLeaderboard)
            if (bw::GamesService* gs = Games()) gs->ShowLeaderboards();
    });
}

void GoogleLeaderBoardService::ShowLeaderBoard() {
    if (!Activated) Activate();
    bw::GamesService* g = Games();
    if (!g) return;
    if (g->IsAuthenticated()) g->ShowLeaderboards();
    else SigninNotSilent(true);
}

void GoogleLeaderBoardService::SubmitScore(int score, std::string board) {
    if (!Activated) Activate();
    bw::GamesService* g = Games();
    if (!g) return;
    // The second check passes only if the sign-in finished within the call; otherwise this score
    // is not reported.
    if (!g->IsAuthenticated()) Signin(false);
    if (!g->IsAuthenticated()) {
        bw::Log::Info("Not authenticated");
        return;
    }
    g->ReportScore(int64_t(score), board, [board, score](bool ok) {
        if (ok) {
            bw::Log::Info("Score submitted ok");
            // Another copy of the game on the same data may have stored more meanwhile.
            StoredSettings::RaiseLocalScore(board, score);
        } else {
            bw::Log::Info("Score submitted failed");
        }
    });
}

} // namespace bladewheel
