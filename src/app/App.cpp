#include "app/App.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <optional>

#include "app/Bot.h"
#include "app/GameInstall.h"
#include "app/PauseOverlay.h"
#include "app/WindowSettings.h"
#include "platform/audio/AudioSystem.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Texture.h"
#include "platform/store/FolderLock.h"
#include "platform/store/XdgFolders.h"

namespace bw::app {
namespace {

std::filesystem::path ExeDir() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path(ec) : p.parent_path();
}

bool HaveDisplay() {
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* d = std::getenv(v); d && *d) return true;
    return false;
}

} // namespace

Result<Folders> ResolveFolders(const Options& o) {
    if (!o.DataDir.empty()) return Folders{.Data = o.DataDir, .State = o.DataDir, .Config = o.DataDir, .Pictures = o.DataDir};
    Result<GameFolders> xdg = DefaultGameFolders();
    if (!xdg) return xdg.GetError();
    return Folders{.Data = xdg->Data, .State = xdg->State, .Config = xdg->Config, .Pictures = xdg->Pictures};
}

std::filesystem::path FindAssets(const Options& o) {
    if (!o.AssetsDir.empty()) return o.AssetsDir;
    std::error_code ec;
    for (const auto& p : {ExeDir() / "assets", ExeDir() / "../share/bladewheel/assets",
                          std::filesystem::path(BW_INSTALL_DATADIR) / "bladewheel/assets"})
        if (std::filesystem::is_directory(p, ec)) return std::filesystem::weakly_canonical(p, ec);
    return ExeDir() / "assets";
}

int RunGame(const Options& o) {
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
    uint64_t seed = o.SeedGiven ? o.Seed : uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());

    // The backend: a window, or none with a stepped clock.
    std::unique_ptr<Backend> backend;
    SdlBackend* window = nullptr;
    std::filesystem::path windowFile = folders.Config / "window.json";
    WindowSettings remembered = o.Headless ? WindowSettings{} : LoadWindowSettings(windowFile);
    const WindowSettings ws = LaunchWindowSettings(remembered, o);
    if (o.Headless) {
        HeadlessDef def;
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
        window = sdl.Value().get();
        backend = std::move(sdl.Value());
        // The desktop's icon for the window: the content's own (the same art as the installed icons).
        auto icon = LoadTextureFile(assets / "textures/icon.png", "textures/icon.png", {});
        if (icon)
            window->SetIcon(icon.Value()->Pixels(), icon.Value()->Width(), icon.Value()->Height());
        else
            Log::Warning("no window icon: " + icon.GetError().Message);
    }

    RegisterAllTypes();
    Engine engine(EngineDef{.AssetsRoot = assets, .DataDir = folders.Data, .Seed = seed}, std::move(backend));
    if (engine.Fatal()) return 1;
    engine.GetInput().SetBindings(remembered.Keys);
    if (window)
        // A key bound on the settings page is kept at once, beside the window's size.
        engine.GetInput().SetBindingsListener([&remembered, windowFile](const KeyBindings& keys) {
            remembered.Keys = keys;
            SaveWindowSettings(windowFile, remembered);
        });
    GameInstallDef install{.DataDir = folders.Data, .StateDir = folders.State, .PicturesDir = folders.Pictures,
                           .Window = window != nullptr, .AutoPlayerName = o.Bot ? "Bot" : ""};
    if (auto r = InstallGame(engine, install); !r) {
        Log::Error(r.GetError().Message);
        return 1;
    }
    // After the UI: a paused frame is dimmed and labelled over everything else.
    engine.AddSystem(std::make_unique<PauseOverlay>(engine.GetSystem<RenderSystem>()));

    std::string first = o.Scene.empty() ? "splash" : o.Scene;
    engine.LoadScene(first, LoadMode::Single);
    std::optional<Bot> bot;
    if (o.Bot) bot.emplace(BotDef{.Runs = o.Runs, .Seed = seed ^ 0x9e3779b97f4a7c15ULL});

    int frames = 0;
    bool screenshotFailed = false;
    bool screenshotPending = false;
    while (!engine.QuitRequested() && (o.Frames <= 0 || frames < o.Frames)) {
        if (bot) bot->BeforeFrame(engine);
        if (o.Frames > 0 && frames == o.Frames - 1 && !o.Screenshot.empty())
            if (auto* render = engine.GetSystem<RenderSystem>()) {
                screenshotPending = true;
                render->RequestScreenshot(o.Screenshot, [&](Result<void> r) {
                    if (!r) Log::Error(r.GetError().Message);
                    screenshotFailed = !r;
                    screenshotPending = false;
                });
            }
        engine.Frame();
        ++frames;
        if (engine.GetInput().GetKeyDown(Key::M))
            if (auto* audio = engine.GetSystem<AudioSystem>()) audio->SetMuted(!audio->Muted());
    }
    // A frame that was not presented (a picture held while a screen builds, or
    // the first scene still loading) takes no screenshot: wait for the next one.
    for (int extra = 0; screenshotPending && extra < 600 && !engine.QuitRequested(); ++extra) engine.Frame();
    if (screenshotPending) {
        Log::Error(o.Screenshot.string() + ": no frame was presented to take the screenshot of");
        screenshotFailed = true;
    }
    if (engine.Fatal() || screenshotFailed) return 1;
    if (window)
        if (auto keep = SettingsToRemember(remembered, o, window->WindowSize(), window->IsFullscreen()))
            SaveWindowSettings(windowFile, *keep);
    if (o.Headless)
        Log::Info("ran " + std::to_string(frames) + " frames headless" +
                  (bot ? ", the bot played " + std::to_string(bot->RunsDone()) + " runs" : std::string()));
    return 0;
}

} // namespace bw::app
