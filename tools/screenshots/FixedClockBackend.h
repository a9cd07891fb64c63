// FixedClockBackend: a window whose clock advances by a fixed step per frame,
// so the game plays the same whatever the (software) renderer's speed. Owns
// the SDL window it forwards everything else to; always reports focus, as a
// virtual display may never give the window focus.
#pragma once

#include <memory>

#include "platform/backend/sdl/SdlBackend.h"

namespace bw::tools {

class FixedClockBackend : public Backend {
public:
    // step: seconds per frame (> 0).
    FixedClockBackend(std::unique_ptr<SdlBackend> window, double step);

    void PollEvents(Engine& engine) override { _window->PollEvents(engine); }
    double FrameDelta() override { return _step; }
    IVec2 ScreenSize() const override { return _window->ScreenSize(); }
    void Present(Engine& engine) override { _window->Present(engine); }
    void WaitForFrame(int) override {}
    bool HasWindow() const override { return true; }
    // The window's renderer: without it the game would draw through the null device.
    RenderDevice* GetRenderDevice() override { return _window->GetRenderDevice(); }
    bool Focused() const override { return true; }

private:
    std::unique_ptr<SdlBackend> _window;
    double _step;
};

} // namespace bw::tools
