#include "platform/render/RenderScaleGovernor.h"

#include <algorithm>

namespace bw {

RenderScaleGovernor::RenderScaleGovernor(RenderScaleDef def) : _def(def) {
    _def.Max = std::clamp(_def.Max, MinScale, 1.0f);
    _def.Min = std::clamp(_def.Min, MinScale, _def.Max);
    _def.Step = std::max(_def.Step, 0.01f);
    _def.Window = std::max(_def.Window, 1);
    Pin(_def.Pinned);
}

void RenderScaleGovernor::Pin(float scale) {
    ClearWindow();
    _goodTime = 0;
    _sinceUp = 1e9;
    _upWait = std::max(_def.UpAfter, 0.0);
    _pinned = scale > 0.0f;
    _scale = _pinned ? std::clamp(scale, MinScale, 1.0f) : _def.Max;
}

void RenderScaleGovernor::ClearWindow() {
    _frames = 0;
    _slow = 0;
    _windowTime = 0;
}

void RenderScaleGovernor::Step(float by) {
    _scale = std::clamp(_scale + by, _def.Min, _def.Max);
    _goodTime = 0;
}

void RenderScaleGovernor::OnFrame(double frameSeconds, double periodSeconds) {
    if (_pinned || periodSeconds <= 0.0 || frameSeconds < 0.0) return;
    ++_frames;
    _windowTime += frameSeconds;
    _sinceUp += frameSeconds;
    if (frameSeconds > periodSeconds * double(_def.SlowFactor)) ++_slow;
    if (_frames < _def.Window) return;
    const int slow = _slow;
    const double time = _windowTime;
    ClearWindow();
    if (float(slow) >= _def.SlowShare * float(_def.Window)) {
        if (_scale <= _def.Min) return;
        // Down soon after going up: that scale is too much for now, so wait longer before trying it again.
        if (_sinceUp < _def.FailedUpWithin) _upWait = std::min(std::max(_upWait * 2.0, _def.UpAfter), _def.MaxUpAfter);
        Step(-_def.Step);
        return;
    }
    // One late frame in a window (a scene loading, a hiccup of the page) does not spoil it.
    if (slow > 1) {
        _goodTime = 0;
        return;
    }
    _goodTime += time;
    if (_scale < _def.Max && _goodTime >= _upWait) {
        Step(_def.Step);
        _sinceUp = 0;
    }
}

} // namespace bw
