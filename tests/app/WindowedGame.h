// WindowedGame: the whole game in a hidden SDL window (Mesa's software GL under
// the GL tests' private Xvfb), a TestGame installed as the program installs it
// with a window, for tests that read the presented picture back. Construction skips the test (Ok false)
// where no display or no OpenGL 3.3 window can be had. Frames run on the
// window's real clock, or on a stepped one (frameTime): then every frame lasts
// exactly that long, as headless, and the same taps give the same pictures
// however slowly a loaded machine draws them.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/sdl/SdlBackend.h"
#include "platform/core/Engine.h"
#include "support/EngineFixture.h"
#include "support/TestGame.h"

namespace bw::app {

struct Picture {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgba; // rows top-down
    bool Empty() const { return Rgba.empty(); }
    const uint8_t* At(int x, int y) const { return &Rgba[(size_t(y) * size_t(Width) + size_t(x)) * 4]; }
    int Luma(int x, int y) const {
        const uint8_t* p = At(x, y);
        return (p[0] * 2 + p[1] * 5 + p[2]) / 8;
    }
};

// Reads a PNG; empty when it cannot.
Picture ReadPicture(const std::filesystem::path& file);

class WindowedGame {
public:
    // frameTime: seconds each frame lasts (0: the real time it took).
    explicit WindowedGame(IVec2 size = {270, 480}, double frameTime = 0.0);
    ~WindowedGame();
    // Why there is no window (empty when there is one).
    const std::string& Problem() const { return _problem; }
    Engine& E() { return _game->E(); }
    SdlBackend& Window() { return *_window; }
    const std::filesystem::path& Data() const { return _data.Path(); }
    // Runs one frame and returns the picture it presented (empty when it presented none).
    Picture Frame();
    // Runs frames until one is presented (at most `limit`) and returns its picture.
    Picture Shoot(int limit = 60);
    // A window event as SDL would deliver it (focus, ...).
    void WindowEvent(uint8_t event);

private:
    testing::TempDir _data;
    std::string _problem;
    SdlBackend* _window = nullptr;
    std::unique_ptr<testing::TestGame> _game;
    int _shots = 0;
    struct Shot {
        std::filesystem::path File;
        bool Done = false, Ok = false;
    };
    std::shared_ptr<Shot> _pending; // the screenshot asked for and not yet written
};

} // namespace bw::app
