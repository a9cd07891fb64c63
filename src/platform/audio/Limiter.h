// Limiter: the master output's guard against clipping. Where sounds pile up
// (the break, the jingle and the music at one moment) the mix would pass full
// scale; the limiter lowers the gain at once, on the sample that needs it, so
// no sample exceeds Ceiling, and lets it recover smoothly (Release) once the
// peak has passed. Below the ceiling it leaves the signal untouched.
#pragma once

#include <algorithm>
#include <cmath>

namespace bw {

struct Limiter {
    static constexpr float Ceiling = 0.891f;   // -1 dBFS
    static constexpr float Release = 0.99979f; // per frame: about 0.1 s to recover at 48 kHz

    float Gain = 1.0f; // the gain of the last frame

    // Limits n interleaved stereo frames in place.
    void ApplyStereo(float* buf, int n) {
        for (int i = 0; i < n; ++i) {
            float* frame = buf + 2 * i;
            const float peak = std::max(std::abs(frame[0]), std::abs(frame[1]));
            Gain = 1.0f - (1.0f - Gain) * Release;
            if (peak * Gain > Ceiling) Gain = Ceiling / peak;
            frame[0] *= Gain;
            frame[1] *= Gain;
        }
    }
};

} // namespace bw
