// GainRamp: a linear gain that glides to a new target over a fixed number of
// frames, so level changes never step (no zipper noise, no clicks). Used by the
// mixer's groups, voices and output stage on the audio thread.
#pragma once

namespace bw {

struct GainRamp {
    float Current = 1.0f; // linear gain of the next frame
    float Target = 1.0f;
    float Step = 0.0f;
    int Left = 0; // frames until Current reaches Target

    // Jumps to a gain at once (initial state).
    void Reset(float gain) {
        Current = Target = gain;
        Step = 0.0f;
        Left = 0;
    }
    // Glides to target over frames (> 0) frames; a repeated target changes nothing.
    void SetTarget(float target, int frames) {
        if (target == Target) return;
        Target = target;
        Left = frames;
        Step = (Target - Current) / float(frames);
    }
    bool Gliding() const { return Left > 0; }
    // The gain for one frame, advancing the glide.
    float Next() {
        if (Left > 0) {
            Current += Step;
            if (--Left == 0) Current = Target; // land exactly, so 0 is true silence
        }
        return Current;
    }

    // Multiplies n interleaved stereo frames in place.
    void ApplyStereo(float* buf, int n) {
        if (!Gliding()) {
            if (Current == 1.0f) return;
            const float g = Current;
            for (int i = 0; i < 2 * n; ++i) buf[i] *= g;
            return;
        }
        for (int i = 0; i < n; ++i) {
            const float g = Next();
            buf[2 * i] *= g;
            buf[2 * i + 1] *= g;
        }
    }
};

// Linear gain of a level in decibels; -80 dB and below is exact silence.
float GainFromDecibels(float db);

} // namespace bw
