/*
 * Runs a stereo low-pass filter whose cutoff can move while audio plays. SetTarget only stores a
 * clamped log-frequency; ProcessStereo moves towards it once per chunk and recomputes the
 * coefficients, then filters each channel with its own integrator state, which carries over
 * between calls. Reset must come first, as it sets the sample rate, glide and coefficients.
 */
#include "platform/audio/LowPassFilter.h"

#include <algorithm>
#include <cmath>

namespace bw {
namespace {
constexpr int ChunkFrames = 16;
constexpr float GlideSeconds = 0.01f;
constexpr float Damping = 1.41421356f; // 1/Q with Q = 1/sqrt(2)
constexpr float Pi = 3.14159265f;
} // namespace

float LowPassFilter::ClampLog(float cutoffHz) const {
    if (!(cutoffHz == cutoffHz)) cutoffHz = MaxCutoffRatio * _sampleRate; // NaN: open
    float hz = std::clamp(cutoffHz, MinCutoff, MaxCutoffRatio * _sampleRate);
    return std::log(hz);
}

void LowPassFilter::Reset(float cutoffHz, float sampleRate) {
    _sampleRate = sampleRate;
    // At 48 kHz this is 1 - exp(-16 / 480), so each chunk covers about 3.3% of the remaining
    // distance.
    _glide = 1.0f - std::exp(-float(ChunkFrames) / (GlideSeconds * sampleRate));
    _logCutoff = _logTarget = ClampLog(cutoffHz);
    _ic1[0] = _ic1[1] = _ic2[0] = _ic2[1] = 0.0f;
    UpdateCoefficients();
}

void LowPassFilter::SetTarget(float cutoffHz) { _logTarget = ClampLog(cutoffHz); }

void LowPassFilter::Settle() {
    if (_logCutoff != _logTarget) {
        _logCutoff = _logTarget;
        UpdateCoefficients();
    }
    _ic1[0] = _ic1[1] = _ic2[0] = _ic2[1] = 0.0f;
}

float LowPassFilter::CurrentCutoff() const { return std::exp(_logCutoff); }

void LowPassFilter::UpdateCoefficients() {
    // The tangent makes up for the frequency warping of the bilinear transform. The cutoff limit
    // of 0.45 keeps its argument at or below 1.414, short of the pole at pi/2.
    const float g = std::tan(Pi * std::exp(_logCutoff) / _sampleRate);
    _a1 = 1.0f / (1.0f + g * (g + Damping));
    _a2 = g * _a1;
    _a3 = g * _a2;
}

void LowPassFilter::ProcessStereo(float* buf, int n) {
    for (int start = 0; start < n; start += ChunkFrames) {
        if (_logCutoff != _logTarget) {
            float diff = _logTarget - _logCutoff;
            // An exponential glide would never quite arrive; snapping within 1e-4 (0.01% in
            // frequency) ends it and stops the recomputing.
            _logCutoff = std::fabs(diff) < 1e-4f ? _logTarget : _logCutoff + diff * _glide;
            UpdateCoefficients();
        }
        const int end = std::min(n, start + ChunkFrames);
        const float a1 = _a1, a2 = _a2, a3 = _a3;
        for (int ch = 0; ch < 2; ++ch) {
            float ic1 = _ic1[ch], ic2 = _ic2[ch];
            for (int i = start; i < end; ++i) {
                float& x = buf[2 * i + ch];
                const float v3 = x - ic2;
                const float v1 = a1 * ic1 + a2 * v3;
                const float v2 = ic2 + a2 * ic1 + a3 * v3;
                ic1 = 2.0f * v1 - ic1;
                ic2 = 2.0f * v2 - ic2;
                // v2 is the low-pass output; v1, the band-pass, only feeds the state.
                x = v2;
            }
            _ic1[ch] = ic1;
            _ic2[ch] = ic2;
        }
    }
}

} // namespace bw
