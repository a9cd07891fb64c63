#include "services/LeaderboardHandler.h"

#include "content/AssetManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/replay/ReplayRecorder.h"
#include "platform/services/GamesService.h"
#include "services/LeaderBoardId.h"
#include "services/LeaderBoardServiceFactory.h"
#include "storage/StoredSettings.h"

namespace bladewheel {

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

} // namespace bladewheel
