/*
 * Runs the installed game in a hidden OpenGL window and hands its presented frames back as RGBA
 * pixels. Construction either finishes or records a problem and returns early, so callers must
 * look at Problem() before they touch the engine. A picture travels as a screenshot request, an
 * engine frame, a callback and a PNG read back from the scratch folder. At most one request is
 * outstanding, and Shoot keeps running frames until one yields a picture.
 */
#include "app/WindowedGame.h"

#include <SDL.h>
#include <stb_image.h>

#include <cstdlib>

#include "platform/render/GlTestSupport.h" // tests/platform/render
#include "platform/render/RenderSystem.h"

namespace bw::app {
namespace {

// The window with a stepped clock: everything goes to the window but the
// frame's time, which is always the same.
class SteppedWindow : public Backend {
public:
    SteppedWindow(std::unique_ptr<Backend> window, double frameTime)
        : _window(std::move(window)), _frameTime(frameTime) {}

    void PollEvents(Engine& engine) override { _window->PollEvents(engine); }
    double FrameDelta() override { return _frameTime; }
    IVec2 ScreenSize() const override { return _window->ScreenSize(); }
    void Present(Engine& engine) override { _window->Present(engine); }
    void WaitForFrame(int targetFrameRate) override { _window->WaitForFrame(targetFrameRate); }
    bool HasWindow() const override { return _window->HasWindow(); }
    AudioDevice* GetAudioDevice() override { return _window->GetAudioDevice(); }
    RenderDevice* GetRenderDevice() override { return _window->GetRenderDevice(); }
    bool Focused() const override { return _window->Focused(); }
    bool PrefersReducedMotion() const override { return _window->PrefersReducedMotion(); }

private:
    std::unique_ptr<Backend> _window;
    double _frameTime = 0.0;
};

} // namespace

Picture ReadPicture(const std::filesystem::path& file) {
    Picture pic;
    int n = 0;
    // The final 4 makes the decoder deliver four channels whatever the file holds, which the size
    // computed below relies on; n receives the file's own count.
    unsigned char* data = stbi_load(file.string().c_str(), &pic.Width, &pic.Height, &n, 4);
    if (!data) return pic;
    pic.Rgba.assign(data, data + size_t(pic.Width) * size_t(pic.Height) * 4);
    stbi_image_free(data);
    return pic;
}

WindowedGame::WindowedGame(IVec2 size, double frameTime) {
    if (const std::string& problem = bw::testing::EnsureDisplay(); !problem.empty()) {
        _problem = "no display for windowed tests: " + problem;
        return;
    }
    // The 0 leaves a driver already chosen in the environment alone.
    setenv("SDL_AUDIODRIVER", "dummy", 0); // no sound card on test machines
    auto created = SdlBackend::Create({.Width = size.x, .Height = size.y, .Hidden = true});
    if (!created) {
        _problem = "no OpenGL 3.3 window: " + created.GetError().Message;
        return;
    }
    // The raw pointer is taken before ownership moves on into the game, because WindowEvent needs
    // the SDL type that the stepped wrapper hides.
    _window = created.Value().get();
    std::unique_ptr<Backend> window = std::move(created.Value());
    if (frameTime > 0.0) window = std::make_unique<SteppedWindow>(std::move(window), frameTime);
    _game = std::make_unique<testing::TestGame>(testing::TestGameDef{
        .AssetsRoot = testing::BuildAssets(), .DataDir = _data.Path(), .Seed = 1, .Window = std::move(window)});
    GameInstallDef install = testing::TestInstallDef(_data.Path());
    install.Window = true;
    if (auto installed = _game->Install(install); !installed) {
        _problem = "the game did not install: " + installed.GetError().Message;
        _game.reset();
        return;
    }
}

WindowedGame::~WindowedGame() = default;

Picture WindowedGame::Frame() {
    // One request at a time: a held frame leaves it waiting for the next presented one.
    if (!_pending) {
        _pending = std::make_shared<Shot>();
        _pending->File = _data.Path() / ("shot" + std::to_string(_shots++) + ".png");
        // The callback holds its own share of the Shot, so it can write the outcome whenever the
        // request completes.
        std::shared_ptr<Shot> shot = _pending;
        E().GetSystem<RenderSystem>()->RequestScreenshot(shot->File, [shot](Result<void> r) {
            shot->Done = true;
            shot->Ok = r.Ok();
        });
    }
    E().Frame();
    // The request stays in _pending, so the next call runs another frame without asking again.
    if (!_pending->Done) return {};
    // Moving it out empties _pending, which lets the next call make a new request under the next
    // file number.
    std::shared_ptr<Shot> shot = std::move(_pending);
    return shot->Ok ? ReadPicture(shot->File) : Picture{};
}

Picture WindowedGame::Shoot(int limit) {
    for (int i = 0; i < limit; ++i)
        if (Picture p = Frame(); !p.Empty()) return p;
    return {};
}

void WindowedGame::WindowEvent(uint8_t event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    // The event goes straight to the backend instead of through SDL's queue, so it takes effect
    // before this call returns.
    e.window.windowID = SDL_GetWindowID(_window->Window());
    _window->HandleEvent(e, E());
}

} // namespace bw::app
