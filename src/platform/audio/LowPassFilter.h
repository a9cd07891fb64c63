// LowPassFilter: the mixer's resonance-free low-pass effect on stereo audio.
// A two-pole Butterworth response (Q = 1/sqrt(2), -12 dB per octave, no peak)
// in state-variable form (trapezoidal integrators): the same response as the
// classic bilinear biquad, but its state stays continuous when the cutoff
// moves, so sweeping the cutoff never clicks. A new cutoff is approached along
// a short exponential glide in log-frequency (10 ms time constant), and
// the coefficients are recomputed every 16 frames while gliding.
// Audio thread only.
#pragma once

namespace bw {

class LowPassFilter {
public:
    // Lowest and highest cutoffs the filter runs at (Hz); others are clamped.
    static constexpr float MinCutoff = 10.0f;
    static constexpr float MaxCutoffRatio = 0.45f; // of the sample rate

    // Starts at a cutoff (Hz) with an empty state.
    void Reset(float cutoffHz, float sampleRate);
    // The cutoff (Hz) to glide to.
    void SetTarget(float cutoffHz);
    // Jumps to the target and empties the state (the group is silent, nothing to smooth).
    void Settle();
    // Filters n interleaved stereo frames in place.
    void ProcessStereo(float* buf, int n);
    // The cutoff the filter runs at now (Hz).
    float CurrentCutoff() const;

private:
    float _sampleRate = 48000.0f;
    float _logCutoff = 0.0f; // natural log of Hz
    float _logTarget = 0.0f;
    float _glide = 0.0f; // fraction of the way to the target per 16 frames
    float _a1 = 0.0f, _a2 = 0.0f, _a3 = 0.0f;
    float _ic1[2] = {0.0f, 0.0f};
    float _ic2[2] = {0.0f, 0.0f};

    float ClampLog(float cutoffHz) const;
    void UpdateCoefficients();
};

} // namespace bw
