// GlEngineTest: an engine over a real (hidden) SDL window with an OpenGL 3.3
// context, under a private Xvfb server with Mesa's software renderer. Tests
// are skipped, with a message, where no display can be made. Frames are read
// back through the renderer's own frame capture, as the GIF recorder gets them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend/sdl/SdlBackend.h"
#include "platform/core/Engine.h"
#include "platform/render/RenderSystem.h"
#include "support/EngineFixture.h"

namespace bw::testing {

// One captured frame: RGBA rows bottom-up.
struct Frame {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgba;
    // Pixel at (x, y) from the bottom-left; {0,0,0,0} outside.
    std::array<int, 4> At(int x, int y) const;
};

// The process's private X server, started on first use; null message when running.
const std::string& EnsureDisplay();

class GlEngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Window size in points (hidden window); override before SetUp runs.
    virtual IVec2 WindowSize() const { return {160, 240}; }

    Engine& E() { return *_engine; }
    RenderSystem& Render() { return *_render; }
    SdlBackend& Window() { return *_window; }
    void WriteAsset(const std::string& rel, const std::string& text) { _assets.Write(rel, text); }
    Scene* Load(const std::string& name);
    void Step(int frames = 1);
    // Runs frames until the renderer hands over a captured frame (at most a few).
    Frame Grab();

    LogCapture _log;
    TempDir _assets;

private:
    std::unique_ptr<Engine> _engine;
    SdlBackend* _window = nullptr;
    RenderSystem* _render = nullptr;
};

// Whether two colours match within tol per channel (RGB only).
::testing::AssertionResult ColorNear(const std::array<int, 4>& got, std::array<int, 3> want, int tol = 3);

} // namespace bw::testing
