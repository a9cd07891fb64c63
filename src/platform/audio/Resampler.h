// Resampler: offline sample-rate conversion of decoded clips to the mixer rate.
// A windowed-sinc interpolator (Kaiser window, beta 9, 32 zero crossings per
// side of the prototype) tabulated finely and read with linear interpolation.
// When the rate falls, the kernel widens so that what the new rate cannot hold
// is filtered out rather than folded back. The passband reaches 95 % of the
// lower Nyquist frequency (about 21 kHz from 44.1 kHz).
#pragma once

#include <cstdint>
#include <vector>

namespace bw {

// Number of output frames for inFrames at inRate played at outRate (rounded).
int64_t ResampledLength(int64_t inFrames, int inRate, int outRate);

// Converts interleaved stereo frames from inRate to outRate (Hz, both > 0).
std::vector<float> ResampleStereo(const float* in, int64_t inFrames, int inRate, int outRate);

} // namespace bw
