// RenderScaleGovernor: how large a share of the screen's pixels the 3D scene is
// drawn at (its render scale), chosen from how long frames take. The scene is
// drawn into an offscreen target of that share and scaled up onto the screen;
// the UI and its text are drawn over it at full resolution and stay sharp.
// Frames are judged in windows of a few dozen: when most of a window's frames
// overran the frame period aimed at, the scale steps down; after a spell of
// frames that all kept it, the scale steps back up, and a step up that proved
// too slow makes the next try wait twice as long. A pinned scale is kept as it
// is and frames are not judged. Pure logic: RenderSystem feeds it and draws at
// Scale(). Depends on nothing but the standard library.
#pragma once

namespace bw {

struct RenderScaleDef {
    float Min = 0.5f;            // lowest scale stepped down to (share of each side's pixels)
    float Max = 1.0f;            // highest scale stepped up to
    float Step = 0.125f;         // one step down or up
    float Pinned = 1.0f;         // > 0: the scale is fixed there (MinScale..1); 0: governed by frame times
    int Window = 30;             // frames judged together
    float SlowFactor = 1.25f;    // a frame is slow when it took longer than the period aimed at x this
    float SlowShare = 0.5f;      // share of a window's frames that are slow for a step down
    double UpAfter = 2.0;        // seconds of frames that kept the period before a step up
    double MaxUpAfter = 32.0;    // the longest wait before a step up, after steps up that proved too slow (s)
    double FailedUpWithin = 4.0; // a step down this soon after a step up (s) shows the step up was too much
};

class RenderScaleGovernor {
public:
    // The smallest scale anything may pin or step to.
    static constexpr float MinScale = 0.25f;

    explicit RenderScaleGovernor(RenderScaleDef def = {});

    // The scale to draw the scene at now, MinScale..1.
    float Scale() const { return _scale; }
    // Whether the scale is pinned (not governed by frame times).
    bool Pinned() const { return _pinned; }
    // Pins the scale at scale (clamped to MinScale..1), or with 0 hands it to the
    // governor again, which starts from the highest scale.
    void Pin(float scale);
    // One frame: frameSeconds of real time since the previous one, against the
    // frame period aimed at, periodSeconds (> 0). Steps the scale when a window is full.
    void OnFrame(double frameSeconds, double periodSeconds);
    // Seconds of good frames needed now before the next step up.
    double UpWait() const { return _upWait; }

private:
    RenderScaleDef _def;
    float _scale = 1.0f;
    bool _pinned = true;
    int _frames = 0;        // frames in the current window
    int _slow = 0;          // of them, slow ones
    double _windowTime = 0; // their real time (s)
    double _goodTime = 0;   // time of consecutive windows that kept the period (s)
    double _sinceUp = 1e9;  // time since the last step up (s)
    double _upWait = 0;

    void Step(float by);
    void ClearWindow();
};

} // namespace bw
