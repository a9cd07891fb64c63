#include "app/ReplayPlayer.h"

#include <cstdlib>
#include <unistd.h>

#include "app/GameInstall.h"
#include "app/StateHash.h"
#include "frontend/ComfortSettings.h"
#include "gameplay/StartGame.h"
#include "platform/core/Engine.h"
#include "platform/replay/ContentVersion.h"
#include "platform/replay/ReplayBackend.h"
#include "platform/store/KeyValueStore.h"

namespace bw::app {
namespace {

// A folder of its own for the games service's file, gone when the replay is.
class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string tmpl = (base / "bladewheel-replay-XXXXXX").string();
        // mkdtemp replaces the X's in place. On failure Path stays empty, which PlayReplay reports
        // as an Io error.
        if (mkdtemp(tmpl.data())) Path = tmpl;
    }
    ~ScratchFolder() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        if (!Path.empty()) std::filesystem::remove_all(Path, ec);
    }
    std::filesystem::path Path;
};

} // namespace

struct ReplaySession::Parts {
    ScratchFolder Scratch;
    ReplayBackend* Feed = nullptr;      // owned by the engine
    ReplayRecorder* Recorder = nullptr; // owned by the engine
};

ReplaySession::ReplaySession(const Replay& replay) : _replay(replay), _parts(std::make_unique<Parts>()) {}

ReplaySession::~ReplaySession() {
    _engine.reset(); // before the scratch folder its games service writes in
}

Result<std::unique_ptr<ReplaySession>> ReplaySession::Start(const Replay& replay, ReplayPlayDef def) {
    std::string version = def.ContentVersion;
    if (version.empty()) {
        auto v = ContentVersion(def.Assets);
        if (!v) return v.GetError();
        version = v.Value();
    }
    if (replay.ContentVersion != version)
        return MakeError(ErrorCode::Unsupported, "the replay was played on content " + replay.ContentVersion +
                                                     ", not on this content (" + version + ")");
    std::unique_ptr<ReplaySession> session(new ReplaySession(replay));
    Parts& parts = *session->_parts;
    if (parts.Scratch.Path.empty())
        return MakeError(ErrorCode::Io, "no temporary folder for the replay's games service");

    RegisterAllTypes();
    ResetGameStatics();
    const bool window = def.Window != nullptr;
    auto backend = std::make_unique<ReplayBackend>(replay, std::move(def.Window));
    parts.Feed = backend.get();
    // A replay's loads complete in the frames it recorded; one without them (an old file)
    // completes each in the frame it is ready, also when it plays in a window.
    session->_engine = std::make_unique<Engine>(
        EngineDef{.AssetsRoot = def.Assets, .DataDir = {}, .Seed = replay.Start.Seed, .SceneLoadBudget = 0},
        std::move(backend));
    Engine& engine = *session->_engine;
    if (const Error* fatal = engine.Fatal()) return *fatal;
    // No pause overlay: its objects would be in the scenes the state hash reads when a run ends paused.
    GameInstallDef install{.DataDir = parts.Scratch.Path,
                           .Window = window,
                           .AutoPlayerName = replay.PlayerName,
                           .GamesScreens = replay.GamesScreens,
                           .PauseOverlay = false,
                           .StoreInMemory = true,
                           .MixSound = def.MixSound || window};
    if (auto r = InstallGame(engine, install); !r) return r.GetError();
    if (auto* store = engine.Find<KeyValueStore>())
        for (const auto& [key, value] : replay.Store) store->SetInt(key, value);
    // The install applied the comfort options of an empty store: these are the recording's.
    bladewheel::ApplyComfortSettings(engine);
    parts.Recorder = &engine.AddSystem(std::make_unique<ReplayRecorder>(ReplayRecorderDef{.Scene = replay.Scene}));

    engine.PlanSimulationStart(replay.Start, replay.SceneOpFrames);
    engine.LoadScene(replay.Scene, LoadMode::Single);
    return session;
}

ReplayBackend& ReplaySession::Feed() { return *_parts->Feed; }

bool ReplaySession::Step() {
    if (_parts->Feed->Finished() || _engine->QuitRequested() || _engine->Fatal()) return false;
    _engine->Frame();
    return true;
}

Result<ReplayOutcome> ReplaySession::Outcome() const {
    if (const Error* fatal = _engine->Fatal()) return *fatal;
    const ReplayBackend& feed = *_parts->Feed;
    ReplayOutcome out;
    out.Score = bladewheel::StartGame::Score;
    out.StateHash = GameStateHash(*_engine);
    out.Frames = feed.FramesFed() > 0 ? feed.FramesFed() - 1 : 0;
    out.RunEnds = _parts->Recorder->RunEnds();
    out.EndsWithRunEnd =
        !out.RunEnds.empty() && !_replay.Frames.empty() && out.RunEnds.back().Frame == _replay.Frames.size() - 1;
    if (!out.RunEnds.empty()) out.Board = out.RunEnds.back().Board;
    out.Quit = !feed.Finished();
    return out;
}

Result<ReplayOutcome> PlayReplay(const Replay& replay, ReplayPlayDef def) {
    auto session = ReplaySession::Start(replay, std::move(def));
    if (!session) return session.GetError();
    while (session.Value()->Step()) {
    }
    return session.Value()->Outcome();
}

} // namespace bw::app
