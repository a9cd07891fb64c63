/*
 * Takes the parsed options through to the process exit status. RunGame resolves folders, opens the
 * log, locks the data folder and finds the content; a replay request then leaves for its own
 * playback. A normal start builds a windowed or headless backend, moves it into an Engine,
 * installs the game and steps frames until a quit or the frame limit. The order matters: the log
 * needs the folders, the lock must precede the engine that uses the data folder, and services are
 * looked up only after the install. Queued runs and window settings are dealt with after the loop.
 */
#include "app/App.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/Bot.h"
#include "app/GameInstall.h"
#include "app/ReplayPlayer.h"
#include "app/ReplayWindow.h"
#include "app/ServerSetting.h"
#include "app/StartupTrace.h"
#include "app/WindowSettings.h"
#include "platform/audio/AudioSystem.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Texture.h"
#include "platform/replay/ContentVersion.h"
#include "platform/replay/ReplayRecorder.h"
#include "platform/services/GamesService.h"
#include "platform/services/OnlineGames.h"
#include "platform/store/FolderLock.h"
#include "platform/store/KeyValueStore.h"
#include "platform/store/XdgFolders.h"

namespace bw::app {
namespace {

// Linux keeps a link to the running binary at /proc/self/exe, so this works from whatever folder
// the program is started in. If the link can't be read, the current folder stands in.
std::filesystem::path ExeDir() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path(ec) : p.parent_path();
}

// A variable that is set but empty counts as no display.
bool HaveDisplay() {
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* d = std::getenv(v); d && *d) return true;
    return false;
}

// --replay FILE: plays it back (in a window unless headless) and prints how it ended.
int RunReplay(const Options& o, const std::filesystem::path& assets) {
    auto replay = LoadReplay(o.Replay);
    if (!replay) {
        std::fprintf(stderr, "bladewheel: %s\n", replay.GetError().Message.c_str());
        return 1;
    }
    // Without a window set below, def.Window stays empty and the playback runs headless.
    ReplayPlayDef def{.Assets = assets};
    if (!o.Headless) {
        // The recorded size is the default, and width and height are overridden separately: a 540
        // x 960 recording with only a width of 800 given opens at 800 x 960.
        const IVec2 size = replay->ScreenSize;
        auto sdl =
            SdlBackend::Create(SdlBackendDef{.Width = o.Width.value_or(size.x), .Height = o.Height.value_or(size.y)});
        if (!sdl) {
            std::fprintf(stderr, "bladewheel: %s\n", sdl.GetError().Message.c_str());
            return 1;
        }
        def.Window = std::move(sdl.Value());
    }
    auto outcome = PlayReplay(replay.Value(), std::move(def));
    if (!outcome) {
        std::fprintf(stderr, "bladewheel: %s: %s\n", o.Replay.string().c_str(), outcome.GetError().Message.c_str());
        return 1;
    }
    const ReplayOutcome& r = outcome.Value();
    std::printf("score %d\nstate hash %016llx\nframes %zu\n", r.Score, static_cast<unsigned long long>(r.StateHash),
                r.Frames);
    // A different score is reported as a warning but still exits with 0. Scripts that compare runs
    // should read the printed score and hash.
    if (r.Score != replay->Score)
        Log::Warning("replay: the recording game saw score " + std::to_string(replay->Score) + ", the replay gives " +
                     std::to_string(r.Score));
    return 0;
}

// The name of a session's replay files: one per replay, kept up to date by each game over.
std::string ReplayFileName(int64_t sessionStamp, int index) {
    // Stamp 1700000000 and index 2 give "run-1700000000-002.bwr". The longest possible name takes
    // 41 bytes with its terminator, so 64 never cuts it short.
    char name[64];
    std::snprintf(name, sizeof name, "run-%lld-%03d.bwr", static_cast<long long>(sessionStamp), index);
    return name;
}

// At exit, runs still queued for a reachable server get a few seconds to go; the rest wait in
// games.db for the next launch.
void SendQueuedRunsBeforeExit(GamesService& games) {
    if (!games.IsOnline()) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Ends when the queue is empty, the connection is found to be offline, or five seconds have
    // passed. The steady clock keeps that limit true if the system time is changed.
    while (games.QueuedRuns() > 0 && games.GetConnection() != GamesService::Connection::Offline &&
           std::chrono::steady_clock::now() < until) {
        // The engine's frames have stopped by now, so the service has to be pumped here to get on
        // with its work.
        games.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (const int64_t left = games.QueuedRuns(); left > 0)
        Log::Info("Games service: " + std::to_string(left) + " run(s) wait in games.db for the server");
}

} // namespace

Result<Folders> ResolveFolders(const Options& o) {
    // One folder stands for all four, and the XDG lookup is skipped, so --data-dir works without a
    // home folder.
    if (!o.DataDir.empty())
        return Folders{.Data = o.DataDir, .State = o.DataDir, .Config = o.DataDir, .Pictures = o.DataDir};
    Result<GameFolders> xdg = DefaultGameFolders();
    if (!xdg) return xdg.GetError();
    return Folders{.Data = xdg->Data, .State = xdg->State, .Config = xdg->Config, .Pictures = xdg->Pictures};
}

// A folder given by --assets is returned unchecked, and the fallback at the end may not exist
// either. The caller must test the result, as RunGame does.
std::filesystem::path FindAssets(const Options& o) {
    if (!o.AssetsDir.empty()) return o.AssetsDir;
    std::error_code ec;
    // The first folder that exists wins, so content beside the binary is preferred to an installed
    // copy. weakly_canonical takes the ".." out of the second path.
    for (const auto& p : {ExeDir() / "assets", ExeDir() / "../share/bladewheel/assets",
                          std::filesystem::path(BW_INSTALL_DATADIR) / "bladewheel/assets"})
        if (std::filesystem::is_directory(p, ec)) return std::filesystem::weakly_canonical(p, ec);
    return ExeDir() / "assets";
}

// Returns 1 for a failed start, a fatal engine error or a requested screenshot that could not be
// made, and 0 otherwise. With --replay the status is that of RunReplay.
int RunGame(const Options& o) {
    StartupTrace trace;
    trace.Mark("main");
    if (!o.Headless && !HaveDisplay()) {
        std::fputs("bladewheel: no display found; try --headless --bot to watch the game play itself\n", stderr);
        return 1;
    }
    Result<Folders> resolved = ResolveFolders(o);
    if (!resolved) {
        std::fprintf(stderr, "bladewheel: %s\n", resolved.GetError().Message.c_str());
        return 1;
    }
    const Folders& folders = *resolved;
    // The log file keeps every line; the terminal gets what needs a look.
    Log::SetEchoLevel(o.Verbose ? Log::Level::Info : Log::Level::Warning);
    Log::SetFile(folders.State / "bladewheel.log");
    // One copy of the game per data folder: two would overwrite each other's saves.
    std::unique_ptr<FolderLock> dataLock;
    // Unavailable means another copy holds the folder, and the launch stops. Other errors, where
    // locking itself did not work, only warn and the game goes on. dataLock is declared before the
    // engine, so it is released after the engine is destroyed.
    if (auto locked = FolderLock::Acquire(folders.Data)) {
        dataLock = std::move(locked.Value());
    } else if (locked.GetError().Code == ErrorCode::Unavailable) {
        Log::Error(locked.GetError().Message);
        return 1;
    } else {
        Log::Warning("data folder not locked: " + locked.GetError().Message);
    }
    std::filesystem::path assets = FindAssets(o);
    std::error_code ec;
    if (!std::filesystem::is_directory(assets, ec)) {
        Log::Error("content folder not found: " + assets.string() + " (use --assets DIR)");
        return 1;
    }
    Log::Info("content from " + assets.string());
    // Branches off with the lock held and the content folder checked, but before a normal game's
    // engine, services or window settings are touched.
    if (!o.Replay.empty()) return RunReplay(o, assets);
    trace.Mark("folders, log and lock");
    // The recorder and the replay viewer both need this version, so a failure here ends the
    // launch.
    auto contentVersion = ContentVersion(assets);
    trace.Mark("content version");
    if (!contentVersion) {
        Log::Error(contentVersion.GetError().Message);
        return 1;
    }
    // A given seed is used even if it is 0, hence the separate SeedGiven flag. Without one, the
    // clock's tick count makes launches differ.
    uint64_t seed = o.SeedGiven ? o.Seed : uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());

    // The backend: a window, or none with a stepped clock.
    std::unique_ptr<Backend> backend;
    // Not owned, and null when headless; later code uses it to ask whether there is a window. The
    // backend it points to moves into the engine, which lives until RunGame returns.
    SdlBackend* window = nullptr;
    std::filesystem::path windowFile = folders.Config / "window.json";
    // Headless runs use the defaults and don't read the file. The key listener below holds a
    // reference to this object, so it is declared before the engine and outlives it.
    WindowSettings remembered = o.Headless ? WindowSettings{} : RememberedWindow(windowFile);
    const WindowSettings ws = LaunchWindowSettings(remembered, o);
    if (o.Headless) {
        HeadlessDef def;
        // Both sides must be given: a width alone leaves the default headless size.
        if (o.Width && o.Height) def.ScreenSize = {*o.Width, *o.Height};
        backend = std::make_unique<HeadlessBackend>(def);
    } else {
        // Until the game sets a frame cap the window runs at the display's refresh, not unpaced.
        auto sdl = SdlBackend::Create(SdlBackendDef{.Width = ws.Width,
                                                    .Height = ws.Height,
                                                    .Fullscreen = ws.Fullscreen,
                                                    .AppId = BW_APP_ID,
                                                    .VSync = o.VSync,
                                                    .DefaultFrameRate = 0,
                                                    // a size asked for on the command line is taken as it is
                                                    .FitDisplay = !(o.Width && o.Height)});
        if (!sdl) {
            std::fprintf(stderr, "bladewheel: %s\n", sdl.GetError().Message.c_str());
            return 1;
        }
        // Taken before the next line moves the backend out of sdl.
        window = sdl.Value().get();
        backend = std::move(sdl.Value());
        // The desktop's icon for the window: the content's own (the same art as the installed icons).
        auto icon = LoadTextureFile(assets / "textures/icon.png", "textures/icon.png", {});
        // The icon is optional: a failed load is logged and the launch goes on.
        if (icon) window->SetIcon(icon.Value()->Pixels(), icon.Value()->Width(), icon.Value()->Height());
        else Log::Warning("no window icon: " + icon.GetError().Message);
    }

    trace.Mark("window");
    RegisterAllTypes();
    // The command line wins over settings.json. If both leave this empty, no online service is set
    // up below.
    const std::string server = o.Server.empty() ? ConfiguredServer(folders.Config / "settings.json") : o.Server;
    // Loads spread over frames by the clock: each replay keeps the frames they completed in.
    EngineDef engineDef{.AssetsRoot = assets, .DataDir = folders.Data, .Seed = seed};
    Engine engine(engineDef, std::move(backend));
    // A constructor has no return value, so a failed engine start is read from Fatal().
    if (engine.Fatal()) return 1;
    trace.Mark("engine");
    // Restored before the listener is attached, so putting the old keys back does not trigger a
    // write of the file.
    ApplyRememberedKeys(engine.GetInput(), remembered.Keys);
    if (window)
        // A key bound on the settings page is kept at once, beside the window's size.
        engine.GetInput().SetBindingsListener([&remembered, windowFile](const KeyBindings& keys) {
            // The shared copy is updated as well as the file, because the window settings saved at
            // exit start from it and would otherwise bring back the old keys.
            remembered.Keys = keys;
            RememberWindow(windowFile, remembered);
        });
    GameInstallDef install{.DataDir = folders.Data,
                           .StateDir = folders.State,
                           .PicturesDir = folders.Pictures,
                           .Window = window != nullptr,
                           .AutoPlayerName = o.Bot ? "Bot" : ""};
    if (auto r = InstallGame(engine, install); !r) {
        Log::Error(r.GetError().Message);
        return 1;
    }
    if (window)
        engine.Provide<ReplayViewer>(std::make_shared<ReplayWindow>(
            ReplayWindowDef{.Assets = assets, .Folder = folders.State, .ContentVersion = contentVersion.Value()}));
    // Looked up after InstallGame and owned by the engine. It may be null, so the uses below check
    // it first.
    GamesService* games = engine.Find<GamesService>();
    if (!server.empty() && games) {
        games->SetOnline(std::make_unique<OnlineGames>(OnlineGamesDef{.Server = server}));
        // The bot plays online as "Bot": signed in from the start, so its runs count there.
        if (o.Bot) games->Authenticate(false, {});
    }
    // Every run is recorded; --record keeps each replay, a continue rewriting its file.
    const int64_t sessionStamp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    int replayIndex = 0;
    // No run starts at frame -1, so the first run to end gets index 1.
    int64_t lastStart = -1;
    // Store values and the player's name are passed as callbacks, so the recorder gets what is
    // current when it asks, not what was there at launch.
    engine.AddSystem(std::make_unique<ReplayRecorder>(ReplayRecorderDef{
        .ContentVersion = contentVersion.Value(),
        .StoreValues =
            [&engine] {
                std::map<std::string, int> values;
                if (auto* store = engine.Find<KeyValueStore>())
                    values.insert(store->Values().begin(), store->Values().end());
                return values;
            },
        .PlayerName =
            [&engine] {
                auto* games = engine.Find<GamesService>();
                return games && games->PlayerName() ? *games->PlayerName() : std::string();
            },
        .GamesScreens = window != nullptr,
        .OnRunEnd =
            [&](const Replay& replay) {
                // Online, the run's score goes to the server with its replay.
                if (games && games->IsOnline()) games->OfferRunReplay(replay.Board, replay.Score, EncodeReplay(replay));
                // Without --record nothing is written to disk. The offer to the server has already
                // been made above and does not depend on it.
                if (o.RecordDir.empty()) return;
                // The start frame tells runs apart. A run begun at frame 300 gets index 1; if it
                // is continued and ends again, its start is still 300 and the same file is
                // rewritten. The next run, begun at frame 900, gets index 2.
                if (replay.Start.FrameCount != lastStart) {
                    lastStart = replay.Start.FrameCount;
                    ++replayIndex;
                }
                std::filesystem::path file = o.RecordDir / ReplayFileName(sessionStamp, replayIndex);
                if (auto saved = SaveReplay(file, replay); !saved) Log::Error("replay: " + saved.GetError().Message);
                else Log::Info("replay: saved " + file.string() + " (score " + std::to_string(replay.Score) + ")");
            }}));

    trace.Mark("game installed");
    std::string first = o.Scene.empty() ? "splash" : o.Scene;
    engine.LoadScene(first, LoadMode::Single);
    std::optional<Bot> bot;
    // The bot's seed is derived from the game's, so one --seed repeats both, yet the two values
    // differ and the generators don't start alike.
    if (o.Bot) bot.emplace(BotDef{.Runs = o.Runs, .Seed = seed ^ 0x9e3779b97f4a7c15ULL});

    int frames = 0;
    bool screenshotFailed = false;
    bool screenshotPending = false;
    // A frame limit of 0 or less means no limit.
    while (!engine.QuitRequested() && (o.Frames <= 0 || frames < o.Frames)) {
        // Runs before the frame so that the bot's taps are in the input this frame handles.
        if (bot) bot->BeforeFrame(engine);
        // Asked for just before the last frame: with a limit of 100, when 99 frames are done.
        if (o.Frames > 0 && frames == o.Frames - 1 && !o.Screenshot.empty())
            if (auto* render = engine.GetSystem<RenderSystem>()) {
                // Set before the request, so that a callback which runs at once is not
                // overwritten. The callback writes to locals of RunGame and must finish before it
                // returns.
                screenshotPending = true;
                render->RequestScreenshot(o.Screenshot, [&](Result<void> r) {
                    if (!r) Log::Error(r.GetError().Message);
                    screenshotFailed = !r;
                    screenshotPending = false;
                });
            }
        const auto frameStart = std::chrono::steady_clock::now();
        engine.Frame();
        ++frames;
        if (trace.On()) trace.AfterFrame(engine, frameStart, window ? window->LastWaitSeconds() : 0.0);
        // Read after Frame(), so it sees the key state of the frame just run. M switches the sound
        // off and on.
        if (engine.GetInput().GetKeyDown(Key::M))
            if (auto* audio = engine.GetSystem<AudioSystem>()) audio->SetMuted(!audio->Muted());
    }
    // A frame that was not presented (a picture held while a screen builds, or
    // the first scene still loading) takes no screenshot: wait for the next one.
    for (int extra = 0; screenshotPending && extra < 600 && !engine.QuitRequested(); ++extra) engine.Frame();
    // Still pending after up to 600 extra frames, or after a quit during them. This counts as a
    // failed screenshot.
    if (screenshotPending) {
        Log::Error(o.Screenshot.string() + ": no frame was presented to take the screenshot of");
        screenshotFailed = true;
    }
    // Leaves before queued runs are sent and the window settings are saved, so a failed session
    // does not change the remembered window.
    if (engine.Fatal() || screenshotFailed) return 1;
    if (games) SendQueuedRunsBeforeExit(*games);
    // The window's final size and state are read while the engine still holds it. An empty result
    // leaves the file as it is.
    if (window)
        if (auto keep = SettingsToRemember(remembered, o, window->WindowSize(), window->IsFullscreen()))
            RememberWindow(windowFile, *keep);
    if (o.Headless)
        Log::Info("ran " + std::to_string(frames) + " frames headless" +
                  (bot ? ", the bot played " + std::to_string(bot->RunsDone()) + " runs" : std::string()));
    return 0;
}

} // namespace bw::app
