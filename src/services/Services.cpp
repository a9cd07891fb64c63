#include <fmt/format.h>

#include "content/AssetManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/replay/ReplayRecorder.h"
#include "platform/services/GamesService.h"
#include "services/DummyLeaderBoardService.h"
#include "services/GoogleLeaderBoardService.h"
#include "services/LeaderBoardServiceFactory.h"
#include "services/LeaderboardHandler.h"
#include "storage/StoredSettings.h"

namespace bladewheel {

// ---------------------------------------------------------------- games service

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
    auto self = std::make_shared<GoogleLeaderBoardService>(*this);
    g->Authenticate(true, [tryNotSilent, self](bool ok) {
        if (ok) {
            bw::Log::Info("Login ok");
            _signinTryCount = 0;
            return;
        }
        bw::Log::Info("Login failed");
        _signinTryCount += 1;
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

// ---------------------------------------------------------------- dummy

void DummyLeaderBoardService::Activate() { bw::Log::Info("Activate leaderboard service"); }
void DummyLeaderBoardService::Signin(bool) { bw::Log::Info("Signin to leaderboard service"); }
void DummyLeaderBoardService::SubmitScore(int score, std::string board) {
    bw::Log::Info(fmt::format("Submit score {0} to board {1}", score, board));
}
void DummyLeaderBoardService::ShowLeaderBoard() { bw::Log::Info("Show leaderboard"); }

// ---------------------------------------------------------------- factory and handler

std::shared_ptr<ILeaderBoardService> LeaderBoardServiceFactory::GetLeaderBoardService() {
    return std::make_shared<GoogleLeaderBoardService>();
}

void LeaderboardHandler::OnStart() {
    _leaderBoardService = LeaderBoardServiceFactory::GetLeaderBoardService();
    // The leaderboards screen lists one board per target, even before its first score.
    if (bw::GamesService* g = bw::Engine::Get().Find<bw::GamesService>())
        for (auto& [index, target] : AssetManager::GetAvailableTargets())
            if (bw::GameObject* t = target.Get())
                if (auto* id = t->GetComponentInChildren<LeaderBoardId>(true); id && !id->Id.empty())
                    g->RegisterBoard(id->Id);
}

// The menu may ask before this handler's first frame; obtain the service then.
static ILeaderBoardService& ServiceOf(std::shared_ptr<ILeaderBoardService>& s) {
    if (!s) s = LeaderBoardServiceFactory::GetLeaderBoardService();
    return *s;
}

void LeaderboardHandler::SigninSilent() { ServiceOf(_leaderBoardService).Signin(false); }

void LeaderboardHandler::SubmitScore(int score, std::string board) {
    // Every game over ends a run of the replay being recorded, sent or not.
    if (auto* recorder = bw::Engine::Get().GetSystem<bw::ReplayRecorder>()) recorder->MarkRunEnd(score, board);
    if (StoredSettings::GetLocalScore(board) < score) ServiceOf(_leaderBoardService).SubmitScore(score, board);
}

void LeaderboardHandler::ShowLeaderBoard() {
    bw::Log::Info("Show leaderboard");
    ServiceOf(_leaderBoardService).ShowLeaderBoard();
}

void RegisterServiceTypes() {
    bw::Registry::Global()
        .Component<LeaderboardHandler>("LeaderboardHandler")
        .Method("ShowLeaderBoard", &LeaderboardHandler::ShowLeaderBoard)
        .Method("SigninSilent", &LeaderboardHandler::SigninSilent);
    bw::Registry::Global().Component<LeaderBoardId>("LeaderBoardId").Field("Id", &LeaderBoardId::Id);
}

} // namespace bladewheel
