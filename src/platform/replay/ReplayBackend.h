// ReplayBackend: plays a replay's frames into the engine. Frame by frame it hands the
// recorded time, focus and input events back, so the simulation runs as it was
// recorded. Headless on its own; given a window backend it shows the replay there:
// the window presents and paces the frames and may close the program, but what its
// user does never reaches the game.
#pragma once

#include <memory>

#include "platform/core/System.h"
#include "platform/replay/Replay.h"

namespace bw {

class ReplayBackend : public Backend {
public:
    // window may be null (headless). The replay must outlive the backend.
    ReplayBackend(const Replay& replay, std::unique_ptr<Backend> window = nullptr);

    void PollEvents(Engine& engine) override;
    double FrameDelta() override;
    IVec2 ScreenSize() const override { return _replay.ScreenSize; }
    void Present(Engine& engine) override;
    void WaitForFrame(int targetFrameRate) override;
    bool HasWindow() const override { return _shown && _window && _window->HasWindow(); }
    AudioDevice* GetAudioDevice() override { return _window ? _window->GetAudioDevice() : nullptr; }
    RenderDevice* GetRenderDevice() override { return _window ? _window->GetRenderDevice() : nullptr; }
    bool Focused() const override;
    // The recording desktop's preference, wherever the replay plays.
    bool PrefersReducedMotion() const override { return _replay.PrefersReducedMotion; }

    // Frames fed so far, counting the first one that only starts the replay's scene.
    size_t FramesFed() const { return _next; }
    // Whether every recorded frame has been fed.
    bool Finished() const { return _next > _replay.Frames.size(); }
    Backend* Window() const { return _window.get(); }
    // Shown (the default): frames go to the window. Not shown, frames play as they do
    // headless, nothing drawn or presented: a viewer passes quickly over what comes before
    // the part worth watching. The game plays the same either way.
    void SetShown(bool shown) { _shown = shown; }

private:
    const Replay& _replay;
    std::unique_ptr<Backend> _window;
    size_t _next = 0; // frame 0 loads the scene; frame k plays recorded frame k - 1
    bool _shown = true;
};

} // namespace bw
