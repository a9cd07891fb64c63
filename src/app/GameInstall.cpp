#include "app/GameInstall.h"

#include <memory>

#include "app/GamesScreensLook.h"
#include "app/PauseOverlay.h"
#include "content/AssetManager.h"
#include "content/Content.h"
#include "frontend/ComfortSettings.h"
#include "frontend/Frontend.h"
#include "frontend/GameFrontend.h"
#include "frontend/Language.h"
#include "frontend/MixerLevels.h"
#include "gameplay/ContentRules.h"
#include "gameplay/Gameplay.h"
#include "gameplay/StartGame.h"
#include "games_screens/GamesScreens.h"
#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/render/Render.h"
#include "platform/replay/ReplayViewer.h"
#include "platform/services/Analytics.h"
#include "platform/services/GamesService.h"
#include "platform/services/gif/GifRecorder.h"
#include "platform/store/KeyValueStore.h"
#include "platform/tween/TweenPlayer.h"
#include "platform/ui/Ui.h"
#include "services/BoardTitle.h"
#include "services/GoogleLeaderBoardService.h"
#include "services/Services.h"

namespace bw::app {
namespace {

// Delivers the platform services' completions on the game thread (frame step 5).
class ServicePump : public System {
public:
    void OnPump(Engine& engine) override {
        if (auto* g = engine.Find<GamesService>()) g->Pump();
        if (auto* r = engine.Find<GifRecorder>()) r->Pump();
    }
};

// The pause key (P, a controller's Start) holds the game where it is, as a
// focus loss does; the engine goes on at the next P or tap.
class PauseKey : public System {
public:
    void OnInput(Engine& engine) override {
        if (engine.GetInput().GetKeyDown(Key::P)) engine.SetUserPaused(true, Key::P);
    }
};

// A leaderboard row's run: its replay fetched from the server, then shown.
void WatchServerRun(const std::weak_ptr<GamesService>& service, const BoardView::Entry& entry) {
    std::shared_ptr<GamesService> games = service.lock();
    if (!games) return;
    games->FetchReplay(entry.Run, [run = entry.Run](std::optional<std::vector<uint8_t>> bytes) {
        if (!bytes) {
            Log::Warning("Games service: the replay of run " + std::to_string(run) + " could not be fetched");
            return;
        }
        Result<Replay> replay = DecodeReplay(*bytes);
        if (!replay) {
            Log::Warning("Games service: run " + std::to_string(run) + ": " + replay.GetError().Message);
            return;
        }
        if (ReplayViewer* viewer = Engine::Get().Find<ReplayViewer>()) viewer->Watch(replay.Value());
        else Log::Info("Games service: this build cannot show replays");
    });
}

} // namespace

void RegisterAllTypes() {
    RegisterTweenTypes();
    RegisterPhysicsTypes();
    RegisterAudioTypes();
    RegisterRenderTypes();
    RegisterUiTypes();
    bladewheel::RegisterContentTypes();
    bladewheel::RegisterServiceTypes();
    bladewheel::RegisterGameplayTypes();
    bladewheel::RegisterFrontendTypes();
}

Result<void> InstallGame(Engine& engine, const GameInstallDef& def) {
    // The catalogue refuses knives and targets the game's code could not play with.
    bladewheel::AssetManager::SetRules(bladewheel::GameCatalogueRules());
    std::shared_ptr<KeyValueStore> store = def.Store ? def.Store
                                           : def.DataDir.empty() || def.StoreInMemory
                                               ? KeyValueStore::OpenInMemory()
                                               : KeyValueStore::Open(def.DataDir / "store.db");
    engine.Provide<KeyValueStore>(store);
    // The player's language, before the first scene shows a text.
    bladewheel::ApplyLanguage();
    engine.Provide<bladewheel::FrontendCalls>(std::make_shared<bladewheel::GameFrontend>());

    auto games = std::make_shared<GamesService>(def.DataDir.empty() ? engine.Def().DataDir : def.DataDir);
    if (!def.AutoPlayerName.empty()) games->SetAutoName(def.AutoPlayerName);
    if (def.GamesScreens.value_or(def.Window)) {
        std::weak_ptr<GamesService> service = games;
        GamesScreens screens = InstallGamesScreens(
            engine, {.PlayerName =
                         [service] {
                             std::shared_ptr<GamesService> g = service.lock();
                             return g && g->PlayerName() ? *g->PlayerName() : std::string();
                         },
                     .WatchRun = [service](const BoardView::Entry& entry) { WatchServerRun(service, entry); },
                     .BoardTitle = bladewheel::BoardTitle,
                     .Style = GamesScreensLook()});
        games->SetSignInPrompt(screens.SignIn);
        games->SetLeaderboardScreen(screens.Leaderboards);
        // For the browser: a link's server is used only once the player confirms it here.
        engine.Provide<ServerNoticeScreen>(screens.ServerNotice);
    }
    engine.Provide<GamesService>(games);

    GifRecorderDef gif;
    gif.OutputDir = def.PicturesDir.empty() ? def.DataDir : def.PicturesDir;
    gif.Enabled = def.Window;
    gif.Deliver = def.ShareGif;
    gif.Remote = def.GifEncoder;
    engine.Provide<GifRecorder>(std::make_shared<GifRecorder>(gif));
    if (!def.StateDir.empty()) engine.Provide<Analytics>(std::make_shared<Analytics>(def.StateDir / "analytics.jsonl"));

    engine.AddSystem(std::make_unique<PhysicsWorld>(engine));
    AudioDef audio;
    audio.OpenDevice = def.Window;
    audio.StepWithClock = def.MixSound;
    auto installed = InstallAudio(engine, audio);
    if (!installed) return installed.GetError();
    // Before any scene's source can play: the player's switches hold from the first frame.
    bladewheel::ApplyStoredLevels(installed.Value()->Mixer());
    RenderSystem& render = InstallRender(engine);
    // Before the UI: on a paused frame it puts up its canvas before the UI draws.
    if (def.PauseOverlay.value_or(def.Window)) engine.AddSystem(std::make_unique<PauseOverlay>());
    InstallUi(engine);
    // With the renderer's loaders in place: the comfort options reach the shared knife material too.
    bladewheel::ApplyComfortSettings(engine);
    engine.AddSystem(std::make_unique<ServicePump>());
    engine.AddSystem(std::make_unique<PauseKey>());

    if (def.Window) {
        GifRecorder* recorder = engine.Find<GifRecorder>();
        // Frames reach the recorder already at its clip width, in buffers it hands back.
        // A frame is handed over two frames after it is read, and the recorder moves on to
        // its next slot only then: a slot is claimed here when its read starts, so the
        // frames in between are not read for a slot already taken (2 ms of slack for
        // frame times that add up just short of the period).
        auto claimedUntil = std::make_shared<double>(-1.0);
        render.SetFrameCapture(
            [recorder, claimedUntil](double t) {
                if (!recorder->WantsFrame(t) || t < *claimedUntil) return false;
                *claimedUntil = t + 1.0 / recorder->Def().Fps - 0.002;
                return true;
            },
            [recorder](std::vector<uint8_t> rgba, int w, int h, bool bottomUp, double t) {
                recorder->SubmitFrame(std::move(rgba), w, h, bottomUp, t);
            },
            recorder->Def().Width, [recorder] { return recorder->TakeBuffer(); });
    }
    return {};
}

void ResetGameStatics() {
    bladewheel::AssetManager::Reset();
    bladewheel::GoogleLeaderBoardService::Reset();
    bladewheel::StartGame::ResetStatics();
}

} // namespace bw::app
