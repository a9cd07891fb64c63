// bw_screenshots: builds the game on a window as the program does, plays it
// through its own operations and taps, and saves a PNG of each state a player
// meets: the splash, the menu, the settings popup, a run with stuck knives,
// the moment a knife sticks, the burst in slow motion and the game-over overlay.
//   bw_screenshots OUTDIR [WIDTHxHEIGHT ...]   (default 540x960 1080x2340)
// Files are OUTDIR/<state>-<w>x<h>.png. The clock advances 1/60 s per frame,
// so the pictures do not depend on how fast the renderer is.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "FixedClockBackend.h"
#include "app/GameInstall.h"
#include "frontend/MenuControls.h"
#include "frontend/PopupMenuScripts.h"
#include "gameplay/GameModeEnum.h"
#include "gameplay/HitFeedback.h"
#include "gameplay/StartGame.h"
#include "gameplay/WheelHandler.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/RenderSystem.h"

namespace fs = std::filesystem;
using bladewheel::GameModeEnum;
using bladewheel::StartGame;

namespace bw::tools {
namespace {

constexpr double Step = 1.0 / 60.0;

class Session {
public:
    Session(Engine& engine, fs::path dir, IVec2 size) : _e(engine), _dir(std::move(dir)), _size(size) {}

    void Frames(int n) {
        for (int i = 0; i < n && !_e.QuitRequested(); ++i) _e.Frame();
    }
    // Steps until pred holds; false (and a log line naming what) after limit frames.
    bool Until(const char* what, const std::function<bool()>& pred, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (pred()) return true;
            _e.Frame();
        }
        if (pred()) return true;
        Log::Error(std::string("screenshots: gave up waiting for ") + what);
        return false;
    }
    // Saves the next frame as <state>-<w>x<h>.png.
    bool Shot(const std::string& state) {
        auto* render = _e.GetSystem<RenderSystem>();
        if (!render) return false;
        fs::path file = _dir / (state + "-" + std::to_string(_size.x) + "x" + std::to_string(_size.y) + ".png");
        bool done = false, ok = false;
        render->RequestScreenshot(file, [&](Result<void> r) {
            done = true;
            ok = r.Ok();
            if (!ok) Log::Error(r.GetError().Message);
        });
        // A screenshot is of a presented frame: while the engine holds the
        // picture (a scene load, up to 30 frames) none is presented.
        for (int i = 0; i < 40 && !done; ++i) _e.Frame();
        if (!done) Log::Error("screenshots: no frame was presented for " + file.string());
        if (ok) Log::Info("wrote " + file.string());
        return ok;
    }
    // A tap in the play area, away from every button.
    void Tap() {
        Vec2 p(_size.x * 0.5f, _size.y * 0.45f);
        _e.GetInput().PushTouchDown(0, p);
        _e.GetInput().PushTouchUp(0, p);
    }
    template <class T>
    T* Find(const char* object) {
        GameObject* o = _e.Find(object);
        return o ? o->GetComponent<T>() : nullptr;
    }

private:
    Engine& _e;
    fs::path _dir;
    IVec2 _size;
};

bool Play(Engine& e, const fs::path& dir, IVec2 size) {
    Session s(e, dir, size);
    e.LoadScene("splash", LoadMode::Single);
    if (!s.Until(
            "the splash", [&] { return e.IsSceneLoaded("splash"); }, 30))
        return false;
    s.Frames(42);
    if (!s.Shot("splash")) return false;
    if (!s.Until(
            "the menu", [&] { return e.IsSceneLoaded("menu") && e.Find("MenuMan"); }, 400))
        return false;
    s.Frames(90);
    if (!s.Shot("menu")) return false;

    auto* menu = s.Find<bladewheel::MenuControls>("MenuMan");
    if (!menu) return false;
    menu->OpenScene("settings");
    if (!s.Until(
            "the settings", [&] { return e.Find("PopupMan") != nullptr; }, 30))
        return false;
    s.Frames(40);
    if (!s.Shot("settings")) return false;
    s.Find<bladewheel::PopupMenuScripts>("PopupMan")->CloseScene("settings");
    if (!s.Until(
            "the settings to close", [&] { return !e.IsSceneLoaded("settings"); }, 30))
        return false;
    s.Frames(5);

    StartGame::StartGaming();
    if (!s.Until(
            "the run", [] { return StartGame::Mode == GameModeEnum::Play; }, 200))
        return false;
    s.Frames(5);
    // Six knives round the turning wheel; the picture shows the seventh ready.
    for (int i = 0; i < 6; ++i) {
        s.Tap();
        s.Frames(42);
    }
    if (!s.Shot("run")) return false;

    // The moment a knife goes in: the flash, the chips and the wheel's kick.
    auto* feedback = s.Find<bladewheel::HitFeedback>("Wheel");
    if (!feedback) return false;
    const int hits = feedback->Hits();
    s.Tap();
    if (!s.Until(
            "the next hit", [&] { return feedback->Hits() > hits; }, 30))
        return false;
    s.Frames(2);
    if (!s.Shot("hit")) return false;

    // The burst: a still wheel and two knives into one spot.
    auto* wheel = s.Find<bladewheel::WheelHandler>("Wheel");
    if (!wheel) return false;
    s.Frames(30);
    wheel->WheelSpeed = 0;
    s.Frames(2);
    s.Tap();
    s.Frames(24);
    s.Tap();
    if (!s.Until(
            "the failure", [] { return StartGame::Mode == GameModeEnum::Paused; }, 60))
        return false;
    s.Frames(12);
    if (!s.Shot("burst")) return false;

    if (!s.Until(
            "the game over", [&] { return e.IsSceneLoaded("gameover") && e.Find("OverlayMan"); }, 600))
        return false;
    s.Frames(60);
    return s.Shot("gameover");
}

bool ParseSize(const std::string& arg, IVec2& size) {
    int w = 0, h = 0;
    if (std::sscanf(arg.c_str(), "%dx%d", &w, &h) != 2 || w < 64 || h < 64 || w > 4096 || h > 4096) return false;
    size = {w, h};
    return true;
}

int Main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: bw_screenshots OUTDIR [WIDTHxHEIGHT ...]\n", stderr);
        return 2;
    }
    fs::path out = argv[1];
    std::vector<IVec2> sizes;
    for (int i = 2; i < argc; ++i) {
        IVec2 size;
        if (!ParseSize(argv[i], size)) {
            std::fprintf(stderr, "bw_screenshots: bad size '%s' (want e.g. 540x960)\n", argv[i]);
            return 2;
        }
        sizes.push_back(size);
    }
    if (sizes.empty()) sizes = {{540, 960}, {1080, 2340}};
    std::error_code ec;
    fs::create_directories(out, ec);
    fs::path data = fs::temp_directory_path() / ("bw-screenshots-" + std::to_string(getpid()));

    app::RegisterAllTypes();
    int failures = 0;
    for (IVec2 size : sizes) {
        fs::remove_all(data, ec);
        fs::create_directories(data, ec);
        auto window = SdlBackend::Create(SdlBackendDef{.Width = size.x, .Height = size.y});
        if (!window) {
            std::fprintf(stderr, "bw_screenshots: %s\n", window.GetError().Message.c_str());
            return 1;
        }
        app::ResetGameStatics();
        {
            Engine engine(EngineDef{.AssetsRoot = BW_SHOT_ASSETS, .DataDir = data, .Seed = 7},
                          std::make_unique<FixedClockBackend>(std::move(window.Value()), Step));
            if (engine.Fatal()) return 1;
            auto r = app::InstallGame(
                engine,
                app::GameInstallDef{
                    .DataDir = data, .StateDir = {}, .PicturesDir = data, .Window = true, .AutoPlayerName = "Shots"});
            if (!r) {
                Log::Error(r.GetError().Message);
                return 1;
            }
            if (!Play(engine, out, size)) ++failures;
        }
        app::ResetGameStatics();
    }
    fs::remove_all(data, ec);
    return failures == 0 ? 0 : 1;
}

} // namespace
} // namespace bw::tools

int main(int argc, char** argv) { return bw::tools::Main(argc, argv); }
