// bladewheel in the browser: the program for the web build. The page (web/shell.js)
// mounts the saves folder from IndexedDB, then starts the game here; each animation
// frame runs one engine frame (emscripten_set_main_loop, no blocking loop). Around the
// frame it does what only a page needs: the back gesture during a run acts as Escape,
// store commits (and the bound keys, in window.json beside the store) are flushed to
// IndexedDB after the frame, a shared GIF goes to the page's
// share sheet or a download, and the first interactive frame is reported to the page.
// Content that the page fetches after the first frame (the music) is swapped in as it
// arrives (bw_web_content_arrived).
// Online leaderboards as on the desktop: a server set by the page's ?server= (kept in
// settings.json in the saves) makes the games service go online, every run is recorded
// and a run's score goes with its replay; the queue of runs lives in games.db in the
// saves, so it outlasts a reload. Watching a replay lays a frame over the page that runs
// this program again in replay mode (bw_web_watch) while this game is held.
// The browser never quits: Escape on the menu leaves the page as it is.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <emscripten.h>
#include <nlohmann/json.hpp>

#include "app/GameInstall.h"
#include "app/RenderScaleSetting.h"
#include "app/ReplayPlayer.h"
#include "app/ServerSetting.h"
#include "app/StartupTrace.h"
#include "app/WindowSettings.h"
#include "app/web/PageReplayViewer.h"
#include "gameplay/StartGame.h"
#include "games_screens/ServerNoticeScreen.h"
#ifdef BW_WEB_BENCH
#include "gameplay/Launcher.h"
#include "platform/physics/BoxCollider.h"
#include "platform/tween/TweenComponent.h"
#endif
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/backend/web/WebBackend.h"
#include "platform/backend/web/WebGifWorker.h"
#include "platform/core/Engine.h"
#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/render/RenderSystem.h"
#include "platform/replay/ContentVersion.h"
#include "platform/replay/ReplayBackend.h"
#include "platform/replay/ReplayRecorder.h"
#include "platform/services/GamesService.h"
#include "platform/services/OnlineGames.h"
#include "platform/services/gif/GifRecorder.h"
#include "platform/store/KeyValueStore.h"
#include "platform/store/SqliteDatabase.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

namespace {

using bladewheel::GameModeEnum;
using bladewheel::StartGame;

// Where the page puts things: the saves folder is IndexedDB-backed, the content is
// preloaded, and shared GIFs live only until the page has handed them on.
const std::filesystem::path AssetsDir = "/assets";
const std::filesystem::path SavesDir = "/saves";
const std::filesystem::path SharesDir = "/tmp/shares";
// The content version of the desktop content this staged copy was made from
// (web/stage-content.sh): replays made here are verified on that content by the server.
const std::filesystem::path ContentVersionFile = AssetsDir / "content-version.txt";

// Pulls in the runtime helpers SDL's audio needs (web/library_bladewheel.js).
extern "C" void bw_runtime_helpers();

// clang-format off
EM_JS(void, PageLog, (int level, const char* text), { Bladewheel.log(level, UTF8ToString(text)); });
EM_JS(void, PageFlushSaves, (), { Bladewheel.flushSaves(); });
EM_JS(int, PageTakeBack, (), { return Bladewheel.takeBack() ? 1 : 0; });
EM_JS(void, PageRunChanged, (int inRun), { Bladewheel.runChanged(inRun != 0); });
EM_JS(void, PageShareFile, (const char* path), { Bladewheel.shareFile(UTF8ToString(path)); });
EM_JS(void, PageGameReady, (), { Bladewheel.gameReady(); });
EM_JS(void, PageFirstFrame, (), { Bladewheel.firstFrame(); });
EM_JS(void, PageMark, (const char* phase), { Bladewheel.mark(UTF8ToString(phase)); });
EM_JS(void, PageFatal, (const char* text), { Bladewheel.fatal(UTF8ToString(text)); });
EM_JS(void, PageWatchEnded, (int score, const char* error), { Bladewheel.watchEnded(score, UTF8ToString(error)); });
// clang-format on

void ToConsole(bw::Log::Level level, std::string_view text) {
    const std::string line(text);
    PageLog(int(level), line.c_str());
}

bool g_commitPending = false;
void OnStoreCommit() { g_commitPending = true; }

struct WebApp {
    bw::app::StartupTrace Trace; // the page's ?trace: where the time to the menu goes, to the console
    std::unique_ptr<bw::Engine> Engine;
    bw::WebBackend* Web = nullptr;
    std::shared_ptr<bw::app::PageReplayViewer> Viewer;
    bool InRun = false;
    bool Ready = false;
    bool Shown = false;  // the first frame is on the canvas
    bool MainIn = false; // the splash has given way to the game's main scene
    int BackRelease = 0; // frames until the injected Escape is let go
};
WebApp* g_app = nullptr;

// Replay mode (the page's frame over a game): the replay and the session playing it.
struct WatchApp {
    bw::Replay Replay;
    std::unique_ptr<bw::app::ReplaySession> Session;
    bw::WebBackend* Web = nullptr;
    bool RunSeen = false; // the replay's run has begun (the lead-in before it is played quickly)
    bool Ended = false;
};
WatchApp* g_watch = nullptr;

// What this staged content stands for; computed here (and logged) when the file is missing.
std::string WebContentVersion() {
    if (bw::Result<std::string> text = bw::ReadRegularFile(ContentVersionFile, ContentVersionFile.string(), 256)) {
        std::string v = *text;
        while (!v.empty() && (v.back() == '\n' || v.back() == '\r' || v.back() == ' ')) v.pop_back();
        if (!v.empty()) return v;
    }
    auto computed = bw::ContentVersion(AssetsDir);
    bw::Log::Warning("content: no " + ContentVersionFile.string() +
                     "; replays made here carry this copy's own version, which no server verifies");
    return computed ? computed.Value() : std::string("unknown");
}

bool InRun() { return StartGame::Mode == GameModeEnum::Play || StartGame::Mode == GameModeEnum::Paused; }

void Frame() {
    WebApp& app = *g_app;
    bw::Engine& engine = *app.Engine;
    if (!app.Web->FrameDue(engine.GetTime().TargetFrameRate, emscripten_get_now())) return;
    // Held under a replay: once the engine has paused (its clocks and sound stopped) it
    // takes no frames until the replay's frame is gone.
    if (app.Viewer && app.Viewer->Showing() && engine.Paused()) return;
    bw::Input& input = engine.GetInput();
    if (app.BackRelease > 0 && --app.BackRelease == 0) input.PushKey(bw::Key::Escape, false);
    // The browser's back (Android's back button) during a run: what Escape does.
    if (PageTakeBack() && app.InRun && app.BackRelease == 0) {
        input.PushKey(bw::Key::Escape, true);
        app.BackRelease = 1;
    }
    const auto frameStart = std::chrono::steady_clock::now();
    engine.Frame();
    if (app.Trace.On()) app.Trace.AfterFrame(engine, frameStart, 0.0);
    if (!app.Shown) {
        app.Shown = true;
        PageFirstFrame();
    }
    if (engine.GetInput().GetKeyDown(bw::Key::M))
        if (auto* audio = engine.GetSystem<bw::AudioSystem>()) audio->SetMuted(!audio->Muted());
    if (const bool inRun = InRun(); inRun != app.InRun) {
        app.InRun = inRun;
        PageRunChanged(inRun ? 1 : 0);
    }
    if (!app.MainIn && engine.IsSceneLoaded("main")) {
        app.MainIn = true;
        PageMark("the splash gives way to the game");
    }
    if (!app.Ready && engine.IsSceneLoaded("menu") && engine.Find("PlayButton")) {
        app.Ready = true;
        PageGameReady();
    }
    if (g_commitPending) {
        g_commitPending = false;
        PageFlushSaves();
    }
}

// The link's server differs from the kept one: the notice names it, and only a yes uses it
// (and keeps it, so the next visit asks no more); no, the kept one stays. It is asked before
// the game starts, alone on the screen: the game's scenes (and the replay of every run, which
// begins with them) come once it is answered, so the server replays exactly what was played.
// Whether it could ask; if not, the link's server is not used.
bool AskAboutLinkedServer(bw::Engine& engine, const std::filesystem::path& settings,
                          const bw::app::LinkedServer& linked) {
    auto* notice = engine.Find<bw::ServerNoticeScreen>();
    if (!notice) {
        bw::Log::Warning("settings: the link's server " + linked.Offered + " is not used (nothing to confirm it on)");
        return false;
    }
    bw::Log::Info("settings: the link offers the server " + linked.Offered + "; asking the player");
    const std::string offered = linked.Offered;
    notice->Ask(bw::app::ServerHost(offered), linked.Use.empty() ? std::string() : bw::app::ServerHost(linked.Use),
                [settings, offered](bool use) {
                    if (!use) {
                        bw::Log::Info("settings: the player kept the current server");
                    } else {
                        if (bw::Result<void> kept = bw::app::StoreServerSetting(settings, offered); !kept)
                            bw::Log::Warning("settings: " + kept.GetError().Message +
                                             "; the server holds for this visit only");
                        g_commitPending = true;
                        if (auto* games = g_app->Engine->Find<bw::GamesService>())
                            games->SetOnline(std::make_unique<bw::OnlineGames>(bw::OnlineGamesDef{.Server = offered}));
                    }
                    g_app->Engine->LoadScene("splash", bw::LoadMode::Single);
                });
    return true;
}

// The render scale for this visit: the page's ?scale= when it has one ("auto", or a
// number 0.25..1 that pins it; kept in settings.json, "" forgets it), else the kept one,
// else governed by frame times (a phone's screen has more pixels than its GPU can fill
// at every frame rate).
float WebRenderScale(const std::filesystem::path& settings, const char* scale) {
    if (scale && *scale) {
        bw::Result<float> asked = bw::app::ParseRenderScale(scale);
        if (!asked) {
            bw::Log::Warning("page: ?scale=" + std::string(scale) + ": " + asked.GetError().Message);
        } else {
            if (bw::Result<void> kept = bw::app::StoreRenderScaleSetting(settings, *asked); !kept)
                bw::Log::Warning("settings: " + kept.GetError().Message +
                                 "; the render scale holds for this visit only");
            g_commitPending = true;
            return *asked;
        }
    } else if (scale) {
        if (bw::Result<void> kept = bw::app::StoreRenderScaleSetting(settings, std::nullopt); !kept)
            bw::Log::Warning("settings: " + kept.GetError().Message);
        g_commitPending = true;
    }
    return bw::app::ConfiguredRenderScale(settings, 0.0f);
}

} // namespace

// Called by the page once the saves folder is mounted (savesOk 0: IndexedDB refused, so the
// game runs on defaults in memory). server: the page's ?server= when it has one, null
// otherwise: "" forgets the kept server; another server than the kept one is used and kept
// in the saves' settings.json only once the player confirms it on the server notice (a
// crafted link must not send a player's runs elsewhere). scale: the page's ?scale=, null
// otherwise (WebRenderScale). Builds the engine and starts the frame loop.
extern "C" EMSCRIPTEN_KEEPALIVE void bw_web_start(int savesOk, const char* server, const char* scale_) {
    if (g_app || g_watch) return;
    const std::filesystem::path settings = (savesOk ? SavesDir : std::filesystem::path("/tmp")) / "settings.json";
    const bw::app::LinkedServer linked = bw::app::ResolveLinkedServer(
        bw::app::ConfiguredServer(settings), server ? std::optional<std::string>(server) : std::nullopt);
    if (linked.Forget) {
        if (bw::Result<void> kept = bw::app::StoreServerSetting(settings, ""); !kept)
            bw::Log::Warning("settings: " + kept.GetError().Message + "; the server is forgotten for this visit only");
        g_commitPending = true; // the setting goes to IndexedDB with the next flush
    }
    const std::string serverUrl = linked.Use;
    bw::app::StartupTrace trace;
    trace.Mark("the saves are mounted: the game starts");
    bw::SqliteDatabase::SetCommitObserver(&OnStoreCommit);
    // The store first: the browser's first WebGL context waits on its GPU side starting up (a
    // fifth of a second after a cold start), and what needs no context is done before it is asked for.
    std::shared_ptr<bw::KeyValueStore> store =
        savesOk ? bw::KeyValueStore::Open(SavesDir / "store.db") : bw::KeyValueStore::OpenInMemory();
    trace.Mark("the store is open");
    auto web = bw::WebBackend::Create();
    if (!web) {
        bw::Log::Error(web.GetError().Message);
        PageFatal(web.GetError().Message.c_str());
        return;
    }
    trace.Mark("canvas and WebGL 2 context");
    g_app = new WebApp{.Trace = trace};
    g_app->Web = web.Value().get();
    bw::app::RegisterAllTypes();
    // clang-format off
    const auto seed = uint64_t(emscripten_get_now() * 1000.0) ^ uint64_t(EM_ASM_DOUBLE({ return Date.now(); }));
    // clang-format on
    bw::EngineDef engineDef{
        .AssetsRoot = AssetsDir, .DataDir = savesOk ? SavesDir : std::filesystem::path(), .Seed = seed};
    // Scene loads are spread over frames as on the desktop: every run is recorded (WATCH,
    // and online the server verifies it by replaying it headless), and the recording keeps
    // the frame each load completed in, so the replay completes it there too.
    g_app->Engine = std::make_unique<bw::Engine>(engineDef, std::move(web.Value()));
    bw::Engine& engine = *g_app->Engine;
    if (engine.Fatal()) {
        PageFatal("the game's content could not be loaded (see the console)");
        return;
    }
    g_app->Trace.Mark("engine");
    bw::app::GameInstallDef install{
        .DataDir = savesOk ? SavesDir : std::filesystem::path(),
        .StateDir = savesOk ? SavesDir / "state" : std::filesystem::path(),
        .PicturesDir = SharesDir,
        .Window = true,
        .AutoPlayerName = "",
        .ShareGif = [](const std::filesystem::path& file) { PageShareFile(file.c_str()); },
        // The clip is encoded in a Web Worker; the page's thread only copies frames over.
        .GifEncoder = std::make_shared<bw::WebGifWorker>(),
        .Store = std::move(store),
    };
    if (auto r = bw::app::InstallGame(engine, install); !r) {
        bw::Log::Error(r.GetError().Message);
        PageFatal(r.GetError().Message.c_str());
        return;
    }
    if (auto* render = engine.GetSystem<bw::RenderSystem>()) {
        const float scale = WebRenderScale(settings, scale_);
        render->PinRenderScale(scale);
        bw::Log::Info(scale > 0
                          ? "render: the scene is drawn at " + std::to_string(int(scale * 100 + 0.5f)) +
                                " % of the canvas's pixels (pinned)"
                          : std::string("render: the scene's share of the canvas's pixels follows the frame times"));
    }
    // The throw and back keys the player bound, kept with the saves in the
    // window settings' own format (the page has no window size to remember).
    if (savesOk) {
        const std::filesystem::path file = SavesDir / "window.json";
        // A damaged file is one warning and the default keys; the next binding writes it afresh.
        bw::app::ApplyRememberedKeys(engine.GetInput(), bw::app::RememberedWindow(file).Keys);
        engine.GetInput().SetBindingsListener([file](const bw::KeyBindings& keys) {
            bw::app::WindowSettings kept = bw::app::RememberedWindow(file);
            kept.Keys = keys;
            if (bw::app::RememberWindow(file, kept)) g_commitPending = true; // to IndexedDB after the frame
        });
    }
    const std::string contentVersion = WebContentVersion();
    g_app->Viewer = std::make_shared<bw::app::PageReplayViewer>(bw::app::PageReplayViewerDef{
        .ContentVersion = contentVersion, .Hold = [](bool held) { g_app->Web->SetHeld(held); }});
    engine.Provide<bw::ReplayViewer>(g_app->Viewer);
    bw::GamesService* games = engine.Find<bw::GamesService>();
    if (!serverUrl.empty() && games)
        games->SetOnline(std::make_unique<bw::OnlineGames>(bw::OnlineGamesDef{.Server = serverUrl}));
    // Every run is recorded: for Watch, and online its score goes to the server with its replay.
    engine.AddSystem(std::make_unique<bw::ReplayRecorder>(
        bw::ReplayRecorderDef{.ContentVersion = contentVersion,
                              .StoreValues =
                                  [] {
                                      std::map<std::string, int> values;
                                      if (auto* store = g_app->Engine->Find<bw::KeyValueStore>())
                                          values.insert(store->Values().begin(), store->Values().end());
                                      return values;
                                  },
                              .PlayerName =
                                  [] {
                                      auto* g = g_app->Engine->Find<bw::GamesService>();
                                      return g && g->PlayerName() ? *g->PlayerName() : std::string();
                                  },
                              .GamesScreens = true,
                              .OnRunEnd =
                                  [](const bw::Replay& replay) {
                                      auto* g = g_app->Engine->Find<bw::GamesService>();
                                      if (g && g->IsOnline())
                                          g->OfferRunReplay(replay.Board, replay.Score, bw::EncodeReplay(replay));
                                  }}));
    g_app->Trace.Mark("game installed");
    if (linked.Offered.empty() || !AskAboutLinkedServer(engine, settings, linked))
        engine.LoadScene("splash", bw::LoadMode::Single);
    emscripten_set_main_loop(&Frame, 0, 0);
}

namespace {

// Until the replay's run begins (the menu before it: choices, a sign-in) its frames play
// unseen, as the server plays them, up to this many an animation frame; then the run
// itself at its own pace.
constexpr int LeadInFramesPerFrame = 120;

void WatchFrame() {
    WatchApp& w = *g_watch;
    if (w.Ended) return;
    bw::Engine& engine = w.Session->GetEngine();
    if (!w.Web->FrameDue(engine.GetTime().TargetFrameRate, emscripten_get_now())) return;
    bool more = true;
    for (int i = 0; more && i < LeadInFramesPerFrame && !w.RunSeen; ++i) {
        more = w.Session->Step();
        w.RunSeen = StartGame::Mode != GameModeEnum::Menu;
    }
    w.Session->Feed().SetShown(w.RunSeen);
    if (w.RunSeen && more) more = w.Session->Step();
    if (more) return;
    w.Ended = true;
    emscripten_cancel_main_loop();
    auto outcome = w.Session->Outcome();
    if (!outcome) {
        bw::Log::Error("replay: " + outcome.GetError().Message);
        PageWatchEnded(0, outcome.GetError().Message.c_str());
        return;
    }
    bw::Log::Info("replay: ended with score " + std::to_string(outcome->Score));
    PageWatchEnded(outcome->Score, "");
}

} // namespace

// Replay mode: called by the page in the frame laid over a game, with the replay file's
// bytes (copied here). Plays it a frame per animation frame with the same session the
// desktop's --replay uses; the page hears of the end through Bladewheel.watchEnded.
extern "C" EMSCRIPTEN_KEEPALIVE void bw_web_watch(const uint8_t* bytes, int length) {
    if (g_app || g_watch || !bytes || length <= 0) return;
    bw::Result<bw::Replay> replay = bw::DecodeReplay(std::vector<uint8_t>(bytes, bytes + length));
    if (!replay) {
        bw::Log::Warning("replay: " + replay.GetError().Message);
        PageWatchEnded(0, replay.GetError().Message.c_str());
        return;
    }
    auto web = bw::WebBackend::Create();
    if (!web) {
        PageWatchEnded(0, web.GetError().Message.c_str());
        return;
    }
    g_watch = new WatchApp{.Replay = std::move(replay.Value())};
    g_watch->Web = web.Value().get();
    auto session =
        bw::app::ReplaySession::Start(g_watch->Replay, bw::app::ReplayPlayDef{.Assets = AssetsDir,
                                                                              .ContentVersion = WebContentVersion(),
                                                                              .Window = std::move(web.Value())});
    if (!session) {
        bw::Log::Warning("replay: " + session.GetError().Message);
        g_watch->Ended = true;
        PageWatchEnded(0, session.GetError().Message.c_str());
        return;
    }
    g_watch->Session = std::move(session.Value());
    g_watch->Session->Feed().SetShown(false);
    emscripten_set_main_loop(&WatchFrame, 0, 0);
}

// The page took away the frame a replay played in: the game goes on.
extern "C" EMSCRIPTEN_KEEPALIVE void bw_web_watch_ended() {
    if (g_app && g_app->Viewer) g_app->Viewer->Ended();
}

// Called by the page when a file that comes after the first frame (web/later.json) has
// been written over its stand-in under the assets folder: the game takes it in. Only
// clips come later; a failed file is logged and the stand-in stays. 1 when taken in.
extern "C" EMSCRIPTEN_KEEPALIVE int bw_web_content_arrived(const char* relPath) {
    if (!g_app || !relPath) return 0;
    auto* audio = g_app->Engine->GetSystem<bw::AudioSystem>();
    if (!audio) return 0;
    auto clip = audio->ReloadClip(relPath);
    if (!clip) {
        bw::Log::Warning("content that came later: " + clip.GetError().Message);
        return 0;
    }
    bw::Log::Info(std::string("content that came later: ") + relPath + " (" + std::to_string(int((*clip)->Length())) +
                  " s) is in");
    return 1;
}

// The game's state for the page and its tests, as JSON: the mode, the score, the knives
// stuck in the wheel, the loaded scenes, the canvas, the focus and the bound keys.
extern "C" EMSCRIPTEN_KEEPALIVE const char* bw_web_state() {
    static std::string text;
    nlohmann::json j;
    if (g_watch) {
        j["watching"] = true;
        j["ended"] = g_watch->Ended;
        j["started"] = bool(g_watch->Session);
        if (g_watch->Session) {
            j["frames"] = g_watch->Session->GetEngine().GetTime().FrameCount;
            j["score"] = StartGame::Score;
        }
    } else if (!g_app) {
        j["started"] = false;
    } else {
        bw::Engine& engine = *g_app->Engine;
        int stuck = 0;
        for (bw::GameObject* knife : engine.FindAllWithTag("Knife"))
            if (knife->GetTransform().Parent() && knife->GetTransform().Parent()->GetGameObject()->Name == "Wheel")
                ++stuck;
        const char* modes[] = {"Menu", "Play", "Paused"};
        j["started"] = true;
        j["mode"] = modes[std::clamp(int(StartGame::Mode), 0, 2)];
        j["score"] = StartGame::Score;
        j["multiplier"] = StartGame::CurrentMultiplier();
        j["stuck"] = stuck;
        j["frames"] = engine.GetTime().FrameCount;
        j["paused"] = engine.Paused();
        nlohmann::json scenes = nlohmann::json::array();
        for (const char* name :
             {"splash", "main", "menu", "gameover", "settings", "moresettings", "games_screens", "notice"})
            if (engine.IsSceneLoaded(name)) scenes.push_back(name);
        j["scenes"] = scenes;
        const bw::IVec2 size = engine.ScreenSize();
        j["canvas"] = {size.x, size.y};
        const auto* ui = engine.GetSystem<bw::UiSystem>();
        // The scene's share of the canvas's pixels, whether it is pinned, and its size in pixels.
        if (const auto* render = engine.GetSystem<bw::RenderSystem>()) {
            j["renderScale"] = render->RenderScale();
            j["renderScalePinned"] = render->RenderScalePinned();
            j["scene"] = {render->SceneSize().x, render->SceneSize().y};
            // What the last frame drew: the scene's draw calls, instances and triangles, the UI's.
            const bw::RenderStats& drawn = render->Stats();
            j["drawn"] = {{"calls", drawn.DrawCalls},
                          {"instances", drawn.Instances},
                          {"triangles", drawn.Triangles},
                          {"uiCalls", ui ? ui->Stats().DrawCalls : 0},
                          {"uiQuads", ui ? ui->Stats().Quads : 0}};
        }
        j["css"] = {g_app->Web->CssSize().x, g_app->Web->CssSize().y};
        // The music's length in seconds (its stand-in is half a second) and whether it sounds.
        bw::GameObject* music = engine.Find("MusicMan");
        auto* source = music ? music->GetComponent<bw::AudioSource>() : nullptr;
        j["music"] = source && source->Clip ? source->Clip->Length() : 0.0;
        j["musicPlaying"] = source && source->IsPlaying();
        // The button that keyboard and controller focus are on ("" when none).
        const bw::Button* focused = ui ? ui->Focus().Focused() : nullptr;
        j["focus"] = focused ? focused->GetGameObject()->Name : "";
        // The keys bound to throw and back.
        const bw::KeyBindings& keys = engine.GetInput().Bindings();
        j["keys"] = {{"throw", std::string(bw::KeyName(keys.Throw))}, {"back", std::string(bw::KeyName(keys.Back))}};
        // The games service: who is signed in, whether a server is set and answers, the runs waiting.
        if (auto* games = engine.Find<bw::GamesService>()) {
            const char* connections[] = {"local", "online", "offline"};
            j["player"] = games->PlayerName().value_or("");
            j["connection"] = connections[int(games->GetConnection())];
            j["queued"] = games->QueuedRuns();
        }
        j["watching"] = g_app->Viewer && g_app->Viewer->Showing();
        // The GIF recorder: where its clip is encoded, what it holds and the page thread's time
        // on it (encoding or handing frames over, and reading the frames back from the GPU).
        if (auto* gif = engine.Find<bw::GifRecorder>()) {
            const bw::GifRecorderStats stats = gif->Stats();
            const auto* render = engine.GetSystem<bw::RenderSystem>();
            j["gif"] = {{"worker", stats.RemoteEncoding},
                        {"encoded", stats.EncodedFrames},
                        {"dropped", stats.DroppedFrames},
                        {"held", stats.HeldFrames},
                        {"bytes", stats.ClipBytes},
                        {"mainSeconds", stats.GameThreadSeconds},
                        {"captured", render ? render->CapturedFrames() : 0},
                        {"captureSeconds", render ? render->CaptureSeconds() : 0.0}};
        }
    }
    text = j.dump();
    return text.c_str();
}

// Centre of a named UI element in CSS pixels from the canvas's top-left, as JSON
// ([x, y]), or null when no active element has that name. Tests tap buttons by name.
extern "C" EMSCRIPTEN_KEEPALIVE const char* bw_web_element(const char* name) {
    static std::string text;
    text = "null";
    if (!g_app || !name) return text.c_str();
    bw::Engine& engine = *g_app->Engine;
    bw::GameObject* obj = engine.Find(name);
    auto* rect = obj ? obj->GetComponent<bw::RectTransform>() : nullptr;
    if (!rect) return text.c_str();
    const bw::Vec2 c = rect->ScreenRect().Center();
    const bw::IVec2 px = engine.ScreenSize();
    const bw::IVec2 css = g_app->Web->CssSize();
    const double sx = double(css.x) / std::max(px.x, 1), sy = double(css.y) / std::max(px.y, 1);
    text = nlohmann::json::array({c.x * sx, (px.y - c.y) * sy}).dump();
    return text.c_str();
}

// How a named text is drawn, as JSON: its text, the font's glyphs as laid out
// (left to right), the glyph each of its characters has on its own, and the
// centre of its box in CSS pixels; null when no active text has that name.
// Tests tell shaped text (joined Arabic letters, mirrored arrows) from text
// drawn a character at a time.
extern "C" EMSCRIPTEN_KEEPALIVE const char* bw_web_text(const char* name) {
    static std::string text;
    text = "null";
    if (!g_app || !name) return text.c_str();
    bw::Engine& engine = *g_app->Engine;
    bw::GameObject* obj = engine.Find(name);
    auto* shown = obj ? obj->GetComponent<bw::Text>() : nullptr;
    auto* rect = obj ? obj->GetComponent<bw::RectTransform>() : nullptr;
    if (!shown || !rect || !shown->DrawFont()) return text.c_str();
    const bw::TextLayoutResult& layout = shown->Layout(bw::ResolvePlacement(*obj, engine.ScreenSize()).Rect.Size());
    std::vector<std::pair<float, int>> placed;
    for (const bw::PlacedGlyph& g : layout.Glyphs) placed.push_back({g.Box.Min.x, g.GlyphIndex});
    std::sort(placed.begin(), placed.end());
    nlohmann::json glyphs = nlohmann::json::array(), nominal = nlohmann::json::array();
    for (const auto& [x, glyph] : placed) glyphs.push_back(glyph);
    for (char32_t c : bw::DecodeUtf8(shown->GetText()))
        if (c != U' ') nominal.push_back(shown->DrawFont()->GlyphIndex(c));
    const bw::Vec2 c = rect->ScreenRect().Center();
    const bw::IVec2 px = engine.ScreenSize();
    const bw::IVec2 css = g_app->Web->CssSize();
    const double sx = double(css.x) / std::max(px.x, 1), sy = double(css.y) / std::max(px.y, 1);
    text = nlohmann::json{{"text", shown->GetText()},
                          {"glyphs", glyphs},
                          {"nominal", nominal},
                          {"centre", {c.x * sx, (px.y - c.y) * sy}},
                          {"css", {css.x, css.y}}}
               .dump();
    return text.c_str();
}

// The text a named UI element shows (as the player reads it), as JSON, or null when no
// active element has that name or it shows no text. Tests read the screens by it.
extern "C" EMSCRIPTEN_KEEPALIVE const char* bw_web_label(const char* name) {
    static std::string text;
    text = "null";
    if (!g_app || !name) return text.c_str();
    bw::GameObject* obj = g_app->Engine->Find(name);
    auto* shown = obj ? obj->GetComponent<bw::Text>() : nullptr;
    if (shown) text = nlohmann::json(shown->GetText()).dump();
    return text.c_str();
}

// A value of the key-value store (the saves), or fallback when it has none.
extern "C" EMSCRIPTEN_KEEPALIVE int bw_web_store_int(const char* key, int fallback) {
    if (!g_app || !key) return fallback;
    auto* store = g_app->Engine->Find<bw::KeyValueStore>();
    return store ? store->GetInt(key, fallback) : fallback;
}

#ifdef BW_WEB_BENCH
// Benchmark builds only (cmake -DBW_WEB_BENCH=ON; bench/web/perf.mjs): sticks count
// pooled knives into the turning wheel of a live run as Reparent does, 30 to a ring
// and rings 0.08 apart along the wheel's axis so that none touch. The knives stuck.
extern "C" EMSCRIPTEN_KEEPALIVE int bw_web_bench_stick_knives(int count) {
    if (!g_app || StartGame::Mode != GameModeEnum::Play) return 0;
    bw::Engine& engine = *g_app->Engine;
    bw::GameObject* wheel = engine.Find("Wheel");
    bw::GameObject* launcherObject = engine.Find("Launcher");
    auto* launcher = launcherObject ? launcherObject->GetComponent<bladewheel::Launcher>() : nullptr;
    if (!wheel || !launcher) return 0;
    const bw::Vec3 at = launcher->GetTransform().Position();
    bw::Transform& wt = wheel->GetTransform();
    const bw::Vec3 euler = wt.EulerAngles();
    int stuck = 0;
    for (; stuck < count; ++stuck) {
        bw::GameObject* knife = launcher->Pool.Get();
        if (!knife) break;
        wt.SetEulerAngles({euler.x, euler.y, euler.z + float(stuck % 30) * 12.0f});
        knife->GetTransform().SetPosition({at.x, 10.2f, at.z + 0.08f * float(stuck / 30 - 5)});
        knife->GetTransform().SetParent(&wt, true);
        engine.Destroy(knife->GetComponent<bw::TweenComponent>(), 2.0f);
        engine.Destroy(knife->GetComponent<bw::BoxCollider>(), 2.0f);
        StartGame::AddScore();
    }
    wt.SetEulerAngles(euler);
    return stuck;
}
#endif

int main() {
    bw_runtime_helpers();
    bw::Log::SetEcho(false);
    bw::Log::SetSink(&ToConsole);
    // The page mounts the saves and calls bw_web_start; the runtime stays alive for it.
    // clang-format off
    EM_ASM({ Bladewheel.mountSaves(UTF8ToString($0)); }, SavesDir.c_str());
    // clang-format on
    return 0;
}
