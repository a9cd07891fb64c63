/*
 * Feeds recorded time, focus and input to the engine in place of live ones. PollEvents steps to
 * the next frame, which FrameDelta and Focused then read, so it has to run first. A window, if
 * given, still gets its events polled.
 */
#include "platform/replay/ReplayBackend.h"

#include "platform/core/Engine.h"

namespace bw {

ReplayBackend::ReplayBackend(const Replay& replay, std::unique_ptr<Backend> window)
    : _replay(replay), _window(std::move(window)) {}

void ReplayBackend::PollEvents(Engine& engine) {
    if (_window) {
        // The window's own events (closing it) still count; its input does not.
        _window->PollEvents(engine);
        engine.GetInput().DiscardQueued();
    }
    ++_next;
    // At 2 this plays Frames[0]. Below that and past the end no input is pushed, and the others
    // give 1/60 s and focused.
    if (_next >= 2 && _next - 2 < _replay.Frames.size())
        for (const InputEvent& e : _replay.Frames[_next - 2].Events) engine.GetInput().Push(e);
}

double ReplayBackend::FrameDelta() {
    if (_window) _window->FrameDelta(); // keeps the window's own clock current
    if (_next >= 2 && _next - 2 < _replay.Frames.size()) return _replay.Frames[_next - 2].RealDelta;
    return 1.0 / 60.0;
}

bool ReplayBackend::Focused() const {
    if (_next >= 2 && _next - 2 < _replay.Frames.size()) return _replay.Frames[_next - 2].Focused;
    return true;
}

void ReplayBackend::Present(Engine& engine) {
    if (_window && _shown) _window->Present(engine);
}

void ReplayBackend::WaitForFrame(int targetFrameRate) {
    if (_window && _shown) _window->WaitForFrame(targetFrameRate);
}

} // namespace bw
