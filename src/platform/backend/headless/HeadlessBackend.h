// HeadlessBackend: no window, no device; a stepped clock.
// Every frame lasts exactly FrameTime seconds of real time, so the same seed
// and the same inputs give the same run. Tests inject input through
// Engine::GetInput() and may set the screen size and focus.
#pragma once

#include "platform/core/System.h"

namespace bw {

struct HeadlessDef {
    double FrameTime = 1.0 / 60.0; // seconds per frame
    IVec2 ScreenSize{1080, 1920};  // pixels reported to the game
    bool ReducedMotion = false;    // what it says the desktop prefers
};

class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(HeadlessDef def = {}) : _def(def) {}

    void PollEvents(Engine&) override {}
    double FrameDelta() override { return _def.FrameTime; }
    IVec2 ScreenSize() const override { return _def.ScreenSize; }
    bool Focused() const override { return _focused; }
    bool PrefersReducedMotion() const override { return _def.ReducedMotion; }

    void SetScreenSize(IVec2 size) { _def.ScreenSize = size; }
    void SetFrameTime(double seconds) { _def.FrameTime = seconds; }
    void SetFocused(bool focused) { _focused = focused; }

private:
    HeadlessDef _def;
    bool _focused = true;
};

} // namespace bw
